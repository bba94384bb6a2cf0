// Common ground of the Keno tests: a fresh game state on the local screen
// model, waits that take no real time, and a remote caller who types each
// scripted key only once the game waits for one.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"

namespace keno_test {

// The caller's keys: `keys` are typed one at a time, each when the game
// blocks waiting for input; TypeAhead lands at once. When everything is
// read the caller hangs up, which ends a key wait with ProgramEnd{0}.
void PacedCallerStart(const std::string& keys);
void PacedCallerTypeAhead(const std::string& keys);
// Bytes sent to the caller since the start or the last take.
std::string PacedCallerTakeSent();
void PacedCallerStop();
// A cell of the local screen as it was when the caller hung up.
ScreenCell CellAtHangUp(int col, int row);

// Game time in milliseconds: only waits move it.
int64_t FakeNowMs();

class KenoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh game on a fresh screen, for each case of a table.
    void ResetGame();

    static ScreenCell At(int col, int row) { return ScreenCellAt(col, row); }
    static int Fg(int col, int row) { return ScreenCellAt(col, row).attr & 0x0F; }
    static int Bg(int col, int row) { return ScreenCellAt(col, row).attr >> 4; }
    // The characters of a stretch of one row of the local screen.
    static std::string TextAt(int col, int row, int length);
    // Runs `body`; true when it ended the program with `code`.
    template <class F>
    static bool EndsWith(int code, F body);

    std::string dir;
};

}  // namespace keno_test

#include "platform/fatal.h"

template <class F>
bool keno_test::KenoTest::EndsWith(int code, F body) {
    try {
        body();
    } catch (const ProgramEnd& end) {
        return end.code == code;
    }
    return false;
}
