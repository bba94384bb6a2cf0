// zavsetup: creates or edits ZAVKENO.CFG in the current directory through a
// full-screen form.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "setup/config.h"
#include "setup/setup.h"

using namespace zavsetup;

namespace {

// Blocks in poll until the terminal has a key; a terminal that went away
// ends the run without writing anything.
PcKey WaitForKey() {
    PcKey key{};
    for (;;) {
        if (TermTakeKey(key)) return key;
        int fd = TermInputFd();
        if (TermGone() || fd < 0) EndProgram(1);
        pollfd p{fd, POLLIN, 0};
        // Waits a second at most, so a lost terminal is noticed even when no input arrives. The
        // result is not needed, because input, a timeout and a signal all lead back to the same
        // checks.
        poll(&p, 1, 1000);
        TermKeyWaiting();
    }
}

constexpr int kUsageExitCode = 64;  // sysexits' EX_USAGE, apart from the run-time numbers

void ShowUsage() {
    std::fputs(
        "Usage: zavsetup [--help | --version]\n"
        "Creates or edits ZAVKENO.CFG in the current directory, the game directory\n"
        "of zavkeno, through a full-screen form; needs a terminal of 80 x 25 or more.\n"
        "\n"
        "  --help      show this help and exit\n"
        "  --version   show the version and exit\n"
        "\n"
        "Keys: Enter, Tab or Down go to the next field, Shift-Tab or Up to the\n"
        "previous one; F10 saves and leaves, ESC leaves without writing.\n"
        "Exit codes: 0 saved or left; 1 no terminal that can show the form; 64 a bad\n"
        "command line; any other code is a run-time error number (106 a number line\n"
        "of the old file is not a number, 5 access denied, 101 write error).\n"
        "More in zavsetup(6).\n",
        stdout);
}

// zavsetup takes no arguments but --help and --version; anything else is
// refused rather than ignored, since the file it edits is always
// ./ZAVKENO.CFG. Returns the exit code, or -1 to go on to the form.
int AnswerCommandLine(int argc, char** argv) {
    // The flags are answered after the loop, so --help wins over --version, and both win over a
    // bad argument, wherever they stand.
    bool help = false, version = false;
    std::string fault;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") help = true;
        else if (arg == "--version") version = true;
        else if (!fault.empty()) continue;
        else if (arg.size() > 1 && arg[0] == '-') fault = "unknown option '" + arg + "' (zavsetup --help lists them)";
        else fault = "takes no arguments: '" + arg + "' (it edits ZAVKENO.CFG in the current directory)";
    }
    if (help) {
        ShowUsage();
        return 0;
    }
    if (version) {
        std::printf("zavsetup (ZAV Keno) %s\n", ZAV_VERSION);
        return 0;
    }
    if (fault.empty()) return -1;
    std::fprintf(stderr, "zavsetup: %s\n", fault.c_str());
    return kUsageExitCode;
}

void Show(bool cursorVisible) {
    TermCursorVisible(cursorVisible);
    TermShow();
}

// The stage names the file operation under way. It is a reference to main's variable, so main can
// still read it after an exception has left this function.
int Run(const char*& stage) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "zavsetup: needs a terminal (standard input and output)\n");
        return 1;
    }
    ConfigForm config = LoadSetupDefaults();
    RemoveDeadTemporaries(kConfigFileName);  // of a run killed while saving
    stage = "reading";
    // The file is read before the terminal is started, so a file that cannot be read ends the run
    // before the form appears. Without a file the form begins with the defaults.
    if (FileExists(kConfigFileName)) ReadConfigFile(kConfigFileName, config);
    stage = "";

    if (!TermStart()) {
        std::fprintf(stderr, "zavsetup: this terminal cannot show the setup form\n");
        return 1;
    }
    if (!TermSizeAtLeast(kScreenCols, kScreenRows)) {
        // The terminal is stopped before the message is printed, so the text does not go to a
        // screen still set up for the form.
        TermStop();
        std::fprintf(stderr, "zavsetup: needs a terminal of at least %d columns and %d rows\n", kScreenCols,
                     kScreenRows);
        return 1;
    }
    ScreenReset();
    TermEnableMouse(true);
    ShowSetupTitle();
    Show(false);
    bool save = EditConfigForm(config, WaitForKey, Show);
    TermEnableMouse(false);
    if (save) {
        stage = "writing";
        // Reached only after F10. An error here goes to main's handler, with the stage still set
        // to say what failed.
        WriteConfigFile(kConfigFileName, config);
        stage = "";
    }
    TermStop();
    ShowClosingText(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A code of 0 or more ends the program before any file or the terminal is touched; -1 goes on
    // to the form.
    if (int code = AnswerCommandLine(argc, argv); code >= 0) return code;
    const char* stage = "";
    try {
        return Run(stage);
    } catch (const ProgramEnd& end) {
        // This also runs when reading failed before TermStart, so TermStop has to cope with a
        // terminal that was not started.
        TermStop();
        // An end that is no fault sets the exit code silently. The extra blank is printed only
        // with a stage, as in "run-time error 106 reading ZAVKENO.CFG".
        if (end.fault)
            std::fprintf(stderr, "zavsetup: run-time error %d%s%s %s\n", end.code, *stage ? " " : "", stage,
                         kConfigFileName);
        return end.code;
    } catch (const std::exception& e) {
        TermStop();
        std::fprintf(stderr, "zavsetup: %s\n", e.what());
        return 1;
    }
}
