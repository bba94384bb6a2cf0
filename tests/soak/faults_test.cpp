// Faults while the door saves: killed outright at random moments of a save,
// a disk that fills up (a file size limit) and a disk that turns read-only
// (a read-only bind mount) while the player record, the high score file, a
// bulletin or the log is written. Every file must be left whole: old or new,
// never half of either; a fault must be reported with its number.
//
// ZAV_FAULT_KILLS sets the number of kills during a save after a game (12 in
// the suite; scripts/faults.sh runs many more), half as many during a month's
// roll-over.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "tests/soak/soak_support.h"

namespace {

using players_e2e::Player;

constexpr int kClockRate = 4;
constexpr int kToday = 14;  // 2026-05-14
const char* kWhen = "@2026-05-14 10:00:00 x4";
const std::string kLog = "game/ZAVKENO.1";

// The game in dir/game (the door's working directory) with its bulletins in
// dir/bull and the player file in dir/rw, linked from the game directory, so
// either directory can be made read-only while the door holds the player file
// open for writing.
struct FaultGame {
    e2e::GameDir dir;
    std::string game, bull;
    std::vector<std::string> mounts;

    FaultGame() {
        dir.MakeDir("game");
        dir.MakeDir("game/node1");
        dir.MakeDir("bull");
        dir.MakeDir("rw");
        game = dir.File("game");
        bull = dir.File("bull");
        dir.WriteLines("game/ZAVKENO.CFG", {"GAP", game + "/node1", "Test BBS", "Test Sysop", "0",
                                             bull + "/KENO.ASC", bull + "/KENO.ANS", "4", "2", "5", "YES",
                                             "Another Game By ZAV Software"});
        dir.WriteLines("game/node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));  // John Caller
        Player john;
        john.first = "JOHN";
        john.last = "CALLER";
        john.date = "05/13/26";
        john.daysLeft = 2;
        john.daysPlayed = 1;
        john.totalGames = 4;
        john.gamesLeft[kToday] = 1;  // one game today: its settling key saves
        dir.Write("rw/KENOUSER.DAT", players_e2e::PlayerFile({john}));
        symlink(dir.File("rw/KENOUSER.DAT").c_str(), dir.File("game/KENOUSER.DAT").c_str());
        scores_e2e::Table t;
        t.monthStamp = t.dayStamp = "05/14/26";
        t.jackpot = 1500;
        t.slots[0] = {"JOHN CALLER", "05/13/26", 1, 4, 100};
        dir.Write("game/HISCORE.DAT", scores_e2e::HighScoreFile(t));
        std::vector<std::string> old(22, "an old bulletin line");
        dir.WriteLines("bull/KENO.ASC", old);
        dir.WriteLines("bull/KENO.ANS", old);
        dir.WriteLines("game/ZAVKENO.1", {"an old log line"});
    }
    ~FaultGame() {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    }

    // Makes `path` a mount of its own, so it can be turned read-only.
    bool OwnMount(const std::string& path) {
        if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounts.push_back(path);
        return true;
    }
    bool ReadOnly(const std::string& path) {
        return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> f;
        for (const char* name : {"rw/KENOUSER.DAT", "game/HISCORE.DAT", "bull/KENO.ASC", "bull/KENO.ANS",
                                 "game/ZAVKENO.1"})
            f[name] = dir.Read(name);
        return f;
    }
};

struct Door {
    e2e::Program p;
    soak::LineQueue line;

    using Environment = std::vector<std::pair<std::string, std::string>>;

    static e2e::RunOptions Options(const FaultGame& g, const std::string& seed, const std::string& fsizeLimit,
                                   const Environment& env) {
        e2e::RunOptions o;
        o.env = env;
        o.cwd = g.game;
        o.callerLine = true;
        o.faketime = kWhen;
        o.args = {"ZAVKENO.CFG", "--seed=" + seed};
        if (!fsizeLimit.empty())
            o.args.insert(o.args.begin(), {"--fsize=" + fsizeLimit, "--", e2e::ZavkenoPath()});
        return o;
    }
    Door(const FaultGame& g, const std::string& seed, const std::string& fsizeLimit = "", const Environment& env = {})
        : p(fsizeLimit.empty() ? e2e::ZavkenoPath() : "/usr/bin/prlimit", Options(g, seed, fsizeLimit, env)),
          line(p.portPath()) {}

