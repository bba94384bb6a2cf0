/*
 * Brings the program to its end along two separate paths. The ordinary chain reports a fault on
 * the local screen, shuts the door down, closes the console and the terminal, and then repeats the
 * remembered lines on standard error. A crash signal skips that chain: its handler restores the
 * line and the terminal, writes the same two report lines directly and exits. SIGHUP, SIGTERM and
 * SIGINT do neither; they leave a number in PendingSignal for the waits to find. Both paths share
 * the error table and the number formatting, which therefore must not allocate.
 */
#include "door/termination.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "door/console.h"
#include "door/hostlink.h"
#include "door/messages.h"
#include "door/serial.h"
#include "door/signals.h"
#include "door/startup.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

struct TerminationState {
    // Set once the chain has finished; later calls then just hand back their code.
    bool done = false;
};

TerminationState Termination;

struct ErrorEntry {
    int code;
    const char* text;
};

// Plain literals in a constant table, so the crash handler can look texts up without allocating.
const ErrorEntry kErrors[] = {
    {1, "Invalid function number."}, {2, "File not found."}, {3, "Path not found."},
    {4, "Too many open files."}, {5, "File access denied."}, {6, "Invalid file handle."},
    {12, "Invalid file access code."}, {15, "Invalid drive number."},
    {16, "Cannot remove current directory."}, {17, "Cannot rename across drives."},
    {18, "No More Files."}, {100, "Disk read error."}, {101, "Disk write error."},
    {102, "File not assigned."}, {103, "File not open."}, {104, "File not open for input."},
    {105, "File not open for output."}, {106, "Invalid numeric format."},
    {150, "Disk is write-protected."}, {151, "Unknown unit."}, {152, "Drive not ready."},
    {153, "Unknown command."}, {154, "CRC error in data."},
    {155, "Bad drive request structure length."}, {156, "Disk seek error."},
    {157, "Unknown media type."}, {158, "Sector not found."}, {159, "Printer out of paper."},
    {160, "Device write fault."}, {161, "Device read fault."}, {162, "Hardware failure."},
    {200, "Division by zero."}, {201, "Range check error."}, {202, "Stack overflow error."},
    {203, "Heap overflow error."}, {204, "Invalid pointer operation."},
    {205, "Floating point overflow."}, {206, "Floating point underflow."},
    {207, "Invalid floating point operation."}, {208, "Overlay manager not installed."},
    {209, "Overlay file read error."}, {210, "Object not initialized."},
    {211, "Call to abstract method."}, {212, "Stream registration error."},
    {213, "Collection index out of range."}, {214, "Collection overflow error."},
    {215, "Arithmetic overflow error."}, {216, "General Protection fault."},
};

// The longest line needs 50 bytes: 37 of lead text, 11 for a signed 32-bit number, the full stop
// and the closing zero. A longer lead text must still fit, as nothing below checks the bound.
constexpr size_t kReportLineRoom = 64;

// "Program terminated with error number NNN." without stdio, so the crash
// path can use it too.
void ReportFirstLine(int code, char (&out)[kReportLineRoom]) {
    const char* lead = "Program terminated with error number ";
    size_t at = 0;
    while (lead[at] != '\0') {
        out[at] = lead[at];
        ++at;
    }
    char digits[12];
    int count = 0;
    // Negated as unsigned because the lowest int has no positive counterpart and negating it as
    // int would overflow.
    unsigned value = code < 0 ? 0u - static_cast<unsigned>(code) : static_cast<unsigned>(code);
    // Digits come out last first: 216 is stored as 6, 1, 2 and copied backwards below. The do loop
    // gives code 0 its one digit.
    do digits[count++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    if (code < 0) digits[count++] = '-';
    // Pads to three places, so code 5 appears as two blanks and a 5; longer numbers are not cut.
    for (int pad = count; pad < 3; ++pad) out[at++] = ' ';
    while (count > 0) out[at++] = digits[--count];
    out[at++] = '.';
    out[at] = '\0';
}

void WriteLocalLine(const std::string& text) {
    for (char c : text) ScreenPutChar(static_cast<uint8_t>(c));
    ScreenPutChar('\r');
    ScreenPutChar('\n');
}

// Storing the number is all that happens in signal context; DoorSleep, for one, looks at it after
// each poll and stops early.
void OnRequestSignal(int sig) { PendingSignal = sig; }

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// The crash path. The fault may have struck anywhere, inside malloc or
// ncurses too, so this calls async-signal-safe functions only (write,
// strlen, tcsetattr, _exit) on state prepared beforehand: no allocation, no stdio,
// no ncurses, no exceptions, nothing of the ordinary chain. The caller's
// line and the sysop's terminal get their settings back, the report goes to
// standard error once the terminal is itself again, and the program ends
// with the fault's number.
void OnCrashSignal(int sig) {
    // An arithmetic fault is reported as 200, division by zero; the other three signals installed
    // with this handler share 216.
    int code = sig == SIGFPE ? 200 : 216;
    SerialRestoreFromSignal();
    HostLinkRestoreFromSignal();
    TermRestoreFromSignal();
    char first[kReportLineRoom];
    ReportFirstLine(code, first);
    WriteText(STDERR_FILENO, first);
    WriteText(STDERR_FILENO, "\n");
    WriteText(STDERR_FILENO, ErrorPrefix(code));
    WriteText(STDERR_FILENO, ErrorText(code));
    WriteText(STDERR_FILENO, "\n");
    // Leaves without exit handlers or a stdio flush, either of which could touch the state that
    // was broken by the fault.
    _exit(code);
}

// Must run after TermStop, so that the lines land on the restored terminal and stay readable.
// Control bytes are taken out first, then each remaining byte is turned from code page 437 into
// UTF-8.
void ReplayLastWords() {
    for (const std::string& line : LastWords()) {
        std::string out;
        for (char c : WithoutControlBytes(line)) out += Cp437ToUtf8(static_cast<uint8_t>(c));
        std::fprintf(stderr, "%s\n", out.c_str());
    }
    ForgetLastWords();
}

}  // namespace

