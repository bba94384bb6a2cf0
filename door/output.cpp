/*
 * Carries the game's output to both ends. DoorWrite first checks for a reason to end the program,
 * then interprets the text locally, sends it to a remote caller and shows the screen; colour,
 * cursor and clearing go through it too. The current colour is not stored here but read back from
 * the local screen's attribute.
 */
#include "door/output.h"

#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/link.h"
#include "door/signals.h"
#include "door/status.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

void SendToCaller(std::string_view text) {
    if (CallerIsRemote()) LinkSend(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

void DoorWrite(std::string_view text) {
    DoorCheckSignals();
    LocalInterpret(text);
    SendToCaller(text);
    TermShow();
}

void DoorWriteLn(std::string_view text) {
    DoorWrite(text);
    // Read after the text, which may itself have changed the colour. Attribute 0x1E, for example,
    // is restored as foreground 14 on background 1.
    uint8_t attr = ScreenAttr();
    DoorSetColor(7, 0);
    LocalInterpret("\r\n");
    SendToCaller("\r\n");
    DoorSetColor(attr & 0x0F, attr >> 4);
    TermShow();
}

void DoorBell() {
    if (CallerIsRemote()) {
        SendToCaller("\a");
    } else {
        ScreenPutChar(7);
        TermShow();
    }
}

void DoorSetColor(int foreground, int background) {
    if (!CallerInfo.AnsiEnabled) return;
    DoorWrite(ColorSequence(static_cast<uint8_t>((foreground & 0x0F) + 16 * (background & 0x0F))));
}

int DoorForeground() { return ScreenAttr() & 0x0F; }
int DoorBackground() { return ScreenAttr() >> 4; }

void DoorClearScreen() {
    DoorWrite(CallerInfo.AnsiEnabled ? kAnsiClear : "\x0c");
    DoorStatusLine(false);
}

void DoorGotoXY(int col, int row) {
    if (!CallerInfo.AnsiEnabled) return;
    DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void SaveScreen(int left, int top, int right, int bottom, uint8_t* buffer) {
    ScreenSave(left, top, right, bottom, buffer);
}

void RestoreScreen(int left, int top, int right, int bottom, const uint8_t* buffer) {
    ScreenRestore(left, top, right, bottom, buffer);
    TermShow();
}
