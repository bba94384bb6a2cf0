// The Debian package made from this build tree: built with CPack, listed,
// checked by lintian, unpacked into a scratch root, and its door started
// from a game directory set up as README.Debian tells a sysop.
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/e2e/harness.h"

namespace {

// Runs a shell command; returns its exit code, with its output and errors in `out`.
int Shell(const std::string& command, std::string& out) {
    out.clear();
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What `dpkg -c` says of each path: its mode and owner.
std::map<std::string, std::string> Listing(const std::string& listing) {
    std::map<std::string, std::string> entries;
    std::istringstream in(listing);
    for (std::string mode, owner, size, date, time, path; in >> mode >> owner >> size >> date >> time >> path;)
        entries[path] = mode + " " + owner;
    return entries;
}

TEST(PackageE2e, BuiltListedUnpackedAndItsDoorStarts) {
    e2e::GameDir scratch;
    std::string out;
    ASSERT_EQ(Shell(std::string(ZAV_CPACK) + " -G DEB --config " ZAV_BUILD_DIR "/CPackConfig.cmake -B " +
                        scratch.File("out"),
                    out),
              0)
        << out;
    ASSERT_EQ(Shell("ls " + scratch.File("out") + "/zavkeno_*.deb", out), 0) << out;
    std::string deb = out.substr(0, out.find('\n'));

    ASSERT_EQ(Shell("dpkg -c " + deb, out), 0) << out;
    std::map<std::string, std::string> files, dirs;
    for (const auto& [path, mode] : Listing(out)) (path.back() == '/' ? dirs : files)[path] = mode;
    const std::string exe = "-rwxr-xr-x root/root", data = "-rw-r--r-- root/root";
    std::map<std::string, std::string> expected = {
        {"./usr/games/zavkeno", exe},
        {"./usr/games/zavsetup", exe},
        {"./usr/share/zavkeno/zavkeno.sh", exe},
        {"./usr/share/zavkeno/ZAVKENO.HLP", data},
        {"./usr/share/zavkeno/ZAVKENO.CFG", data},
        {"./usr/share/man/man6/zavkeno.6.gz", data},
        {"./usr/share/man/man6/zavsetup.6.gz", data},
        {"./usr/share/doc/zavkeno/README.Debian", data},
        {"./usr/share/doc/zavkeno/README.md.gz", data},
        {"./usr/share/doc/zavkeno/copyright", data},
        {"./usr/share/doc/zavkeno/changelog.gz", data},
    };
    EXPECT_EQ(files, expected);
    for (const auto& [path, mode] : dirs) EXPECT_EQ(mode, "drwxr-xr-x root/root") << path;

    // Dependencies come from the libraries the programs link.
    ASSERT_EQ(Shell("dpkg-deb -f " + deb + " Depends", out), 0) << out;
    EXPECT_NE(out.find("libc6"), std::string::npos) << out;
    EXPECT_NE(out.find("libncursesw6"), std::string::npos) << out;
    EXPECT_EQ(Shell("lintian --fail-on error " + deb, out), 0) << out;

    std::string root = scratch.File("root");
    ASSERT_EQ(Shell("dpkg -x " + deb + " " + root, out), 0) << out;
    for (const char* page : {"zavkeno", "zavsetup"}) {
        ASSERT_EQ(Shell("MANPATH=" + root + "/usr/share/man MANWIDTH=80 man 6 " + page + " | cat", out), 0) << out;
        EXPECT_NE(out.find(std::string(page) + " - "), std::string::npos) << out;
        EXPECT_NE(out.find("EXIT STATUS"), std::string::npos) << out;
    }

    // The packaged script refuses to make its own directory the game's.
    std::string share = root + "/usr/share/zavkeno";
    EXPECT_EQ(Shell(share + "/zavkeno.sh /L", out), 1);
    EXPECT_NE(out.find("not a game directory"), std::string::npos) << out;

    // A game directory of links to the script and the instructions and a copy of
    // the sample configuration, the script started from elsewhere.
    e2e::GameDir game;
    ASSERT_EQ(symlink((share + "/zavkeno.sh").c_str(), game.File("zavkeno.sh").c_str()), 0);
    ASSERT_EQ(symlink((share + "/ZAVKENO.HLP").c_str(), game.File("ZAVKENO.HLP").c_str()), 0);
    ASSERT_EQ(Shell("cp " + share + "/ZAVKENO.CFG " + game.path + "/", out), 0) << out;
    e2e::RunOptions o;
    o.args = {"/L"};
    o.cwd = scratch.path;
    e2e::Program p(game.File("zavkeno.sh"), o);
    // Each key waits until the door has settled in its key wait.
    auto shows = [&](std::string_view text) {
        ::testing::AssertionResult r = p.WaitSysop(text);
        if (r) p.WaitQuiet(150);
        return r;
    };
    ASSERT_TRUE(shows("Please enter your name:"));
    char exePath[PATH_MAX] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(p.pid()) + "/exe").c_str(), exePath, sizeof exePath - 1), 0);
    EXPECT_EQ(std::string(exePath), root + "/usr/games/zavkeno");
    p.TypeSysop("JOHN SMITH\r");
    ASSERT_TRUE(shows("Another Game By ZAV Software"));
    EXPECT_TRUE(p.sysop.Contains("ZAV Keno v1.0"));
    p.TypeSysop("x");
    ASSERT_TRUE(shows("Please Choose P, H, I, or Q"));
    p.TypeSysop("i");  // the instructions, through the link
    ASSERT_TRUE(p.WaitSysop("How to Play"));
    p.SysopFunctionKey(9);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(game.Exists("KENOUSER.DAT"));
    EXPECT_FALSE(scratch.Exists("KENOUSER.DAT"));
    EXPECT_FALSE(scratch.Exists("KENO.ASC"));
}

