// The local screen model read back as text, for unit tests of what the door
// and the game showed there.
#pragma once
#include <string>

#include "platform/screen.h"

// The CP437 bytes of one row, columns `from` to `to`, blanks kept.
inline std::string RowText(int row, int from = 1, int to = kScreenCols) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ScreenCellAt(c, row).ch);
    return s;
}

// Every row, each followed by a line feed, so no text is found across rows.
inline std::string ScreenText() {
    std::string s;
    for (int r = 1; r <= kScreenRows; ++r) s += RowText(r) + '\n';
    return s;
}
