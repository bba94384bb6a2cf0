// The player file across visits and nodes, with the real program: two visits
// on one day share one record; several nodes playing at once each keep their
// own record.
#include <csignal>
#include <memory>
#include <map>
#include <set>

#include "tests/e2e/players_e2e.h"
#include "tests/e2e/scores_files.h"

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

// The first game of a run by computer pick (a money event may take a key,
// so it is typed again until the game is settled), then on to the next pick.
::testing::AssertionResult PlayOneGame(Program& p) {
    const e2e::Screen& s = p.sysop;
    bool settled = false;
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        p.TypeSysop("c");
        settled = p.WaitUntil([&] { return s.Contains("You won $") || s.Contains("You lost $5"); }, 8);
    }
    if (!settled) return ::testing::AssertionFailure() << "no game settled:\n" << s.Dump();
    if (auto r = Shows(p, "Press a key to continue", 20); !r) return r;
    p.TypeSysop(" ");
    // A money event may stand in the message box instead of the prompt.
    return Shows(p, "Game #:  2", 20);
}

// The same caller on a second node while the first plays: told so and sent
// back with code 2; the first visit's games and money are all saved. The
// mark goes with the door that held it, also when that door is killed.
TEST(PlayersVisits, ACallerPlaysOnOneNodeAtATime) {
    GameDir dir;
    const e2e::RunOptions run = players_e2e::LocalRun(dir, "2026-05-03 10:00:00");
    Program first(e2e::ZavkenoPath(), run);
    ASSERT_TRUE(players_e2e::ToMainMenu(first, "John Smith"));
    first.TypeSysop("p");
    ASSERT_TRUE(AtTheBoard(first));

    Program second(e2e::ZavkenoPath(), run);
    ASSERT_TRUE(Shows(second, "Please enter your name:"));
    second.TypeSysop("JOHN SMITH\r");
    ASSERT_TRUE(second.WaitSysop("You are already playing ZAV Keno on another node."));
    EXPECT_EQ(second.sysop.Text(1, 3, 79),
              players_e2e::Centred("You are already playing ZAV Keno on another node.", 79));
    EXPECT_TRUE(second.WaitSysop("Returning you to Test BBS"));
    EXPECT_TRUE(second.ExitsWith(2));
    EXPECT_NE(dir.Read("ZAVKENO.1").find("User John Smith is already playing on another node\r\n"),
              std::string::npos);

    ASSERT_TRUE(PlayOneGame(first));
    ASSERT_TRUE(QuitAtThePick(first));
    int32_t money = MoneyShown(first);
    first.TypeSysop("n");
    ASSERT_TRUE(first.ExitsWith(0));
    Player john = players_e2e::Decode(dir.Read("KENOUSER.DAT"), 1);
    EXPECT_EQ(john.totalGames, 2);  // the game played and the one quit
    EXPECT_EQ(john.gamesLeft[3], 2);
    EXPECT_EQ(john.money, money);

    Program killed(e2e::ZavkenoPath(), run);
    ASSERT_TRUE(players_e2e::ToMainMenu(killed, "John Smith"));
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.WaitExit().signal, SIGKILL);
    Program next(e2e::ZavkenoPath(), run);
    ASSERT_TRUE(players_e2e::ToMainMenu(next, "John Smith"));
    next.TypeSysop("q");
    ASSERT_TRUE(Shows(next, "Quit Now?"));
    next.TypeSysop("y");
    ASSERT_TRUE(Shows(next, "Would You Like To View The Scores?"));
    next.TypeSysop("n");
    EXPECT_TRUE(next.ExitsWith(0));
    EXPECT_EQ(dir.Read("KENOUSER.DAT").size(), 2 * players_e2e::kRecord);
}

// Another node's first start at `when`, as another caller (Ann Other on a
// remote line), up to the title screen: its maintenance is done by then.
void OtherNodeStartsAt(const GameDir& dir, const std::string& when) {
    e2e::DoorSys ann;
    ann.userName = "Ann Other";
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(ann));
    Program other(e2e::ZavkenoPath(), scores_e2e::CallerRunAt(dir, "@" + when));
    EXPECT_TRUE(other.WaitCallerRaw("Press a key to continue", 20));
    other.DropCarrier();
    EXPECT_TRUE(other.ExitsWith(0, 20));
}

// JOHN SMITH with these counters and no day played.
Player JohnSmith(const std::string& date, int daysLeft, int daysPlayed, int totalGames, int32_t money) {
    Player john;
    john.first = "JOHN";
    john.last = "SMITH";
    john.date = date;
    john.daysLeft = daysLeft, john.daysPlayed = daysPlayed, john.totalGames = totalGames, john.money = money;
    return john;
}

