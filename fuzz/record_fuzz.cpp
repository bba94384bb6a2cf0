// Record files as another program or a damaged disk might leave them: a
// KENOUSER.DAT record (106 bytes), a HISCORE.DAT table (562 bytes), then the
// caller's name. The table is decoded, the caller merged into it, and both
// bulletins are made from it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "door/caller.h"
#include "fuzz/fuzz_support.h"
#include "game/state.h"
#include "players/player.h"
#include "players/record.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"

namespace {

bool SameRecord(const PlayerRecord& a, const PlayerRecord& b) {
    if (a.FirstNameKey != b.FirstNameKey || a.LastNameKey != b.LastNameKey || a.LastPlayDate != b.LastPlayDate ||
        a.DaysLeft != b.DaysLeft || a.DaysPlayed != b.DaysPlayed || a.TotalGames != b.TotalGames ||
        a.Money != b.Money)
        return false;
    for (int d = 1; d <= 31; ++d)
        if (a.Days[d].GamesLeft != b.Days[d].GamesLeft || a.Days[d].DayPlayed != b.Days[d].DayPlayed) return false;
    return true;
}

bool SameEntry(const ScoreEntry& a, const ScoreEntry& b) {
    return a.EntryName == b.EntryName && a.EntryDate == b.EntryDate && a.EntryDays == b.EntryDays &&
           a.EntryGames == b.EntryGames && a.EntryMoney == b.EntryMoney;
}

bool SameTable(const HighScoreTable& a, const HighScoreTable& b) {
    if (a.MonthStamp != b.MonthStamp || a.DayStamp != b.DayStamp || a.AllTimeName != b.AllTimeName ||
        a.AllTimeMoney != b.AllTimeMoney || a.LastMonthName != b.LastMonthName ||
        a.LastMonthMoney != b.LastMonthMoney || a.Jackpot != b.Jackpot)
        return false;
    for (int k = 1; k <= kScoreSlots; ++k)
        if (!SameEntry(a.Entries[k], b.Entries[k])) return false;
    return true;
}

void PlayerRecordRoundTrip(const uint8_t* bytes) {
    PlayerRecord r = DecodePlayerRecord(bytes);
    FUZZ_CHECK(r.FirstNameKey.size() <= kFirstNameKeyRoom && r.LastNameKey.size() <= kLastNameKeyRoom &&
               r.LastPlayDate.size() <= kLastPlayDateRoom);
    uint8_t again[kPlayerRecordSize];
    EncodePlayerRecord(r, again);
    FUZZ_CHECK(SameRecord(r, DecodePlayerRecord(again)));
    // Everything after the texts is numbers, kept byte for byte.
    FUZZ_CHECK(std::memcmp(bytes + 36, again + 36, kPlayerRecordSize - 36) == 0);
}

HighScoreTable TableRoundTrip(const uint8_t* bytes) {
    HighScoreTable t = DecodeHighScoreTable(bytes);
    uint8_t again[kHighScoreFileSize];
    EncodeHighScoreTable(t, again);
    FUZZ_CHECK(SameTable(t, DecodeHighScoreTable(again)));
    return t;
}

// 22 lines, each ended by CR LF; no control byte but the layout's own (the
// form feed that opens it, and ESC in the ANSI one) reaches a terminal.
void CheckBulletin(const std::string& text, bool ansi) {
    int lines = 0;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        for (size_t i = start; i < end; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            bool allowed = c >= 32 || (lines == 0 && c == 12) || (ansi && c == 27);
            FUZZ_CHECK(allowed);
        }
        ++lines;
    }
    FUZZ_CHECK(start == text.size());
    FUZZ_CHECK(lines == 22);
}

void MergeAndPublish(const HighScoreTable& table, const uint8_t* recordBytes, std::string_view name) {
    HighScores = table;
    Player.Record = DecodePlayerRecord(recordBytes);
    CallerInfo.UserName = CleanName(std::string(name));
    MergeCaller();
    // The ten slots stay ranked by money, best first.
    for (int k = 1; k < kScoreSlots; ++k)
        FUZZ_CHECK(HighScores.Entries[k].EntryMoney >= HighScores.Entries[k + 1].EntryMoney);
    CheckBulletin(BulletinText(false), false);
    CheckBulletin(BulletinText(true), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    uint8_t record[kPlayerRecordSize] = {};
    uint8_t table[kHighScoreFileSize] = {};
    size_t n = std::min<size_t>(size, kPlayerRecordSize);
    std::memcpy(record, data, n);
    size_t m = std::min<size_t>(size - n, kHighScoreFileSize);
    std::memcpy(table, data + n, m);
    std::string_view name(reinterpret_cast<const char*>(data + n + m), size - n - m);

    PlayerRecordRoundTrip(record);
    HighScoreTable t = TableRoundTrip(table);
    MergeAndPublish(t, record, name);
    return 0;
}
