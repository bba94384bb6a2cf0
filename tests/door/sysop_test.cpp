// The caller's half of the chats with a scripted caller. The sysop's keys
// need the local keyboard and are exercised end to end.
#include <gtest/gtest.h>

#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/input.h"
#include "door/output.h"
#include "door/sysop.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"
#include "tests/support/screen_text.h"

namespace {

// A row of the chat as it was before the hang-up: the carrier message, two
// lines at the bottom of the window, scrolled it up by two rows.
std::string ChatRow(int row, int from = 1, int to = 80) { return RowText(row - 2, from, to); }

std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        DoorTestReset();
        InChat = false;
    }
    void TearDown() override { FakeLinkStop(); }

    // Runs a chat until the scripted caller hangs up.
    void ChatUntilHangUp() {
        try {
            DoorChat();
            ADD_FAILURE() << "the chat returned without the sysop's ESC";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.code, 0);
            EXPECT_FALSE(end.fault);
        }
    }
};

TEST_F(Chat, SplitScreenCallerHalfWrapsWordsAndScrolls) {
    std::string script = std::string(70, 'x') + " wrapped-up";  // the word passes column 79
    script += "\r" + std::string(85, 'z');                     // no blank: broken where it is
    for (int row = 16; row <= 21; ++row) script += "\rrow" + std::to_string(row);
    script += "\rafter";  // from row 21: the half scrolls
    FakeLinkStart(script);
    ChatUntilHangUp();

    // The divider.
    EXPECT_EQ(ChatRow(11, 1, 32), std::string(32, '\xCD'));
    EXPECT_EQ(ChatRow(11, 33, 45), "[ Chat Mode ]");
    EXPECT_EQ(ScreenCellAt(40, 9).attr, 10);
    EXPECT_EQ(ScreenCellAt(1, 9).attr, 14);
    // Rows 18-21 went up to 12-15; the rows below are clear; typing goes on at 16.
    EXPECT_EQ(ChatRow(12), Pad("row18"));
    EXPECT_EQ(ChatRow(15), Pad("row21"));
    EXPECT_EQ(ChatRow(16), Pad("after"));
    for (int row = 17; row <= 21; ++row) EXPECT_EQ(ChatRow(row), Pad("")) << row;
    EXPECT_EQ(ScreenCellAt(1, 14).attr, 11);
    // The sysop's half was never typed in.
    for (int row = 3; row <= 10; ++row) EXPECT_EQ(ChatRow(row), Pad("")) << row;
    // The hang-up is reported as in any key wait.
    EXPECT_NE(RowText(22).find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
}

TEST_F(Chat, SplitScreenWrapBeforeTheScroll) {
    FakeLinkStart(std::string(70, 'x') + " wrapped-up\r" + std::string(85, 'z') + "\x0c");
    ChatUntilHangUp();
    EXPECT_EQ(ChatRow(12), Pad(std::string(70, 'x')));
    EXPECT_EQ(ChatRow(13), Pad("wrapped-up"));
    EXPECT_EQ(ChatRow(14), Pad(std::string(79, 'z')));
    EXPECT_EQ(ChatRow(15), Pad(std::string(6, 'z')));  // form feed ignored
}

TEST_F(Chat, SplitScreenCallerBackspaceAndEscAreTyping) {
    FakeLinkStart("ab\bc\x1b");
    ChatUntilHangUp();
    // ESC from the caller is just a character: it does not end the chat, and
    // the hang-up does.
    EXPECT_EQ(ChatRow(12, 1, 2), "ac");
}

TEST_F(Chat, PlainTextChatForATerminalWithoutAnsi) {
    CallerInfo.AnsiEnabled = false;
    FakeLinkStart("");
    // The terminal does not answer the ANSI query; what it sends is typing.
    FakeLinkAnswer("x" + std::string(60, 'a') + " lastword" + std::string(12, 'b') + "\rnext");
    ChatUntilHangUp();
    std::string sent = FakeLinkTakeSent();
    EXPECT_NE(sent.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(sent.find("Chat mode entered.........."), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[0"), std::string::npos);  // no colours without ANSI
    // The word that reached column 80 moved to the next line; 13 gives two
    // line ends.
    int row = ScreenCursorRow();
    EXPECT_EQ(RowText(row), Pad("next"));
    EXPECT_EQ(RowText(row - 1), Pad(""));
    EXPECT_EQ(RowText(row - 2), Pad("lastword" + std::string(12, 'b')));
    EXPECT_EQ(RowText(row - 3), Pad(std::string(60, 'a')));  // the "x" answered the query
}

// Without the sysop's terminal no interpreter runs (no one could type into
// it), but the caller still gets the notice and the screen back.
TEST_F(Chat, ShellRepaintsTheCallersScreenFromTheSnapshot) {
    for (bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "ANSI" : "plain");
        SetUp();
        CallerInfo.AnsiEnabled = ansi;
        FakeLinkStart("");
        FakeLinkHangUpWhenDone(false);
        LocalInterpret("\x1b[0;30;40m\x1b[2J\x1b[5;10H\x1b[1;33;44mAB\x1b[0;30;40m\x1b[23;78HZ\x1b[7;3H");
        uint8_t before[4000];
        SaveScreen(1, 1, 80, 25, before);
        FakeLinkTakeSent();

        DoorShell();
        std::string sent = FakeLinkTakeSent();
        size_t notice = sent.find("Your sysop has dropped to DOS.....");
        ASSERT_NE(notice, std::string::npos);
        size_t clear = sent.find(ansi ? kAnsiClear : "\x0c", notice);
        ASSERT_NE(clear, std::string::npos);
        std::string stream = sent.substr(clear + (ansi ? kAnsiClear.size() : 1));
        std::string cells;
        if (ansi) {
            // The first cells have attribute 0: no sequence until the yellow
            // on blue, one back to 0 after it, and none again until the end.
            const std::string head = std::string(4 * 80 + 9, ' ') + "\x1b[0;1;33;44mAB\x1b[0;30;40m";
            const std::string tail = "\x1b[0;30;40m \b\x1b[7;3H";
            ASSERT_EQ(stream.substr(0, head.size()), head);
            ASSERT_TRUE(stream.ends_with(tail)) << stream.substr(stream.size() - 30);
            EXPECT_EQ(stream.find('\x1b', head.size()), stream.size() - tail.size());
            cells = std::string(4 * 80 + 9, ' ') + "AB" +
                    stream.substr(head.size(), stream.size() - tail.size() - head.size());
        } else {
            EXPECT_EQ(stream.find('\x1b'), std::string::npos);
            ASSERT_TRUE(stream.ends_with(" \b"));
            cells = stream.substr(0, stream.size() - 2);
        }
        // Rows 1-22 whole and row 23 up to column 78 (so nothing scrolls).
        ASSERT_EQ(cells.size(), 22u * 80 + 78);
        EXPECT_EQ(cells.substr(4 * 80 + 9, 2), "AB");
        EXPECT_EQ(cells.back(), 'Z');
        // The local screen shows the same again; its colours come back only
        // where the caller's do.
        uint8_t after[4000];
        SaveScreen(1, 1, 80, 25, after);
        for (int i = 0; i < 2 * 80 * 23; i += ansi ? 1 : 2) ASSERT_EQ(after[i], before[i]) << "byte " << i;
        if (ansi) {
            EXPECT_EQ(ScreenWhereX(), 3);
            EXPECT_EQ(ScreenWhereY(), 7);
        }
        FakeLinkStop();
    }
}

TEST(SysopKeys, CallerBytesNeverActAsSysopCommands) {
    CallerReset();
    AnsiReset();
    ScreenReset();
    ScreenSetWindow(1, 1, 80, 23);
    CallerInfo.TimeLimit = 60;
    InChat = false;
    // 0 followed by the scan codes of F9, F6, F10 and Alt+D.
    std::string keys("\0\x43\0\x40\0\x44\0\x20", 8);
    FakeLinkStart(keys + "!");
    for (char expected : keys) EXPECT_EQ(DoorReadKey(), static_cast<unsigned char>(expected));
    EXPECT_EQ(DoorReadKey(), '!');
    EXPECT_EQ(CallerInfo.TimeLimit, 60);
    EXPECT_FALSE(InChat);
    FakeLinkStop();
}

}  // namespace