    ::testing::AssertionResult Wait() {
        if (soak::AtKeyWait(p, line, kClockRate)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no key wait came; caller's screen:\n"
                                             << p.caller.Dump() << "sysop's screen:\n"
                                             << p.sysop.Dump();
    }
    ::testing::AssertionResult Key(const std::string& k) {
        if (soak::Press(p, line, k)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "key \"" << k << "\" not taken:\n" << p.caller.Dump();
    }
    // Title, menu, Play, a computer pick: waits at the game's result, whose
    // key ends the day's one game and saves it.
    ::testing::AssertionResult ToTheSavingKey() {
        for (const char* k : {" ", "p", "c"}) {
            if (auto r = Wait(); !r) return r;
            if (auto r = Key(k); !r) return r;
        }
        auto r = Wait();
        if (r && p.callerRaw.find("Press a key to continue") == std::string::npos)
            return ::testing::AssertionFailure() << "no game result:\n" << p.caller.Dump();
        return r;
    }
    // Title, menu, Quit and Yes: waits at "Would You Like To View The
    // Scores?", whose Y rewrites the bulletins and the high score file.
    ::testing::AssertionResult ToTheScoresOffer() {
        for (const char* k : {" ", "q", "y"}) {
            if (auto r = Wait(); !r) return r;
            if (auto r = Key(k); !r) return r;
        }
        auto r = Wait();
        if (r && p.callerRaw.find("Would You Like To View The Scores?") == std::string::npos)
            return ::testing::AssertionFailure() << "no scores offer:\n" << p.caller.Dump();
        return r;
    }

    // The termination report on the sysop's screen and the exit code.
    void ExpectReport(int code, const std::string& text) {
        EXPECT_TRUE(p.ExitsWith(code, 30));
        std::string first = "Program terminated with error number " + std::string(code < 100 ? " " : "") +
                            std::to_string(code) + ".";
        EXPECT_TRUE(p.sysop.Seen(first)) << p.sysop.Dump();
        EXPECT_TRUE(p.sysop.Seen(text)) << p.sysop.Dump();
    }
};

void SetFileSizeLimit(pid_t pid, rlim_t bytes) {
    struct rlimit limit {bytes, bytes};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
}

void ExpectUnchanged(const FaultGame& g, const std::map<std::string, std::string>& before) {
    for (const auto& [name, bytes] : g.Files()) EXPECT_EQ(bytes, before.at(name)) << name << " changed";
    EXPECT_EQ(soak::TemporaryFiles(g.dir.path), std::vector<std::string>{});
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

}  // namespace

TEST(Faults, KilledWhileSavingLeavesEveryFileOldOrNew) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    const std::string seed = "7";
    // The uncut run: the files before the save and after it, and how long
    // the save takes.
    std::map<std::string, std::string> before, after;
    double window;
    {
        FaultGame g;
        Door d(g, seed);
        ASSERT_TRUE(d.ToTheSavingKey());
        before = g.Files();
        double t0 = soak::Now();
        ASSERT_TRUE(d.Key(" "));
        ASSERT_TRUE(d.Wait());
        window = soak::Now() - t0;
        ASSERT_NE(d.p.callerRaw.find("Would You Like To"), std::string::npos) << d.p.caller.Dump();
        after = g.Files();
        d.p.DropCarrier();
        ASSERT_TRUE(d.p.ExitsWith(0, 30));
        ASSERT_NE(before.at("rw/KENOUSER.DAT"), after.at("rw/KENOUSER.DAT"));
        ASSERT_NE(before.at("game/HISCORE.DAT"), after.at("game/HISCORE.DAT"));
    }

    const int kills = EnvInt("ZAV_FAULT_KILLS", 12);
    std::mt19937 rnd(static_cast<uint32_t>(EnvInt("ZAV_FAULT_SEED", 1)));
    std::map<std::string, int> oldCount, newCount;
    int leftovers = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        FaultGame g;
        Door d(g, seed);
        ASSERT_TRUE(d.ToTheSavingKey());
        for (const auto& [name, bytes] : g.Files()) {
            if (name == kLog) continue;
            ASSERT_EQ(bytes, before.at(name)) << name << " differs from the uncut run's";
        }
        // Spread over the save and a little past it.
        auto delay = std::chrono::microseconds(static_cast<long>(window * 1.2e6 * (rnd() % 1000) / 1000.0));
        d.p.TypeCaller(" ");
        std::this_thread::sleep_for(delay);
        d.p.Signal(SIGKILL);
        e2e::ExitResult r = d.p.WaitExit(30);
        EXPECT_TRUE(r.signal == SIGKILL || r.code == 0) << "ended with code " << r.code;

        for (const auto& [name, bytes] : g.Files()) {
            if (name == kLog) {  // its lines carry the time; nothing is logged while saving
                EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
                continue;
            }
            bool isOld = bytes == before.at(name), isNew = bytes == after.at(name);
            EXPECT_TRUE(isOld || isNew) << name << " is neither the old file nor the new one (" << bytes.size()
                                        << " bytes)";
            ++(isOld ? oldCount : newCount)[name];
        }
        std::string players = g.dir.Read("rw/KENOUSER.DAT");
        ASSERT_EQ(players.size() % players_e2e::kRecord, 0u);
        for (size_t n = 0; n < players.size() / players_e2e::kRecord; ++n)
            EXPECT_EQ(soak::RecordProblem(players, n, 4, 3), "") << "record " << n;
        EXPECT_EQ(soak::TableProblem(g.dir.Read("game/HISCORE.DAT")), "");
        EXPECT_TRUE(d.p.NoProcessLeft());
        // A replacement cut short between writing and renaming leaves its
        // temporary file behind; the next start removes it.
        if (size_t left = soak::TemporaryFiles(g.dir.path).size()) {
            leftovers += static_cast<int>(left);
            Door next(g, seed);
            EXPECT_TRUE(next.Wait());
            EXPECT_EQ(soak::TemporaryFiles(g.dir.path), std::vector<std::string>{}) << "after the next start";
            next.p.DropCarrier();
            next.p.WaitExit(30);
        }
    }
    std::cout << "faults: " << kills << " kills within " << static_cast<int>(window * 1000) << " ms saves;";
    for (const auto& [name, bytes] : before) {
        if (name != kLog) std::cout << " " << name << " old " << oldCount[name] << " / new " << newCount[name] << ";";
    }
    std::cout << " corrupted 0 unless reported above; temporary files left " << leftovers
              << ", each removed by the next start\n";
}

// A door killed between writing a replacement and renaming it leaves the
// temporary behind. The next start removes it, under the high score lock:
// while its writer lives, the next door waits there and the file stays.
TEST(Faults, AKilledSavesTemporaryIsRemovedByTheNextStart) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    FaultGame g;
    const std::string marker = g.dir.File("stalled");
    Door stalled(g, "7", "", {{"LD_PRELOAD", ZAV_STALL_RENAME_LIBRARY}, {"ZAV_STALL_RENAME", marker}});
    ASSERT_TRUE(stalled.ToTheSavingKey());
    auto before = g.Files();
    stalled.p.TypeCaller(" ");
    ASSERT_TRUE(stalled.p.WaitUntil([&] { return g.dir.Exists("stalled") && !g.dir.Read("stalled").empty(); }, 30))
        << stalled.p.caller.Dump();
    std::string temporary = g.dir.Read("stalled");
    auto left = soak::TemporaryFiles(g.dir.path);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename(), std::filesystem::path(temporary).filename());

