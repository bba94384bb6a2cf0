// The sysop's keys, chat and shell. All of it is driven from the local
// keyboard only: nothing the caller sends can start a sysop command.
#include "door/sysop.h"

#include <unistd.h>

#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/console.h"
#include "door/detect.h"
#include "door/link.h"
#include "door/output.h"
#include "door/signals.h"
#include "door/status.h"
#include "door/wait.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/terminal.h"

bool InChat = false;

namespace {

// Where a party of the split-screen chat types.
struct ChatParty {
    int x, y;
    int firstRow, lastRow, scrollRow;
    int colour;
};

struct SysopState {
    uint8_t shellSnapshot[kSnapshotBytes];
    uint8_t chatSnapshot[kSnapshotBytes];
    uint8_t chatRows[4 * kScreenCols];  // the four rows a chat half keeps when it scrolls
    bool chatFromWatcher = false;       // the chat was started on the watcher's keyboard
};

SysopState Sysop;

// Columns `from`..`to` of a screen row as text.
std::string RowText(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ScreenCellAt(c, row).ch);
    return s;
}

// Rows 1-23 of a snapshot as one stream for both ends, with a colour
// sequence wherever the attribute changes (row 23 stops at column 78 so the
// stream never scrolls the window).
void RepaintFrom(const uint8_t* snapshot) {
    std::string stream;
    uint8_t previous = 0;
    for (int row = 1; row <= 23; ++row) {
        int last = row == 23 ? 78 : kScreenCols;
        for (int col = 1; col <= last; ++col) {
            const uint8_t* cell = snapshot + 160 * (row - 1) + 2 * (col - 1);
            if (CallerInfo.AnsiEnabled && cell[1] != previous) {
                stream += ColorSequence(cell[1]);
                previous = cell[1];
            }
            stream += static_cast<char>(cell[0]);
        }
    }
    DoorWrite(stream);
}

// Both ends get the screen back as it was before the shell or chat.
void GiveScreenBack(const uint8_t* snapshot, int col, int row, int fg, int bg) {
    DoorSetColor(fg, bg);
    DoorClearScreen();
    RepaintFrom(snapshot);
    DoorSetColor(fg, bg);
    DoorWrite(" \b");
    DoorGotoXY(col, row);
}

// A hang-up ends the chat as it ends a key wait: the status line, then the
// carrier message.
void EndChatIfCarrierLost() {
    if (CallerIsRemote() && !LinkCarrier()) {
        DoorStatusLine(false);
        DoorCarrierLost();
    }
}

// A watcher that started the chat and went away leaves nobody to end it:
// the chat ends as if the sysop had pressed ESC.
bool ChatSysopGone() { return Sysop.chatFromWatcher && !WatcherAttached(); }

bool OneMinutePassed(int64_t& since) {
    if ((MonotonicMs() - since) / 1000 <= 60) return false;
    since = MonotonicMs();
    return true;
}

// --- Split-screen chat ---------------------------------------------------

void ScrollChatHalf(ChatParty& p) {
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            Sysop.chatRows[r * kScreenCols + c - 1] = ScreenCellAt(c, p.lastRow - 3 + r).ch;
    DoorGotoXY(1, p.firstRow);
    for (int i = 0; i < 10; ++i) DoorWriteLn("\x1b[K");
    DoorGotoXY(1, p.firstRow);
    DoorSetColor(p.colour, 0);
    DoorWrite(std::string(reinterpret_cast<const char*>(Sysop.chatRows), sizeof Sysop.chatRows));
}

void ChatNextLine(ChatParty& p) {
    ++p.y;
    p.x = 1;
    if (p.y > p.lastRow) {
        ScrollChatHalf(p);
        p.y = p.scrollRow;
    }
    DoorGotoXY(p.x, p.y);
}

