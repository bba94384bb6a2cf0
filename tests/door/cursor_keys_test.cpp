// The caller's cursor keys among the bytes of the line: as keypad digits for
// the board's reader, whatever else of an escape sequence giving nothing,
// and every byte unchanged for the other readers.
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "platform/fatal.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"

namespace {

class CursorKeys : public ::testing::Test {
protected:
    void SetUp() override { DoorTestReset(); }
    void TearDown() override { FakeLinkStop(); }
};

// Every key `read` gives until the scripted caller hangs up.
std::string KeysUntilHangUp(int (*read)()) {
    std::string keys;
    try {
        for (;;) keys += static_cast<char>(read());
    } catch (const ProgramEnd&) {
    }
    return keys;
}

TEST_F(CursorKeys, SequencesGiveKeypadDigitsOrNothing) {
    const struct {
        const char* name;
        std::string line;
        std::string keys;
    } cases[] = {
        {"ANSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "8264"},
        {"application mode arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "8264"},
        {"Ctrl+Right", "\x1b[1;5C", "6"},
        {"between digits and letters", "8\x1b[Cc2", "86c2"},
        {"a lone C", "C", "C"},
        {"ESC then C", "\x1b" "C", "C"},
        {"ESC then an arrow", "\x1b\x1b[D", "4"},
        {"a lone ESC", "\x1b", ""},
        {"Home, Ins and F1", "\x1b[H\x1b[2~\x1bOP", ""},
        {"a late cursor report", "\x1b[24;80R", ""},
        {"cut short by Enter", "\x1b[\r", "\r"},
        {"past any key's length", "\x1b[" + std::string(17, '1') + "5", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorTestReset();
        FakeLinkStart(c.line);
        EXPECT_EQ(KeysUntilHangUp(DoorReadKeypadKey), c.keys);
        FakeLinkStop();
    }
}

TEST_F(CursorKeys, OtherReadersGetEveryByte) {
    FakeLinkStart("\x1b[C\x1bOAC");
    EXPECT_EQ(KeysUntilHangUp(DoorReadKey), "\x1b[C\x1bOAC");
}

// A flush of type-ahead can take the first bytes of an arrow or of another
// sequence; the rest, however much later it comes, still belongs to it: the
// C of a right arrow moves and never picks, the H of Home shows nothing.
TEST_F(CursorKeys, TheRestOfAFlushedSequenceStillBelongsToIt) {
    for (const char* rest : {"C", "H"}) {
        SCOPED_TRACE(rest);
        DoorTestReset();
        FakeLinkStart("\x1b[");
        FakeLinkHangUpWhenDone(false);
        DoorDiscardKeys();
        FakeLinkType(std::string(rest) + "2");
        FakeLinkHangUpWhenDone(true);
        EXPECT_EQ(KeysUntilHangUp(DoorReadKeypadKey), *rest == 'C' ? "62" : "2");
        FakeLinkStop();
    }
}

}  // namespace
