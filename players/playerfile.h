// KENOUSER.DAT: the shared player file, one 106-byte record per caller,
// record 0 the header. Every node keeps it open read/write; each write is
// made under a byte-range lock on the written record's 106 bytes, and an
// append holds the lock of record 0 as well, so two nodes never pick the same
// record number. A caller in play is marked by a lock far beyond the records
// (see MarkPlayerInPlay).
#pragma once
#include <cstdint>
#include <string>

#include "players/record.h"

constexpr const char* kPlayerFileName = "KENOUSER.DAT";
// Records per block of a pass over the whole file (lookup, maintenance): one
// read, and one write, of about 870 KB.
constexpr int32_t kPlayerBlockRecords = 8192;
// Where the in-play marks start: past the end of the last record a 32-bit
// record number can give (2^31 x 106 bytes).
constexpr int64_t kInPlayOffset = int64_t{1} << 40;

// Opens KENOUSER.DAT in the current directory, creating it with its header
// when it is missing, and reads record 0 into the record buffer (Player.Record).
void OpenPlayerFile();
// The same for another path (tests, benchmarks).
void OpenPlayerFileAt(const std::string& path);
// Finds the caller's record by its keys (upper-cased, cut to 10 and 15; the
// first match wins) or appends a new one; sets Player.RecordNumber, the record
// buffer, Player.SavedMoney, Game.CurrentMoney and Game.PlayedDaysCount.
void FindOrCreatePlayer(const std::string& firstName, const std::string& lastName);
// A new record from CallerInfo and the configuration, appended exclusively:
// under the append lock the records added since the last search are looked
// at again, and a node that has just created the same caller's record wins.
void CreatePlayerRecord();
// Marks the caller's record as in play for the rest of the visit: a lock on
// one byte at kInPlayOffset + the record number, on the open file, so the
// kernel drops it when the door ends in any way. False when another visit
// holds it.
bool MarkPlayerInPlay();
// Writes the record buffer as record n under its lock. Lock or unlock
// refused for about two seconds ends the program through ShowErrorBox.
void WritePlayerRecord(int32_t recordNumber);
// Takes the run of games that just ended into the caller's record as it
// stands in the file, under the record's lock: the games from the slot of
// PlayDay and into TotalGames, the money won or lost since the visit last
// saved (so a refill or a monthly reset made meanwhile by another node stays),
// the day's flag, DaysPlayed, DaysLeft and LastPlayDate. The record buffer and
// CurrentMoney then hold what was written.
void SavePlayerResults();
// Reads the caller's record again (another node's maintenance may have
// changed it since); nothing when no record was looked up.
void ReloadPlayerRecord();
void ClosePlayerFile();

// Whole records in the file, the header included; a partial last record is
// not counted (the next new player overwrites it).
int32_t PlayerRecordCount();
// Reads record n into the record buffer.
void ReadPlayerRecord(int32_t recordNumber);
// A record's standing when it is created and after a month's reset: $100,
// no games, no days played, DaysLeft TotalExtraDays + 1 and the configured
// games on every day; keys and LastPlayDate empty.
PlayerRecord FreshStanding();

// Maintenance passes over records 1 .. count-1 in large blocks, each block
// read and written back under one lock of its whole range, so that no record
// another node writes under its own lock is ever overwritten halfway. The
// fields come from `image`, encoded once; every other byte stays as it was
// read. The record buffer is not touched.
// Every record takes the image's standing: DaysLeft, DaysPlayed, TotalGames,
// Money and the day slots. Keys and LastPlayDate stay.
void ResetEveryPlayerRecord(const PlayerRecord& image);
// Every record whose Money is 0 or less takes the image's Money; a block
// without such a record is not written.
void RefillBrokePlayerRecords(const PlayerRecord& image);

// One attempt at the lock of records first .. first+count-1 (offset
// first x 106, length count x 106); true when it was taken.
bool LockRecord(int fd, int32_t first, int32_t count);
bool UnlockRecord(int fd, int32_t first, int32_t count);
// The open file's descriptor, -1 when closed.
int PlayerFileHandle();
