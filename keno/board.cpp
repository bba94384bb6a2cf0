#include "keno/board.h"

#include <array>
#include <climits>
#include <string_view>

#include "door/console.h"
#include "game/screen.h"
#include "game/state.h"
#include "game/text.h"

namespace {

// How a cell of the picture may be produced.
enum class CellKind : uint8_t {
    Untouched,      // a blank on black: left as the clear made it, or a blank written on black
    Exact,          // this character in exactly this colour
    AnyForeground,  // a blank on this background; its foreground does not show
};

struct PictureCell {
    uint8_t ch = ' ';
    uint8_t attr = 0;  // foreground bits 0-3, background bits 4-6
    CellKind kind = CellKind::Untouched;
};

constexpr int kPictureRows = 23;
constexpr int kPictureCols = 80;
using Picture = std::array<std::array<PictureCell, kPictureCols>, kPictureRows>;

struct BoardState {
    std::vector<std::string> lines;  // built once, on first use
};

BoardState B;

constexpr uint8_t kFrameCorner = 218, kFrameCornerRight = 191, kFrameBottomLeft = 192, kFrameBottomRight = 217;
constexpr uint8_t kHorizontal = 196, kVertical = 179, kDot = 250;
constexpr uint8_t kFullBlock = 219, kUpperHalf = 223, kLowerHalf = 220, kLeftHalf = 221, kRightHalf = 222;
constexpr int kMessageWidth = 29;

uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(fg | (bg << 4)); }

void Put(Picture& p, int col, int row, uint8_t ch, int fg, int bg) {
    p[row - 1][col - 1] = {ch, Attr(fg, bg), CellKind::Exact};
}

void PutRun(Picture& p, int first, int last, int row, uint8_t ch, int fg, int bg) {
    for (int col = first; col <= last; ++col) Put(p, col, row, ch, fg, bg);
}

void PutText(Picture& p, int col, int row, std::string_view text, int fg, int bg) {
    for (char c : text) Put(p, col++, row, static_cast<uint8_t>(c), fg, bg);
}

// Blanks whose background alone is given (the money, cost and message boxes).
void PutBox(Picture& p, int first, int last, int row, int bg) {
    for (int col = first; col <= last; ++col) p[row - 1][col - 1] = {' ', Attr(0, bg), CellKind::AnyForeground};
}

// A key legend such as "[8]=Up": the key inside the brackets stands out.
void PutLegend(Picture& p, int col, int row, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        bool key = i > 0 && text[i - 1] == '[';
        Put(p, col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), key ? 15 : 14, 3);
    }
}

// Text in which character 196 separates words: separators in one colour,
// everything else in another.
void PutSeparated(Picture& p, int col, int row, std::string_view text, int separatorFg, int wordFg) {
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t ch = static_cast<uint8_t>(text[i]);
        Put(p, col + static_cast<int>(i), row, ch, ch == kHorizontal ? separatorFg : wordFg, 0);
    }
}

void BuildNumberGrid(Picture& p) {
    Put(p, 1, 1, kFullBlock, 11, 3);
    PutRun(p, 2, 44, 1, kUpperHalf, 11, 3);
    Put(p, 45, 1, kFullBlock, 11, 3);
    for (int row = 2; row <= 22; ++row) {
        Put(p, 1, row, kFullBlock, 11, 3);
        Put(p, 2, row, kRightHalf, 11, 3);
        Put(p, 44, row, kLeftHalf, 11, 3);
        Put(p, 45, row, kFullBlock, 11, 3);
        for (int k = 0; k <= 8; ++k) {
            int col = 3 + 5 * k;
            if (row % 2 == 0) {
                Put(p, col, row, kDot, 4, 0);
                if (k < 8) PutRun(p, col + 1, col + 4, row, kHorizontal, 8, 0);
            } else {
                Put(p, col, row, kVertical, 8, 0);
                int n = 8 * ((row - 3) / 2) + k + 1;
                if (k < 8) PutText(p, col + 1, row, " " + RightJustify(NumberText(n), 2) + " ", 9, 0);
            }
        }
    }
    PutRun(p, 1, 45, 23, kUpperHalf, 11, 3);
}

