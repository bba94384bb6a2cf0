#include "door/startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/console.h"
#include "door/dropfiles.h"
#include "door/hostlink.h"
#include "door/input.h"
#include "door/link.h"
#include "door/messages.h"
#include "door/options.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/signals.h"
#include "door/status.h"
#include "door/wait.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

struct StartupState {
    bool shutDown = false;
};

StartupState Startup;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Reads a number the way a text file's number read does: blanks, tabs and
// line ends before it are skipped; the number ends at a blank or control
// character; the end of the file reads as 0.
bool ReadNumberFromLines(const std::vector<std::string>& lines, size_t firstLine, int32_t& value) {
    for (size_t l = firstLine; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        size_t i = 0;
        while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ') ++i;
        if (i == line.size()) continue;
        size_t end = i;
        while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
        return ParseDecimal32(std::string_view(line).substr(i, end - i), value);
    }
    value = 0;
    return true;
}

// The local keyboard before the call's clock runs: no idle or time checks.
// The end of input (no terminal, or it hung up) ends the program.
int ReadLocalKey() {
    for (;;) {
        DoorCheckSignals();
        if (!TermActive()) EndProgram(0);
        int key = TermReadKeyByte();
        if (key < 0) {
            DoorWaitInput(1000);
        } else if (key == 0) {
            TermReadKeyByte();  // extended keys mean nothing here
        } else {
            return key;
        }
    }
}

void LocalLogon() {
    DoorLocalLine("\xFE Local Logon");
    do {
        LocalInterpret("\xFE Please enter your name: ");
        TermShow();
        CallerInfo.UserName = CleanName(DoorEditLine(ReadLocalKey));
    } while (CallerInfo.UserName.empty());
}

// Some BBS packages pass the drop file's own path rather than its directory;
// one that is missing still names a drop file, whose directory is meant.
std::string DropDirectory(const std::string& given) {
    struct stat st {};
    bool exists = stat(given.c_str(), &st) == 0;
    size_t slash = given.rfind('/');
    std::string last = slash == std::string::npos ? given : given.substr(slash + 1);
    if ((exists && S_ISREG(st.st_mode)) || (!exists && IsDropFileName(last)))
        return slash == std::string::npos ? std::string("./") : given.substr(0, slash + 1);
    return given;
}

void DoorReadConfig() {
    if (!DoorArgument(0)) {
        DoorStartupMessage("ERROR: Config file name not specified on command line!");
        EndProgram(0);
    }
    const std::string& configFileName = DoorConfigFileName();
    std::string text;
    if (!ReadWholeFile(configFileName, text)) {
        DoorStartupMessage("ERROR: Unable to open file '" + configFileName + "'!");
        EndProgram(0);
    }
    DoorConfigLines config;
    bool numberOk = ParseDoorConfig(text, config);
    std::string bbsType = config.BbsType;
    CallerInfo.DropPath = config.DropPath;
    CallerInfo.BbsName = config.BbsName;
    CallerInfo.SysopName = config.SysopName;
    if (!numberOk) {
        DoorStartupMessage("Error in configuration file '" + configFileName + "'!");
        EndProgram(0);
    }
    CallerInfo.LockedBaud = config.LockedBaud;

    if (DoorArgument(1) && Upper(DoorArgument(1)) == "/L") {
        LocalLogon();
        return;
    }
    if (const char* drop = DoorOption("drop")) CallerInfo.DropPath = DropDirectory(drop);
    if (CallerInfo.DropPath.empty() || CallerInfo.DropPath.back() != '/') CallerInfo.DropPath += '/';
    std::string type = Upper(bbsType);
    if (!IsDropFileType(type)) {
        DoorStartupMessage("Error in configuration--invalid BBS type '" + type + "'!");
        EndProgram(0);
    }
    ReadDropFile(type);
    if (CallerInfo.LockedBaud != 0)
        DoorLocalLine("\xFE Serial port locked at: " + std::to_string(CallerInfo.LockedBaud));
}

void SetFirstName() {
    const std::string& name = CallerInfo.UserName;
    size_t blank = name.find(' ');
    CallerInfo.FirstName = blank == std::string::npos ? name : name.substr(0, blank);
}

void CheckIrqArgument() {
    if (!DoorArgument(1)) return;
    std::string arg = DoorArgument(1);
    size_t i = 0;
    while (i < arg.size() && arg[i] == ' ') ++i;
    int32_t irq = 0;
    if (!ParseDecimal32(std::string_view(arg).substr(i), irq)) irq = 0;
    if (irq < 0 || irq > 15) {
        DoorStartupMessage("ERROR: Invalid Nonstandard IRQ!");
        EndProgram(0);
    }
    CallerInfo.IrqNumber = static_cast<int16_t>(irq);
}

// The line goes to the local screen, where there is one, and to standard
// error once the terminal is restored.
void RefuseBadCommandLine() {
    const std::string& fault = DoorCommandLineFault();
    if (fault.empty()) return;
    DoorLocalLine(fault);
    RememberLastWords(fault);
    EndProgram(kUsageExitCode);
}

}  // namespace

bool ParseDoorConfig(const std::string& text, DoorConfigLines& config) {
    std::vector<std::string> lines = SplitTextLines(text);
    auto line = [&](size_t n) { return n <= lines.size() ? CutText(lines[n - 1]) : std::string(); };
    config.BbsType = line(1);
    config.DropPath = line(2);
    config.BbsName = line(3);
    config.SysopName = line(4);
    if (!ReadNumberFromLines(lines, 4, config.LockedBaud)) return false;
    return true;
}

void DoorInit(int argc, char** argv) {
    DoorParseCommandLine(argc, argv);
    ScreenReset();
    // With the caller on standard I/O there is no sysop terminal to draw on.
    if (!DoorOption("stdio")) TermStart();
    RefuseBadCommandLine();
    Multitasker = 0;  // waits block in poll, so there is no host to yield to
    DoorReadConfig();
    SetFirstName();
    CheckIrqArgument();
    HostLinkOpen();
    if (!LinkAttached()) {
        SerialOpen(ComPort);
        SerialSetLine(CallerInfo.LockedBaud != 0 ? CallerInfo.LockedBaud : CallerInfo.BaudRate, 8, 0, 1);
    }
    CallerStartClock();
    ConsoleOpen();
    ScreenSetAttr(7);
    ScreenSetWindow(1, 1, kScreenCols, kScreenRows);
    ScreenClearWindow();
    ScreenSetWindow(1, 1, kScreenCols, 23);
    DoorStatusLine(true);
}

void DoorShutdown() {
    if (Startup.shutDown) return;
    Startup.shutDown = true;
    DoorSetColor(7, 0);
    SerialClose();
    LinkClose();
    ScreenSetAttr(7);
    ScreenSetWindow(1, 24, kScreenCols, kScreenRows);
    ScreenClearWindow();
    DoorEraseFoldedStatus();
    ScreenSetWindow(1, 1, kScreenCols, 23);
    TermShow();
}
