// Readers for the drop files the BBS packages leave for a door. Each fills the
// fields of CallerInfo (and ComPort) that its file carries; anything missing
// keeps its initial value. Nothing is ever written back.
#include "door/dropfiles.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#include "door/caller.h"
#include "door/hostlink.h"
#include "door/messages.h"
#include "door/options.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace {

// The three ways a drop file can fail, each with its own message.
enum class DropFailure { Missing, CannotOpen, CannotRead };

struct DropMessages {
    const char* name;      // the name looked up in DropPath
    const char* readText;  // the "cannot read" message before the path
    const char* readTail;  // what follows the file name in that message
};

constexpr DropMessages kDoorSys{"DOOR.SYS", "ERROR: Could not read from file: ", ""};
constexpr DropMessages kDorinfo{"DORINFO1.DEF", "ERROR reading from file: ", ""};
constexpr DropMessages kCallinfo{"CALLINFO.BBS", "ERROR reading from file: ", "!"};
constexpr DropMessages kSfdoors{"SFDOORS.DAT", "ERROR reading from file: ", "!"};
constexpr DropMessages kChain{"CHAIN.TXT", "ERROR reading from file: ", "!"};
constexpr DropMessages kTribbs{"TRIBBS.SYS", "ERROR reading from file: ", "!"};
constexpr DropMessages kPcboard{"PCBOARD.SYS", "ERROR reading from file: ", "!"};
constexpr DropMessages kUsers{"USERS", "ERROR reading from file: ", "!"};
constexpr DropMessages kDoor32{"DOOR32.SYS", "ERROR reading from file: ", "!"};

// A text drop file being read: its lines, and the number of the line the
// next read or skip starts on (1-based). A number read may run over empty
// lines, so this counts reads, as the files' own line numbers do.
struct DropText {
    std::vector<std::string> lines;
    size_t index = 0;  // next physical line
    int next = 1;      // line number of the next operation
    bool failed = false;
};

// The path a reader opens: the drop directory as configured (or as given with
// --drop) and the name as found there. A DOS kit showed it upper-cased, which
// on Linux names another file.
std::string DropFilePath(const DropMessages& file) { return FindFileNoCase(CallerInfo.DropPath, file.name); }

[[noreturn]] void DropFail(const DropMessages& file, DropFailure failure) {
    std::string path = DropFilePath(file);
    switch (failure) {
    case DropFailure::Missing:
        DoorStartupMessage("ERROR: " + path + " not found!");
        break;
    case DropFailure::CannotOpen:
        DoorStartupMessage("ERROR opening file:  " + path + "!");
        break;
    case DropFailure::CannotRead:
        DoorStartupMessage(file.readText + path + file.readTail);
        break;
    }
    EndProgram(0);
}

// The file exists when it opens for reading and writing (so a drop file that
// cannot be written counts as missing, as the kit has always done). That
// open never waits: a FIFO or a device there is refused when it is read.
std::string RequireDropFile(const DropMessages& file) {
    std::string path = DropFilePath(file);
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) DropFail(file, DropFailure::Missing);
    close(fd);
    return path;
}

// A drop file's lines. A byte 26 ends the text only at the start of a line
// (where an editor or a DOS BBS left an end-of-file mark) or as the file's
// last byte; inside a line it is dropped, so a name holding one never cuts
// off the lines after it.
std::vector<std::string> DropFileLines(std::string data) {
    for (size_t at = data.find('\x1a'); at != std::string::npos; at = data.find('\x1a', at)) {
        if (at == 0 || data[at - 1] == '\n') {
            data.resize(at);
            break;
        }
        data.erase(at, 1);
    }
    return SplitTextLines(data);
}

DropText LoadDropText(const DropMessages& file) {
    std::string path = RequireDropFile(file);
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) DropFail(file, DropFailure::CannotOpen);
    std::string data;
    bool read = ReadWholeFd(fd, data);
    close(fd);
    if (!read) DropFail(file, DropFailure::CannotRead);
    DropText f;
    f.lines = DropFileLines(std::move(data));
    return f;
}

// Skips lines until the next operation is on line `line`.
void At(DropText& f, int line) {
    while (f.next < line) {
        if (f.index < f.lines.size()) ++f.index;
        ++f.next;
    }
}

