/*
 * Moves the game's settings between three shapes: the lines of the configuration file, a
 * ConfigForm, and the linked fields of an editable form. The file carries no labels, so a value is
 * known only by its position. The same order of twelve therefore runs through kConfigFields,
 * ReadConfigStream, ConfigFileText and BuildConfigForm, and a change to one must be made in all.
 * While the form is edited, LeaveFieldHook reacts to the field being left, and ConfigFromForm
 * collects the result.
 */
#include "setup/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/fatal.h"
#include "platform/numbers.h"
#include "platform/files.h"

namespace zavsetup {

// Each row gives label, kind, number bits and width, and row i describes texts[i] in
// BuildConfigForm. The 16-bit rows are the three values ConfigForm receives through a cast to
// int16_t.
const ConfigFieldInfo kConfigFields[kConfigFieldCount] = {
    {"BBS Type         :", FieldKind::Text, 0, 10},
    {"Drop File Path   :", FieldKind::Text, 0, 49},
    {"BBS Name         :", FieldKind::Text, 0, 49},
    {"Sysop Name       :", FieldKind::Text, 0, 49},
    {"Locked Baud Rate :", FieldKind::Number, 32, 6},
    {"ASCII Bulletin   :", FieldKind::Text, 0, 49},
    {"ANSI Bulletin    :", FieldKind::Text, 0, 49},
    {"Max # Games/Day  :", FieldKind::Number, 16, 2},
    {"Total Extra Days :", FieldKind::Number, 16, 2},
    {"Extra Start Day  :", FieldKind::Number, 16, 2},
    {"Write Log File?  :", FieldKind::Text, 0, 3},
    {"Donated By Line  :", FieldKind::Text, 0, 51},
};

namespace {

constexpr size_t kMaxText = 255;
constexpr int kEndOfText = 26;
constexpr const char* kPickBanner = "  Please choose your BBS type from those above  ";

// Label and code of every BBS type the game has a drop file reader for.
const PickEntry kBbsTypes[] = {
    {"PCB    - PCBoard", "PCB"},
    {"GAP    - (DOOR.SYS)", "GAP"},
    {"SF     - Spitfire", "SF"},
    {"RBBS   - RBBS", "RBBS"},
    {"WC     - Wildcat", "WC"},
    {"TRIBBS - TriBBS", "TRIBBS"},
    {"WWIV   - WWIV", "WWIV"},
    {"DOOR32 - DOOR32.SYS", "DOOR32"},
};

// Hands out characters until the file ends or byte 26, the DOS end-of-text mark, turns up. The end
// is sticky: bytes after the mark are never read, and later fields see an empty text or 0.
struct TextReader {
    std::FILE* in;
    bool ended = false;

    int Get() {
        if (ended) return EOF;
        int c = std::getc(in);
        if (c == EOF) {
            if (std::ferror(in)) RunTimeErrorFromErrno(errno, 100);
            ended = true;
        } else if (c == kEndOfText) {
            ended = true;
            c = EOF;
        }
        return c;
    }
};

// A whole line: LF or CR LF ends it; kept up to 255 characters.
std::string ReadTextLine(TextReader& r) {
    std::string kept;
    size_t total = 0;
    int last = EOF;
    for (int c = r.Get(); c != EOF && c != '\n'; c = r.Get()) {
        // Keeps up to 256 characters while total counts the whole line. A line of 300 characters
        // plus CR has total 301 and length 300, and the resize cuts the kept 256 to 255.
        if (kept.size() <= kMaxText) kept.push_back(static_cast<char>(c));
        ++total;
        last = c;
    }
    // Only a CR right at the end is dropped; one inside the line stays. On an empty line last is
    // still EOF, so nothing is subtracted from a total of 0.
    size_t length = total - (last == '\r' ? 1 : 0);
    kept.resize(std::min({length, kMaxText, kept.size()}));
    return kept;
}


// Skips blanks, tabs and line ends, takes the run of characters above the
// blank, then skips the rest of its line. End of text before it gives 0.
int32_t ReadNumberLine(TextReader& r) {
    int c = r.Get();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = r.Get();
    if (c == EOF) return 0;
    std::string run;
    bool tooLong = false;  // more characters than any 32-bit number has
    while (c != EOF && static_cast<unsigned char>(c) > ' ') {
        // The longest 32-bit decimal, "-2147483648", has 11 characters, so 16 leave room for some
        // leading zeros. A run of 17 is refused with error 106 even if its value is small.
        if (run.size() < 16) run.push_back(static_cast<char>(c));
        else tooLong = true;
        c = r.Get();
    }
    while (c != EOF && c != '\n') c = r.Get();
    int32_t value = 0;
    if (tooLong || !ParseDecimal32(run, value)) RunTimeError(106);
    return value;
}

// Wraps instead of failing: 65540 becomes 4 and 40000 becomes -25536.
int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// Closes the file on every way out of ReadConfigFile, including a run-time error thrown while a
// line is being read.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() { std::fclose(f); }
};

}  // namespace

