#include "door/console.h"

#include <poll.h>

#include <cerrno>
#include <string>
#include <vector>

#include "door/caller.h"
#include "door/link.h"
#include "door/sysop.h"
#include "door/termination.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

struct ConsoleState {
    std::string sequence;  // escape sequence collected so far
    int savedCol = 1, savedRow = 1;
};

ConsoleState C;

constexpr char kEsc = 27;
constexpr size_t kMaxSequence = 255;

// PC colour bits 0-2 to the ANSI colour index; the swap of blue and red (and
// cyan and brown) is its own inverse, so the table maps back as well.
const int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void MoveBy(int dCol, int dRow) { ScreenGotoXY(ScreenWhereX() + dCol, ScreenWhereY() + dRow); }

void ApplyGraphicRendition(int n) {
    uint8_t a = ScreenAttr();
    if (n == 0) a = 7;
    else if (n == 1) a |= 0x08;
    else if (n == 5) a |= 0x80;
    else if (n >= 30 && n <= 37) a = static_cast<uint8_t>((a & ~0x07) | kAnsiIndex[n - 30]);
    else if (n >= 40 && n <= 47) a = static_cast<uint8_t>((a & ~0x70) | (kAnsiIndex[n - 40] << 4));
    ScreenSetAttr(a);
}

// Numbers of a parameter text; an empty field reads as 0. `endsWithSeparator`
// tells a "5;" from a "5".
std::vector<int> ParseParameters(const std::string& params, bool& endsWithSeparator) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
            any = false;
        } else {
            if (value < 100000) value = value * 10 + (c - '0');
            any = true;
        }
    }
    endsWithSeparator = !params.empty() && params.back() == ';';
    if (any || !endsWithSeparator) numbers.push_back(value);
    return numbers;
}

void ActOnSequence(const std::string& params, char final) {
    bool trailing = false;
    std::vector<int> n = ParseParameters(params, trailing);
    int first = n.empty() ? 0 : n[0];
    switch (final) {
    case 'A': MoveBy(0, -first); break;
    case 'B': MoveBy(0, first); break;
    case 'C': MoveBy(first, 0); break;
    case 'D': MoveBy(-first, 0); break;
    case 'H':
    case 'F':
        if (n.size() >= 2) ScreenGotoXY(n[1], n[0]);
        else if (!trailing) ScreenGotoXY(1, first);
        break;
    case 'J':
        if (first == 2) ScreenClearWindow();
        break;
    case 'm':
        for (int v : n) ApplyGraphicRendition(v);
        break;
    default: break;
    }
}

void InterpretPlain(uint8_t c) {
    switch (c) {
    case 0: return;
    case 8:
    case 127:
        if (ScreenWhereX() == 1) return;
        ScreenPutChar(8);
        ScreenPutChar(' ');
        ScreenPutChar(8);
        return;
    case 9:
        do ScreenPutChar(' ');
        while ((ScreenWhereX() - 1) % 8 != 0);
        return;
    case 12: ScreenClearWindow(); return;
    case kEsc: C.sequence.assign(1, kEsc); return;
    default: ScreenPutChar(c);
    }
}

void InterpretChar(uint8_t c) {
    std::string& s = C.sequence;
    if (s.empty()) {
        InterpretPlain(c);
    } else if (s.size() == 1) {
        if (c == '[') {
            s += '[';
            return;
        }
        ScreenPutChar(kEsc);
        if (c == kEsc) return;  // the new ESC keeps the sequence open
        s.clear();
        ScreenPutChar(c);
    } else if (s.size() == 2) {
        s.clear();
        switch (c) {
        case 'A': MoveBy(0, -1); break;
        case 'B': MoveBy(0, 1); break;
        case 'C': MoveBy(1, 0); break;
        case 'D': MoveBy(-1, 0); break;
        case 'H':
        case 'F': ScreenGotoXY(1, 1); break;
        case 'K': ScreenClearEol(); break;
        case 's':
            C.savedCol = ScreenWhereX();
            C.savedRow = ScreenWhereY();
            break;
        case 'u': ScreenGotoXY(C.savedCol, C.savedRow); break;
        default:
            if (c >= '0' && c <= '9') s = std::string{kEsc, '[', static_cast<char>(c)};
            break;
        }
    } else if ((c >= '0' && c <= '9') || c == ';') {
        if (s.size() < kMaxSequence) s += static_cast<char>(c);
    } else {
        std::string params = s.substr(2);
        s.clear();
        ActOnSequence(params, static_cast<char>(c));
    }
}

