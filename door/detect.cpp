/*
 * Finds out what the caller's terminal can do by writing queries and reading reply bytes until the
 * wanted answer is in or its wait runs out. Both checks work on one shared answer record: the RIP
 * check asks both questions and may return with the second still open, and the ANSI check then
 * reads on from there.
 */
#include "door/detect.h"

#include <string>

#include "door/answers.h"
#include "door/caller.h"
#include "door/link.h"
#include "door/output.h"
#include "door/wait.h"
#include "platform/clock.h"

namespace {

// Each query is followed by backspaces and blanks that erase it on a
// terminal that shows it.
constexpr char kRipQuery[] = "\x1b[!\b \b\b \b\b \b";
constexpr char kCursorQuery[] = "\x1b[6n\b \b\b \b\b \b\b \b";

struct DetectState {
    TerminalAnswers answers;
};

DetectState Detect;

// Ticks to wait: 108 below 2400 baud, 54 otherwise.
int AnswerWaitTicks() { return CallerInfo.BaudRate < 2400 ? 6 * 18 : 3 * 18; }

void ThrowAwayInput() {
    while (LinkCarrier() && LinkCharReady()) LinkFlushInput();
}

void ReadAnswers(bool (*enough)(const TerminalAnswers&)) {
    TerminalAnswers& a = Detect.answers;
    while (!enough(a)) {
        if (WaitSerialCharReady(AnswersDeadline(a)))
            AnswersByte(a, static_cast<uint8_t>(LinkReadChar()), MonotonicMs());
        else
            AnswersTimeout(a, MonotonicMs());
    }
}

bool AllRead(const TerminalAnswers& a) { return a.step == AnswerStep::kIdle; }

}  // namespace

bool DoorDetectRip() {
    if (!CallerIsRemote()) return false;
    ThrowAwayInput();
    DoorWrite(std::string(kRipQuery) + kCursorQuery);
    AnswersAskBoth(Detect.answers, MonotonicMs(), AnswerWaitTicks());
    ReadAnswers(AnswersRipRead);
    return Detect.answers.rip;
}

bool DoorDetectAnsi() {
    if (!CallerIsRemote()) return true;
    // Only with no answer outstanding: flushing in mid-answer would lose the reply the record
    // still waits for.
    if (AllRead(Detect.answers)) {
        ThrowAwayInput();
        DoorWrite(kCursorQuery);
        AnswersAskCursor(Detect.answers, MonotonicMs(), AnswerWaitTicks());
    }
    ReadAnswers(AllRead);
    return Detect.answers.ansi;
}
