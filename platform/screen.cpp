/*
 * Holds the text screen as one shared state object: cells, window, cursor, attribute, dirty bits
 * and a bell count. Writers change cells and mark the rows they touched; the presenter later
 * collects those marks and the bells, and taking them clears them. Window and cursor are stored in
 * absolute 1-based positions and converted to window-relative ones only where a caller passes or
 * asks for them. Nothing here locks, so the functions must not run on several threads at once.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace {

struct ScreenState {
    ScreenCell cells[kScreenRows][kScreenCols];
    ScreenCell foldedStatus[kScreenCols];
    int winLeft = 1, winTop = 1, winRight = kScreenCols, winBottom = kScreenRows;
    // Kept inside the window by every function that moves it or the window, so ScreenPutChar can
    // index the cells without a check.
    int col = 1, row = 1;  // absolute
    uint8_t attr = 7;
    uint32_t dirty = 0;
    int bells = 0;
};

ScreenState Screen = [] {
    ScreenState s;
    for (auto& r : s.cells)
        for (auto& c : r) c = {' ', 7};
    for (auto& c : s.foldedStatus) c = {' ', 7};
    // Bits 0-24 stand for the rows and bit 25 for the folded status, so the first take reports
    // everything as changed.
    s.dirty = ((1u << kScreenRows) - 1) | kFoldedStatusDirty;
    return s;
}();

// Row 1 sets bit 0. The row must be 1 to 25: 26 would set the folded status bit instead.
void MarkRow(int row) { Screen.dirty |= 1u << (row - 1); }

void ClearRect(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) Screen.cells[r - 1][c - 1] = {' ', Screen.attr};
        MarkRow(r);
    }
}

void LineFeed() {
    if (Screen.row < Screen.winBottom) {
        ++Screen.row;
    } else {
        // The cursor stays on the bottom row while the text moves up; the column is kept in either
        // case.
        ScreenScrollUp();
    }
}

// A rectangle reaching past the screen is cut to it: the snapshot buffer
// holds the screen and no more.
bool ClipToScreen(int& left, int& top, int& right, int& bottom) {
    // Columns -3 to 5 become 1 to 5, while 82 to 90 become 82 to 80, which is empty and gives
    // false.
    left = std::max(left, 1), top = std::max(top, 1);
    right = std::min(right, kScreenCols), bottom = std::min(bottom, kScreenRows);
    return left <= right && top <= bottom;
}

}  // namespace

void ScreenReset() {
    // Set before ClearRect, which fills with the current attribute.
    Screen.attr = 7;
    Screen.winLeft = 1, Screen.winTop = 1, Screen.winRight = kScreenCols, Screen.winBottom = kScreenRows;
    ClearRect(1, 1, kScreenCols, kScreenRows);
    for (ScreenCell& c : Screen.foldedStatus) c = {' ', 7};
    Screen.dirty |= kFoldedStatusDirty;
    Screen.col = 1, Screen.row = 1;
}

void ScreenSetWindow(int left, int top, int right, int bottom) {
    // A bad rectangle leaves both the old window and the cursor as they were.
    if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right || top > bottom)
        return;
    Screen.winLeft = left, Screen.winTop = top, Screen.winRight = right, Screen.winBottom = bottom;
    Screen.col = left, Screen.row = top;
}

void ScreenGetWindow(int& left, int& top, int& right, int& bottom) {
    left = Screen.winLeft, top = Screen.winTop, right = Screen.winRight, bottom = Screen.winBottom;
}

void ScreenGotoXY(int col, int row) {
    // In a window over columns 10 to 20, col 11 gives 20 and is accepted; col 12 gives 21 and is
    // ignored.
    int c = Screen.winLeft + col - 1, r = Screen.winTop + row - 1;
    if (col < 1 || row < 1 || c > Screen.winRight || r > Screen.winBottom) return;
    Screen.col = c, Screen.row = r;
}

int ScreenWhereX() { return Screen.col - Screen.winLeft + 1; }
int ScreenWhereY() { return Screen.row - Screen.winTop + 1; }
int ScreenCursorCol() { return Screen.col; }
int ScreenCursorRow() { return Screen.row; }

void ScreenSetAttr(uint8_t attr) { Screen.attr = attr; }
uint8_t ScreenAttr() { return Screen.attr; }

void ScreenPutChar(uint8_t ch) {
    switch (ch) {
    case 7:
        ++Screen.bells;
        return;
    case 8:
        if (Screen.col > Screen.winLeft) --Screen.col;
        return;
    case 10:
        LineFeed();
        return;
    case 13:
        Screen.col = Screen.winLeft;
        return;
    default:
        Screen.cells[Screen.row - 1][Screen.col - 1] = {ch, Screen.attr};
        MarkRow(Screen.row);
        if (Screen.col < Screen.winRight) {
            ++Screen.col;
        } else {
            Screen.col = Screen.winLeft;
            // The wrap happens at once, so a character stored in the window's bottom right cell
            // scrolls the window.
            LineFeed();
        }
    }
}

void ScreenClearWindow() {
    ClearRect(Screen.winLeft, Screen.winTop, Screen.winRight, Screen.winBottom);
    Screen.col = Screen.winLeft, Screen.row = Screen.winTop;
}

void ScreenClearEol() { 
    for (int c = Screen.col; c <= Screen.winRight; ++c) Screen.cells[Screen.row - 1][c - 1] = {' ', Screen.attr};
    MarkRow(Screen.row);
}

void ScreenScrollUp() {
    for (int r = Screen.winTop; r < Screen.winBottom; ++r) {
        // winRight, being 1-based, is also the 0-based index just past the last column copied.
        // Going from the top down, each row is read before it is overwritten.
        std::copy(&Screen.cells[r][Screen.winLeft - 1], &Screen.cells[r][Screen.winRight],
                  &Screen.cells[r - 1][Screen.winLeft - 1]);
        MarkRow(r);
    }
    for (int c = Screen.winLeft; c <= Screen.winRight; ++c)
        Screen.cells[Screen.winBottom - 1][c - 1] = {' ', Screen.attr};
    MarkRow(Screen.winBottom);
}

ScreenCell ScreenCellAt(int col, int row) {
    if (col < 1 || row < 1 || col > kScreenCols || row > kScreenRows) return {' ', 7};
    return Screen.cells[row - 1][col - 1];
}

void ScreenSetCell(int col, int row, ScreenCell cell) {
    if (col < 1 || row < 1 || col > kScreenCols || row > kScreenRows) return;
    Screen.cells[row - 1][col - 1] = cell;
    MarkRow(row);
}

void ScreenSetFoldedStatus(int col, ScreenCell cell) {
    if (col < 1 || col > kScreenCols) return;
    Screen.foldedStatus[col - 1] = cell;
    Screen.dirty |= kFoldedStatusDirty;
}

ScreenCell ScreenFoldedStatusAt(int col) {
    if (col < 1 || col > kScreenCols) return {' ', 7};
    return Screen.foldedStatus[col - 1];
}

void ScreenSave(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!ClipToScreen(left, top, right, bottom)) return;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            // Offsets count from the screen's corner, not the rectangle's: cell (3, 2) is at 164
            // even in a small save, so the buffer should have kSnapshotBytes.
            uint8_t* p = buffer + 160 * (r - 1) + 2 * (c - 1);
            p[0] = Screen.cells[r - 1][c - 1].ch;
            p[1] = Screen.cells[r - 1][c - 1].attr;
        }
}

void ScreenRestore(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!ClipToScreen(left, top, right, bottom)) return;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const uint8_t* p = buffer + 160 * (r - 1) + 2 * (c - 1);
            Screen.cells[r - 1][c - 1] = {p[0], p[1]};
        }
        MarkRow(r);
    }
}

uint32_t ScreenTakeDirtyRows() {
    uint32_t d = Screen.dirty;
    Screen.dirty = 0;
    return d;
}

int ScreenTakeBells() {
    int b = Screen.bells;
    Screen.bells = 0;
    return b;
}
