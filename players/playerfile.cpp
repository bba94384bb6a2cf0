#include "players/playerfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "door/caller.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "players/debug.h"
#include "players/player.h"

namespace {

struct PlayerFileState {
    int fd = -1;
    // Records before this one were searched by the last lookup: an append
    // looks again only from here (records are never removed).
    int32_t searchedUpTo = 1;
};
PlayerFileState PlayerFile;

// A refused lock is tried again for about two seconds of real time, so a node
// that holds a record for one write never makes another node fail.
constexpr int64_t kLockSpanMs = 2000;
constexpr int kLockPauseMs = 1;

int64_t RecordOffset(int32_t n) { return static_cast<int64_t>(n) * kPlayerRecordSize; }

using LockAttempt = bool (*)(int fd, int32_t first, int32_t count);

bool WithRetries(LockAttempt attempt, int32_t first, int32_t count) {
    int64_t start = MonotonicMs();
    for (;;) {
        if (attempt(PlayerFile.fd, first, count)) return true;
        if (MonotonicMs() - start >= kLockSpanMs) return false;
        SleepMs(kLockPauseMs);
    }
}

void LockOrFail(int32_t first, int32_t count) {
    if (!WithRetries(LockRecord, first, count))
        ShowErrorBox("Error trying to lock user record number: " + NumberText(first));
}

void UnlockOrFail(int32_t first, int32_t count) {
    if (!WithRetries(UnlockRecord, first, count))
        ShowErrorBox("Error trying to unlock user record number: " + NumberText(first));
}

int64_t FileSize() {
    struct stat st {};
    if (fstat(PlayerFile.fd, &st) != 0) RunTimeErrorFromErrno(errno, 100);
    return st.st_size;
}

void RequireOpen() {
    if (PlayerFile.fd < 0) RunTimeError(103);  // file not open
}

// What was written reaches the disk before anyone is told it is saved, so
// a power cut afterwards loses nothing.
void FlushPlayerFile() {
    if (fdatasync(PlayerFile.fd) != 0) RunTimeErrorFromErrno(errno, 101);
}

// Writes bytes as record n; its lock is held. A record that did not exist
// whole before and could not be written whole is cut off again, so a full
// disk never leaves half a record behind.
void WriteLockedRecordBytes(int32_t n, const uint8_t* bytes) {
    int64_t before = FileSize();
    if (!WriteAllAt(PlayerFile.fd, bytes, kPlayerRecordSize, RecordOffset(n))) {
        int err = errno;
        if (before < RecordOffset(n + 1) && ftruncate(PlayerFile.fd, std::min(before, RecordOffset(n))) != 0) {
            // Nothing more can be done; the error below still ends the program.
        }
        RunTimeErrorFromErrno(err, 101);
    }
    FlushPlayerFile();
}

void WriteRecordBytes(int32_t n, const uint8_t* bytes) {
    RequireOpen();
    if (n < 0) RunTimeError(101);
    LockOrFail(n, 1);
    WriteLockedRecordBytes(n, bytes);
    UnlockOrFail(n, 1);
}

PlayerRecord RecordInFile(int32_t n) {
    uint8_t bytes[kPlayerRecordSize];
    long got = ReadAt(PlayerFile.fd, bytes, sizeof bytes, RecordOffset(n));
    if (got < 0) RunTimeErrorFromErrno(errno, 100);
    if (got != kPlayerRecordSize) RunTimeError(100);
    return DecodePlayerRecord(bytes);
}

// Key texts as they are stored: upper-cased, cut to their room.
std::string KeyText(const std::string& name, int room) {
    std::string key = UpperCase(name);
    if (static_cast<int>(key.size()) > room) key.resize(static_cast<size_t>(room));
    return key;
}

bool TextFieldEquals(const uint8_t* field, int room, const std::string& text) {
    size_t n = std::min<int>(field[0], room);
    return n == text.size() && std::memcmp(field + 1, text.data(), n) == 0;
}

// A key as its field holds it (the length byte, then the characters), with a
// mask of the bytes that count: a lookup compares a million fields, each in a
// few word operations. Both key fields fit in 16 bytes.
struct FieldPattern {
    uint64_t want[2] = {}, mask[2] = {};
};

FieldPattern PatternOf(const std::string& key) {
    uint8_t want[16] = {}, mask[16] = {};
    want[0] = static_cast<uint8_t>(key.size());
    mask[0] = 0xFF;
    for (size_t i = 0; i < key.size() && i + 1 < sizeof want; ++i) {
        want[i + 1] = static_cast<uint8_t>(key[i]);
        mask[i + 1] = 0xFF;
    }
    FieldPattern p;
    std::memcpy(p.want, want, sizeof want);
    std::memcpy(p.mask, mask, sizeof mask);
    return p;
}

bool FieldHolds(const uint8_t* field, int room, const FieldPattern& pattern, const std::string& key) {
    uint64_t word[2];
    std::memcpy(word, field, sizeof word);
    if (((word[0] ^ pattern.want[0]) & pattern.mask[0]) == 0 && ((word[1] ^ pattern.want[1]) & pattern.mask[1]) == 0)
        return true;
    return field[0] > room && TextFieldEquals(field, room, key);  // a damaged length reads as the whole room
}

// Number of the first record from `from` on whose keys match, 0 when none
// does. Leaves that record in the buffer.
int32_t FindPlayerRecord(const std::string& firstKey, const std::string& lastKey, int32_t from) {
    int32_t count = PlayerRecordCount();
    PlayerFile.searchedUpTo = std::max(count, 1);
    FieldPattern firstPattern = PatternOf(firstKey), lastPattern = PatternOf(lastKey);
    std::vector<uint8_t> block(static_cast<size_t>(kPlayerBlockRecords) * kPlayerRecordSize);
    for (int32_t first = std::max(from, 1); first < count; first += kPlayerBlockRecords) {
        int32_t want = std::min(kPlayerBlockRecords, count - first);
        long got = ReadAt(PlayerFile.fd, block.data(), static_cast<size_t>(want) * kPlayerRecordSize, RecordOffset(first));
        if (got < 0) RunTimeErrorFromErrno(errno, 100);
        int32_t whole = static_cast<int32_t>(got / kPlayerRecordSize);
        for (int32_t i = 0; i < whole; ++i) {
            const uint8_t* rec = block.data() + static_cast<size_t>(i) * kPlayerRecordSize;
            if (FieldHolds(rec, kFirstNameKeyRoom, firstPattern, firstKey) &&
                FieldHolds(rec + kFirstNameKeyRoom + 1, kLastNameKeyRoom, lastPattern, lastKey)) {
                Player.Record = DecodePlayerRecord(rec);
                return first + i;
            }
        }
        if (whole < want) break;  // the file shrank under us; what is left was read
    }
    return 0;
}

// Reads records 1 .. count-1 block by block, each under one lock of its
// range; `change`(records, whole records read) edits them in place and says
// whether it changed any, and only then does the block go back. Unchanged
// records in it go back byte for byte as they were read, which the lock
// makes safe: no other node writes them meanwhile.
template <typename Change>
void ChangeEveryBlock(Change change) {
    int32_t count = PlayerRecordCount();
    std::vector<uint8_t> block(static_cast<size_t>(kPlayerBlockRecords) * kPlayerRecordSize);
    bool written = false;
    for (int32_t first = 1; first < count; first += kPlayerBlockRecords) {
        int32_t want = std::min(kPlayerBlockRecords, count - first);
        LockOrFail(first, want);
        long got = ReadAt(PlayerFile.fd, block.data(), static_cast<size_t>(want) * kPlayerRecordSize, RecordOffset(first));
        if (got < 0) RunTimeErrorFromErrno(errno, 100);
        int32_t whole = static_cast<int32_t>(got / kPlayerRecordSize);
        if (change(block.data(), whole)) {
            if (!WriteAllAt(PlayerFile.fd, block.data(), static_cast<size_t>(whole) * kPlayerRecordSize,
                            RecordOffset(first)))
                RunTimeErrorFromErrno(errno, 101);
            written = true;
        }
        UnlockOrFail(first, want);
    }
    // Once for the whole pass: the stamps saved after it say it was done.
    if (written) FlushPlayerFile();
}

}  // namespace

