/*
 * Paints the two status rows cell by cell and, with every drawing, a one-row version kept apart
 * for short terminals. StatusHelp picks the view; the drawing then shows the screen and stamps the
 * time, and the refresh counts its one-second pause from that stamp, whichever call drew last. An
 * ordinary drawing overwrites without clearing, so a change of view needs a full one.
 */
#include "door/status.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "door/caller.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/terminal.h"

bool StatusHelp = false;

namespace {

struct StatusState {
    // Half of INT64_MIN lets the first refresh draw at once while "now minus drawnAt" still fits
    // in 64 bits; INT64_MIN itself would overflow there.
    int64_t drawnAt = INT64_MIN / 2;  // monotonic milliseconds of the last drawing
};
StatusState Status;

constexpr uint8_t kStatusAttr = 0x70;

// Writes within the status rows (row 1 is screen row 24), cut at column 80
// so a long name never wraps or scrolls the two rows.
void PutStatusText(int col, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c < 1) continue;
        if (c > kScreenCols) break;
        ScreenSetCell(c, 23 + row, {static_cast<uint8_t>(text[i]), kStatusAttr});
    }
}

// The fixed width matters because a refresh does not clear: when 100 falls to 99, the leading
// blank overwrites the old hundreds digit.
std::string Right3(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    return buf;
}

void DrawHelpView() {
    PutStatusText(2, 1, "[F6] Take 5 Minutes");
    PutStatusText(30, 1, "[ALT]+[D] Drop To DOS");
    PutStatusText(65, 1, "[F9] Quit Door");
    PutStatusText(2, 2, "[F7] Give 5 Minutes");
    PutStatusText(30, 2, "[F10] Chat Mode");
}

void DrawCallerView() {
    const CallerInfoRecord& ci = CallerInfo;
    PutStatusText(2, 1, ci.UserName + " ");
    // Centred near column 40: a title of 10 characters starts at column 35. From 80 characters on
    // the start is 0 or less, and PutStatusText drops what lies left of column 1.
    PutStatusText(40 - static_cast<int>(ci.ProgramTitle.size()) / 2, 1, ci.ProgramTitle);
    PutStatusText(66, 1, "Time On  : " + Right3(ElapsedMinutes()));
    PutStatusText(2, 2, "Security Level: " + std::to_string(ci.SecurityLevel));
    PutStatusText(33, 2, "[HOME] For Help");
    std::string connection = CallerIsRemote() ? "(" + std::to_string(ci.BaudRate) + ")" : "(LOCAL)";
    PutStatusText(55 - static_cast<int>(connection.size()) / 2, 2, connection);
    PutStatusText(66, 2, "Time Left :" + Right3(TimeLeft()));
}

// The same facts in one row, for a sysop's terminal of fewer than 25 rows,
// right-aligned; the name gives way first.
std::string FoldedCallerView() {
    const CallerInfoRecord& ci = CallerInfo;
    std::string connection = CallerIsRemote() ? "(" + std::to_string(ci.BaudRate) + ")" : "(LOCAL)";
    std::string facts = "Security: " + std::to_string(ci.SecurityLevel) + "  " + connection +
                        "  Time On:" + Right3(ElapsedMinutes()) + "  Time Left:" + Right3(TimeLeft()) + " ";
    // With 80 columns and facts of 60 characters, nameEnd is 20: a leading blank and up to 17
    // characters of the name, then at least two blanks before the facts. Capping the facts at two
    // less than the width keeps nameEnd at 2 or more, so the subtraction below cannot wrap round.
    size_t nameEnd = kScreenCols - std::min<size_t>(facts.size(), kScreenCols - 2);
    std::string row = (" " + ci.UserName).substr(0, nameEnd - 2);
    row.resize(nameEnd, ' ');
    return row + facts;
}

// Writes the whole row, blanks after the text, so a shorter text leaves no remains and an empty
// one erases the row.
void WriteFoldedRow(const std::string& text, uint8_t attr) {
    for (int col = 1; col <= kScreenCols; ++col) {
        uint8_t ch = col <= static_cast<int>(text.size()) ? static_cast<uint8_t>(text[col - 1]) : ' ';
        ScreenSetFoldedStatus(col, {ch, attr});
    }
}

void DrawFoldedView() {
    WriteFoldedRow(StatusHelp ? " [F6] Take 5  [F7] Give 5  [F9] Quit  [F10] Chat Mode  [ALT]+[D] Drop To DOS"
                              : FoldedCallerView(),
                   kStatusAttr);
}

}  // namespace

void DoorStatusLine(bool full) {
    if (full)
        for (int row = 24; row <= 25; ++row)
            for (int col = 1; col <= kScreenCols; ++col) ScreenSetCell(col, row, {' ', kStatusAttr});
    if (StatusHelp) DrawHelpView();
    else DrawCallerView();
    DrawFoldedView();
    TermShow();
    Status.drawnAt = MonotonicMs();
}

void DoorStatusLineRefresh() {
    if (MonotonicMs() - Status.drawnAt >= 1000) DoorStatusLine(false);
}

void DoorStatusLineReset() {
    StatusHelp = false;
    Status = StatusState{};
}

void DoorEraseFoldedStatus() { WriteFoldedRow("", 7); }