    Door next(g, "7");
    next.p.WaitUntil([] { return false; }, 2);
    EXPECT_EQ(soak::TemporaryFiles(g.dir.path).size(), 1u) << "a live writer's temporary was taken";
    EXPECT_EQ(next.p.callerRaw.find("Press a key to continue"), std::string::npos) << "went past the lock";
    stalled.p.Signal(SIGKILL);
    stalled.p.WaitExit(30);
    ASSERT_TRUE(next.Wait());
    EXPECT_NE(next.p.callerRaw.find("Press a key to continue"), std::string::npos) << next.p.caller.Dump();
    EXPECT_EQ(soak::TemporaryFiles(g.dir.path), std::vector<std::string>{});
    for (const char* name : {"game/HISCORE.DAT", "bull/KENO.ASC", "bull/KENO.ANS"})
        EXPECT_EQ(g.dir.Read(name), before.at(name)) << name << ": the stalled save renamed nothing";
    next.p.DropCarrier();
    EXPECT_TRUE(next.p.ExitsWith(0, 30));
}

// A full disk: a file size limit makes the next write fail (EFBIG), which
// the door reports as a disk write error, leaving the old file whole.
TEST(Faults, FullDiskWhileSavingEndsWithWriteErrorAndOldFilesWhole) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    const char* kReport = "I/O ERROR: Disk write error.";
    {
        SCOPED_TRACE("the player record, saved after the day's game");
        FaultGame g;
        Door d(g, "7");
        ASSERT_TRUE(d.ToTheSavingKey());
        auto before = g.Files();
        SetFileSizeLimit(d.p.pid(), 1);
        d.p.TypeCaller(" ");
        d.ExpectReport(101, kReport);
        ExpectUnchanged(g, before);
    }
    {
        SCOPED_TRACE("the high score file, saved by the day's first start");
        FaultGame g;
        scores_e2e::Table t = scores_e2e::ReadTable(g.dir.Read("game/HISCORE.DAT"));
        t.dayStamp = "05/13/26";
        g.dir.Write("game/HISCORE.DAT", scores_e2e::HighScoreFile(t));
        auto before = g.Files();
        Door d(g, "7", "1");
        d.ExpectReport(101, kReport);
        ExpectUnchanged(g, before);
    }
    {
        SCOPED_TRACE("a bulletin, written when the caller asks for the scores");
        FaultGame g;
        Door d(g, "7");
        ASSERT_TRUE(d.ToTheScoresOffer());
        auto before = g.Files();
        SetFileSizeLimit(d.p.pid(), 1);
        d.p.TypeCaller("y");
        d.ExpectReport(101, kReport);
        ExpectUnchanged(g, before);
    }
    {
        SCOPED_TRACE("the log, written after the title");
        FaultGame g;
        Door d(g, "7");
        ASSERT_TRUE(d.Wait());
        auto before = g.Files();
        SetFileSizeLimit(d.p.pid(), 1);
        d.p.TypeCaller(" ");
        d.ExpectReport(101, kReport);
        ExpectUnchanged(g, before);
    }
}

