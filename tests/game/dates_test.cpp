/*
 * Checks the calendar functions against fixed dates: day numbers, weekdays, month lengths and the
 * mm/dd/yy text with its way back to a day. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "game/dates.h"

// Weekdays run from 1 for Sunday to 7 for Saturday and agree with the day numbers as (number + 1)
// % 7 + 1: 2451604 gives 2 + 1 = 3, a Tuesday.
TEST(Dates, DayNumberAndWeekdayOfKnownDates) {
    struct Case { int y, m, d; int32_t number; int weekday; };
    const Case cases[] = {
        {1994, 5, 1, 2449474, 1},   // a Sunday
        {2000, 1, 1, 2451545, 7},   // a Saturday
        {2000, 2, 29, 2451604, 3},  // leap day, a Tuesday
        {2000, 3, 1, 2451605, 4},
        {1994, 12, 31, 2449718, 7},
        {2026, 2, 1, 2461073, 1},   // a month that starts on a Sunday
        {2026, 12, 20, 2461395, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.number);
        EXPECT_EQ(DayOfWeek(c.y, c.m, c.d), c.weekday);
    }
}

// 1900 and 2100 tell this rule from the Gregorian one, which makes neither a leap year. Months 0
// and 13 have 0 days.
TEST(Dates, DaysInMonthCountsEveryFourthYearAsLeap) {
    struct Case { int y, m, days; };
    const Case cases[] = {
        {2000, 2, 29}, {1994, 2, 28}, {1996, 2, 29}, {1900, 2, 29},  // no century rule
        {2026, 1, 31}, {2026, 4, 30}, {2026, 6, 30}, {2026, 9, 30}, {2026, 11, 30}, {2026, 12, 31},
        {2026, 0, 0}, {2026, 13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
    EXPECT_TRUE(IsLeapYear(2100));
    EXPECT_FALSE(IsLeapYear(2026));
}

TEST(Dates, DateTextAndItsDay) {
    EXPECT_EQ(DateTextOf(1994, 5, 1), "05/01/94");
    EXPECT_EQ(DateTextOf(2009, 12, 31), "12/31/09");
    EXPECT_EQ(DateTextOf(2000, 1, 9), "01/09/00");
    EXPECT_EQ(DateText().size(), 8u);
    EXPECT_EQ(DayOfDateText("05/31/94"), 31);
    EXPECT_EQ(DayOfDateText("05/07/94"), 7);
    // An unreadable day gives 0, which no real date has.
    EXPECT_EQ(DayOfDateText("05/x7/94"), 0);
    EXPECT_EQ(DayOfDateText(""), 0);
    EXPECT_EQ(MonthName(1), "Jan");
    EXPECT_EQ(MonthName(12), "Dec");
    EXPECT_EQ(MonthName(13), "");
}
