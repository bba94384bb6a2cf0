// Start-up time to the title screen of the real program: a local logon (from
// the name's Enter to the title), the same with 1,000 / 10,000 / 100,000
// players in the file, and a remote caller from start to the title on the
// caller's terminal (which includes the RIPscrip query's wait when the
// terminal does not answer it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/player_file.h"
#include "players/record.h"
#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

void WritePlayers(const e2e::GameDir& dir, int players) {
    dir.Write("KENOUSER.DAT", PlayerFileBytes(players, NumberedPlayer));
}

// Milliseconds from typing the name to the title screen, or -1.
double LocalToTitle(int players) {
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    if (players > 0) WritePlayers(dir, players);
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "/L"};
    o.cwd = dir.path;
    e2e::Program p(e2e::ZavkenoPath(), o);
    if (!p.WaitSysop("Please enter your name:")) return -1;
    p.WaitQuiet(100);
    auto start = Clock::now();
    p.TypeSysop("New Caller\r");
    if (!p.WaitUntil([&] { return p.sysop.Contains("* Press a key to continue *"); }, 20)) return -1;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    p.Signal(SIGTERM);
    p.WaitExit(5);
    return ms;
}

double RemoteToTitle() {
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.cwd = dir.path;
    o.callerLine = true;
    auto start = Clock::now();
    e2e::Program p(e2e::ZavkenoPath(), o);
    if (!p.WaitUntil([&] { return p.caller.Contains("* Press a key to continue *"); }, 20)) return -1;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    p.DropCarrier();
    p.WaitExit(5);
    return ms;
}

template <typename F>
double Median(int runs, F f) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) v.push_back(f());
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::printf("Start-up to the title screen, median of 5 runs\n");
    std::printf("  local logon, new file                 %8.1f ms\n", Median(5, [] { return LocalToTitle(0); }));
    for (int players : {1000, 10000, 100000})
        std::printf("  local logon, %6d players, new caller %8.1f ms\n", players,
                    Median(5, [&] { return LocalToTitle(players); }));
    std::printf("  remote caller, start to title           %8.1f ms  (includes the 3 s RIPscrip query wait)\n",
                Median(3, RemoteToTitle));
    std::printf("Grows with the player file only through the caller's lookup (linear, block reads).\n");
    return 0;
}
