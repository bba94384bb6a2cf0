/*
 * Keeps the caller's record and the call clock in globals, and derives the minutes used and left
 * from them on each request.
 */
#include "door/caller.h"

#include "platform/clock.h"
#include "platform/cp437.h"

CallerInfoRecord CallerInfo;
int16_t ComPort = 0;
int64_t StartTime = 0;
int16_t Multitasker = 0;

std::string CutText(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

std::string CleanName(const std::string& text) { return CutText(WithoutControlBytes(text)); }

void CallerReset() {
    CallerInfo = CallerInfoRecord{};
    ComPort = 0;
    CallerStartClock();
    Multitasker = 0;
}

bool CallerIsRemote() { return CallerInfo.BaudRate != 0; }

void CallerStartClock() { StartTime = MonotonicMs(); }

int ElapsedMinutes() { return static_cast<int>((MonotonicMs() - StartTime) / 60000); }

// Not held at zero: a limit of 60 after 75 minutes gives -15.
int TimeLeft() { return CallerInfo.TimeLimit - ElapsedMinutes(); }
