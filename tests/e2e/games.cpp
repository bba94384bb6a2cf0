#include "tests/e2e/games.h"

#include "tests/support/text.h"

namespace e2e {

RunOptions LocalRun(const GameDir& dir) {
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "/L"};
    o.cwd = dir.path;
    return o;
}

RunOptions CallerRun(const GameDir& dir) {
    RunOptions o;
    o.args = {"ZAVKENO.CFG"};
    o.cwd = dir.path;
    o.callerLine = true;
    return o;
}

::testing::AssertionResult Shows(Program& p, std::string_view text, double seconds) {
    auto r = p.WaitSysop(text, seconds);
    if (r) p.WaitQuiet(150);
    return r;
}

void Answer(Program& p, std::string_view prompt, std::string_view key, size_t nth) {
    ASSERT_TRUE(p.WaitUntil([&] { return CountOf(p.callerRaw, prompt) >= nth; }, 20))
        << "waiting for \"" << prompt << "\"\n"
        << p.caller.Dump();
    p.WaitQuiet(250);
    p.TypeCaller(key);
}

LocalGame::LocalGame(RunOptions o) {
    dir.WriteConfig(DefaultConfig(dir));
    RunOptions local = LocalRun(dir);
    o.args = local.args;
    o.cwd = local.cwd;
    p = std::make_unique<Program>(ZavkenoPath(), o);
}

::testing::AssertionResult LocalGame::LogOn() {
    auto prompt = p->WaitSysop("Please enter your name: ");
    if (!prompt) return prompt;
    p->TypeSysop("Jo Caller\r");
    auto waiting = p->WaitSysop("Press a key to continue");
    p->WaitQuiet(200);
    return waiting;
}

RemoteGame::RemoteGame(const Environment& env, const DoorSys& door) {
    dir.WriteConfig(DefaultConfig(dir));
    dir.WriteLines("node1/DOOR.SYS", DoorSysLines(door));
    Start(env);
}

RemoteGame::RemoteGame(const DropFile& drop) {
    dir.WriteConfig(DefaultConfig(dir));
    dir.Write("node1/" + drop.name, drop.data);
    Start({});
}

void RemoteGame::Start(const Environment& env) {
    RunOptions o = CallerRun(dir);
    o.env = env;
    p = std::make_unique<Program>(ZavkenoPath(), o);
}

::testing::AssertionResult RemoteGame::CallerSees(std::string_view text, double seconds) {
    auto r = p->WaitCaller(text, seconds);
    if (r) p->WaitQuiet(200);
    return r;
}

::testing::AssertionResult RemoteGame::ToMenu() {
    auto title = CallerSees(" Press a key to continue ");
    if (!title) return title;
    p->TypeCaller(" ");
    return CallerSees("Please Choose P, H, I, or Q");
}

::testing::AssertionResult RemoteGame::Quit() {
    p->TypeCaller("q");
    if (auto r = CallerSees("Quit Now? [Y]es / [N]o"); !r) return r;
    p->TypeCaller("y");
    if (auto r = CallerSees("Would You Like To View The Scores?"); !r) return r;
    p->TypeCaller("n");
    return p->ExitsWith(0, 20);
}

::testing::AssertionResult RemoteGame::SameScreens() {
    for (int row = 1; row <= 23; ++row)
        if (p->caller.Row(row) != p->sysop.Row(row))
            return ::testing::AssertionFailure() << "row " << row << " differs\ncaller:\n"
                                                 << p->caller.Dump() << "\nsysop:\n" << p->sysop.Dump();
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
