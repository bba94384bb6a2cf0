// A caller's terminal and line as the door's terminal test meets them,
// scripted: which of the two queries the terminal answers (the RIPscrip
// query ESC[! with "RIPSCRIP015400", the cursor-position query ESC[6n with
// ESC[row;colR of its own cursor), whether the line echoes what the door
// sends, how late and how fast the caller's bytes travel, answers cut in two,
// and keys the caller types. Answers go in the order the queries arrive, as
// terminals answer. The terminal shows what it receives on its own screen.
//
//   e2e::CallerLine line({.name = "RIPscrip terminal", .answersRip = true});
//   line.Receive(bytesFromTheDoor, now);    // now: seconds of any steady clock
//   send(line.Due(now));                    // what is due back by now
//   send(line.Step(program.callerRaw, now)); // the same, for all received so far
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "tests/e2e/screen.h"

namespace e2e {

struct LineKind {
    const char* name = "";
    bool answersRip = false;     // a RIPscrip terminal
    bool answersCursor = true;   // an ANSI terminal
    bool echoes = false;         // every byte the door sends comes back
    int answerDelayMs = 0;       // each answer leaves this long after its query arrived
    int bytesPerSecond = 0;      // the caller's bytes leave at this rate (240: 2400 bit/s); 0: at once
    int splitMs = 0;             // each answer goes in two halves this far apart
    std::string typedBefore;     // typed as the first query arrives, ahead of any answer
    std::string typedBetween;    // typed right behind the RIPscrip answer
    std::string typedAfter;      // typed right behind the last answer (the cursor query's)
    int floodMs = 0;             // then its last key again and again, every floodMs
    ScreenMode mode = ScreenMode::kAnsiBbs;
};

inline constexpr std::string_view kRipAnswer = "RIPSCRIP015400";

struct CallerLine {
    explicit CallerLine(const LineKind& kind);

    // Bytes from the door, in order, arriving at `now`: shown, echoed, answered.
    void Receive(std::string_view bytes, double now);
    // The bytes due to go to the door by `now`.
    std::string Due(double now);
    // Both at once: what is new at the end of `received` (everything the door
    // sent so far) arrived at `now`; returns what is due back.
    std::string Step(const std::string& received, double now);

    LineKind kind;
    Screen screen;
    std::string raw;           // every byte received
    double firstQueryAt = -1;  // when the RIPscrip query arrived
    double cursorQueryAt = -1; // when the cursor-position query arrived

private:
    void Queue(std::string_view bytes, double at);
    void Answer(std::string_view answer, double at);
    std::deque<std::pair<double, char>> out_;
    double lastOut_ = 0;
    size_t shown_ = 0;      // raw fed to the screen up to here
    size_t scanned_ = 0;    // raw searched for queries up to here
    double floodNext_ = -1;
};

}  // namespace e2e
