// Drawing for the setup program: boxes, positioned and centred text, whole
// screen snapshots, and the form and its pick list, all into the screen
// model (platform/screen.h). The presenter shows the model.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "setup/form.h"

namespace zavsetup {

struct BoxFrame {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
inline constexpr BoxFrame kDoubleFrame{201, 187, 200, 188, 205, 186};
inline constexpr BoxFrame kSingleDoubleFrame{214, 183, 211, 189, 196, 186};
inline constexpr BoxFrame kSingleFrame{218, 191, 192, 217, 196, 179};

struct SavedScreen {
    uint8_t cells[kSnapshotBytes];
};

void FillScreen(uint8_t ch, uint8_t attr);
// A box over the given cells, its inside filled with blanks.
void DrawFilledBox(int left, int top, int right, int bottom, const BoxFrame& frame, uint8_t attr);
// Text from a cell, cut at the right edge of the screen.
void WriteAt(int col, int row, std::string_view text, uint8_t attr);
// Text written from column 40 - (length div 2).
void WriteCentred(int row, std::string_view text, uint8_t attr);
// Text centred in a field of `width` blanks starting at `col`.
void WriteCentredInField(int col, int row, int width, std::string_view text, uint8_t attr);
void ClearRow(int row, uint8_t attr);
void SaveWholeScreen(SavedScreen& saved);
void RestoreWholeScreen(const SavedScreen& saved);
void RingBell();

// Draws the form over `background`: every field with its value, the message,
// the hook's pick list, and rings the form's pending bells. Places the cursor
// and returns whether it should be visible.
bool DrawForm(Form& form, const SavedScreen& background);

}  // namespace zavsetup
