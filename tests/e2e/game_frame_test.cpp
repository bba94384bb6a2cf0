// The game's frame run for real: local logon, title, menu, the two views,
// quitting, the log of the visit, configuration errors, and the terminal test
// of a remote caller.
#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/e2e/games.h"

namespace {

using e2e::GameDir;
using e2e::LocalRun;
using e2e::Program;
using e2e::RunOptions;
using e2e::Shows;
using e2e::SourceFile;

// Local logon up to the title screen.
void LogOn(Program& p, const char* name = "JOHN SMITH") {
    ASSERT_TRUE(Shows(p, "Please enter your name:"));
    p.TypeSysop(std::string(name) + "\r");
    ASSERT_TRUE(Shows(p, " Press a key to continue "));
}

std::vector<std::string> LogLines(const GameDir& dir) {
    std::vector<std::string> lines;
    std::string text = dir.Read("ZAVKENO.1");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// The message of a stamped log line, after its date and time.
std::string Message(const std::string& line) {
    static const std::regex stamp("\\d\\d/\\d\\d/\\d\\d ( \\d|\\d|1[012]|24):\\d\\d:\\d\\d [ap]\\.m\\. (.*)");
    std::smatch m;
    return std::regex_match(line, m, stamp) ? m[2].str() : "<no stamp> " + line;
}

TEST(GameFrame, LocalVisitThroughEveryMenuChoice) {
    GameDir dir;
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    cfg[11] = "   Donated by the Test BBS   ";
    dir.WriteConfig(cfg);
    std::string help = SourceFile("dist/ZAVKENO.HLP");
    ASSERT_FALSE(help.empty());
    dir.Write("ZAVKENO.HLP", help);

    Program p(e2e::ZavkenoPath(), LocalRun(dir));
    LogOn(p);
    const e2e::Screen& s = p.sysop;
    EXPECT_EQ(s.Text(10, 1, 56), "ZAV Keno is in its early developmental stages right now.");
    EXPECT_EQ(s.Text(14, 11, 54), std::string(20, ' ') + "ZAV Keno v1.0" + std::string(21, ' '));
    EXPECT_EQ(s.CellAt(20, 11).fg, 10);
    // The donated-by line loses its blanks and is centred in 56 from column 13.
    EXPECT_EQ(s.Text(13, 20, 56), std::string(16, ' ') + "Donated by the Test BBS" + std::string(17, ' '));
    EXPECT_EQ(s.CellAt(30, 20).fg, 9);
    EXPECT_EQ(s.Text(13, 10, 1), "\xDE");
    EXPECT_EQ(s.Text(68, 18, 1), "\xDD");
    EXPECT_EQ(s.Text(28, 23, 27), "* Press a key to continue *");

    p.TypeSysop("x");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));
    EXPECT_EQ(s.Text(17, 8, 1), "\xDA");
    EXPECT_EQ(s.CellAt(17, 8).Attr(), 0x3F);
    EXPECT_EQ(s.CellAt(63, 8).Attr(), 0x30);
    EXPECT_EQ(s.Text(27, 13, 36), "[P] lay ZAV Keno                    ");
    EXPECT_EQ(s.CellAt(28, 13).Attr(), 0x3E);
    EXPECT_EQ(s.Text(27, 16, 16), "[Q] uit ZAV Keno");
    EXPECT_EQ(s.Text(17, 19, 1), "\xC0");
    EXPECT_EQ(s.Text(63, 19, 1), "\xD9");

    // Keys the menu does not know are ignored; lower case counts.
    p.TypeSysop("z\r");
    p.WaitQuiet(200);
    EXPECT_TRUE(s.Contains("Please Choose P, H, I, or Q"));
    p.TypeSysop("h");  // no bulletin yet: only the closing prompt
    ASSERT_TRUE(Shows(p, "Press a key to continue..."));
    p.TypeSysop(" ");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));

    p.TypeSysop("I");
    ASSERT_TRUE(Shows(p, "[C]ontinue, [S]top, [N]onstop"));
    // 21 lines of the file, then the prompt on the row below them.
    EXPECT_EQ(s.Find("[C]ontinue")->second, 22);
    EXPECT_TRUE(s.Contains("How to Play"));
    p.TypeSysop("\r");  // Enter continues
    ASSERT_TRUE(p.WaitSysop("Picking spots"));
    EXPECT_FALSE(s.Contains("How to Play"));
    ASSERT_TRUE(Shows(p, "[C]ontinue, [S]top, [N]onstop"));
    p.TypeSysop("s");
    ASSERT_TRUE(Shows(p, " Press a key to continue..."));
    EXPECT_TRUE(s.Contains("Q ends the game"));  // the page stays on the screen
    p.TypeSysop("k");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));

    p.TypeSysop("q");
    ASSERT_TRUE(Shows(p, "Quit Now? [Y]es / [N]o"));
    EXPECT_EQ(s.Find("Quit Now?")->first, 30);
    EXPECT_EQ(s.Find("Quit Now?")->second, 21);
    p.TypeSysop("x");
    p.WaitQuiet(200);
    p.TypeSysop("n");
    ASSERT_TRUE(p.WaitUntil([&] { return !s.Contains("Quit Now?"); }, 10)) << s.Dump();
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));
    p.TypeSysop("Q");
    ASSERT_TRUE(Shows(p, "Quit Now? [Y]es / [N]o"));
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores? [Y]es / [N]o"));
    EXPECT_EQ(s.Find("Would You Like")->second, 23);
    EXPECT_EQ(s.Text(2, 23, 11), std::string(11, ' '));  // right-justified in 45
    EXPECT_FALSE(s.Contains("Quit Now?"));
    p.TypeSysop("n");
    EXPECT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.NoProcessLeft());

    std::vector<std::string> log = LogLines(dir);
    ASSERT_EQ(log.size(), 5u) << dir.Read("ZAVKENO.1");
    EXPECT_EQ(log[0], std::string(63, '-'));
    EXPECT_EQ(Message(log[1]), "User John Smith entered ZAV Keno");
    EXPECT_EQ(Message(log[2]), "User John Smith viewed high scores");
    EXPECT_EQ(Message(log[3]), "User John Smith viewed instructions");
    EXPECT_EQ(Message(log[4]), "User John Smith exited ZAV Keno normally");
}

