#include "keno/board.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "door/ansi.h"
#include "door/output.h"
#include "game/prompts.h"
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

BoardState Board;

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

// Blanks: their foreground does not show, so only the background is kept.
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
        PutBox(p, 49, 78, row, 3);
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
// The picture goes out as one stream in reading order: rows 1 to 22 whole and
// row 23 up to column 78 (its last two cells are blank, and writing column
// 80 there would scroll a terminal that wraps at once). Nothing moves the cursor from one row to the next:
// the terminal wraps after column 80, and a column-80 cell is always followed
// by a printable character, on which terminals that wrap at once and
// terminals that wrap late (the cursor waiting in column 80) agree. Colour
// changes and cursor-forwards over blanks are chosen to make the stream as
// short as it can be.
//
// A text line holds at most 255 characters, so the stream is cut into as few
// lines as that allows. A cut line ends with a cursor-up, so the CR LF that
// DoorWriteLn adds comes back to column 1 of the same row, and the next line
// starts with a cursor-forward to where the stream left off; DoorWriteLn
// restores the colour after its CR LF, so the stream goes on in the colour it
// had. Never cut right after column 80 (the two kinds of terminal would then
// stand on different rows) or on row 1 (there is no row above to come back
// to). Where among a line's last pieces a cut falls is chosen for the fewest
// bytes, DoorWriteLn's included: a short cursor-forward, one that takes in a
// run of blanks, a colour without bright for DoorWriteLn to restore. The last
// line also ends with a cursor-up, so its CR LF leaves the cursor at column 1
// of row 23 without scrolling.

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
constexpr int kMaxLine = 255;  // the longest text a line may be
constexpr uint8_t kStartAttr = 0x0F;  // DrawBoard starts in white on black

std::string CursorForward(int count) { return count == 1 ? "\x1b[C" : "\x1b[" + std::to_string(count) + "C"; }
int ForwardLength(int count) { return count == 1 ? 3 : count < 10 ? 4 : 5; }

// What the stream sends from one cell on: a colour change and the cell's
// character, or a cursor-forward over this and the following blanks.
struct Piece {
    int col, row;        // the cell it starts at
    std::string colour;  // colour change before the character; empty for a forward
    std::string text;    // the character, or the cursor-forward
    int skipped;         // cells the cursor-forward covers; 0 for a character
    uint8_t attr;        // the colour in force after it
};

struct CellRef {
    int col, row;
};

std::vector<CellRef> ReadingOrder() {
    std::vector<CellRef> order;
    for (int row = 1; row <= kPictureRows; ++row) {
        int last = row == kPictureRows ? 78 : kPictureCols;
        for (int col = 1; col <= last; ++col) order.push_back({col, row});
    }
    return order;
}

// The shortest stream that draws the cells in reading order.
std::vector<Piece> EncodeStream(const Picture& p) {
    std::vector<CellRef> order = ReadingOrder();
    auto cellOf = [&](size_t i) -> const PictureCell& { return p[order[i].row - 1][order[i].col - 1]; };
    // A cursor-forward lands on a cell of the same row; it cannot wrap, so a
    // column-80 cell is never skipped.
    auto skippable = [&](size_t i) { return cellOf(i).kind == CellKind::Untouched && order[i].col < kPictureCols; };

    // Colours the stream can be in: every foreground on a background that
    // some cell has (after each cell the colour has that cell's background).
    std::array<bool, 8> backgrounds{};
    backgrounds[kStartAttr >> 4] = true;
    for (size_t i = 0; i < order.size(); ++i) backgrounds[(cellOf(i).attr >> 4) & 7] = true;
    std::vector<uint8_t> attrOf;  // state number to colour
    std::array<int, 128> stateOf{};
    for (int a = 0; a < 128; ++a) {
        stateOf[a] = backgrounds[a >> 4] ? static_cast<int>(attrOf.size()) : -1;
        if (stateOf[a] >= 0) attrOf.push_back(static_cast<uint8_t>(a));
    }
    const int states = static_cast<int>(attrOf.size());
    std::vector<int> change(static_cast<size_t>(states * states));
    for (int a = 0; a < states; ++a)
        for (int b = 0; b < states; ++b) change[a * states + b] = static_cast<int>(ColourChange(attrOf[a], attrOf[b]).size());

    // best[i * states + a]: the shortest stream that has drawn the cells
    // before i and is in colour a; it came from the cell before in colour
    // `from`, or by a cursor-forward over `skipped` cells.
    struct Step {
        int cost = INT_MAX;
        uint8_t from = 0, skipped = 0;
    };
    size_t n = order.size();
    std::vector<Step> best((n + 1) * static_cast<size_t>(states));
    auto at = [&](size_t i, int a) -> Step& { return best[i * static_cast<size_t>(states) + static_cast<size_t>(a)]; };
    at(0, stateOf[kStartAttr]).cost = 0;
    for (size_t i = 0; i < n; ++i) {
        const PictureCell& cell = cellOf(i);
        for (int a = 0; a < states; ++a) {
            int here = at(i, a).cost;
            if (here == INT_MAX) continue;
            auto relax = [&](size_t j, int b, int cost, int skipped) {
                Step& to = at(j, b);
                if (cost < to.cost) to = {cost, static_cast<uint8_t>(a), static_cast<uint8_t>(skipped)};
            };
            if (cell.kind == CellKind::Exact) {
                int b = stateOf[cell.attr];
                relax(i + 1, b, here + change[a * states + b] + 1, 0);
            } else {
                int bg = cell.kind == CellKind::Untouched ? 0 : (cell.attr >> 4) & 7;
                for (int fg = 0; fg < 16; ++fg) {
                    int b = stateOf[fg | (bg << 4)];
                    relax(i + 1, b, here + change[a * states + b] + 1, 0);
                }
            }
            for (size_t j = i + 1; j < n && skippable(j - 1) && order[j].row == order[i].row; ++j)
                relax(j, a, here + ForwardLength(static_cast<int>(j - i)), static_cast<int>(j - i));
        }
    }

    int state = 0;
    for (int a = 1; a < states; ++a)
        if (at(n, a).cost < at(n, state).cost) state = a;
    std::vector<Piece> pieces;
    for (size_t j = n; j > 0;) {
        const Step& s = at(j, state);
        size_t i = j - (s.skipped ? s.skipped : 1);
        Piece piece{order[i].col, order[i].row, {}, {}, s.skipped, attrOf[state]};
        if (s.skipped) {
            piece.text = CursorForward(s.skipped);
        } else {
            piece.colour = ColourChange(attrOf[s.from], attrOf[state]);
            piece.text = std::string(1, static_cast<char>(cellOf(i).ch));
        }
        pieces.push_back(std::move(piece));
        state = s.from;
        j = i;
    }
    std::reverse(pieces.begin(), pieces.end());
    return pieces;
}

