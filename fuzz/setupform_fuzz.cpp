// The sysop's keys in the setup program's form, from the defaults or from a
// configuration file. Header: one byte, odd to start from the file that
// follows it up to a byte 0 (the rest being keys), even to start from the
// defaults. Each key is two bytes, character and scan code; scan code 0xFF
// is a mouse click whose cell is in the next two bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/terminal.h"
#include "setup/config.h"
#include "setup/form.h"

namespace {

using namespace zavsetup;

void CheckForm(const Form& form) {
    FUZZ_CHECK(form.current >= 0 && form.current < static_cast<int>(form.fields.size()));
    const FormField& f = form.fields[form.current];
    FUZZ_CHECK(form.cursor >= 0 && form.cursor <= static_cast<int>(f.text.size()));
    // The cursor is shown inside its field, or just past it after the last
    // character of a text that fills it; a text that fits is shown whole.
    int len = static_cast<int>(f.text.size());
    int start = FieldViewStart(f, form.cursor);
    int shown = form.cursor - start;
    FUZZ_CHECK(shown >= 0 && (shown < f.width || (shown == f.width && form.cursor == len)));
    FUZZ_CHECK(len > f.width || start == 0);
    if (form.mode == FormMode::Picking) {
        FUZZ_CHECK(form.pickField >= 0 && form.pickField < static_cast<int>(form.fields.size()));
        FUZZ_CHECK(form.pick.highlight >= 0 && form.pick.highlight < static_cast<int>(form.pick.entries.size()));
    }
    for (const FormField& field : form.fields) FUZZ_CHECK(field.text.size() <= 255);
}

bool Same(const ConfigForm& a, const ConfigForm& b) {
    return a.BbsType == b.BbsType && a.DropFilePath == b.DropFilePath && a.BbsName == b.BbsName &&
           a.SysopName == b.SysopName && a.LockedBaud == b.LockedBaud && a.AsciiBulletin == b.AsciiBulletin &&
           a.AnsiBulletin == b.AnsiBulletin && a.GamesPerDay == b.GamesPerDay &&
           a.TotalExtraDays == b.TotalExtraDays && a.ExtraStartDay == b.ExtraStartDay &&
           a.WriteLogFile == b.WriteLogFile && a.DonatedByLine == b.DonatedByLine;
}

// What F10 saves is what the game and the setup program read back.
void CheckSaved(const Form& form) {
    ConfigForm saved = ConfigFromForm(form);
    std::string text = ConfigFileText(saved);
    ConfigForm back;
    std::FILE* f = fmemopen(text.data(), text.size(), "rb");
    FUZZ_CHECK(f != nullptr);
    std::optional<ProgramEnd> end = FuzzRun([&] { ReadConfigStream(f, back); });
    std::fclose(f);
    FUZZ_CHECK(!end);
    FUZZ_CHECK(Same(saved, back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    ConfigForm config = LoadSetupDefaults();
    if (in.Byte() & 1) {
        std::string file;
        while (in.size > 0 && in.data[0] != 0) file += static_cast<char>(in.Byte());
        in.Byte();
        if (!file.empty()) {
            std::FILE* f = fmemopen(file.data(), file.size(), "rb");
            FUZZ_CHECK(f != nullptr);
            std::optional<ProgramEnd> end = FuzzRun([&] { ReadConfigStream(f, config); });
            std::fclose(f);
            if (end) return 0;  // the program stops on such a file
        }
    }
    Form form = BuildConfigForm(config);
    FormStart(form, 0);
    CheckForm(form);
    while (in.size > 0) {
        PcKey key{in.Byte(), in.Byte(), 0, 0};
        if (key.scan == 0xFF) {
            key.mouseCol = in.Byte() % 82;
            key.mouseRow = in.Byte() % 27;
        }
        FormEnd end = FormHandleKey(form, key);
        // Once the form has ended it is never shown again.
        if (end == FormEnd::Running) CheckForm(form);
        if (end == FormEnd::Save) {
            CheckSaved(form);
            return 0;
        }
        if (end == FormEnd::Escape) return 0;
    }
    return 0;
}
