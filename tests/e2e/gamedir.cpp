#include "tests/e2e/gamedir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/files.h"

namespace e2e {

std::string SourceFile(const std::string& relative) {
    return ReadWholeFile(std::string(ZAV_SOURCE_DIR) + "/" + relative);
}

GameDir::GameDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zav-e2e-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path = buf.data();
}

GameDir::~GameDir() {
    if (path.empty()) return;
    if (std::getenv("ZAV_KEEP_TMP")) {
        std::fprintf(stderr, "kept %s\n", path.c_str());
        return;
    }
    std::error_code ignored;
    // Make everything removable again (tests take rights away).
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
    }
    chmod(path.c_str(), 0700);
    std::filesystem::remove_all(path, ignored);
}

void GameDir::Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << File(name);
}

void GameDir::WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    Write(name, text);
}

std::string GameDir::Read(const std::string& name) const { return ReadWholeFile(File(name)); }

bool GameDir::Exists(const std::string& name) const { return access(File(name).c_str(), F_OK) == 0; }

void GameDir::MakeDir(const std::string& name) const {
    std::error_code ignored;
    std::filesystem::create_directories(File(name), ignored);
}

std::string GameDir::WriteConfig(const ConfigLines& lines, const std::string& name) const {
    WriteLines(name, std::vector<std::string>(lines.begin(), lines.end()));
    return name;
}

ConfigLines DefaultConfig(const GameDir& dir) {
    dir.MakeDir("bull");
    dir.MakeDir("node1");
    return ConfigLines{"GAP",
                       dir.File("node1"),
                       "Test BBS",
                       "Test Sysop",
                       "0",
                       dir.File("bull/KENO.ASC"),
                       dir.File("bull/KENO.ANS"),
                       "4",
                       "2",
                       "5",
                       "YES",
                       "Another Game By ZAV Software"};
}

std::vector<std::string> DoorSysLines(const DoorSys& d) {
    return {
        d.port,                           // 1 port
        d.baud,                           // 2 speed
        "8",                              // 3 data bits
        std::to_string(d.node),           // 4 node
        d.baud,                           // 5 locked speed
        "Y", "N", "Y", "Y",               // 6-9 screen, printer, page bell, caller alarm
        d.userName,                       // 10
        d.city,                           // 11
        d.phone,                          // 12 home phone
        d.phone,                          // 13 data phone
        "SECRET",                         // 14 password
        std::to_string(d.security),       // 15
        "12",                             // 16 times on
        "04/30/26",                       // 17 last call
        std::to_string(d.minutesLeft * 60),  // 18 seconds left
        std::to_string(d.minutesLeft),    // 19 minutes left
        d.graphics,                       // 20
        "24",                             // 21 page length
        "N",                              // 22 expert mode
        "1,2,3",                          // 23 conferences
        "1",                              // 24 conference exited from
        "12/31/99",                       // 25 expiration
        "7",                              // 26 user record number
        "Z",                              // 27 protocol
        "0", "0", "0", "9999",            // 28-31 uploads, downloads, daily K
        "01/01/70",                       // 32 birth date
        "/bbs/main",                      // 33
        "/bbs/gen",                       // 34
        "Test Sysop",                     // 35
        d.alias,                          // 36
        "00:00",                          // 37 event time
        d.errorCorrecting,                // 38
        "N",                              // 39
        "Y",                              // 40 record locking
        "7",                              // 41 default colour
        "0",                              // 42 time credits
        "04/30/26",                       // 43 last new files scan
        "10:00",                          // 44 time of this call
        "09:00",                          // 45 time of last call
        "9999", "0", "0", "0",            // 46-49
        "",                               // 50 comment
        "0", "0",                         // 51-52 doors opened, messages left
    };
}


}  // namespace e2e
