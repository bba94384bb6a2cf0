// A remote caller on a pseudo-terminal serial line: the caller's ANSI-BBS
// terminal and the sysop's screen show the same game, the status line stays
// local, and a hang-up ends the door.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "tests/e2e/games.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using e2e::RemoteGame;

// John Caller with 45 minutes left.
e2e::DoorSys FortyFiveMinutes() {
    e2e::DoorSys d;
    d.minutesLeft = 45;
    return d;
}

TEST(DoorRemote, CallerSeesWhatTheSysopSees) {
    RemoteGame g({}, FortyFiveMinutes());
    ASSERT_TRUE(g.CallerSees("Press a key to continue"));
    const e2e::Screen& sysop = g.p->sysop;
    const e2e::Screen& caller = g.p->caller;
    // Two independent interpreters of the same bytes agree on every cell.
    for (int row = 1; row <= 23; ++row) {
        ASSERT_EQ(caller.Row(row), sysop.Row(row)) << "row " << row << "\ncaller:\n"
                                                   << caller.Dump() << "sysop:\n"
                                                   << sysop.Dump();
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(caller.CellAt(col, row).Attr(), sysop.CellAt(col, row).Attr())
                << "column " << col << ", row " << row << "\ncaller: " << caller.AttrDump(row)
                << "\nsysop:  " << sysop.AttrDump(row);
    }
    // The status line is the sysop's alone.
    EXPECT_EQ(caller.Row(24), std::string(80, ' '));
    EXPECT_EQ(caller.Row(25), std::string(80, ' '));
    EXPECT_EQ(g.p->callerRaw.find("[HOME] For Help"), std::string::npos);
    EXPECT_EQ(sysop.Text(1, 24, 13), " John Caller ");
    EXPECT_EQ(sysop.Text(2, 25, 18), "Security Level: 50");
    EXPECT_EQ(sysop.Text(52, 25, 7), "(38400)");  // 55 - 7 div 2
    EXPECT_EQ(sysop.Text(66, 25, 14), "Time Left : 45");

    // The caller's key moves the game on, on both screens.
    g.p->TypeCaller(" ");
    ASSERT_TRUE(g.p->WaitUntil([&] { return !caller.Contains("Press a key to continue"); }, 10)) << caller.Dump();
    g.p->WaitQuiet(300);
    EXPECT_FALSE(sysop.Contains("Press a key to continue")) << sysop.Dump();
    g.p->Signal(SIGTERM);
    EXPECT_TRUE(g.p->ExitsWith(0, 5));
}

TEST(DoorRemote, HangUpEndsTheDoorWithZero) {
    RemoteGame g({}, FortyFiveMinutes());
    ASSERT_TRUE(g.CallerSees("Press a key to continue"));
    g.p->DropCarrier();
    ASSERT_TRUE(g.p->ExitsWith(0, 10));
    EXPECT_TRUE(g.p->sysop.Seen("Loss of Carrier Detected!  Returning to BBS!")) << g.p->sysop.Dump();
    EXPECT_FALSE(g.p->sysop.Seen("Program terminated"));
    EXPECT_TRUE(g.p->TerminalRestored());
    EXPECT_TRUE(g.p->NoProcessLeft());
}

// A crash while the caller is on the line: the report and its number as on
// a local game, and the serial device goes back to the BBS as it was found
// (here raw, without the door's flow control), DTR kept.
TEST(DoorRemote, CrashHandsTheLineBackAsFound) {
    RemoteGame g({}, FortyFiveMinutes());
    ASSERT_TRUE(g.CallerSees("Press a key to continue"));
    int line = open(g.p->portPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    termios during{};
    ASSERT_EQ(tcgetattr(line, &during), 0);
    EXPECT_TRUE(during.c_cflag & CRTSCTS);
    g.p->Signal(SIGSEGV);
    ASSERT_TRUE(g.p->ExitsWith(216));
    EXPECT_TRUE(g.p->sysop.Contains("Program terminated with error number 216.")) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->sysop.Contains("CRITICAL ERROR: General Protection fault.")) << g.p->sysop.Dump();
    EXPECT_TRUE(g.p->TerminalRestored());
    termios after{};
    ASSERT_EQ(tcgetattr(line, &after), 0);
    close(line);
    EXPECT_FALSE(after.c_cflag & (CRTSCTS | HUPCL));
    EXPECT_FALSE(after.c_iflag & (IXON | IXANY));
    // Nothing of the report reaches the caller.
    EXPECT_EQ(g.p->callerRaw.find("Program terminated"), std::string::npos);
}

}  // namespace
