// The daily refill and the monthly roll-over, run by whichever node starts
// first on a new day or in a new month.
#pragma once
#include <string>

// Compares today with the high score file's stamps and runs what is due,
// under the high score lock, after checking the stamps again there.
void RunMaintenance();
// Removes what saves of doors killed while replacing HISCORE.DAT or a
// bulletin left behind, under the high score lock (no live door is then
// between writing and renaming either).
void RemoveKilledSavesTemporaries();
// Every broke player (money 0 or less) gets 100.
void DailyRefill();
// Every player starts the month afresh: no games, 100, a full allowance.
void MonthlyReset();

// The parts of an MM/DD/YY date the rules compare: characters 4-5 (the day
// of the month) and 1-2 (the month). The year is never compared.
bool DailyMaintenanceDue(const std::string& today, const std::string& dayStamp);
bool MonthlyMaintenanceDue(const std::string& today, const std::string& monthStamp);
