// Common ground of the fuzz targets: every input starts from the door's and
// the game's initial state, in a scratch directory of its own, with a caller
// who types one key each time the game waits and waits that take no time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fatal.h"

// Prints what broke and aborts, so the fuzzer (or the replay driver) keeps
// the input that did it.
[[noreturn]] void FuzzFail(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : FuzzFail(#cond, __FILE__, __LINE__))

// Back to the initial state: CallerInfo, Game, the screen model (window rows
// 1-23), the console, the jackpot bookkeeping, the link, the random state
// (0), the termination lines, fake waits. The scratch directory is emptied
// and made the current directory.
void FuzzResetAll();

// A private directory made on first use and removed when the program ends;
// ends in "/".
const std::string& FuzzScratchDir();
void FuzzWriteFile(const std::string& path, std::string_view bytes);

// The caller's keys: typed one at a time, each when the game blocks for
// input. Once all are read the caller hangs up, which ends the next key wait
// with ProgramEnd{0}.
void FuzzCallerStart(std::string_view keys);
void FuzzCallerStop();

// Runs `body`; the ProgramEnd it ended with, if any.
template <class F>
std::optional<ProgramEnd> FuzzRun(F body) {
    try {
        body();
    } catch (const ProgramEnd& end) {
        return end;
    }
    return std::nullopt;
}

// The screen model's invariants: the window inside the screen, the cursor
// inside the window.
void FuzzCheckScreen();

// Reads input bytes front to back; past the end every read gives 0.
struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(data), size}; }
};
