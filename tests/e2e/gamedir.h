// Game directories for the end-to-end tests: a temporary directory with the
// files a game starts from (configuration, drop files) and reads back after.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A file of the source tree (relative to its top), whole; "" when missing.
std::string SourceFile(const std::string& relative);

// The twelve configuration lines.
using ConfigLines = std::array<std::string, 12>;

struct GameDir {
    GameDir();   // a new empty directory under $TMPDIR or /tmp
    ~GameDir();  // removed with everything in it (kept when ZAV_KEEP_TMP is set)
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    void Write(const std::string& name, std::string_view bytes) const;
    // Lines each ended by CR LF.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeDir(const std::string& name) const;
    // Writes ZAVKENO.CFG (or `name`) and returns its name.
    std::string WriteConfig(const ConfigLines& lines, const std::string& name = "ZAVKENO.CFG") const;

    std::string path;
};

// A valid configuration for a game in `dir`: BBS type GAP, drop files in
// dir/node1, bulletins in dir/bull (created empty), 4 games a day, 2 extra
// days from day 5, log on.
ConfigLines DefaultConfig(const GameDir& dir);

// The fields of a DOOR.SYS that the door reads; the other lines are filled
// as a BBS would.
struct DoorSys {
    std::string port = "COM1:";
    std::string baud = "38400";
    int node = 1;
    std::string userName = "John Caller";
    std::string city = "Springfield, IL";
    std::string phone = "555-123-4567";
    int security = 50;
    int minutesLeft = 60;
    std::string graphics = "GR";
    std::string alias = "Johnny";
    std::string errorCorrecting = "Y";
};
std::vector<std::string> DoorSysLines(const DoorSys& d);

}  // namespace e2e