void SendToCaller(std::string_view text) {
    if (CallerIsRemote()) LinkSend(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Waits on the local keyboard and (optionally) the caller's line.
void PollInputs(bool local, bool link, int ms) {
    TermShow();
    struct pollfd fds[2];
    int n = 0;
    if (local && TermInputFd() >= 0) fds[n++] = {TermInputFd(), POLLIN, 0};
    if (link && LinkPollFd() >= 0) fds[n++] = {LinkPollFd(), POLLIN, 0};
    poll(fds, n, ms);
}

[[noreturn]] void EndWithMessage(const char* message, bool pause) {
    DoorGotoXY(1, 23);
    DoorSetColor(14, 0);
    DoorWriteLn("");
    DoorWriteLn(message);
    TermShow();
    if (pause) SleepMs(1000);
    EndProgram(0);
}

[[noreturn]] void CarrierLost() { EndWithMessage("Loss of Carrier Detected!  Returning to BBS!", false); }

}  // namespace

void LocalInterpret(std::string_view text) {
    for (char c : text) InterpretChar(static_cast<uint8_t>(c));
}

void ConsoleReset() { C = ConsoleState{}; }

void DoorCheckSignals() {
    if (TerminationRunning()) return;
    int sig = PendingSignal;
    if (sig != 0) {
        PendingSignal = 0;
        EndProgram(0);  // hang-up is carrier loss; SIGTERM is the sysop's quit
    }
    if (TermGone()) EndProgram(0);
}

void DoorWaitInput(int ms) {
    DoorCheckSignals();
    if (TermKeyWaiting() || (CallerIsRemote() && LinkCharReady())) return;
    PollInputs(true, CallerIsRemote(), ms);
}

void DoorWrite(std::string_view text) {
    DoorCheckSignals();
    LocalInterpret(text);
    SendToCaller(text);
    TermShow();
}

void DoorWriteLn(std::string_view text) {
    DoorWrite(text);
    uint8_t attr = ScreenAttr();
    DoorSetColor(7, 0);
    LocalInterpret("\r\n");
    SendToCaller("\r\n");
    DoorSetColor(attr & 0x0F, attr >> 4);
    TermShow();
}

void DoorBell() {
    if (CallerIsRemote()) {
        SendToCaller("\a");
    } else {
        ScreenPutChar(7);
        TermShow();
    }
}

std::string ColorSequence(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x80) s += ";5";
    if (attr & 0x08) s += ";1";
    s += ";3" + std::to_string(kAnsiIndex[attr & 7]);
    s += ";4" + std::to_string(kAnsiIndex[(attr >> 4) & 7]);
    s += "m";
    return s;
}

void DoorSetColor(int foreground, int background) {
    if (!CallerInfo.AnsiEnabled) return;
    DoorWrite(ColorSequence(static_cast<uint8_t>((foreground & 0x0F) + 16 * (background & 0x0F))));
}

int DoorForeground() { return ScreenAttr() & 0x0F; }
int DoorBackground() { return ScreenAttr() >> 4; }

void DoorClearScreen() {
    DoorWrite(CallerInfo.AnsiEnabled ? kAnsiClear : "\x0c");
    DoorStatusLine(false);
}

