// FindOrCreatePlayer over player files of 1,000 to 1,000,000 players:
// prints the time to find the last player in the file and to create a new
// one (which reads every record first), and the system calls a scan costs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/player_file.h"
#include "door/caller.h"
#include "game/state.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "players/record.h"

namespace {

// Replacing the file whole drops the callers the previous size appended, so each size starts with
// exactly `players` records after the header.
void WritePlayerFile(const std::string& path, int players) {
    ReplaceFileWhole(path, PlayerFileBytes(players, NumberedPlayer));
}

// Best of a few runs, in milliseconds.
template <typename F>
double BestMillis(int runs, F f) {
    // Higher than a real run takes, so the first run replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    // A writable array, because mkdtemp fills in the X's in place.
    char tmpl[] = "/tmp/zav-players-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    std::string path = dir + "/KENOUSER.DAT";
    Game.TodayText = "05/14/26";
    Game.GamesPerDayText = "4";
    Game.TotalExtraDays = 2;
    std::printf("FindOrCreatePlayer, best of 5 runs (file in the page cache)\n");
    std::printf("%10s %10s %16s %16s\n", "players", "file MB", "find last (ms)", "new caller (ms)");
    int status = 0;
    std::vector<double> newCaller;
    try {
        for (int players : {1000, 10000, 100000, 1000000}) {
            WritePlayerFile(path, players);
            OpenPlayerFileAt(path);
            // The name NumberedPlayer gave the last record: "N1000" for 1,000 players, so 999
            // others come before it.
            std::string last = "N" + std::to_string(players);
            double findLast = BestMillis(5, [&] { FindOrCreatePlayer("Player", last); });
            // Players are numbered from 1, so the last one's number equals the count. Another
            // number means the time is not that of finding the last player; the run goes on, but
            // exits with 1.
            if (Player.RecordNumber != players) {
                std::fprintf(stderr, "found record %d, not %d\n", Player.RecordNumber, players);
                status = 1;
            }
            // A new caller each run: every record is read, then one is appended.
            int fresh = 0;
            // `fresh` lives outside the lambda so that the five runs use X1 to X5; a repeated name
            // would be found instead of created.
            double create = BestMillis(5, [&] {
                CallerInfo.FirstName = "Newcomer";
                CallerInfo.UserName = "Newcomer X" + std::to_string(++fresh);
                FindOrCreatePlayer(CallerInfo.FirstName, "X" + std::to_string(fresh));
            });
            // Each run must have appended one record: 1,000 players and five new callers end at
            // 1005.
            if (Player.RecordNumber != players + fresh) {
                std::fprintf(stderr, "new caller got record %d, not %d\n", Player.RecordNumber, players + fresh);
                status = 1;
            }
            ClosePlayerFile();
            newCaller.push_back(create);
            // The size includes the header but not the five callers just added: 1,000,001 * 106
            // bytes is 106.0 MB.
            std::printf("%10d %10.1f %16.3f %16.3f\n", players, (players + 1) * 106.0 / 1e6, findLast, create);
        }
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "ended with %d\n", end.code);
        status = 1;
    }
    // Placed after the catch so that a run cut short by ProgramEnd also removes its directory.
    std::filesystem::remove_all(dir);
    // Four entries mean that no size was cut short. Each ratio is to the size before it, so the
    // second compares 100,000 with 10,000 players.
    if (newCaller.size() == 4) {
        std::printf("growth: x%.1f from 1,000 to 10,000 players, x%.1f to 100,000, x%.1f to 1,000,000 (linear: x10)\n",
                    newCaller[1] / newCaller[0], newCaller[2] / newCaller[1], newCaller[3] / newCaller[2]);
        // A missed target is only printed; it leaves the exit status alone.
        std::printf("new caller among 100,000 players: %.3f ms (target: well under 100 ms) %s\n", newCaller[2],
                    newCaller[2] < 100 ? "ok" : "TOO SLOW");
        std::printf("new caller among 1,000,000 players: %.3f ms (target: under 15 ms) %s\n", newCaller[3],
                    newCaller[3] < 15 ? "ok" : "TOO SLOW");
    }
    return status;
}
