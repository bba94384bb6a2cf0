// The first start of a new day and of a new month, under faketime.
#include <csignal>

#include "tests/e2e/harness.h"
#include "tests/e2e/scores_files.h"

using namespace scores_e2e;

namespace {

void SetUpGame(const e2e::GameDir& dir) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));  // John Caller
}

// Runs one visit to the title screen and hangs up there.
std::string VisitToTitle(const e2e::GameDir& dir, const std::string& when) {
    e2e::Program p(e2e::ZavkenoPath(), CallerRunAt(dir, when));
    EXPECT_TRUE(p.WaitCallerRaw("Press a key to continue", 20));
    p.DropCarrier();
    EXPECT_TRUE(p.ExitsWith(0, 20));
    return p.callerRaw;
}

const char* kDailyStart = "Performing Daily Maintenance Activities... Please wait.";
const char* kDailyDone = "All Done With Daily Maintenance!!!";
const char* kMonthlyStart = "Performing Monthly Maintenance Activities... Please wait.";
const char* kMonthlyDone = "All Done With Monthly Maintenance!!!";

bool Has(const std::string& raw, const char* text) { return raw.find(text) != std::string::npos; }

}  // namespace

TEST(ScoresMaintenance, FirstStartOfANewDayRefillsBrokePlayersOnce) {
    e2e::GameDir dir;
    SetUpGame(dir);
    Table t;
    t.monthStamp = "05/01/26";
    t.dayStamp = "05/13/26";
    dir.Write("HISCORE.DAT", HighScoreFile(t));
    dir.Write("KENOUSER.DAT", PlayerFile({{"JOHN", "CALLER", "05/13/26", 2, 1, 8, 0, 0},
                                          {"ANN", "OTHER", "05/12/26", 2, 1, 4, -15, 0},
                                          {"RICH", "GUY", "05/12/26", 2, 1, 4, 5, 0}}));

    std::string raw = VisitToTitle(dir, "@2026-05-14 10:00:00");
    EXPECT_TRUE(Has(raw, kDailyStart));
    EXPECT_TRUE(Has(raw, kDailyDone));
    EXPECT_FALSE(Has(raw, kMonthlyStart));
    std::string players = dir.Read("KENOUSER.DAT");
    EXPECT_EQ(ReadPlayer(players, 1).money, 100);
    EXPECT_EQ(ReadPlayer(players, 2).money, 100);
    EXPECT_EQ(ReadPlayer(players, 3).money, 5);
    EXPECT_EQ(ReadPlayer(players, 1).games, 8);  // only the money changes
    EXPECT_EQ(ReadTable(dir.Read("HISCORE.DAT")).dayStamp, "05/14/26");
    EXPECT_FALSE(dir.Exists("bull/KENO.ASC"));

    // Later the same day: no maintenance and none of its messages.
    dir.Write("KENOUSER.DAT", PlayerFile({{"JOHN", "CALLER", "05/14/26", 2, 1, 8, 0, 0}}));
    raw = VisitToTitle(dir, "@2026-05-14 18:00:00");
    EXPECT_FALSE(Has(raw, kDailyStart));
    EXPECT_FALSE(Has(raw, kDailyDone));
    EXPECT_EQ(ReadPlayer(dir.Read("KENOUSER.DAT"), 1).money, 0);
}

TEST(ScoresMaintenance, FirstStartOfANewMonthRollsOver) {
    e2e::GameDir dir;
    SetUpGame(dir);
    Table t;
    t.monthStamp = "04/02/26";
    t.dayStamp = "04/14/26";  // the same day of the month: no refill first
    t.allTimeName = "OLD HOLDER";
    t.allTimeMoney = 5000;
    t.jackpot = 1375;
    t.slots[0] = {"JOHN CALLER", "04/14/26", 9, 36, 5000};
    t.slots[1] = {"ANN OTHER", "04/10/26", 2, 8, 300};
    dir.Write("HISCORE.DAT", HighScoreFile(t));
    dir.Write("KENOUSER.DAT", PlayerFile({{"JOHN", "CALLER", "04/14/26", 0, 9, 36, 5000, 0},
                                          {"ANN", "OTHER", "04/10/26", 1, 2, 8, 300, 2}}));

    std::string raw = VisitToTitle(dir, "@2026-05-14 10:00:00");
    EXPECT_FALSE(Has(raw, kDailyStart));
    EXPECT_TRUE(Has(raw, kMonthlyStart));
    EXPECT_TRUE(Has(raw, kMonthlyDone));

    Table after = ReadTable(dir.Read("HISCORE.DAT"));
    EXPECT_EQ(after.allTimeName, "OLD HOLDER");  // a tie keeps the holder
    EXPECT_EQ(after.allTimeMoney, 5000);
    EXPECT_EQ(after.lastMonthName, "JOHN CALLER");
    EXPECT_EQ(after.lastMonthMoney, 5000);
    EXPECT_EQ(after.monthStamp, "05/14/26");
    EXPECT_EQ(after.dayStamp, "04/14/26");
    EXPECT_EQ(after.jackpot, 1375);
    for (const Slot& s : after.slots) EXPECT_EQ(s.name, "ZZZ");

    std::string players = dir.Read("KENOUSER.DAT");
    for (int n : {1, 2}) {
        StoredPlayer p = ReadPlayer(players, n);
        EXPECT_EQ(p.money, 100);
        EXPECT_EQ(p.games, 0);
        EXPECT_EQ(p.daysPlayed, 0);
        EXPECT_EQ(p.daysLeft, 3);  // Total Extra Days 2, plus one
        EXPECT_EQ(p.gamesLeft1, 4);
        EXPECT_EQ(p.dayPlayed1, 0);
    }

    for (const char* name : {"bull/KENO.ASC", "bull/KENO.ANS"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines = BulletinLines(dir.Read(name));
        ASSERT_EQ(lines.size(), 22u);
        for (int line = 10; line < 20; ++line) EXPECT_EQ(lines[line], std::string(70, ' '));
    }
    std::vector<std::string> ascii = BulletinLines(dir.Read("bull/KENO.ASC"));
    EXPECT_NE(ascii[3].find("All Time Hi Scorer: OLD HOLDER with $5,000"), std::string::npos);
    EXPECT_NE(ascii[5].find("Last Months Hi Scorer: JOHN CALLER with $5,000"), std::string::npos);

    // The next start in the same month does not roll over again.
    raw = VisitToTitle(dir, "@2026-05-14 11:00:00");
    EXPECT_FALSE(Has(raw, kMonthlyStart));
    EXPECT_EQ(ReadTable(dir.Read("HISCORE.DAT")).lastMonthName, "JOHN CALLER");
}

// A damaged, short high score file is the read error of the termination
// report, never a crash, and the file is left as it was.
TEST(ScoresMaintenance, ShortHighScoreFileEndsWithRunTimeError100) {
    e2e::GameDir dir;
    SetUpGame(dir);
    std::string shortFile = HighScoreFile(Table{}).substr(0, 300);
    dir.Write("HISCORE.DAT", shortFile);
    e2e::Program p(e2e::ZavkenoPath(), CallerRunAt(dir, "@2026-05-14 10:00:00"));
    EXPECT_TRUE(p.ExitsWith(100, 20));
    EXPECT_EQ(dir.Read("HISCORE.DAT"), shortFile);
}
