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
#include "players/debug.h"
#include "players/player.h"

namespace {

struct PlayerFileState {
    int fd = -1;
};
PlayerFileState PlayerFile;

// A refused lock is tried again for about two seconds of real time, so a node
// that holds a record for one write never makes another node fail.
constexpr int64_t kLockSpanMs = 2000;
constexpr int kLockPauseMs = 1;
// Records per read when the file is scanned: one system call per block.
constexpr int32_t kBlockRecords = 4096;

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

// Writes bytes as record n under its lock. A record that did not exist whole
// before and could not be written whole is cut off again, so a full disk
// never leaves half a record behind.
void WriteRecordBytes(int32_t n, const uint8_t* bytes) {
    RequireOpen();
    if (n < 0) RunTimeError(101);
    LockOrFail(n, 1);
    int64_t before = FileSize();
    if (!WriteAllAt(PlayerFile.fd, bytes, kPlayerRecordSize, RecordOffset(n))) {
        int err = errno;
        if (before < RecordOffset(n + 1) && ftruncate(PlayerFile.fd, std::min(before, RecordOffset(n))) != 0) {
            // Nothing more can be done; the error below still ends the program.
        }
        RunTimeErrorFromErrno(err, 101);
    }
    UnlockOrFail(n, 1);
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

// Number of the first record from 1 on whose keys match, 0 when none does.
// Leaves that record in the buffer.
int32_t FindPlayerRecord(const std::string& firstKey, const std::string& lastKey) {
    int32_t count = PlayerRecordCount();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockRecords) * kPlayerRecordSize);
    for (int32_t first = 1; first < count; first += kBlockRecords) {
        int32_t want = std::min(kBlockRecords, count - first);
        long got = ReadAt(PlayerFile.fd, block.data(), static_cast<size_t>(want) * kPlayerRecordSize, RecordOffset(first));
        if (got < 0) RunTimeErrorFromErrno(errno, 100);
        int32_t whole = static_cast<int32_t>(got / kPlayerRecordSize);
        for (int32_t i = 0; i < whole; ++i) {
            const uint8_t* rec = block.data() + static_cast<size_t>(i) * kPlayerRecordSize;
            if (TextFieldEquals(rec, kFirstNameKeyRoom, firstKey) &&
                TextFieldEquals(rec + kFirstNameKeyRoom + 1, kLastNameKeyRoom, lastKey)) {
                Player.Record = DecodePlayerRecord(rec);
                return first + i;
            }
        }
        if (whole < want) break;  // the file shrank under us; what is left was read
    }
    return 0;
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
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EISDIR) RunTimeError(5);  // as DOS answers a directory
        RunTimeErrorFromErrno(errno, 100);
    }
    PlayerFile.fd = fd;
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
    uint8_t bytes[kPlayerRecordSize];
    long got = ReadAt(PlayerFile.fd, bytes, sizeof bytes, RecordOffset(n));
    if (got < 0) RunTimeErrorFromErrno(errno, 100);
    if (got != kPlayerRecordSize) RunTimeError(100);
    Player.Record = DecodePlayerRecord(bytes);
}

void WritePlayerRecord(int32_t n) {
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(Player.Record, bytes);
    WriteRecordBytes(n, bytes);
}

void FindOrCreatePlayer(const std::string& firstName, const std::string& lastName) {
    RequireOpen();
    Player.RecordNumber = 0;
    int32_t found = FindPlayerRecord(KeyText(firstName, kFirstNameKeyRoom), KeyText(lastName, kLastNameKeyRoom));
    if (found > 0)
        Player.RecordNumber = found;
    else
        CreatePlayerRecord();
    Game.PlayedDaysCount = Player.Record.DaysPlayed;
}

void CreatePlayerRecord() {
    RequireOpen();
    PlayerRecord r;
    r.FirstNameKey = KeyText(CallerInfo.FirstName, kFirstNameKeyRoom);
    r.LastNameKey = KeyText(Words(CallerInfo.UserName, 2, 1), kLastNameKeyRoom);
    r.LastPlayDate = Game.TodayText;
    r.DaysLeft = static_cast<uint8_t>(Game.TotalExtraDays + 1);
    r.DaysPlayed = 0;
    r.TotalGames = 0;
    r.Money = 100;
    uint8_t gamesPerDay = static_cast<uint8_t>(TextToNumber(Game.GamesPerDayText));
    for (int d = 1; d <= 31; ++d) r.Days[d] = {gamesPerDay, 0};
    Player.Record = r;

    // The count is taken and the record written while record 0 is held, so
    // two nodes appending at once get two numbers.
    LockOrFail(0, 1);
    Player.RecordNumber = std::max<int32_t>(PlayerRecordCount(), 1);
    WritePlayerRecord(Player.RecordNumber);
    UnlockOrFail(0, 1);
    DebugSaveTime();
}

void SavePlayerResults() {
    PlayerRecord& r = Player.Record;
    int d = Game.PlayDay;
    int k = Game.GameNumber - 1;
    if (d >= 1 && d <= 31) {
        int left = r.Days[d].GamesLeft - k;
        r.Days[d].GamesLeft = static_cast<uint8_t>(left > 0 ? left : 0);
    }
    r.TotalGames = static_cast<int16_t>(r.TotalGames + k);
    r.Money = Game.CurrentMoney;
    if (d >= 1 && d <= 31) {
        if (r.Days[d].DayPlayed == 0) {
            r.DaysPlayed = static_cast<uint8_t>(r.DaysPlayed + 1);
            if (r.DaysLeft > 0) r.DaysLeft = static_cast<uint8_t>(r.DaysLeft - 1);
        }
        r.Days[d].DayPlayed = 1;
    }
    r.LastPlayDate = Game.TodayText;
    DebugSaveTime();
    WritePlayerRecord(Player.RecordNumber);
}

void UpdateEveryPlayerRecord(const std::function<bool(PlayerRecord&)>& change) {
    int32_t count = PlayerRecordCount();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockRecords) * kPlayerRecordSize);
    for (int32_t first = 1; first < count; first += kBlockRecords) {
        int32_t want = std::min(kBlockRecords, count - first);
        LockOrFail(first, want);
        long got = ReadAt(PlayerFile.fd, block.data(), static_cast<size_t>(want) * kPlayerRecordSize, RecordOffset(first));
        if (got < 0) RunTimeErrorFromErrno(errno, 100);
        int32_t whole = static_cast<int32_t>(got / kPlayerRecordSize);
        bool changed = false;
        for (int32_t i = 0; i < whole; ++i) {
            uint8_t* rec = block.data() + static_cast<size_t>(i) * kPlayerRecordSize;
            PlayerRecord r = DecodePlayerRecord(rec);
            if (change(r)) {
                EncodePlayerRecord(r, rec);
                changed = true;
            }
        }
        // Unchanged records go back byte for byte as they were read.
        if (changed && !WriteAllAt(PlayerFile.fd, block.data(), static_cast<size_t>(whole) * kPlayerRecordSize,
                                   RecordOffset(first)))
            RunTimeErrorFromErrno(errno, 101);
        UnlockOrFail(first, want);
    }
}
