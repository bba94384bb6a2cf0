// The Keno board as its two tables describe it, cell by cell, for checking
// what a screen shows after the board is drawn.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace board_picture {

// Cells that Build never sets, such as those of column 46, keep these defaults and are expected to
// be blanks on black.
struct Expected {
    uint8_t ch = ' ';
    int fg = -1;  // -1: a blank whose foreground does not show
    int bg = 0;
};

using Board = std::array<std::array<Expected, 80>, 23>;

// Takes screen coordinates that count from 1, column first, and turns them into indexes from 0,
// row first. The column must be 1 to 80 and the row 1 to 23, as the array access does not check.
inline void Set(Board& b, int col, int row, uint8_t ch, int fg, int bg) { b[row - 1][col - 1] = {ch, fg, bg}; }

// The last column is included.
inline void Span(Board& b, int row, int first, int last, uint8_t ch, int fg, int bg) {
    for (int c = first; c <= last; ++c) Set(b, c, row, ch, fg, bg);
}

inline void Text(Board& b, int row, int col, const std::string& text, int fg, int bg) {
    for (size_t i = 0; i < text.size(); ++i) Set(b, col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), fg, bg);
}

// The key letter is the second character, after the bracket, so the text must have at least two
// characters. It is recoloured after Text has written the whole string.
inline void Legend(Board& b, int row, int col, const std::string& text) {
    Text(b, row, col, text, 14, 3);
    Set(b, col + 1, row, static_cast<uint8_t>(text[1]), 15, 3);
}

// Later writes replace earlier ones, so lines and fills come before the corners, labels and fields
// that lie on them.
inline Board Build() {
    Board b{};
    // Number grid, columns 1-45.
    Set(b, 1, 1, 219, 11, 3);
    Span(b, 1, 2, 44, 223, 11, 3);
    Set(b, 45, 1, 219, 11, 3);
    for (int row = 2; row <= 22; ++row) {
        Set(b, 1, row, 219, 11, 3);
        Set(b, 45, row, 219, 11, 3);
        Set(b, 2, row, 222, 11, 3);
        Set(b, 44, row, 221, 11, 3);
        for (int col = 3; col <= 43; col += 5) {
            bool ruleRow = row % 2 == 0;
            Set(b, col, row, ruleRow ? 250 : 179, ruleRow ? 4 : 8, 0);
            // Nine dividers enclose eight cells, so nothing follows the last one at column 43.
            if (col == 43) continue;
            if (ruleRow) {
                Span(b, row, col + 1, col + 4, 196, 8, 0);
            } else {
                // Row 13, column 8 gives (13 - 3) / 2 * 8 = 40, plus (8 - 3) / 5 = 1, plus 1,
                // which is 42. Number rows are the odd ones from 3 to 21.
                int number = (row - 3) / 2 * 8 + (col - 3) / 5 + 1;
                // Padding to two characters gives a cell of exactly four columns, the space
                // between two dividers.
                std::string cell = number < 10 ? " " + std::to_string(number) : std::to_string(number);
                Text(b, row, col + 1, " " + cell + " ", 9, 0);
            }
        }
    }
    Span(b, 23, 1, 45, 223, 11, 3);

    // Panel, columns 46-80.
    Span(b, 1, 49, 78, 196, 4, 0);
    Set(b, 49, 1, 218, 4, 0);
    Set(b, 78, 1, 191, 4, 0);
    const std::pair<int, char> letters[] = {{56, 'Z'}, {58, 'A'}, {60, 'V'}, {65, 'K'}, {67, 'e'}, {69, 'n'}, {71, 'o'}};
    for (auto [col, letter] : letters) Set(b, col, 1, static_cast<uint8_t>(letter), 9, 0);
    for (int row = 3; row <= 21; ++row) Span(b, row, 49, 78, ' ', -1, 3);
    for (int row = 2; row <= 22; ++row) {
        // Character 222 fills the right half of a cell. With the colours swapped at column 80, the
        // panel starts and ends in the middle of a column.
        Set(b, 47, row, 222, 3, 0);
        Set(b, 80, row, 222, 0, 3);
    }
    Set(b, 48, 2, 218, 11, 3);
    Span(b, 2, 49, 78, 196, 11, 3);
    // The top and left edges are light cyan, the right and bottom ones black, which makes the
    // panel look raised.
    Set(b, 79, 2, 191, 0, 3);
    for (int row = 3; row <= 21; ++row) {
        Set(b, 48, row, 179, 11, 3);
        Set(b, 79, row, 179, 0, 3);
    }
    Set(b, 48, 22, 192, 11, 3);
    Span(b, 22, 49, 78, 196, 0, 3);
    Set(b, 79, 22, 217, 0, 3);
    Text(b, 3, 50, "Game #:", 11, 3);
    Text(b, 3, 64, "Play Day:", 11, 3);
    Text(b, 5, 53, "Money", 11, 3);
    Text(b, 5, 65, "Cost per Game", 11, 3);
    // A field is a blue strip with a black shadow: half blocks at its right end, and a row below
    // moved one column to the right.
    Span(b, 6, 49, 61, ' ', -1, 1);
    Set(b, 62, 6, 220, 0, 3);
    Span(b, 6, 66, 77, ' ', -1, 1);
    Set(b, 78, 6, 220, 0, 3);
    Span(b, 7, 50, 62, 223, 0, 3);
    Span(b, 7, 67, 78, 223, 0, 3);
    Text(b, 8, 60, "Messages", 11, 3);
    for (int row = 9; row <= 14; ++row) {
        Span(b, row, 49, 77, ' ', -1, 1);
        // The first row has only a lower half block, so the shadow starts half a row below the top
        // of the message area.
        Set(b, 78, row, row == 9 ? 220 : 219, 0, 3);
    }
    Span(b, 15, 50, 78, 223, 0, 3);
    Legend(b, 16, 59, "[8]=Up");
    Legend(b, 17, 53, "[4]=Left");
    Legend(b, 17, 63, "[6]=Right");
    Legend(b, 18, 59, "[2]=Down");
    Legend(b, 19, 49, "[Q]uit");
    Legend(b, 19, 64, "[I]nstructions");
    Legend(b, 20, 49, "[H]igh Scores");
    Legend(b, 20, 64, "[R]edraw Screen");
    Legend(b, 21, 49, "[C]omputer pick numbers");
    Set(b, 49, 23, 192, 4, 0);
    Set(b, 78, 23, 217, 4, 0);
    return b;
}

// Row 23, columns 50-77: the credits line is the program's own text, so a
// check only asks that words are dark grey and separators red on black.
inline bool CreditsCellOk(uint8_t ch, int fg, int bg) {
    // A blank fails too, so the credits must fill the whole stretch without a gap.
    if (bg != 0 || ch == ' ') return false;
    return ch == 196 ? fg == 4 : fg == 8;
}

// Renders an expected cell and a seen one for failure messages.
inline std::string Describe(uint8_t ch, int fg, int bg) {
    return "char " + std::to_string(ch) + " " + std::to_string(fg) + " on " + std::to_string(bg);
}

}  // namespace board_picture
