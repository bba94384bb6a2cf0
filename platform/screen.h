// The local text screen: 80 x 25 cells of a CP437 byte and an attribute byte,
// with a window, a cursor and the PC's teletype behaviour. This model is the
// local screen; the terminal presenter only shows it.
#pragma once
#include <cstdint>

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kSnapshotBytes = kScreenCols * kScreenRows * 2;  // 4000

struct ScreenCell {
    uint8_t ch;
    uint8_t attr;
};

// Whole screen blank in attribute 7, window the full screen, cursor home.
void ScreenReset();

// Window in absolute 1-based cells. Positions below are window-relative
// unless named otherwise.
void ScreenSetWindow(int left, int top, int right, int bottom);
void ScreenGetWindow(int& left, int& top, int& right, int& bottom);

// Moves outside the window are ignored.
void ScreenGotoXY(int col, int row);
int ScreenWhereX();
int ScreenWhereY();
// Absolute cursor position.
int ScreenCursorCol();
int ScreenCursorRow();

void ScreenSetAttr(uint8_t attr);
uint8_t ScreenAttr();

// Teletype writing: 7 rings the bell, 8 moves left (not past column 1 of the
// window), 10 moves down scrolling the window at its bottom, 13 returns to the
// window's first column; anything else is stored at the cursor, which then
// advances and wraps after the window's last column.
void ScreenPutChar(uint8_t ch);

void ScreenClearWindow();  // blanks in the current attribute, cursor home
void ScreenClearEol();     // from the cursor to the window's right edge
void ScreenScrollUp();     // window up one row, blank bottom row

ScreenCell ScreenCellAt(int col, int row);  // absolute
void ScreenSetCell(int col, int row, ScreenCell cell);  // absolute

// Snapshot layout: cell (x, y) at 160 * (y - 1) + 2 * (x - 1), char then attr.
void ScreenSave(int left, int top, int right, int bottom, uint8_t* buffer);
void ScreenRestore(int left, int top, int right, int bottom, const uint8_t* buffer);

// The status line folded into one row, for a terminal of fewer than 25
// rows: the program writes it beside rows 24-25 and the presenter shows it
// in their place. It is no part of the 80 x 25 screen or its snapshots.
void ScreenSetFoldedStatus(int col, ScreenCell cell);
ScreenCell ScreenFoldedStatusAt(int col);
constexpr uint32_t kFoldedStatusDirty = 1u << kScreenRows;

// For the presenter: rows changed since the last call (bit r-1 for row r,
// kFoldedStatusDirty for the folded status row), and bells rung since the
// last call.
uint32_t ScreenTakeDirtyRows();
int ScreenTakeBells();
