// The sysop's terminal through ncursesw: the screen model is drawn with the
// PC's glyphs and colours, keys come back as PC key codes.
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace {

enum class ColourMode { kMono, kEight, kEightDefault, kSixteen };

constexpr size_t kMaxQueuedKeys = 1024;  // like the serial buffer: the newest key is dropped
constexpr int kMaxBellsPerShow = 3;
constexpr int kPrivateKeyBase = 0x4000;  // our own key codes, far above ncurses' extended ones

struct KeyCode {
    int code;
    uint8_t scan;
};

struct TerminalState {
    bool tried = false;
    bool guardInstalled = false;
    volatile sig_atomic_t active = 0;
    bool suspended = false;
    bool gone = false;
    bool mouseOn = false;
    bool cursorVisible = true;
    SCREEN* screen = nullptr;
    int inFd = -1;
    int outFd = -1;
    struct termios saved {};
    // Written once before the signal guard can need it, read by the handler.
    char restoreSeq[256] = {};
    size_t restoreLen = 0;
    char mouseOffSeq[64] = {};
    size_t mouseOffLen = 0;
    volatile sig_atomic_t resized = 0;
    ColourMode mode = ColourMode::kMono;
    wchar_t glyph[256][2] = {};
    attr_t cellAttrs[256] = {};
    short cellPair[256] = {};
    std::vector<KeyCode> keyCodes;  // ncurses key code to PC scan code
    std::deque<PcKey> keys;
    int pendingScan = -1;  // second byte of an extended key in the byte stream
};

TerminalState Terminal;

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey) to the curses colour.
const short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// ---- the restore guard ----

bool ValidString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

void AppendSeq(char* buffer, size_t room, size_t& length, const char* s) {
    if (!ValidString(s)) return;
    size_t n = std::strlen(s);
    if (length + n >= room) return;
    std::memcpy(buffer + length, s, n);
    length += n;
}

void WriteFully(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void OnGuardSignal(int sig) {
    int savedErrno = errno;
    TermRestoreFromSignal();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = savedErrno;
}

void OnWindowChange(int) { Terminal.resized = 1; }

bool SignalIsDefault(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

void InstallHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait wakes and the caller redraws or ends
    sigaction(sig, &sa, nullptr);
}

// Signals someone else already handles (zavkeno's own handlers) call TermStop
// themselves; only the ones left at their default get the guard.
void InstallGuard() {
    if (Terminal.guardInstalled) return;
    Terminal.guardInstalled = true;
    std::atexit(TermStop);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGINT, SIGTERM, SIGHUP})
        if (SignalIsDefault(sig)) InstallHandler(sig, OnGuardSignal);
    if (SignalIsDefault(SIGWINCH)) InstallHandler(SIGWINCH, OnWindowChange);
}

void BuildRestoreSequences() {
    Terminal.restoreLen = 0;
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("sgr0"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("cnorm"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("rmkx"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, tigetstr("rmcup"));
    AppendSeq(Terminal.restoreSeq, sizeof Terminal.restoreSeq, Terminal.restoreLen, "\r\n");
    Terminal.mouseOffLen = 0;
    if (ValidString(tigetstr("kmous")))
        AppendSeq(Terminal.mouseOffSeq, sizeof Terminal.mouseOffSeq, Terminal.mouseOffLen, "\033[?1006l\033[?1003l\033[?1002l\033[?1000l");
}

// ---- start-up ----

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
    bool ok = ValidString(tigetstr("cup"));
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

// Keys whose sequences some terminal descriptions leave out or spell another
// way; added only where they clash with nothing the description defines.
struct AlternateKey {
    const char* seq;
    int code;
};

const AlternateKey kAlternateKeys[] = {
    {"\033[Z", KEY_BTAB},    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},
    {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},
    {"\033OF", KEY_END},     {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)},
    {"\033[24~", KEY_F(12)}, {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},
};

