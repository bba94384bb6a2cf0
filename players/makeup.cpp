/*
 * Lets the caller pick an unplayed day of the visit's month from a drawn calendar.
 * MakeUpDayCalendar draws the month once, then repeats its prompt until it gets 99 or a playable
 * day. MakeUpDayPlayable decides both the mark in a cell and the answer to an entry, so the two
 * agree. It reads Player.Record and Game.TodayText, which must be filled first; the outcome is
 * left in Game.
 */
#include "players/makeup.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/dates.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/clock.h"
#include "players/player.h"

namespace {

const std::string kVertical = "\xB3";

// A border row: the left end, seven runs of four lines joined by `joint`,
// the right end.
std::string BorderRow(char left, char joint, char right) {
    // The row is 1 + 6 x 5 + 4 + 1 = 36 columns wide, the same as the top border and the weekday
    // row.
    std::string row(1, left);
    for (int i = 0; i < 6; ++i) row += Repeat('\xC4', 4) + joint;
    return row + Repeat('\xC4', 4) + right;
}

void WriteBlankCells(int count) {
    for (int i = 0; i < count; ++i) DoorWrite("    " + kVertical);
}

// Row 22 tells the caller why an entry was refused, then is wiped.
void RefuseEntry(const std::string& message) {
    DoorBell();
    ShowAt(30, 22, 12, 0, message);
    // Without the pause the wipe below would remove the message before it could be read.
    WaitMs(1500);
    ShowAt(30, 22, 15, 0, std::string(message.size(), ' '));
}

}  // namespace

bool MakeUpDayPlayable(int day) {
    // Tested first because the day indexes Days below.
    if (day < 1 || day > 31) return false;
    return Player.Record.Days[day].DayPlayed == 0 && day <= DayOfDateText(Game.TodayText);
}

void DrawMonthCalendar(int16_t month, int16_t year, int16_t days, int16_t firstWeekday) {
    const std::string indent(22, ' ');
    GameGotoXY(23, 2);
    GameSetColor(15, 0);
    DoorWriteLn(std::string(14, ' ') + MonthName(month) + " " + NumberText(year));

    GameGotoXY(23, 3);
    GameSetColor(11, 0);
    DoorWriteLn("\xDA" + Repeat('\xC4', 34) + "\xBF");

    GameGotoXY(23, 4);
    DoorWrite(kVertical + " ");
    GameSetColor(15, 0);
    DoorWrite("S    M    Tu   W    Th   F    S  ");
    GameSetColor(11, 0);
    DoorWriteLn(kVertical);

    GameGotoXY(23, 5);
    DoorWriteLn(BorderRow('\xC3', '\xC2', '\xB4'));

    GameGotoXY(23, 6);
    DoorWrite(kVertical);
    // Moves day 1 under its weekday: a month starting on Wednesday (4) gets 3 blank cells, one
    // starting on Sunday none.
    WriteBlankCells(firstWeekday - 1);
    for (int16_t d = 1; d <= days; ++d) {
        // A Sunday opens a new week row. Day 1 is left out because its row is already open.
        if (d != 1 && DayOfWeek(year, month, d) == 1) {
            DoorWrite("\n\r");
            DoorWriteLn(indent + BorderRow('\xC3', '\xC5', '\xB4'));
            DoorWrite(indent + kVertical);
        }
        bool playable = MakeUpDayPlayable(d);
        GameSetColor(playable ? 10 : 12, 0);
        DoorWrite(RightJustify(NumberText(d), 2) + (playable ? " o" : " x"));
        GameSetColor(11, 0);
        DoorWrite(kVertical);
    }
    GameSetColor(11, 0);
    WriteBlankCells(7 - DayOfWeek(year, month, days));
    DoorWrite("\n\r");
    // Weeks take every second row from 6, so a six-week month ends on row 16 and this border lands
    // on 17, just above the legend.
    DoorWriteLn(indent + BorderRow('\xC0', '\xC1', '\xD9'));

    ShowAt(26, 18, 12, 0, "x means the day is not playable");
    ShowAt(21, 19, 10, 0, "o means the day is available to be played");
}

void StartMakeUpDay() {
    Game.LeavePlay = Game.Done = Game.NoPlayToday = Game.BulletinsWritten = false;
    // Raises the count in Game; the record's own DaysPlayed is raised by SavePlayerResults.
    Game.PlayedDaysCount = static_cast<int16_t>(Game.PlayedDaysCount + 1);
}

void MakeUpDayCalendar() {
    // The visit's month, though the clock may have passed midnight (or the
    // month's end) since: which days are playable counts from the visit's day.
    int16_t month = MonthOfDateText(Game.TodayText);
    int16_t year = YearOfDateText(Game.TodayText, NowLocal().year);
    int16_t days = DaysInMonth(year, month);
    int16_t first = DayOfWeek(year, month, 1);
    WriteLog(true, UserLogLine("displayed make up days calendar"));
    GameSetColor(15, 0);
    DoorClearScreen();
    DrawMonthCalendar(month, year, days, first);

    for (;;) {
        ShowAt(50, 20, 15, 0, "   ");
        ShowAt(30, 20, 15, 0, "Enter Make Up Day > ");
        ShowAt(30, 21, 15, 0, "Enter 99 to exit");
        // The prompt's 20 characters fill columns 30 to 49, so the entry starts at 50.
        GameGotoXY(50, 20);
        std::string entry = DoorReadLine();
        // Compared before the range check, which would refuse 99 as a day.
        if (entry == "99") {
            Game.LeavePlay = Game.Done = true;
            return;
        }
        int n = TextToNumber(entry);
        // The month's own length is the limit, so 31 is invalid in a 30-day month.
        if (n < 1 || n > days) {
            RefuseEntry("Invalid day entered!");
            continue;
        }
        if (!MakeUpDayPlayable(n)) {
            RefuseEntry("You cannot play that day!");
            continue;
        }
        Game.PlayDay = static_cast<int16_t>(n);
        StartMakeUpDay();
        return;
    }
}
