// zavkeno's start-up as the sysop sees it: the refusals of a bad command line
// or configuration, the local logon and the status line.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "tests/e2e/harness.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using e2e::RunOptions;

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The whole row that holds `text` on the screen the sysop is left with.
std::string LineWith(const e2e::Screen& s, const std::string& text) {
    auto at = s.Find(text);
    return at ? TrimRight(s.Row(at->second)) : std::string();
}

std::unique_ptr<Program> StartZavkeno(const GameDir& dir, std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.cwd = dir.path;
    return std::make_unique<Program>(e2e::ZavkenoPath(), o);
}

TEST(DoorStartup, NoArgumentIsRefused) {
    GameDir dir;
    auto p = StartZavkeno(dir, {});
    ASSERT_TRUE(p->ExitsWith(0));
    EXPECT_EQ(LineWith(p->sysop, "ERROR"), "\xFE ERROR: Config file name not specified on command line!")
        << p->sysop.Dump();
    EXPECT_GE(p->sysop.Bells(), 2);
    EXPECT_TRUE(p->TerminalRestored());
    EXPECT_TRUE(p->NoProcessLeft());
}

struct RefusalCase {
    const char* name;
    // Prepares the directory and returns the command line.
    std::function<std::vector<std::string>(const GameDir&)> setUp;
    const char* line;  // the whole line the sysop is shown; % stands for the game directory
};

std::vector<std::string> WithConfig(const GameDir& dir, int lineNumber, const std::string& value,
                                    std::vector<std::string> more = {}) {
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    if (lineNumber > 0) cfg[lineNumber - 1] = value;
    std::vector<std::string> args{dir.WriteConfig(cfg)};
    for (auto& m : more) args.push_back(m);
    return args;
}

// A DOOR.SYS for a caller at the local keyboard (port 0), so start-up gets
// as far as the interrupt line check.
std::vector<std::string> LocalDoorSys(const GameDir& dir, const std::string& irq) {
    std::vector<std::string> args = WithConfig(dir, 0, "", {irq});
    e2e::DoorSys d;
    d.port = "COM0:";
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(d));
    return args;
}