const KeyCode kFixedKeys[] = {
    {KEY_F(1), kScanF1},     {KEY_F(2), kScanF2},     {KEY_F(3), kScanF3},      {KEY_F(4), kScanF4},
    {KEY_F(5), kScanF5},     {KEY_F(6), kScanF6},     {KEY_F(7), kScanF7},      {KEY_F(8), kScanF8},
    {KEY_F(9), kScanF9},     {KEY_F(10), kScanF10},   {KEY_F(11), 0x85},        {KEY_F(12), 0x86},
    {KEY_HOME, kScanHome},   {KEY_A1, kScanHome},     {KEY_FIND, kScanHome},    {KEY_UP, kScanUp},
    {KEY_PPAGE, kScanPgUp},  {KEY_A3, kScanPgUp},     {KEY_LEFT, kScanLeft},    {KEY_B2, 0x4C},
    {KEY_RIGHT, kScanRight}, {KEY_END, kScanEnd},     {KEY_C1, kScanEnd},       {KEY_SELECT, kScanEnd},
    {KEY_DOWN, kScanDown},   {KEY_NPAGE, kScanPgDn},  {KEY_C3, kScanPgDn},      {KEY_IC, kScanIns},
    {KEY_DC, kScanDel},      {KEY_BTAB, kScanShiftTab},
};

// Control-modified keys have no fixed ncurses code: they are found through
// their terminfo names, and their xterm sequences are accepted as well.
struct ModifiedKey {
    const char* capName;
    const char* seqs[2];
    uint8_t scan;
};

const ModifiedKey kModifiedKeys[] = {
    {"kLFT5", {"\033[1;5D", "\033Od"}, kScanCtrlLeft},
    {"kRIT5", {"\033[1;5C", "\033Oc"}, kScanCtrlRight},
    {"kHOM5", {"\033[1;5H", nullptr}, 0x77},
    {"kEND5", {"\033[1;5F", nullptr}, 0x75},
    {"kPRV5", {"\033[5;5~", nullptr}, 0x84},
    {"kNXT5", {"\033[6;5~", nullptr}, 0x76},
};

void MapKeyCode(int code, uint8_t scan) {
    for (const KeyCode& k : Terminal.keyCodes)
        if (k.code == code) return;
    Terminal.keyCodes.push_back({code, scan});
}

// Needs keypad() on: ncurses loads the terminal's key table then.
void BuildKeyTable() {
    Terminal.keyCodes.clear();
    define_key("\033[Z", KEY_BTAB);
    for (const AlternateKey& k : kAlternateKeys)
        if (key_defined(k.seq) == 0) define_key(k.seq, k.code);
    for (const KeyCode& k : kFixedKeys) MapKeyCode(k.code, k.scan);
    int nextPrivate = kPrivateKeyBase;
    for (const ModifiedKey& k : kModifiedKeys) {
        const char* fromTerminfo = tigetstr(k.capName);
        if (ValidString(fromTerminfo)) {
            int code = key_defined(fromTerminfo);
            if (code > 0) MapKeyCode(code, k.scan);
        }
        for (const char* seq : k.seqs) {
            if (seq == nullptr) continue;
            int code = key_defined(seq);
            if (code == 0) {
                code = nextPrivate++;
                define_key(seq, code);
            }
            if (code > 0) MapKeyCode(code, k.scan);
        }
    }
}

// ---- drawing ----

bool Drawable() { return Terminal.active && !Terminal.suspended && !Terminal.gone; }

void DrawRow(int row) {
    if (row > LINES) return;
    int width = std::min(COLS, kScreenCols);
    cchar_t line[kScreenCols];
    for (int c = 0; c < width; ++c) {
        ScreenCell cell = ScreenCellAt(c + 1, row);
        setcchar(&line[c], Terminal.glyph[cell.ch], Terminal.cellAttrs[cell.attr], Terminal.cellPair[cell.attr], nullptr);
    }
    mvwadd_wchnstr(stdscr, row - 1, 0, line, width);
}

void PlaceCursor() {
    int row = std::clamp(ScreenCursorRow() - 1, 0, std::max(LINES - 1, 0));
    int col = std::clamp(ScreenCursorCol() - 1, 0, std::max(COLS - 1, 0));
    wmove(stdscr, row, col);
}

void RedrawEverything() {
    ScreenTakeDirtyRows();
    werase(stdscr);
    for (int r = 1; r <= kScreenRows; ++r) DrawRow(r);
    PlaceCursor();
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
}

