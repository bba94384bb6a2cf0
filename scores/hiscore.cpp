#include "players/player.h"
#include "scores/hiscore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "door/caller.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/fatal.h"
#include "platform/files.h"

HighScoreTable HighScores;

namespace {

struct HighScoreFileState {
    // Jackpot bookkeeping of this run (see NoteJackpotPaid).
    bool baselineSet = false;
    int32_t baseline = 0;   // CurrentJackpot at the last settlement
    bool paid = false;      // a jackpot was paid since then
    int32_t afterHit = 0;   // CurrentJackpot right after the last hit
    // Depth of HighScoreLock guards: only the outermost takes the lock, since
    // a second descriptor of our own would wait for ourselves.
    int lockDepth = 0;
    int lockFd = -1;
};

HighScoreFileState HighScoreFile;

// Slot k of Entries (1..10) at this offset of the record.
constexpr int kEntriesOffset = 92;

void PutText(uint8_t* at, int room, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(room));
    std::memset(at, 0, static_cast<size_t>(room) + 1);
    at[0] = static_cast<uint8_t>(n);
    std::memcpy(at + 1, text.data(), n);
}

std::string GetText(const uint8_t* at, int room) {
    size_t n = std::min<size_t>(at[0], static_cast<size_t>(room));
    return std::string(reinterpret_cast<const char*>(at + 1), n);
}

void PutI16(uint8_t* at, int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    at[0] = static_cast<uint8_t>(u & 0xFF);
    at[1] = static_cast<uint8_t>(u >> 8);
}

int16_t GetI16(const uint8_t* at) { return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))); }

void PutI32(uint8_t* at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

int32_t ClampToI32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void StartJackpotBaseline() {
    if (HighScoreFile.baselineSet) return;
    HighScoreFile.baselineSet = true;
    HighScoreFile.baseline = HighScores.Jackpot;
}

ScoreEntry CallerEntry(const std::string& name) {
    const PlayerRecord& r = Player.Record;
    ScoreEntry e;
    e.EntryName = name;
    e.EntryDate = r.LastPlayDate.substr(0, 8);
    e.EntryDays = r.DaysPlayed;
    e.EntryGames = r.TotalGames;
    e.EntryMoney = r.Money;
    return e;
}

void ReadHighScoreFile() {
    Game.SharingMode = 66;
    int fd = OpenRegularFile(kHighScoreFileName, O_RDONLY);
    if (fd < 0) RunTimeErrorFromErrno(errno, 100);
    uint8_t bytes[kHighScoreFileSize];
    long got = ReadAt(fd, bytes, sizeof bytes, 0);
    int err = errno;
    close(fd);
    if (got < 0) RunTimeErrorFromErrno(err, 100);
    // A short file is a damaged one: the read error, never a partial table.
    if (got < kHighScoreFileSize) RunTimeError(100);
    HighScores = DecodeHighScoreTable(bytes);
    Game.SharingMode = 2;
    StartJackpotBaseline();
}

}  // namespace

void EncodeScoreEntry(const ScoreEntry& entry, uint8_t* bytes) {
    PutText(bytes + 0, kScoreNameRoom, entry.EntryName);
    PutText(bytes + 31, 8, entry.EntryDate);
    bytes[40] = entry.EntryDays;
    PutI16(bytes + 41, entry.EntryGames);
    PutI32(bytes + 43, entry.EntryMoney);
}

ScoreEntry DecodeScoreEntry(const uint8_t* bytes) {
    ScoreEntry e;
    e.EntryName = GetText(bytes + 0, kScoreNameRoom);
    e.EntryDate = GetText(bytes + 31, 8);
    e.EntryDays = bytes[40];
    e.EntryGames = GetI16(bytes + 41);
    e.EntryMoney = GetI32(bytes + 43);
    return e;
}

void EncodeHighScoreTable(const HighScoreTable& table, uint8_t* bytes) {
    PutText(bytes + 0, 8, table.MonthStamp);
    PutText(bytes + 9, 8, table.DayStamp);
    PutText(bytes + 18, 30, table.AllTimeName);
    PutI32(bytes + 49, table.AllTimeMoney);
    PutText(bytes + 53, 30, table.LastMonthName);
    PutI32(bytes + 84, table.LastMonthMoney);
    PutI32(bytes + 88, table.Jackpot);
    for (int k = 1; k <= kScoreSlots; ++k)
        EncodeScoreEntry(table.Entries[k], bytes + kEntriesOffset + kScoreEntrySize * (k - 1));
}

HighScoreTable DecodeHighScoreTable(const uint8_t* bytes) {
    HighScoreTable t;
    t.MonthStamp = GetText(bytes + 0, 8);
    t.DayStamp = GetText(bytes + 9, 8);
    t.AllTimeName = GetText(bytes + 18, 30);
    t.AllTimeMoney = GetI32(bytes + 49);
    t.LastMonthName = GetText(bytes + 53, 30);
    t.LastMonthMoney = GetI32(bytes + 84);
    t.Jackpot = GetI32(bytes + 88);
    for (int k = 1; k <= kScoreSlots; ++k)
        t.Entries[k] = DecodeScoreEntry(bytes + kEntriesOffset + kScoreEntrySize * (k - 1));
    return t;
}