const RefusalCase kRefusals[] = {
    {"MissingFile", [](const GameDir&) { return std::vector<std::string>{"NOPE.CFG"}; },
     "\xFE ERROR: Unable to open file 'NOPE.CFG'!"},
    {"DirectoryAsFile",
     [](const GameDir& dir) {
         dir.MakeDir("cfgdir");
         return std::vector<std::string>{"cfgdir"};
     },
     "\xFE ERROR: Unable to open file 'cfgdir'!"},
    // A FIFO no one writes to would hold the open forever.
    {"FifoAsFile",
     [](const GameDir& dir) {
         mkfifo(dir.File("fifo.cfg").c_str(), 0644);
         return std::vector<std::string>{"fifo.cfg"};
     },
     "\xFE ERROR: Unable to open file 'fifo.cfg'!"},
    {"LineFiveNotANumber", [](const GameDir& dir) { return WithConfig(dir, 5, "fast"); },
     "\xFE Error in configuration file 'ZAVKENO.CFG'!"},
    // An empty line 5 takes its number from line 6, a path.
    {"LineFiveEmpty", [](const GameDir& dir) { return WithConfig(dir, 5, ""); },
     "\xFE Error in configuration file 'ZAVKENO.CFG'!"},
    {"LineFiveTrailingText", [](const GameDir& dir) { return WithConfig(dir, 5, "19200baud"); },
     "\xFE Error in configuration file 'ZAVKENO.CFG'!"},
    {"InvalidBbsTypeUpperCased", [](const GameDir& dir) { return WithConfig(dir, 1, "maXimus"); },
     "\xFE Error in configuration--invalid BBS type 'MAXIMUS'!"},
    {"IrqSixteen", [](const GameDir& dir) { return LocalDoorSys(dir, "16"); }, "\xFE ERROR: Invalid Nonstandard IRQ!"},
    {"IrqMinusOne", [](const GameDir& dir) { return LocalDoorSys(dir, "-1"); },
     "\xFE ERROR: Invalid Nonstandard IRQ!"},
    // Drop file messages name the directory as configured or given, letter
    // case kept, and the file as the reader looked for it.
    {"DropPathAsConfigured", [](const GameDir& dir) { return WithConfig(dir, 2, dir.File("Node1")); },
     "\xFE ERROR: %/Node1/DOOR.SYS not found!"},
    {"DropDirectoryGiven", [](const GameDir& dir) { return WithConfig(dir, 0, "", {"--drop=" + dir.File("Node2")}); },
     "\xFE ERROR: %/Node2/DOOR.SYS not found!"},
    {"DropDirectoryGivenWithSlash",
     [](const GameDir& dir) { return WithConfig(dir, 0, "", {"--drop=" + dir.File("Node2/")}); },
     "\xFE ERROR: %/Node2/DOOR.SYS not found!"},
    {"DropFileGiven",
     [](const GameDir& dir) {
         std::vector<std::string> args = WithConfig(dir, 0, "", {"--drop=" + dir.File("node1/door.sys")});
         e2e::DoorSys d;
         d.baud = "2400,N,8,1";
         dir.WriteLines("node1/door.sys", e2e::DoorSysLines(d));
         return args;
     },
     "\xFE ERROR: Could not read from file: %/node1/door.sys"},
    // A drop file named that is not there: its directory is meant.
    {"MissingDropFileGiven", [](const GameDir& dir) { return WithConfig(dir, 0, "", {"--drop=" + dir.File("node1/door.sys")}); },
     "\xFE ERROR: %/node1/DOOR.SYS not found!"},
    // A drop file that opens for writing but is no file cannot be opened.
    {"DropFileAFifo",
     [](const GameDir& dir) {
         dir.MakeDir("node1");
         mkfifo(dir.File("node1/DOOR.SYS").c_str(), 0644);
         return WithConfig(dir, 0, "");
     },
     "\xFE ERROR opening file:  %/node1/DOOR.SYS!"},
    {"DropFileADevice",
     [](const GameDir& dir) {
         dir.MakeDir("node1");
         symlink("/dev/zero", dir.File("node1/DOOR.SYS").c_str());
         return WithConfig(dir, 0, "");
     },
     "\xFE ERROR opening file:  %/node1/DOOR.SYS!"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DoorRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DoorRefusal, ShowsItsLineAndEndsWithZero) {
    GameDir dir;
    auto p = StartZavkeno(dir, GetParam().setUp(dir));
    ASSERT_TRUE(p->ExitsWith(0));
    std::string expected = GetParam().line;
    if (size_t at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, dir.path);
    EXPECT_EQ(LineWith(p->sysop, expected.substr(2, 12)), expected) << p->sysop.Dump();
    EXPECT_GE(p->sysop.Bells(), 2);
    EXPECT_FALSE(p->sysop.Contains("Program terminated"));
    EXPECT_TRUE(p->TerminalRestored());
    EXPECT_TRUE(p->NoProcessLeft());
}

INSTANTIATE_TEST_SUITE_P(Messages, DoorRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DoorStartup, GoodIrqArgumentIsAccepted) {
    GameDir dir;
    auto p = StartZavkeno(dir, LocalDoorSys(dir, "3"));
    // Start-up went through: the status line is drawn for the drop file's caller.
    EXPECT_TRUE(p->WaitSysop("John Caller"));
    EXPECT_FALSE(p->sysop.Contains("Invalid Nonstandard IRQ"));
    p->Signal(SIGTERM);
    EXPECT_TRUE(p->ExitsWith(0, 5));
}

// Files no sysop meant to write: each is refused with the door's message
// (or read as it stands), never a crash, a hang or a run-time report.
TEST(DoorStartup, OddConfigurationFilesAreRefusedCleanly) {
    struct Case {
        const char* name;
        std::string content;
        std::string line;  // the whole line shown
    } cases[] = {
        {"empty", "", "\xFE Error in configuration--invalid BBS type ''!"},
        {"binary", std::string("G\0A\x01P\xFF\r\n\x1a\x00\r\n", 12), ""},
        {"line of 300", std::string(300, 'w') + "\r\n", ""},
        {"bad number after LF ends", "GAP\n/tmp\nBBS\nSysop\nabc\n", "\xFE Error in configuration file 'ZAVKENO.CFG'!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        dir.Write("ZAVKENO.CFG", c.content);
        auto p = StartZavkeno(dir, {"ZAVKENO.CFG"});
        ASSERT_TRUE(p->ExitsWith(0));
        if (!c.line.empty()) EXPECT_EQ(LineWith(p->sysop, c.line.substr(2, 12)), c.line) << p->sysop.Dump();
        else EXPECT_TRUE(p->sysop.Contains("\xFE Error in configuration--invalid BBS type '")) << p->sysop.Dump();
        EXPECT_FALSE(p->sysop.Seen("Program terminated"));
        EXPECT_TRUE(p->TerminalRestored());
    }
}

// Sysops edit the file on Linux: LF line ends read like CR LF, all twelve
// lines of them, so the game gets as far as its title screen.
TEST(DoorStartup, LfLineEndsAreReadLikeCrLf) {
    GameDir dir;
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    std::string text;
    for (const std::string& line : cfg) text += line + "\n";
    dir.Write("ZAVKENO.CFG", text);
    auto p = StartZavkeno(dir, {"ZAVKENO.CFG", "/L"});
    ASSERT_TRUE(p->WaitSysop("Please enter your name: "));
    p->TypeSysop("Lf Caller\r");
    EXPECT_TRUE(p->WaitSysop("Another Game By ZAV Software"));
    EXPECT_FALSE(p->sysop.Seen("Config File Error"));
    p->Signal(SIGTERM);
    EXPECT_TRUE(p->ExitsWith(0, 5));
}

class LocalLogon : public ::testing::TestWithParam<const char*> {};

TEST_P(LocalLogon, AsksUntilANameIsGivenAndShowsTheStatusLine) {
    GameDir dir;
    auto p = StartZavkeno(dir, WithConfig(dir, 0, "", {GetParam()}));
    ASSERT_TRUE(p->WaitSysop("\xFE Local Logon"));
    ASSERT_TRUE(p->WaitSysop("\xFE Please enter your name: "));
    p->TypeSysop("\r");
    ASSERT_TRUE(p->WaitUntil(
        [&] {
            int prompts = 0;
            for (int r = 1; r <= 23; ++r) prompts += p->sysop.Row(r).find("Please enter your name:") != std::string::npos;
            return prompts == 2;
        },
        10))
        << p->sysop.Dump();
    p->TypeSysop("Jo Q Caller\r");

    // The status line, once the game has named itself on it.
    ASSERT_TRUE(p->WaitSysop("ZAV Keno v1.0"));
    p->WaitQuiet(300);
    const e2e::Screen& s = p->sysop;
    EXPECT_EQ(s.Text(1, 24, 13), " Jo Q Caller ");
    EXPECT_EQ(s.Text(34, 24, 13), "ZAV Keno v1.0");  // 40 - 13 div 2
    EXPECT_EQ(s.Text(66, 24, 14), "Time On  :   0");
    EXPECT_EQ(s.Text(2, 25, 17), "Security Level: 0");
    EXPECT_EQ(s.Text(33, 25, 15), "[HOME] For Help");
    EXPECT_EQ(s.Text(52, 25, 7), "(LOCAL)");  // 55 - 7 div 2
    EXPECT_EQ(s.Text(66, 25, 14), "Time Left : 60");
    for (int row : {24, 25})
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(s.CellAt(col, row).Attr(), 0x70)
                << "column " << col << ", row " << row << ": " << s.AttrDump(row) << "\n"
                << s.Dump();

    p->Signal(SIGTERM);
    EXPECT_TRUE(p->ExitsWith(0, 5));
    EXPECT_TRUE(p->TerminalRestored());
}

INSTANTIATE_TEST_SUITE_P(AnyCase, LocalLogon, ::testing::Values("/L", "/l"),
                         [](const auto& info) { return std::string(info.param[1] == 'L' ? "Upper" : "Lower"); });

TEST(DoorStartup, EndOfInputAtTheNamePromptEndsTheProgram) {
    GameDir dir;
    auto p = StartZavkeno(dir, WithConfig(dir, 0, "", {"/L"}));
    ASSERT_TRUE(p->WaitSysop("Please enter your name: "));
    p->CloseSysopTerminal();
    e2e::ExitResult r = p->WaitExit(3);
    EXPECT_FALSE(r.timedOut) << "still waiting at the name prompt without a terminal";
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(p->NoProcessLeft());
}

}  // namespace
