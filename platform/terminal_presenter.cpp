// The presenter: the screen model drawn on the sysop's terminal through
// ncursesw, with the PC's glyphs (a CP437 table of our own) and its sixteen
// colours, as far as the terminal has them. Without a terminal ncurses can
// drive it stays headless.
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminal_internal.h"

TerminalState Terminal;

namespace {

constexpr int kMaxBellsPerShow = 3;
constexpr uint8_t kNoticeAttr = 0x4F;  // white on red

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey) to the curses colour.
const short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool LocaleIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// ncurses needs a UTF-8 character type to show the CP437 glyphs. Only the
// character type is touched, so number formatting stays as it was.
void SelectUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (LocaleIsUtf8()) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr && LocaleIsUtf8()) return;
}

// The terminal description must exist and address the cursor, or there is
// nothing to draw the model on (TERM=dumb, an unknown TERM).
bool TerminalCanDraw() {
    int err = 0;
    if (setupterm(nullptr, Terminal.outFd, &err) != OK || err != 1) return false;
    bool ok = TermValidString(tigetstr("cup"));
    del_curterm(cur_term);
    return ok;
}

void BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        wchar_t wc = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
        if (wcwidth(wc) != 1) wc = (b >= 32 && b < 127) ? static_cast<wchar_t>(b) : L'?';
        Terminal.glyph[b][0] = wc;
        Terminal.glyph[b][1] = 0;
    }
}

void BuildColours() {
    Terminal.mode = ColourMode::kMono;
    if (has_colors() && start_color() == OK && COLORS >= 8) {
        if (COLORS >= 16 && COLOR_PAIRS > 128) Terminal.mode = ColourMode::kSixteen;
        else if (COLOR_PAIRS > 64) Terminal.mode = ColourMode::kEight;
        else if (COLOR_PAIRS == 64 && assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK)
            Terminal.mode = ColourMode::kEightDefault;
    }
    if (Terminal.mode == ColourMode::kSixteen) {
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + bg * 16 + fg), static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                          kCursesColour[bg]);
    } else if (Terminal.mode == ColourMode::kEight) {
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                init_pair(static_cast<short>(1 + bg * 8 + fg), kCursesColour[fg], kCursesColour[bg]);
    } else if (Terminal.mode == ColourMode::kEightDefault) {
        // Pair 0 is the terminal's default, taken as light grey on black.
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (bg * 8 + (fg ^ 7) != 0)
                    init_pair(static_cast<short>(bg * 8 + (fg ^ 7)), kCursesColour[fg], kCursesColour[bg]);
    }
    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = (a >> 4) & 7;
        attr_t at = (a & 0x80) ? A_BLINK : A_NORMAL;
        short pair = 0;
        switch (Terminal.mode) {
        case ColourMode::kSixteen: pair = static_cast<short>(1 + bg * 16 + fg); break;
        case ColourMode::kEight: pair = static_cast<short>(1 + bg * 8 + (fg & 7)); break;
        case ColourMode::kEightDefault: pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7)); break;
        case ColourMode::kMono:
            if (bg != 0) at |= A_REVERSE;
            break;
        }
        if (Terminal.mode != ColourMode::kSixteen && (fg & 8)) at |= A_BOLD;
        Terminal.cellAttrs[a] = at;
        Terminal.cellPair[a] = pair;
    }
}

// The model's 80 x 25 on a terminal of another size: the game's rows as far
// as they fit, and the status line as its two rows on 25 rows or more, else
// folded into the terminal's last row.
struct Layout {
    int gameRows;   // model rows 1..gameRows, on the same terminal rows
    int foldedRow;  // terminal row of the folded status line; 0 for the two rows
};

Layout CurrentLayout() {
    if (LINES >= kScreenRows) return {kScreenRows, 0};
    return {std::clamp(LINES - 1, 0, kScreenRows - 2), std::max(LINES, 1)};
}

// Too small for the game's rows and one row of status.
bool TooSmall() { return COLS < kScreenCols || LINES < kScreenRows - 1; }

void DrawCells(int termRow, const ScreenCell* cells) {
    int width = std::min(COLS, kScreenCols);
    cchar_t line[kScreenCols];
    for (int c = 0; c < width; ++c)
        setcchar(&line[c], Terminal.glyph[cells[c].ch], Terminal.cellAttrs[cells[c].attr],
                 Terminal.cellPair[cells[c].attr], nullptr);
    mvwadd_wchnstr(stdscr, termRow - 1, 0, line, width);
}

void DrawRow(int row) {
    if (row > CurrentLayout().gameRows) return;
    ScreenCell cells[kScreenCols];
    for (int c = 0; c < kScreenCols; ++c) cells[c] = ScreenCellAt(c + 1, row);
    DrawCells(row, cells);
}

