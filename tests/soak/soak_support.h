// Shared by the soak and fault drivers: knowing exactly when a door waits for
// a key, typing into that wait, the draw formula, and checks that the game's
// files decode, all independent of the game's own code.
#pragma once
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/players_e2e.h"
#include "tests/e2e/scores_files.h"

namespace soak {

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// True while the process is blocked in the console's key wait: a poll with
// its one-second timeout (other waits poll for 100 or 250 ms or sleep), which
// libfaketime divides by its clock rate.
inline bool InKeyWait(pid_t pid, int clockRate = 1) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char buf[256];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    long nr = -1;
    unsigned long a0 = 0, a1 = 0, a2 = 0;
    if (std::sscanf(buf, "%ld %lx %lx %lx", &nr, &a0, &a1, &a2) < 4) return false;
    if (nr == 7) return a2 == static_cast<unsigned long>(1000 / clockRate);  // poll(fds, nfds, timeout)
    if (nr == 271 && a2 != 0) {      // ppoll(fds, nfds, timespec*, ...)
        struct timespec ts {};
        iovec local{&ts, sizeof ts}, remote{reinterpret_cast<void*>(a2), sizeof ts};
        if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof ts)) return false;
        return ts.tv_sec * 1000 + ts.tv_nsec / 1000000 == 1000 / clockRate;
    }
    return false;
}

// The caller's line seen from the door's side: bytes typed that the door has
// not taken in yet.
struct LineQueue {
    int fd = -1;
    explicit LineQueue(const std::string& slave) { fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    ~LineQueue() {
        if (fd >= 0) close(fd);
    }
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;
    int Waiting() const {
        int n = 0;
        if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0) return 0;
        return n;
    }
};

// Pumps until the door sits in a key wait with nothing typed ahead and its
// output drained. False when it ended or `seconds` passed.
inline bool AtKeyWait(e2e::Program& p, const LineQueue& line, int clockRate = 1, double seconds = 60) {
    double deadline = Now() + seconds;
    for (;;) {
        p.Pump(0);
        if (InKeyWait(p.pid(), clockRate)) {
            p.Pump(2);  // output still on its way through the pty
            if (InKeyWait(p.pid(), clockRate) && line.Waiting() == 0) {
                p.Pump(0);
                return true;
            }
        }
        if (!p.Running() || Now() > deadline) return false;
        p.Pump(1);
    }
}

// Types into a key wait and waits until the door took the key and answered.
inline bool Press(e2e::Program& p, const LineQueue& line, std::string_view key, double seconds = 60) {
    size_t before = p.callerRaw.size();
    p.TypeCaller(key);
    return p.WaitUntil([&] { return p.callerRaw.size() > before && line.Waiting() == 0; }, seconds) ||
           !p.Running();
}

// The game's draw formula.
struct Draws {
    uint32_t state;
    int Draw(int k) {
        state = state * 134775813u + 1u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(k));
    }
};

inline std::string Commas(int64_t v) {
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (v < 0 ? "-" : "") + out;
}

inline bool IsDate(const std::string& s) {
    if (s.size() != 8 || s[2] != '/' || s[5] != '/') return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (s[i] < '0' || s[i] > '9') return false;
    int m = std::stoi(s.substr(0, 2)), d = std::stoi(s.substr(3, 2));
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// What is wrong with record n of a player file ("" when it decodes).
inline std::string RecordProblem(const std::string& file, size_t n, int gamesPerDay, int daysLeftAtMost) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(file.data()) + n * players_e2e::kRecord;
    if (n == 0) {
        if (std::string(reinterpret_cast<const char*>(b), 4) != std::string("\x03" "1.0", 4)) return "header text";
        for (size_t i = 36; i < players_e2e::kRecord; ++i)
            if (b[i] != 0) return "header byte " + std::to_string(i);
        return "";
    }
    if (b[0] > 10 || b[0] == 0) return "first name length " + std::to_string(b[0]);
    if (b[11] > 15) return "last name length " + std::to_string(b[11]);
    if (b[27] > 8) return "date length " + std::to_string(b[27]);
    players_e2e::Player p = players_e2e::Decode(file, n);
    if (!IsDate(p.date)) return "date \"" + p.date + "\"";
    if (p.daysLeft > daysLeftAtMost) return "days left " + std::to_string(p.daysLeft);
    if (p.daysPlayed > 31) return "days played " + std::to_string(p.daysPlayed);
    if (p.totalGames < 0) return "total games " + std::to_string(p.totalGames);
    if (p.money < 0) return "money " + std::to_string(p.money);
    for (int d = 1; d <= 31; ++d) {
        if (p.gamesLeft[d] > gamesPerDay) return "games left on day " + std::to_string(d);
        if (p.dayPlayed[d] > 1) return "day played flag on day " + std::to_string(d);
    }
    return "";
}

// What is wrong with a high score file ("" when it decodes).
inline std::string TableProblem(const std::string& b) {
    if (b.size() != 562) return "size " + std::to_string(b.size());
    const size_t texts[][2] = {{0, 8}, {9, 8}, {18, 30}, {53, 30}};
    for (const auto& t : texts)
        if (static_cast<uint8_t>(b[t[0]]) > t[1]) return "text length at " + std::to_string(t[0]);
    scores_e2e::Table t = scores_e2e::ReadTable(b);
    if (!IsDate(t.monthStamp) || !IsDate(t.dayStamp)) return "stamps " + t.monthStamp + " " + t.dayStamp;
    for (int k = 0; k < 10; ++k) {
        size_t at = 92 + 47 * static_cast<size_t>(k);
        if (static_cast<uint8_t>(b[at]) > 30 || static_cast<uint8_t>(b[at + 31]) > 8)
            return "slot " + std::to_string(k + 1) + " text length";
        const scores_e2e::Slot& s = t.slots[k];
        if (s.name == "ZZZ") {
            if (s.date != "        " || s.days || s.games || s.money) return "empty slot " + std::to_string(k + 1);
        } else if (s.name.empty() || !IsDate(s.date)) {
            return "slot " + std::to_string(k + 1) + " \"" + s.name + "\" " + s.date;
        }
    }
    return "";
}

// Files left beside the game's own by an interrupted replacement.
inline std::vector<std::string> TemporaryFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos) out.push_back(e.path().string());
    }
    return out;
}

// Door processes still running in a directory.
inline int DoorsRunningIn(const std::string& dir) {
    int count = 0;
    std::error_code ec;
    std::string exe = std::filesystem::canonical(e2e::ZavkenoPath(), ec).string();
    std::string where = std::filesystem::canonical(dir, ec).string();
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code e1, e2;
        auto x = std::filesystem::read_symlink(e.path() / "exe", e1);
        auto c = std::filesystem::read_symlink(e.path() / "cwd", e2);
        if (!e1 && !e2 && x.string() == exe && c.string() == where) ++count;
    }
    return count;
}

}  // namespace soak
