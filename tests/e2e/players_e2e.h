// Player-file helpers for the end-to-end tests: KENOUSER.DAT records written
// and read byte by byte at their offsets (independently of the game's own
// code), and a local visit driven up to the main menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/games.h"

namespace players_e2e {

constexpr size_t kRecord = 106;

struct Player {
    std::string first, last, date;
    int daysLeft = 3, daysPlayed = 0, totalGames = 0;
    int32_t money = 100;
    int gamesLeft[32];
    int dayPlayed[32];
    Player() {
        for (int d = 0; d < 32; ++d) gamesLeft[d] = 4, dayPlayed[d] = 0;
    }
};

inline std::string Text(const std::string& s, size_t room) {
    std::string b(room + 1, '\0');
    b[0] = static_cast<char>(s.size());
    b.replace(1, s.size(), s);
    return b;
}

inline std::string Encode(const Player& p) {
    std::string b = Text(p.first, 10) + Text(p.last, 15) + Text(p.date, 8);
    b += static_cast<char>(p.daysLeft);
    b += static_cast<char>(p.daysPlayed);
    b += static_cast<char>(p.totalGames & 0xFF);
    b += static_cast<char>((p.totalGames >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32_t>(p.money) >> (8 * i)) & 0xFF);
    for (int d = 1; d <= 31; ++d) {
        b += static_cast<char>(p.gamesLeft[d]);
        b += static_cast<char>(p.dayPlayed[d]);
    }
    return b;
}

inline std::string Header() { return Text("1.0", 10) + std::string(kRecord - 11, '\0'); }

inline Player Decode(const std::string& file, size_t n) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(file.data()) + n * kRecord;
    auto text = [&](size_t at, size_t room) {
        return std::string(reinterpret_cast<const char*>(b + at + 1), b[at] < room ? b[at] : room);
    };
    Player p;
    p.first = text(0, 10);
    p.last = text(11, 15);
    p.date = text(27, 8);
    p.daysLeft = b[36];
    p.daysPlayed = b[37];
    p.totalGames = static_cast<int16_t>(b[38] | b[39] << 8);
    p.money = static_cast<int32_t>(b[40] | b[41] << 8 | b[42] << 16 | static_cast<uint32_t>(b[43]) << 24);
    for (int d = 1; d <= 31; ++d) {
        p.gamesLeft[d] = b[44 + 2 * (d - 1)];
        p.dayPlayed[d] = b[45 + 2 * (d - 1)];
    }
    return p;
}

inline std::string PlayerFile(const std::vector<Player>& players) {
    std::string f = Header();
    for (const Player& p : players) f += Encode(p);
    return f;
}

inline std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// `text` centred in `width` blanks, the extra blank on the right.
inline std::string Centred(const std::string& text, size_t width) {
    size_t left = (width - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
}

using e2e::Shows;

// A local game in `dir` on the default configuration (4 games a day, 2 extra
// days from day 5), its clock starting at `when` ("2026-05-05 10:00:00").
inline e2e::RunOptions LocalRun(const e2e::GameDir& dir, const std::string& when) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    e2e::RunOptions o = e2e::LocalRun(dir);
    o.faketime = "@" + when;
    return o;
}

// Local logon, past the title screen, to the main menu.
inline ::testing::AssertionResult ToMainMenu(e2e::Program& p, const std::string& name) {
    if (auto r = Shows(p, "Please enter your name:"); !r) return r;
    p.TypeSysop(name + "\r");
    if (auto r = Shows(p, " Press a key to continue "); !r) return r;
    // On a loaded machine the key can still come before the title's prompt
    // throws away the type-ahead; the menu ignores a second one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        p.TypeSysop(" ");
        if (p.WaitUntil([&] { return p.sysop.Contains("Please Choose P, H, I, or Q"); }, 5)) break;
    }
    return Shows(p, "Please Choose P, H, I, or Q");
}

}  // namespace players_e2e