void FollowWindowSize() {
    if (!Terminal.resized) return;
    Terminal.resized = 0;
    struct winsize ws {};
    if (ioctl(Terminal.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    RedrawEverything();
}

// ---- keys ----

void MarkGone() {
    Terminal.gone = true;
    Terminal.keys.clear();
    Terminal.pendingScan = -1;
}

void Queue(PcKey key) {
    if (Terminal.keys.size() < kMaxQueuedKeys) Terminal.keys.push_back(key);
}

void QueueChar(uint8_t ch) { Queue(PcKey{ch, 0, 0, 0}); }
void QueueScan(uint8_t scan) { Queue(PcKey{0, scan, 0, 0}); }

// Alt+letter or Alt+digit as the PC's keyboard reports it; 0 for none.
uint8_t AltScan(wint_t ch) {
    static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t kRowScan[] = {0x10, 0x1E, 0x2C};
    if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
    if (ch >= 'a' && ch <= 'z')
        for (int i = 0; i < 3; ++i)
            if (const char* p = std::strchr(kRows[i], static_cast<char>(ch)))
                return static_cast<uint8_t>(kRowScan[i] + (p - kRows[i]));
    if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x78 + (ch - '1'));
    if (ch == '0') return 0x81;
    return 0;
}

void DecodeChar(wint_t ch) {
    switch (ch) {
    case 0: QueueScan(0x03); return;  // Ctrl-@ (a plain 0 would start an extended key)
    case 127:
    case 8: QueueChar(8); return;
    default: break;
    }
    if (ch < 128) {
        QueueChar(static_cast<uint8_t>(ch));
        return;
    }
    // Typed text beyond ASCII: its CP437 byte, when CP437 has the glyph
    // among its characters (not among the control glyphs).
    int b = UnicodeToCp437(static_cast<char32_t>(ch));
    if (b >= 128) QueueChar(static_cast<uint8_t>(b));
}

void DecodeMouse() {
    MEVENT ev{};
    if (getmouse(&ev) != OK) return;
    // A click counts when the button comes up: press and release may reach
    // ncurses as one event or as two.
    const mmask_t kLeft = BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
    const mmask_t kRight = BUTTON3_RELEASED | BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED;
    if (ev.bstate & kLeft) Queue(PcKey{0, kScanMouseLeft, ev.x + 1, ev.y + 1});
    else if (ev.bstate & kRight) Queue(PcKey{0, kScanMouseRight, ev.x + 1, ev.y + 1});
    else if (ev.bstate & REPORT_MOUSE_POSITION) Queue(PcKey{0, kScanMouseMove, ev.x + 1, ev.y + 1});
}

void DecodeKeyCode(int code) {
    switch (code) {
    case KEY_ENTER: QueueChar(13); return;
    case KEY_BACKSPACE: QueueChar(8); return;
    case KEY_MOUSE: DecodeMouse(); return;
    case KEY_RESIZE: RedrawEverything(); return;
    default: break;
    }
    for (const KeyCode& k : Terminal.keyCodes)
        if (k.code == code) {
            QueueScan(k.scan);
            return;
        }
}

// Reads until ncurses has nothing left. An ESC followed at once by a letter
// is Alt+letter (ncurses hands over both within ESCDELAY); an ESC with
// nothing behind it is the ESC key.
void ReadAllKeys() {
    bool escPending = false;
    for (;;) {
        wint_t wc = 0;
        int r = wget_wch(stdscr, &wc);
        if (r == ERR) break;
        if (escPending) {
            escPending = false;
            if (r == OK) {
                if (uint8_t alt = AltScan(wc)) {
                    QueueScan(alt);
                    continue;
                }
            }
            QueueChar(27);
        }
        if (r == KEY_CODE_YES) {
            DecodeKeyCode(static_cast<int>(wc));
        } else if (wc == 27) {
            escPending = true;
        } else {
            DecodeChar(wc);
        }
    }
    if (escPending) QueueChar(27);
}

// Whether the keyboard has bytes; notices a terminal that went away.
bool InputReady() {
    if (!Drawable()) return false;
    struct pollfd p {Terminal.inFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        MarkGone();
        return false;
    }
    if (!(p.revents & POLLIN)) return false;
    int pending = 0;
    if (ioctl(Terminal.inFd, FIONREAD, &pending) == 0 && pending == 0) {  // readable yet empty: end of input
        MarkGone();
        return false;
    }
    return true;
}

}  // namespace

