// The sysop's terminal: shows the screen model through ncursesw and decodes
// local keys into PC key codes. Without a usable terminal it runs headless:
// nothing is drawn and no key ever arrives. This header is the whole
// interface; the presenter, the key decoding and the restore guard share
// their state through terminal_internal.h, which nothing else includes.
#pragma once
#include <cstdint>

// PC scan codes of extended keys (the byte after a 0).
enum PcScan : uint8_t {
    kScanShiftTab = 0x0F,
    kScanAltE = 0x12,
    kScanAltD = 0x20,
    kScanF1 = 0x3B, kScanF2, kScanF3, kScanF4, kScanF5,
    kScanF6 = 0x40, kScanF7 = 0x41, kScanF8 = 0x42, kScanF9 = 0x43, kScanF10 = 0x44,
    kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49,
    kScanLeft = 0x4B, kScanRight = 0x4D,
    kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
    kScanIns = 0x52, kScanDel = 0x53,
    kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74,
    // Mouse events (not PC scan codes): the cell is in mouseCol, mouseRow.
    kScanMouseMove = 0xFD, kScanMouseRight = 0xFE, kScanMouseLeft = 0xFF,
};

// A decoded key: `scan` 0 for an ordinary character `ch`; otherwise an
// extended key (ch 0). A left click has scan 0xFF, a right click 0xFE and the
// pointer moving to another cell 0xFD, with the cell in mouseCol, mouseRow
// (1-based).
struct PcKey {
    uint8_t ch;
    uint8_t scan;
    int mouseCol;
    int mouseRow;
};

// Starts the presenter when standard input and output are terminals that
// ncurses can drive; returns whether it did. Installs the restore guard for
// signals and exit first.
bool TermStart();
// Restores the terminal through ncurses; safe to call more than once, but
// not from a signal handler (TermRestoreFromSignal is for that).
void TermStop();
bool TermActive();
// Async-signal-safe, for a crash handler that then ends the program with
// _exit: writes the prepared restore sequence and gives the terminal its
// settings back; ncurses is not called.
void TermRestoreFromSignal();

// Minimum size the caller of TermStart needs; false when the terminal is smaller.
bool TermSizeAtLeast(int cols, int rows);

// Draws the rows of the screen model that changed, the cursor, and rings
// pending bells.
void TermShow();
// Redraws everything (after a shell, or a resize).
void TermRedrawAll();
// Shows or hides the cursor.
void TermCursorVisible(bool visible);

// Descriptor to poll for local keys, -1 when headless.
int TermInputFd();
// Moves every key ncurses has into the key queue; true when one is waiting.
bool TermKeyWaiting();
// Next key from the queue; false when none waits (no blocking).
bool TermTakeKey(PcKey& key);
// The door kit's byte stream of keys: an ordinary character, or 0 followed
// by the scan code. -1 when nothing waits. Mouse clicks are left out.
int TermReadKeyByte();
// Mouse reporting on or off (the setup form uses it).
void TermEnableMouse(bool on);

// The terminal hung up (POLLHUP, EIO, end of input): no key will come again.
bool TermGone();

// Hands the terminal to a child (the sysop's shell) and takes it back.
void TermSuspend();
void TermResume();
