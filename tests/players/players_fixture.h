// A temporary game directory with a fresh game state: the player tests'
// common ground. Waits of the screen helpers do not sleep.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "players/record.h"
#include "tests/support/files.h"
#include "tests/support/screen_text.h"

namespace players_test {

inline void NoSleep(int) {}
inline void NoWaitInput(int) {}
inline const GameWaitOps kNoWaits{MonotonicMs, NoSleep, NoWaitInput};

class PlayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zav-players-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        GameStateReset();
        PlayerReset();
        CallerReset();
        AnsiReset();
        ScreenReset();
        SetGameWaitOps(&kNoWaits);
        Game.TodayText = "05/10/94";
        Game.PlayDay = 10;
        Game.GamesPerDayText = "4";
        Game.TotalExtraDays = 2;
        Game.ExtraStartDay = 5;
        Game.LogFileName = dir + "/ZAVKENO.1";
        CallerInfo.BbsName = "Test BBS";
    }
    void TearDown() override {
        ClosePlayerFile();
        SetGameWaitOps(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::string PlayerPath() const { return dir + "/KENOUSER.DAT"; }

    // A caller's visit as the main sequence makes it: first name and the
    // second word of the user name.
    void Visit(const std::string& userName, const std::string& firstName) {
        CallerInfo.UserName = userName;
        CallerInfo.FirstName = firstName;
        FindOrCreatePlayer(firstName, Words(userName, 2, 1));
    }

    static std::string Encoded(const PlayerRecord& r) {
        uint8_t b[kPlayerRecordSize];
        EncodePlayerRecord(r, b);
        return std::string(reinterpret_cast<char*>(b), kPlayerRecordSize);
    }
    static PlayerRecord RecordAt(const std::string& file, int n) {
        return DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data()) + n * kPlayerRecordSize);
    }
    static PlayerRecord RecordOf(const std::string& first, const std::string& last, int32_t money = 100) {
        PlayerRecord r;
        r.FirstNameKey = first;
        r.LastNameKey = last;
        r.LastPlayDate = "05/01/94";
        r.DaysLeft = 3;
        r.Money = money;
        for (int d = 1; d <= 31; ++d) r.Days[d] = {4, 0};
        return r;
    }

    // Local screen text (the console's screen model) of `length` cells.
    static std::string ScreenText(int col, int row, int length) { return RowText(row, col, col + length - 1); }
    static std::string ScreenRow(int row) { return ScreenText(1, row, 80); }

    std::string dir;
};

}  // namespace players_test
