// zavsetup: creates or edits ZAVKENO.CFG in the current directory through a
// full-screen form.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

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
        poll(&p, 1, 1000);
        TermKeyWaiting();
    }
}

void Show(bool cursorVisible) {
    TermCursorVisible(cursorVisible);
    TermShow();
}

int Run(const char*& stage) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "zavsetup: needs a terminal (standard input and output)\n");
        return 1;
    }
    ConfigForm config = LoadSetupDefaults();
    stage = "reading";
    if (FileExists(kConfigFileName)) ReadConfigFile(kConfigFileName, config);
    stage = "";

    if (!TermStart()) {
        std::fprintf(stderr, "zavsetup: this terminal cannot show the setup form\n");
        return 1;
    }
    if (!TermSizeAtLeast(kScreenCols, kScreenRows)) {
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
        WriteConfigFile(kConfigFileName, config);
        stage = "";
    }
    TermStop();
    ShowClosingText(stdout);
    return 0;
}

}  // namespace

int main() {
    const char* stage = "";
    try {
        return Run(stage);
    } catch (const ProgramEnd& end) {
        TermStop();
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
