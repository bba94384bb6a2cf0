#include "game/log.h"

#include <vector>

#include "door/caller.h"
#include "game/dates.h"
#include "game/state.h"
#include "game/text.h"
#include "game/textfile.h"
#include "platform/clock.h"

namespace {

std::string TwoDigits(int n) { return RightJustify(NumberText(n), 2, '0'); }

std::string FlagText(bool flag) { return flag ? "TRUE" : "FALSE"; }

// Opens the log for adding: appended to when it exists, created otherwise.
void OpenLog(SharedTextFile& f) {
    SharedAssign(f, Game.LogFileName);
    int code = SharedAppend(f);
    if (code == 2) code = SharedCreate(f);
    IoCheck(code);
}

void WriteLogLines(const std::vector<std::string>& lines) {
    SharedTextFile f;
    OpenLog(f);
    for (const std::string& line : lines) IoCheck(SharedWriteLn(f, line));
    IoCheck(SharedFlush(f));
    IoCheck(SharedClose(f));
}

void AddPlayerSection(std::vector<std::string>& lines) {
    const PlayerRecord& r = Game.Record;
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
        slots += "  " + NumberText(r.Days[d].GamesLeft) + " " + NumberText(r.Days[d].DayPlayed);
    }
    lines.push_back(days);
    lines.push_back(slots);
}

std::vector<std::string> PlayStatusLines() {
    std::vector<std::string> lines{Repeat('-', 67), "Debug Info for Determining Play Status:"};
    AddPlayerSection(lines);
    lines.push_back("       Current Date : " + Game.TodayText);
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
    lines.push_back("Total Days Played : " + NumberText(Game.PlayedDaysCount));
    lines.push_back("    Ext Start Day : " + NumberText(Game.ExtraStartDay));
    lines.push_back("    Total Ext Day : " + NumberText(Game.TotalExtraDays));
    return lines;
}

}  // namespace

void WriteLog(bool stamped, std::string_view message) {
    if (!Game.LogEnabled) return;
    std::string line = stamped ? DateText() + " " + TimeText() + " " + std::string(message) : std::string(message);
    WriteLogLines({line});
}

void DebugPlayStatus() {
    if (Game.DebugEnabled) WriteLogLines(PlayStatusLines());
}

void DebugSaveTime() {
    if (Game.DebugEnabled) WriteLogLines(SaveTimeLines());
}

std::string TimeTextAt(int hour, int minute, int second) {
    std::string rest = ":" + TwoDigits(minute) + ":" + TwoDigits(second);
    if (hour == 0) return "24" + rest + " a.m.";
    if (hour < 12) return NumberText(hour) + rest + " a.m.";
    if (hour == 12) return "12" + rest + " p.m.";
    return RightJustify(NumberText(hour - 12), 2) + rest + " p.m.";
}

std::string TimeText() {
    LocalDateTime now = NowLocal();
    return TimeTextAt(now.hour, now.minute, now.second);
}

std::string ProperCase(std::string_view text) {
    std::string out = LowerCase(text);
    bool wordStart = true;
    for (char& c : out) {
        if (c == ' ') {
            wordStart = true;
        } else if (c >= 'a' && c <= 'z' && wordStart) {
            c = static_cast<char>(c - 'a' + 'A');
            wordStart = false;
        }
    }
    return out;
}

std::string UserLogLine(std::string_view rest) {
    return "User " + ProperCase(CallerInfo.UserName) + " " + std::string(rest);
}
