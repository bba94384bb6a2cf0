/*
 * Builds two blocks of text lines about the caller and hands them to the activity log when
 * DebugEnabled is set. Both blocks open with the same section taken from Player.Record, then add
 * values held in Game that bear on play or on the save. Nothing here changes either state, so a
 * block shows what they hold at the moment of the call.
 */
#include "players/debug.h"

#include <string>
#include <vector>

#include "game/dates.h"
#include "game/log.h"
#include "game/state.h"
#include "game/text.h"
#include "players/player.h"

namespace {

std::string FlagText(bool flag) { return flag ? "TRUE" : "FALSE"; }

void AddPlayerSection(std::vector<std::string>& lines) {
    const PlayerRecord& r = Player.Record;
    lines.push_back(Repeat('-', 67));
    lines.push_back("          User Name : " + r.FirstNameKey + " " + r.LastNameKey);
    lines.push_back("       Last Date On : " + r.LastPlayDate);
    lines.push_back("  Days Left Last On : " + NumberText(r.DaysLeft));
    lines.push_back("  Total Days Played : " + NumberText(r.DaysPlayed));
    lines.push_back("        Total Games : " + NumberText(r.TotalGames));
    lines.push_back("        Total Money : " + NumberText(r.Money));
    std::string days, slots;
    for (int d = 1; d <= 31; ++d) {
        days += RightJustify(NumberText(d), 3);
        // A slot prints games left, then the played flag: 3 games on an unplayed day gives "  3
        // 0".
        slots += "  " + NumberText(r.Days[d].GamesLeft) + " " + NumberText(r.Days[d].DayPlayed);
    }
    lines.push_back(days);
    lines.push_back(slots);
}

std::vector<std::string> PlayStatusLines() {
    std::vector<std::string> lines{Repeat('-', 67), "Debug Info for Determining Play Status:"};
    AddPlayerSection(lines);
    lines.push_back("       Current Date : " + Game.TodayText);
    // Printed beside TodayText because that stays at the visit's day while the clock may pass
    // midnight.
    lines.push_back("               Date : " + DateText());
    lines.push_back("      Ext Start Day : " + NumberText(Game.ExtraStartDay));
    lines.push_back("      Total Ext Day : " + NumberText(Game.TotalExtraDays));
    lines.push_back("      No Play Today : " + FlagText(Game.NoPlayToday));
    lines.push_back("               Done : " + FlagText(Game.Done));
    return lines;
}

std::vector<std::string> SaveTimeLines() {
    std::vector<std::string> lines{Repeat('-', 67), "Debug Info at User Record Save Time:"};
    AddPlayerSection(lines);
    lines.push_back("     Current Date : " + Game.TodayText);
    lines.push_back("Current Play Date : " + NumberText(Game.PlayDay));
    // The section above prints the record's DaysPlayed; this is the count in Game, which
    // StartMakeUpDay raises ahead of the save.
    lines.push_back("Total Days Played : " + NumberText(Game.PlayedDaysCount));
    lines.push_back("    Ext Start Day : " + NumberText(Game.ExtraStartDay));
    lines.push_back("    Total Ext Day : " + NumberText(Game.TotalExtraDays));
    return lines;
}

}  // namespace

void DebugPlayStatus() {
    if (Game.DebugEnabled) WriteLogLines(PlayStatusLines());
}

void DebugSaveTime() {
    if (Game.DebugEnabled) WriteLogLines(SaveTimeLines());
}
