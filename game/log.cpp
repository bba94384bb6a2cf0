/*
 * Builds activity lines and adds them to the text file named in Game.LogFileName, which must be
 * set before the first write. WriteLog tests Game.LogEnabled, adds the stamp and passes one line
 * to WriteLogLines, which opens, writes, flushes and closes the file. Each step's code goes
 * through IoCheck, so the first failure stops the sequence.
 */
#include "game/log.h"

#include <vector>

#include "door/caller.h"
#include "game/dates.h"
#include "game/state.h"
#include "game/text.h"
#include "game/textfile.h"
#include "platform/clock.h"

namespace {

std::string TwoDigits(int n) { return RightJustify(NumberText(n), 2, '0'); }

// Opens the log for adding: appended to when it exists, created otherwise.
void OpenLog(SharedTextFile& f) {
    SharedAssign(f, Game.LogFileName);
    int code = SharedAppend(f);
    // Creation is tried for code 2 alone, because SharedCreate truncates: after another failure it
    // could wipe an existing log.
    if (code == 2) code = SharedCreate(f);
    IoCheck(code);
}

}  // namespace

void WriteLogLines(const std::vector<std::string>& lines) {
    SharedTextFile f;
    OpenLog(f);
    for (const std::string& line : lines) IoCheck(SharedWriteLn(f, line));
    IoCheck(SharedFlush(f));
    IoCheck(SharedClose(f));
}

void WriteLog(bool stamped, std::string_view message) {
    if (!Game.LogEnabled) return;
    std::string line = stamped ? DateText() + " " + TimeText() + " " + std::string(message) : std::string(message);
    WriteLogLines({line});
}

// Afternoon hours are padded to two places and morning hours are not: 9:05:03 gives "9:05:03 a.m."
// and 21:05:03 gives " 9:05:03 p.m.".
std::string TimeTextAt(int hour, int minute, int second) {
    std::string rest = ":" + TwoDigits(minute) + ":" + TwoDigits(second);
    if (hour == 0) return "24" + rest + " a.m.";
    if (hour < 12) return NumberText(hour) + rest + " a.m.";
    if (hour == 12) return "12" + rest + " p.m.";
    return RightJustify(NumberText(hour - 12), 2) + rest + " p.m.";
}

std::string TimeText() {
    LocalDateTime now = NowLocal();
    return TimeTextAt(now.hour, now.minute, now.second);
}

// A blank alone starts a new word, so "SMITH-JONES" becomes "Smith-jones". Digits leave the word
// start pending, so "3rd" becomes "3Rd".
std::string ProperCase(std::string_view text) {
    std::string out = LowerCase(text);
    bool wordStart = true;
    for (char& c : out) {
        if (c == ' ') {
            wordStart = true;
        } else if (c >= 'a' && c <= 'z' && wordStart) {
            c = static_cast<char>(c - 'a' + 'A');
            wordStart = false;
        }
    }
    return out;
}

std::string UserLogLine(std::string_view rest) {
    return "User " + ProperCase(CallerInfo.UserName) + " " + std::string(rest);
}
