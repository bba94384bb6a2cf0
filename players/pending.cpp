// Placeholders until the real operations land; each goes when its owner's does.
#include "players/allowance.h"
#include "players/makeup.h"
#include "players/playerfile.h"
#include "players/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include <cstdio>

void OpenPlayerFile() {}
void FindOrCreatePlayer(const std::string&, const std::string&) { Game.Record.Money = 100; }
void CreatePlayerRecord() {}
void WritePlayerRecord(int16_t) {}
void SavePlayerResults() {}
void ClosePlayerFile() {}
void CheckAllowance() { Game.NoPlayToday = true; }
// Must not return: the header declares it noreturn, and 2 is the exit code it gives for callers
// turned away.
void ShowDailyLimit() { EndProgram(2); }
void ShowOutOfMoney() { EndProgram(2); }
std::string DateText() {
    LocalDateTime n = NowLocal();
    char buf[16];
    // The remainders hold each field to two digits: 7 March 2024 becomes 03/07/24.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", n.month % 100, n.day % 100, n.year % 100);
    return buf;
}
// Behaves as if the caller had typed 99, leaving PlayDay as it was.
void MakeUpDayCalendar() { Game.LeavePlay = Game.Done = true; }
void EncodePlayerRecord(const PlayerRecord&, uint8_t*) {}
PlayerRecord DecodePlayerRecord(const uint8_t*) { return {}; }
