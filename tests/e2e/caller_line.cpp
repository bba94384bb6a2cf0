/*
 * Plays a scripted caller against the door: received bytes go to a screen, and the queries found
 * among them put answers and typed keys into one queue of timed bytes, which Due empties as their
 * time comes. Time enters only through `now`, so nothing here sleeps.
 */
#include "tests/e2e/caller_line.h"

#include <algorithm>

namespace e2e {

namespace {
constexpr std::string_view kRipQuery = "\x1b[!";
constexpr std::string_view kCursorQuery = "\x1b[6n";
}  // namespace

CallerLine::CallerLine(const LineKind& k) : kind(k), screen(25, 80, k.mode) { screen.answerQueries = false; }

void CallerLine::Queue(std::string_view bytes, double at) {
    double gap = kind.bytesPerSecond > 0 ? 1.0 / kind.bytesPerSecond : 0;
    for (char c : bytes) {
        // A byte leaves no earlier than asked and at least one gap after the byte before it, about
        // 4.2 ms at 240 bytes a second. Times never decrease, so Due can stop at the first byte
        // not yet due.
        lastOut_ = std::max(at, lastOut_ + gap);
        out_.emplace_back(lastOut_, c);
    }
}

void CallerLine::Answer(std::string_view answer, double at) {
    at += kind.answerDelayMs / 1000.0;
    if (kind.splitMs <= 0) {
        Queue(answer, at);
        return;
    }
    size_t half = answer.size() / 2;
    Queue(answer.substr(0, half), at);
    Queue(answer.substr(half), lastOut_ + kind.splitMs / 1000.0);
}

void CallerLine::Receive(std::string_view bytes, double now) {
    raw += bytes;
    if (kind.echoes) Queue(bytes, now);
    // The queries are looked for in everything received so far, so one cut
    // between two reads is found too.
    for (;;) {
        size_t rip = raw.find(kRipQuery, scanned_), cursor = raw.find(kCursorQuery, scanned_);
        size_t at = std::min(rip, cursor);
        if (at == std::string::npos) break;
        bool isRip = at == rip;
        size_t end = at + (isRip ? kRipQuery.size() : kCursorQuery.size());
        // Shows the bytes only up to the query's end, so the cursor reported is the one at the
        // query, even if more text came in the same read.
        screen.Feed(std::string_view(raw).substr(shown_, end - shown_));
        shown_ = scanned_ = end;
        if (firstQueryAt < 0) {
            firstQueryAt = now;
            Queue(kind.typedBefore, now);
        }
        if (isRip) {
            if (kind.answersRip) Answer(kRipAnswer, now);
            Queue(kind.typedBetween, lastOut_);
            continue;
        }
        cursorQueryAt = now;
        if (kind.answersCursor)
            Answer("\x1b[" + std::to_string(screen.CursorRow()) + ";" + std::to_string(screen.CursorCol()) + "R", now);
        Queue(kind.typedAfter, std::max(now, lastOut_));
        if (kind.floodMs > 0) floodNext_ = lastOut_ + kind.floodMs / 1000.0;
    }
    // A query may be cut at the end: its beginning waits for the rest.
    size_t held = 0;
    // Finds the longest tail that could begin either query: after ESC[6 three bytes stay unshown
    // and unsearched until more arrives.
    for (std::string_view query : {kRipQuery, kCursorQuery})
        for (size_t n = std::min(query.size() - 1, raw.size() - scanned_); n > held; --n)
            if (raw.compare(raw.size() - n, n, query.substr(0, n)) == 0) {
                held = n;
                break;
            }
    scanned_ = raw.size() - held;
    screen.Feed(std::string_view(raw).substr(shown_, scanned_ - shown_));
    shown_ = scanned_;
}

std::string CallerLine::Step(const std::string& received, double now) {
    if (received.size() > raw.size()) Receive(std::string_view(received).substr(raw.size()), now);
    return Due(now);
}

std::string CallerLine::Due(double now) {
    // Repeats follow their own schedule, not `now`, so a late call catches up on those it missed.
    while (floodNext_ >= 0 && floodNext_ <= now && !kind.typedAfter.empty()) {
        Queue(kind.typedAfter.substr(kind.typedAfter.size() - 1), floodNext_);
        floodNext_ += kind.floodMs / 1000.0;
    }
    std::string due;
    while (!out_.empty() && out_.front().first <= now) {
        due += out_.front().second;
        out_.pop_front();
    }
    return due;
}

}  // namespace e2e