void DoorGotoXY(int col, int row) {
    if (!CallerInfo.AnsiEnabled) return;
    DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

bool DoorKeyPressed() {
    DoorCheckSignals();
    return TermKeyWaiting() || (CallerIsRemote() && LinkCharReady());
}

int DoorReadKey() {
    for (;;) {
        long idleStart = SecondsSinceMidnight();
        int idleMinutes = 0;
        DoorStatusLine(false);
        bool remote = CallerIsRemote();
        if (remote && !LinkCarrier()) CarrierLost();
        for (;;) {
            DoorCheckSignals();
            if (TermKeyWaiting() || (remote && LinkCharReady())) break;
            // A hang-up is noticed here too, so a caller who is gone never
            // keeps the node busy until the idle limit.
            if (remote && !LinkCarrier()) CarrierLost();
            long idle = SecondsSinceMidnight() - idleStart;
            if (idle < 0) idle += 86400;
            if (idle > 60) {
                DoorStatusLine(false);
                idleStart = SecondsSinceMidnight();
                if (++idleMinutes >= 3) EndWithMessage("Keyboard input time has expired!", true);
            }
            if (TimeLeft() < 1) EndWithMessage("Sorry, your time has expired!", true);
            PollInputs(true, remote, 1000);
        }
        if (TermKeyWaiting()) {
            int key = SysopKey();
            if (key != 0) return key;
            if (remote && !LinkCarrier()) CarrierLost();
            continue;
        }
        return LinkReadChar();
    }
}

std::string DoorReadLine() {
    std::string line;
    for (;;) {
        int c = DoorReadKey();
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                DoorWrite("\b");
            }
        } else if (c == 13) {
            DoorWriteLn("");
            return line;
        } else {
            if (line.size() < 255) line += static_cast<char>(c);
            DoorWrite(std::string(1, static_cast<char>(c)));
        }
    }
}

int WaitSerialChar(int seconds) {
    // 18 ticks a second of a clock that ticks 18.2 times a second.
    int64_t deadline = MonotonicMs() + static_cast<int64_t>(seconds) * 18 * 10000 / 182;
    for (;;) {
        DoorCheckSignals();
        if (!LinkCarrier()) EndProgram(0);
        if (LinkCharReady()) return LinkReadChar();
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) return -1;
        PollInputs(false, true, static_cast<int>(left < 250 ? left : 250));
    }
}

namespace {

// Remote only: sends the query and swallows the answer when its first
// character is `answer`.
bool QueryTerminal(const std::string& query, char answer) {
    while (LinkCarrier() && LinkCharReady()) LinkFlushInput();
    DoorWrite(query);
    int c = WaitSerialChar(CallerInfo.BaudRate < 2400 ? 6 : 3);
    if (c != static_cast<unsigned char>(answer)) return false;
    while (WaitSerialChar(1) != -1) {
    }
    return true;
}

}  // namespace

bool DoorDetectAnsi() {
    if (!CallerIsRemote()) return true;
    return QueryTerminal("\x1b[6n\b \b\b \b\b \b\b \b", kEsc);
}

bool DoorDetectRip() {
    if (!CallerIsRemote()) return false;
    return QueryTerminal("\x1b[!\b \b\b \b\b \b", 'R');
}

int ElapsedMinutes() {
    long start = StartTime.hour * 3600L + StartTime.minute * 60L + StartTime.second;
    long d = SecondsSinceMidnight() - start;
    if (d < 0) d += 86400;
    return static_cast<int>(d / 60);
}

int TimeLeft() { return CallerInfo.TimeLimit - ElapsedMinutes(); }

void SaveScreen(int left, int top, int right, int bottom, uint8_t* buffer) {
    ScreenSave(left, top, right, bottom, buffer);
}

void RestoreScreen(int left, int top, int right, int bottom, const uint8_t* buffer) {
    ScreenRestore(left, top, right, bottom, buffer);
    TermShow();
}
