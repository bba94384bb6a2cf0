// Shared set-up for the game's unit tests: a clean console and game state, a
// temporary directory, and waits that advance a virtual clock instead of
// sleeping.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/caller.h"
#include "door/console.h"
#include "game/prompts.h"
#include "game/state.h"
#include "platform/screen.h"
#include "players/player.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"

namespace gametest {

struct VirtualClock {
    int64_t now = 0;
    int64_t slept = 0;                    // total of the waits that ignore input
    int waitCalls = 0;                    // waits that may end on input
    int typeOnCall = -1;                  // waitInput call that makes a key arrive
    std::string key;
};
inline VirtualClock Clock;

inline int64_t ClockNow() { return Clock.now; }
inline void ClockSleep(int ms) {
    Clock.now += ms;
    Clock.slept += ms;
}
inline void ClockWaitInput(int ms) {
    if (++Clock.waitCalls == Clock.typeOnCall) FakeLinkType(Clock.key);
    Clock.now += ms;
}
inline const GameWaitOps kVirtualWaits{ClockNow, ClockSleep, ClockWaitInput};

inline std::string RowText(int row, int from = 1, int to = 80) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ScreenCellAt(c, row).ch);
    return s;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        DoorTestReset();
        GameStateReset();
        PlayerReset();
        Clock = VirtualClock{};
        SetGameWaitOps(&kVirtualWaits);
        char tmpl[] = "/tmp/zavgame.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        FakeLinkStop();
        SetGameWaitOps(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

}  // namespace gametest