// The whole line as a text of at most 255 characters; empty past the end.
std::string TextLine(DropText& f) {
    std::string text;
    if (f.index < f.lines.size()) text = CutText(f.lines[f.index++]);
    ++f.next;
    return text;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool EndsToken(unsigned char c) { return c <= ' ' || c == 127; }


// The next token a number field reads, false at the end of the file: blanks,
// tabs and line ends before it are skipped, it ends at the first blank or
// control character (so it may be empty), and the rest of its line is skipped.
bool NextToken(DropText& f, std::string& token) {
    ++f.next;
    while (f.index < f.lines.size()) {
        const std::string& line = f.lines[f.index++];
        size_t start = 0;
        while (start < line.size() && IsBlankOrTab(line[start])) ++start;
        if (start == line.size()) continue;
        size_t end = start;
        while (end < line.size() && !EndsToken(static_cast<unsigned char>(line[end]))) ++end;
        token = line.substr(start, end - start);
        return true;
    }
    return false;
}

// A number field: a token that `parse` does not take marks the file as
// unreadable and reads as 0, as does the end of the file (without a mark).
int32_t NumberField(DropText& f, bool (*parse)(std::string_view, int32_t&)) {
    std::string token;
    int32_t value = 0;
    if (NextToken(f, token) && !parse(token, value)) {
        f.failed = true;
        value = 0;
    }
    return value;
}

int32_t Number(DropText& f) { return NumberField(f, ParseDecimal32); }

// WWIV writes the seconds left with decimals ("   15269.00"): the whole
// part is taken, the digits after the point dropped.
bool ParseWholePart(std::string_view token, int32_t& value) {
    size_t point = token.find('.');
    if (point == std::string_view::npos) return ParseDecimal32(token, value);
    for (char c : token.substr(point + 1))
        if (c < '0' || c > '9') return false;
    return ParseDecimal32(token.substr(0, point), value);
}

// WWIV writes "KB" for the speed of a caller at its own console.
bool ParseChainSpeed(std::string_view token, int32_t& value) {
    if (token != "KB") return ParseDecimal32(token, value);
    value = 0;
    return true;
}

int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The port of a "COM2:" line: the digits from its 4th character on (COM10 is
// port 10, not 1); 0 when the 4th character is not a digit.
int16_t PortOf(const std::string& line) {
    int32_t port = 0;
    for (size_t i = 3; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        port = port * 10 + (line[i] - '0');
        if (port > 9999) return 9999;  // no such port; keeps clear of 16-bit wrap
    }
    return static_cast<int16_t>(port);
}

// A name that is empty or blanks alone once its control bytes are gone
// would make every such caller one player: the drop file is unreadable.
bool IsBlankName(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

void SetName(DropText& f, const std::string& text) {
    CallerInfo.UserName = CleanName(text);
    if (IsBlankName(CallerInfo.UserName)) f.failed = true;
}

void FinishText(const DropMessages& file, const DropText& f) {
    if (f.failed) DropFail(file, DropFailure::CannotRead);
}

void ReadDoorSys() {
    DropText f = LoadDropText(kDoorSys);
    At(f, 1);
    ComPort = PortOf(TextLine(f));
    At(f, 2);
    if (ComPort != 0) CallerInfo.BaudRate = Number(f);
    else CallerInfo.BaudRate = 0;
    At(f, 4);
    CallerInfo.NodeNumber = Low16(Number(f));
    At(f, 10);
    SetName(f, TextLine(f));
    CallerInfo.City = TextLine(f);
    CallerInfo.PhoneNumber = TextLine(f);
    At(f, 15);
    CallerInfo.SecurityLevel = Low16(Number(f));
    At(f, 19);
    CallerInfo.TimeLimit = Low16(Number(f));
    CallerInfo.AnsiEnabled = TextLine(f) == "GR";
    At(f, 36);
    CallerInfo.Alias = CleanName(TextLine(f));
    At(f, 38);
    if (TextLine(f) == "Y") CallerInfo.ErrorCorrecting = true;
    FinishText(kDoorSys, f);
}

void ReadDorinfo() {
    DropText f = LoadDropText(kDorinfo);
    At(f, 4);
    ComPort = PortOf(TextLine(f));
    CallerInfo.BaudRate = Number(f);
    At(f, 7);
    std::string first = TextLine(f);
    std::string last = TextLine(f);
    SetName(f, first + " " + last);
    CallerInfo.Alias = CallerInfo.UserName;
    CallerInfo.City = TextLine(f);
    CallerInfo.AnsiEnabled = TextLine(f) == "1";
    CallerInfo.SecurityLevel = Low16(Number(f));
    CallerInfo.TimeLimit = Low16(Number(f));
    FinishText(kDorinfo, f);
}

void ReadCallinfo() {
    DropText f = LoadDropText(kCallinfo);
    At(f, 1);
    SetName(f, TextLine(f));
    CallerInfo.Alias = CallerInfo.UserName;
    switch (Number(f)) {
    case 0: CallerInfo.BaudRate = 2400; break;
    case 1: CallerInfo.BaudRate = 300; break;
    case 2: CallerInfo.BaudRate = 1200; break;
    case 3: CallerInfo.BaudRate = 9600; break;
    case 4: CallerInfo.BaudRate = 19200; break;
    case 5: CallerInfo.BaudRate = 0; break;
    default: break;
    }
    CallerInfo.City = TextLine(f);
    CallerInfo.SecurityLevel = Low16(Number(f));
    CallerInfo.TimeLimit = Low16(Number(f));
    CallerInfo.AnsiEnabled = TextLine(f) == "COLOR";
    At(f, 17);
    CallerInfo.PhoneNumber = TextLine(f);
    At(f, 29);
    ComPort = PortOf(TextLine(f));
    At(f, 33);
    if (TextLine(f) != "Normal Connection") CallerInfo.ErrorCorrecting = true;
    At(f, 35);
    CallerInfo.NodeNumber = Low16(Number(f));
    FinishText(kCallinfo, f);
}

void ReadSfdoors() {
    DropText f = LoadDropText(kSfdoors);
    At(f, 2);
    SetName(f, TextLine(f));
    CallerInfo.Alias = CallerInfo.UserName;
    At(f, 5);
    CallerInfo.BaudRate = Number(f);
    ComPort = Low16(Number(f));
    CallerInfo.TimeLimit = Low16(Number(f));
    At(f, 10);
    CallerInfo.AnsiEnabled = TextLine(f) == "TRUE";
    CallerInfo.SecurityLevel = Low16(Number(f));
    At(f, 21);
    if (TextLine(f) == "TRUE") CallerInfo.ErrorCorrecting = true;
    At(f, 24);
    CallerInfo.NodeNumber = Low16(Number(f));
    FinishText(kSfdoors, f);
}

// The seconds left are held in 16 bits before they become minutes; more than
// fits is taken as the most that fits.
int16_t MinutesFromSeconds(int32_t seconds) {
    if (seconds > INT16_MAX) seconds = INT16_MAX;
    if (seconds < INT16_MIN) seconds = INT16_MIN;
    return static_cast<int16_t>(seconds / 60);
}

void ReadChain() {
    DropText f = LoadDropText(kChain);
    At(f, 2);
    CallerInfo.Alias = CleanName(TextLine(f));
    SetName(f, TextLine(f));
    At(f, 11);
    CallerInfo.SecurityLevel = Low16(Number(f));
    At(f, 14);
    CallerInfo.AnsiEnabled = TextLine(f) == "1";
    At(f, 16);
    CallerInfo.TimeLimit = MinutesFromSeconds(NumberField(f, ParseWholePart));
    At(f, 20);
    CallerInfo.BaudRate = NumberField(f, ParseChainSpeed);
    ComPort = Low16(Number(f));
    FinishText(kChain, f);
}

void ReadTribbs() {
    DropText f = LoadDropText(kTribbs);
    At(f, 2);
    SetName(f, TextLine(f));
    At(f, 4);
    CallerInfo.SecurityLevel = Low16(Number(f));
    At(f, 6);
    CallerInfo.AnsiEnabled = TextLine(f) == "Y";
    CallerInfo.TimeLimit = Low16(Number(f));
    At(f, 11);
    CallerInfo.NodeNumber = Low16(Number(f));
    ComPort = Low16(Number(f));
    CallerInfo.BaudRate = Number(f);
    At(f, 16);
    if (TextLine(f) == "Y") CallerInfo.ErrorCorrecting = true;
    At(f, 19);
    CallerInfo.Alias = CleanName(TextLine(f));
    FinishText(kTribbs, f);
}

// A fixed-width, blank-padded text field of a record, trimmed at both ends.
std::string FieldText(const uint8_t* record, size_t offset, size_t width) {
    std::string text(reinterpret_cast<const char*>(record + offset), width);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Reads one whole record at `offset`; false when the file is too short or
// the read fails.
bool ReadRecordAt(const DropMessages& file, const std::string& path, int64_t offset, uint8_t* record, size_t size) {
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) DropFail(file, DropFailure::CannotOpen);
    long got = offset < 0 ? -1 : ReadAt(fd, record, size, offset);
    close(fd);
    return got == static_cast<long>(size);
}

void ReadPcboard() {
    std::string sysPath = RequireDropFile(kPcboard);
    std::string usersPath = RequireDropFile(kUsers);

    uint8_t sys[128];
    if (!ReadRecordAt(kPcboard, sysPath, 0, sys, sizeof sys)) DropFail(kPcboard, DropFailure::CannotRead);
    unsigned recordNumber = sys[23] | (sys[24] << 8);
    uint8_t user[400];
    int64_t userOffset = 400 * (static_cast<int64_t>(recordNumber) - 1);
    if (!ReadRecordAt(kUsers, usersPath, userOffset, user, sizeof user)) DropFail(kUsers, DropFailure::CannotRead);

    CallerInfo.ErrorCorrecting = sys[10] == '1';
    CallerInfo.AnsiEnabled = sys[11] == 'Y';
    int32_t speed = 0;
    if (!ParseDecimal32(FieldText(sys, 18, 5), speed)) speed = 0;
    CallerInfo.BaudRate = speed;
    CallerInfo.UserName = CleanName(FieldText(sys, 84, 25));
    if (IsBlankName(CallerInfo.UserName)) DropFail(kPcboard, DropFailure::CannotRead);
    CallerInfo.Alias = CallerInfo.UserName;
    CallerInfo.TimeLimit = static_cast<int16_t>(sys[109] | (sys[110] << 8));
    CallerInfo.NodeNumber = sys[111];
    ComPort = sys[125] >= '0' && sys[125] <= '9' ? sys[125] - '0' : 0;
    CallerInfo.City = FieldText(user, 25, 24);
    CallerInfo.PhoneNumber = FieldText(user, 61, 13);
    CallerInfo.SecurityLevel = user[107];
}

// DOOR32.SYS: line 1 the comm type (0 local, 1 serial, 2 telnet socket),
// line 2 the handle of the open line, then speed, BBS name, user record,
// real name, alias, security level, minutes left, emulation (0 plain text)
// and node number.
void ReadDoor32() {
    DropText f = LoadDropText(kDoor32);
    int32_t commType = Number(f);
    int32_t handle = Number(f);
    int32_t speed = Number(f);
    At(f, 6);
    SetName(f, TextLine(f));
    CallerInfo.Alias = CleanName(TextLine(f));
    CallerInfo.SecurityLevel = Low16(Number(f));
    CallerInfo.TimeLimit = Low16(Number(f));
    CallerInfo.AnsiEnabled = Number(f) != 0;
    CallerInfo.NodeNumber = Low16(Number(f));
    FinishText(kDoor32, f);
    std::string where = DropFilePath(kDoor32);
    if (commType < 0 || commType > 2) {
        DoorStartupMessage("ERROR: Invalid comm type " + std::to_string(commType) + " in " + where + "!");
        EndProgram(0);
    }
    ComPort = 0;  // the line is handed over open, never by port number
    CallerInfo.BaudRate = commType == 0 ? 0 : speed;
    if (commType == 0) return;
    if (handle < 0 && !DoorOption("socket") && !DoorOption("stdio")) {
        DoorStartupMessage("ERROR: No line handle in " + where + "!");
        EndProgram(0);
    }
    SetDropFileHandle(handle, commType == 2);
}

}  // namespace

bool IsDropFileType(const std::string& type) {
    return type == "GAP" || type == "PCB" || type == "SF" || type == "RBBS" || type == "WC" || type == "TRIBBS" ||
           type == "WWIV" || type == "DOOR32";
}

bool IsDropFileName(const std::string& name) {
    for (const DropMessages* file : {&kDoorSys, &kDorinfo, &kCallinfo, &kSfdoors, &kChain, &kTribbs, &kPcboard,
                                     &kUsers, &kDoor32}) {
        if (strcasecmp(name.c_str(), file->name) == 0) return true;
    }
    return false;
}

void ReadDropFile(const std::string& type) {
    if (type == "GAP") ReadDoorSys();
    else if (type == "PCB") ReadPcboard();
    else if (type == "SF") ReadSfdoors();
    else if (type == "RBBS") ReadDorinfo();
    else if (type == "WC") ReadCallinfo();
    else if (type == "TRIBBS") ReadTribbs();
    else if (type == "WWIV") ReadChain();
    else if (type == "DOOR32") ReadDoor32();
    else {
        DoorStartupMessage("Error in configuration--invalid BBS type '" + type + "'!");
        EndProgram(0);
    }
}