TEST(GameFrame, InstructionsNonstopAndAnOddFile) {
    GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    // Lower-case name, LF line ends, a very long line, control and high bytes.
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i == 5) line += std::string(300, '#');
        if (i == 7) line += std::string("\x01\x02\x7f\xfe\xb0\x00", 6) + "end";
        text += line + "\n";
    }
    dir.Write("zavkeno.hlp", text);

    Program p(e2e::ZavkenoPath(), LocalRun(dir));
    ASSERT_TRUE(Shows(p, "Please enter your name:"));
    p.TypeSysop("Jo Caller\r ");  // the title screen takes the key typed ahead
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));
    std::string status24 = p.sysop.Row(24);
    p.TypeSysop("I");
    ASSERT_TRUE(Shows(p, "[C]ontinue, [S]top, [N]onstop"));
    EXPECT_TRUE(p.sysop.Contains("line 21"));
    EXPECT_FALSE(p.sysop.Contains("line 22"));
    EXPECT_EQ(p.sysop.Row(24), status24);  // the status line stays
    p.TypeSysop("N");                         // the rest without stopping
    ASSERT_TRUE(Shows(p, " Press a key to continue..."));
    EXPECT_TRUE(p.sysop.Contains("line 40"));
    EXPECT_TRUE(p.sysop.Contains("line 22"));
    EXPECT_FALSE(p.sysop.Contains("[C]ontinue"));
    EXPECT_EQ(p.sysop.Row(24), status24);
    p.TypeSysop("k");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));
    p.TypeSysop("Q");
    ASSERT_TRUE(Shows(p, "Quit Now?"));
    p.TypeSysop("Y");
    ASSERT_TRUE(Shows(p, "View The Scores?"));
    p.TypeSysop("N");
    EXPECT_TRUE(p.ExitsWith(0));
}

TEST(GameFrame, MissingInstructionsAndBothBulletins) {
    GameDir dir;
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    cfg[10] = "NO";  // no log
    dir.WriteConfig(cfg);
    std::string ascii, ansi;
    for (int i = 1; i <= 30; ++i) ascii += "plain " + std::to_string(i) + "\r\n";
    dir.Write("bull/KENO.ASC", ascii);
    dir.Write("bull/KENO.ANS", "\x1b[0;1;33;44mcolour bulletin\x1b[0m\r\n");

    Program p(e2e::ZavkenoPath(), LocalRun(dir));
    LogOn(p);
    p.TypeSysop(" ");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));

    // No ZAVKENO.HLP: an empty screen with the continue prompt.
    p.TypeSysop("I");
    ASSERT_TRUE(Shows(p, "[C]ontinue, [S]top, [N]onstop"));
    EXPECT_EQ(p.sysop.Find("[C]ontinue")->second, 1);
    p.TypeSysop("C");
    ASSERT_TRUE(Shows(p, " Press a key to continue..."));
    EXPECT_EQ(p.sysop.Find("Press a key")->second, 3);
    p.TypeSysop("k");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));

    // The ANSI bulletin comes first.
    p.TypeSysop("H");
    ASSERT_TRUE(Shows(p, "Press a key to continue..."));
    EXPECT_TRUE(p.sysop.Contains("colour bulletin"));
    EXPECT_EQ(p.sysop.CellAt(1, 1).Attr(), 0x1E);
    p.TypeSysop("k");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));

    // Without it the plain one, in pages of 23 lines; S stops the listing.
    std::remove(dir.File("bull/KENO.ANS").c_str());
    p.TypeSysop("H");
    ASSERT_TRUE(Shows(p, "[C]ontinue, [S]top, [N]onstop"));
    EXPECT_TRUE(p.sysop.Contains("plain 23"));
    EXPECT_FALSE(p.sysop.Contains("plain 24"));
    p.TypeSysop("S");
    ASSERT_TRUE(Shows(p, "Press a key to continue..."));
    p.TypeSysop("k");
    ASSERT_TRUE(Shows(p, "Please Choose P, H, I, or Q"));
    p.TypeSysop("Q");
    ASSERT_TRUE(Shows(p, "Quit Now?"));
    p.TypeSysop("Y");
    ASSERT_TRUE(Shows(p, "View The Scores?"));
    p.TypeSysop("N");
    EXPECT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(dir.Exists("ZAVKENO.1"));
}

