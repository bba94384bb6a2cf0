/*
 * Wraps the host's time calls, turning their fields into calendar numbers and whole milliseconds.
 */
#include "platform/clock.h"

#include <ctime>
#include <cerrno>

LocalDateTime NowLocal() {
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday + 1};
}

int64_t MonotonicMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool SleepMs(int ms) {
    if (ms <= 0) return true;
    // The remainder becomes nanoseconds below one second, as nanosleep requires: 1500 ms is 1 s
    // and 500000000 ns.
    struct timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    return nanosleep(&ts, nullptr) == 0 || errno != EINTR;
}
