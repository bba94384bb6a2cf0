/*
 * Carries the game's cursor moves, colours, key prompts, waits and text paging to the door kit.
 * Game.RipMode picks the route for cursor and colour, and the other drawing helpers go through
 * those two functions to follow it. Key prompts end in AskKey, and timed waits go through the
 * function table that Prompts points to. ShowTextFile combines these with the shared text file
 * calls, and it sets Game.SharingMode, which the file opening depends on.
 */
#include "game/prompts.h"

#include <algorithm>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/input.h"
#include "door/output.h"
#include "door/wait.h"
#include "game/state.h"
#include "game/text.h"
#include "game/textfile.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace {

// PC colour 0..7 to its ANSI colour index.
constexpr int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every DoorWrite has shown the local screen already, so the sysop sees
// what the wait is about.
void HostSleep(int ms) { DoorSleep(ms); }

void HostWaitInput(int ms) { DoorWaitInput(ms); }

const GameWaitOps kHostWaitOps{MonotonicMs, HostSleep, HostWaitInput};

struct PromptState {
    const GameWaitOps* wait = &kHostWaitOps;
};

PromptState Prompts;

// Only ANSI-BBS terminals clear on a form feed (an xterm moves down a line),
// so a page break of a text file reaches an ANSI caller as the clear every
// terminal shows alike.
std::string WithPageBreaksCleared(std::string line) {
    if (!CallerInfo.AnsiEnabled) return line;
    // The search resumes behind the inserted sequence, so replaced text is not scanned again and
    // several form feeds in one line are each handled.
    for (size_t at = line.find('\x0c'); at != std::string::npos; at = line.find('\x0c', at + kAnsiClear.size()))
        line.replace(at, 1, kAnsiClear);
    return line;
}

}  // namespace

// Just the pointer is kept, so the table must stay alive until another one or nullptr is set.
void SetGameWaitOps(const GameWaitOps* ops) { Prompts.wait = ops ? ops : &kHostWaitOps; }

void GameGotoXY(int col, int row) {
    if (Game.RipMode)
        DoorWrite("\x1b[" + NumberText(row) + ";" + NumberText(col) + "H");
    else
        DoorGotoXY(col, row);
}

// A background of 8 or more turns into blink, and a foreground of 8 or more into the bold
// attribute. Foreground 14 on background 1 gives ESC[0;1;33;44m.
std::string RipColorSequence(int foreground, int background) {
    std::string seq = "\x1b[";
    seq += background >= 8 ? "5;" : "0;";
    seq += foreground >= 8 ? "1;" : "2;";
    // Masking with 15 before the remainder keeps the table index within 0 to 7, even for a
    // negative colour.
    seq += NumberText(30 + kAnsiIndex[(foreground & 15) % 8]) + ";";
    seq += NumberText(40 + kAnsiIndex[(background & 15) % 8]) + "m";
    return seq;
}

void GameSetColor(int foreground, int background) {
    if (Game.RipMode)
        DoorWrite(RipColorSequence(foreground, background));
    else
        DoorSetColor(foreground, background);
}

// The cursor is left behind the text and the colour stays set, so a following DoorWrite carries on
// from there.
void ShowAt(int col, int row, int foreground, int background, std::string_view text) {
    GameGotoXY(col, row);
    GameSetColor(foreground, background);
    DoorWrite(text);
}

void FlushKeys() { DoorDiscardKeys(); }

// `accepted` must hold capitals, because the key is upper-cased before the search; an empty set
// would never return. The flush runs again after each rejected key, so keys typed quickly behind a
// wrong one are lost too.
char AskKey(std::string_view accepted) {
    for (;;) {
        FlushKeys();
        int key = DoorReadKey();
        char c = UpperCase(std::string(1, static_cast<char>(key)))[0];
        if (accepted.find(c) != std::string_view::npos) return c;
    }
}

bool AskYesNo(std::string_view prompt, int col, int row, int promptColour, int keyColour, int background) {
    GameSetColor(promptColour, background);
    GameGotoXY(col, row);
    DoorWrite(std::string(prompt) + " [");
    GameSetColor(keyColour, background);
    DoorWrite("Y");
    GameSetColor(promptColour, background);
    DoorWrite("]es / [");
    GameSetColor(keyColour, background);
    DoorWrite("N");
    GameSetColor(promptColour, background);
    DoorWrite("]o   ");
    return AskKey("YN") == 'Y';
}