void DrawFoldedStatus() {
    int row = CurrentLayout().foldedRow;
    if (row == 0) return;
    ScreenCell cells[kScreenCols];
    for (int c = 0; c < kScreenCols; ++c) cells[c] = ScreenFoldedStatusAt(c + 1);
    DrawCells(row, cells);
}

// Kept on the last row of the game shown (at most row 23) for as long as
// the terminal is too small; ncurses sends it once, as it sends only what
// changed.
void DrawTooSmallNotice() {
    if (!TooSmall()) return;
    char text[kScreenCols + 1];
    std::snprintf(text, sizeof text, "Terminal too small (%d x %d, needs %d x %d): the game goes on for the caller",
                  COLS, LINES, kScreenCols, kScreenRows - 1);
    ScreenCell cells[kScreenCols];
    for (int c = 0; c < kScreenCols; ++c) cells[c] = {' ', kNoticeAttr};
    for (int c = 0; text[c] != '\0' && c < kScreenCols; ++c) cells[c].ch = static_cast<uint8_t>(text[c]);
    DrawCells(std::clamp(CurrentLayout().gameRows, 1, kScreenRows - 2), cells);
}

void PlaceCursor() {
    int row = std::clamp(ScreenCursorRow() - 1, 0, std::max(LINES - 1, 0));
    int col = std::clamp(ScreenCursorCol() - 1, 0, std::max(COLS - 1, 0));
    wmove(stdscr, row, col);
}

}  // namespace

bool TermDrawable() { return Terminal.active && !Terminal.suspended && !Terminal.gone; }

void TermRedrawEverything() {
    ScreenTakeDirtyRows();
    werase(stdscr);
    for (int r = 1; r <= kScreenRows; ++r) DrawRow(r);
    DrawFoldedStatus();
    DrawTooSmallNotice();
    PlaceCursor();
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
}

void TermFollowWindowSize() {
    if (!Terminal.resized) return;
    Terminal.resized = 0;
    struct winsize ws {};
    if (ioctl(Terminal.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    TermRedrawEverything();
}

bool TermStart() {
    if (Terminal.tried) return Terminal.active;
    Terminal.tried = true;
    Terminal.inFd = STDIN_FILENO;
    Terminal.outFd = STDOUT_FILENO;
    if (!isatty(Terminal.inFd) || !isatty(Terminal.outFd)) return false;
    if (tcgetattr(Terminal.inFd, &Terminal.saved) != 0) return false;
    SelectUtf8Locale();
    if (!TerminalCanDraw()) return false;

    TermInstallGuard();
    Terminal.screen = newterm(nullptr, stdout, stdin);
    if (Terminal.screen == nullptr) {
        tcsetattr(Terminal.inFd, TCSANOW, &Terminal.saved);
        return false;
    }
    set_term(Terminal.screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    set_escdelay(25);
    BuildGlyphs();
    BuildColours();
    TermBuildKeyTable();
    TermBuildRestoreSequences();
    Terminal.active = 1;
    if (!Terminal.cursorVisible) curs_set(0);
    TermRedrawEverything();
    return true;
}

bool TermActive() { return Terminal.active; }

bool TermSizeAtLeast(int cols, int rows) { return Terminal.active && COLS >= cols && LINES >= rows; }

void TermShow() {
    if (!TermDrawable()) return;
    TermFollowWindowSize();
    uint32_t dirty = ScreenTakeDirtyRows();
    for (int r = 1; r <= kScreenRows; ++r)
        if (dirty & (1u << (r - 1))) DrawRow(r);
    if (dirty & kFoldedStatusDirty) DrawFoldedStatus();
    DrawTooSmallNotice();
    PlaceCursor();
    wnoutrefresh(stdscr);
    doupdate();
    int bells = std::min(ScreenTakeBells(), kMaxBellsPerShow);
    for (int i = 0; i < bells; ++i) beep();
}

void TermRedrawAll() {
    if (TermDrawable()) TermRedrawEverything();
}

void TermCursorVisible(bool visible) {
    Terminal.cursorVisible = visible;
    if (TermDrawable()) curs_set(visible ? 1 : 0);
}

void TermSuspend() {
    if (!TermDrawable()) return;
    def_prog_mode();
    endwin();
    Terminal.suspended = true;
}

void TermResume() {
    if (!Terminal.active || !Terminal.suspended) return;
    Terminal.suspended = false;
    reset_prog_mode();
    curs_set(Terminal.cursorVisible ? 1 : 0);
    Terminal.resized = 1;  // the child may have seen another window size
    TermFollowWindowSize();
}
