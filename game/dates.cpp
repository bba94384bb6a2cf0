/*
 * Turns the local clock into MM/DD/YY text, reads numbers back out of such text by fixed character
 * position, and does calendar arithmetic on plain year, month and day values. The three field
 * readers share TwoDigitsAt and replace its -1 with a fallback, so short or malformed text gives a
 * usable number. The weekday is derived from the day number.
 */
#include "game/dates.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"

namespace {

constexpr int16_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string DateTextOf(int year, int month, int day) {
    char buf[16];
    // The remainders keep non-negative fields at two digits, which holds the slashes at offsets 2
    // and 5 where the field readers expect them.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", month % 100, day % 100, year % 100);
    return buf;
}

std::string DateText() {
    LocalDateTime now = NowLocal();
    return DateTextOf(now.year, now.month, now.day);
}

namespace {

// The two digits at `at` as a number, -1 when they are not digits.
int TwoDigitsAt(const std::string& text, size_t at) {
    if (text.size() < at + 2) return -1;
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

int16_t DayOfDateText(const std::string& dateText) {
    return static_cast<int16_t>(std::max(TwoDigitsAt(dateText, 3), 0));
}

int16_t MonthOfDateText(const std::string& dateText) {
    return static_cast<int16_t>(std::max(TwoDigitsAt(dateText, 0), 0));
}

int16_t YearOfDateText(const std::string& dateText, int nowYear) {
    int yy = TwoDigitsAt(dateText, 6);
    if (yy < 0) return static_cast<int16_t>(nowYear);
    // Puts YY into the current century, then steps back one if that lies ahead: with nowYear 2025,
    // "24" gives 2024, while "99" gives 2099 and so 1999.
    int year = nowYear - nowYear % 100 + yy;
    if (year > nowYear) year -= 100;
    return static_cast<int16_t>(year);
}

int32_t DayNumber(int16_t year, int16_t month, int16_t day) {
    int32_t y = year, m = month;
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the counted year.
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    m -= 3;
    int32_t c = y / 100;
    int32_t ya = y % 100;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before the month: 31 for
    // April, 61 for May. 1 January 2000 becomes year 1999, month 10, and gives 693960 + 36159 +
    // 306 + 1 + 1721119 = 2451545.
    return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

int16_t DayOfWeek(int16_t year, int16_t month, int16_t day) {
    // For 2451545 the remainder of 2451546 by 7 is 6, so the result is 7, a Saturday.
    return static_cast<int16_t>((DayNumber(year, month, day) + 1) % 7 + 1);
}

bool IsLeapYear(int16_t year) { return year % 4 == 0; }

int16_t DaysInMonth(int16_t year, int16_t month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDaysPerMonth[month - 1];
}

std::string MonthName(int16_t month) {
    if (month < 1 || month > 12) return "";
    return kMonthNames[month - 1];
}