// What DoorWriteLn sends after a line's text: the colour reset, CR LF and
// the colour of the line's end again.
int LineEndCost(uint8_t attr) { return static_cast<int>(ColorSequence(0x07).size() + 2 + ColorSequence(attr).size()); }

// How a line may end before a piece: not at all, with the piece's colour
// change on the next line, or with it at the end of this one (so that
// DoorWriteLn's restore of a plain colour is shorter than a bright one).
enum class Cut : uint8_t { None, ColourAfter, ColourBefore };

bool MayCutBefore(const Piece& piece) { return piece.row > 1 && piece.col > 1; }

// The text a line cut before `piece` starts with: the cursor-forward back to
// the piece's column (taking in a cursor-forward piece), then the piece.
std::string ContinuationOf(const Piece& piece, bool withColour) {
    if (piece.skipped > 0) return CursorForward(piece.col - 1 + piece.skipped);
    return CursorForward(piece.col - 1) + (withColour ? piece.colour : std::string()) + piece.text;
}

// Cuts the stream into lines of at most kMaxLine characters where the bytes
// on the caller's line, DoorWriteLn's own included, come to the fewest. The
// stream is the same either way; only the places of the cuts are chosen.
std::vector<std::string> CutIntoLines(const std::vector<Piece>& pieces) {
    constexpr int kUp = static_cast<int>(kCursorUp.size());
    size_t m = pieces.size();
    // rest[len]: the fewest bytes from piece t to the end when the line being
    // written holds len characters (next: the same from piece t + 1);
    // cut[t][len]: how that is done.
    std::array<int, kMaxLine + 1> rest, next;
    std::vector<std::array<Cut, kMaxLine + 1>> cut(m);
    uint8_t finalAttr = m ? pieces.back().attr : kStartAttr;
    for (int len = 0; len <= kMaxLine; ++len)
        rest[len] = len + kUp <= kMaxLine ? kUp + LineEndCost(finalAttr) : INT_MAX;
    for (size_t t = m; t-- > 0;) {
        next = rest;
        const Piece& piece = pieces[t];
        uint8_t before = t ? pieces[t - 1].attr : kStartAttr;
        bool mayCut = MayCutBefore(piece);
        int own = static_cast<int>(piece.colour.size() + piece.text.size());
        int colour = static_cast<int>(piece.colour.size());
        int withColour = static_cast<int>(ContinuationOf(piece, true).size());
        int withoutColour = static_cast<int>(ContinuationOf(piece, false).size());
        int endBefore = LineEndCost(before), endAfter = LineEndCost(piece.attr);
        for (int len = 0; len <= kMaxLine; ++len) {
            int& best = rest[len];
            Cut& how = cut[t][len];
            best = INT_MAX;
            how = Cut::None;
            auto consider = [&](int cost, int nextLen, Cut way) {
                if (nextLen > kMaxLine || next[nextLen] == INT_MAX || cost + next[nextLen] >= best) return;
                best = cost + next[nextLen];
                how = way;
            };
            consider(own, len + own, Cut::None);
            if (!mayCut) continue;
            if (len + kUp <= kMaxLine) consider(kUp + endBefore + withColour, withColour, Cut::ColourAfter);
            if (colour > 0 && len + colour + kUp <= kMaxLine)
                consider(colour + kUp + endAfter + withoutColour, withoutColour, Cut::ColourBefore);
        }
    }

    std::vector<std::string> lines;
    std::string current;
    for (size_t t = 0; t < m; ++t) {
        const Piece& piece = pieces[t];
        switch (cut[t][current.size()]) {
        case Cut::None: current += piece.colour + piece.text; break;
        case Cut::ColourAfter:
            lines.push_back(current + std::string(kCursorUp));
            current = ContinuationOf(piece, true);
            break;
        case Cut::ColourBefore:
            lines.push_back(current + piece.colour + std::string(kCursorUp));
            current = ContinuationOf(piece, false);
            break;
        }
    }
    lines.push_back(current + std::string(kCursorUp));
    return lines;
}

void ShowBlankMessageRow(int row) { ShowAt(49, row, 15, 1, std::string(kMessageWidth, ' ')); }

}  // namespace

const std::vector<std::string>& BoardLines() {
    if (Board.lines.empty()) {
        Picture p{};
        BuildNumberGrid(p);
        BuildPanel(p);
        Board.lines = CutIntoLines(EncodeStream(p));
    }
    return Board.lines;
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
