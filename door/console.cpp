#include "door/console.h"

#include <poll.h>

#include <cerrno>
#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/link.h"
#include "door/signals.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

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
