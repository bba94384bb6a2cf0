// What a save costs on the disk: what UpdateScores does after a run of games
// (the caller's record, both bulletins, HISCORE.DAT), every file flushed to
// the disk with its directory before the save returns. Prints the time per
// save and, of it, the time the flushes took (fsync and fdatasync are timed
// where the game calls them: its calls resolve to the two defined here).
//
//   save_bench [directory] [saves]   (default: a new directory in /tmp, 50)
#include <dlfcn.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/caller.h"
#include "game/state.h"
#include "platform/fatal.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "scores/bulletin.h"
#include "scores/hiscore.h"

namespace {

using Clock = std::chrono::steady_clock;

struct FlushTimes {
    double ms = 0;
    long calls = 0;
};
FlushTimes Flushes;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int TimedFlush(const char* name, int fd) {
    using FlushFn = int (*)(int);
    auto real = reinterpret_cast<FlushFn>(dlsym(RTLD_NEXT, name));
    auto start = Clock::now();
    int result = real(fd);
    Flushes.ms += MsSince(start);
    ++Flushes.calls;
    return result;
}

std::string FileSystemName(const std::string& dir) {
    struct statfs fs {};
    if (statfs(dir.c_str(), &fs) != 0) return "an unknown file system";
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs (flushes cost nothing there)";
    case 0x794C7630: return "overlayfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "file system 0x%lx", static_cast<unsigned long>(fs.f_type));
        return hex;
    }
    }
}

}  // namespace

extern "C" int fsync(int fd) { return TimedFlush("fsync", fd); }
extern "C" int fdatasync(int fd) { return TimedFlush("fdatasync", fd); }

int main(int argc, char** argv) {
    std::string dir;
    if (argc > 1) {
        dir = std::filesystem::absolute(argv[1]).string();
        std::filesystem::create_directories(dir);
    } else {
        char tmpl[] = "/tmp/zav-save-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    std::filesystem::current_path(dir);
    GameStateReset();
    PlayerReset();
    CallerReset();
    Game.TodayText = "05/14/26";
    Game.GamesPerDayText = "250";
    Game.TotalExtraDays = 2;
    Game.PlayDay = 14;
    Game.AsciiBulletinPath = dir + "/KENO.ASC";
    Game.AnsiBulletinPath = dir + "/KENO.ANS";
    CallerInfo.UserName = "Bench Caller";
    CallerInfo.FirstName = "Bench";
    std::vector<double> times;
    double flushMs = 0;
    long flushCalls = 0;
    try {
        OpenPlayerFile();
        LoadHighScores();
        FindOrCreatePlayer("Bench", "Caller");
        for (int i = 0; i < saves; ++i) {
            Game.GameNumber = 2;  // one game in the run
            Game.CurrentMoney += 5;
            Flushes = FlushTimes{};
            auto start = Clock::now();
            UpdateScores("");
            times.push_back(MsSince(start));
            flushMs += Flushes.ms;
            flushCalls += Flushes.calls;
        }
        ClosePlayerFile();
    } catch (const ProgramEnd& e) {
        std::fprintf(stderr, "save_bench: the save ended with error %d\n", e.code);
        return 1;
    }
    std::string where = FileSystemName(dir);
    if (argc <= 1) std::filesystem::remove_all(dir);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double t : times) total += t;
    std::printf("save after a run of games (the record, two bulletins, HISCORE.DAT) on %s, %d saves: "
                "%.2f ms per save (median %.2f, fastest %.2f), of which %.2f ms in %.0f flushes to the disk\n",
                where.c_str(), saves, total / saves, sorted[sorted.size() / 2], sorted.front(),
                flushMs / saves, static_cast<double>(flushCalls) / saves);
    return 0;
}
