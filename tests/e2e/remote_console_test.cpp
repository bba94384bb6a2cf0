// A remote caller on a serial line (a pseudo-terminal) while the sysop
// watches: both screens, the status line, the sysop's keys, chat and shell,
// hang-ups and a caller who holds or floods the line.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/e2e/games.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using e2e::RemoteGame;
using e2e::RunOptions;
using e2e::SourceFile;

TEST(RemoteConsole, CallerFromADoorSysPlaysWhileTheSysopWatches) {
    // The BBS wrote the drop file in lower case.
    RemoteGame g(RemoteGame::DropFile{"door.sys", SourceFile("tests/fixtures/drop/DOOR.SYS")});
    ASSERT_TRUE(g.CallerSees(" Press a key to continue ")) << g.p->sysop.Dump();
    // The terminal was asked for ANSI and RIPscrip; neither answer shows.
    EXPECT_NE(g.p->callerRaw.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(g.p->callerRaw.find("\x1b[!"), std::string::npos);
    EXPECT_EQ(g.p->caller.Text(14, 11, 54), std::string(20, ' ') + "ZAV Keno v1.0" + std::string(21, ' '));
    EXPECT_EQ(g.p->caller.CellAt(20, 11).fg, 10);
    EXPECT_TRUE(g.SameScreens());

    // The status line is the sysop's alone.
    const e2e::Screen& s = g.p->sysop;
    EXPECT_EQ(s.Text(2, 24, 14), "JOHN Q PUBLIC ");
    EXPECT_EQ(s.Text(2, 25, 19), "Security Level: 110");
    EXPECT_EQ(s.Text(52, 25, 7), "(38400)");
    EXPECT_EQ(s.Text(66, 25, 14), "Time Left : 90");
    EXPECT_EQ(s.CellAt(2, 24).Attr(), 0x70);
    EXPECT_FALSE(g.p->caller.Contains("Security Level"));

    ASSERT_TRUE(g.ToMenu());
    EXPECT_EQ(g.p->caller.CellAt(28, 13).Attr(), 0x3E);
    EXPECT_TRUE(g.SameScreens());

    // Hanging up in a key wait ends the door at once.
    g.p->DropCarrier();
    ASSERT_TRUE(g.p->ExitsWith(0, 10));
    EXPECT_TRUE(s.Seen("Loss of Carrier Detected!  Returning to BBS!"));
    EXPECT_FALSE(s.Seen("Program terminated"));
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(RemoteConsole, SerialDeviceThatCannotBeOpenedEndsWithALine) {
    GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines({}));
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--port=/nonexistent/ttyUSB7"};
    o.cwd = dir.path;
    Program p(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(p.ExitsWith(0, 10));
    EXPECT_TRUE(p.sysop.Seen("ERROR: Cannot open /nonexistent/ttyUSB7: No such file or directory!"))
        << p.sysop.Dump();
    EXPECT_FALSE(p.sysop.Seen("Program terminated"));
    EXPECT_FALSE(dir.Exists("KENOUSER.DAT"));
}

TEST(RemoteConsole, LocalCallerFromADropFileNeedsNoPort) {
    // Speed code 5: the sysop logged on at the BBS console; line 29 still
    // names COM2, and no such device exists.
    GameDir dir;
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    cfg[0] = "WC";
    dir.WriteConfig(cfg);
    std::string drop = SourceFile("tests/fixtures/drop/CALLINFO.BBS");
    drop.replace(drop.find("\r\n3\r\n"), 5, "\r\n5\r\n");
    dir.Write("node1/CALLINFO.BBS", drop);
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--port=/nonexistent/ttyS1"};
    o.cwd = dir.path;
    Program p(e2e::ZavkenoPath(), o);
    ASSERT_TRUE(p.WaitSysop(" Press a key to continue ", 20)) << p.sysop.Dump();
    EXPECT_TRUE(p.sysop.Contains("(LOCAL)"));
    EXPECT_EQ(p.sysop.Text(2, 24, 12), "ANNE TAYLOR ");
    p.Signal(SIGTERM);
    EXPECT_TRUE(p.ExitsWith(0, 10));
}

TEST(RemoteConsole, TimeKeysAndTheHelpViewStayOnTheLocalScreen) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    const e2e::Screen& s = g.p->sysop;
    ASSERT_EQ(s.Text(66, 25, 14), "Time Left : 60");
    std::string callerBefore = g.p->callerRaw;

    g.p->SysopFunctionKey(6);
    ASSERT_TRUE(g.p->WaitUntil([&] { return s.Text(66, 25, 14) == "Time Left : 55"; }, 5)) << s.Dump();
    g.p->SysopFunctionKey(7);
    g.p->SysopFunctionKey(7);
    ASSERT_TRUE(g.p->WaitUntil([&] { return s.Text(66, 25, 14) == "Time Left : 65"; }, 5)) << s.Dump();

    g.p->SysopKey(VTERM_KEY_HOME);
    // Both rows are drawn before the checks (the terminal may be mid-update).
    ASSERT_TRUE(g.p->WaitUntil([&] { return s.Text(30, 25, 15) == "[F10] Chat Mode"; }, 5)) << s.Dump();
    g.p->WaitQuiet(200);
    EXPECT_EQ(s.Text(2, 24, 19), "[F6] Take 5 Minutes");
    EXPECT_EQ(s.Text(30, 24, 21), "[ALT]+[D] Drop To DOS");
    EXPECT_EQ(s.Text(65, 24, 14), "[F9] Quit Door");
    EXPECT_EQ(s.Text(2, 25, 19), "[F7] Give 5 Minutes");
    EXPECT_EQ(s.Text(30, 25, 15), "[F10] Chat Mode");
    EXPECT_FALSE(s.Contains("Security Level"));
    g.p->SysopKey(VTERM_KEY_HOME);
    ASSERT_TRUE(g.p->WaitUntil([&] { return s.Text(2, 25, 18) == "Security Level: 50"; }, 5)) << s.Dump();
    g.p->WaitQuiet(200);
    EXPECT_FALSE(s.Contains("[F6] Take 5 Minutes"));

    // None of it reached the caller, and the game is still at its menu.
    g.p->WaitQuiet(200);
    EXPECT_EQ(g.p->callerRaw, callerBefore);
    EXPECT_TRUE(g.SameScreens());

    g.p->SysopFunctionKey(9);
    ASSERT_TRUE(g.p->ExitsWith(0, 5));
    EXPECT_FALSE(s.Seen("Program terminated"));
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(RemoteConsole, TakingAllTheTimeEndsTheCall) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    for (int i = 0; i < 12; ++i) g.p->SysopFunctionKey(6);
    ASSERT_TRUE(g.p->WaitCaller("Sorry, your time has expired!", 10)) << g.p->sysop.Dump();
    ASSERT_TRUE(g.p->ExitsWith(0, 10));
    EXPECT_TRUE(g.p->sysop.Seen("Sorry, your time has expired!"));
}

TEST(RemoteConsole, SplitScreenChatBothSidesTypeAndWrap) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    e2e::Screen& c = g.p->caller;
    const e2e::Screen& s = g.p->sysop;

    g.p->SysopFunctionKey(10);
    ASSERT_TRUE(g.CallerSees("[ Chat Mode ]", 10)) << s.Dump();
    EXPECT_EQ(c.Find("[ Chat Mode ]")->first, 33);
    EXPECT_EQ(c.Find("[ Chat Mode ]")->second, 11);
    EXPECT_EQ(c.Text(1, 11, 32), std::string(32, '\xCD'));
    EXPECT_EQ(c.CellAt(36, 11).fg, 10);

    // The sysop's last word passes column 79 and moves down with what follows.
    g.p->TypeSysop(std::string(70, 's') + " tail-end-of-it");
    ASSERT_TRUE(g.p->WaitCaller("tail-end-of-it", 10)) << c.Dump();
    g.p->TypeCaller("Hi sysop, " + std::string(60, 'c') + " overflowing");
    ASSERT_TRUE(g.p->WaitCaller("overflowing", 10)) << c.Dump();
    g.p->TypeSysop("\rsecond line");
    ASSERT_TRUE(g.p->WaitCaller("second line", 10)) << c.Dump();
    g.p->WaitQuiet(200);

    for (const e2e::Screen* screen : {static_cast<const e2e::Screen*>(&c), &s}) {
        EXPECT_EQ(screen->Row(1), std::string(70, 's') + std::string(10, ' ')) << screen->Dump();
        EXPECT_EQ(screen->Text(1, 2, 15), "tail-end-of-it ");
        EXPECT_EQ(screen->Text(1, 3, 12), "second line ");
        EXPECT_EQ(screen->Text(1, 12, 80), "Hi sysop, " + std::string(60, 'c') + std::string(10, ' '));
        EXPECT_EQ(screen->Text(1, 13, 12), "overflowing ");
        EXPECT_EQ(screen->CellAt(1, 1).fg, 15);
        EXPECT_EQ(screen->CellAt(1, 12).fg, 11);
    }

    // Sysop keys still work in the chat; a second F10 starts nothing.
    g.p->SysopFunctionKey(10);
    g.p->SysopFunctionKey(7);
    ASSERT_TRUE(g.p->WaitUntil([&] { return s.Text(66, 25, 14) == "Time Left : 65"; }, 5)) << s.Dump();
    g.p->TypeSysop("!");
    ASSERT_TRUE(g.p->WaitUntil([&] { return c.Text(1, 3, 12) == "second line!"; }, 5)) << c.Dump();

    // Going on from row 10 scrolls the sysop's half: rows 7-10 move to 1-4,
    // typing goes on at row 5, the divider and the caller's half stay.
    g.p->TypeSysop("\rr4\rr5\rr6\rr7\rr8\rr9\rr10\rdown");
    ASSERT_TRUE(g.p->WaitUntil([&] { return c.Text(1, 5, 5) == "down "; }, 10)) << c.Dump();
    g.p->WaitQuiet(200);
    for (const e2e::Screen* screen : {static_cast<const e2e::Screen*>(&c), &s}) {
        EXPECT_EQ(screen->Text(1, 1, 3), "r7 ") << screen->Dump();
        EXPECT_EQ(screen->Text(1, 4, 4), "r10 ");
        for (int row = 6; row <= 10; ++row) EXPECT_EQ(screen->Row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(screen->Text(33, 11, 13), "[ Chat Mode ]");
        EXPECT_EQ(screen->Text(1, 13, 12), "overflowing ");
    }

    // ESC gives both ends the menu back, colours and all.
    g.p->TypeSysop("\x1b");
    ASSERT_TRUE(g.p->WaitUntil([&] { return !c.Contains("[ Chat Mode ]") && c.Contains("Please Choose"); }, 10))
        << c.Dump();
    g.p->WaitQuiet(300);
    EXPECT_TRUE(g.SameScreens());
    EXPECT_EQ(c.Text(27, 13, 16), "[P] lay ZAV Keno");
    EXPECT_EQ(c.CellAt(28, 13).Attr(), 0x3E);
    EXPECT_EQ(c.CellAt(17, 8).Attr(), 0x3F);
    // The game goes on where it was.
    EXPECT_TRUE(g.Quit());
}

TEST(RemoteConsole, HangingUpInAChatEndsTheDoor) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    g.p->SysopFunctionKey(10);
    ASSERT_TRUE(g.CallerSees("[ Chat Mode ]", 10)) << g.p->sysop.Dump();
    g.p->TypeSysop("are you there?");
    ASSERT_TRUE(g.p->WaitCaller("are you there?", 10));
    g.p->DropCarrier();
    ASSERT_TRUE(g.p->ExitsWith(0, 10));
    EXPECT_TRUE(g.p->sysop.Seen("Loss of Carrier Detected!  Returning to BBS!"));
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(RemoteConsole, ShellRunsTheConfiguredInterpreterAndRepaintsBothEnds) {
    GameDir tools;
    std::string script = tools.File("fake-shell");
    tools.Write("fake-shell", "#!/bin/sh\npwd > \"" + tools.File("where") + "\"\ncd /\nsleep 1\nexit 0\n");
    chmod(script.c_str(), 0755);
    RemoteGame g(std::vector<std::pair<std::string, std::string>>{{"COMSPEC", script}, {"SHELL", "/nonexistent/shell"}});
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    e2e::Screen& c = g.p->caller;

    g.p->SysopAlt('d');
    ASSERT_TRUE(g.p->WaitCaller("Your sysop has dropped to DOS.....", 10)) << g.p->sysop.Dump();
    ASSERT_TRUE(g.p->WaitUntil([&] { return tools.Exists("where"); }, 10));
    // The shell starts in the door's directory.
    EXPECT_EQ(tools.Read("where"), g.dir.path + "\n");
    ASSERT_TRUE(g.p->WaitUntil([&] { return !c.Contains("Your sysop has dropped"); }, 10)) << c.Dump();
    g.p->WaitQuiet(300);
    EXPECT_TRUE(c.Contains("Please Choose P, H, I, or Q"));
    EXPECT_EQ(c.CellAt(28, 13).Attr(), 0x3E);
    EXPECT_TRUE(g.SameScreens());
    EXPECT_TRUE(g.p->sysop.Contains("Time Left :"));

    // The door kept its own directory: its log is still written there.
    ASSERT_TRUE(g.Quit());
    EXPECT_NE(g.dir.Read("ZAVKENO.1").find("John Caller"), std::string::npos);
}

TEST(RemoteConsole, InteractiveShellOnTheSysopsTerminal) {
    GameDir tools;
    RemoteGame g(std::vector<std::pair<std::string, std::string>>{{"COMSPEC", "/bin/sh"}, {"PS1", "sysop-shell$ "}});
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    g.p->SysopAlt('d');
    ASSERT_TRUE(g.p->WaitSysop("sysop-shell$ ", 10)) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Seen("Type EXIT to return to the door....."));
    // What the caller types meanwhile waits for the door.
    g.p->TypeCaller("q");
    g.p->TypeSysop("echo typed > \"" + tools.File("done") + "\"; exit\r");
    ASSERT_TRUE(g.p->WaitUntil([&] { return tools.Exists("done"); }, 10)) << g.p->sysop.Dump();
    ASSERT_TRUE(g.CallerSees("Quit Now? [Y]es / [N]o", 10)) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Contains("Quit Now? [Y]es / [N]o"));
    EXPECT_TRUE(g.p->sysop.Contains("Time Left :"));
    g.p->TypeCaller("y");
    ASSERT_TRUE(g.CallerSees("Would You Like To View The Scores?"));
    g.p->TypeCaller("n");
    EXPECT_TRUE(g.p->ExitsWith(0, 20));
    EXPECT_TRUE(g.p->TerminalRestored());
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(RemoteConsole, ShellThatCannotStartReturnsAtOnce) {
    RemoteGame g(std::vector<std::pair<std::string, std::string>>{{"COMSPEC", "/nonexistent/command.com"}});
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    g.p->SysopAlt('d');
    ASSERT_TRUE(g.p->WaitCallerRaw("Your sysop has dropped to DOS.....", 10));
    g.p->WaitQuiet(300);
    EXPECT_FALSE(g.p->caller.Contains("Your sysop has dropped"));
    EXPECT_TRUE(g.SameScreens());
    EXPECT_TRUE(g.Quit());
}

TEST(RemoteConsole, CallerWhoHoldsOutputWithXoffCanStillHangUp) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    // The key and the XOFF arrive together: the answer to the key is held.
    g.p->TypeCaller("q\x13");
    g.p->WaitUntil([] { return false; }, 1.5);
    EXPECT_FALSE(g.p->caller.Contains("Quit Now?"));
    EXPECT_TRUE(g.p->Running());
    g.p->DropCarrier();
    ASSERT_TRUE(g.p->ExitsWith(0, 10));
    EXPECT_TRUE(g.p->NoProcessLeft());
}

TEST(RemoteConsole, FloodedLineKeepsWorking) {
    RemoteGame g;
    ASSERT_TRUE(g.ToMenu()) << g.p->sysop.Dump();
    // A megabyte of a key the menu ignores.
    const std::string chunk(16384, 'z');
    for (int i = 0; i < 64; ++i) {
        g.p->TypeCaller(chunk);
        g.p->Pump(0);
    }
    g.p->WaitQuiet(300);
    EXPECT_TRUE(g.Quit());
}

}  // namespace
