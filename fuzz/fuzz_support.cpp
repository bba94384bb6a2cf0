#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/hostlink.h"
#include "door/link.h"
#include "door/termination.h"
#include "game/prompts.h"
#include "game/state.h"
#include "keno/random.h"
#include "platform/screen.h"
#include "players/player.h"
#include "players/playerfile.h"
#include "scores/hiscore.h"

namespace {

struct FuzzState {
    std::string scratch;
    std::string script;   // keys still to type
    std::string pending;  // typed, not yet in the receive buffer
    int readyFd[2] = {-1, -1};
    int64_t now = 0;
};

FuzzState Z;

void RemoveScratch() {
    if (Z.scratch.empty()) return;
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(Z.scratch, ec);
}

void CallerSend(const uint8_t*, size_t) {}

void CallerPump() {
    for (char c : Z.pending) LinkStore(static_cast<uint8_t>(c));
    Z.pending.clear();
}

bool CallerCarrier() { return !Z.script.empty() || !Z.pending.empty() || LinkCharReady(); }

// One key per wait: the game may ask more than once before it blocks.
void TypeNextKey() {
    if (Z.script.empty() || !Z.pending.empty() || LinkCharReady()) return;
    Z.pending += Z.script[0];
    Z.script.erase(0, 1);
}

// Asked for only when the game is about to block; the descriptor is always
// readable, so the poll returns at once.
int CallerPollFd() {
    TypeNextKey();
    return Z.readyFd[0];
}

void CallerClose() {}

const LinkOps kCallerOps{CallerSend, CallerPump, CallerCarrier, CallerPollFd, CallerClose};

int64_t FakeNow() { return Z.now; }
void FakeSleep(int ms) { Z.now += ms; }
void FakeWaitInput(int ms) {
    Z.now += ms;
    TypeNextKey();
}
const GameWaitOps kFakeWaits{FakeNow, FakeSleep, FakeWaitInput};

}  // namespace

void FuzzFail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

const std::string& FuzzScratchDir() {
    if (Z.scratch.empty()) {
        // Memory-backed when the host has it: the game syncs every file it
        // replaces, and a disk would make that most of each run. A script
        // may name the parent, to clear what a crashed run leaves.
        std::error_code ec;
        const char* given = std::getenv("ZAV_FUZZ_TMP");
        std::string base = given != nullptr && *given != '\0' ? given
                           : std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : "/tmp";
        std::string pattern = base + "/zav-fuzz-XXXXXX";
        std::vector<char> tmpl(pattern.begin(), pattern.end());
        tmpl.push_back('\0');
        if (mkdtemp(tmpl.data()) == nullptr) FuzzFail("mkdtemp", __FILE__, __LINE__);
        Z.scratch = std::string(tmpl.data()) + "/";
        std::atexit(RemoveScratch);
    }
    return Z.scratch;
}

void FuzzWriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) FuzzFail("writing a scratch file", __FILE__, __LINE__);
}

void FuzzCallerStart(std::string_view keys) {
    FuzzCallerStop();
    Z.script = std::string(keys);
    if (Z.readyFd[0] < 0) {
        if (pipe2(Z.readyFd, O_CLOEXEC) != 0 || write(Z.readyFd[1], "x", 1) != 1)
            FuzzFail("pipe", __FILE__, __LINE__);
    }
    CallerInfo.BaudRate = 38400;
    LinkFlushInput();
    LinkAttach(&kCallerOps);
}

void FuzzCallerStop() {
    LinkAttach(nullptr);
    LinkFlushInput();
    Z.script.clear();
    Z.pending.clear();
}

void FuzzResetAll() {
    FuzzCallerStop();
    ClosePlayerFile();
    GameStateReset();
    PlayerReset();
    CallerReset();
    SetDropFileHandle(-1, false);
    AnsiReset();
    ScreenReset();
    ScreenSetWindow(1, 1, kScreenCols, 23);
    ScreenTakeDirtyRows();
    ScreenTakeBells();
    HighScores = HighScoreTable{};
    JackpotReset();
    TerminationReset();
    SetRandomState(0);
    Z.now = 0;
    SetGameWaitOps(&kFakeWaits);

    const std::string& dir = FuzzScratchDir();
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) FuzzFail("entering the scratch directory", __FILE__, __LINE__);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());

    // The call starts now with time to spare; the clock is the host's.
    CallerStartClock();
    CallerInfo.TimeLimit = 999;
}

void FuzzCheckScreen() {
    int left, top, right, bottom;
    ScreenGetWindow(left, top, right, bottom);
    FUZZ_CHECK(1 <= left && left <= right && right <= kScreenCols);
    FUZZ_CHECK(1 <= top && top <= bottom && bottom <= kScreenRows);
    int col = ScreenCursorCol(), row = ScreenCursorRow();
    FUZZ_CHECK(left <= col && col <= right);
    FUZZ_CHECK(top <= row && row <= bottom);
    FUZZ_CHECK(ScreenWhereX() == col - left + 1 && ScreenWhereY() == row - top + 1);
}
