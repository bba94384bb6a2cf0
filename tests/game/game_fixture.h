// Shared set-up for the game's unit tests: a clean console and game state, a
// temporary directory, and waits that advance a virtual clock instead of
// sleeping.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "door/caller.h"
#include "game/prompts.h"
#include "game/state.h"
#include "platform/screen.h"
#include "players/player.h"
#include "tests/support/door_reset.h"
#include "tests/support/fake_link.h"
#include "tests/support/files.h"
#include "tests/support/screen_text.h"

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