void LoadHighScores() {
    if (!FileExists(kHighScoreFileName)) {
        // Two nodes starting together must not both create it after one of
        // them has already saved a merge.
        HighScoreLock lock;
        if (!FileExists(kHighScoreFileName)) {
            CreateHighScoreFile();
            return;
        }
    }
    ReadHighScoreFile();
}

void CreateHighScoreFile() {
    HighScoreTable t;
    t.MonthStamp = Game.TodayText;
    t.DayStamp = Game.TodayText;
    t.AllTimeName = "NO ONE";
    t.AllTimeMoney = 0;
    t.LastMonthName = "NO ONE";
    t.LastMonthMoney = 0;
    t.Jackpot = 1000;
    HighScores = t;
    ClearScoreEntries();
    SaveHighScores();
    Game.SharingMode = 2;
    StartJackpotBaseline();
}

void SaveHighScores() {
    uint8_t bytes[kHighScoreFileSize];
    EncodeHighScoreTable(HighScores, bytes);
    CheckReplaceable(kHighScoreFileName);
    ReplaceFileWhole(kHighScoreFileName, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

void ClearScoreEntries() {
    for (int k = 1; k <= kScoreSlots; ++k) HighScores.Entries[k] = ScoreEntry{};
}

void MergeCaller() {
    ScoreEntry work[12];  // slots 1..11; 11 is the candidate
    for (int k = 1; k <= kScoreSlots; ++k) work[k] = HighScores.Entries[k];

    // The name as a new slot would store it, cut to its room, so a caller
    // whose name is longer than that still finds the slot stored last time.
    std::string stored = UpperCase(CallerInfo.UserName).substr(0, kScoreNameRoom);
    std::string key = StripBoth(stored, ' ');
    int found = 0;
    for (int k = 1; k <= kScoreSlots && found == 0; ++k)
        if (UpperCase(StripBoth(work[k].EntryName, ' ')) == key) found = k;

    if (found != 0) {
        work[found] = CallerEntry(work[found].EntryName);
        work[11] = ScoreEntry{};
    } else {
        work[11] = CallerEntry(stored);
    }

    // Both passes visit all 121 ordered pairs and swap in place; the order
    // they leave among equal totals is part of the ranking, so no std::sort.
    std::string upper[12];
    for (int k = 1; k <= 11; ++k) upper[k] = UpperCase(work[k].EntryName);
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j)
            if (upper[i] < upper[j]) {
                std::swap(work[i], work[j]);
                std::swap(upper[i], upper[j]);
            }
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j)
            if (work[i].EntryMoney > work[j].EntryMoney) std::swap(work[i], work[j]);

    for (int k = 1; k <= kScoreSlots; ++k) HighScores.Entries[k] = work[k];
}

void NoteJackpotPaid() {
    HighScoreFile.paid = true;
    HighScoreFile.afterHit = Game.CurrentJackpot;
}

void SettleSharedJackpot() {
    if (!HighScoreFile.baselineSet) {
        HighScoreFile.baselineSet = true;
        HighScoreFile.baseline = Game.CurrentJackpot;
    }
    int64_t stored;
    if (HighScoreFile.paid) {
        // Growth other nodes stored since our last settlement was never in
        // the pot this run paid out, so it stays in the new one. A file below
        // our last settlement means another node hit too: its new pot already
        // holds the one reseed and its own growth.
        int64_t file = HighScores.Jackpot;
        int64_t others = file >= HighScoreFile.baseline ? file - HighScoreFile.baseline : file - 1000;
        stored = int64_t{1000} + (int64_t{Game.CurrentJackpot} - HighScoreFile.afterHit) + (others > 0 ? others : 0);
    } else
        stored = int64_t{HighScores.Jackpot} + (int64_t{Game.CurrentJackpot} - HighScoreFile.baseline);
    HighScores.Jackpot = ClampToI32(stored);
    Game.CurrentJackpot = HighScores.Jackpot;
    HighScoreFile.baseline = HighScores.Jackpot;
    HighScoreFile.paid = false;
}

void JackpotReset() {
    HighScoreFile.baselineSet = false;
    HighScoreFile.baseline = 0;
    HighScoreFile.paid = false;
    HighScoreFile.afterHit = 0;
}

HighScoreLock::HighScoreLock() {
    if (HighScoreFile.lockDepth++ > 0) return;
    int lfd = OpenRegularFile(kHighScoreLockName, O_RDWR | O_CREAT);
    if (lfd < 0) {
        --HighScoreFile.lockDepth;
        RunTimeErrorFromErrno(errno, 101);
    }
    try {
        LockRangeWait(lfd, 0, 1);
    } catch (...) {
        close(lfd);
        --HighScoreFile.lockDepth;
        throw;
    }
    HighScoreFile.lockFd = lfd;
}

HighScoreLock::~HighScoreLock() {
    if (--HighScoreFile.lockDepth > 0) return;
    if (HighScoreFile.lockFd >= 0) {
        UnlockRange(HighScoreFile.lockFd, 0, 1);
        close(HighScoreFile.lockFd);
    }
    HighScoreFile.lockFd = -1;
}

void CheckReplaceable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) RunTimeError(5);
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) RunTimeError(5);
}
