/*
 * Drives the door's console and checks both of its ends: the cells, cursor and attribute of the
 * local screen, and the bytes sent to a scripted caller. Screen, caller details and link are
 * shared state, so the fixture resets them before each of its tests. FakeLinkTakeSent also empties
 * what it returns, so a test calls it just before the step it wants to measure.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/input.h"
#include "door/link.h"
#include "door/output.h"
#include "door/status.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"
#include "tests/support/screen_text.h"

namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        DoorTestReset();
    }
    // Runs after a failed assertion too, so no link stays attached for a later test that counts on
    // a local caller.
    void TearDown() override { FakeLinkStop(); }
};

struct InterpreterCase {
    const char* name;
    std::string input;
    int col, row;      // cursor afterwards
    // Foreground in bits 0 to 2, bright in bit 3, background in bits 4 to 6, blink in bit 7.
    // ESC[1;33;44m gives 6 + 8 + 1 * 16 = 0x1E.
    uint8_t attr;      // attribute afterwards
    // Its length sets how many columns are compared: an empty string checks no cell, and the blank
    // in "AB " proves that the C was erased.
    std::string row1;  // the first characters of row 1
};

TEST_F(Console, InterpreterSequences) {
    // The "moves" case goes from row 10, column 10 up 2 to row 8, right 3 to column 13, down 1 to
    // row 9 and left 1 to column 12. A move that would leave the window is dropped whole, not
    // clamped to the edge.
    const InterpreterCase cases[] = {
        {"plain text", "AB", 3, 1, 7, "AB"},
        {"goto row;col", "\x1b[5;10H", 10, 5, 7, ""},
        {"goto lone row", "\x1b[5H", 1, 5, 7, ""},
        {"row with separator and no column does nothing", "\x1b[5;10H\x1b[7;H", 10, 5, 7, ""},
        {"F homes too", "\x1b[5;10H\x1b[F", 1, 1, 7, ""},
        {"bright yellow on blue", "\x1b[1;33;44m", 1, 1, 0x1E, ""},
        {"blink sets bit 7", "\x1b[5;31m", 1, 1, 0x84, ""},
        {"reset", "\x1b[1;33;44m\x1b[0m", 1, 1, 7, ""},
        {"ESC[m does nothing", "\x1b[1;33m\x1b[m", 1, 1, 0x0E, ""},
        {"ESC[J does nothing", "AB\x1b[J", 3, 1, 7, "AB"},
        {"moves", "\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[D", 12, 9, 7, ""},
        {"move outside the window is ignored", "\x1b[10;10H\x1b[99C\x1b[30B", 10, 10, 7, ""},
        {"save and restore", "\x1b[3;4H\x1b[s\x1b[10;10H\x1b[u", 4, 3, 7, ""},
        {"visible escape then X", "\x1bX", 3, 1, 7, "\x1bX"},
        {"ESC ESC [ keeps the second open", "\x1b\x1b[2;2H", 2, 2, 7, "\x1b"},
        {"destructive backspace", "ABC\b", 3, 1, 7, "AB "},
        {"backspace at column 1 ignored", "\b", 1, 1, 7, ""},
        {"tab to column 9", "A\t", 9, 1, 7, "A       "},
        {"tab at a stop moves a whole stop", "\x1b[1;9H\t", 17, 1, 7, ""},
        {"NUL ignored", std::string("A\0B", 3), 3, 1, 7, "AB"},
        {"form feed clears and homes", "ABC\x0c", 1, 1, 7, "   "},
        {"clear to end of line", "ABCD\x1b[1;2H\x1b[K", 2, 1, 7, "A   "},
        {"2J clears", "ABC\x1b[2J", 1, 1, 7, "   "},
        {"unknown final has no effect", "\x1b[5;5Z", 1, 1, 7, ""},
    };
    for (const InterpreterCase& c : cases) {
        // The fixture's own SetUp runs once for the whole test, so without this call a case would
        // start with the cursor and colour of the one before.
        SetUp();
        LocalInterpret(c.input);
        EXPECT_EQ(ScreenWhereX(), c.col) << c.name;
        EXPECT_EQ(ScreenWhereY(), c.row) << c.name;
        EXPECT_EQ(ScreenAttr(), c.attr) << c.name;
        EXPECT_EQ(RowText(1, 1, static_cast<int>(c.row1.size())), c.row1) << c.name;
    }
}

TEST_F(Console, SequenceSplitOverWritesIsOne) {
    // The three writes join to ESC[1;33m, so the interpreter has to keep an unfinished sequence
    // between calls.
    DoorWrite("\x1b[");
    DoorWrite("1;3");
    DoorWrite("3m");
    EXPECT_EQ(ScreenAttr(), 0x0E);
}

TEST_F(Console, OverlongSequenceIsCutAndStillEnds) {
    std::string seq = "\x1b[" + std::string(400, '1') + "m";
    LocalInterpret(seq + "Z");
    // Z in the first cell proves two things: none of the 400 digits was printed, and the final m
    // still closed the sequence, or Z would have been swallowed.
    EXPECT_EQ(ScreenCellAt(1, 1).ch, 'Z');
}

TEST_F(Console, ScrollsInsideTheWindowOnly) {
    ScreenSetCell(1, 24, {'S', 0x70});
    // The first 22 line ends bring the cursor from row 1 to row 23, and the other 8 scroll. The
    // last text therefore stands on row 22, while row 24, below the window, keeps its cell.
    for (int i = 0; i < 30; ++i) LocalInterpret("line\r\n");
    EXPECT_EQ(ScreenCellAt(1, 24).ch, 'S');
    EXPECT_EQ(ScreenWhereY(), 23);
    EXPECT_EQ(RowText(22, 1, 4), "line");
}

TEST(ColorSequence, Builder) {
    // The leading 0 clears bright and blink, which the later codes only switch on. Screen and ANSI
    // colours number red and blue the other way round: in 0x64 foreground 4 becomes 31 and
    // background 6 becomes 43.
    EXPECT_EQ(ColorSequence(0x1F), "\x1b[0;1;37;44m");
    EXPECT_EQ(ColorSequence(0x07), "\x1b[0;37;40m");
    EXPECT_EQ(ColorSequence(0x8E), "\x1b[0;5;1;33;40m");
    EXPECT_EQ(ColorSequence(0x30), "\x1b[0;30;46m");
    EXPECT_EQ(ColorSequence(0x64), "\x1b[0;31;43m");
}

TEST_F(Console, WriteLnOnAnsiRemote) {
    FakeLinkStart("");
    DoorSetColor(14, 1);
    FakeLinkTakeSent();
    DoorWriteLn("Hi");
    // The colour falls back to 0x07 before the line end and is set again after it, so a terminal
    // that fills new lines with the current background does not carry the blue over.
    EXPECT_EQ(FakeLinkTakeSent(), "Hi\x1b[0;37;40m\r\n\x1b[0;1;33;44m");
    EXPECT_EQ(ScreenAttr(), 0x1E);
}

TEST_F(Console, AnsiOffSendsNoControls) {
    CallerInfo.AnsiEnabled = false;
    FakeLinkStart("");
    DoorSetColor(14, 1);
    DoorGotoXY(5, 5);
    DoorClearScreen();
    DoorWriteLn("x");
    // Clearing still reaches the caller, as a form feed; the colour and cursor calls send nothing.
    EXPECT_EQ(FakeLinkTakeSent(), "\x0cx\r\n");
    EXPECT_EQ(ScreenAttr(), 7);
}

TEST_F(Console, LocalCallerSendsNothingAndRingsLocally) {
    DoorWrite("abc");
    DoorBell();
    EXPECT_EQ(ScreenTakeBells(), 1);
    EXPECT_FALSE(LinkAttached());
}

TEST_F(Console, BellGoesOnlyToTheRemoteCaller) {
    FakeLinkStart("");
    ScreenTakeBells();
    DoorBell();
    EXPECT_EQ(FakeLinkTakeSent(), "\a");
    EXPECT_EQ(ScreenTakeBells(), 0);
}

TEST_F(Console, ReadLineEditsAndEchoes) {
    // The first backspace meets an empty line, the second removes the B, and C follows the A.
    // Enter ends the line and is not part of the result.
    FakeLinkStart(std::string("\bAB\bC\r"));
    EXPECT_EQ(DoorReadLine(), "AC");
    // Backspace on an empty line sends nothing; the other one sends one byte.
    std::string sent = FakeLinkTakeSent();
    EXPECT_EQ(sent.substr(0, 4), "AB\bC");
}

TEST_F(Console, ReadLineKeepsAtMost255) {
    FakeLinkStart(std::string(300, 'x') + "\r");
    EXPECT_EQ(DoorReadLine().size(), 255u);
}

TEST_F(Console, CarrierLossInAKeyWait) {
    // With an empty script the caller hangs up as soon as the door waits, and DoorReadKey leaves
    // by throwing ProgramEnd instead of returning a key.
    FakeLinkStart("");
    try {
        DoorReadKey();
        FAIL() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
        EXPECT_FALSE(end.fault);
    }
    std::string sent = FakeLinkTakeSent();
    EXPECT_NE(sent.find("\x1b[23;1H"), std::string::npos);
    EXPECT_NE(sent.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
}

// Type-ahead goes in one discard, however much of it waits; the status
// line is drawn for the first discard or key wait and not again within the
// second, so a caller flooding keys never has it drawn for each.
TEST_F(Console, DiscardTakesAllTypeAheadAndDrawsTheStatusLineOnce) {
    FakeLinkStart(std::string(1000, 'x'));
    // Without this the caller would hang up once the discard had emptied the script, and the test
    // would end in ProgramEnd.
    FakeLinkHangUpWhenDone(false);
    CallerInfo.TimeLimit = 60;
    DoorDiscardKeys();
    EXPECT_FALSE(DoorKeyPressed());
    EXPECT_EQ(RowText(25, 66, 79), "Time Left : 60");
    // The new limit serves as a marker: a status line still showing 60 after the loop was not
    // redrawn, and the forced draw at the end shows 65.
    CallerInfo.TimeLimit = 65;
    for (int i = 0; i < 50; ++i) {
        FakeLinkType("y");
        DoorDiscardKeys();
        FakeLinkType("z");
        EXPECT_EQ(DoorReadKey(), 'z');
    }
    EXPECT_FALSE(DoorKeyPressed());
    EXPECT_EQ(RowText(25, 66, 79), "Time Left : 60") << "drawn again within the second";
    DoorStatusLine(false);  // what the sysop's time keys do
    EXPECT_EQ(RowText(25, 66, 79), "Time Left : 65");
}

// Keys that keep coming never hold off the end of the caller's time.
TEST_F(Console, TimeUsedUpEndsAKeyWaitEvenWithKeysWaiting) {
    FakeLinkStart("xyz");
    EXPECT_EQ(DoorReadKey(), 'x');
    // y and z are still waiting here, so the time has to be tested before a key is taken.
    CallerInfo.TimeLimit = 0;
    try {
        DoorReadKey();
        FAIL() << "a waiting key was taken after the time was used up";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
        EXPECT_FALSE(end.fault);
    }
    EXPECT_NE(FakeLinkTakeSent().find("Sorry, your time has expired!"), std::string::npos);
}

TEST_F(Console, TimeLeftFollowsTheLimit) {
    CallerInfo.TimeLimit = 60;
    // Only bounds are checked, so a minute passing during the test cannot make it fail.
    EXPECT_LE(TimeLeft(), 60);
    EXPECT_GE(ElapsedMinutes(), 0);
}

}  // namespace
