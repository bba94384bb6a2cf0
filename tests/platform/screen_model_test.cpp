// The local screen model: teletype writing, the window, scrolling, clearing,
// snapshots. And the presenter's headless side (this test has no terminal).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/support/screen_text.h"

namespace {

// Edges are absolute, 1-based and inclusive, in the argument order of ScreenSetWindow, so a width
// is right - left + 1: kBox has 20 - 10 + 1 = 11 columns.
struct Window {
    int left, top, right, bottom;
};

constexpr Window kFull{1, 1, 80, 25};
// Leaves rows 24 and 25 outside, so a scroll that runs too far down shows there.
constexpr Window kGame{1, 1, 80, 23};
constexpr Window kBox{10, 5, 20, 8};  // 11 columns, 4 rows

// Text of absolute row `row`, columns from..to.
void Write(const std::string& text) {
    for (char c : text) ScreenPutChar(static_cast<uint8_t>(c));
}

// Fills every cell outside and inside with a marker, so that any write or
// scroll that leaks past the window shows.
void FillScreen(uint8_t ch, uint8_t attr) {
    // Cells are set directly because writing 2000 characters through ScreenPutChar would wrap at
    // the bottom right cell and scroll the screen.
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) ScreenSetCell(c, r, {ch, attr});
}

class ScreenModel : public ::testing::Test {
protected:
    // The screen model is global state that outlives a test. Dirty rows and bells are taken after
    // the reset, so that whatever was pending, or was marked by the reset itself, does not count
    // in the test body.
    void SetUp() override {
        ScreenReset();
        ScreenTakeDirtyRows();
        ScreenTakeBells();
    }
};

// Start and end positions are window-relative but the cells are absolute, which shows in the kBox
// cases: relative (4,2) is column 10 + 4 - 1 = 13, row 5 + 2 - 1 = 6.
struct TeletypeCase {
    const char* what;
    Window window;
    int startX, startY;  // window-relative
    std::string text;
    int endX, endY;  // window-relative
    int bells;
    std::vector<std::pair<std::pair<int, int>, char>> cells;  // absolute (col,row) -> char
};

// The wrap happens as soon as the last column is written, not when the next character comes: 80
// characters from (1,1) already leave the cursor at (1,2). In kBox, "abc" from relative column 10
// fills absolute columns 19 and 20, then 'c' lands at (10,6) and the cursor ends at relative
// (2,2). The blank cells in the lists prove that nothing was written past the edge or stored for a
// bell.
TEST_F(ScreenModel, TeletypeWriting) {
    const std::string full80(80, 'x');
    const std::vector<TeletypeCase> cases = {
        {"plain text advances", kFull, 1, 1, "abc", 4, 1, 0, {{{1, 1}, 'a'}, {{3, 1}, 'c'}, {{4, 1}, ' '}}},
        {"carriage return goes to column 1", kFull, 5, 3, "ab\rc", 2, 3, 0, {{{5, 3}, 'a'}, {{1, 3}, 'c'}}},
        {"line feed keeps the column", kFull, 5, 3, "a\nb", 7, 4, 0, {{{5, 3}, 'a'}, {{6, 4}, 'b'}}},
        {"backspace moves, does not erase", kFull, 1, 1, "ab\b", 2, 1, 0, {{{2, 1}, 'b'}}},
        {"backspace stops at column 1", kFull, 1, 1, "\b\ba", 2, 1, 0, {{{1, 1}, 'a'}}},
        {"bell rings and stores nothing", kFull, 1, 1, "\a\a", 1, 1, 2, {{{1, 1}, ' '}}},
        {"wrap after column 80", kFull, 1, 1, full80 + "y", 2, 2, 0, {{{80, 1}, 'x'}, {{1, 2}, 'y'}}},
        {"exactly 80 leaves the cursor on the next row", kFull, 1, 1, full80, 1, 2, 0, {{{80, 1}, 'x'}}},
        {"other control bytes are glyphs", kFull, 1, 1, std::string("\x01\x1b", 2), 3, 1, 0,
         {{{1, 1}, '\x01'}, {{2, 1}, '\x1b'}}},
        {"window: return goes to the window's first column", kBox, 4, 2, "a\rb", 2, 2, 0,
         {{{13, 6}, 'a'}, {{10, 6}, 'b'}}},
        {"window: wrap at its right edge", kBox, 10, 1, "abc", 2, 2, 0,
         {{{19, 5}, 'a'}, {{20, 5}, 'b'}, {{10, 6}, 'c'}, {{21, 5}, ' '}}},
        {"window: backspace stops at its left edge", kBox, 1, 1, "\ba", 2, 1, 0, {{{10, 5}, 'a'}, {{9, 5}, ' '}}},
    };
    for (const TeletypeCase& t : cases) {
        // The cases share one global model, so text and bells of the case before must go first.
        ScreenReset();
        ScreenTakeBells();
        // The window comes before the cursor move, since ScreenGotoXY counts from the window's
        // corner.
        ScreenSetWindow(t.window.left, t.window.top, t.window.right, t.window.bottom);
        ScreenGotoXY(t.startX, t.startY);
        Write(t.text);
        EXPECT_EQ(ScreenWhereX(), t.endX) << t.what;
        EXPECT_EQ(ScreenWhereY(), t.endY) << t.what;
        EXPECT_EQ(ScreenTakeBells(), t.bells) << t.what;
        for (const auto& [pos, ch] : t.cells)
            EXPECT_EQ(ScreenCellAt(pos.first, pos.second).ch, static_cast<uint8_t>(ch))
                << t.what << " at " << pos.first << "," << pos.second;
    }
}

