#include "keno/random.h"

#include <sys/random.h>

#include <cerrno>

#include "door/options.h"
#include "platform/fatal.h"

namespace {

struct RandomSource {
    uint32_t state = 0;
    bool seeded = false;
};

RandomSource Random;

// A fixed start would let a caller replay the same keys and win the same
// draws, so the state comes from the host unless a seed is asked for.
uint32_t HostRandom() {
    uint32_t value = 0;
    ssize_t got;
    do got = getrandom(&value, sizeof value, 0);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof value)) RunTimeErrorFromErrno(errno, 100);
    return value;
}

uint32_t StartingState() {
    // The command line's check refuses a seed that is not a number.
    uint32_t seed = 0;
    return DoorNumberOption("seed", seed) ? seed : HostRandom();
}

}  // namespace

uint16_t RandomDraw(uint16_t k) {
    if (!Random.seeded) SetRandomState(StartingState());
    Random.state = Random.state * 134775813u + 1u;
    if (k == 0) return 0;
    return static_cast<uint16_t>((Random.state >> 16) % k);
}

void DrawDistinctNumbers(bool (&set)[81], int count) {
    for (bool& in : set) in = false;
    for (int drawn = 0; drawn < count;) {
        int n = RandomDraw(80) + 1;
        if (set[n]) continue;
        set[n] = true;
        ++drawn;
    }
}

uint32_t RandomState() { return Random.state; }

void SetRandomState(uint32_t state) {
    Random.state = state;
    Random.seeded = true;
}