ConfigForm LoadSetupDefaults() {
    ConfigForm c;
    c.BbsType = "GAP";
    c.DropFilePath = "C:\\WC30\\WCWORK\\NODE1";
    c.BbsName = "Your BBS name";
    c.SysopName = "Your Name";
    c.LockedBaud = 0;
    c.AsciiBulletin = "C:\\WC30\\BULL";
    c.AnsiBulletin = "C:\\WC30\\BULL";
    c.GamesPerDay = 4;
    c.TotalExtraDays = 2;
    c.ExtraStartDay = 5;
    c.WriteLogFile = "YES";
    c.DonatedByLine = "Another Game By ZAV Software";
    return c;
}

// Every field is overwritten, so a file that ends early leaves the remaining texts empty and
// numbers 0, not the values c held before. A bad number stops the reading with the earlier fields
// already changed.
void ReadConfigStream(std::FILE* in, ConfigForm& c) {
    TextReader r{in};
    c.BbsType = ReadTextLine(r);
    c.DropFilePath = ReadTextLine(r);
    c.BbsName = ReadTextLine(r);
    c.SysopName = ReadTextLine(r);
    c.LockedBaud = ReadNumberLine(r);
    c.AsciiBulletin = ReadTextLine(r);
    c.AnsiBulletin = ReadTextLine(r);
    c.GamesPerDay = Low16(ReadNumberLine(r));
    c.TotalExtraDays = Low16(ReadNumberLine(r));
    c.ExtraStartDay = Low16(ReadNumberLine(r));
    c.WriteLogFile = ReadTextLine(r);
    c.DonatedByLine = ReadTextLine(r);
}

void ReadConfigFile(const std::string& path, ConfigForm& config) {
    int fd = OpenRegularFile(path, O_RDONLY);
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!f) {
        // Saved before close, which may change errno.
        int err = errno;
        if (fd >= 0) close(fd);
        RunTimeErrorFromErrno(err, 100);
    }
    FileCloser closer{f};
    ReadConfigStream(f, config);
}