bool LockRecord(int fd, int32_t first, int32_t count) {
    return TryLockRange(fd, RecordOffset(first), RecordOffset(count));
}

bool UnlockRecord(int fd, int32_t first, int32_t count) {
    if (fd < 0) return false;
    UnlockRange(fd, RecordOffset(first), RecordOffset(count));
    return true;
}

int PlayerFileHandle() { return PlayerFile.fd; }

void OpenPlayerFile() { OpenPlayerFileAt(kPlayerFileName); }

void OpenPlayerFileAt(const std::string& path) {
    if (PlayerFile.fd >= 0) ClosePlayerFile();
    Game.SharingMode = 66;
    // Never truncate: another node may have created the file a moment ago.
    int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0) RunTimeErrorFromErrno(errno, 100);
    PlayerFile.fd = fd;
    PlayerFile.searchedUpTo = 1;
    if (FileSize() >= kPlayerRecordSize) {
        ReadPlayerRecord(0);
        return;
    }
    // New (or emptier than one record): the header goes in as record 0,
    // under the append lock so a node appending at the same moment waits.
    LockOrFail(0, 1);
    if (FileSize() < kPlayerRecordSize) {
        Player.Record = PlayerFileHeader();
        WritePlayerRecord(0);
        // A new file's name is on the disk before any record saved in it.
        if (!SyncDirectoryOf(path)) RunTimeErrorFromErrno(errno, 101);
    } else {
        ReadPlayerRecord(0);
    }
    UnlockOrFail(0, 1);
}

