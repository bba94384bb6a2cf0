/*
 * Steps through the answers as a small state machine whose whole state is the TerminalAnswers the
 * caller passes in. One of the two Ask functions resets it; after that the caller waits until
 * AnswersDeadline and reports either a byte or a timeout, until the step is kIdle. Time enters
 * only as the `now` arguments, which must come from one clock that does not run backwards.
 */
#include "door/answers.h"

#include <algorithm>

namespace {

constexpr uint8_t kEscByte = 27;
constexpr char kRipAnswer[] = "RIPSCRIP";  // then the version in six digits
constexpr int kRipAnswerLength = 14;
constexpr int64_t kSwallowCapMs = 2000;

// 18 * 10000 / 182 gives 989 ms, the "quiet second" of the header.
int64_t QuietMs() { return TicksMs(18); }

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

void WaitForFirstByte(TerminalAnswers& a, AnswerStep step, int64_t now) {
    a.step = step;
    a.waitFrom = now;
}

void BeginAnswer(TerminalAnswers& a, AnswerStep step, int64_t now) {
    a.step = step;
    a.answerFrom = now;
    // The byte that opened the answer is already consumed and counts as the first in shape.
    a.shape = 1;
}

// "RIPSCRIP" and six digits; the "R" is byte 1.
bool RipAnswerGoesOn(int at, uint8_t b) {
    // `at` is the index of the byte now due: 0 to 7 are the letters, 8 to 13 the digits.
    return at < 8 ? b == static_cast<uint8_t>(kRipAnswer[at]) : IsDigit(b);
}

// ESC [ digits ; digits R, the ESC being byte 1. Shape counts: 2 after "[",
// 3 in the row, 4 after ";", 5 in the column; 0 returned for a misfit, 6 at
// the R.
int8_t CursorReportStep(int8_t shape, uint8_t b) {
    // ESC [ 2 4 ; 8 0 R runs through 1, 2, 3, 3, 4, 5, 5, 6. An empty row or column is a misfit.
    switch (shape) {
    case 1: return b == '[' ? 2 : 0;
    case 2: return IsDigit(b) ? 3 : 0;
    case 3: return IsDigit(b) ? 3 : b == ';' ? 4 : 0;
    case 4: return IsDigit(b) ? 5 : 0;
    case 5: return IsDigit(b) ? 5 : b == 'R' ? 6 : 0;
    default: return 0;
    }
}

void RipAnswerByte(TerminalAnswers& a, uint8_t b, int64_t now) {
    // Tested before the shape, so the cursor report is recognised even behind a cut-off or
    // misshapen RIPscrip answer.
    if (b == kEscByte) {
        a.ansi = true;
        BeginAnswer(a, AnswerStep::kCursorAnswer, now);
        return;
    }
    // After a misfit, only an ESC or the deadline ends this answer.
    if (a.shape < 0) return;
    if (!RipAnswerGoesOn(a.shape, b)) {
        a.shape = -1;
        return;
    }
    // The fourteenth byte moves on at once, without waiting for the quiet second.
    if (++a.shape == kRipAnswerLength) WaitForFirstByte(a, AnswerStep::kCursorFirst, now);
}

void CursorAnswerByte(TerminalAnswers& a, uint8_t b) {
    if (a.shape < 0) return;
    int8_t next = CursorReportStep(a.shape, b);
    if (next == 6) a.step = AnswerStep::kIdle;
    else a.shape = next == 0 ? -1 : next;
}

}  // namespace

int64_t TicksMs(int ticks) { return static_cast<int64_t>(ticks) * 10000 / 182; }

void AnswersAskBoth(TerminalAnswers& a, int64_t now, int waitTicks) {
    a = TerminalAnswers{};
    a.waitMs = TicksMs(waitTicks);
    WaitForFirstByte(a, AnswerStep::kRipFirst, now);
}

void AnswersAskCursor(TerminalAnswers& a, int64_t now, int waitTicks) {
    a = TerminalAnswers{};
    a.waitMs = TicksMs(waitTicks);
    WaitForFirstByte(a, AnswerStep::kCursorFirst, now);
}

int64_t AnswersDeadline(const TerminalAnswers& a) {
    switch (a.step) {
    case AnswerStep::kRipFirst:
    case AnswerStep::kCursorFirst: return a.waitFrom + a.waitMs;
    case AnswerStep::kRipAnswer:
    // Each byte pushes the quiet limit on, but the cap stays put: with an answer begun at 0 and a
    // byte at 1500, the deadline is 2000, not 2489.
    case AnswerStep::kCursorAnswer: return std::min(a.lastByte + QuietMs(), a.answerFrom + kSwallowCapMs);
    case AnswerStep::kIdle: break;
    }
    return a.lastByte;
}

void AnswersByte(TerminalAnswers& a, uint8_t b, int64_t now) {
    // Kept because lastByte is overwritten at once, while kCursorFirst needs the gap before this
    // byte.
    int64_t previous = a.lastByte;
    a.lastByte = now;
    switch (a.step) {
    case AnswerStep::kRipFirst:
        a.rip = b == 'R';
        if (a.rip) {
            BeginAnswer(a, AnswerStep::kRipAnswer, now);
        } else if (b == kEscByte) {
            a.ansi = true;
            BeginAnswer(a, AnswerStep::kCursorAnswer, now);
        } else {
            WaitForFirstByte(a, AnswerStep::kCursorFirst, now);
        }
        break;
    case AnswerStep::kRipAnswer: RipAnswerByte(a, b, now); break;
    case AnswerStep::kCursorFirst:
        if (b == kEscByte) {
            a.ansi = true;
            BeginAnswer(a, AnswerStep::kCursorAnswer, now);
        } else if (previous < 0 || now - previous >= QuietMs()) {
            a.step = AnswerStep::kIdle;
        }
        break;
    case AnswerStep::kCursorAnswer: CursorAnswerByte(a, b); break;
    case AnswerStep::kIdle: break;
    }
}

void AnswersTimeout(TerminalAnswers& a, int64_t now) {
    switch (a.step) {
    case AnswerStep::kRipFirst:
    // The cursor report gets a full wait of its own, and `rip` keeps what the first byte decided.
    case AnswerStep::kRipAnswer: WaitForFirstByte(a, AnswerStep::kCursorFirst, now); break;
    case AnswerStep::kCursorFirst:
    case AnswerStep::kCursorAnswer:
    case AnswerStep::kIdle: a.step = AnswerStep::kIdle; break;
    }
}

bool AnswersRipRead(const TerminalAnswers& a) {
    return a.step != AnswerStep::kRipFirst && a.step != AnswerStep::kRipAnswer;
}
