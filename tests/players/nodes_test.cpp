// Several nodes on one player file: real processes, each with its own open
// file (and so its own locks).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <vector>

#include "platform/fatal.h"
#include "players/player.h"
#include "players_fixture.h"

using players_test::PlayersTest;

namespace {

class NodesTest : public PlayersTest {
protected:
    void TearDown() override {
        for (pid_t pid : children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        PlayersTest::TearDown();
    }

    // Runs `body` in a child process; its exit code is the run-time error
    // number, 200 + the exit code of an ordinary end, or 0.
    template <typename Body>
    pid_t Spawn(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (const ProgramEnd& end) {
                code = end.fault ? end.code : 200 + end.code;
            } catch (...) {
                code = 250;
            }
            _exit(code > 255 ? 255 : code);
        }
        children.push_back(pid);
        return pid;
    }

    int Reap(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        std::erase(children, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A child that takes the lock of record n on its own open file, says so
    // through a pipe, holds it for `ms`, does `last` with its file and ends
    // (the lock goes with the process).
    pid_t HoldLock(int32_t n, int ms, void (*last)(int fd, int32_t n) = nullptr) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_t pid = Spawn([&] {
            close(ready[0]);
            int fd = open(PlayerPath().c_str(), O_RDWR);
            if (fd < 0 || !LockRecord(fd, n, 1)) _exit(99);
            if (write(ready[1], "L", 1) != 1) _exit(98);
            SleepMs(ms);
            if (last) last(fd, n);
            _exit(0);
        });
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        return pid;
    }

    std::vector<pid_t> children;
};

}  // namespace

// Each node first creates the same new caller as every other node and saves
// a run for them: one record, holding every node's run.
TEST_F(NodesTest, EightNodesAppendingAndSavingAtOnceLoseNoRecord) {
    const int nodes = 8, perNode = 40;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> pids;
    for (int node = 0; node < nodes; ++node) {
        pids.push_back(Spawn([&, node] {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(97);  // all start when the pipe closes
            OpenPlayerFileAt(PlayerPath());
            Visit("Shared Caller", "Shared");
            Game.PlayDay = 7;
            Game.GameNumber = 3;
            Game.CurrentMoney = Player.SavedMoney + 10 * (node + 1);
            SavePlayerResults();
            for (int i = 0; i < perNode; ++i) {
                Visit("Node" + std::to_string(node) + " Player" + std::to_string(i), "Node" + std::to_string(node));
                Game.PlayDay = static_cast<int16_t>(i % 31 + 1);
                Game.GameNumber = 3;
                Game.CurrentMoney = 1000 * node + i;
                SavePlayerResults();
            }
            ClosePlayerFile();
        }));
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : pids) EXPECT_EQ(Reap(pid), 0);

    std::string file = ReadWholeFile(PlayerPath());
    ASSERT_EQ(file.size(), static_cast<size_t>(nodes * perNode + 2) * 106);
    EXPECT_EQ(file.substr(0, 106), Encoded(PlayerFileHeader()));
    std::set<std::string> seen;
    for (int n = 1; n <= nodes * perNode + 1; ++n) {
        PlayerRecord r = RecordAt(file, n);
        if (r.FirstNameKey == "SHARED") {
            EXPECT_TRUE(seen.insert(r.FirstNameKey).second) << "twice: " << n;
            EXPECT_EQ(r.TotalGames, 2 * nodes);
            EXPECT_EQ(r.Money, 100 + 10 * nodes * (nodes + 1) / 2);
            EXPECT_EQ(r.DaysPlayed, 1);
            EXPECT_EQ(r.DaysLeft, 2);
            EXPECT_EQ(r.Days[7].GamesLeft, 0);
            continue;
        }
        int node = r.FirstNameKey.size() == 5 ? r.FirstNameKey[4] - '0' : -1;
        int i = r.LastNameKey.size() > 6 ? std::stoi(r.LastNameKey.substr(6)) : -1;
        ASSERT_TRUE(node >= 0 && node < nodes && i >= 0 && i < perNode) << "record " << n;
        EXPECT_TRUE(seen.insert(r.FirstNameKey + "/" + r.LastNameKey).second) << "twice: " << n;
        EXPECT_EQ(r.Money, 1000 * node + i) << n;
        EXPECT_EQ(r.TotalGames, 2) << n;
        EXPECT_EQ(r.DaysPlayed, 1) << n;
        EXPECT_EQ(r.Days[i % 31 + 1].GamesLeft, 2) << n;
        EXPECT_EQ(r.Days[i % 31 + 1].DayPlayed, 1) << n;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(nodes * perNode + 1));
}

TEST_F(NodesTest, ALockHeldForAMomentMakesTheWriterWait) {
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    pid_t holder = HoldLock(1, 600);
    Player.Record.Money = 4321;
    int64_t start = MonotonicMs();
    WritePlayerRecord(1);
    int64_t waited = MonotonicMs() - start;
    EXPECT_GE(waited, 450);
    EXPECT_LT(waited, 1900);
    EXPECT_EQ(RecordAt(ReadWholeFile(PlayerPath()), 1).Money, 4321);
    EXPECT_EQ(Reap(holder), 0);
}

TEST_F(NodesTest, ALockHeldPastTheRetrySpanEndsWithTheErrorBox) {
    OpenPlayerFileAt(PlayerPath());
    Visit("John Smith", "John");
    pid_t holder = HoldLock(1, 5000);
    Player.Record.Money = 4321;
    int64_t start = MonotonicMs();
    try {
        WritePlayerRecord(1);
        FAIL() << "wrote under another node's lock";
    } catch (const ProgramEnd& end) {
        EXPECT_FALSE(end.fault);
        EXPECT_EQ(end.code, 2);
    }
    int64_t waited = MonotonicMs() - start;
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 4500);
    EXPECT_NE(ScreenRow(11).find("Error trying to lock user record number: 1"), std::string::npos) << ScreenRow(11);
    EXPECT_EQ(RecordAt(ReadWholeFile(PlayerPath()), 1).Money, 100);
    kill(holder, SIGKILL);
    Reap(holder);
}