// The attribute is stored with the cell at the time of writing: changing it later leaves 'a' at
// 0x1E. The third cell was not written and still has the 0x07 of the reset.
TEST_F(ScreenModel, WritingStoresTheCurrentAttribute) {
    ScreenSetAttr(0x1E);
    Write("a");
    ScreenSetAttr(0x8C);
    Write("b");
    EXPECT_EQ(ScreenCellAt(1, 1).attr, 0x1E);
    EXPECT_EQ(ScreenCellAt(2, 1).attr, 0x8C);
    EXPECT_EQ(ScreenCellAt(3, 1).attr, 0x07);
}

// Scrolling moves only the window's cells, and its new bottom row is blank in
// the current attribute.
TEST_F(ScreenModel, ScrollsInsideTheWindowOnly) {
    // Both texts cause exactly one scroll. In kGame 22 line feeds go from row 1 to row 23, 'A' is
    // written there and the last line feed scrolls. In kBox 3 line feeds reach the fourth row, and
    // the eleventh 'A' fills its last column and wraps.
    struct ScrollCase {
        const char* what;
        Window window;
        std::string text;  // written from the window's home
    };
    const ScrollCase cases[] = {
        {"line feed on the game window's last row", kGame, std::string(22, '\n') + "A\n"},
        {"wrap on the box's bottom right cell", kBox, std::string(3, '\n') + std::string(11, 'A')},
    };
    for (const ScrollCase& t : cases) {
        ScreenReset();
        FillScreen('.', 0x07);
        const Window& w = t.window;
        // Gives the rows of the window different first characters, '0' at the top, '1' below it
        // and so on, so that a shift by one row can be read back. In kGame the run goes on past
        // '9' and ends with 'F' on row 23.
        for (int r = w.top; r <= w.bottom; ++r) ScreenSetCell(w.left, r, {static_cast<uint8_t>('0' + r - w.top), 0x07});
        ScreenSetWindow(w.left, w.top, w.right, w.bottom);
        // Differs from the 0x07 of the filled cells, so the new row shows where its attribute came
        // from.
        ScreenSetAttr(0x47);
        Write(t.text);
        // Every row inside moved up one: the first row's marker is gone and
        // the row written last now stands above the new blank one.
        for (int r = w.top; r < w.bottom - 1; ++r)
            EXPECT_EQ(ScreenCellAt(w.left, r).ch, '0' + r - w.top + 1) << t.what << " row " << r;
        // The bottom row's marker was overwritten by 'A' before the scroll, so this row is checked
        // apart from the markers above it.
        EXPECT_EQ(ScreenCellAt(w.left, w.bottom - 1).ch, 'A') << t.what;
        for (int c = w.left; c <= w.right; ++c) {
            EXPECT_EQ(ScreenCellAt(c, w.bottom).ch, ' ') << t.what << " new row, column " << c;
            EXPECT_EQ(ScreenCellAt(c, w.bottom).attr, 0x47) << t.what << " new row's attribute";
        }
        // The cursor stays on the window's last row after the scroll, relative row 8 - 5 + 1 = 4
        // in kBox.
        EXPECT_EQ(ScreenWhereY(), w.bottom - w.top + 1) << t.what;
        // Outside the window nothing moved.
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenCols; ++c) {
                bool inside = c >= w.left && c <= w.right && r >= w.top && r <= w.bottom;
                if (!inside) {
                    // An assertion that ends the test at the first leaked cell; for kBox there are
                    // 2000 - 44 = 1956 cells outside that could each report a failure.
                    ASSERT_EQ(ScreenCellAt(c, r).ch, '.') << t.what << " leaked to " << c << "," << r;
                }
            }
    }
}