// The last word of a full row moves down with the character typed after it;
// a row without a blank is broken where it is.
void ChatWordWrap(ChatParty& p, char c) {
    std::string carried;
    if (c != ' ') {
        std::string row = RowText(p.y, 1, 79);
        size_t blank = row.rfind(' ');
        if (blank != std::string::npos) {
            int column = static_cast<int>(blank) + 1;
            std::string erase;
            for (int i = 0; i < 80 - column; ++i) erase += "\b \b";
            DoorWrite(erase);
            carried = row.substr(blank + 1) + c;
        } else {
            DoorWriteLn("");
            carried = std::string(1, c);
        }
    }
    ChatNextLine(p);
    DoorWrite(carried);
    p.x = static_cast<int>(carried.size()) + 1;
}

void ChatType(ChatParty& p, int key) {
    char c = static_cast<char>(key);
    if (key == 13 || (key == ' ' && p.x == 79)) {
        ChatNextLine(p);
    } else if (key == 8) {
        if (p.x != 1) {
            DoorWrite("\b \b");
            --p.x;
        }
    } else if (p.x < 80) {
        DoorWrite(std::string(1, c));
        ++p.x;
    } else {
        ChatWordWrap(p, c);
    }
}

void SplitScreenChat() {
    // The caller's terminal answered as ANSI: a form feed clears only on
    // ANSI-BBS terminals (an xterm takes it as a line feed).
    DoorWrite(kAnsiClear);
    DoorGotoXY(1, 11);
    DoorSetColor(14, 0);
    DoorWrite(std::string(80, '\xCD'));
    DoorGotoXY(33, 11);
    DoorWrite("[");
    DoorSetColor(10, 0);
    DoorWrite(" Chat Mode ");
    DoorSetColor(14, 0);
    DoorWrite("]");
    DoorGotoXY(1, 1);
    DoorSetColor(15, 0);

    ChatParty sysop{1, 1, 1, 10, 5, 15};
    ChatParty caller{1, 12, 12, 21, 16, 11};
    enum { kNobody, kSysop, kCaller } last = kNobody;
    int64_t refresh = MonotonicMs();
    for (;;) {
        EndChatIfCarrierLost();
        if (ChatSysopGone()) return;
        if (OneMinutePassed(refresh)) DoorStatusLine(false);
        if (LocalKeyWaiting()) {
            // Read here rather than through the key wait, which after a
            // sysop command would take the caller's next character as the
            // sysop's.
            int key = SysopKey();
            if (key == 12 || key == 0) continue;
            if (last != kSysop) {
                DoorSetColor(15, 0);
                DoorGotoXY(sysop.x, sysop.y);
                last = kSysop;
            }
            if (key == 27) return;
            ChatType(sysop, key);
        } else if (CallerIsRemote() && LinkCharReady()) {
            int key = LinkReadChar();
            if (key == 12) continue;
            if (last != kCaller) {
                DoorSetColor(11, 0);
                DoorGotoXY(caller.x, caller.y);
                last = kCaller;
            }
            ChatType(caller, key);
        } else {
            DoorWaitInput(1000);
        }
    }
}

// --- Plain-text chat -----------------------------------------------------

// At column 80 the last word of the row moves to a new line first.
void WrapWrite(char c) {
    if (ScreenWhereX() == 80) {
        std::string row = RowText(ScreenCursorRow(), 1, 79);
        size_t blank = row.find_last_of(' ');
        if (blank != std::string::npos && blank >= 1) {
            std::string word = row.substr(blank + 1);
            std::string erase;
            for (size_t i = 0; i < word.size(); ++i) erase += "\b \b";
            DoorWrite(erase);
            DoorWriteLn(" ");
            DoorWrite(word);
        }
    }
    DoorWrite(std::string(1, c));
}

// Returns false on the sysop's ESC.
bool PlainChatKey(int key, bool fromSysop) {
    if (key == 13) {
        DoorWriteLn("");
        DoorWriteLn("");
    } else if (key == 27 && fromSysop) {
        return false;
    } else if (key == ' ' || key == 8) {
        DoorWrite(std::string(1, static_cast<char>(key)));
    } else {
        WrapWrite(static_cast<char>(key));
    }
    return true;
}

