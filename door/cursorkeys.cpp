#include "door/cursorkeys.h"

#include "platform/terminal.h"

namespace {

enum class Phase : uint8_t {
    kGround,
    kEscape,    // after ESC
    kSequence,  // after ESC [ or ESC O, until the final byte
};

struct Tracker {
    Phase phase = Phase::kGround;
    uint8_t length = 0;  // parameter bytes so far
};

struct CursorKeysState {
    Tracker ends[2];
};

CursorKeysState CursorKeys;

// Longer than any key's sequence; past it the bytes are keys again.
constexpr uint8_t kLongestParameters = 16;

uint8_t ArrowOf(uint8_t final) {
    switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    default: return 0;
    }
}

TrackedKey Ground(Tracker& t, uint8_t byte) {
    t = Tracker{};
    if (byte != 27) return {false, 0};
    t.phase = Phase::kEscape;
    return {true, 0};
}

}  // namespace

TrackedKey TrackKeyByte(KeyEnd end, uint8_t byte) {
    Tracker& t = CursorKeys.ends[end == KeyEnd::kLocal ? 0 : 1];
    switch (t.phase) {
    case Phase::kGround: break;
    case Phase::kEscape:
        if (byte == '[' || byte == 'O') {
            t.phase = Phase::kSequence;
            return {true, 0};
        }
        break;  // the ESC was a lone one; this byte stands for itself
    case Phase::kSequence:
        if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
            if (++t.length > kLongestParameters) t = Tracker{};
            return {true, 0};
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            t = Tracker{};
            return {true, ArrowOf(byte)};
        }
        break;  // a control byte cuts the sequence short and stands for itself
    }
    return Ground(t, byte);
}

void ForgetKeySequence(KeyEnd end) { CursorKeys.ends[end == KeyEnd::kLocal ? 0 : 1] = Tracker{}; }

void CursorKeysReset() { CursorKeys = CursorKeysState{}; }