TEST_F(ScreenModel, ClearToEndOfLineStopsAtTheWindowEdge) {
    FillScreen('.', 0x07);
    ScreenSetWindow(kBox.left, kBox.top, kBox.right, kBox.bottom);
    ScreenSetAttr(0x30);
    // Relative (5,2) is absolute (14,6), so columns 14 to 20 are cleared. Read from column 9 to
    // 21, the row is then five dots, seven blanks and the dot just outside the window.
    ScreenGotoXY(5, 2);
    ScreenClearEol();
    EXPECT_EQ(RowText(6, 9, 21), ".....       .");
    EXPECT_EQ(ScreenCellAt(14, 6).attr, 0x30);
    EXPECT_EQ(ScreenCellAt(13, 6).attr, 0x07);
    EXPECT_EQ(ScreenWhereX(), 5);  // the cursor stays
    EXPECT_EQ(RowText(5, 9, 21), std::string(13, '.'));
}

TEST_F(ScreenModel, ClearWindowBlanksItAndHomesTheCursor) {
    FillScreen('.', 0x07);
    ScreenSetWindow(kBox.left, kBox.top, kBox.right, kBox.bottom);
    // Moves the cursor away from the window's home first, so that the return to absolute (10,5) is
    // the work of the clear.
    ScreenGotoXY(3, 3);
    ScreenSetAttr(0x1F);
    ScreenClearWindow();
    EXPECT_EQ(RowText(5, 9, 21), "." + std::string(11, ' ') + ".");
    EXPECT_EQ(RowText(9, 9, 21), std::string(13, '.'));
    EXPECT_EQ(ScreenCellAt(20, 8).attr, 0x1F);
    EXPECT_EQ(ScreenCursorCol(), 10);
    EXPECT_EQ(ScreenCursorRow(), 5);
}

// The limits are those of the window, not of the screen: kBox takes x up to 11 and y up to 4, so
// (12,1) is refused although absolute column 21 exists. The absolute positions in the table are
// read only for moves that succeed.
TEST_F(ScreenModel, MovesOutsideTheWindowAreIgnored) {
    struct MoveCase {
        Window window;
        int x, y;
        bool moves;
        int absCol, absRow;
    };
    const MoveCase cases[] = {
        {kFull, 80, 25, true, 80, 25}, {kFull, 0, 1, false, 0, 0},   {kFull, 81, 1, false, 0, 0},
        {kFull, 1, 26, false, 0, 0},   {kGame, 1, 24, false, 0, 0},  {kBox, 11, 4, true, 20, 8},
        {kBox, 12, 1, false, 0, 0},    {kBox, 1, 5, false, 0, 0},    {kBox, -3, 2, false, 0, 0},
    };
    for (const MoveCase& m : cases) {
        ScreenReset();
        ScreenSetWindow(m.window.left, m.window.top, m.window.right, m.window.bottom);
        // (2,2) lies inside all three windows and is not their home, so a refused move that was
        // clamped to the corner instead would be noticed.
        ScreenGotoXY(2, 2);
        int col = ScreenCursorCol(), row = ScreenCursorRow();
        ScreenGotoXY(m.x, m.y);
        if (m.moves) {
            EXPECT_EQ(ScreenCursorCol(), m.absCol) << m.x << "," << m.y;
            EXPECT_EQ(ScreenCursorRow(), m.absRow) << m.x << "," << m.y;
        } else {
            EXPECT_EQ(ScreenCursorCol(), col) << m.x << "," << m.y;
            EXPECT_EQ(ScreenCursorRow(), row) << m.x << "," << m.y;
        }
    }
}

TEST_F(ScreenModel, InvalidWindowIsIgnored) {
    // Gives the model a known valid window that a refused call has to leave in force.
    ScreenSetWindow(kGame.left, kGame.top, kGame.right, kGame.bottom);
    for (Window bad : {Window{0, 1, 80, 23}, Window{1, 1, 81, 23}, Window{1, 1, 80, 26}, Window{30, 1, 20, 5},
                       Window{1, 9, 80, 8}}) {
        ScreenSetWindow(bad.left, bad.top, bad.right, bad.bottom);
        int l, t, r, b;
        ScreenGetWindow(l, t, r, b);
        EXPECT_EQ(b, 23) << bad.left << "," << bad.top << "," << bad.right << "," << bad.bottom;
        EXPECT_EQ(r, 80);
    }
}