void BuildPanel(Picture& p) {
    std::string title = std::string(1, static_cast<char>(kFrameCorner)) + Repeat(static_cast<char>(kHorizontal), 6) +
                        "Z\xC4" "A\xC4" "V" + Repeat(static_cast<char>(kHorizontal), 4) + "K\xC4" "e\xC4" "n\xC4" "o" +
                        Repeat(static_cast<char>(kHorizontal), 6) + std::string(1, static_cast<char>(kFrameCornerRight));
    for (size_t i = 0; i < title.size(); ++i) {
        uint8_t ch = static_cast<uint8_t>(title[i]);
        bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        Put(p, 49 + static_cast<int>(i), 1, ch, letter ? 9 : 4, 0);
    }

    for (int row = 2; row <= 22; ++row) {
        Put(p, 47, row, kRightHalf, 3, 0);
        Put(p, 80, row, kRightHalf, 0, 3);
    }
    Put(p, 48, 2, kFrameCorner, 11, 3);
    PutRun(p, 49, 78, 2, kHorizontal, 11, 3);
    Put(p, 79, 2, kFrameCornerRight, 0, 3);
    for (int row = 3; row <= 21; ++row) {
        Put(p, 48, row, kVertical, 11, 3);
        PutRun(p, 49, 78, row, ' ', 11, 3);
        Put(p, 79, row, kVertical, 0, 3);
    }
    Put(p, 48, 22, kFrameBottomLeft, 11, 3);
    PutRun(p, 49, 78, 22, kHorizontal, 0, 3);
    Put(p, 79, 22, kFrameBottomRight, 0, 3);

    PutText(p, 50, 3, "Game #:", 11, 3);
    PutText(p, 64, 3, "Play Day:", 11, 3);
    PutText(p, 53, 5, "Money", 11, 3);
    PutText(p, 65, 5, "Cost per Game", 11, 3);
    PutBox(p, 49, 61, 6, 1);
    Put(p, 62, 6, kLowerHalf, 0, 3);
    PutBox(p, 66, 77, 6, 1);
    Put(p, 78, 6, kLowerHalf, 0, 3);
    PutRun(p, 50, 62, 7, kUpperHalf, 0, 3);
    PutRun(p, 67, 78, 7, kUpperHalf, 0, 3);
    PutText(p, 60, 8, "Messages", 11, 3);
    for (int row = 9; row <= 14; ++row) {
        PutBox(p, 49, 77, row, 1);
        Put(p, 78, row, row == 9 ? kLowerHalf : kFullBlock, 0, 3);
    }
    PutRun(p, 50, 78, 15, kUpperHalf, 0, 3);

    PutLegend(p, 59, 16, "[8]=Up");
    PutLegend(p, 53, 17, "[4]=Left");
    PutLegend(p, 63, 17, "[6]=Right");
    PutLegend(p, 59, 18, "[2]=Down");
    PutLegend(p, 49, 19, "[Q]uit");
    PutLegend(p, 64, 19, "[I]nstructions");
    PutLegend(p, 49, 20, "[H]igh Scores");
    PutLegend(p, 64, 20, "[R]edraw Screen");
    PutLegend(p, 49, 21, "[C]omputer pick numbers");

    Put(p, 49, 23, kFrameBottomLeft, 4, 0);
    PutSeparated(p, 50, 23, "\xC4\xC4" "ZAV\xC4" "Keno\xC4" "v1.0\xC4" "Good\xC4" "Luck!\xC4\xC4", 4, 8);
    Put(p, 78, 23, kFrameBottomRight, 4, 0);
}

// ---- Encoding the picture into lines ----
//
// Line 1 is row 1 up to column 78; its CR LF goes to row 2. Every later line
// but the last starts at column 1 of the row above the next one, moves to
// column 80 with a cursor-forward, writes that cell (the terminal wraps to
// column 1 of the next row on the next character), writes that row up to
// column 79 and ends with a cursor-up, so its CR LF comes back to column 1 of
// the same row. Column 80 is thus never followed by a CR, LF or cursor move,
// which terminals that wrap at once and terminals that wrap late both show
// alike, and nothing is written on row 23 past column 78, so the window never
// scrolls. Within that order, colour changes and cursor-forwards over blanks
// are chosen to make the stream as short as it can be.

struct CellRef {
    int col, row, line;
};

struct LineFrame {
    std::string prefix, suffix;
};

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SgrText(const std::vector<int>& codes) {
    std::string s = "\x1b[";
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) s += ';';
        s += std::to_string(codes[i]);
    }
    return s + "m";
}