// The start script's choice of game and game directory, with a stand-in
// game that says how it was started.
TEST(PackageE2e, StartScriptFindsTheGameAndItsDirectory) {
    e2e::GameDir t;
    std::string script = e2e::SourceFile("dist/zavkeno.sh"), out;
    ASSERT_FALSE(script.empty());
    const std::string stub = "#!/bin/sh\necho \"$0|$(pwd -P)|$*\"\n";
    for (const char* d : {"usr", "usr/games", "usr/share", "usr/share/zavkeno", "hand", "linked", "copied", "elsewhere"})
        t.MakeDir(d);
    t.Write("usr/games/zavkeno", stub);
    t.Write("usr/share/zavkeno/zavkeno.sh", script);
    t.Write("hand/zavkeno", stub);
    t.Write("hand/zavkeno.sh", script);
    t.Write("copied/zavkeno.sh", script);
    ASSERT_EQ(symlink(t.File("usr/share/zavkeno/zavkeno.sh").c_str(), t.File("linked/zavkeno.sh").c_str()), 0);
    for (const char* f : {"usr/games/zavkeno", "usr/share/zavkeno/zavkeno.sh", "hand/zavkeno", "hand/zavkeno.sh",
                          "copied/zavkeno.sh"})
        ASSERT_EQ(chmod(t.File(f).c_str(), 0755), 0);
    const std::string installed = t.File("usr/games/zavkeno");
    struct Case {
        std::string script, gameDir;  // gameDir: ZAVKENO_DIR, "" for none
        int code;
        std::string says;  // the game's line, or the script's message
    } cases[] = {
        {"hand/zavkeno.sh", "", 0, t.File("hand/zavkeno") + "|" + t.File("hand") + "|ZAVKENO.CFG /L --stdio"},
        {"linked/zavkeno.sh", "", 0, installed + "|" + t.File("linked") + "|ZAVKENO.CFG /L --stdio"},
        {"usr/share/zavkeno/zavkeno.sh", t.File("elsewhere"), 0,
         installed + "|" + t.File("elsewhere") + "|ZAVKENO.CFG /L --stdio"},
        {"hand/zavkeno.sh", t.File("elsewhere"), 0, t.File("hand/zavkeno") + "|" + t.File("elsewhere") + "|"},
        {"usr/share/zavkeno/zavkeno.sh", "", 1, "not a game directory"},
        {"linked/zavkeno.sh", t.File("usr/share/zavkeno"), 1, "not a game directory"},
        {"linked/zavkeno.sh", t.File("missing"), 1, "missing"},
    };
    for (const Case& c : cases) {
        std::string env = c.gameDir.empty() ? "env -u ZAVKENO_DIR" : "env ZAVKENO_DIR=" + c.gameDir;
        int code = Shell("cd " + t.File("elsewhere") + " && " + env + " " + t.File(c.script) + " /L --stdio", out);
        EXPECT_EQ(code, c.code) << c.script << " " << c.gameDir << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.script << " " << c.gameDir << ": " << out;
    }
    // A copy with no game beside it, and none installed where it lies.
    if (access("/usr/games/zavkeno", X_OK) != 0) {
        EXPECT_EQ(Shell(t.File("copied/zavkeno.sh"), out), 1);
        EXPECT_NE(out.find("neither beside this script nor installed"), std::string::npos) << out;
    }
}

// The manual page keeps up with the README's command line.
TEST(PackageE2e, ManualPageNamesEveryOptionOfTheReadme) {
    std::string readme = e2e::SourceFile("README.md"), page = e2e::SourceFile("dist/zavkeno.6");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    std::set<std::string> options;
    std::regex option("--[a-z][a-z0-9-]*");
    for (std::sregex_iterator i(readme.begin(), readme.end(), option), end; i != end; ++i) options.insert(i->str());
    EXPECT_GE(options.size(), 7u);
    for (const std::string& o : options) {
        std::string roff = std::regex_replace(o, std::regex("-"), "\\-");
        EXPECT_NE(page.find(roff), std::string::npos) << o << " is not in zavkeno(6)";
    }
}

}  // namespace
