// The player file across visits and nodes, with the real program: two visits
// on one day share one record; several nodes playing at once each keep their
// own record.
#include <memory>
#include <map>
#include <set>

#include "tests/e2e/players_e2e.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using players_e2e::Player;
using players_e2e::Shows;

// The board is up (its key legend is drawn before the picking starts).
::testing::AssertionResult AtTheBoard(Program& p) { return Shows(p, "[C]omputer pick numbers", 20); }

// Quits at the first pick (a game counted, no draw). A bonus event may
// take the key with it, so the key is typed again until the scores offer
// comes.
::testing::AssertionResult QuitAtThePick(Program& p) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        p.TypeSysop("q");
        if (p.WaitUntil([&] { return p.sysop.Contains("Would You Like To View The Scores?"); }, 4)) {
            p.WaitQuiet(150);
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no scores offer after q:\n" << p.sysop.Dump();
}

// The amount in the board's money box (a bonus event may have changed it).
int32_t MoneyShown(const Program& p) {
    std::string box = p.sysop.Text(50, 6, 12), digits;
    for (char c : box)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoi(digits);
}

// From the main menu: Play, quit at the first pick, no scores, out; `money`
// is what the board showed last.
::testing::AssertionResult PlayAndQuit(Program& p, int32_t& money) {
    p.TypeSysop("p");
    if (auto r = AtTheBoard(p); !r) return r;
    if (auto r = QuitAtThePick(p); !r) return r;
    money = MoneyShown(p);
    p.TypeSysop("n");
    return p.ExitsWith(0);
}

TEST(PlayersVisits, TwoVisitsOnOneDayShareOneRecord) {
    GameDir dir;
    const char* names[] = {"john smith", "JOHN SMITH"};
    int32_t money = -1;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-03 10:00:00"));
        ASSERT_TRUE(players_e2e::ToMainMenu(p, name));
        ASSERT_TRUE(PlayAndQuit(p, money));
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
    EXPECT_EQ(john.money, money);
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
        ASSERT_TRUE(AtTheBoard(*p));
    }
    std::map<std::string, int32_t> shown;
    for (size_t i = 0; i < nodes.size(); ++i) {
        ASSERT_TRUE(QuitAtThePick(*nodes[i]));
        shown[players_e2e::Upper(names[i])] = MoneyShown(*nodes[i]);
        nodes[i]->TypeSysop("n");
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
        EXPECT_EQ(r.money, shown[r.first + " " + r.last]) << r.first;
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
