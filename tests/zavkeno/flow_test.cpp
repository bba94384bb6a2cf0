/*
 * Checks that starting a visit resets the visit's flags and counter and fills in the date, log
 * name and jackpot, while a flag kept for the whole run survives. The fixture moves into the `dir`
 * of its base, so the high score file is made there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game/dates.h"
#include "game/text.h"
#include "players/allowance.h"
#include "scores/hiscore.h"
#include "tests/game/game_fixture.h"
#include "zavkeno/flow.h"

namespace {

class Flow : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
        ASSERT_EQ(chdir(dir.c_str()), 0);  // the high score file is made here
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so it is put back for whatever test
        // runs next.
        EXPECT_EQ(chdir(home.c_str()), 0);
        GameTest::TearDown();
    }
    std::string home;
};

TEST_F(Flow, BeginVisitStartsEveryCounterAndNamesTheNodesLog) {
    CallerInfo.NodeNumber = 12;
    Game.Done = Game.LeaveMenu = Game.LeavePlay = Game.NoPlayToday = true;
    Game.GameNumber = 7;
    Game.BulletinsWritten = true;  // not the visit's: it lives for the run
    BeginVisit();
    EXPECT_FALSE(Game.Done || Game.LeaveMenu || Game.LeavePlay || Game.NoPlayToday);
    EXPECT_TRUE(Game.BulletinsWritten);
    EXPECT_EQ(Game.GameNumber, 0);
    EXPECT_EQ(Game.TodayText, DateText());
    EXPECT_EQ(Game.PlayDay, TextToNumber(DateText().substr(3, 2)));
    EXPECT_GE(Game.PlayDay, 1);
    EXPECT_EQ(Game.LogFileName, "ZAVKENO.12");
    EXPECT_EQ(Game.CurrentJackpot, HighScores.Jackpot);
    EXPECT_EQ(Game.CurrentJackpot, 1000);  // a new high score file
}

}  // namespace
