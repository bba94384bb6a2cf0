#include "scores/maintenance.h"

#include "door/output.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/files.h"
#include "players/playerfile.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"

namespace {

std::string DayPart(const std::string& date) { return date.size() > 3 ? date.substr(3, 2) : std::string(); }
std::string MonthPart(const std::string& date) { return date.substr(0, 2); }

void ShowMaintenanceLine(int row, const std::string& text) { ShowAt(1, row, 14, 0, Centre(text, 79)); }

// `refill` is false when the month rolls over right after: the reset gives
// every player $100 anyway, so a large file is walked once, not twice.
void RunDaily(bool refill) {
    GameSetColor(15, 0);
    DoorClearScreen();
    ShowMaintenanceLine(3, "Performing Daily Maintenance Activities... Please wait.");
    if (refill) DailyRefill();
    HighScores.DayStamp = Game.TodayText;
    SaveHighScores();
    ShowMaintenanceLine(5, "All Done With Daily Maintenance!!!");
}

void RunMonthly() {
    GameSetColor(15, 0);
    DoorClearScreen();
    ShowMaintenanceLine(3, "Performing Monthly Maintenance Activities... Please wait.");
    LoadHighScores();
    MonthlyReset();
    const ScoreEntry& top = HighScores.Entries[1];
    bool topIsPlayer = top.EntryName != "ZZZ";
    if (topIsPlayer) {
        HighScores.LastMonthName = top.EntryName;
        HighScores.LastMonthMoney = top.EntryMoney;
    } else {
        HighScores.LastMonthName = "NO ONE";
        HighScores.LastMonthMoney = 0;
    }
    // Greater, not equal: on a tie the earlier holder keeps the title.
    if (topIsPlayer && top.EntryMoney > HighScores.AllTimeMoney) {
        HighScores.AllTimeMoney = top.EntryMoney;
        HighScores.AllTimeName = top.EntryName;
    }
    HighScores.MonthStamp = Game.TodayText;
    ClearScoreEntries();
    SaveHighScores();
    WriteTableBulletin(Game.AsciiBulletinPath, "ASCII");
    WriteTableBulletin(Game.AnsiBulletinPath, "ANSI");
    ShowMaintenanceLine(5, "All Done With Monthly Maintenance!!!");
}

}  // namespace

bool DailyMaintenanceDue(const std::string& today, const std::string& dayStamp) {
    return DayPart(today) != DayPart(dayStamp);
}

bool MonthlyMaintenanceDue(const std::string& today, const std::string& monthStamp) {
    return MonthPart(today) != MonthPart(monthStamp);
}

void RunMaintenance() {
    const std::string& today = Game.TodayText;
    if (!DailyMaintenanceDue(today, HighScores.DayStamp) && !MonthlyMaintenanceDue(today, HighScores.MonthStamp))
        return;
    // Another node may have done the work since this one loaded the file:
    // decide again from the file as it stands under the lock.
    HighScoreLock lock;
    LoadHighScores();
    bool monthly = MonthlyMaintenanceDue(today, HighScores.MonthStamp);
    if (DailyMaintenanceDue(today, HighScores.DayStamp)) RunDaily(!monthly);
    if (monthly) RunMonthly();
}

void RemoveKilledSavesTemporaries() {
    HighScoreLock lock;
    for (const std::string& path : {std::string(kHighScoreFileName), Game.AsciiBulletinPath, Game.AnsiBulletinPath})
        RemoveDeadTemporaries(path);
}

void DailyRefill() {
    PlayerRecord refilled;
    refilled.Money = 100;
    RefillBrokePlayerRecords(refilled);
}

void MonthlyReset() { ResetEveryPlayerRecord(FreshStanding()); }
