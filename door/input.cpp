/*
 * Takes keys from the local keyboard and the caller's line and hands them to the game one at a
 * time. Both key readers share one loop that checks signals, time left, carrier and idleness while
 * it waits, and serves the local keyboard first. Bytes from each end pass through that end's own
 * tracker, even when they are thrown away, so that it knows where an escape sequence begins and
 * ends. The line editor is built on top and takes its keys from a function passed in.
 */
#include "door/input.h"

#include "door/caller.h"
#include "door/console.h"
#include "door/cursorkeys.h"
#include "door/link.h"
#include "door/output.h"
#include "door/signals.h"
#include "door/status.h"
#include "door/sysop.h"
#include "door/wait.h"
#include "platform/clock.h"
#include "platform/terminal.h"

bool DoorKeyPressed() {
    DoorCheckSignals();
    return LocalKeyWaiting() || (CallerIsRemote() && LinkCharReady());
}

void DoorDiscardKeys() {
    DoorCheckSignals();
    bool remote = CallerIsRemote();
    bool discarded = false;
    while (LocalKeyWaiting()) {
        uint8_t scan = 0;
        int key = SysopKey(&scan);
        // Key 0 with a scan code is an extended key; it breaks off any sequence the local tracker
        // was following.
        if (key != 0) TrackKeyByte(KeyEnd::kLocal, static_cast<uint8_t>(key));
        else if (scan != 0) ForgetKeySequence(KeyEnd::kLocal);
        if (scan != 0 && remote && !LinkCarrier()) DoorCarrierLost();
        discarded = true;
    }
    // Bounded, so a caller who never stops sending cannot keep the door here:
    // what comes after these is for the next key wait.
    uint8_t chunk[1024];
    // 64 rounds of 1024 bytes: at most 65536 are dropped per call.
    for (int round = 0; remote && round < 64; ++round) {
        size_t n = LinkTakeInput(chunk, sizeof chunk);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) TrackKeyByte(KeyEnd::kCaller, chunk[i]);
        discarded = true;
    }
    if (discarded) DoorStatusLineRefresh();
}

namespace {

// Returns the digit as a character, so 0 is free to mean "not an arrow".
int KeypadDigit(uint8_t arrow) {
    switch (arrow) {
    case kScanUp: return '8';
    case kScanDown: return '2';
    case kScanLeft: return '4';
    case kScanRight: return '6';
    default: return 0;
    }
}

// What a key byte from `end` gives the reader; -1 for nothing.
int Given(KeyEnd end, int key, bool keypad) {
    // Tracked even when the keypad is off, so a later keypad read that starts inside a sequence
    // still recognises its remaining bytes.
    TrackedKey tracked = TrackKeyByte(end, static_cast<uint8_t>(key));
    // With the keypad on, Up arriving as ESC [ A gives -1, -1 and then '8'.
    if (!keypad || !tracked.inSequence) return key;
    return tracked.arrow != 0 ? KeypadDigit(tracked.arrow) : -1;
}

int ReadKey(bool keypad) {
    for (;;) {
        // Restarted on every outer pass, so a sysop command or a swallowed sequence byte also
        // counts as activity.
        int64_t idleStart = MonotonicMs();
        int idleMinutes = 0;
        DoorStatusLineRefresh();
        bool remote = CallerIsRemote();
        if (remote && !LinkCarrier()) DoorCarrierLost();
        for (;;) {
            DoorCheckSignals();
            // Before a waiting key is taken: a caller who never stops sending
            // keys still runs out of time.
            if (TimeLeft() < 1) DoorEndWithMessage("Sorry, your time has expired!", true);
            if (LocalKeyWaiting() || (remote && LinkCharReady())) break;
            // A hang-up is noticed here too, so a caller who is gone never
            // keeps the node busy until the idle limit.
            if (remote && !LinkCarrier()) DoorCarrierLost();
            // Whole seconds above 60, so each round takes 61 seconds and the third ends the
            // session after about 183.
            if ((MonotonicMs() - idleStart) / 1000 > 60) {
                DoorStatusLine(false);
                idleStart = MonotonicMs();
                if (++idleMinutes >= 3) DoorEndWithMessage("Keyboard input time has expired!", true);
            }
            DoorPollInputs(true, remote, 1000);
        }
        if (LocalKeyWaiting()) {
            uint8_t scan = 0;
            int key = SysopKey(&scan);
            if (key != 0) {
                int given = Given(KeyEnd::kLocal, key, keypad);
                if (given >= 0) return given;
                continue;
            }
            if (scan != 0) ForgetKeySequence(KeyEnd::kLocal);
            // Local arrows come as scan codes without a key byte, so they are mapped here and not
            // by the tracker.
            if (keypad && KeypadDigit(scan) != 0) return KeypadDigit(scan);
            // Checked again because the extended key may have run a sysop command that dropped the
            // line.
            if (remote && !LinkCarrier()) DoorCarrierLost();
            continue;
        }
        int given = Given(KeyEnd::kCaller, LinkReadChar(), keypad);
        if (given >= 0) return given;
    }
}

}  // namespace

int DoorReadKey() { return ReadKey(false); }

int DoorReadKeypadKey() { return ReadKey(true); }

std::string DoorEditLine(int (*nextKey)()) {
    std::string line;
    for (;;) {
        int c = nextKey();
        if (c == 8) {
            // On an empty line nothing is echoed, so the cursor cannot back up over the prompt.
            if (!line.empty()) {
                line.pop_back();
                DoorWrite("\b");
            }
        } else if (c == 13) {
            DoorWriteLn("");
            return line;
        } else {
            if (line.size() < 255) line += static_cast<char>(c);
            DoorWrite(std::string(1, static_cast<char>(c)));
        }
    }
}

std::string DoorReadLine() { return DoorEditLine(DoorReadKey); }
