/*
 * Every wait here goes through one poll, which first shows pending screen output and afterwards
 * serves the console, so the watcher is looked after even during a plain sleep. The poll does not
 * say what woke it; callers test keys, carrier, signals and time again themselves.
 */
#include "door/wait.h"

#include <poll.h>

#include <cstdint>

#include "door/caller.h"
#include "door/console.h"
#include "door/link.h"
#include "door/output.h"
#include "door/signals.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/terminal.h"

void DoorPollInputs(bool local, bool link, int ms) {
    TermShow();
    ConsoleFlush();
    struct pollfd fds[2 + kConsolePollFds];
    int n = 0;
    if (local && TermInputFd() >= 0) fds[n++] = {TermInputFd(), POLLIN, 0};
    if (link && LinkPollFd() >= 0) fds[n++] = {LinkPollFd(), POLLIN, 0};
    // The watcher's keys are local keys; its connection and the socket are
    // served in every wait, at no cost while nothing happens.
    n += ConsolePollFds(fds + n);
    // The result is not needed: timeout, input and an interrupting signal all lead to the same
    // service call.
    poll(fds, n, ms);
    ConsoleService();
}

void DoorWaitInput(int ms) {
    DoorCheckSignals();
    if (LocalKeyWaiting() || (CallerIsRemote() && LinkCharReady())) return;
    DoorPollInputs(true, CallerIsRemote(), ms);
}

void DoorSleep(int ms) {
    int64_t end = MonotonicMs() + ms;
    // Console traffic can end a poll early, so the rest is worked out anew: woken after 300 of
    // 1000 ms, it waits another 700.
    for (int64_t left = ms; left > 0; left = end - MonotonicMs()) {
        DoorPollInputs(false, false, static_cast<int>(left));
        if (PendingSignal != 0) return;
    }
}

// A ready character wins over an expired deadline, but a lost carrier comes before both.
bool WaitSerialCharReady(int64_t untilMs) {
    for (;;) {
        DoorCheckSignals();
        if (!LinkCarrier()) {
            ConsoleSetEndReason("The caller hung up.");
            EndProgram(0);
        }
        if (LinkCharReady()) return true;
        int64_t left = untilMs - MonotonicMs();
        if (left <= 0) return false;
        // Slices of at most 250 ms keep the carrier check frequent: 600 ms are waited as 250, 250
        // and 100.
        DoorPollInputs(false, true, static_cast<int>(left < 250 ? left : 250));
    }
}

void DoorEndWithMessage(const char* message, bool pause) {
    DoorGotoXY(1, 23);
    DoorSetColor(14, 0);
    DoorWriteLn("");
    DoorWriteLn(message);
    TermShow();
    ConsoleSetEndReason(message);
    if (pause) DoorSleep(1000);
    EndProgram(0);
}

void DoorCarrierLost() { DoorEndWithMessage("Loss of Carrier Detected!  Returning to BBS!", false); }
