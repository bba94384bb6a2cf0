// The host clock: the local date and time (what the game shows, logs and
// keeps), a monotonic clock, and waits that block instead of spinning.
#pragma once
#include <cstdint>

struct LocalDateTime {
    int year;     // four digits
    int month;    // 1..12
    int day;      // 1..31
    int hour, minute, second;
    int weekday;  // 1 = Sunday .. 7 = Saturday
};

LocalDateTime NowLocal();
// Milliseconds of the monotonic clock, which no one sets: what the time on,
// the time left and idle times count on.
int64_t MonotonicMs();
// Sleeps; returns early (false) when a signal arrived.
bool SleepMs(int ms);
