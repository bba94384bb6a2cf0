#include "door/input.h"

#include "door/caller.h"
#include "door/link.h"
#include "door/output.h"
#include "door/signals.h"
#include "door/status.h"
#include "door/sysop.h"
#include "door/wait.h"
#include "platform/clock.h"
#include "platform/terminal.h"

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
        if (remote && !LinkCarrier()) DoorCarrierLost();
        for (;;) {
            DoorCheckSignals();
            if (TermKeyWaiting() || (remote && LinkCharReady())) break;
            // A hang-up is noticed here too, so a caller who is gone never
            // keeps the node busy until the idle limit.
            if (remote && !LinkCarrier()) DoorCarrierLost();
            long idle = SecondsSinceMidnight() - idleStart;
            if (idle < 0) idle += 86400;
            if (idle > 60) {
                DoorStatusLine(false);
                idleStart = SecondsSinceMidnight();
                if (++idleMinutes >= 3) DoorEndWithMessage("Keyboard input time has expired!", true);
            }
            if (TimeLeft() < 1) DoorEndWithMessage("Sorry, your time has expired!", true);
            DoorPollInputs(true, remote, 1000);
        }
        if (TermKeyWaiting()) {
            int key = SysopKey();
            if (key != 0) return key;
            if (remote && !LinkCarrier()) DoorCarrierLost();
            continue;
        }
        return LinkReadChar();
    }
}

std::string DoorEditLine(int (*nextKey)()) {
    std::string line;
    for (;;) {
        int c = nextKey();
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

std::string DoorReadLine() { return DoorEditLine(DoorReadKey); }
