#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace {

struct ScreenState {
    ScreenCell cells[kScreenRows][kScreenCols];
    int winLeft = 1, winTop = 1, winRight = kScreenCols, winBottom = kScreenRows;
    int col = 1, row = 1;  // absolute
    uint8_t attr = 7;
    uint32_t dirty = 0;
    int bells = 0;
};

ScreenState S = [] {
    ScreenState s;
    for (auto& r : s.cells)
        for (auto& c : r) c = {' ', 7};
    s.dirty = (1u << kScreenRows) - 1;
    return s;
}();

void MarkRow(int row) { S.dirty |= 1u << (row - 1); }

void ClearRect(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) S.cells[r - 1][c - 1] = {' ', S.attr};
        MarkRow(r);
    }
}

void LineFeed() {
    if (S.row < S.winBottom) {
        ++S.row;
    } else {
        ScreenScrollUp();
    }
}

// A rectangle reaching past the screen is cut to it: the snapshot buffer
// holds the screen and no more.
bool ClipToScreen(int& left, int& top, int& right, int& bottom) {
    left = std::max(left, 1), top = std::max(top, 1);
    right = std::min(right, kScreenCols), bottom = std::min(bottom, kScreenRows);
    return left <= right && top <= bottom;
}

}  // namespace

void ScreenReset() {
    S.attr = 7;
    S.winLeft = 1, S.winTop = 1, S.winRight = kScreenCols, S.winBottom = kScreenRows;
    ClearRect(1, 1, kScreenCols, kScreenRows);
    S.col = 1, S.row = 1;
}

void ScreenSetWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right || top > bottom)
        return;
    S.winLeft = left, S.winTop = top, S.winRight = right, S.winBottom = bottom;
    S.col = left, S.row = top;
}

void ScreenGetWindow(int& left, int& top, int& right, int& bottom) {
    left = S.winLeft, top = S.winTop, right = S.winRight, bottom = S.winBottom;
}

void ScreenGotoXY(int col, int row) {
    int c = S.winLeft + col - 1, r = S.winTop + row - 1;
    if (col < 1 || row < 1 || c > S.winRight || r > S.winBottom) return;
    S.col = c, S.row = r;
}

int ScreenWhereX() { return S.col - S.winLeft + 1; }
int ScreenWhereY() { return S.row - S.winTop + 1; }
int ScreenCursorCol() { return S.col; }
int ScreenCursorRow() { return S.row; }

void ScreenSetAttr(uint8_t attr) { S.attr = attr; }
uint8_t ScreenAttr() { return S.attr; }

void ScreenPutChar(uint8_t ch) {
    switch (ch) {
    case 7:
        ++S.bells;
        return;
    case 8:
        if (S.col > S.winLeft) --S.col;
        return;
    case 10:
        LineFeed();
        return;
    case 13:
        S.col = S.winLeft;
        return;
    default:
        S.cells[S.row - 1][S.col - 1] = {ch, S.attr};
        MarkRow(S.row);
        if (S.col < S.winRight) {
            ++S.col;
        } else {
            S.col = S.winLeft;
            LineFeed();
        }
    }
}

void ScreenClearWindow() {
    ClearRect(S.winLeft, S.winTop, S.winRight, S.winBottom);
    S.col = S.winLeft, S.row = S.winTop;
}

void ScreenClearEol() { 
    for (int c = S.col; c <= S.winRight; ++c) S.cells[S.row - 1][c - 1] = {' ', S.attr};
    MarkRow(S.row);
}

void ScreenScrollUp() {
    for (int r = S.winTop; r < S.winBottom; ++r) {
        std::copy(&S.cells[r][S.winLeft - 1], &S.cells[r][S.winRight], &S.cells[r - 1][S.winLeft - 1]);
        MarkRow(r);
    }
    for (int c = S.winLeft; c <= S.winRight; ++c) S.cells[S.winBottom - 1][c - 1] = {' ', S.attr};
    MarkRow(S.winBottom);
}

ScreenCell ScreenCellAt(int col, int row) {
    if (col < 1 || row < 1 || col > kScreenCols || row > kScreenRows) return {' ', 7};
    return S.cells[row - 1][col - 1];
}

void ScreenSetCell(int col, int row, ScreenCell cell) {
    if (col < 1 || row < 1 || col > kScreenCols || row > kScreenRows) return;
    S.cells[row - 1][col - 1] = cell;
    MarkRow(row);
}

void ScreenSave(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!ClipToScreen(left, top, right, bottom)) return;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            uint8_t* p = buffer + 160 * (r - 1) + 2 * (c - 1);
            p[0] = S.cells[r - 1][c - 1].ch;
            p[1] = S.cells[r - 1][c - 1].attr;
        }
}

void ScreenRestore(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!ClipToScreen(left, top, right, bottom)) return;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const uint8_t* p = buffer + 160 * (r - 1) + 2 * (c - 1);
            S.cells[r - 1][c - 1] = {p[0], p[1]};
        }
        MarkRow(r);
    }
}

uint32_t ScreenTakeDirtyRows() {
    uint32_t d = S.dirty;
    S.dirty = 0;
    return d;
}

int ScreenTakeBells() {
    int b = S.bells;
    S.bells = 0;
    return b;
}
