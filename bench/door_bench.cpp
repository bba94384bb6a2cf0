// Door kit figures: the processor time of a door left waiting for a key, and
// of one whose caller floods it with keys it does not take; the write calls
// one 2,000-byte text takes on the caller's serial line and on the sysop's
// terminal. The programs run in pseudo-terminals; the writes are counted by
// a preloaded library (write_counter.cpp), not by strace.
//
//   door_bench [idle|write|flood] [idle seconds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

struct IdleFigures {
    double cpu = -1;      // utime + stime of the wait
    double run = -1;      // the scheduler's run time of the wait
    double startUp = -1;  // run time before the wait
};

IdleFigures IdleCpu(double seconds) {
    IdleFigures f;
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "/L"};
    o.cwd = dir.path;
    e2e::Program p(e2e::ZavkenoPath(), o);
    if (!p.WaitSysop("Please enter your name: ")) return f;
    p.TypeSysop("Bench Caller\r");
    if (!p.WaitSysop("Press a key to continue")) return f;
    p.WaitQuiet(500);
    double cpuBefore = p.CpuSeconds(), runBefore = p.RunSeconds();
    p.WaitUntil([] { return false; }, seconds);
    double cpuAfter = p.CpuSeconds(), runAfter = p.RunSeconds();
    p.Signal(SIGTERM);
    p.WaitExit(5);
    if (cpuBefore >= 0 && cpuAfter >= 0) f.cpu = cpuAfter - cpuBefore;
    if (runBefore >= 0 && runAfter >= 0) f.run = runAfter - runBefore;
    f.startUp = runBefore;
    return f;
}

struct FloodFigures {
    double cpu = -1;  // utime + stime of the flood
    double seconds = 0;
    long keys = 0;    // bytes the caller sent
    bool running = false;
};

// A remote caller at the main menu sends keys it does not take ("x"), at
// `rate` keys a second (0: as fast as the line takes them), for `seconds`.
FloodFigures FloodCpu(double seconds, long rate) {
    using Clock = std::chrono::steady_clock;
    FloodFigures f;
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.cwd = dir.path;
    o.callerLine = true;
    e2e::Program p(e2e::ZavkenoPath(), o);
    if (!p.WaitCaller(" Press a key to continue ", 30)) return f;
    p.WaitQuiet(300);
    p.TypeCaller(" ");
    if (!p.WaitCaller("Please Choose P, H, I, or Q", 30)) return f;
    p.WaitQuiet(300);
    double cpuBefore = p.CpuSeconds();
    auto start = Clock::now();
    for (;;) {
        double passed = std::chrono::duration<double>(Clock::now() - start).count();
        if (passed >= seconds) break;
        long due = rate > 0 ? static_cast<long>(passed * static_cast<double>(rate)) : f.keys + 256;
        if (due > f.keys) {
            long n = std::min(due - f.keys, 256L);
            p.TypeCaller(std::string(static_cast<size_t>(n), 'x'));
            f.keys += n;
        }
        p.Pump(rate > 0 ? 1 : 0);
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double cpuAfter = p.CpuSeconds();
    f.running = p.Running();
    p.Signal(SIGTERM);
    p.WaitExit(5);
    if (cpuBefore >= 0 && cpuAfter >= 0) f.cpu = cpuAfter - cpuBefore;
    return f;
}

std::string WithThousands(long n) {
    std::string s = std::to_string(n);
    for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) s.insert(static_cast<size_t>(at), ",");
    return s;
}

void PrintFlood(double seconds) {
    for (long rate : {1000L, 10000L, 100000L, 0L}) {
        FloodFigures f = FloodCpu(seconds, rate);
        if (f.cpu < 0 || !f.running) {
            std::printf("door: processor time under a key flood: FAILED (no main menu, or the door ended)\n");
            continue;
        }
        std::printf("door: processor time while a caller floods keys %s: %.0f%% of a core "
                    "(%.3f CPU s in %.1f s, %ld keys, %.0f keys a second)\n",
                    rate > 0 ? ("at " + WithThousands(rate) + " a second").c_str() : "as fast as the line takes them",
                    100.0 * f.cpu / f.seconds, f.cpu, f.seconds, f.keys, static_cast<double>(f.keys) / f.seconds);
    }
}

struct WriteCounts {
    bool ok = false;
    long serialCalls = 0, serialBytes = 0;
    long terminalCalls = 0, terminalBytes = 0;
    size_t callerReceived = 0;
};

// Runs the driver for a remote caller on a pseudo-terminal line.
WriteCounts CountWrites(size_t textBytes) {
    WriteCounts w;
    e2e::GameDir dir;
    dir.WriteConfig(e2e::DefaultConfig(dir));
    e2e::DoorSys caller;
    caller.port = "COM1:";
    caller.baud = "38400";
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(caller));
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.cwd = dir.path;
    o.callerLine = true;
    o.env = {{"LD_PRELOAD", ZAV_WRITE_COUNTER},
             {"ZAV_COUNT_OUT", dir.File("counts")},
             {"ZAV_TEXT_BYTES", std::to_string(textBytes)}};
    e2e::Program p(ZAV_WRITE_DRIVER, o);
    e2e::ExitResult r = p.WaitExit(30);
    std::ifstream in(dir.File("counts"));
    if (r.exited && r.code == 0 && (in >> w.serialCalls >> w.serialBytes >> w.terminalCalls >> w.terminalBytes))
        w.ok = true;
    else
        std::fprintf(stderr, "door_bench: the write driver failed (exit %d):\n%s\n", r.code, p.sysop.Dump().c_str());
    w.callerReceived = p.callerRaw.size();
    return w;
}

void PrintIdle(double seconds) {
    IdleFigures f = IdleCpu(seconds);
    if (f.cpu < 0) {
        std::printf("door: CPU seconds while waiting for a key: FAILED (the door did not reach its key wait)\n");
        return;
    }
    std::printf("door: CPU seconds used while waiting %.0f s for a key: %.3f (target under 0.05; "
                "scheduler run time %.4f s; start-up to the wait %.4f s)\n",
                seconds, f.cpu, f.run, f.startUp);
}

void PrintWrites() {
    WriteCounts without = CountWrites(0);
    WriteCounts with = CountWrites(2000);
    if (!without.ok || !with.ok) {
        std::printf("door: write calls for a 2,000-byte text: FAILED (see above)\n");
        return;
    }
    std::printf("door: write calls for a 2,000-byte text to a remote caller: %ld (target a handful; "
                "whole run: %ld calls, %ld bytes; without the text: %ld calls)\n",
                with.serialCalls - without.serialCalls, with.serialCalls, with.serialBytes, without.serialCalls);
    // Every byte the caller received went through a counted call, or the
    // figure above would be too low.
    if (static_cast<size_t>(with.serialBytes) != with.callerReceived)
        std::printf("door:   warning: the caller received %zu bytes but %ld were counted\n", with.callerReceived,
                    with.serialBytes);
    std::printf("door: write calls for the same text on the sysop's terminal: %ld, %ld bytes "
                "(whole run: %ld calls; without the text: %ld calls)\n",
                with.terminalCalls - without.terminalCalls, with.terminalBytes - without.terminalBytes,
                with.terminalCalls, without.terminalCalls);
}

}  // namespace

int main(int argc, char** argv) {
    std::string which = argc > 1 ? argv[1] : "all";
    double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    if (which == "all" || which == "write") PrintWrites();
    if (which == "all" || which == "flood") PrintFlood(which == "flood" && argc > 2 ? seconds : 5);
    if (which == "all" || which == "idle") PrintIdle(seconds);
    return 0;
}
