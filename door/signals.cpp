/*
 * Turns a pending signal or a lost terminal into an orderly end, giving the console its reason
 * before EndProgram. DoorCheckSignals does nothing while termination is marked as running.
 */
#include "door/signals.h"

#include <string>

#include "door/console.h"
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
        // Cleared before ending because the serial link's WaitForRoom gives up while it is set,
        // which would cut closing output short.
        PendingSignal = 0;
        ConsoleSetEndReason(sig == SIGHUP ? "The caller hung up."
                                          : "The door was asked to end (signal " + std::to_string(sig) + ").");
        EndProgram(0);  // hang-up is carrier loss; SIGTERM is the sysop's quit
    }
    if (TermGone()) {
        ConsoleSetEndReason("The sysop's terminal went away.");
        EndProgram(0);
    }
}

bool TerminationRunning() { return Signals.terminationRunning; }

void SetTerminationRunning(bool running) { Signals.terminationRunning = running; }