TEST_F(ScreenModel, SnapshotsRoundTripInTheFixedLayout) {
    // The largest values are 80 + 25 = 105 and 25 * 3 + 80 = 155, so the casts cut nothing. Unlike
    // the character, the attribute weighs the row by three, so swapping column and row changes it.
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            ScreenSetCell(c, r, {static_cast<uint8_t>(c + r), static_cast<uint8_t>(r * 3 + c)});
    uint8_t whole[kSnapshotBytes];
    ScreenSave(1, 1, 80, 25, whole);
    // Cell (x, y) sits at 160 * (y - 1) + 2 * (x - 1).
    EXPECT_EQ(whole[160 * 6 + 2 * 9], 10 + 7);
    // The attribute byte follows its character: cell (10,7) holds character 17 and attribute 31.
    EXPECT_EQ(whole[160 * 6 + 2 * 9 + 1], 7 * 3 + 10);
    EXPECT_EQ(whole[kSnapshotBytes - 2], 80 + 25);

    uint8_t part[kSnapshotBytes];
    // 0xAA is 170, above the largest value stored in a cell here, so it can't be mistaken for
    // saved data.
    std::fill(part, part + kSnapshotBytes, 0xAA);
    ScreenSave(10, 5, 20, 8, part);
    // A partial save is not packed: cell (10,5) keeps its full-screen offset, 160 * 4 + 2 * 9 =
    // 658. That is why the buffer needs the full size even for a small rectangle.
    EXPECT_EQ(part[160 * 4 + 2 * 9], whole[160 * 4 + 2 * 9]);
    EXPECT_EQ(part[160 * 4 + 2 * 8], 0xAA);  // outside the rectangle: untouched

    // Wipes the screen, so that the comparison below can succeed only through the restore.
    FillScreen(' ', 0x07);
    ScreenRestore(1, 1, 80, 25, whole);
    uint8_t again[kSnapshotBytes];
    ScreenSave(1, 1, 80, 25, again);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), kSnapshotBytes),
              std::string(reinterpret_cast<char*>(whole), kSnapshotBytes));

    // Only the rectangle comes back.
    FillScreen(' ', 0x07);
    ScreenRestore(10, 5, 20, 8, whole);
    // 10 + 5 = 15 came back, while its neighbours stay blank although the snapshot holds values
    // for them too.
    EXPECT_EQ(ScreenCellAt(10, 5).ch, 15);
    EXPECT_EQ(ScreenCellAt(9, 5).ch, ' ');
    EXPECT_EQ(ScreenCellAt(21, 8).ch, ' ');
}

// A rectangle reaching past the screen must not touch memory past the
// 4000-byte snapshot (the sanitizer build catches an overrun).
TEST_F(ScreenModel, SnapshotRectanglePastTheScreenIsCut) {
    FillScreen('x', 0x07);
    std::vector<uint8_t> buffer(kSnapshotBytes, 0);
    // Reaches one cell past the screen on all four sides; cut to size, it is the whole screen.
    ScreenSave(0, 0, 81, 26, buffer.data());
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(buffer[kSnapshotBytes - 2], 'x');
    FillScreen(' ', 0x07);
    // Cut to columns 1 to 80 and rows 20 to 25, so row 19 stays blank.
    ScreenRestore(-5, 20, 200, 40, buffer.data());
    EXPECT_EQ(ScreenCellAt(1, 20).ch, 'x');
    EXPECT_EQ(ScreenCellAt(80, 25).ch, 'x');
    EXPECT_EQ(ScreenCellAt(1, 19).ch, ' ');
}

TEST_F(ScreenModel, DirtyRowsFollowChanges) {
    ScreenGotoXY(1, 3);
    Write("a");
    ScreenSetCell(5, 25, {'z', 7});
    // Bit r - 1 stands for row r, so rows 3 and 25 give bits 2 and 24. Taking the mask also clears
    // it, as the next call shows.
    EXPECT_EQ(ScreenTakeDirtyRows(), (1u << 2) | (1u << 24));
    EXPECT_EQ(ScreenTakeDirtyRows(), 0u);
    ScreenSetWindow(kBox.left, kBox.top, kBox.right, kBox.bottom);
    ScreenScrollUp();
    EXPECT_EQ(ScreenTakeDirtyRows(), 0xFu << 4);  // rows 5-8
}

// No terminal here: the presenter stays headless and every call is harmless.
TEST(TerminalHeadless, EveryCallIsHarmless) {
    // The results expected below hold only when there is no terminal to start on.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "run on a terminal";
    ASSERT_FALSE(TermStart());
    EXPECT_FALSE(TermActive());
    EXPECT_EQ(TermInputFd(), -1);
    ScreenReset();
    // Leaves a bell pending before TermShow, so that the check further down can tell whether a
    // headless show used it up.
    ScreenPutChar(7);
    TermShow();
    TermRedrawAll();
    TermCursorVisible(false);
    TermEnableMouse(true);
    TermSuspend();
    TermResume();
    EXPECT_FALSE(TermKeyWaiting());
    PcKey key{};
    EXPECT_FALSE(TermTakeKey(key));
    EXPECT_EQ(TermReadKeyByte(), -1);
    EXPECT_FALSE(TermGone());
    EXPECT_FALSE(TermSizeAtLeast(1, 1));
    EXPECT_EQ(ScreenTakeBells(), 1);  // the model keeps its bell for whoever shows it
    // Stopping after a failed start, and stopping twice, must both be possible.
    TermStop();
    TermStop();
}

}  // namespace
