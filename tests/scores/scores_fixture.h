// A fresh game directory per test: the test runs with it as the current
// directory, where HISCORE.DAT, its lock and KENOUSER.DAT live.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/caller.h"
#include "game/state.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "players/player.h"
#include "scores/hiscore.h"

class ScoresDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zav-scores-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        GameStateReset();
        PlayerReset();
        CallerReset();
        JackpotReset();
        HighScores = HighScoreTable{};
        Game.TodayText = "05/14/26";
        Game.AsciiBulletinPath = dir + "/KENO.ASC";
        Game.AnsiBulletinPath = dir + "/KENO.ANS";
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    static std::string Read(const std::string& path) {
        std::string s;
        ReadWholeFile(path, s);
        return s;
    }
    // Runs f and returns the exit code it ended with (-1 when it returned).
    template <typename F>
    static int EndCode(F f, bool* fault = nullptr) {
        try {
            f();
        } catch (const ProgramEnd& e) {
            if (fault) *fault = e.fault;
            return e.code;
        }
        return -1;
    }
    std::string dir;
    std::filesystem::path old;
};