// A disk that turns read-only (a read-only bind mount; root ignores file
// modes): disk write-protected, error 150, the old file whole.
TEST(Faults, ReadOnlyDiskWhileSavingEndsWithWriteProtectedAndOldFilesWhole) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    {
        FaultGame probe;
        if (!probe.OwnMount(probe.bull)) GTEST_SKIP() << "bind mounts are not allowed here: " << std::strerror(errno);
    }
    const char* kReport = "CRITICAL ERROR: Disk is write-protected.";
    {
        SCOPED_TRACE("the high score file, saved after the bulletins");
        FaultGame g;
        ASSERT_TRUE(g.OwnMount(g.game));
        Door d(g, "7");
        ASSERT_TRUE(d.ToTheScoresOffer());
        auto before = g.Files();
        ASSERT_TRUE(g.ReadOnly(g.game)) << std::strerror(errno);
        d.p.TypeCaller("y");
        d.ExpectReport(150, kReport);
        EXPECT_EQ(g.dir.Read("game/HISCORE.DAT"), before.at("game/HISCORE.DAT"));
        EXPECT_EQ(g.dir.Read("rw/KENOUSER.DAT"), before.at("rw/KENOUSER.DAT"));
        EXPECT_EQ(scores_e2e::BulletinLines(g.dir.Read("bull/KENO.ASC")).size(), 22u) << "written before the fault";
        EXPECT_EQ(soak::TemporaryFiles(g.dir.path), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a bulletin");
        FaultGame g;
        ASSERT_TRUE(g.OwnMount(g.bull));
        Door d(g, "7");
        ASSERT_TRUE(d.ToTheScoresOffer());
        auto before = g.Files();
        ASSERT_TRUE(g.ReadOnly(g.bull)) << std::strerror(errno);
        d.p.TypeCaller("y");
        d.ExpectReport(150, kReport);
        ExpectUnchanged(g, before);
    }
    {
        SCOPED_TRACE("the log");
        FaultGame g;
        ASSERT_TRUE(g.OwnMount(g.game));
        Door d(g, "7");
        ASSERT_TRUE(d.Wait());
        auto before = g.Files();
        ASSERT_TRUE(g.ReadOnly(g.game)) << std::strerror(errno);
        d.p.TypeCaller(" ");
        d.ExpectReport(150, kReport);
        ExpectUnchanged(g, before);
    }
    {
        // A file the door holds open for writing cannot turn read-only under
        // it (the kernel refuses the remount), so the player file is tried
        // read-only from the start: the door cannot open it to save into.
        SCOPED_TRACE("the player file");
        FaultGame g;
        ASSERT_TRUE(g.OwnMount(g.dir.File("rw")));
        ASSERT_TRUE(g.ReadOnly(g.dir.File("rw")));
        auto before = g.Files();
        Door d(g, "7");
        d.ExpectReport(150, kReport);
        ExpectUnchanged(g, before);
    }
}

