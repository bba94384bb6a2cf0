// A tiny program around the terminal presenter for its tests:
//   term_probe keys   REPORT   every byte of the door's key stream
//   term_probe mouse  REPORT   keys with mouse reporting on
//   term_probe hangup REPORT   like keys, with SIGHUP ignored (to see TermGone)
//   term_probe draw   REPORT   draws a fixture screen, ends on 'q'
//   term_probe small  REPORT   draw on a 40 x 10 window; 'g' makes it 80 x 25
//   term_probe wait   REPORT   draws, then waits to be signalled
//   term_probe shell  REPORT   draws; 's' suspends ("S"), a line read in
//                              cooked mode resumes ("B"), 'q' ends
//   term_probe segv   REPORT   draws, then crashes
// REPORT gets "R " once the presenter runs ("H " when it runs headless),
// then one token per key: a byte as a decimal, a click as "M<col>,<row>",
// a vanished terminal as "G". Byte 29 (Ctrl-]) ends the keys modes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

int reportFd = -1;

void Report(const std::string& token) {
    std::string s = token + " ";
    if (write(reportFd, s.data(), s.size()) < 0) _exit(4);
}

void Put(int col, int row, uint8_t ch, uint8_t attr) { ScreenSetCell(col, row, ScreenCell{ch, attr}); }

// Box glyphs, blocks and colours; the bottom right cell is the one a
// terminal scrolls on when it is written carelessly.
void DrawFixture() {
    ScreenReset();
    const uint8_t top[] = {201, 205, 205, 205, 187};
    for (int i = 0; i < 5; ++i) Put(1 + i, 1, top[i], 0x1E);
    Put(1, 2, 186, 0x0C);
    Put(2, 2, 219, 0x8A);
    Put(3, 2, 176, 0x07);
    Put(4, 2, 1, 0x4F);
    Put(5, 2, 186, 0x0C);
    Put(1, 3, 'd', 0x08);
    Put(70, 20, 178, 0x2E);
    for (int c = 1; c <= 80; ++c) Put(c, 24, ' ', 0x70);
    Put(2, 24, 'S', 0x70);
    Put(80, 25, 'Z', 0x70);
    ScreenGotoXY(10, 5);
    TermShow();
}

void SetWindowSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(STDIN_FILENO, TIOCSWINSZ, &ws);
}

// Stands in for the sysop's shell: scribbles on the screen and reads a line.
void RunShell() {
    TermSuspend();
    Report("S");
    const char scribble[] = "$ a shell was here\r\n";
    if (write(STDOUT_FILENO, scribble, sizeof scribble - 1) < 0) _exit(4);
    char line[64];
    if (read(STDIN_FILENO, line, sizeof line) < 0) _exit(4);
    TermResume();
    Report("B");
}

bool WaitForInput(int ms) {
    int fd = TermInputFd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
    return TermKeyWaiting();
}

int RunKeys(bool mouse) {
    for (int round = 0; round < 600; ++round) {
        if (TermGone()) {
            Report("G");
            return 0;
        }
        WaitForInput(100);
        if (mouse) {
            PcKey key{};
            while (TermTakeKey(key)) {
                if (key.ch == 29) return 0;
                std::string cell = std::to_string(key.mouseCol) + "," + std::to_string(key.mouseRow);
                if (key.scan == kScanMouseLeft) Report("M" + cell);
                else if (key.scan == kScanMouseRight) Report("R" + cell);
                else if (key.scan == kScanMouseMove) Report("P" + cell);
                else if (key.scan) Report("0 " + std::to_string(key.scan));
                else Report(std::to_string(key.ch));
            }
        } else {
            int b;
            while ((b = TermReadKeyByte()) >= 0) {
                if (b == 29) return 0;
                Report(std::to_string(b));
            }
        }
    }
    return 5;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string mode = argv[1];
    reportFd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (reportFd < 0) return 2;
    if (mode == "hangup") signal(SIGHUP, SIG_IGN);
    if (mode == "small") {
        // The window's own size, not the one the environment names.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        SetWindowSize(40, 10);
    }
    if (!TermStart()) {
        Report("H");
        // Headless: every call is harmless and nothing ever arrives.
        TermShow();
        int b = TermReadKeyByte();
        Report(TermInputFd() == -1 && b == -1 && !TermGone() ? "quiet" : "noisy");
        return 3;
    }
    if (mode == "keys" || mode == "hangup" || mode == "mouse") {
        if (mode == "mouse") TermEnableMouse(true);
        Report("R");
        return RunKeys(mode == "mouse");
    }
    DrawFixture();
    Report("R");
    if (mode == "segv") {
        // A real fault (a page without access), not a null pointer the
        // sanitizer build would catch first.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return 6;
        *static_cast<volatile int*>(page) = 1;
        return 6;
    }
    for (int round = 0; round < 600; ++round) {
        WaitForInput(100);
        TermShow();
        int b;
        while ((b = TermReadKeyByte()) >= 0) {
            if (b == 'q' && (mode == "draw" || mode == "small" || mode == "shell")) return 0;
            if (b == 'g' && mode == "small") SetWindowSize(80, 25);
            if (b == 's' && mode == "shell") RunShell();
            else if (mode == "shell") Report(std::to_string(b));
        }
    }
    return 5;
}
