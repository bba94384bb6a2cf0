#include <vector>

#include "players/player.h"
#include "players/playerfile.h"
#include "scores/bulletin.h"
#include "scores/maintenance.h"
#include "tests/scores/scores_fixture.h"

namespace {

struct DateCase {
    const char* today;
    const char* stamp;
    bool daily, monthly;
};

PlayerRecord RecordOf(const std::string& first, int32_t money) {
    PlayerRecord r;
    r.FirstNameKey = first;
    r.LastNameKey = "X";
    r.LastPlayDate = "04/20/26";
    r.DaysLeft = 0;
    r.DaysPlayed = 7;
    r.TotalGames = 28;
    r.Money = money;
    for (int d = 1; d <= 31; ++d) r.Days[d] = DaySlot{static_cast<uint8_t>(d % 3), static_cast<uint8_t>(d % 2)};
    return r;
}

class Maintenance : public ScoresDir {
protected:
    void SetUp() override {
        ScoresDir::SetUp();
        Game.GamesPerDayText = "4";
        Game.TotalExtraDays = 2;
        OpenPlayerFile();
    }
    void TearDown() override {
        ClosePlayerFile();
        ScoresDir::TearDown();
    }
    void AddPlayers(const std::vector<int32_t>& money) {
        for (size_t i = 0; i < money.size(); ++i) {
            Player.Record = RecordOf("P" + std::to_string(i + 1), money[i]);
            WritePlayerRecord(PlayerRecordCount());
        }
    }
    PlayerRecord Stored(int32_t n) {
        ReadPlayerRecord(n);
        return Player.Record;
    }
    // The file as a node found it when it started: stamps of another day.
    void StoreTable(const std::string& dayStamp, const std::string& monthStamp) {
        LoadHighScores();
        HighScores.DayStamp = dayStamp;
        HighScores.MonthStamp = monthStamp;
        SaveHighScores();
    }
};

}  // namespace

TEST(MaintenanceDates, DayOfMonthAndMonthOnlyNeverTheYear) {
    const DateCase cases[] = {
        {"02/15/95", "01/15/95", false, true},   // same day of the month, new month
        {"03/20/95", "03/10/94", true, false},   // new day, same month a year later
        {"03/20/95", "03/20/95", false, false},  // second start on the same day
        {"01/15/96", "01/15/95", false, false},  // a year on: nothing is due
        {"06/01/26", "05/31/26", true, true},
        {"05/14/26", "", true, true},            // a damaged, empty stamp
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " vs " + c.stamp);
        EXPECT_EQ(DailyMaintenanceDue(c.today, c.stamp), c.daily);
        EXPECT_EQ(MonthlyMaintenanceDue(c.today, c.stamp), c.monthly);
    }
}

TEST_F(Maintenance, DailyRefillTopsUpOnlyBrokePlayers) {
    AddPlayers({0, -7, 5, 100});
    StoreTable("05/13/26", "05/01/26");
    RunMaintenance();
    EXPECT_EQ(Stored(1).Money, 100);
    EXPECT_EQ(Stored(2).Money, 100);
    EXPECT_EQ(Stored(3).Money, 5);
    EXPECT_EQ(Stored(4).Money, 100);
    // Nothing else of a refilled record changes.
    PlayerRecord r = Stored(2);
    EXPECT_EQ(r.TotalGames, 28);
    EXPECT_EQ(r.Days[4].GamesLeft, 1);
    HighScores = HighScoreTable{};
    LoadHighScores();
    EXPECT_EQ(HighScores.DayStamp, "05/14/26");
    EXPECT_EQ(HighScores.MonthStamp, "05/01/26");
    EXPECT_FALSE(FileExists(Game.AsciiBulletinPath));  // bulletins only at the roll-over
}

TEST_F(Maintenance, SameDayAndSameMonthRunNothing) {
    AddPlayers({0});
    StoreTable("04/14/25", "05/02/25");  // a year ago: the year is never compared
    RunMaintenance();
    EXPECT_EQ(Stored(1).Money, 0);
}