bool TermStart() {
    if (Terminal.tried) return Terminal.active;
    Terminal.tried = true;
    Terminal.inFd = STDIN_FILENO;
    Terminal.outFd = STDOUT_FILENO;
    if (!isatty(Terminal.inFd) || !isatty(Terminal.outFd)) return false;
    if (tcgetattr(Terminal.inFd, &Terminal.saved) != 0) return false;
    SelectUtf8Locale();
    if (!TerminalCanDraw()) return false;

    InstallGuard();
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
    BuildKeyTable();
    BuildRestoreSequences();
    Terminal.active = 1;
    if (!Terminal.cursorVisible) curs_set(0);
    RedrawEverything();
    return true;
}

void TermStop() {
    if (!Terminal.active) return;
    Terminal.active = 0;
    if (!Terminal.suspended) {
        if (Terminal.mouseOn) mousemask(0, nullptr);
        endwin();
    }
    Terminal.mouseOn = false;
    Terminal.suspended = false;
    // The screen is not freed: TermStop may run inside a crash handler, and
    // the presenter does not start twice.
    tcsetattr(Terminal.inFd, TCSANOW, &Terminal.saved);
    Terminal.keys.clear();
    Terminal.pendingScan = -1;
}

bool TermActive() { return Terminal.active; }

// Only async-signal-safe calls: it runs inside a crash handler.
void TermRestoreFromSignal() {
    if (!Terminal.active) return;
    Terminal.active = 0;
    if (Terminal.mouseOn) WriteFully(Terminal.outFd, Terminal.mouseOffSeq, Terminal.mouseOffLen);
    WriteFully(Terminal.outFd, Terminal.restoreSeq, Terminal.restoreLen);
    tcsetattr(Terminal.inFd, TCSANOW, &Terminal.saved);
}

bool TermSizeAtLeast(int cols, int rows) { return Terminal.active && COLS >= cols && LINES >= rows; }

void TermShow() {
    if (!Drawable()) return;
    FollowWindowSize();
    uint32_t dirty = ScreenTakeDirtyRows();
    for (int r = 1; r <= kScreenRows; ++r)
        if (dirty & (1u << (r - 1))) DrawRow(r);
    PlaceCursor();
    wnoutrefresh(stdscr);
    doupdate();
    int bells = std::min(ScreenTakeBells(), kMaxBellsPerShow);
    for (int i = 0; i < bells; ++i) beep();
}

void TermRedrawAll() {
    if (Drawable()) RedrawEverything();
}

void TermCursorVisible(bool visible) {
    Terminal.cursorVisible = visible;
    if (Drawable()) curs_set(visible ? 1 : 0);
}

int TermInputFd() { return Drawable() ? Terminal.inFd : -1; }

bool TermKeyWaiting() {
    // Waits that only look for keys (the setup form) follow a resize here.
    if (Drawable()) FollowWindowSize();
    if (InputReady()) ReadAllKeys();
    return !Terminal.keys.empty();
}

bool TermTakeKey(PcKey& key) {
    if (Terminal.keys.empty()) TermKeyWaiting();
    if (Terminal.keys.empty()) return false;
    key = Terminal.keys.front();
    Terminal.keys.pop_front();
    return true;
}

int TermReadKeyByte() {
    if (Terminal.pendingScan >= 0) {
        int scan = Terminal.pendingScan;
        Terminal.pendingScan = -1;
        return scan;
    }
    PcKey key{};
    // A mouse click has no place in the door's byte stream.
    do {
        if (!TermTakeKey(key)) return -1;
    } while (key.scan >= kScanMouseMove);
    if (key.scan == 0) return key.ch;
    Terminal.pendingScan = key.scan;
    return 0;
}

void TermEnableMouse(bool on) {
    if (!Drawable() || on == Terminal.mouseOn) return;
    Terminal.mouseOn = on;
    if (on) {
        mouseinterval(0);
        mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                      BUTTON1_TRIPLE_CLICKED | BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON3_CLICKED |
                      BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED | REPORT_MOUSE_POSITION,
                  nullptr);
        // Pointer movement without a button needs the terminal's any-event
        // tracking, which the terminal description does not switch on.
        if (Terminal.mouseOffLen > 0) WriteFully(Terminal.outFd, "\033[?1003h", 8);
    } else {
        if (Terminal.mouseOffLen > 0) WriteFully(Terminal.outFd, "\033[?1003l", 8);
        mousemask(0, nullptr);
    }
}

bool TermGone() {
    if (Drawable() && !Terminal.gone) InputReady();
    return Terminal.gone;
}

void TermSuspend() {
    if (!Drawable()) return;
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
    FollowWindowSize();
}
