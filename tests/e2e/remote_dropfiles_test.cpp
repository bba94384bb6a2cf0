// Each BBS package's drop file brings a remote caller in on the serial line.
#include <cstring>
#include <filesystem>
#include <memory>

#include "tests/e2e/harness.h"
#include "tests/support/files.h"

namespace {

using e2e::GameDir;
using e2e::Program;
using e2e::RunOptions;

// Plays one short remote session per table row: the row's fixture drop files go into node1 of a
// fresh game directory, the door starts with a caller on the serial line, and the status line must
// show the name, speed and minutes the row expects. The caller then goes through title, menu and
// one game, each key sent after its prompt has appeared, and hangs up at the result.
std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(ZAV_SOURCE_DIR) + "/tests/fixtures/drop/" + name);
}

struct DropCase {
    const char* name;
    const char* type;
    // A row with one file leaves the second entry null, which the copy loop skips.
    const char* files[2];
    const char* statusName;   // row 24 from column 2
    const char* statusSpeed;  // "(speed)" on row 25
    const char* timeLeft;     // "Time Left :" and three columns
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class RemoteDropFile : public ::testing::TestWithParam<DropCase> {};

TEST_P(RemoteDropFile, CallerPlaysAGameAndHangsUp) {
    const DropCase& c = GetParam();
    GameDir dir;
    e2e::ConfigLines cfg = e2e::DefaultConfig(dir);
    cfg[0] = c.type;
    dir.WriteConfig(cfg);
    // Only the last path component is kept, so wwiv/chain.txt lands as node1/chain.txt, still in
    // lower case.
    for (const char* f : c.files)
        if (f) dir.Write("node1/" + std::filesystem::path(f).filename().string(), Fixture(f));
    RunOptions o;
    o.args = {"ZAVKENO.CFG", "--seed=0"};  // no money event before the first pick
    o.cwd = dir.path;
    o.callerLine = true;
    Program p(e2e::ZavkenoPath(), o);

    ASSERT_TRUE(p.WaitCaller(" Press a key to continue ", 20)) << p.sysop.Dump();
    EXPECT_TRUE(p.caller.Contains("ZAV Keno v1.0"));
    const e2e::Screen& s = p.sysop;
    EXPECT_EQ(s.Text(2, 24, static_cast<int>(strlen(c.statusName))), c.statusName) << s.Dump();
    EXPECT_TRUE(s.Contains(c.statusSpeed)) << s.Dump();
    // Three columns hold the minutes, so 15269 seconds give 254 whole minutes and leave no blank
    // after the colon, while 90 is padded to " 90".
    EXPECT_EQ(s.Text(66, 25, 14), c.timeLeft) << s.Dump();
    // Let the output settle first, so the key is not typed while the screen is still being sent.
    p.WaitQuiet(200);
    p.TypeCaller(" ");
    ASSERT_TRUE(p.WaitCaller("Please Choose P, H, I, or Q", 20)) << p.caller.Dump();
    p.WaitQuiet(200);
    p.TypeCaller("p");
    ASSERT_TRUE(p.WaitCaller("using the 2,4,6,8 keys", 20)) << p.caller.Dump();
    p.WaitQuiet(200);
    p.TypeCaller("c");
    // Either outcome will do, as the test is about reaching a result and not about which numbers
    // were drawn.
    ASSERT_TRUE(p.WaitUntil([&] { return p.caller.Contains("You lost $5") || p.caller.Contains("You won $"); }, 20))
        << p.caller.Dump();
    // The caller's copy goes out before the sysop's screen is drawn.
    EXPECT_TRUE(p.WaitUntil([&] { return p.sysop.Contains("You lost $5") || p.sysop.Contains("You won $"); }, 10))
        << "the sysop watches";
    p.DropCarrier();
    EXPECT_TRUE(p.ExitsWith(0, 10));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPackage, RemoteDropFile,
    ::testing::Values(DropCase{"GAP", "GAP", {"DOOR.SYS"}, "JOHN Q PUBLIC", "(38400)", "Time Left : 90"},
                      DropCase{"RBBS", "RBBS", {"DORINFO1.DEF"}, "MARY SMITH", "(19200)", "Time Left : 45"},
                      DropCase{"WC", "WC", {"CALLINFO.BBS"}, "ANNE TAYLOR", "(9600)", "Time Left : 30"},
                      DropCase{"SF", "SF", {"SFDOORS.DAT"}, "BOB JONES", "(2400)", "Time Left : 25"},
                      DropCase{"WWIV", "WWIV", {"CHAIN.TXT"}, "Carl Anders", "(14400)", "Time Left : 45"},
                      // chain.txt as WWIV 5.9 writes it, seconds left "   15269.00".
                      DropCase{"WWIV59", "WWIV", {"wwiv/chain.txt"}, "Sam Sysop", "(38400)", "Time Left :254"},
                      DropCase{"TRIBBS", "TRIBBS", {"TRIBBS.SYS"}, "DANA WHITE", "(28800)", "Time Left : 55"},
                      DropCase{"PCB", "PCB", {"PCBOARD.SYS", "USERS"}, "ELLEN BRIGHT", "(14400)", "Time Left : 75"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
