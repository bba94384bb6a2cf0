// Waiting for input from either end, and the ends a wait can come to: the
// caller hung up, the time is used up, no key came for three minutes. Every
// wait blocks in poll for at most a second, so signals and the clock are
// looked at in time and nothing spins.
#pragma once
#include <cstdint>

// Blocks until a local key or (for a remote caller) a received byte may be
// waiting, a signal arrives or `ms` pass. Shows the local screen first.
void DoorWaitInput(int ms);
// The same without the checks first: polls the local keyboard and/or the
// caller's line.
void DoorPollInputs(bool local, bool link, int ms);
// Sleeps `ms` (less when a signal arrives), keeping the sysop console served.
void DoorSleep(int ms);
// Remote only: true when a received character is waiting before the
// monotonic time `untilMs` (MonotonicMs) has passed, false when it passed
// first. Ends the program (exit 0, no message) when carrier drops.
bool WaitSerialCharReady(int64_t untilMs);

// The message on row 23 in yellow after an empty line, an optional second's
// pause, then the end (exit 0).
[[noreturn]] void DoorEndWithMessage(const char* message, bool pause);
[[noreturn]] void DoorCarrierLost();