// The first start of a month rolls it over: the daily refill and its stamp,
// every record reset, the table emptied, both bulletins rewritten. Killed
// anywhere in that, every file is old, new or (the high score file) between
// the day's stamp and the month's; the next start finishes the work, ending
// with exactly the files of an uncut run.
TEST(Faults, KilledDuringTheMonthsRollOverIsFinishedByTheNextStart) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    auto lastMonth = [](FaultGame& g) {
        scores_e2e::Table t = scores_e2e::ReadTable(g.dir.Read("game/HISCORE.DAT"));
        t.monthStamp = t.dayStamp = "04/30/26";
        g.dir.Write("game/HISCORE.DAT", scores_e2e::HighScoreFile(t));
        t.dayStamp = "05/14/26";
        return scores_e2e::HighScoreFile(t);  // after the daily part alone
    };
    // Title, then Quit, Yes, no scores: the exit screen rewrites the bulletins.
    auto visit = [](Door& d) -> ::testing::AssertionResult {
        for (const char* k : {" ", "q", "y", "n"}) {
            if (auto r = d.Wait(); !r) return r;
            if (auto r = d.Key(k); !r) return r;
        }
        if (!d.p.ExitsWith(0, 30)) return ::testing::AssertionFailure() << "no normal end";
        return ::testing::AssertionSuccess();
    };
    const char* kStart = "Performing Daily Maintenance";
    std::map<std::string, std::string> before, rolled, finished;
    std::string betweenTable;
    double window;
    {
        FaultGame g;
        betweenTable = lastMonth(g);
        before = g.Files();
        Door d(g, "7");
        ASSERT_TRUE(d.p.WaitCallerRaw(kStart, 30));
        double t0 = soak::Now();
        ASSERT_TRUE(d.Wait());
        window = soak::Now() - t0;
        ASSERT_NE(d.p.callerRaw.find("All Done With Monthly Maintenance!!!"), std::string::npos);
        rolled = g.Files();
        ASSERT_TRUE(visit(d));
        finished = g.Files();
    }
    const int kills = std::max(4, EnvInt("ZAV_FAULT_KILLS", 12) / 2);
    std::mt19937 rnd(static_cast<uint32_t>(EnvInt("ZAV_FAULT_SEED", 1)) + 1);
    int between = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        FaultGame g;
        lastMonth(g);
        {
            Door d(g, "7");
            ASSERT_TRUE(d.p.WaitCallerRaw(kStart, 30));
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long>(window * 1.2e6 * (rnd() % 1000) / 1000.0)));
            d.p.Signal(SIGKILL);
            d.p.WaitExit(30);
        }
        for (const auto& [name, bytes] : g.Files()) {
            if (name == kLog) continue;
            bool ok = bytes == before.at(name) || bytes == rolled.at(name);
            if (name == "game/HISCORE.DAT" && bytes == betweenTable) ok = true, ++between;
            EXPECT_TRUE(ok) << name << " is none of the versions a roll-over leaves (" << bytes.size() << " bytes)";
        }
        Door again(g, "7");
        ASSERT_TRUE(visit(again));
        for (const auto& [name, bytes] : g.Files()) {
            if (name == kLog) continue;
            EXPECT_EQ(bytes, finished.at(name)) << name << " after the next start";
        }
    }
    std::cout << "faults: " << kills << " kills within " << static_cast<int>(window * 1000)
              << " ms roll-overs, " << between << " between the day's stamp and the month's; every next start "
              << "finished the roll-over\n";
}
