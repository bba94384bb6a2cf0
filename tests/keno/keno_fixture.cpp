#include "tests/keno/keno_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/link.h"
#include "game/prompts.h"
#include "game/state.h"
#include "keno/random.h"
#include "players/player.h"
#include "scores/hiscore.h"
#include "tests/support/screen_text.h"

namespace keno_test {
namespace {

struct PacedState {
    std::string script;   // typed one key per wait
    std::string pending;  // typed, not yet in the receive buffer
    std::string sent;
    int readyFd[2] = {-1, -1};
    bool hungUp = false;
    uint8_t atHangUp[kSnapshotBytes] = {};
};

PacedState P;

void PacedSend(const uint8_t* data, size_t length) { P.sent.append(reinterpret_cast<const char*>(data), length); }

void PacedPump() {
    for (char c : P.pending) LinkStore(static_cast<uint8_t>(c));
    P.pending.clear();
}

bool PacedCarrier() {
    bool on = !P.script.empty() || !P.pending.empty() || LinkCharReady();
    // The hang-up message scrolls the window; keep the screen as it was.
    if (!on && !P.hungUp) {
        P.hungUp = true;
        ScreenSave(1, 1, kScreenCols, kScreenRows, P.atHangUp);
    }
    return on;
}

// The game asks what to poll only when it is about to block: the caller
// types the next key then, and the descriptor is always readable, so the
// poll returns at once.
// One key per wait: the game may ask more than once before it blocks.
void TypeNextKey() {
    if (P.script.empty() || !P.pending.empty() || LinkCharReady()) return;
    P.pending += P.script[0];
    P.script.erase(0, 1);
}

int PacedPollFd() {
    TypeNextKey();
    return P.readyFd[0];
}

void PacedClose() {}

const LinkOps kPacedOps{PacedSend, PacedPump, PacedCarrier, PacedPollFd, PacedClose};

int64_t gNow = 0;
int64_t Now() { return gNow; }
void Sleep(int ms) { gNow += ms; }
// A wait that looks at input is where a caller's key may arrive.
void WaitInput(int ms) {
    gNow += ms;
    TypeNextKey();
}
const GameWaitOps kFakeWaits{Now, Sleep, WaitInput};

}  // namespace

void PacedCallerStart(const std::string& keys) {
    PacedCallerStop();
    P.script = keys;
    if (pipe(P.readyFd) != 0) std::abort();
    if (write(P.readyFd[1], "x", 1) != 1) std::abort();
    CallerInfo.BaudRate = 38400;
    LinkFlushInput();
    LinkAttach(&kPacedOps);
}

void PacedCallerTypeAhead(const std::string& keys) { P.pending += keys; }

std::string PacedCallerTakeSent() {
    std::string s;
    s.swap(P.sent);
    return s;
}

void PacedCallerStop() {
    LinkAttach(nullptr);
    CallerInfo.BaudRate = 0;
    for (int fd : P.readyFd)
        if (fd >= 0) close(fd);
    P = PacedState{};
}

int64_t FakeNowMs() { return gNow; }

ScreenCell CellAtHangUp(int col, int row) {
    const uint8_t* at = P.atHangUp + 160 * (row - 1) + 2 * (col - 1);
    return {at[0], at[1]};
}

void KenoTest::SetUp() {
    char tmpl[] = "/tmp/zav-keno-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ResetGame();
}

void KenoTest::ResetGame() {
    PacedCallerStop();
    GameStateReset();
    PlayerReset();
    CallerReset();
    AnsiReset();
    ScreenReset();
    ScreenSetWindow(1, 1, 80, 23);
    JackpotReset();
    SetGameWaitOps(&kFakeWaits);
    SetRandomState(0);
    // The call starts now, with time to spare.
    CallerStartClock();
    CallerInfo.TimeLimit = 999;
    CallerInfo.UserName = "Jo Player";
    CallerInfo.FirstName = "Jo";
    Game.LogFileName = dir + "/ZAVKENO.1";
    Game.LogEnabled = true;
    Game.PlayDay = 10;
    Game.GameNumber = 1;
    Game.CurrentMoney = 100;
    Game.CurrentJackpot = 1000;
}

void KenoTest::TearDown() {
    PacedCallerStop();
    SetGameWaitOps(nullptr);
    std::filesystem::remove_all(dir);
}

std::string KenoTest::TextAt(int col, int row, int length) { return RowText(row, col, col + length - 1); }

}  // namespace keno_test
