// The main sequence's play loop with the real modules behind it: a day
// played, make-up days offered and played, the offer ending play, and the
// score offer at the end.
#include "tests/e2e/players_e2e.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using players_e2e::Player;
using players_e2e::Shows;

// JOHN SMITH with a full allowance; 2000 dollars, where no bonus event can
// happen while picking.
Player Fresh(const std::string& lastDate) {
    Player p;
    p.first = "JOHN";
    p.last = "SMITH";
    p.date = lastDate;
    p.daysLeft = 3;
    p.money = 2000;
    return p;
}

// The messages of the log's stamped lines, in order.
std::vector<std::string> Messages(const GameDir& dir) {
    std::vector<std::string> out;
    std::string text = dir.Read("ZAVKENO.1");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        size_t user = line.find("User ");
        if (user != std::string::npos) out.push_back(line.substr(user));
    }
    return out;
}

// Quits the game being picked on the board (it still counts as one game).
void QuitOnTheBoard(Program& p) {
    ASSERT_TRUE(Shows(p, "using the 2,4,6,8 keys"));
    p.TypeSysop("q");
}

TEST(GamePlayLoop, TodayThenAMakeUpDayThenTheOfferEndsPlay) {
    GameDir dir;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({Fresh("05/09/26")}));
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-10 10:00:00"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    const e2e::Screen& s = p.sysop;

    p.TypeSysop("p");
    QuitOnTheBoard(p);
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days? [Y]es / [N]o"));
    EXPECT_EQ(s.Find("Would You Like")->first, 11);  // right-justified in 45 from column 2
    EXPECT_EQ(s.Text(49, 9, 29), std::string(29, ' '));  // the message area was cleared
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Enter Make Up Day > "));
    p.TypeSysop("3\r");
    QuitOnTheBoard(p);
    // The offer comes again while its conditions hold.
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days? [Y]es / [N]o"));
    p.TypeSysop("n");
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores? [Y]es / [N]o"));
    EXPECT_FALSE(s.Contains("Make Up Days?"));
    p.TypeSysop("y");  // the table is refreshed, then shown
    ASSERT_TRUE(Shows(p, "Press a key to continue..."));
    EXPECT_TRUE(s.Contains("ZAV Keno High Scores"));
    EXPECT_TRUE(s.Contains("John Smith"));
    p.TypeSysop(" ");
    EXPECT_TRUE(p.ExitsWith(0));

    EXPECT_EQ(Messages(dir), (std::vector<std::string>{
                                 "User John Smith entered ZAV Keno",
                                 "User John Smith played Games for day 10",
                                 "User John Smith displayed make up days calendar",
                                 "User John Smith played Games for day 3",
                                 "User John Smith viewed high scores",
                                 "User John Smith exited ZAV Keno normally",
                             }));
    Player after = players_e2e::Decode(dir.Read("KENOUSER.DAT"), 1);
    EXPECT_EQ(after.gamesLeft[10], 3);
    EXPECT_EQ(after.gamesLeft[3], 3);
    EXPECT_EQ(after.dayPlayed[3], 1);
    EXPECT_EQ(after.daysPlayed, 2);
    EXPECT_EQ(after.daysLeft, 1);
}

TEST(GamePlayLoop, NoOfferUpToTheExtraStartDay) {
    GameDir dir;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({Fresh("05/04/26")}));
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-05 10:00:00"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    p.TypeSysop("P");
    QuitOnTheBoard(p);
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores? [Y]es / [N]o"));
    EXPECT_FALSE(p.sysop.Contains("Make Up Days"));
    p.TypeSysop("N");
    EXPECT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Messages(dir), (std::vector<std::string>{
                                 "User John Smith entered ZAV Keno",
                                 "User John Smith played Games for day 5",
                                 "User John Smith exited ZAV Keno normally",
                             }));
}

TEST(GamePlayLoop, TodayUsedUpGoesStraightToTheOffer) {
    GameDir dir;
    Player john = Fresh("05/10/26");
    john.gamesLeft[10] = 0;
    john.dayPlayed[10] = 1;
    john.daysPlayed = 1;
    john.daysLeft = 2;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({john}));
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-10 10:00:00"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    p.TypeSysop("p");
    ASSERT_TRUE(Shows(p, "Would You Like To Play Make Up Days? [Y]es / [N]o"));
    EXPECT_FALSE(p.sysop.Contains("using the 2,4,6,8 keys"));  // no board
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Enter Make Up Day > "));
    p.TypeSysop("99\r");
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores? [Y]es / [N]o"));
    p.TypeSysop("n");
    EXPECT_TRUE(p.ExitsWith(0));
    std::vector<std::string> log = Messages(dir);
    for (const std::string& line : log) EXPECT_EQ(line.find("played Games"), std::string::npos) << line;
    EXPECT_EQ(log.back(), "User John Smith exited ZAV Keno normally");
}

}  // namespace
