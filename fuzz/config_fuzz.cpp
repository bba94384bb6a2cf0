// A configuration file as a sysop (or an editor, or a damaged disk) might
// leave it, read by all three readers: the door kit's lines 1 to 5, the
// game's lines 6 to 12 and the setup program's twelve values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "door/startup.h"
#include "fuzz/fuzz_support.h"
#include "game/config.h"
#include "game/state.h"
#include "setup/config.h"

namespace {

bool FitsText(const std::string& s) { return s.size() <= 255; }

void DoorLines(const std::string& text) {
    DoorConfigLines lines;
    ParseDoorConfig(text, lines);
    FUZZ_CHECK(FitsText(lines.BbsType) && FitsText(lines.DropPath) && FitsText(lines.BbsName) &&
               FitsText(lines.SysopName));
}

void GameLines(const std::string& path) {
    std::optional<ProgramEnd> end = FuzzRun([&] { ReadGameConfigFrom(path); });
    if (end) {
        // A bad line is the error box and exit 2, never a fault or a crash.
        FUZZ_CHECK(end->code == 2 && !end->fault);
        return;
    }
    FUZZ_CHECK(!Game.AsciiBulletinPath.empty() && !Game.AnsiBulletinPath.empty());
    FUZZ_CHECK(!Game.GamesPerDayText.empty() && !Game.DonatedByLine.empty());
    FUZZ_CHECK(Game.TotalExtraDays != 0 && Game.ExtraStartDay != 0);
}

zavsetup::ConfigForm SetupRead(const std::string& text, std::optional<ProgramEnd>& end) {
    zavsetup::ConfigForm form;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (text.empty()) f = std::fopen("/dev/null", "rb");
    FUZZ_CHECK(f != nullptr);
    end = FuzzRun([&] { zavsetup::ReadConfigStream(f, form); });
    std::fclose(f);
    return form;
}

bool Same(const zavsetup::ConfigForm& a, const zavsetup::ConfigForm& b) {
    return a.BbsType == b.BbsType && a.DropFilePath == b.DropFilePath && a.BbsName == b.BbsName &&
           a.SysopName == b.SysopName && a.LockedBaud == b.LockedBaud && a.AsciiBulletin == b.AsciiBulletin &&
           a.AnsiBulletin == b.AnsiBulletin && a.GamesPerDay == b.GamesPerDay &&
           a.TotalExtraDays == b.TotalExtraDays && a.ExtraStartDay == b.ExtraStartDay &&
           a.WriteLogFile == b.WriteLogFile && a.DonatedByLine == b.DonatedByLine;
}

void SetupLines(const std::string& text) {
    std::optional<ProgramEnd> end;
    zavsetup::ConfigForm form = SetupRead(text, end);
    if (end) {
        // Only a number line that is not a number may stop it: error 106.
        FUZZ_CHECK(end->fault && end->code == 106);
        return;
    }
    for (const std::string* s : {&form.BbsType, &form.DropFilePath, &form.BbsName, &form.SysopName,
                                 &form.AsciiBulletin, &form.AnsiBulletin, &form.WriteLogFile, &form.DonatedByLine})
        FUZZ_CHECK(FitsText(*s));
    // Saving what was read without an edit keeps every value.
    std::string saved = zavsetup::ConfigFileText(form);
    zavsetup::ConfigForm again = SetupRead(saved, end);
    FUZZ_CHECK(!end);
    FUZZ_CHECK(Same(form, again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& dir = FuzzScratchDir();
    // Bulletin paths of the seeds name this directory, so they can pass.
    std::filesystem::create_directory(dir + "bull");
    FuzzWriteFile(dir + "ZAVKENO.CFG", text);

    DoorLines(text);
    GameLines(dir + "ZAVKENO.CFG");
    SetupLines(text);
    FuzzCheckScreen();
    return 0;
}
