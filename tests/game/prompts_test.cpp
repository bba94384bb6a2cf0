/*
 * Checks what the prompts send to the caller and what they leave on the local screen. The fake
 * link plays the caller: a test starts it with the keys typed ahead, runs a prompt, then takes the
 * bytes sent and compares them. Waits run on the fixture's virtual clock, so a pause costs no real
 * time. A caller with no keys left hangs up, which ends a prompt with ProgramEnd, unless the test
 * turns that off.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/prompts.h"
#include "game/text.h"
#include "platform/fatal.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::Clock;
using gametest::GameTest;

class Screen : public GameTest {};

TEST_F(Screen, RipColourSequences) {
    struct Case {
        int fg, bg;
        const char* seq;
    } cases[] = {
        {15, 1, "\x1b[0;1;37;44m"},  {0, 3, "\x1b[0;2;30;46m"},  {7, 0, "\x1b[0;2;37;40m"},
        {15, 11, "\x1b[5;1;37;46m"}, {14, 4, "\x1b[0;1;33;41m"}, {9, 0, "\x1b[0;1;34;40m"},
        {6, 5, "\x1b[0;2;33;45m"},   {12, 8, "\x1b[5;1;31;40m"}, {2, 15, "\x1b[5;2;32;47m"},
    };
    // A background of 8 or more turns into blink (5 instead of 0) and loses 8; a foreground of 8
    // or more gives 1, a lower one 2. So 15 on 11 is 5, 1, 37 and, from 11 - 8 = 3, 46.
    for (const Case& c : cases) EXPECT_EQ(RipColorSequence(c.fg, c.bg), c.seq) << c.fg << " on " << c.bg;
}

TEST_F(Screen, ShowAtBuildsItsOwnSequencesInRipMode) {
    FakeLinkStart("");
    Game.RipMode = true;
    ShowAt(58, 3, 0, 3, " 1");
    EXPECT_EQ(FakeLinkTakeSent(), "\x1b[3;58H\x1b[0;2;30;46m 1");
    EXPECT_EQ(RowText(3, 58, 59), " 1");
}

TEST_F(Screen, WithoutRipTheDoorKitPlacesAndColours) {
    FakeLinkStart("");
    ShowAt(58, 3, 0, 3, " 1");
    // Unlike the RIP form, the door kit's sequence has no 2 for a dark foreground.
    EXPECT_EQ(FakeLinkTakeSent(), "\x1b[3;58H\x1b[0;30;46m 1");
    EXPECT_EQ(ScreenCellAt(59, 3).attr, 0x30);

    CallerInfo.AnsiEnabled = false;
    ShowAt(10, 5, 14, 1, "text");
    // Without ANSI neither position nor colour is sent, just the text.
    EXPECT_EQ(FakeLinkTakeSent(), "text");
}

TEST_F(Screen, AskYesNoPromptAndTypeAheadIsThrownAway) {
    FakeLinkStart("Y");  // typed before the prompt; the caller then hangs up
    Game.RipMode = true;
    try {
        AskYesNo("Quit Now?", 30, 21, 4, 15, 0);
        FAIL() << "a key typed ahead was taken as the answer";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.code, 0);  // carrier loss
    }
    std::string sent = FakeLinkTakeSent();
    std::string prompt = "\x1b[0;2;31;40m\x1b[21;30HQuit Now? [\x1b[0;1;37;40mY\x1b[0;2;31;40m]es / [" 
                         "\x1b[0;1;37;40mN\x1b[0;2;31;40m]o   ";
    EXPECT_EQ(sent.substr(0, prompt.size()), prompt);
}

TEST_F(Screen, AskContinueRestoresTheColour) {
    FakeLinkStart("");
    DoorSetColor(3, 1);
    // Drops the bytes of DoorSetColor, so that what is taken next starts with the prompt. The
    // prompt has to end with 36;44, which is 3 on 1 again.
    FakeLinkTakeSent();
    EXPECT_THROW(AskContinue(), ProgramEnd);  // no key comes: carrier loss
    std::string sent = FakeLinkTakeSent();
    std::string prompt = "\x1b[0;1;33;40m[\x1b[0;1;37;40mC\x1b[0;1;33;40m]ontinue, [\x1b[0;1;37;40mS"
                         "\x1b[0;1;33;40m]top, [\x1b[0;1;37;40mN\x1b[0;1;33;40m]onstop\x1b[0;36;44m";
    EXPECT_EQ(sent.substr(0, prompt.size()), prompt);
}

TEST_F(Screen, ErrorBoxShowsTheMiddleOfALongMessageAndEndsWithCode2) {
    CallerInfo.BbsName = "Test BBS";
    // The message has 58 characters and the box holds 54, so centring cuts (58 - 54) / 2 = 2 from
    // each end, which are just the angle brackets.
    std::string message = "<<" + std::string(54, 'm') + ">>";
    try {
        ShowErrorBox(message);
        FAIL() << "ShowErrorBox returned";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_FALSE(e.fault);
    }
    EXPECT_EQ(RowText(9, 13, 68), "\xDE" + Repeat('\xDF', 20) + "   ERROR!!!  " + Repeat('\xDF', 21) + "\xDD");
    EXPECT_EQ(RowText(11, 13, 68), "\xDE" + std::string(54, 'm') + "\xDD");
    EXPECT_EQ(RowText(13, 14, 67), "         PLEASE INFORM THE SYSOP OF THIS ERROR        ");
    EXPECT_EQ(RowText(14, 13, 68), "\xDE" + Repeat('\xDC', 54) + "\xDD");
    for (int row = 9; row <= 14; ++row) EXPECT_EQ(ScreenCellAt(13, row).attr, 0x4E) << row;
    EXPECT_EQ(StripBoth(RowText(16), ' '), "Returning you to Test BBS");
    EXPECT_EQ(ScreenCellAt(40, 16).attr & 0x0F, 11);
    EXPECT_EQ(ScreenCursorRow(), 17);
    // Clock.slept grows only in waits that ignore input, so a key cannot shorten this pause.
    EXPECT_EQ(Clock.slept, 2000);
}

TEST_F(Screen, WaitMsOrKeyEndsOnAKeyAndLeavesItWaiting) {
    FakeLinkStart("a");  // typed ahead: thrown away first
    FakeLinkHangUpWhenDone(false);
    // The key arrives in the third wait, after the flush. Reading 'k' and then nothing shows that
    // 'a' was dropped and 'k' was not consumed.
    Clock.typeOnCall = 3;
    Clock.key = "k";
    WaitMsOrKey(2000);
    EXPECT_LT(Clock.now, 2000);
    ASSERT_TRUE(DoorKeyPressed());
    EXPECT_EQ(DoorReadKey(), 'k');
    EXPECT_FALSE(DoorKeyPressed());
}

TEST_F(Screen, WaitMsOrKeyRunsItsTimeWithoutAKey) {
    FakeLinkStart("abc");
    FakeLinkHangUpWhenDone(false);
    WaitMsOrKey(2000);
    EXPECT_GE(Clock.now, 2000);
    // The wait may overshoot by less than 100 ms.
    EXPECT_LT(Clock.now, 2100);
    EXPECT_FALSE(DoorKeyPressed());

    FakeLinkType("x");
    int64_t before = Clock.now;
    WaitMsOrKey(0);  // only flushes
    EXPECT_EQ(Clock.now, before);
    EXPECT_FALSE(DoorKeyPressed());
}

}  // namespace