// The shortest colour selection from one attribute to another using only the
// codes 0, 1, 30-37 and 40-47; empty when nothing changes.
std::string ColourChange(uint8_t from, uint8_t to) {
    if (from == to) return {};
    bool fromBright = from & 8, toBright = to & 8;
    int fromFg = from & 7, toFg = to & 7, fromBg = (from >> 4) & 7, toBg = (to >> 4) & 7;
    std::string best;
    if (!fromBright || toBright) {  // only a reset turns bright off
        std::vector<int> codes;
        if (toBright && !fromBright) codes.push_back(1);
        if (fromFg != toFg) codes.push_back(30 + kPcToAnsi[toFg]);
        if (fromBg != toBg) codes.push_back(40 + kPcToAnsi[toBg]);
        best = SgrText(codes);
    }
    std::vector<int> codes{0};
    if (toBright) codes.push_back(1);
    if (toFg != 7) codes.push_back(30 + kPcToAnsi[toFg]);
    if (toBg != 0) codes.push_back(40 + kPcToAnsi[toBg]);
    std::string reset = SgrText(codes);
    if (best.empty() || reset.size() < best.size()) best = reset;
    return best;
}

constexpr std::string_view kCursorUp = "\x1b[A";
constexpr size_t kMaxLine = 255;  // the longest text a line may be

std::string CursorForward(int count) { return count == 1 ? "\x1b[C" : "\x1b[" + std::to_string(count) + "C"; }

std::vector<std::string> EncodePicture(const Picture& p) {
    std::vector<CellRef> order;
    std::vector<LineFrame> frames;
    for (int col = 1; col <= 78; ++col) order.push_back({col, 1, 0});
    frames.push_back({"", ""});
    for (int row = 2; row <= kPictureRows; ++row) {
        int line = static_cast<int>(frames.size());
        if (row > 2) order.push_back({80, row - 1, line});
        int last = row == kPictureRows ? 78 : 79;
        for (int col = 1; col <= last; ++col) order.push_back({col, row, line});
        frames.push_back({row > 2 ? CursorForward(79) : "", std::string(kCursorUp)});
    }

    auto cellOf = [&](size_t i) -> const PictureCell& { return p[order[i].row - 1][order[i].col - 1]; };
    // A cursor-forward may skip cell i on to cell j when every cell between
    // is untouched and they follow each other on one row of one line.
    auto skippable = [&](size_t i) { return cellOf(i).kind == CellKind::Untouched; };
    auto adjacent = [&](size_t i) {
        return order[i].line == order[i - 1].line && order[i].row == order[i - 1].row &&
               order[i].col == order[i - 1].col + 1;
    };

    constexpr int kStates = 128;
    std::array<std::array<int, kStates>, kStates> change{};
    for (int a = 0; a < kStates; ++a)
        for (int b = 0; b < kStates; ++b)
            change[a][b] = static_cast<int>(ColourChange(static_cast<uint8_t>(a), static_cast<uint8_t>(b)).size());

    struct Step {
        int cost = INT_MAX;
        int fromIndex = -1, fromState = -1;
        bool skip = false;
    };
    size_t n = order.size();
    std::vector<std::array<Step, kStates>> dp(n + 1);
    dp[0][0x0F].cost = 0;  // DrawBoard starts in white on black
    for (size_t i = 0; i < n; ++i) {
        const PictureCell& cell = cellOf(i);
        for (int a = 0; a < kStates; ++a) {
            int here = dp[i][a].cost;
            if (here == INT_MAX) continue;
            auto relax = [&](size_t j, int b, int cost, bool skip) {
                if (cost < dp[j][b].cost) dp[j][b] = {cost, static_cast<int>(i), a, skip};
            };
            if (cell.kind == CellKind::Exact) {
                relax(i + 1, cell.attr, here + change[a][cell.attr] + 1, false);
            } else {
                int bg = cell.kind == CellKind::Untouched ? 0 : (cell.attr >> 4) & 7;
                for (int fg = 0; fg < 16; ++fg) {
                    int b = fg | (bg << 4);
                    relax(i + 1, b, here + change[a][b] + 1, false);
                }
            }
            if (skippable(i)) {
                for (size_t j = i + 1; j <= n && skippable(j - 1) && (j - 1 == i || adjacent(j - 1)); ++j)
                    relax(j, a, here + static_cast<int>(CursorForward(static_cast<int>(j - i)).size()), true);
            }
        }
    }

    int state = 0;
    for (int a = 1; a < kStates; ++a)
        if (dp[n][a].cost < dp[n][state].cost) state = a;
    // Walk back, then emit in order.
    std::vector<std::string> pieces(n);  // text emitted starting at cell i
    for (size_t j = n; j > 0;) {
        const Step& s = dp[j][state];
        size_t i = static_cast<size_t>(s.fromIndex);
        if (s.skip) {
            pieces[i] = CursorForward(static_cast<int>(j - i));
        } else {
            const PictureCell& cell = cellOf(i);
            pieces[i] = ColourChange(static_cast<uint8_t>(s.fromState), static_cast<uint8_t>(state)) +
                        static_cast<char>(cell.ch);
        }
        state = s.fromState;
        j = i;
    }
    // A line that would grow past the longest text goes on in a new one:
    // a cursor-up, so the CR LF comes back to column 1 of the same row, and a
    // cursor-forward to where it left off. Never on row 1, and never right
    // after column 80.
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || order[i].line != order[i - 1].line) {
            if (i > 0) lines.push_back(current + frames[order[i - 1].line].suffix);
            current = frames[order[i].line].prefix;
        }
        const std::string& piece = pieces[i];
        if (piece.empty()) continue;
        bool mayBreak = order[i].row > 1 && adjacent(i) && current.size() > frames[order[i].line].prefix.size();
        if (mayBreak && current.size() + piece.size() + kCursorUp.size() > kMaxLine) {
            lines.push_back(current + std::string(kCursorUp));
            current = CursorForward(order[i].col - 1);
        }
        current += piece;
    }
    lines.push_back(current + frames[order[n - 1].line].suffix);
    return lines;
}