void PlainTextChat() {
    DoorSetColor(13, 0);
    DoorWriteLn("");
    DoorWriteLn("Chat mode entered..........");
    DoorWriteLn("");
    int64_t refresh = MonotonicMs();
    for (;;) {
        if (CallerIsRemote() && !LinkCarrier()) EndProgram(0);
        if (ChatSysopGone()) break;
        if (OneMinutePassed(refresh)) DoorStatusLine(false);
        if (LocalKeyWaiting()) {
            DoorSetColor(15, 0);
            int key = SysopKey();
            if (key != 0 && !PlainChatKey(key, true)) break;
        } else if (CallerIsRemote() && LinkCharReady()) {
            DoorSetColor(11, 0);
            PlainChatKey(LinkReadChar(), false);
        } else {
            DoorWaitInput(1000);
        }
    }
    InChat = false;
    DoorSetColor(13, 0);
    DoorWriteLn("");
    DoorWriteLn("Chat mode ended..........");
    DoorSleep(1000);
}

// The shell on the sysop's own terminal, never on a caller's line: without
// that terminal there is no one to type into it.
void ShellOnTerminal(const char* notice) {
    if (!TermActive()) return;
    TermSuspend();
    ssize_t ignored = write(STDOUT_FILENO, notice, std::char_traits<char>::length(notice));
    (void)ignored;
    RunCommandInterpreter();
    TermResume();
}

}  // namespace

int SysopKey(uint8_t* otherScan) {
    int key = LocalReadKeyByte();
    if (key != 0) return key < 0 ? 0 : key;
    int scan = LocalReadKeyByte();
    switch (scan) {
    case kScanAltD: DoorShell(); break;
    case kScanF6:
        CallerInfo.TimeLimit = static_cast<int16_t>(CallerInfo.TimeLimit - 5);
        DoorStatusLine(false);
        break;
    case kScanF7:
        CallerInfo.TimeLimit = static_cast<int16_t>(CallerInfo.TimeLimit + 5);
        DoorStatusLine(false);
        break;
    case kScanF9:
        ConsoleSetEndReason("The sysop ended the visit.");
        EndProgram(0);
    case kScanF10:
        if (!InChat) DoorChat();
        break;
    case kScanHome:
        StatusHelp = !StatusHelp;
        DoorStatusLine(true);
        break;
    default:
        if (otherScan != nullptr) *otherScan = static_cast<uint8_t>(scan);
        break;
    }
    return 0;
}

void DoorChat() {
    InChat = true;
    Sysop.chatFromWatcher = LastKeyFromWatcher();
    int col = ScreenWhereX(), row = ScreenWhereY();
    int fg = DoorForeground(), bg = DoorBackground();
    SaveScreen(1, 1, kScreenCols, kScreenRows, Sysop.chatSnapshot);
    if (CallerInfo.AnsiEnabled || DoorDetectAnsi()) SplitScreenChat();
    else PlainTextChat();
    InChat = false;
    GiveScreenBack(Sysop.chatSnapshot, col, row, fg, bg);
}

void DoorShell() {
    int col = ScreenWhereX(), row = ScreenWhereY();
    int fg = DoorForeground(), bg = DoorBackground();
    SaveScreen(1, 1, kScreenCols, kScreenRows, Sysop.shellSnapshot);
    DoorSetColor(14, 0);
    DoorWriteLn("");
    DoorWriteLn("Your sysop has dropped to DOS.....");

    const char* notice = "Type EXIT to return to the door.....\r\n";
    ScreenSetAttr(7);
    ScreenClearWindow();
    LocalInterpret(notice);
    TermShow();
    // Alt+D on the watcher's keyboard runs the shell there, as the watcher's
    // user; the door waits for its end as it waits for a local shell.
    if (LastKeyFromWatcher() && ConsoleStartShell()) {
        while (ConsoleShellRunning()) {
            DoorCheckSignals();
            DoorPollInputs(false, false, 1000);
        }
    } else {
        ShellOnTerminal(notice);
    }
    // The shell is a process of its own: a "cd" there leaves the door's
    // directory as it was, so there is nothing to change back.

    RestoreScreen(1, 1, kScreenCols, kScreenRows, Sysop.shellSnapshot);
    ScreenGotoXY(col, row);
    TermRedrawAll();
    GiveScreenBack(Sysop.shellSnapshot, col, row, fg, bg);
}