TEST_F(Maintenance, RollOverResetsPlayersAndRecordsTheHighScorers) {
    AddPlayers({0, 4000});
    StoreTable("04/14/26", "04/01/26");  // same day of the month: no refill first
    LoadHighScores();
    HighScores.AllTimeName = "OLD HOLDER";
    HighScores.AllTimeMoney = 4000;
    HighScores.Entries[1] = ScoreEntry{"P2 X", "04/20/26", 7, 28, 4000};
    HighScores.Entries[2] = ScoreEntry{"P1 X", "04/20/26", 7, 28, 0};
    HighScores.Jackpot = 1234;
    SaveHighScores();

    RunMaintenance();

    for (int32_t n : {1, 2}) {
        PlayerRecord r = Stored(n);
        EXPECT_EQ(r.Money, 100);
        EXPECT_EQ(r.TotalGames, 0);
        EXPECT_EQ(r.DaysPlayed, 0);
        EXPECT_EQ(r.DaysLeft, 3);
        for (int d = 1; d <= 31; ++d) {
            EXPECT_EQ(r.Days[d].GamesLeft, 4);
            EXPECT_EQ(r.Days[d].DayPlayed, 0);
        }
        EXPECT_EQ(r.FirstNameKey, "P" + std::to_string(n));
        EXPECT_EQ(r.LastPlayDate, "04/20/26");
    }
    HighScores = HighScoreTable{};
    LoadHighScores();
    EXPECT_EQ(HighScores.AllTimeName, "OLD HOLDER");  // a tie keeps the holder
    EXPECT_EQ(HighScores.AllTimeMoney, 4000);
    EXPECT_EQ(HighScores.LastMonthName, "P2 X");
    EXPECT_EQ(HighScores.LastMonthMoney, 4000);
    EXPECT_EQ(HighScores.MonthStamp, "05/14/26");
    EXPECT_EQ(HighScores.Jackpot, 1234);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(HighScores.Entries[k].EntryName, "ZZZ");
    std::string ascii = Read(Game.AsciiBulletinPath);
    EXPECT_NE(ascii.find("Last Months Hi Scorer: P2 X with $4,000"), std::string::npos);
    std::string tenBlank;
    for (int i = 0; i < 10; ++i) tenBlank += std::string(70, ' ') + "\r\n";
    EXPECT_NE(ascii.find(std::string(79, '\xcd') + "\r\n" + tenBlank + std::string(79, '\xdf')), std::string::npos);
    EXPECT_NE(Read(Game.AnsiBulletinPath).find("P2 X"), std::string::npos);
}

// A new day in a new month: the day's refill and the roll-over both happen;
// every player, broke or not, ends with the new month's standing.
TEST_F(Maintenance, NewDayOfANewMonthRefillsAndRollsOver) {
    AddPlayers({0, -7, 5});
    StoreTable("04/13/26", "04/01/26");
    RunMaintenance();
    for (int32_t n : {1, 2, 3}) {
        PlayerRecord r = Stored(n);
        EXPECT_EQ(r.Money, 100) << n;
        EXPECT_EQ(r.TotalGames, 0) << n;
        EXPECT_EQ(r.Days[4].GamesLeft, 4) << n;
        EXPECT_EQ(r.FirstNameKey, "P" + std::to_string(n));
    }
    HighScores = HighScoreTable{};
    LoadHighScores();
    EXPECT_EQ(HighScores.DayStamp, "05/14/26");
    EXPECT_EQ(HighScores.MonthStamp, "05/14/26");
    EXPECT_TRUE(FileExists(Game.AsciiBulletinPath));
}

TEST_F(Maintenance, RollOverBeatingTheAllTimeScoreAndAnEmptyMonth) {
    StoreTable("04/14/26", "04/01/26");
    LoadHighScores();
    HighScores.AllTimeName = "OLD HOLDER";
    HighScores.AllTimeMoney = 4000;
    HighScores.Entries[1] = ScoreEntry{"NEW STAR", "04/20/26", 7, 28, 4001};
    SaveHighScores();
    RunMaintenance();
    EXPECT_EQ(HighScores.AllTimeName, "NEW STAR");
    EXPECT_EQ(HighScores.AllTimeMoney, 4001);

    // The next month nobody played: last month's scorer is no one.
    Game.TodayText = "06/14/26";
    RunMaintenance();
    EXPECT_EQ(HighScores.LastMonthName, "NO ONE");
    EXPECT_EQ(HighScores.LastMonthMoney, 0);
    EXPECT_EQ(HighScores.AllTimeName, "NEW STAR");
}

// A node that loaded the table before another node rolled the month over
// decides again under the lock and does not reset the players a second time.
TEST_F(Maintenance, StaleNodeDoesNotRepeatTheWork) {
    AddPlayers({0});
    StoreTable("04/13/26", "04/01/26");
    LoadHighScores();
    HighScoreTable stale = HighScores;

    RunMaintenance();  // the first node
    Player.Record = Stored(1);
    Player.Record.Money = 0;  // played and went broke since
    Player.Record.TotalGames = 8;
    WritePlayerRecord(1);

    HighScores = stale;  // the second node's copy from its start-up
    RunMaintenance();
    EXPECT_EQ(Stored(1).Money, 0);
    EXPECT_EQ(Stored(1).TotalGames, 8);
}

TEST_F(Maintenance, HeaderOnlyPlayerFileIsFine) {
    StoreTable("04/13/26", "04/01/26");
    RunMaintenance();
    EXPECT_EQ(PlayerRecordCount(), 1);
    EXPECT_EQ(HighScores.MonthStamp, "05/14/26");
}
