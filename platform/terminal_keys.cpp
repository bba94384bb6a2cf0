// Local keys: ncurses' key codes and characters decoded into the PC's key
// codes (an ordinary character, or an extended key's scan code), queued,
// and handed out as PcKey or as the door kit's byte stream.
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>

#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/terminal_internal.h"

namespace {

constexpr size_t kMaxQueuedKeys = 1024;  // like the serial buffer: the newest key is dropped

constexpr int kPrivateKeyBase = 0x4000;  // our own key codes, far above ncurses' extended ones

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

void MarkGone() {
    Terminal.gone = true;
    TermForgetKeys();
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
    case KEY_RESIZE: TermRedrawEverything(); return;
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
            // ESC O opens an application-mode cursor key whose last byte is
            // still on its way (past ESCDELAY), so it is no Alt+Shift+O.
            if (r == OK && wc != 'O') {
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
    if (!TermDrawable()) return false;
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

// Needs keypad() on: ncurses loads the terminal's key table then.
void TermBuildKeyTable() {
    Terminal.keyCodes.clear();
    define_key("\033[Z", KEY_BTAB);
    for (const AlternateKey& k : kAlternateKeys)
        if (key_defined(k.seq) == 0) define_key(k.seq, k.code);
    for (const KeyCode& k : kFixedKeys) MapKeyCode(k.code, k.scan);
    int nextPrivate = kPrivateKeyBase;
    for (const ModifiedKey& k : kModifiedKeys) {
        const char* fromTerminfo = tigetstr(k.capName);
        if (TermValidString(fromTerminfo)) {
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

void TermForgetKeys() {
    Terminal.keys.clear();
    Terminal.pendingScan = -1;
}

int TermInputFd() { return TermDrawable() ? Terminal.inFd : -1; }

bool TermKeyWaiting() {
    // Waits that only look for keys (the setup form) follow a resize here.
    if (TermDrawable()) TermFollowWindowSize();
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
    if (!TermDrawable() || on == Terminal.mouseOn) return;
    Terminal.mouseOn = on;
    if (on) {
        mouseinterval(0);
        mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                      BUTTON1_TRIPLE_CLICKED | BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON3_CLICKED |
                      BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED | REPORT_MOUSE_POSITION,
                  nullptr);
        // Pointer movement without a button needs the terminal's any-event
        // tracking, which the terminal description does not switch on.
        if (Terminal.mouseOffLen > 0) WriteAll(Terminal.outFd, "\033[?1003h", 8);
    } else {
        if (Terminal.mouseOffLen > 0) WriteAll(Terminal.outFd, "\033[?1003l", 8);
        mousemask(0, nullptr);
    }
}

bool TermGone() {
    if (TermDrawable() && !Terminal.gone) InputReady();
    return Terminal.gone;
}