void ClosePlayerFile() {
    if (PlayerFile.fd < 0) return;
    int fd = PlayerFile.fd;
    PlayerFile.fd = -1;
    if (close(fd) != 0) RunTimeErrorFromErrno(errno, 100);
}

int32_t PlayerRecordCount() {
    RequireOpen();
    return static_cast<int32_t>(FileSize() / kPlayerRecordSize);
}

void ReadPlayerRecord(int32_t n) {
    RequireOpen();
    Player.Record = RecordInFile(n);
}

void ReloadPlayerRecord() {
    if (PlayerFile.fd < 0 || Player.RecordNumber < 1) return;
    ReadPlayerRecord(Player.RecordNumber);
}

void WritePlayerRecord(int32_t n) {
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(Player.Record, bytes);
    WriteRecordBytes(n, bytes);
}

void FindOrCreatePlayer(const std::string& firstName, const std::string& lastName) {
    RequireOpen();
    Player.RecordNumber = 0;
    PlayerFile.searchedUpTo = 1;
    int32_t found = FindPlayerRecord(KeyText(firstName, kFirstNameKeyRoom), KeyText(lastName, kLastNameKeyRoom), 1);
    if (found > 0)
        Player.RecordNumber = found;
    else
        CreatePlayerRecord();
    Player.SavedMoney = Player.Record.Money;
    Game.CurrentMoney = Player.Record.Money;
    Game.PlayedDaysCount = Player.Record.DaysPlayed;
}

PlayerRecord FreshStanding() {
    PlayerRecord r;
    r.DaysLeft = static_cast<uint8_t>(Game.TotalExtraDays + 1);
    r.DaysPlayed = 0;
    r.TotalGames = 0;
    r.Money = 100;
    uint8_t gamesPerDay = static_cast<uint8_t>(TextToNumber(Game.GamesPerDayText));
    for (int d = 1; d <= 31; ++d) r.Days[d] = {gamesPerDay, 0};
    return r;
}

