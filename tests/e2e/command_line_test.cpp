// The command lines of zavkeno and zavsetup: --help and --version answered
// first, every mistyped option or bad value refused with one line that names
// it and exit code 64, and the older forms (/L, the interrupt line, options
// before or after the configuration file) taken as before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"

namespace {

struct Captured {
    int code = -1;
    std::string out, err;
};

// Runs a program in `cwd` without a terminal: standard input is /dev/null,
// output and errors are kept apart.
Captured RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Captured c;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&c.out, &c.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, 10000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    c.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A game directory whose DOOR.SYS is a caller at the local keyboard, so
// start-up gets as far as the interrupt line.
void PrepareGame(const e2e::GameDir& dir) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    e2e::DoorSys d;
    d.port = "COM0:";
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(d));
}

enum Stream { kOut, kErr };

struct CommandLineCase {
    bool setup;  // zavsetup, else zavkeno
    std::vector<std::string> args;
    int code;
    Stream stream;      // where the first line goes; the other stream stays empty
    const char* first;  // % stands for the game directory
};

const char* const kZavkenoUsage = "Usage: zavkeno CONFIG-FILE [/L | IRQ] [OPTION]...";
const char* const kSetupUsage = "Usage: zavsetup [--help | --version]";

const CommandLineCase kCases[] = {
    {false, {"--help"}, 0, kOut, kZavkenoUsage},
    {false, {"-h"}, 0, kOut, kZavkenoUsage},
    {false, {"ZAVKENO.CFG", "/L", "--help"}, 0, kOut, kZavkenoUsage},
    {false, {"ZAVKENO.CFG", "--sockt=3", "--help"}, 0, kOut, kZavkenoUsage},
    {false, {"--version"}, 0, kOut, "zavkeno (ZAV Keno) 1.0"},
    {false, {"ZAVKENO.CFG", "--sockt=3"}, 64, kErr, "zavkeno: unknown option '--sockt=3' (zavkeno --help lists them)"},
    {false, {"--watch=two"}, 64, kErr, "zavkeno: bad value in '--watch=two': NODE is a whole number from 0 to 32767"},
    {false, {"ZAVKENO.CFG", "-stdio"}, 64, kErr, "zavkeno: unknown option '-stdio' (zavkeno --help lists them)"},
    {false, {"--sockt", "ZAVKENO.CFG", "--seed=x"}, 64, kErr,
     "zavkeno: unknown option '--sockt' (zavkeno --help lists them)"},
    {false, {"ZAVKENO.CFG", "--port="}, 64, kErr, "zavkeno: option '--port' needs a value: --port=DEVICE"},
    {false, {"ZAVKENO.CFG", "--drop"}, 64, kErr, "zavkeno: option '--drop' needs a value: --drop=DIR"},
    {false, {"ZAVKENO.CFG", "--socket=abc"}, 64, kErr,
     "zavkeno: bad value in '--socket=abc': FD is a whole number from 0 to 1000000"},
    {false, {"ZAVKENO.CFG", "--socket=-1"}, 64, kErr,
     "zavkeno: bad value in '--socket=-1': FD is a whole number from 0 to 1000000"},
    {false, {"ZAVKENO.CFG", "--seed=x"}, 64, kErr,
     "zavkeno: bad value in '--seed=x': N is a whole number from 0 to 4294967295"},
    {false, {"ZAVKENO.CFG", "--seed=4294967296"}, 64, kErr,
     "zavkeno: bad value in '--seed=4294967296': N is a whole number from 0 to 4294967295"},
    {false, {"ZAVKENO.CFG", "--stdio=yes"}, 64, kErr, "zavkeno: option '--stdio' takes no value: '--stdio=yes'"},
    // The forms that were there before: positional arguments around options.
    {false, {}, 0, kErr, "\xE2\x96\xA0 ERROR: Config file name not specified on command line!"},
    {false, {"--seed=1", "ZAVKENO.CFG", "16"}, 0, kErr, "\xE2\x96\xA0 ERROR: Invalid Nonstandard IRQ!"},
    {false, {"ZAVKENO.CFG", "--seed=1", "-1"}, 0, kErr, "\xE2\x96\xA0 ERROR: Invalid Nonstandard IRQ!"},
    {false, {"--drop=%/elsewhere", "ZAVKENO.CFG", "3"}, 0, kErr, "\xE2\x96\xA0 ERROR: %/elsewhere/DOOR.SYS not found!"},
    {false, {"--", "--odd.cfg"}, 0, kErr, "\xE2\x96\xA0 ERROR: Unable to open file '--odd.cfg'!"},
    {true, {"--help"}, 0, kOut, kSetupUsage},
    {true, {"--colour", "--help"}, 0, kOut, kSetupUsage},
    {true, {"--version"}, 0, kOut, "zavsetup (ZAV Keno) 1.0"},
    {true, {"--colour"}, 64, kErr, "zavsetup: unknown option '--colour' (zavsetup --help lists them)"},
    {true, {"ZAVKENO.CFG"}, 64, kErr,
     "zavsetup: takes no arguments: 'ZAVKENO.CFG' (it edits ZAVKENO.CFG in the current directory)"},
    {true, {}, 1, kErr, "zavsetup: needs a terminal (standard input and output)"},
};