// A maintenance pass over the file waits for a record another node holds in
// the middle of a block, so what that node writes under its lock is neither
// overwritten halfway nor lost: the pass then resets the record as written.
TEST_F(NodesTest, AMaintenancePassWaitsForARecordAnotherNodeHolds) {
    const int players = kPlayerBlockRecords + 1000;
    const int32_t held = kPlayerBlockRecords + 500;  // in the second block
    std::string file = Encoded(PlayerFileHeader());
    for (int n = 1; n <= players; ++n) file += Encoded(RecordOf("P" + std::to_string(n), "X", 0));
    WriteWholeFile(PlayerPath(), file);
    OpenPlayerFileAt(PlayerPath());
    pid_t writer = HoldLock(held, 500, [](int fd, int32_t n) {
        std::string record = Encoded(RecordOf("LATE", "WRITER", 777));
        if (pwrite(fd, record.data(), record.size(), static_cast<off_t>(n) * kPlayerRecordSize) != kPlayerRecordSize)
            _exit(97);
    });

    int64_t start = MonotonicMs();
    ResetEveryPlayerRecord(FreshStanding());
    EXPECT_GE(MonotonicMs() - start, 400);
    EXPECT_EQ(Reap(writer), 0);
    std::string after = ReadWholeFile(PlayerPath());
    PlayerRecord r = RecordAt(after, held);
    EXPECT_EQ(r.FirstNameKey, "LATE");
    EXPECT_EQ(r.Money, 100);
    EXPECT_EQ(RecordAt(after, held - 1).Money, 100);
    EXPECT_EQ(RecordAt(after, 1).Money, 100);
}

TEST_F(NodesTest, AnAppendWaitsForTheNodeHoldingRecordZero) {
    OpenPlayerFileAt(PlayerPath());
    pid_t holder = HoldLock(0, 600);
    int64_t start = MonotonicMs();
    Visit("John Smith", "John");
    EXPECT_GE(MonotonicMs() - start, 450);
    EXPECT_EQ(Player.RecordNumber, 1);
    EXPECT_EQ(Reap(holder), 0);
}
