#include "door/caller.h"

#include "platform/clock.h"
#include "platform/cp437.h"

CallerInfoRecord CallerInfo;
int16_t ComPort = 0;
DoorTime StartTime{0, 0, 0};
int16_t Multitasker = 0;

std::string CutText(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

std::string CleanName(const std::string& text) { return CutText(WithoutControlBytes(text)); }

void CallerReset() {
    CallerInfo = CallerInfoRecord{};
    ComPort = 0;
    StartTime = {0, 0, 0};
    Multitasker = 0;
}

bool CallerIsRemote() { return CallerInfo.BaudRate != 0; }

void CallerStartClock() {
    LocalDateTime now = NowLocal();
    StartTime = {static_cast<int16_t>(now.hour), static_cast<int16_t>(now.minute), static_cast<int16_t>(now.second)};
}

int ElapsedMinutes() {
    long start = StartTime.hour * 3600L + StartTime.minute * 60L + StartTime.second;
    long d = SecondsSinceMidnight() - start;
    if (d < 0) d += 86400;
    return static_cast<int>(d / 60);
}

int TimeLeft() { return CallerInfo.TimeLimit - ElapsedMinutes(); }