void ShowBlankMessageRow(int row) { ShowAt(49, row, 15, 1, std::string(kMessageWidth, ' ')); }

}  // namespace

const std::vector<std::string>& BoardLines() {
    if (B.lines.empty()) {
        Picture p{};
        BuildNumberGrid(p);
        BuildPanel(p);
        B.lines = EncodePicture(p);
    }
    return B.lines;
}

void DrawBoard() {
    const std::vector<std::string>& lines = BoardLines();
    GameSetColor(15, 0);
    DoorClearScreen();
    for (const std::string& line : lines) DoorWriteLn(line);
    GameSetColor(15, 2);
}

int SpotColumn(int n) { return 5 + 5 * ((n - 1) % 8); }
int SpotRow(int n) { return 3 + 2 * ((n - 1) / 8); }

void ShowSpot(int n, int foreground, int background) {
    ShowAt(SpotColumn(n), SpotRow(n), foreground, background, RightJustify(NumberText(n), 2));
}

void ShowMoney() { ShowAt(50, 6, 15, 1, RightJustify("$" + WithCommas(Game.CurrentMoney), 12)); }
void ShowGameNumber() { ShowAt(58, 3, 0, 3, RightJustify(NumberText(Game.GameNumber), 2)); }
void ShowCostPerGame() { ShowAt(66, 6, 15, 1, Centre("$" + WithCommas(kCostPerGame), 12)); }
void ShowPlayDay() {
    ShowAt(74, 3, 0, 3, RightJustify(NumberText(Game.PlayDay) + OrdinalSuffix(Game.PlayDay), 4));
}

void ShowHeaderFields() {
    ShowGameNumber();
    ShowCostPerGame();
    ShowMoney();
    ShowPlayDay();
}

void RedrawBoard() {
    DoorClearScreen();
    DrawBoard();
    ShowHeaderFields();
    ShowAt(49, 9, 15, 1, "Please choose your spots");
    ShowAt(49, 11, 15, 1, "using the 2,4,6,8 keys");
    ShowPickedSpots();
}

void ShowPickedSpots() {
    for (int n = 1; n <= 80; ++n)
        if (Game.PickedSpots[n]) ShowSpot(n, 15, 0);
}

void MoveSpotCursor(int oldSpot, int newSpot) {
    if (Game.PickedSpots[oldSpot]) ShowSpot(oldSpot, 15, 0);
    else ShowSpot(oldSpot, 9, 0);
    ShowSpot(newSpot, 15, 7);
}

void ClearSpotMarks() {
    for (int n = 1; n <= 80; ++n)
        if (Game.PickedSpots[n] || Game.DrawnNumbers[n]) ShowSpot(n, 9, 0);
}

void ClearMessageArea() {
    for (int row = 9; row <= 14; ++row) ShowBlankMessageRow(row);
}

void ShowDrawResult() {
    for (int n = 1; n <= 80; ++n) {
        if (!Game.DrawnNumbers[n]) continue;
        if (Game.PickedSpots[n]) ShowSpot(n, 11, 8);
        else ShowSpot(n, 14, 0);
    }
}

void ShowEventMessage(const std::string& first, const std::string& second) {
    ShowAt(49, 9, 15, 1, Centre(first, kMessageWidth));
    ShowAt(49, 11, 15, 1, Centre(second, kMessageWidth));
    DoorBell();
    WaitMsOrKey(2000);
    ShowBlankMessageRow(9);
    ShowBlankMessageRow(11);
}
