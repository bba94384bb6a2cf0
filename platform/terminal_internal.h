// What the terminal's files share, and nothing outside them includes: the
// one state of the sysop's terminal and the calls between the presenter
// (terminal_presenter.cpp: start-up, glyphs, colours, drawing, suspend and
// resume), the key decoding (terminal_keys.cpp) and the restore guard
// (terminal_guard.cpp: every way out gives the terminal back).
#pragma once
#include <curses.h>
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal.h"

enum class ColourMode { kMono, kEight, kEightDefault, kSixteen };

struct KeyCode {
    int code;
    uint8_t scan;
};

struct TerminalState {
    bool tried = false;
    bool guardInstalled = false;
    volatile sig_atomic_t active = 0;
    bool suspended = false;
    bool gone = false;
    bool mouseOn = false;
    bool cursorVisible = true;
    SCREEN* screen = nullptr;
    int inFd = -1;
    int outFd = -1;
    struct termios saved {};
    // Written once before the signal guard can need it, read by the handler.
    char restoreSeq[256] = {};
    size_t restoreLen = 0;
    char mouseOffSeq[64] = {};
    size_t mouseOffLen = 0;
    volatile sig_atomic_t resized = 0;
    ColourMode mode = ColourMode::kMono;
    wchar_t glyph[256][2] = {};
    attr_t cellAttrs[256] = {};
    short cellPair[256] = {};
    std::vector<KeyCode> keyCodes;  // ncurses key code to PC scan code
    std::deque<PcKey> keys;
    int pendingScan = -1;  // second byte of an extended key in the byte stream
};

extern TerminalState Terminal;

// A terminfo string that exists (tigetstr gives nullptr or -1 otherwise).
bool TermValidString(const char* s);

// Restore guard: the handlers for signals nobody else handles and the exit
// hook; the restore sequences, built once ncurses knows the terminal.
void TermInstallGuard();
void TermBuildRestoreSequences();

// Keys: the table of ncurses key codes (needs keypad() on), and forgetting
// every queued key.
void TermBuildKeyTable();
void TermForgetKeys();

// Presenter: drawing is possible (started, not suspended, not gone); a full
// redraw; a resize the guard noted is followed.
bool TermDrawable();
void TermRedrawEverything();
void TermFollowWindowSize();
