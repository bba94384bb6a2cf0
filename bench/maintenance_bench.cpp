// Daily refill and monthly roll-over over player files of 1,000, 10,000 and
// 100,000 players: prints the time each pass takes.
#include <unistd.h>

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

// Every tenth player broke, so the refill rewrites some blocks and not others.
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

template <typename F>
double Millis(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/zav-maint-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    std::filesystem::current_path(dir);
    Game.TodayText = "05/14/26";
    Game.GamesPerDayText = "4";
    Game.TotalExtraDays = 2;
    Game.AsciiBulletinPath = dir + "/KENO.ASC";
    Game.AnsiBulletinPath = dir + "/KENO.ANS";
    std::printf("%10s %14s %14s %18s\n", "players", "DailyRefill", "MonthlyReset", "RunMaintenance");
    try {
        for (int players : {1000, 10000, 100000}) {
            WritePlayerFile(kPlayerFileName, players);
            OpenPlayerFile();
            double daily = Millis([] { DailyRefill(); });
            double monthly = Millis([] { MonthlyReset(); });
            // The whole first start of a new month: both passes, the table
            // and both bulletins, under the high score lock.
            WritePlayerFile(kPlayerFileName, players);
            OpenPlayerFile();
            std::filesystem::remove(kHighScoreFileName);
            LoadHighScores();
            HighScores.DayStamp = "04/13/26";
            HighScores.MonthStamp = "04/01/26";
            SaveHighScores();
            double whole = Millis([] { RunMaintenance(); });
            ClosePlayerFile();
            std::printf("%10d %11.1f ms %11.1f ms %15.1f ms\n", players, daily, monthly, whole);
        }
    } catch (const ProgramEnd& e) {
        std::fprintf(stderr, "ended with error %d\n", e.code);
        return 1;
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
