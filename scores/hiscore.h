// HISCORE.DAT: the month's ten best, the all-time and last month's high
// scorers, the maintenance stamps and the shared jackpot.
#pragma once
#include <cstdint>
#include <string>

constexpr int kHighScoreFileSize = 562;
constexpr int kScoreEntrySize = 47;

struct ScoreEntry {
    std::string EntryName = "ZZZ";          // at most 30
    std::string EntryDate = "        ";     // at most 8
    uint8_t EntryDays = 0;
    int16_t EntryGames = 0;
    int32_t EntryMoney = 0;
};

struct HighScoreTable {
    std::string MonthStamp;     // at most 8, MM/DD/YY
    std::string DayStamp;       // at most 8
    std::string AllTimeName;    // at most 30
    int32_t AllTimeMoney = 0;
    std::string LastMonthName;  // at most 30
    int32_t LastMonthMoney = 0;
    int32_t Jackpot = 1000;
    ScoreEntry Entries[11];     // slots 1..10 used; 0 unused
};

extern HighScoreTable HighScores;

// Loads HISCORE.DAT into HighScores, creating it first when it is missing.
void LoadHighScores();
