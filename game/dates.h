// The date text the game works with and the calendar arithmetic behind the
// allowance and the make-up days calendar.
#pragma once
#include <cstdint>
#include <string>

// Today's date as MM/DD/YY (local clock).
std::string DateText();
// The same for a given date; the year's last two digits.
std::string DateTextOf(int year, int month, int day);
// The day of the month in characters 4 and 5 of an MM/DD/YY text (0 when
// they are not digits).
int16_t DayOfDateText(const std::string& dateText);
// The month in characters 1 and 2 (0 when they are not digits).
int16_t MonthOfDateText(const std::string& dateText);
// The four-digit year of an MM/DD/YY text that is not in the future: the
// latest year up to `nowYear` that ends in YY (`nowYear` when YY is not
// two digits).
int16_t YearOfDateText(const std::string& dateText, int nowYear);

// Julian day number.
int32_t DayNumber(int16_t year, int16_t month, int16_t day);
// 1 = Sunday .. 7 = Saturday.
int16_t DayOfWeek(int16_t year, int16_t month, int16_t day);
// Every fourth year, with no century rule (right from 1901 to 2099).
bool IsLeapYear(int16_t year);
// 28..31; 0 for a month outside 1..12.
int16_t DaysInMonth(int16_t year, int16_t month);
// "Jan".."Dec"; empty outside 1..12.
std::string MonthName(int16_t month);
