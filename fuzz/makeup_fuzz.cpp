// The caller's entry at the make-up days calendar. A header chooses today's
// day of this month (1 byte), the days already played (4 bytes, bit d-1 for
// day d) and the make-up days taken so far (1 byte); the rest is typed one
// key at a time.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "game/dates.h"
#include "game/state.h"
#include "platform/clock.h"
#include "players/makeup.h"
#include "players/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    FuzzBytes in{data, size};
    LocalDateTime now = NowLocal();
    int days = DaysInMonth(static_cast<int16_t>(now.year), static_cast<int16_t>(now.month));
    int today = 1 + in.Byte() % days;
    uint32_t played = 0;
    for (int i = 0; i < 4; ++i) played |= static_cast<uint32_t>(in.Byte()) << (8 * i);
    int16_t taken = static_cast<int8_t>(in.Byte());

    Game.TodayText = DateTextOf(now.year, now.month, today);
    Game.PlayDay = static_cast<int16_t>(today);
    Game.PlayedDaysCount = taken;
    Game.LeavePlay = Game.Done = Game.NoPlayToday = Game.BulletinsWritten = true;
    for (int d = 1; d <= 31; ++d) Player.Record.Days[d] = {4, static_cast<uint8_t>((played >> (d - 1)) & 1)};
    FuzzCallerStart(in.Rest());

    std::optional<ProgramEnd> end = FuzzRun([] { MakeUpDayCalendar(); });
    FuzzCallerStop();
    FuzzCheckScreen();
    if (end) {
        // Only the caller hanging up ends it.
        FUZZ_CHECK(!end->fault && end->code == 0);
        return 0;
    }
    if (Game.PlayDay == today && Game.LeavePlay && Game.Done && Game.PlayedDaysCount == taken) return 0;  // 99
    // A chosen day is one that may be played, and it counts.
    FUZZ_CHECK(Game.PlayDay >= 1 && Game.PlayDay <= today);
    FUZZ_CHECK(((played >> (Game.PlayDay - 1)) & 1) == 0);
    FUZZ_CHECK(MakeUpDayPlayable(Game.PlayDay));
    FUZZ_CHECK(Game.PlayedDaysCount == static_cast<int16_t>(taken + 1));
    FUZZ_CHECK(!Game.LeavePlay && !Game.Done && !Game.NoPlayToday && !Game.BulletinsWritten);
    return 0;
}
