// The player file across visits and nodes, with the real program: two visits
// on one day share one record; several nodes playing at once each keep their
// own record.
#include <memory>
#include <set>

#include "tests/e2e/players_e2e.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using players_e2e::Player;
using players_e2e::Shows;

// From the main menu: Play, quit at the first pick (a game counted, no
// draw), no scores, out.
::testing::AssertionResult PlayAndQuit(Program& p) {
    p.TypeSysop("p");
    if (auto r = Shows(p, "Please choose your spots"); !r) return r;
    p.TypeSysop("q");
    if (auto r = Shows(p, "Would You Like To View The Scores?"); !r) return r;
    p.TypeSysop("n");
    return p.ExitsWith(0);
}

TEST(PlayersVisits, TwoVisitsOnOneDayShareOneRecord) {
    GameDir dir;
    const char* names[] = {"john smith", "JOHN SMITH"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-03 10:00:00"));
        ASSERT_TRUE(players_e2e::ToMainMenu(p, name));
        ASSERT_TRUE(PlayAndQuit(p));
    }
    std::string file = dir.Read("KENOUSER.DAT");
    ASSERT_EQ(file.size(), 2 * players_e2e::kRecord);
    EXPECT_EQ(file.substr(0, players_e2e::kRecord), players_e2e::Header());
    Player john = players_e2e::Decode(file, 1);
    EXPECT_EQ(john.first, "JOHN");
    EXPECT_EQ(john.last, "SMITH");
    EXPECT_EQ(john.gamesLeft[3], 2);  // one game from each visit
    EXPECT_EQ(john.totalGames, 2);
    EXPECT_EQ(john.daysPlayed, 1);  // the day counted once
    EXPECT_EQ(john.daysLeft, 2);
    EXPECT_EQ(john.money, 100);
    EXPECT_EQ(john.date, "05/03/26");
}

TEST(PlayersVisits, NodesPlayingAtOnceKeepTheirOwnRecords) {
    GameDir dir;
    // One caller already known, so the nodes both find and create.
    Player known;
    known.first = "KNOWN";
    known.last = "CALLER";
    known.date = "05/02/26";
    known.money = 3000;
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({known}));
    const e2e::RunOptions run = players_e2e::LocalRun(dir, "2026-05-03 10:00:00");

    const std::vector<std::string> names = {"Alice Able", "Bob Baker", "Carol Cook", "Dave Dodd", "Known Caller"};
    std::vector<std::unique_ptr<Program>> nodes;
    for (size_t i = 0; i < names.size(); ++i) nodes.push_back(std::make_unique<Program>(e2e::ZavkenoPath(), run));
    for (size_t i = 0; i < nodes.size(); ++i) ASSERT_TRUE(players_e2e::ToMainMenu(*nodes[i], names[i]));
    // Every node reaches the board before any leaves it.
    for (auto& p : nodes) {
        p->TypeSysop("p");
        ASSERT_TRUE(Shows(*p, "Please choose your spots"));
    }
    for (auto& p : nodes) p->TypeSysop("q");
    for (auto& p : nodes) {
        ASSERT_TRUE(Shows(*p, "Would You Like To View The Scores?"));
        p->TypeSysop("n");
    }
    for (auto& p : nodes) EXPECT_TRUE(p->ExitsWith(0));

    std::string file = dir.Read("KENOUSER.DAT");
    ASSERT_EQ(file.size(), (names.size() + 1) * players_e2e::kRecord);
    std::set<std::string> keys;
    for (size_t n = 1; n <= names.size(); ++n) {
        Player r = players_e2e::Decode(file, n);
        keys.insert(r.first + " " + r.last);
        EXPECT_EQ(r.totalGames, 1) << r.first;
        EXPECT_EQ(r.gamesLeft[3], 3) << r.first;
        EXPECT_EQ(r.dayPlayed[3], 1) << r.first;
        EXPECT_EQ(r.money, r.first == "KNOWN" ? 3000 : 100) << r.first;
    }
    EXPECT_EQ(players_e2e::Decode(file, 1).first, "KNOWN");
    EXPECT_EQ(keys, (std::set<std::string>{"ALICE ABLE", "BOB BAKER", "CAROL COOK", "DAVE DODD", "KNOWN CALLER"}));
}

TEST(PlayersVisits, APlayerFileThatCannotBeOpenedEndsWithTheErrorReport) {
    GameDir dir;
    dir.MakeDir("KENOUSER.DAT");
    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-03 10:00:00"));
    ASSERT_TRUE(Shows(p, "Please enter your name:"));
    p.TypeSysop("John Smith\r");
    ASSERT_TRUE(p.ExitsWith(5));
    EXPECT_NE(p.sysopRaw.find("Program terminated with error number   5."), std::string::npos) << p.sysop.Dump();
    EXPECT_TRUE(p.NoProcessLeft());
}

}  // namespace