const char* ErrorText(int code) {
    for (const ErrorEntry& e : kErrors)
        if (e.code == code) return e.text;
    return "Unknown Error.";
}

// Goes by range rather than by table entry, so a code the table lacks can still have a prefix: 7
// gives "DOS ERROR: Unknown Error."
const char* ErrorPrefix(int code) {
    if (code >= 1 && code <= 18) return "DOS ERROR: ";
    if (code >= 100 && code <= 106) return "I/O ERROR: ";
    if ((code >= 150 && code <= 162) || (code >= 200 && code <= 216)) return "CRITICAL ERROR: ";
    return "";
}

void ErrorReport(const ProgramEnd& end) {
    if (!end.fault) return;
    ScreenSetAttr(7);
    ScreenClearWindow();
    char first[kReportLineRoom];
    ReportFirstLine(end.code, first);
    std::string second = std::string(ErrorPrefix(end.code)) + ErrorText(end.code);
    WriteLocalLine(first);
    WriteLocalLine(second);
    // The local screen goes away when the terminal stops, so both lines are kept for
    // ReplayLastWords to print afterwards.
    RememberLastWords(first);
    RememberLastWords(second);
    TermShow();
}

// Both the finished mark and the running flag have to be cleared; either one left on would make
// the next chain return without doing anything.
void TerminationReset() {
    Termination = TerminationState{};
    SetTerminationRunning(false);
    ForgetLastWords();
}

int RunTerminationChain(const ProgramEnd& end) {
    // Covers a second call after the end as well as one made from inside a running step, which
    // would otherwise start the shutdown again.
    if (Termination.done || TerminationRunning()) return end.code;
    SetTerminationRunning(true);
    // The report and the shutdown each have their own try block, so an exception in one does not
    // keep the later steps from running.
    try {
        ErrorReport(end);
    } catch (...) {
    }
    try {
        DoorShutdown();
    } catch (...) {
    }
    // Set after the shutdown and just before the console closes, so a fault's text replaces a
    // reason given earlier.
    if (end.fault) ConsoleSetEndReason(std::string(ErrorPrefix(end.code)) + ErrorText(end.code));
    ConsoleClose(end.code);
    TermStop();
    ReplayLastWords();
    Termination.done = true;
    return end.code;
}

void InstallSignalHandlers() {
    struct sigaction request {};
    request.sa_handler = OnRequestSignal;
    sigemptyset(&request.sa_mask);
    request.sa_flags = 0;  // no restart: waits wake up and end the door
    sigaction(SIGHUP, &request, nullptr);
    sigaction(SIGTERM, &request, nullptr);
    sigaction(SIGINT, &request, nullptr);

    // With SIGPIPE ignored, writing to a connection whose other end has closed returns an error
    // instead of ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    // Past a file size limit a write then fails (a disk write error) instead
    // of killing the door.
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction crash {};
    crash.sa_handler = OnCrashSignal;
    sigemptyset(&crash.sa_mask);
    // The default action is back in force once the handler is entered, so a second fault of the
    // same kind inside it ends the process rather than running the handler again.
    crash.sa_flags = SA_RESETHAND;
    sigaction(SIGSEGV, &crash, nullptr);
    sigaction(SIGBUS, &crash, nullptr);
    sigaction(SIGFPE, &crash, nullptr);
    sigaction(SIGABRT, &crash, nullptr);
}
