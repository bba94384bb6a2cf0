/*
 * Checks the drawing of the Keno board and its panel, both in the local screen memory and as the
 * bytes a caller's terminal would show. After DrawBoard, ExpectBoard compares rows 1 to 23 with
 * the picture from board_picture.h; it reads cells through a function it is given, so one check
 * serves the local screen and the emulated terminals. The other tests look at the raw board lines,
 * the place of each number, the panel fields, the cell colours during a game and the message area.
 * They set Game by hand and then read back characters and colours.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "game/prompts.h"
#include "game/state.h"
#include "keno/board.h"
#include "platform/cp437.h"
#include "tests/e2e/harness.h"
#include "tests/keno/board_picture.h"
#include "tests/keno/keno_fixture.h"

namespace {

using keno_test::KenoTest;
namespace bp = board_picture;

// Common form for the two sources: the local screen packs both colours into one byte, the emulated
// terminal keeps them apart.
struct SeenCell {
    uint8_t ch;
    int fg, bg;
};

// Compares rows 1-23 of a screen with the board's tables.
template <class CellOf>
void ExpectBoard(CellOf cellOf, const char* where) {
    // The reader takes column then row, counted from 1, while the picture is indexed row first
    // from 0.
    const bp::Board expected = bp::Build();
    int mismatches = 0;
    for (int row = 1; row <= 23; ++row) {
        for (int col = 1; col <= 80; ++col) {
            SeenCell seen = cellOf(col, row);
            bool ok;
            std::string want;
            if (row == 23 && col >= 50 && col <= 77) {
                ok = bp::CreditsCellOk(seen.ch, seen.fg, seen.bg);
                want = "a credits cell";
            } else {
                const bp::Expected& e = expected[row - 1][col - 1];
                // A negative foreground stands for a blank, where the colour cannot be seen and is
                // not compared.
                ok = seen.ch == e.ch && seen.bg == e.bg && (e.fg < 0 || seen.fg == e.fg);
                want = bp::Describe(e.ch, e.fg, e.bg);
            }
            // Every mismatch is counted but only the first ten are described, so a board shifted
            // by one cell does not flood the output.
            if (!ok && ++mismatches <= 10)
                ADD_FAILURE() << where << ": column " << col << ", row " << row << ": want " << want << ", saw "
                              << bp::Describe(seen.ch, seen.fg, seen.bg);
        }
    }
    EXPECT_EQ(mismatches, 0) << where;
}

// The colour selections, cursor-forwards and cursor-ups the board may use;
// everything else must be a printable byte.
bool UsesOnlyAllowedControls(const std::string& line, std::string& why) {
    // Each pass handles one plain byte or one whole escape sequence. The reason is set only when
    // the result is false.
    for (size_t i = 0; i < line.size(); ++i) {
        // The cast matters where char is signed: CP437 bytes from 128 up would be negative and
        // would be refused as control bytes.
        uint8_t c = static_cast<uint8_t>(line[i]);
        if (c != 27) {
            if (c < 32) {
                why = "control byte " + std::to_string(c);
                return false;
            }
            continue;
        }
        if (i + 1 >= line.size() || line[i + 1] != '[') {
            why = "ESC without [";
            return false;
        }
        size_t j = i + 2;
        std::string params;
        while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) params += line[j++];
        // The loop above stops at the first byte that is neither a digit nor a semicolon; if the
        // line ends before that, the sequence has no final byte.
        if (j >= line.size()) {
            why = "unfinished sequence";
            return false;
        }
        char final = line[j];
        if (final == 'A' && !params.empty()) {
            why = "cursor-up with a count";
            return false;
        }
        if (final == 'C' && params.find(';') != std::string::npos) {
            why = "cursor-forward with two numbers";
            return false;
        }
        if (final == 'm') {
            size_t start = 0;
            // Running up to and including the size lets an empty list or a trailing semicolon
            // yield an empty code, which is refused below. For "0;1;37" the codes start at 0, 2
            // and 4, and the next start, 7, ends the loop.
            while (start <= params.size()) {
                size_t end = params.find(';', start);
                if (end == std::string::npos) end = params.size();
                std::string code = params.substr(start, end - start);
                // An empty code becomes -1, which no range accepts, and stoi is never given an
                // empty string, on which it would throw.
                int n = code.empty() ? -1 : std::stoi(code);
                if (!(n == 0 || n == 1 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47))) {
                    why = "colour code '" + code + "'";
                    return false;
                }
                start = end + 1;
            }
        } else if (final != 'A' && final != 'C') {
            why = std::string("sequence ending in ") + final;
            return false;
        }
        // Moves to the final byte of the sequence; the loop's own step then goes past it.
        i = j;
    }
    return true;
}

TEST_F(KenoTest, BoardOnLocalScreenMatchesTables) {
    DrawBoard();
    ExpectBoard(
        [](int col, int row) {
            ScreenCell c = ScreenCellAt(col, row);
            // The shift keeps the blink bit, so a blinking cell shows up as a background of 8 or
            // more and fails the comparison.
            return SeenCell{c.ch, c.attr & 0x0F, c.attr >> 4};
        },
        "local screen");
    EXPECT_EQ(ScreenCursorCol(), 1);
    EXPECT_EQ(ScreenCursorRow(), 23);
    EXPECT_EQ(ScreenAttr(), 0x2F) << "DrawBoard ends in white on green";
}

// The board relies on the wrap after column 80, which terminals do at once
// (a PC) or at the next character (xterm); the same bytes must give the same
// board on both, and on a plain UTF-8 xterm-type terminal with no shim at
// all (the door's CP437 to UTF-8 conversion in front of it).
TEST_F(KenoTest, BoardOnCallersTerminalMatchesTables) {
    keno_test::PacedCallerStart("");
    DrawBoard();
    std::string sent = keno_test::PacedCallerTakeSent();
    std::string utf8;
    // Only bytes from 128 up are converted. Escape sequences are plain ASCII and must reach the
    // terminal unchanged.
    for (char c : sent) utf8 += static_cast<uint8_t>(c) >= 128 ? Cp437ToUtf8(static_cast<uint8_t>(c)) : std::string(1, c);
    const struct {
        const char* where;
        e2e::ScreenMode mode;
        bool wrapAtOnce;
        // A reference, so the two strings must outlive the table; both are locals of this test.
        const std::string& bytes;
    } terminals[] = {
        {"ANSI-BBS terminal that wraps late", e2e::ScreenMode::kAnsiBbs, false, sent},
        {"ANSI-BBS terminal that wraps at once", e2e::ScreenMode::kAnsiBbs, true, sent},
        {"UTF-8 xterm-type terminal", e2e::ScreenMode::kUtf8Terminal, false, utf8},
    };
    for (const auto& t : terminals) {
        // Each case gets a fresh terminal, so nothing drawn in one mode can hide a gap in the
        // next. It has 25 rows, which lets text that runs past row 23 be seen.
        e2e::Screen terminal(25, 80, t.mode);
        terminal.wrapAtOnce = t.wrapAtOnce;
        terminal.Feed(t.bytes);
        ExpectBoard(
            [&](int col, int row) {
                e2e::Cell c = terminal.CellAt(col, row);
                return SeenCell{c.ch, c.fg, c.bg};
            },
            t.where);
        EXPECT_EQ(terminal.CursorCol(), 1) << t.where;
        EXPECT_EQ(terminal.CursorRow(), 23) << t.where;
        EXPECT_EQ(terminal.Row(24), std::string(80, ' ')) << t.where << ": nothing reaches row 24";
    }
}

TEST_F(KenoTest, BoardLinesUseOnlyTheAllowedControls) {
    const auto& lines = BoardLines();
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string why;
        EXPECT_TRUE(UsesOnlyAllowedControls(lines[i], why)) << "line " << i + 1 << ": " << why;
        // The length includes the escape sequences, not just the visible characters.
        EXPECT_LE(lines[i].size(), 255u) << "line " << i + 1;
    }
    EXPECT_LE(lines.size(), 23u) << "no more lines than the picture has rows";
}

// Eight numbers share a row, cells are 5 columns apart and rows 2 apart. For 42, 41 / 8 = 5 gives
// row 3 + 5 * 2 = 13, and the remainder 1 gives column 5 + 1 * 5 = 10. The column is that of the
// first digit, which is a blank for numbers below 10.
TEST_F(KenoTest, SpotGeometry) {
    const struct {
        int n, col, row;
    } cases[] = {{1, 5, 3}, {8, 40, 3}, {9, 5, 5}, {42, 10, 13}, {73, 5, 21}, {80, 40, 21}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpotColumn(c.n), c.col) << c.n;
        EXPECT_EQ(SpotRow(c.n), c.row) << c.n;
    }
}

TEST_F(KenoTest, PanelFields) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas in the table must not capture anything.
        void (*setUp)();
        void (*show)();
        int col, row;
        std::string text;
        int fg, bg;
    };
    // The expected texts include their padding, so the full width of each field is checked: money
    // is right-justified in 12 columns, and the cost is centred in 12.
    const Case cases[] = {
        {"money of a million", [] { Game.CurrentMoney = 1000000; }, ShowMoney, 50, 6, "  $1,000,000", 15, 1},
        {"no money", [] { Game.CurrentMoney = 0; }, ShowMoney, 50, 6, "          $0", 15, 1},
        {"cost", [] {}, ShowCostPerGame, 66, 6, "     $5     ", 15, 1},
        {"game 1", [] { Game.GameNumber = 1; }, ShowGameNumber, 58, 3, " 1", 0, 3},
        {"game 12", [] { Game.GameNumber = 12; }, ShowGameNumber, 58, 3, "12", 0, 3},
        {"day 1", [] { Game.PlayDay = 1; }, ShowPlayDay, 74, 3, " 1st", 0, 3},
        {"day 2", [] { Game.PlayDay = 2; }, ShowPlayDay, 74, 3, " 2nd", 0, 3},
        {"day 11", [] { Game.PlayDay = 11; }, ShowPlayDay, 74, 3, "11th", 0, 3},
        {"day 23", [] { Game.PlayDay = 23; }, ShowPlayDay, 74, 3, "23rd", 0, 3},
    };
    for (const Case& c : cases) {
        // Redrawn for each case, so a value left by an earlier case cannot make a later one pass.
        DrawBoard();
        c.setUp();
        c.show();
        EXPECT_EQ(TextAt(c.col, c.row, static_cast<int>(c.text.size())), c.text) << c.name;
        for (size_t i = 0; i < c.text.size(); ++i) {
            int col = c.col + static_cast<int>(i);
            EXPECT_EQ(Fg(col, c.row), c.fg) << c.name << " column " << col;
            EXPECT_EQ(Bg(col, c.row), c.bg) << c.name << " column " << col;
        }
    }
}

TEST_F(KenoTest, CellStatesThroughAGame) {
    DrawBoard();
    for (int n : {1, 2, 80}) Game.PickedSpots[n] = true;
    // Number 2 is in both sets and is the hit; 1 and 80 are only picked, 3 and 79 only drawn.
    for (int n : {2, 3, 79}) Game.DrawnNumbers[n] = true;
    // A cell in neither set, marked so any write to it shows.
    ScreenSetCell(SpotColumn(4) + 1, SpotRow(4), {'4', 0x1E});

    ShowPickedSpots();
    EXPECT_EQ(At(6, 3).attr, 0x0F) << "picked: white on black";
    // ShowPickedSpots pays no attention to the drawn numbers, although they are already set here.
    EXPECT_EQ(At(SpotColumn(3) + 1, 3).attr, 0x09) << "not yet drawn";

    ShowDrawResult();
    const struct {
        int n;
        uint8_t attr;
        const char* why;
    } afterDraw[] = {{1, 0x0F, "picked, not drawn"},  {2, 0x8B, "hit: light cyan, blinking"},
                     {3, 0x0E, "drawn only: yellow"}, {79, 0x0E, "drawn only: yellow"},
                     {80, 0x0F, "picked, not drawn"}, {4, 0x1E, "neither: untouched"}};
    for (const auto& c : afterDraw) {
        // Looks at the second digit, because the first one is a blank below 10. It also lets the
        // character be checked as the number modulo 10.
        ScreenCell cell = At(SpotColumn(c.n) + 1, SpotRow(c.n));
        EXPECT_EQ(cell.attr, c.attr) << c.n << ": " << c.why;
        EXPECT_EQ(cell.ch, '0' + c.n % 10) << c.n;
    }

    // Picked and drawn cells go back to the board's light blue on black. Only the screen changes:
    // the sets in Game stay, which is why number 2 still counts as picked when the cursor leaves
    // it below.
    ClearSpotMarks();
    for (int n : {1, 2, 3, 79, 80}) EXPECT_EQ(At(SpotColumn(n) + 1, SpotRow(n)).attr, 0x09) << n;
    EXPECT_EQ(At(SpotColumn(4) + 1, SpotRow(4)).attr, 0x1E) << "unmarked cells are untouched";

    // The arguments are the number being left and the number being entered. The one left is
    // repainted by whether it is picked, not by what was on the screen.
    MoveSpotCursor(2, 3);
    EXPECT_EQ(At(SpotColumn(2), 3).attr, 0x0F) << "a picked cell the cursor leaves";
    EXPECT_EQ(At(SpotColumn(3), 3).attr, 0x7F) << "cursor: white on light grey";
    MoveSpotCursor(3, 11);
    EXPECT_EQ(At(SpotColumn(3), 3).attr, 0x09) << "an unpicked cell the cursor leaves";
    EXPECT_EQ(TextAt(SpotColumn(11), SpotRow(11), 2), "11");
    EXPECT_EQ(At(SpotColumn(11), SpotRow(11)).attr, 0x7F);
}

TEST_F(KenoTest, ClearMessageAreaBlanksOnlyTheArea) {
    DrawBoard();
    // The fill includes column 78, which holds the panel's shadow and must still show its X after
    // the area is cleared.
    for (int row = 9; row <= 14; ++row)
        for (int col = 49; col <= 78; ++col) ScreenSetCell(col, row, {'X', 0x4E});
    ClearMessageArea();
    for (int row = 9; row <= 14; ++row) {
        EXPECT_EQ(TextAt(49, row, 29), std::string(29, ' ')) << row;
        EXPECT_EQ(At(49, row).attr, 0x1F) << row;
        EXPECT_EQ(At(77, row).attr, 0x1F) << row;
        EXPECT_EQ(At(78, row).ch, 'X') << row;
    }
}

TEST_F(KenoTest, EventMessageShowsRingsWaitsAndBlanks) {
    keno_test::PacedCallerStart("");
    DrawBoard();
    ShowAt(49, 13, 15, 1, "kept");
    // Takes away the bytes of the board and of "kept", so the searches below see only what the
    // event message sends.
    keno_test::PacedCallerTakeSent();
    int64_t start = keno_test::FakeNowMs();
    ShowEventMessage("This is your lucky day!", "You found $20!!");
    EXPECT_GE(keno_test::FakeNowMs() - start, 2000) << "the full pause without a key";
    std::string sent = keno_test::PacedCallerTakeSent();
    // The texts are looked for in the sent bytes because they are gone from the screen once the
    // call returns. Each is centred in 29 columns: 23 characters leave 3 blanks on both sides, 15
    // leave 7.
    EXPECT_NE(sent.find("   This is your lucky day!   "), std::string::npos);
    EXPECT_NE(sent.find("       You found $20!!       "), std::string::npos);
    EXPECT_NE(sent.find('\a'), std::string::npos) << "the bell";
    EXPECT_EQ(TextAt(49, 9, 29), std::string(29, ' '));
    EXPECT_EQ(TextAt(49, 11, 29), std::string(29, ' '));
    EXPECT_EQ(TextAt(49, 13, 4), "kept") << "row 13 is not the event's";

    // A key cuts the pause short and stays for the next reader.
    keno_test::PacedCallerStart("kq");
    start = keno_test::FakeNowMs();
    ShowEventMessage("You pickpocketed", "someone and got $500!!");
    EXPECT_LT(keno_test::FakeNowMs() - start, 2000);
    // The pause only notices the key and does not read it, so 'k' is still first in line ahead of
    // 'q'.
    EXPECT_EQ(DoorReadKey(), 'k');
}

}  // namespace
