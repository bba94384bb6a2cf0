// The cursor keys in the bytes a terminal sends. An arrow is ESC [ letter or
// ESC O letter (with parameters for a modified one: ESC [ 1 ; 5 C), and a
// slow or laggy line may space those bytes by any time. Every key read from
// either end passes through that end's tracker, so a byte is known to belong
// to a sequence however long after its ESC it comes, even when a flush of
// type-ahead threw the first bytes away. No time limit ends a sequence: a
// lone ESC stays open only until the next byte that is not [ or O.
#pragma once
#include <cstdint>

// The local keyboard's keys come decoded, but a sequence spaced past the
// decoder's short wait for it arrives there byte by byte as well.
enum class KeyEnd : uint8_t { kLocal, kCaller };

struct TrackedKey {
    bool inSequence;  // an ESC, or a later byte of an escape sequence
    uint8_t arrow;    // on an arrow's last byte: kScanUp, kScanDown, kScanLeft or kScanRight; else 0
};

// Feeds one key byte read from `end`.
TrackedKey TrackKeyByte(KeyEnd end, uint8_t byte);
// A whole extended key came from `end`: no sequence is open there any more.
void ForgetKeySequence(KeyEnd end);
// Both ends back to no sequence (tests).
void CursorKeysReset();
