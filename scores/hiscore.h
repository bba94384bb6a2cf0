// HISCORE.DAT: the month's ten best, the all-time and last month's high
// scorers, the maintenance stamps and the shared jackpot.
#pragma once
#include <cstdint>
#include <string>

#include "players/player.h"

constexpr int kHighScoreFileSize = 562;
constexpr int kScoreEntrySize = 47;
constexpr int kScoreSlots = 10;
// Characters of a slot's EntryName.
constexpr int kScoreNameRoom = 30;

// The file and the lock file beside it; both in the game's working directory.
constexpr const char* kHighScoreFileName = "HISCORE.DAT";
constexpr const char* kHighScoreLockName = "HISCORE.LCK";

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

// Fixed layouts; `bytes` holds kScoreEntrySize / kHighScoreFileSize bytes.
// Decoding cuts a length byte that exceeds its field's room.
void EncodeScoreEntry(const ScoreEntry& entry, uint8_t* bytes);
ScoreEntry DecodeScoreEntry(const uint8_t* bytes);
void EncodeHighScoreTable(const HighScoreTable& table, uint8_t* bytes);
HighScoreTable DecodeHighScoreTable(const uint8_t* bytes);

// Loads HISCORE.DAT into HighScores, creating it first when it is missing.
// A file shorter than one record is run-time error 100.
void LoadHighScores();
// Writes a new file with today's stamps, "NO ONE" twice, a jackpot of 1000
// and ten empty slots.
void CreateHighScoreFile();
// Replaces HISCORE.DAT whole with HighScores.
void SaveHighScores();
// Every slot empty (in memory only).
void ClearScoreEntries();
// Folds the caller (CallerInfo.UserName, Player.Record) into the ten slots.
void MergeCaller();

// The pot every node plays for. SettleGame calls NoteJackpotPaid after an
// eight-match payment, with CurrentJackpot as it stands after the hit; the
// next SettleSharedJackpot (inside UpdateScores, under the lock, after the
// reload) then stores 1000 plus this run's growth since that hit, otherwise
// it adds this run's growth since its last settlement to the stored pot.
// Either way CurrentJackpot takes the stored value.
void NoteJackpotPaid();
void SettleSharedJackpot();
// Forgets this run's jackpot bookkeeping (tests).
void JackpotReset();

// Holds the exclusive lock on HISCORE.LCK for a whole read-modify-write of
// the table; released when it goes out of scope (also on a thrown end).
struct HighScoreLock {
    HighScoreLock();
    ~HighScoreLock();
    HighScoreLock(const HighScoreLock&) = delete;
    HighScoreLock& operator=(const HighScoreLock&) = delete;
};

// Refuses to replace a file marked read-only (no write bits), as the file
// system of the original host did: run-time error 5.
void CheckReplaceable(const std::string& path);
