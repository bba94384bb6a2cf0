#include "door/signals.h"

#include "platform/fatal.h"
#include "platform/terminal.h"

volatile sig_atomic_t PendingSignal = 0;

namespace {

struct SignalsState {
    bool terminationRunning = false;
};

SignalsState Signals;

}  // namespace

void DoorCheckSignals() {
    if (Signals.terminationRunning) return;
    int sig = PendingSignal;
    if (sig != 0) {
        PendingSignal = 0;
        EndProgram(0);  // hang-up is carrier loss; SIGTERM is the sysop's quit
    }
    if (TermGone()) EndProgram(0);
}

bool TerminationRunning() { return Signals.terminationRunning; }

void SetTerminationRunning(bool running) { Signals.terminationRunning = running; }
