// Reading the caller's terminal's answers to the two terminal queries, one
// byte at a time: what each answer says, where it ends, and until when to
// wait for the next byte. No input or output here (door/detect feeds it).
//
// The cursor-position query goes right behind the RIPscrip query, and
// terminals answer in the order they are asked, so the line brings
// [RIPscrip answer] [cursor report], with whatever the caller types among
// them. The outcome is that of asking each query alone and taking its answer
// by the first byte ("R" for RIPscrip, ESC for ANSI) within 3 s (6 s below
// 2400 bit/s), but a wait ends as soon as the bytes show how it comes out:
//   - the first byte after the RIPscrip query decides it; an ESC there is
//     already the cursor report (or an echo of the query, which an echoing
//     line turns into a yes for ANSI), so it begins the ANSI answer;
//   - a RIPscrip answer ends at its last byte ("RIPSCRIP" and six digits) or
//     at the ESC behind it;
//   - before the ANSI answer, what comes within a second of the byte before
//     (more of the RIPscrip answer, keys typed) is passed over, as the wait
//     after a RIPscrip answer and the flush before asking again would have
//     taken it; after a quiet second, a byte other than ESC is the answer;
//   - a complete cursor report (ESC [ digits ; digits R) ends at its R.
// An answer of any other shape is swallowed until a second passes without a
// byte, but never for more than two seconds.
#pragma once
#include <cstdint>

enum class AnswerStep : uint8_t {
    kIdle,           // nothing asked, or everything read
    kRipFirst,       // waiting for the first byte after the RIPscrip query
    kRipAnswer,      // inside the RIPscrip answer
    kCursorFirst,    // waiting for the first byte of the ANSI answer
    kCursorAnswer,   // inside the ANSI answer
};

struct TerminalAnswers {
    AnswerStep step = AnswerStep::kIdle;
    bool rip = false;
    bool ansi = false;
    int64_t waitMs = 0;       // the wait for a first byte
    int64_t waitFrom = 0;     // when that wait began
    int64_t answerFrom = 0;   // when the current answer began
    int64_t lastByte = -1;    // when the last byte came, -1 before any
    int8_t shape = 0;         // bytes of the answer in the expected shape, -1 once one was not
};

// Monotonic milliseconds of `ticks` ticks of the PC clock (18.2 a second).
int64_t TicksMs(int ticks);

// Both queries went out at `now`; `waitTicks` is the wait for each first byte.
void AnswersAskBoth(TerminalAnswers& a, int64_t now, int waitTicks);
// Only the cursor-position query went out at `now`.
void AnswersAskCursor(TerminalAnswers& a, int64_t now, int waitTicks);
// Until when the next byte is worth waiting for.
int64_t AnswersDeadline(const TerminalAnswers& a);
void AnswersByte(TerminalAnswers& a, uint8_t byte, int64_t now);
// Nothing came by the deadline.
void AnswersTimeout(TerminalAnswers& a, int64_t now);
// `rip` is final and its answer read.
bool AnswersRipRead(const TerminalAnswers& a);