// Writes what ReadConfigStream reads back, so no text may contain a line feed or byte 26: either
// would shift or end the fields after it.
std::string ConfigFileText(const ConfigForm& c) {
    std::string out;
    for (const std::string& line :
         {c.BbsType, c.DropFilePath, c.BbsName, c.SysopName, std::to_string(c.LockedBaud), c.AsciiBulletin,
          c.AnsiBulletin, std::to_string(c.GamesPerDay), std::to_string(c.TotalExtraDays),
          std::to_string(c.ExtraStartDay), c.WriteLogFile, c.DonatedByLine}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// The existence test comes first because access also fails for a missing file, which is to be
// created, not refused.
void WriteConfigFile(const std::string& path, const ConfigForm& config) {
    // The file is replaced by a rename, which would pass over a read-only
    // file; such a file refuses the write as it would be refused in place.
    if (FileExists(path) && access(path.c_str(), W_OK) != 0) RunTimeErrorFromErrno(errno, 101);
    ReplaceFileWhole(path, ConfigFileText(config));
}

// The match is exact, so "gap" and an empty text both count as unknown.
bool IsKnownBbsType(const std::string& text) {
    for (const PickEntry& e : kBbsTypes)
        if (text == e.code) return true;
    return false;
}

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const PickList& BbsTypePickList() {
    static const PickList list = [] {
        PickList l;
        l.entries.assign(std::begin(kBbsTypes), std::end(kBbsTypes));
        l.col = 40;
        l.row = 8;
        l.width = 20;
        return l;
    }();
    return list;
}

Form BuildConfigForm(const ConfigForm& c) {
    const std::string texts[kConfigFieldCount] = {
        c.BbsType, c.DropFilePath, c.BbsName, c.SysopName, std::to_string(c.LockedBaud), c.AsciiBulletin,
        c.AnsiBulletin, std::to_string(c.GamesPerDay), std::to_string(c.TotalExtraDays),
        std::to_string(c.ExtraStartDay), c.WriteLogFile, c.DonatedByLine,
    };
    Form form;
    form.hook = LeaveFieldHook;
    for (int i = 0; i < kConfigFieldCount; ++i) {
        FormField f;
        f.col = kFieldCol;
        f.row = kFirstFieldRow + i;
        f.width = kConfigFields[i].width;
        f.kind = kConfigFields[i].kind;
        f.numberBits = kConfigFields[i].numberBits;
        f.text = texts[i];
        // The fields form a ring: with twelve, field 0 has prev 11 and field 11 has next 0. Adding
        // the count before subtracting matters, since -1 % 12 is -1 in C++.
        f.prev = (i + kConfigFieldCount - 1) % kConfigFieldCount;
        f.next = (i + 1) % kConfigFieldCount;
        form.fields.push_back(f);
    }
    return form;
}

ConfigForm ConfigFromForm(const Form& form) {
    auto text = [&](int i) { return form.fields[i].text; };
    // A number field emptied by Alt-E and never visited again holds 0.
    auto number = [&](int i) { return FormNumber(form.fields[i]); };
    ConfigForm c;
    c.BbsType = text(kFieldBbsType);
    c.DropFilePath = text(kFieldDropPath);
    c.BbsName = text(kFieldBbsName);
    c.SysopName = text(kFieldSysopName);
    c.LockedBaud = number(kFieldLockedBaud);
    c.AsciiBulletin = text(kFieldAsciiBulletin);
    c.AnsiBulletin = text(kFieldAnsiBulletin);
    // The cast keeps only the low 16 bits, so it relies on the 16 number bits these fields are
    // given in kConfigFields.
    c.GamesPerDay = static_cast<int16_t>(number(kFieldGamesPerDay));
    c.TotalExtraDays = static_cast<int16_t>(number(kFieldTotalExtraDays));
    c.ExtraStartDay = static_cast<int16_t>(number(kFieldExtraStartDay));
    c.WriteLogFile = text(kFieldWriteLog);
    c.DonatedByLine = text(kFieldDonatedBy);
    return c;
}

// Paths keep the case they were typed in: host file names are
// case-sensitive, so upper-casing them would name other files.
void LeaveFieldHook(Form& form, int left) {
    if (left == kFieldAsciiBulletin && form.fields[kFieldAnsiBulletin].text.empty()) {
        const std::string& ascii = form.fields[kFieldAsciiBulletin].text;
        // Cuts a three-letter extension and leaves the dot: "SCORES.ASC" offers "SCORES." for the
        // ANSI name. It runs only while that field is empty, so a path already entered is kept.
        form.fields[kFieldAnsiBulletin].text = ascii.size() > 3 ? ascii.substr(0, ascii.size() - 3) : "";
    }
    // Leaving the field with an unknown or empty type opens the list of valid ones.
    if (left == kFieldBbsType && !IsKnownBbsType(form.fields[kFieldBbsType].text))
        FormOpenPickList(form, kFieldBbsType, BbsTypePickList(), kPickBanner);
}

}  // namespace zavsetup
