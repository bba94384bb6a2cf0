// What asks the door to end from outside its own flow: a hang-up or a
// termination signal (their handlers, installed with the termination chain,
// only set PendingSignal) and the sysop's terminal going away. Every wait
// checks, so the end comes within a second.
#pragma once
#include <csignal>

// The signal that asked for the end, 0 when none did.
extern volatile sig_atomic_t PendingSignal;

// Ends the program (exit 0) when a hang-up or termination signal arrived, or
// the sysop's terminal is gone; nothing while the termination chain runs.
void DoorCheckSignals();

// True while the termination chain runs: nothing may end the program again then.
bool TerminationRunning();
void SetTerminationRunning(bool running);
