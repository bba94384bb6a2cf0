// The sysop console's figures, on the real programs in pseudo-terminals: a
// headless door (the caller on standard I/O) with `zavkeno --watch`
// attached, the processor time both use while the door waits for a key, how
// long a key typed on the watcher takes to show its effect there, and the
// bytes a whole board redraw sends the watcher.
//
//   console_bench [idle|keys|board|all] [idle seconds]
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

void Prepare(const e2e::GameDir& dir) {
    dir.WriteConfig(e2e::DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", e2e::DoorSysLines(e2e::DoorSys{}));
}

std::unique_ptr<e2e::Program> StartDoor(const e2e::GameDir& dir) {
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "--stdio", "--seed=0", "--cp437-to-utf8", "--drop=" + dir.File("node1")};
    o.cwd = dir.path;
    auto p = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
    if (!p->WaitSysop("Press a key to continue", 20)) return nullptr;
    for (int i = 0; i < 100 && !dir.Exists("ZAVKENO.1.sock"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p->WaitQuiet(300);
    return p;
}

std::unique_ptr<e2e::Program> StartWatcher(const e2e::GameDir& dir) {
    e2e::RunOptions o;
    o.args = {"ZAVKENO.CFG", "--watch=1"};
    o.cwd = dir.path;
    auto w = std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
    if (!w->WaitSysop("Press a key to continue")) return nullptr;
    w->WaitQuiet(300);
    return w;
}

// A headless door at its title with a watcher attached; both end with it.
struct Watched {
    Watched() {
        Prepare(dir);
        door = StartDoor(dir);
        if (door) watcher = StartWatcher(dir);
    }
    ~Watched() {
        if (!door) return;
        door->Signal(SIGTERM);
        door->WaitExit(5);
        if (watcher) watcher->WaitExit(5);
    }
    e2e::GameDir dir;
    std::unique_ptr<e2e::Program> door, watcher;
};

void PrintIdle(double seconds) {
    Watched w;
    auto& door = w.door;
    auto& watcher = w.watcher;
    if (!watcher) {
        std::printf("console: idle processor time: FAILED (no door or watcher)\n");
        return;
    }
    double doorBefore = door->CpuSeconds(), watcherBefore = watcher->CpuSeconds();
    double doorRunBefore = door->RunSeconds(), watcherRunBefore = watcher->RunSeconds();
    // Only the watcher's screen is read meanwhile; the door's end is quiet.
    watcher->WaitUntil([] { return false; }, seconds);
    std::printf("console: CPU seconds used in %.0f s of a key wait with a watcher attached: door %.3f, watcher %.3f "
                "(target under 0.05 each; scheduler run time door %.4f s, watcher %.4f s)\n",
                seconds, door->CpuSeconds() - doorBefore, watcher->CpuSeconds() - watcherBefore,
                door->RunSeconds() - doorRunBefore, watcher->RunSeconds() - watcherRunBefore);
}

void PrintKeys() {
    Watched w;
    auto& watcher = w.watcher;
    if (!watcher) {
        std::printf("console: key latency: FAILED (no door or watcher)\n");
        return;
    }
    // Home switches the status line; the time is until the other view shows.
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        bool help = i % 2 == 0;
        auto start = Clock::now();
        watcher->SysopKey(VTERM_KEY_HOME);
        bool shown = watcher->WaitUntil(
            [&] { return watcher->sysop.Contains(help ? "[F6] Take 5 Minutes" : "[HOME] For Help"); }, 5);
        if (!shown) break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (ms.size() < 40) {
        std::printf("console: key latency: FAILED (a key showed no effect)\n");
    } else {
        std::sort(ms.begin(), ms.end());
        std::printf("console: a key typed on the watcher until its effect shows there, over %zu keys: median %.1f ms, "
                    "slowest %.1f ms (target within 20 ms)\n",
                    ms.size(), ms[ms.size() / 2], ms.back());
    }
}

// A watcher of its own that counts what the door sends.
struct CountingWatcher {
    int fd = -1;
    size_t bytes = 0;

    bool Attach(const std::string& path) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        return send(fd, "\x10\x01\x00\x00", 4, MSG_NOSIGNAL) == 4;
    }
    // Reads until nothing came for `quietMs`.
    size_t Drain(int quietMs) {
        size_t got = 0;
        char buffer[65536];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, quietMs) > 0) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes += got;
        return got;
    }
    ~CountingWatcher() {
        if (fd >= 0) close(fd);
    }
};

void PrintBoard() {
    e2e::GameDir dir;
    Prepare(dir);
    auto door = StartDoor(dir);
    CountingWatcher w;
    if (!door || !w.Attach(dir.File("ZAVKENO.1.sock"))) {
        std::printf("console: board redraw bytes: FAILED (no door)\n");
        return;
    }
    size_t attach = w.Drain(500);
    door->TypeSysop(" ");
    door->WaitSysop("Please Choose P, H, I, or Q");
    door->WaitQuiet(300);
    w.Drain(500);
    door->TypeSysop("p");
    door->WaitSysop("using the 2,4,6,8 keys", 20);
    door->WaitQuiet(300);
    size_t board = w.Drain(500);
    std::printf("console: bytes sent to the watcher for a whole board redraw: %zu (target at most one screen, "
                "4000 cells' bytes; the whole screen on attach: %zu)\n",
                board, attach);
    door->Signal(SIGTERM);
    door->WaitExit(5);
}

}  // namespace

int main(int argc, char** argv) {
    std::string which = argc > 1 ? argv[1] : "all";
    double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    if (which == "all" || which == "board") PrintBoard();
    if (which == "all" || which == "keys") PrintKeys();
    if (which == "all" || which == "idle") PrintIdle(seconds);
    return 0;
}
