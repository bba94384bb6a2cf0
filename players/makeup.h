// The make-up days calendar: the visit's month with each day marked
// playable (o) or not (x), and the entry of the day to play.
#pragma once
#include <cstdint>

// Either sets LeavePlay and Done (the caller typed 99) or sets PlayDay to the
// chosen day and runs StartMakeUpDay.
void MakeUpDayCalendar();
// Rows 2 to the bottom border and the legend; `firstWeekday` 1 = Sunday.
void DrawMonthCalendar(int16_t month, int16_t year, int16_t days, int16_t firstWeekday);
// Clears LeavePlay, Done, NoPlayToday and BulletinsWritten and counts the day.
void StartMakeUpDay();
// A day d may be made up when it is not played yet and is not after today.
bool MakeUpDayPlayable(int day);
