// Games to test: the program started on a game directory for a local caller
// at the sysop's keyboard or a remote one on the caller line, and the waits
// that drive a visit. Prompts throw away keys typed before they wait, so
// each wait here ends only once the program has gone quiet in its key wait.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// zavkeno ZAVKENO.CFG /L in the directory.
RunOptions LocalRun(const GameDir& dir);
// zavkeno ZAVKENO.CFG with a caller line, in the directory.
RunOptions CallerRun(const GameDir& dir);

// Waits for a text on the sysop's screen, then for the program to settle.
::testing::AssertionResult Shows(Program& p, std::string_view text, double seconds = 10);
// Answers the `nth` showing of a prompt the caller received with `key`.
void Answer(Program& p, std::string_view prompt, std::string_view key, size_t nth = 1);

// A local game on the default configuration in a directory of its own.
struct LocalGame {
    explicit LocalGame(RunOptions o = {});
    // Logs on and waits at the title screen's key.
    ::testing::AssertionResult LogOn();

    GameDir dir;
    std::unique_ptr<Program> p;
};

// A remote game on node 1 on the default configuration, with a caller line.
struct RemoteGame {
    using Environment = std::vector<std::pair<std::string, std::string>>;
    struct DropFile {
        std::string name, data;
    };
    // DOOR.SYS from `door`.
    explicit RemoteGame(const Environment& env = {}, const DoorSys& door = {});
    // The drop file as given.
    explicit RemoteGame(const DropFile& drop);

    // Waits for a text on the caller's screen, then for the door to settle.
    ::testing::AssertionResult CallerSees(std::string_view text, double seconds = 20);
    // Past the title screen to the main menu.
    ::testing::AssertionResult ToMenu();
    // Quits from the menu, without the scores, and ends with exit code 0.
    ::testing::AssertionResult Quit();
    // Rows 1-23 look the same at both ends.
    ::testing::AssertionResult SameScreens();

    GameDir dir;
    std::unique_ptr<Program> p;

private:
    void Start(const Environment& env);
};

}  // namespace e2e
