// The caller's half of the chats with a scripted caller. The sysop's keys
// need the local keyboard and are exercised end to end.
#include <gtest/gtest.h>

#include <string>

#include "door/caller.h"
#include "door/console.h"
#include "door/sysop.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "tests/support/fake_link.h"

namespace {

std::string RowText(int row, int from = 1, int to = 80) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ScreenCellAt(c, row).ch);
    return s;
}

// A row of the chat as it was before the hang-up: the carrier message, two
// lines at the bottom of the window, scrolled it up by two rows.
std::string ChatRow(int row, int from = 1, int to = 80) { return RowText(row - 2, from, to); }

std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        CallerInfoReset();
        ConsoleReset();
        ScreenReset();
        ScreenSetWindow(1, 1, 80, 23);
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

TEST(SysopKeys, CallerBytesNeverActAsSysopCommands) {
    CallerInfoReset();
    ConsoleReset();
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
