// Hand-built KENOUSER.DAT and HISCORE.DAT for the scores end-to-end tests,
// and a reader of HISCORE.DAT, all at the files' byte offsets, independent
// of the game's own encoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/games.h"

namespace scores_e2e {

// Builds whole player and high score files in memory from plain structs, and decodes what the door
// left on disk back into structs for comparison. Text is stored as a length byte followed by its
// characters, numbers as little-endian bytes, through the same few helpers. Writers and readers
// repeat the same offsets, so a layout change must be made in both. Text has to fit its field,
// because the helpers know only where a field starts.
inline void PutText(std::string& b, size_t at, const std::string& text) {
    b[at] = static_cast<char>(text.size());
    b.replace(at + 1, text.size(), text);
}

// The unsigned cast gives negative values their two's complement bytes: -15 in four bytes is F1 FF
// FF FF.
inline void PutLE(std::string& b, size_t at, int64_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

inline int64_t GetLE(const std::string& b, size_t at, int size, bool isSigned = true) {
    uint64_t v = 0;
    // Going through uint8_t first keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes.
    for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    // Copies the field's sign bit upwards, so F1 FF FF FF reads as -15 again. Eight-byte fields
    // skip this, since they are full already and a shift by 64 is undefined.
    if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t{0} << (8 * size);
    return static_cast<int64_t>(v);
}

// The length byte is read as unsigned, and whatever follows the text in its field is ignored.
inline std::string GetText(const std::string& b, size_t at) {
    return b.substr(at + 1, static_cast<uint8_t>(b[at]));
}

// Tests fill this by position in braces, so the order of the fields matters.
struct Player {
    std::string first, last, date = "05/13/26";
    int daysLeft = 3, daysPlayed = 1, games = 4;
    int32_t money = 100;
    int gamesLeft = 4;
};

// Record 0 is the header ("1.0"); records follow at n x 106.
inline std::string PlayerFile(const std::vector<Player>& players) {
    // One extra record makes room for the header: two players give 3 x 106 = 318 bytes, zero
    // wherever nothing is written.
    std::string b(106 * (players.size() + 1), '\0');
    PutText(b, 0, "1.0");
    for (size_t i = 0; i < players.size(); ++i) {
        const Player& p = players[i];
        size_t at = 106 * (i + 1);
        PutText(b, at + 0, p.first);
        PutText(b, at + 11, p.last);
        PutText(b, at + 27, p.date);
        b[at + 36] = static_cast<char>(p.daysLeft);
        b[at + 37] = static_cast<char>(p.daysPlayed);
        PutLE(b, at + 38, p.games, 2);
        PutLE(b, at + 40, p.money, 4);
        // Each day takes two bytes, and only the first is set here; the second, read back as
        // dayPlayed1 for day 1, stays 0. Day 31 starts at 104, so the table ends exactly at the
        // record's 106 bytes.
        for (int d = 1; d <= 31; ++d) b[at + 44 + 2 * (d - 1)] = static_cast<char>(p.gamesLeft);
    }
    return b;
}

struct StoredPlayer {
    int daysLeft, daysPlayed, games;
    int32_t money;
    int gamesLeft1, dayPlayed1;
};

// Players count from 1, because record 0 is the header: n = 2 starts at byte 212. Of the day table
// only day 1 is returned.
inline StoredPlayer ReadPlayer(const std::string& file, int n) {
    size_t at = 106 * static_cast<size_t>(n);
    return {static_cast<uint8_t>(file[at + 36]), static_cast<uint8_t>(file[at + 37]),
            static_cast<int>(GetLE(file, at + 38, 2)), static_cast<int32_t>(GetLE(file, at + 40, 4)),
            static_cast<uint8_t>(file[at + 44]), static_cast<uint8_t>(file[at + 45])};
}

// The defaults describe an unused slot, the name ZZZ being what the monthly rollover test expects
// in all ten afterwards.
struct Slot {
    std::string name = "ZZZ", date = "        ";
    int days = 0, games = 0;
    int32_t money = 0;
};

struct Table {
    std::string monthStamp, dayStamp;
    std::string allTimeName = "NO ONE";
    int32_t allTimeMoney = 0;
    std::string lastMonthName = "NO ONE";
    int32_t lastMonthMoney = 0;
    int32_t jackpot = 1000;
    Slot slots[10];
};

inline std::string HighScoreFile(const Table& t) {
    // 92 bytes of stamps, record holders and jackpot, then ten slots of 47, make 562.
    std::string b(562, '\0');
    PutText(b, 0, t.monthStamp);
    PutText(b, 9, t.dayStamp);
    PutText(b, 18, t.allTimeName);
    PutLE(b, 49, t.allTimeMoney, 4);
    PutText(b, 53, t.lastMonthName);
    PutLE(b, 84, t.lastMonthMoney, 4);
    PutLE(b, 88, t.jackpot, 4);
    for (int k = 0; k < 10; ++k) {
        // Within a slot the name field takes 31 bytes, the date 9, days 1, games 2 and money 4,
        // which adds up to 47.
        size_t at = 92 + 47 * static_cast<size_t>(k);
        PutText(b, at, t.slots[k].name);
        PutText(b, at + 31, t.slots[k].date);
        b[at + 40] = static_cast<char>(t.slots[k].days);
        PutLE(b, at + 41, t.slots[k].games, 2);
        PutLE(b, at + 43, t.slots[k].money, 4);
    }
    return b;
}

inline Table ReadTable(const std::string& b) {
    Table t;
    t.monthStamp = GetText(b, 0);
    t.dayStamp = GetText(b, 9);
    t.allTimeName = GetText(b, 18);
    t.allTimeMoney = static_cast<int32_t>(GetLE(b, 49, 4));
    t.lastMonthName = GetText(b, 53);
    t.lastMonthMoney = static_cast<int32_t>(GetLE(b, 84, 4));
    t.jackpot = static_cast<int32_t>(GetLE(b, 88, 4));
    for (int k = 0; k < 10; ++k) {
        size_t at = 92 + 47 * static_cast<size_t>(k);
        t.slots[k].name = GetText(b, at);
        t.slots[k].date = GetText(b, at + 31);
        // Days fill a single unsigned byte, so 200 reads as 200 and not as -56.
        t.slots[k].days = static_cast<uint8_t>(b[at + 40]);
        t.slots[k].games = static_cast<int>(GetLE(b, at + 41, 2));
        t.slots[k].money = static_cast<int32_t>(GetLE(b, at + 43, 4));
    }
    return t;
}

// A bulletin's lines without their CR LF; a line not ended by CR LF is
// returned with a marker so a count or comparison fails.
inline std::vector<std::string> BulletinLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final CR LF adds no empty line, but a blank line in between counts: "a", CR LF, CR LF
    // gives "a" and "".
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A remote caller on node 1 with the draws from seed 0, at the given time.
inline e2e::RunOptions CallerRunAt(const e2e::GameDir& dir, const std::string& when) {
    e2e::RunOptions o = e2e::CallerRun(dir);
    o.args.push_back("--seed=0");
    o.faketime = when;
    return o;
}

}  // namespace scores_e2e
