// Bytes the Keno board and one whole game send to a remote caller. The
// caller waits for them at the line's speed: at 2400 bit/s every 240 bytes
// cost a second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "door/caller.h"
#include "door/link.h"
#include "door/output.h"
#include "game/prompts.h"
#include "game/state.h"
#include "keno/board.h"
#include "keno/play.h"
#include "keno/random.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "players/player.h"

namespace {

// A caller on a counting line who types each scripted key when the game
// waits for one.
struct CountingCaller {
    std::string sent;
    std::string keys;
    int readyFd[2] = {-1, -1};
};

CountingCaller C;

void Send(const uint8_t* data, size_t length) { C.sent.append(reinterpret_cast<const char*>(data), length); }
void Pump() {}
bool Carrier() { return true; }
int PollFd() {
    if (!C.keys.empty() && !LinkCharReady()) {
        LinkStore(static_cast<uint8_t>(C.keys[0]));
        C.keys.erase(0, 1);
    }
    return C.readyFd[0];
}
void Close() {}
const LinkOps kOps{Send, Pump, Carrier, PollFd, Close};

int64_t gNow = 0;
int64_t Now() { return gNow; }
void Advance(int ms) { gNow += ms; }
const GameWaitOps kWaits{Now, Advance, Advance};

void StartCaller(const std::string& keys) {
    C.sent.clear();
    C.keys = keys;
    CallerInfo.BaudRate = 2400;
    LinkAttach(&kOps);
}

double SecondsAt2400(size_t bytes) { return static_cast<double>(bytes) / 240.0; }

}  // namespace

int main() {
    if (pipe(C.readyFd) != 0 || write(C.readyFd[1], "x", 1) != 1) return 1;
    ScreenReset();
    ScreenSetWindow(1, 1, 80, 23);
    CallerStartClock();
    CallerInfo.TimeLimit = 999;
    CallerInfo.FirstName = "Bench";
    SetGameWaitOps(&kWaits);

    StartCaller("");
    auto encodeStart = std::chrono::steady_clock::now();
    BoardLines();
    double encodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - encodeStart).count();
    DrawBoard();
    size_t board = C.sent.size();
    size_t picture = 0;
    for (const std::string& line : BoardLines()) picture += line.size();
    size_t lines = BoardLines().size();
    const size_t boundBytes = 5970, stretchBytes = 5930, boundLines = 23;
    std::printf("DrawBoard to a remote caller: %zu bytes (%.1f s at 2400 bit/s), %zu lines\n", board,
                SecondsAt2400(board), lines);
    std::printf("  bound: at most %zu bytes (stretch %zu) in at most %zu lines: %s\n", boundBytes, stretchBytes,
                boundLines, board <= boundBytes && lines <= boundLines ? "met" : "MISSED");
    std::printf("  the lines' own text: %zu bytes; DoorWriteLn, the clear and the colours around: %zu bytes\n",
                picture, board - picture);
    std::printf("  working out the lines, once per run: %.1f ms\n", encodeMs);

    // One game from the first header field to the "Press a key to continue"
    // prompt: a computer pick, the draw and the settlement.
    Game.GameNumber = 1;
    Game.PlayDay = 10;
    Game.CurrentMoney = 100;
    Game.CurrentJackpot = 1000;
    Player.Record.Days[10].GamesLeft = 1;
    SetRandomState(0);
    StartCaller("C ");
    try {
        PlayGames();
    } catch (const ProgramEnd&) {
        std::printf("the game ended the program\n");
        return 1;
    }
    const std::string prompt = "Press a key to continue";
    size_t end = C.sent.find(prompt);
    if (end == std::string::npos) return 1;
    size_t game = end + prompt.size();
    std::printf("One game (computer pick, draw, settlement) up to the key prompt: %zu bytes (%.1f s at 2400 bit/s)\n",
                game, SecondsAt2400(game));
    std::printf("  whole run of one game, marks cleared afterwards: %zu bytes\n", C.sent.size());
    return 0;
}
