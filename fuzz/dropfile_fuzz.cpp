// Drop files as a BBS (or a damaged disk) might leave them. The first byte
// picks the BBS type (low three bits) and lower-case file names (top bit);
// the rest is the file. PCBoard's pair is split: the
// first 128 bytes are PCBOARD.SYS, the rest USERS.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/caller.h"
#include "door/dropfiles.h"
#include "fuzz/fuzz_support.h"
#include "platform/screen.h"

namespace {

struct DropType {
    const char* type;
    const char* file;
};

const DropType kTypes[] = {
    {"GAP", "DOOR.SYS"},       {"PCB", "PCBOARD.SYS"}, {"SF", "SFDOORS.DAT"},   {"RBBS", "DORINFO1.DEF"},
    {"WC", "CALLINFO.BBS"},    {"TRIBBS", "TRIBBS.SYS"}, {"WWIV", "CHAIN.TXT"}, {"DOOR32", "DOOR32.SYS"},
};

bool Clean(const std::string& name) {
    if (name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127) return false;
    return true;
}

bool ScreenSays(const std::string& words) {
    for (int r = 1; r <= kScreenRows; ++r) {
        std::string row;
        for (int c = 1; c <= kScreenCols; ++c) row += static_cast<char>(ScreenCellAt(c, r).ch);
        if (row.find(words) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    FuzzBytes in{data, size};
    uint8_t select = in.Byte();
    const DropType& t = kTypes[select & 7];
    std::string_view body = in.Rest();
    const std::string& dir = FuzzScratchDir();
    if (std::string(t.type) == "PCB") {
        FuzzWriteFile(dir + "PCBOARD.SYS", body.substr(0, 128));
        FuzzWriteFile(dir + "USERS", body.size() > 128 ? body.substr(128) : std::string_view());
    } else {
        // Some packages write lower-case names; the lookup must find them.
        std::string name = t.file;
        if (select & 0x80)
            for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        FuzzWriteFile(dir + name, body);
    }
    CallerInfo.DropPath = dir;

    std::optional<ProgramEnd> end = FuzzRun([&] { ReadDropFile(t.type); });
    // A drop file the kit cannot use is a start-up message and exit 0, never
    // a run-time fault.
    if (end) FUZZ_CHECK(end->code == 0 && !end->fault);
    // The file is there, in whichever case: it is never reported missing.
    FUZZ_CHECK(!ScreenSays("not found"));

    // Names reach the screens, the log, the player keys and the bulletins.
    FUZZ_CHECK(Clean(CallerInfo.UserName));
    FUZZ_CHECK(Clean(CallerInfo.Alias));
    FUZZ_CHECK(CallerInfo.City.size() <= 255 && CallerInfo.PhoneNumber.size() <= 255);
    FuzzCheckScreen();
    return 0;
}