char AskContinue() {
    // The colours are saved and put back so that the prompt's own do not spill into the next page
    // of a file being shown.
    int foreground = DoorForeground();
    int background = DoorBackground();
    const char* parts[] = {"[", "C", "]ontinue, [", "S", "]top, [", "N", "]onstop"};
    // Odd entries are the key letters, shown in 15; the text around them is shown in 14.
    for (int i = 0; i < 7; ++i) {
        GameSetColor(i % 2 ? 15 : 14, 0);
        DoorWrite(parts[i]);
    }
    GameSetColor(foreground, background);
    char answer = AskKey("\rCNS");
    DoorWriteLn("");
    return answer == '\r' ? 'C' : answer;
}

void WaitMs(uint16_t ms) {
    if (ms > 0) Prompts.wait->sleep(ms);
}

void WaitMsOrKey(int16_t ms) {
    FlushKeys();
    if (ms < 1) return;
    // The deadline is fixed once and the remainder worked out afresh each round, so an early
    // return from waitInput does not stretch the wait. 250 ms with no input takes steps of about
    // 100, 100 and 50.
    int64_t end = Prompts.wait->now() + ms;
    for (;;) {
        if (DoorKeyPressed()) return;
        int64_t left = end - Prompts.wait->now();
        if (left <= 0) return;
        // Short steps, so the key test above runs often enough to cut the wait.
        Prompts.wait->waitInput(static_cast<int>(std::min<int64_t>(left, 100)));
    }
}

void ShowTextFile(const std::string& name, int16_t linesPerPage) {
    DoorClearScreen();
    // The counter is the number of the next line on the page: with 23 lines per page it reaches 24
    // after the 23rd line, and the prompt comes.
    int counter = 1;
    int perPage = linesPerPage;
    // SharedOpenRead opens read-only in mode 64; in another mode it asks for write access too,
    // which a read-only file would refuse.
    Game.SharingMode = 64;
    if (!FileExists(name)) {
        AskContinue();
        return;
    }
    SharedTextFile f;
    SharedAssign(f, name);
    IoCheck(SharedOpenRead(f));
    bool stopped = false;
    while (!SharedEof(f)) {
        std::string line;
        SharedReadLine(f, line);  // a damaged line shows what could be read
        DoorWriteLn(WithPageBreaksCleared(line));
        ++counter;
        if (counter > perPage) {
            char answer = AskContinue();
            if (answer == 'S') {
                stopped = true;
                break;
            }
            // Nonstop is a very long page, so the prompt would come back after another 9999 lines.
            if (answer == 'N') perPage = 9999;
            DoorClearScreen();
            counter = 1;
        }
    }
    IoCheck(SharedClose(f));
    if (!stopped) Game.SharingMode = 2;
}

std::string WithCommas(int32_t value) {
    std::string digits = NumberText(value);
    // The sign stays in front of the digits it belongs to.
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // Works from the right, so a comma put in does not shift the places still to come. "1234567"
    // has pos 5, giving "1234,567", then pos 2, giving "1,234,567"; three digits start at pos 1
    // and get none.
    for (int pos = static_cast<int>(digits.size()) - 2; pos > 1; pos -= 3) digits.insert(static_cast<size_t>(pos - 1), ",");
    return sign + digits;
}

// 11, 12 and 13 fall through to "th"; a day outside 1 to 31 gives an empty suffix.
std::string OrdinalSuffix(int16_t day) {
    switch (day) {
    case 1: case 21: case 31: return "st";
    case 2: case 22: return "nd";
    case 3: case 23: return "rd";
    default: return day >= 4 && day <= 30 ? "th" : "";
    }
}

void ShowErrorBox(std::string_view message) {
    GameSetColor(15, 0);
    DoorClearScreen();
    DoorBell();
    const std::string left(1, '\xDE'), right(1, '\xDD');
    // 20 + 13 + 21 characters fill the same 54 columns as the rows below; a message longer than
    // that keeps its middle part.
    ShowAt(13, 9, 14, 4, left + Repeat('\xDF', 20) + "   ERROR!!!  " + Repeat('\xDF', 21) + right);
    ShowAt(13, 10, 14, 4, left + Repeat(' ', 54) + right);
    ShowAt(13, 11, 14, 4, left + Centre(message, 54) + right);
    ShowAt(13, 12, 14, 4, left + Repeat(' ', 54) + right);
    ShowAt(13, 13, 14, 4, left + "         PLEASE INFORM THE SYSOP OF THIS ERROR        " + right);
    ShowAt(13, 14, 14, 4, left + Repeat('\xDC', 54) + right);
    // Keys do not shorten this pause, so the box stays up for two seconds before the program ends.
    WaitMs(2000);
    ShowReturningLine();
    EndProgram(2);
}

void ShowReturningLine() {
    GameSetColor(11, 0);
    GameGotoXY(1, 16);
    DoorWriteLn(Centre("Returning you to " + CallerInfo.BbsName, 79));
    GameGotoXY(1, 17);
}