// May's high score file, stamped `dayStamp`, with `slot` on top; and the
// player file with `john` alone.
void WriteMay(const GameDir& dir, const std::string& dayStamp, const scores_e2e::Slot& slot, const Player& john) {
    scores_e2e::Table may;
    may.monthStamp = "05/01/26";
    may.dayStamp = dayStamp;
    may.slots[0] = slot;
    dir.Write("HISCORE.DAT", scores_e2e::HighScoreFile(may));
    dir.Write("KENOUSER.DAT", players_e2e::PlayerFile({john}));
}

// A visit begun on May 31 that saves after another node has rolled the month
// over: the record is June's fresh one plus this run, and June's table shows
// that, not May's totals.
TEST(PlayersVisits, AVisitAcrossTheMonthsEndSavesOntoTheNewMonth) {
    GameDir dir;
    Player john = JohnSmith("05/30/26", 0, 9, 36, 5000);
    for (int d = 1; d <= 30; ++d) john.gamesLeft[d] = 0, john.dayPlayed[d] = d % 3 == 0;
    WriteMay(dir, "05/31/26", {"JOHN SMITH", "05/30/26", 9, 36, 5000}, john);

    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-31 23:59:40"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    p.TypeSysop("p");
    ASSERT_TRUE(AtTheBoard(p));
    OtherNodeStartsAt(dir, "2026-06-01 00:00:30");
    ASSERT_EQ(scores_e2e::ReadTable(dir.Read("HISCORE.DAT")).lastMonthName, "JOHN SMITH");
    ASSERT_TRUE(PlayOneGame(p));
    ASSERT_TRUE(QuitAtThePick(p));
    int32_t money = MoneyShown(p);
    p.TypeSysop("n");
    ASSERT_TRUE(p.ExitsWith(0));

    std::string file = dir.Read("KENOUSER.DAT");
    ASSERT_EQ(file.size(), 3 * players_e2e::kRecord);
    Player saved = players_e2e::Decode(file, 1);
    EXPECT_EQ(saved.totalGames, 2);  // the game played and the one quit
    EXPECT_EQ(saved.money, 100 + (money - 5000));
    EXPECT_EQ(saved.daysPlayed, 1);
    EXPECT_EQ(saved.daysLeft, 2);
    EXPECT_EQ(saved.gamesLeft[31], 2);
    EXPECT_EQ(saved.dayPlayed[31], 1);
    for (int d = 1; d <= 30; ++d) {
        EXPECT_EQ(saved.gamesLeft[d], 4) << d;
        EXPECT_EQ(saved.dayPlayed[d], 0) << d;
    }
    EXPECT_EQ(saved.date, "05/31/26");
    scores_e2e::Table june = scores_e2e::ReadTable(dir.Read("HISCORE.DAT"));
    EXPECT_EQ(june.lastMonthMoney, 5000);
    EXPECT_EQ(june.slots[0].name, "JOHN SMITH");
    EXPECT_EQ(june.slots[0].games, 2);
    EXPECT_EQ(june.slots[0].days, 1);
    EXPECT_EQ(june.slots[0].money, saved.money);
    EXPECT_EQ(june.slots[1].name, "ZZZ");
}

// A caller broke since earlier in the day waits at the menu past midnight
// while another node's first start of the new day refills them; leaving by
// way of the scores, the refill stays and is what the standings show.
TEST(PlayersVisits, ARefillDuringABrokeCallersVisitStays) {
    GameDir dir;
    Player john = JohnSmith("05/14/26", 1, 2, 8, 0);
    john.gamesLeft[14] = 2, john.dayPlayed[14] = 1;
    WriteMay(dir, "05/14/26", {"JOHN SMITH", "05/14/26", 2, 8, 0}, john);

    Program p(e2e::ZavkenoPath(), players_e2e::LocalRun(dir, "2026-05-14 23:59:40"));
    ASSERT_TRUE(players_e2e::ToMainMenu(p, "John Smith"));
    OtherNodeStartsAt(dir, "2026-05-15 00:00:30");
    ASSERT_EQ(players_e2e::Decode(dir.Read("KENOUSER.DAT"), 1).money, 100);
    p.TypeSysop("q");
    ASSERT_TRUE(Shows(p, "Quit Now?"));
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Would You Like To View The Scores?"));
    p.TypeSysop("y");
    ASSERT_TRUE(Shows(p, "Press a key to continue"));
    p.TypeSysop(" ");
    ASSERT_TRUE(p.ExitsWith(0));

    Player after = players_e2e::Decode(dir.Read("KENOUSER.DAT"), 1);
    john.money = 100;
    EXPECT_EQ(players_e2e::Encode(after), players_e2e::Encode(john));
    scores_e2e::Table saved = scores_e2e::ReadTable(dir.Read("HISCORE.DAT"));
    EXPECT_EQ(saved.slots[0].name, "JOHN SMITH");
    EXPECT_EQ(saved.slots[0].money, 100);
    EXPECT_NE(dir.Read("bull/KENO.ASC").find("John Smith"), std::string::npos);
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