TEST(GameFrame, BadConfigurationLineShowsItsBoxAndEndsWith2) {
    const struct {
        int line;
        const char* value;  // under the game directory when it starts with "/"
        const char* message;
    } cases[] = {
        {9, "0", "Config File Error! - Total Extra Days"},
        {6, "/nothere/KENO.ASC", "Config File Error! - ASCII Bulletin Name"},
        {7, "/ZAVKENO.CFG/KENO.ANS", "Config File Error! - ANSI Bulletin Name"},  // a file, not a directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GameDir dir;
        e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
        cfg[c.line - 1] = c.value[0] == '/' ? dir.path + c.value : c.value;
        dir.WriteConfig(cfg);
        Program p(e2e::ZavkenoPath(), LocalRun(dir));
        ASSERT_TRUE(Shows(p, "Please enter your name:"));
        p.TypeSysop("Jo Caller\r");
        ASSERT_TRUE(p.WaitSysop(c.message));
        EXPECT_TRUE(p.sysop.Contains("ERROR!!!"));
        EXPECT_EQ(p.sysop.CellAt(13, 11).Attr(), 0x4E);
        EXPECT_TRUE(p.WaitSysop("Returning you to Test BBS"));
        EXPECT_TRUE(p.ExitsWith(2));
        EXPECT_FALSE(dir.Exists("ZAVKENO.1"));
    }
}

TEST(GameFrame, ALogThatCannotBeWrittenEndsWithTheErrorReport) {
    GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.MakeDir("ZAVKENO.1");
    Program p(e2e::ZavkenoPath(), LocalRun(dir));
    LogOn(p);
    p.TypeSysop(" ");  // the first log line follows the title screen
    EXPECT_TRUE(p.WaitSysop("Program terminated with error number   5."));
    EXPECT_TRUE(p.ExitsWith(5));
}

// A remote caller on a DOOR.SYS drop file, through the caller line.
RunOptions RemoteRun(const GameDir& dir) {
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines({}));
    RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.cwd = dir.path;
    o.callerLine = true;
    return o;
}

TEST(GameFrame, TerminalWithoutAnsiIsTurnedAway) {
    GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    RunOptions o = RemoteRun(dir);
    Program p(e2e::ZavkenoPath(), o);
    p.caller.answerQueries = false;
    ASSERT_TRUE(p.WaitCaller("Your communications program does not support ANSI controls.", 20)) << p.sysop.Dump();
    EXPECT_TRUE(p.WaitCaller("Returning you to Test BBS"));
    EXPECT_TRUE(p.caller.Contains("for the sysop, Test Sysop"));
    EXPECT_TRUE(p.ExitsWith(2, 20));
    EXPECT_FALSE(dir.Exists("ZAVKENO.1"));
    EXPECT_FALSE(dir.Exists("KENOUSER.DAT"));
}

TEST(GameFrame, RipTerminalGetsItsStartAndExitTexts) {
    GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    Program p(e2e::ZavkenoPath(), RemoteRun(dir));
    p.caller.answerRipQuery = true;
    // Each text is sent with DoorWriteLn: the colour reset, then CR LF.
    ASSERT_TRUE(p.WaitCallerRaw("\x1b[2J\x1b[H!|1K|w0000000000|w0000270O12|#|#|#\x1b[0;37;40m\r\n", 20));
    ASSERT_TRUE(p.WaitCaller(" Press a key to continue ", 20));
    p.WaitQuiet(150);
    p.TypeCaller(" ");
    ASSERT_TRUE(p.WaitCaller("Please Choose P, H, I, or Q"));
    // In RIP mode the game sends its own cursor and colour sequences: black
    // on cyan for the menu box's right edge.
    EXPECT_NE(p.callerRaw.find("\x1b[8;63H\x1b[0;2;30;46m\xBF"), std::string::npos);
    p.WaitQuiet(150);
    p.TypeCaller("Q");
    ASSERT_TRUE(p.WaitCaller("Quit Now?"));
    p.WaitQuiet(150);
    p.TypeCaller("Y");
    ASSERT_TRUE(p.WaitCaller("View The Scores?"));
    p.WaitQuiet(150);
    p.TypeCaller("N");
    EXPECT_TRUE(p.WaitCallerRaw("\x1b[2J\x1b[H!|1K|w0000000000|w0000271610|#|#|#\x1b[0;37;40m\r\n", 20));
    EXPECT_TRUE(p.ExitsWith(0, 20));
}

}  // namespace
