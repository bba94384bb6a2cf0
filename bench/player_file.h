// Player files of any size for the benchmarks, written whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "players/record.h"

// Writes the header and players 1..count, each made by `make`.
inline std::string PlayerFileBytes(int count, const std::function<PlayerRecord(int)>& make) {
    std::string bytes(static_cast<size_t>(count + 1) * kPlayerRecordSize, '\0');
    auto* at = reinterpret_cast<uint8_t*>(bytes.data());
    EncodePlayerRecord(PlayerFileHeader(), at);
    for (int n = 1; n <= count; ++n) EncodePlayerRecord(make(n), at + static_cast<size_t>(n) * kPlayerRecordSize);
    return bytes;
}

// Player n of a file where every caller shares the first name, so the last
// name decides a lookup.
inline PlayerRecord NumberedPlayer(int n) {
    PlayerRecord r;
    r.FirstNameKey = "PLAYER";
    r.LastNameKey = "N" + std::to_string(n);
    r.LastPlayDate = "05/13/26";
    r.DaysLeft = 3;
    r.Money = 100 + n;
    for (int d = 1; d <= 31; ++d) r.Days[d] = DaySlot{4, 0};
    return r;
}
