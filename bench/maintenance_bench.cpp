// Daily refill and monthly roll-over over player files of 1,000 to 1,000,000
// players: prints the time each pass takes, and for the whole first start of
// a new month (both passes, the high score file and both bulletins) the real
// and the user processor time, best of a few runs with the file in the page
// cache.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/player_file.h"
#include "game/state.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "players/playerfile.h"
#include "players/record.h"
#include "scores/hiscore.h"
#include "scores/maintenance.h"

namespace {

// Every tenth player broke, so the refill has something to do in every block.
void WritePlayerFile(const std::string& path, int players) {
    ReplaceFileWhole(path, PlayerFileBytes(players, [](int n) {
                         PlayerRecord r;
                         r.FirstNameKey = "P" + std::to_string(n);
                         r.LastNameKey = "BENCH";
                         r.LastPlayDate = "04/20/26";
                         r.TotalGames = 12;
                         r.DaysPlayed = 3;
                         r.Money = n % 10 == 0 ? 0 : 100 + n;
                         for (int d = 1; d <= 31; ++d) r.Days[d] = DaySlot{4, 0};
                         return r;
                     }));
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double PassMs(void (*pass)()) {
    auto start = std::chrono::steady_clock::now();
    pass();
    return Since(start);
}

// The high score file as the last start of April left it: the next start
// does the day's refill and rolls the month over.
void StampsOfAnotherMonth() {
    std::filesystem::remove(kHighScoreFileName);
    LoadHighScores();
    HighScores.DayStamp = "04/13/26";
    HighScores.MonthStamp = "04/01/26";
    SaveHighScores();
}

struct RollOver {
    double bestMs = 0;                   // real time, the best run
    double userMs = 0, systemMs = 0;     // processor time, per run
};

// The first start of a new month in each of `runs` directories made ready
// beforehand, in a child process: the kernel splits a process's processor
// time into user and system by sampling, and a fresh process has no history
// of file writing to skew the split.
RollOver MeasureRollOver(const std::vector<std::string>& runDirs) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        RollOver r{1e30, 0, 0};
        try {
            for (const std::string& runDir : runDirs) {
                std::filesystem::current_path(runDir);
                OpenPlayerFile();
                LoadHighScores();  // as the visit's start has it
                auto start = std::chrono::steady_clock::now();
                RunMaintenance();
                r.bestMs = std::min(r.bestMs, Since(start));
                ClosePlayerFile();
            }
        } catch (const ProgramEnd&) {
            _exit(1);
        }
        struct rusage u {};
        getrusage(RUSAGE_SELF, &u);
        double runs = static_cast<double>(runDirs.size());
        r.userMs = (static_cast<double>(u.ru_utime.tv_sec) * 1e3 + static_cast<double>(u.ru_utime.tv_usec) / 1e3) / runs;
        r.systemMs = (static_cast<double>(u.ru_stime.tv_sec) * 1e3 + static_cast<double>(u.ru_stime.tv_usec) / 1e3) / runs;
        _exit(write(out[1], &r, sizeof r) == sizeof r ? 0 : 1);
    }
    close(out[1]);
    RollOver r{};
    bool got = read(out[0], &r, sizeof r) == sizeof r;
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return r;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/zav-maint-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    Game.TodayText = "05/14/26";
    Game.GamesPerDayText = "4";
    Game.TotalExtraDays = 2;
    const int kRuns = 5;
    std::printf("%10s %8s %12s %13s %14s %16s\n", "players", "file MB", "DailyRefill", "MonthlyReset",
                "roll-over", "user / system");
    RollOver million{};
    try {
        for (int players : {1000, 10000, 100000, 1000000}) {
            std::filesystem::current_path(dir);
            WritePlayerFile(kPlayerFileName, players);
            OpenPlayerFile();
            double daily = PassMs(DailyRefill);
            double monthly = PassMs(MonthlyReset);
            ClosePlayerFile();
            // The whole first start of a new month: the day's maintenance,
            // the roll-over, the high score file and both bulletins, under
            // the high score lock, in directories of their own.
            std::vector<std::string> runDirs;
            for (int run = 0; run < kRuns; ++run) {
                std::string runDir = dir + "/run" + std::to_string(run);
                std::filesystem::create_directory(runDir);
                std::filesystem::current_path(runDir);
                WritePlayerFile(kPlayerFileName, players);
                StampsOfAnotherMonth();
                runDirs.push_back(runDir);
            }
            Game.AsciiBulletinPath = "KENO.ASC";
            Game.AnsiBulletinPath = "KENO.ANS";
            RollOver r = MeasureRollOver(runDirs);
            if (r.bestMs <= 0) {
                std::fprintf(stderr, "the roll-over failed\n");
                return 1;
            }
            if (players == 1000000) million = r;
            std::printf("%10d %8.1f %9.1f ms %10.1f ms %11.1f ms %7.1f / %4.1f ms\n", players,
                        (players + 1) * 106.0 / 1e6, daily, monthly, r.bestMs, r.userMs, r.systemMs);
            std::filesystem::current_path(dir);
            for (const std::string& runDir : runDirs) std::filesystem::remove_all(runDir);
        }
    } catch (const ProgramEnd& e) {
        std::fprintf(stderr, "ended with error %d\n", e.code);
        return 1;
    }
    std::printf("roll-over: best of %d runs with the file in the page cache; processor time per run\n", kRuns);
    std::printf("roll-over of 1,000,000 players: %.1f ms (target under 40 ms), %.1f ms of user processor time "
                "(target under 25 ms): %s\n",
                million.bestMs, million.userMs, million.bestMs < 40 && million.userMs < 25 ? "met" : "MISSED");
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
