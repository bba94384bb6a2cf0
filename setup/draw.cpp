/*
 * Paints form state into the screen model, one coloured character cell at a time, with columns and
 * rows counted from 1. DrawForm rebuilds the whole picture on each call: it restores a saved
 * background, then lays the fields, the message and an open pick list over it, so nothing left
 * from the last picture has to be erased. That background must be taken with SaveWholeScreen once
 * the fixed parts are drawn.
 */
#include "setup/draw.h"

#include <algorithm>

namespace zavsetup {

namespace {

constexpr uint8_t kPickAttr = 0x1F;       // white on blue
constexpr uint8_t kPickHighlight = 0x70;  // black on light grey

void DrawField(const FormField& f, int viewStart, uint8_t attr) {
    for (int i = 0; i < f.width; ++i) {
        size_t at = static_cast<size_t>(viewStart + i);
        // Positions past the end of the text become blanks, so the field shows its colour over its
        // full width.
        uint8_t ch = at < f.text.size() ? static_cast<uint8_t>(f.text[at]) : ' ';
        ScreenSetCell(f.col + i, f.row, {ch, attr});
    }
}

void DrawPickList(const Form& form) {
    const PickList& l = form.pick;
    int rows = static_cast<int>(l.entries.size());
    WriteCentred(form.pickBannerRow, form.pickBanner, form.messageAttr);
    // The border lies outside the entry width: a list at column 10 with width 20 has its right
    // edge in column 31 and its text in 11 to 30.
    DrawFilledBox(l.col, l.row, l.col + l.width + 1, l.row + rows + 1, kSingleFrame, kPickAttr);
    for (int i = 0; i < rows; ++i) {
        std::string label = l.entries[i].label.substr(0, static_cast<size_t>(l.width));
        // Padding to the full width makes the highlight an unbroken bar.
        label.resize(static_cast<size_t>(l.width), ' ');
        WriteAt(l.col + 1, l.row + 1 + i, label, i == l.highlight ? kPickHighlight : kPickAttr);
    }
}

}  // namespace

void FillScreen(uint8_t ch, uint8_t attr) {
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) ScreenSetCell(c, r, {ch, attr});
}

void DrawFilledBox(int left, int top, int right, int bottom, const BoxFrame& frame, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            uint8_t ch = ' ';
            bool edgeRow = r == top || r == bottom, edgeCol = c == left || c == right;
            if (edgeRow && edgeCol) {
                ch = r == top ? (c == left ? frame.topLeft : frame.topRight)
                              : (c == left ? frame.bottomLeft : frame.bottomRight);
            } else if (edgeRow) {
                ch = frame.horizontal;
            } else if (edgeCol) {
                ch = frame.vertical;
            }
            ScreenSetCell(c, r, {ch, attr});
        }
    }
}

void WriteAt(int col, int row, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
        ScreenSetCell(col + static_cast<int>(i), row, {static_cast<uint8_t>(text[i]), attr});
}

void WriteCentred(int row, std::string_view text, uint8_t attr) {
    // A text of 80 characters would start at 40 - 40 = 0, so the start is raised to column 1.
    WriteAt(std::max(1, 40 - static_cast<int>(text.size()) / 2), row, text, attr);
}

void WriteCentredInField(int col, int row, int width, std::string_view text, uint8_t attr) {
    int len = static_cast<int>(text.size());
    // Text that is too long loses both ends: 25 characters in a width of 20 drop 2 in front and 3
    // behind.
    if (len > width) text = text.substr(static_cast<size_t>((len - width) / 2), static_cast<size_t>(width));
    int left = (width - static_cast<int>(text.size())) / 2;
    std::string field(static_cast<size_t>(width), ' ');
    field.replace(static_cast<size_t>(left), text.size(), text);
    WriteAt(col, row, field, attr);
}

void ClearRow(int row, uint8_t attr) {
    for (int c = 1; c <= kScreenCols; ++c) ScreenSetCell(c, row, {' ', attr});
}

void SaveWholeScreen(SavedScreen& saved) { ScreenSave(1, 1, kScreenCols, kScreenRows, saved.cells); }

void RestoreWholeScreen(const SavedScreen& saved) { ScreenRestore(1, 1, kScreenCols, kScreenRows, saved.cells); }

void RingBell() { ScreenPutChar(7); }

bool DrawForm(Form& form, const SavedScreen& background) {
    RestoreWholeScreen(background);
    for (size_t i = 0; i < form.fields.size(); ++i) {
        const FormField& f = form.fields[i];
        bool current = static_cast<int>(i) == form.current;
        DrawField(f, current ? FieldViewStart(f, form.cursor) : 0, current ? form.editAttr : form.idleAttr);
    }
    if (!form.message.empty()) WriteCentred(form.messageRow, form.message, form.messageAttr);
    if (form.mode == FormMode::Picking) DrawPickList(form);
    // Counting down to zero keeps the next redraw from ringing the same bells again.
    for (; form.bells > 0; --form.bells) RingBell();

    const FormField& f = form.fields[form.current];
    // Uses the same view start as the field's text, so the cursor meets its character: column 27,
    // cursor 12 and view start 4 give column 35.
    ScreenGotoXY(f.col + form.cursor - FieldViewStart(f, form.cursor), f.row);
    return form.mode == FormMode::Editing;
}

}  // namespace zavsetup