void CreatePlayerRecord() {
    RequireOpen();
    PlayerRecord r = FreshStanding();
    r.FirstNameKey = KeyText(CallerInfo.FirstName, kFirstNameKeyRoom);
    r.LastNameKey = KeyText(Words(CallerInfo.UserName, 2, 1), kLastNameKeyRoom);
    r.LastPlayDate = Game.TodayText;

    // The count is taken and the record written while record 0 is held, so
    // two nodes appending at once get two numbers; and a node that appended
    // this very caller a moment ago is found here, so the caller keeps one
    // record.
    LockOrFail(0, 1);
    int32_t found = FindPlayerRecord(r.FirstNameKey, r.LastNameKey, PlayerFile.searchedUpTo);
    if (found > 0) {
        UnlockOrFail(0, 1);
        Player.RecordNumber = found;
        return;
    }
    Player.Record = r;
    Player.RecordNumber = std::max<int32_t>(PlayerRecordCount(), 1);
    WritePlayerRecord(Player.RecordNumber);
    PlayerFile.searchedUpTo = Player.RecordNumber + 1;
    UnlockOrFail(0, 1);
    DebugSaveTime();
}

bool MarkPlayerInPlay() {
    RequireOpen();
    return TryLockRange(PlayerFile.fd, kInPlayOffset + Player.RecordNumber, 1);
}

void SavePlayerResults() {
    RequireOpen();
    int32_t n = Player.RecordNumber;
    if (n < 1) RunTimeError(103);  // no caller's record was looked up
    int d = Game.PlayDay;
    int k = Game.GameNumber - 1;
    LockOrFail(n, 1);
    PlayerRecord r = RecordInFile(n);
    if (d >= 1 && d <= 31) {
        int left = r.Days[d].GamesLeft - k;
        r.Days[d].GamesLeft = static_cast<uint8_t>(left > 0 ? left : 0);
    }
    r.TotalGames = static_cast<int16_t>(r.TotalGames + k);
    r.Money = AddDollars(r.Money, int64_t{Game.CurrentMoney} - Player.SavedMoney);
    if (d >= 1 && d <= 31) {
        if (r.Days[d].DayPlayed == 0) {
            r.DaysPlayed = static_cast<uint8_t>(r.DaysPlayed + 1);
            if (r.DaysLeft > 0) r.DaysLeft = static_cast<uint8_t>(r.DaysLeft - 1);
        }
        r.Days[d].DayPlayed = 1;
    }
    r.LastPlayDate = Game.TodayText;
    Player.Record = r;
    Player.SavedMoney = Game.CurrentMoney = r.Money;
    DebugSaveTime();
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(r, bytes);
    WriteLockedRecordBytes(n, bytes);
    UnlockOrFail(n, 1);
}

void ResetEveryPlayerRecord(const PlayerRecord& image) {
    uint8_t encoded[kPlayerRecordSize];
    EncodePlayerRecord(image, encoded);
    ChangeEveryBlock([&encoded](uint8_t* records, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(records + RecordOffset(i) + kStandingAt, encoded + kStandingAt,
                        kPlayerRecordSize - kStandingAt);
        return count > 0;
    });
}

void RefillBrokePlayerRecords(const PlayerRecord& image) {
    uint8_t encoded[kPlayerRecordSize];
    EncodePlayerRecord(image, encoded);
    ChangeEveryBlock([&encoded](uint8_t* records, int32_t count) {
        bool changed = false;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* record = records + RecordOffset(i);
            if (EncodedMoney(record) > 0) continue;
            std::memcpy(record + kMoneyAt, encoded + kMoneyAt, kMoneySize);
            changed = true;
        }
        return changed;
    });
}