std::string Substituted(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, dir);
    return text;
}

TEST(CommandLine, ExitCodeAndFirstLineOfEachCommandLine) {
    for (const CommandLineCase& c : kCases) {
        e2e::GameDir dir;
        PrepareGame(dir);
        std::vector<std::string> args;
        std::string shown = c.setup ? "zavsetup" : "zavkeno";
        for (const std::string& a : c.args) {
            args.push_back(Substituted(a, dir.path));
            shown += " " + a;
        }
        SCOPED_TRACE(shown);
        Captured r = RunWithoutTerminal(c.setup ? e2e::ZavsetupPath() : e2e::ZavkenoPath(), args, dir.path);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(FirstLine(c.stream == kOut ? r.out : r.err), Substituted(c.first, dir.path));
        EXPECT_EQ(c.stream == kOut ? r.err : r.out, "");
        // A refused command line is one line, and nothing else is touched.
        if (c.code == 64) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(dir.Exists("ZAVKENO.1"));
        }
    }
}

// --help fits one screen and names every option the README names.
TEST(CommandLine, HelpFitsOneScreenAndNamesEveryOption) {
    e2e::GameDir dir;
    std::string readme = e2e::SourceFile("README.md");
    ASSERT_FALSE(readme.empty());
    std::set<std::string> options;
    std::regex option("--[a-z][a-z0-9-]*");
    for (std::sregex_iterator i(readme.begin(), readme.end(), option), end; i != end; ++i) options.insert(i->str());
    for (bool setup : {false, true}) {
        Captured r = RunWithoutTerminal(setup ? e2e::ZavsetupPath() : e2e::ZavkenoPath(), {"--help"}, dir.path);
        std::istringstream in(r.out);
        int lines = 0;
        for (std::string line; std::getline(in, line); ++lines) EXPECT_LE(line.size(), 79u) << line;
        EXPECT_LE(lines, 24) << r.out;
        EXPECT_NE(r.out.find("64"), std::string::npos) << "the usage exit code is listed";
        for (const std::string& o : setup ? std::set<std::string>{"--help", "--version"} : options)
            EXPECT_NE(r.out.find(o), std::string::npos) << o << " is not in --help";
    }
}

// With a sysop terminal the refusal is on the local screen too, and the
// terminal is given back as it was; --help never takes the terminal over.
TEST(CommandLine, OnTheSysopTerminal) {
    e2e::GameDir dir;
    PrepareGame(dir);
    e2e::RunOptions o;
    o.cwd = dir.path;
    o.args = {"ZAVKENO.CFG", "--sockt=3"};
    e2e::Program bad(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(bad.ExitsWith(64));
    const char* line = "zavkeno: unknown option '--sockt=3' (zavkeno --help lists them)";
    EXPECT_TRUE(bad.sysop.LastAltContains(line)) << bad.sysop.Dump();
    EXPECT_TRUE(bad.sysop.Contains(line)) << bad.sysop.Dump();
    EXPECT_TRUE(bad.TerminalRestored());

    o.args = {"ZAVKENO.CFG", "--help"};
    e2e::Program help(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(help.ExitsWith(0));
    EXPECT_EQ(help.sysop.Find(kZavkenoUsage), std::make_optional(std::make_pair(1, 1))) << help.sysop.Dump();
    EXPECT_EQ(help.sysopRaw.find("\x1b[?1049h"), std::string::npos);
    EXPECT_TRUE(help.TerminalRestored());
}

}  // namespace
