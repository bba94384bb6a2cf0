// Two nodes playing at once on the same game directory: both callers end up
// in the high score table and the jackpot keeps the growth of both.
#include <functional>
#include <memory>

#include "tests/e2e/harness.h"
#include "tests/e2e/scores_files.h"
#include "tests/support/text.h"

using namespace scores_e2e;

namespace {

// Keys typed while a money event pauses, or before a prompt has thrown
// away the type-ahead, are lost: type again until the program reacts.
bool PressUntil(e2e::Program& p, const char* key, const std::function<bool()>& reacted) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        p.WaitQuiet(250);
        p.TypeCaller(key);
        if (p.WaitUntil(reacted, 6)) return true;
    }
    return false;
}

// For a prompt that waits silently: any output after the key means it was read.
bool PressAndSeeOutput(e2e::Program& p, const char* key) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        p.WaitQuiet(250);
        size_t before = p.callerRaw.size();
        p.TypeCaller(key);
        if (p.WaitUntil([&] { return p.callerRaw.size() > before; }, 6)) return true;
    }
    return false;
}

struct Node {
    std::unique_ptr<e2e::Program> p;

    // Computer pick, then wait for the game's result.
    bool PickAndDraw() {
        size_t before = CountOf(p->callerRaw, "Press a key to continue");
        return PressUntil(*p, "c", [&] { return CountOf(p->callerRaw, "Press a key to continue") > before; });
    }
};

std::unique_ptr<e2e::Program> StartNode(const e2e::GameDir& dir, int node, const std::string& userName) {
    e2e::ConfigLines config = e2e::DefaultConfig(dir);
    std::string nodeDir = "node" + std::to_string(node);
    dir.MakeDir(nodeDir);
    config[1] = dir.File(nodeDir);
    std::string cfg = dir.WriteConfig(config, "NODE" + std::to_string(node) + ".CFG");
    e2e::DoorSys d;
    d.node = node;
    d.userName = userName;
    dir.WriteLines(nodeDir + "/DOOR.SYS", e2e::DoorSysLines(d));
    e2e::RunOptions o;
    o.args = {cfg, "--seed=0"};
    o.cwd = dir.path;
    o.callerLine = true;
    o.faketime = "@2026-05-14 10:00:00";
    return std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
}

}  // namespace

TEST(ScoresNodes, TwoNodesFinishingTogetherKeepBothMergesAndBothJackpotGrowths) {
    e2e::GameDir dir;
    Node nodes[2];
    nodes[0].p = StartNode(dir, 1, "Alice Able");
    nodes[1].p = StartNode(dir, 2, "Bob Baker");

    for (Node& n : nodes) {
        ASSERT_TRUE(n.p->WaitCallerRaw("Press a key to continue", 30));
        ASSERT_TRUE(PressUntil(*n.p, "x", [&] { return n.p->callerRaw.find("Please Choose") != std::string::npos; }));
        ASSERT_TRUE(PressUntil(*n.p, "p", [&] { return n.p->callerRaw.find("Game #:") != std::string::npos; }));
    }
    // Four games a day: play three on each node, then the fourth on both.
    for (int game = 1; game <= 4; ++game)
        for (Node& n : nodes) {
            ASSERT_TRUE(n.PickAndDraw()) << "game " << game;
            if (game < 4) {
                ASSERT_TRUE(PressAndSeeOutput(*n.p, "x"));
            }
        }
    // Both runs end at the same moment: each saves and merges under the lock.
    for (Node& n : nodes) n.p->WaitQuiet(250);
    for (Node& n : nodes) n.p->TypeCaller("x");
    for (Node& n : nodes) {
        auto offered = [&] { return n.p->callerRaw.find("Would You Like To Play Make Up Days?") != std::string::npos; };
        if (!n.p->WaitUntil(offered, 6)) {
            ASSERT_TRUE(PressUntil(*n.p, "x", offered));
        }
        ASSERT_TRUE(PressUntil(*n.p, "n", [&] {
            return n.p->callerRaw.find("Would You Like To View The Scores?") != std::string::npos;
        }));
        ASSERT_TRUE(PressUntil(*n.p, "n", [&] { return n.p->callerRaw.find("Returning you to") != std::string::npos; }));
    }
    for (Node& n : nodes) {
        EXPECT_TRUE(n.p->ExitsWith(0, 20));
        EXPECT_EQ(n.p->callerRaw.find("You matched all eight!"), std::string::npos);
    }

    std::string players = dir.Read("KENOUSER.DAT");
    ASSERT_EQ(players.size(), 3u * 106);
    Table t = ReadTable(dir.Read("HISCORE.DAT"));
    const char* names[2] = {"ALICE ABLE", "BOB BAKER"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // Records 1 and 2 in the order the nodes created them.
        int record = GetText(players, 106) == (i == 0 ? "ALICE" : "BOB") ? 1 : 2;
        StoredPlayer sp = ReadPlayer(players, record);
        EXPECT_EQ(sp.games, 4);
        bool found = false;
        for (const Slot& s : t.slots)
            if (s.name == names[i]) {
                found = true;
                EXPECT_EQ(s.money, sp.money);
                EXPECT_EQ(s.games, 4);
            }
        EXPECT_TRUE(found);
    }
    // Eight games without a jackpot, five dollars each, on one shared pot.
    EXPECT_EQ(t.jackpot, 1000 + 8 * 5);
    for (const char* bulletin : {"bull/KENO.ASC", "bull/KENO.ANS"}) {
        std::string text = dir.Read(bulletin);
        EXPECT_NE(text.find("Alice Able"), std::string::npos) << bulletin;
        EXPECT_NE(text.find("Bob Baker"), std::string::npos) << bulletin;
    }
}
