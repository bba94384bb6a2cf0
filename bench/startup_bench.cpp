// Start-up time to the title screen of the real program: a local logon (from
// the name's Enter to the title), the same with 1,000 / 10,000 / 100,000
// players in the file; a remote caller from the door's start to the title on
// the caller's terminal, for terminals that answer the terminal test at once,
// a 2400 bit/s line, and lines that answer nothing or echo (which still get
// the full waits); and 64 nodes starting together on one game directory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/player_file.h"
#include "players/record.h"
#include "tests/e2e/caller_line.h"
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

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// A remote node on a pseudo-terminal line: its game directory is `dir`
// (shared by several nodes), its drop file in dir/nodeN.
struct RemoteNode {
    RemoteNode(const e2e::GameDir& dir, int node, const e2e::LineKind& kind, const std::string& baud) : line(kind) {
        e2e::DoorSys drop;
        drop.node = node;
        drop.baud = baud;
        drop.userName = "Caller" + std::string(1, static_cast<char>('A' + node % 26)) + " Number" +
                        std::string(1, static_cast<char>('A' + node / 26));
        std::string nodeDir = "node" + std::to_string(node);
        dir.MakeDir(nodeDir);
        dir.WriteLines(nodeDir + "/DOOR.SYS", e2e::DoorSysLines(drop));
        e2e::RunOptions o;
        o.args = {"ZAVKENO.CFG", "--drop=" + dir.File(nodeDir)};
        o.cwd = dir.path;
        o.callerLine = true;
        started = Now();
        p = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
        p->caller.answerQueries = false;  // the scripted line answers
    }
    // Pumps once; true once the screen awaited (the title's last words, or
    // the refusal's) has arrived whole.
    bool Step() {
        p->Pump(0);
        double now = Now();
        if (std::string due = line.Step(p->callerRaw, now); !due.empty()) p->TypeCaller(due);
        if (shown < 0 && p->callerRaw.find(awaited) != std::string::npos) shown = now;
        return shown >= 0;
    }
    e2e::CallerLine line;
    std::unique_ptr<e2e::Program> p;
    std::string awaited = " Press a key to continue ";
    double started = 0;
    double shown = -1;
};

void WaitAll(std::vector<std::unique_ptr<RemoteNode>>& nodes, double seconds) {
    double end = Now() + seconds;
    while (Now() < end) {
        bool all = true;
        for (auto& n : nodes) all = n->Step() && all;
        if (all) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Milliseconds from the door's start to the whole title (or refusal) on the
// caller's terminal, or -1.
double RemoteToScreen(const e2e::LineKind& kind, const std::string& baud, bool refused) {
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    std::vector<std::unique_ptr<RemoteNode>> nodes;
    nodes.push_back(std::make_unique<RemoteNode>(dir, 1, kind, baud));
    RemoteNode& n = *nodes[0];
    if (refused) n.awaited = "Returning you to Test BBS";
    WaitAll(nodes, 30);
    double ms = n.shown < 0 ? -1 : (n.shown - n.started) * 1000;
    n.p->DropCarrier();
    n.p->WaitExit(5);
    return ms;
}

// `count` nodes started one right after the other on one game directory.
// Each caller's terminal answers at once, also while the later nodes start
// (`heldBack` false): milliseconds from the last start to the last title; or
// every terminal answers only once all are started, so all the doors go on
// from the terminal test together (`heldBack`): from the answers to the last
// title. -1 when a title did not come.
double NodesToTitle(int count, bool heldBack) {
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.Write("KENOUSER.DAT", PlayerFileBytes(1000, NumberedPlayer));
    e2e::LineKind ansi;
    std::vector<std::unique_ptr<RemoteNode>> nodes;
    for (int i = 1; i <= count; ++i) {
        nodes.push_back(std::make_unique<RemoteNode>(dir, i, ansi, "38400"));
        if (!heldBack)
            for (auto& n : nodes) n->Step();
    }
    double from = heldBack ? Now() : nodes.back()->started;
    WaitAll(nodes, 60);
    double lastTitle = 0;
    for (auto& n : nodes) lastTitle = n->shown < 0 ? -1 : std::max(lastTitle, n->shown);
    for (auto& n : nodes) n->p->DropCarrier();
    for (auto& n : nodes) n->p->WaitExit(5);
    return lastTitle < 0 ? -1 : (lastTitle - from) * 1000;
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
    std::printf("Grows with the player file only through the caller's lookup (linear, block reads).\n");

    e2e::LineKind ansi, rip, slow, silent, echo;
    rip.answersRip = true;
    slow.answersRip = true;
    slow.bytesPerSecond = 240;
    silent.answersCursor = false;
    echo.answersCursor = false;
    echo.echoes = true;
    // Asked one query at a time: 3 s for each answer that does not come, a
    // quiet second of swallowing behind each that does.
    const struct {
        const char* what;
        const e2e::LineKind& kind;
        const char* baud;
        bool refused;
        const char* bound;
    } remote[] = {
        {"ANSI terminal, answers at once", ansi, "38400", false, "at most 20 ms; one query at a time 3,956 ms"},
        {"RIPscrip terminal, answers at once", rip, "38400", false, "at most 20 ms; one query at a time 1,978 ms"},
        {"RIPscrip terminal, 2400 bit/s (240 bytes/s)", slow, "2400", false,
         "at most 400 ms; one at a time about 2,050 ms"},
        {"answers nothing, to the refusal", silent, "38400", true, "3 s + 3 s of waiting, as one at a time; one run"},
        {"line that echoes", echo, "38400", false, "a quiet second behind the echo, as one at a time"},
    };
    std::printf("Remote caller on a pseudo-terminal, door start to the whole title (or refusal) on the caller's "
                "terminal, median of 5 runs\n");
    for (const auto& r : remote) {
        int runs = r.refused ? 1 : 5;
        std::printf("  %-46s %8.1f ms  (%s)\n", r.what,
                    Median(runs, [&] { return RemoteToScreen(r.kind, r.baud, r.refused); }), r.bound);
    }
    std::printf("64 nodes on one directory (1,000 players), started one right after the other:\n");
    std::printf("  each terminal answering at once, last start to last title %8.1f ms  (at most 100 ms)\n",
                NodesToTitle(64, false));
    std::printf("  all answered together once started, answers to last title %8.1f ms\n", NodesToTitle(64, true));
    return 0;
}
