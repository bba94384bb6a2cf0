/*
 * Applies keys one at a time to a form kept as plain data, without drawing or waiting.
 * FormHandleKey chooses by mode: normal keys go to EditKey, a message or question uses up one key,
 * and an open pick list gets keys through PickListHandleKey. Moves between fields pass through
 * MoveTo, which checks the field being left before the hook runs and the target is entered.
 * FormStart has to run before the first key, and the form needs at least one field, with valid
 * prev and next indices.
 */
#include "setup/form.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zavsetup {

namespace {

bool IsChar(const PcKey& key, uint8_t ch) { return key.scan == 0 && key.ch == ch; }
bool IsMouse(const PcKey& key) { return key.scan == kScanMouseLeft; }

PcKey Extended(uint8_t scan) { return PcKey{0, scan, 0, 0}; }

// The pointer moving acts like a cursor key: up and down like Up and Down,
// left and right like Ctrl-Left and Ctrl-Right, whichever way it went
// furthest. Its first sighting only notes where it is. Scan 0 for no key.
uint8_t PointerKey(int& lastCol, int& lastRow, const PcKey& moved) {
    int dCol = lastCol == 0 ? 0 : moved.mouseCol - lastCol;
    int dRow = lastRow == 0 ? 0 : moved.mouseRow - lastRow;
    lastCol = moved.mouseCol;
    lastRow = moved.mouseRow;
    if (dCol == 0 && dRow == 0) return 0;
    // A tie counts as vertical: from column 10, row 5 to column 12, row 3 is 2 across and 2 up,
    // which gives Up.
    if (std::abs(dRow) >= std::abs(dCol)) return dRow < 0 ? kScanUp : kScanDown;
    return dCol < 0 ? kScanCtrlLeft : kScanCtrlRight;
}

uint8_t UpperLetter(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Parses "-?digits" into a value of at most `bits` signed bits.
bool ParseWhole(const std::string& text, int bits, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') negative = true, ++i;
    // An empty text or a lone "-" is not a number.
    if (i == text.size()) return false;
    int64_t limit = bits >= 32 ? int64_t{std::numeric_limits<int32_t>::max()}
                               : int64_t{std::numeric_limits<int16_t>::max()};
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping here keeps v from overflowing however many digits follow. The extra 1 lets the
        // lowest negative value through: with 16 bits, 32768 passes this test, but the one after
        // the loop accepts it only as -32768.
        if (v > limit + 1) return false;
    }
    if (negative) v = -v;
    if (v > limit || v < -limit - 1) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Number fields let ".", "E" and "e" be typed although ParseWhole refuses them, so such a text is
// caught when the field is left or saved, not at the keystroke.
bool FieldTakes(const FormField& field, uint8_t ch) {
    if (field.kind == FieldKind::Text) return ch >= 32;
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 'E' || ch == 'e';
}

void Bell(Form& form) { ++form.bells; }

// Sets the value that ESC brings back after a failed check, and puts the cursor behind the last
// character.
void EnterField(Form& form, int field) {
    form.current = field;
    form.entryText = form.fields[field].text;
    form.cursor = static_cast<int>(form.entryText.size());
}

// A number that passes is kept in its plain form ("007" shows as 7).
void StoreField(FormField& field) {
    // Call this only after FormFieldPasses succeeds, because FormNumber turns a failing text into
    // 0 and that would replace what was typed.
    if (field.kind == FieldKind::Number) field.text = std::to_string(FormNumber(field));
}

// Checks the current field; on failure shows the message and stays.
bool CheckCurrent(Form& form) {
    if (FormFieldPasses(form.fields[form.current])) {
        StoreField(form.fields[form.current]);
        return true;
    }
    Bell(form);
    form.mode = FormMode::InvalidNumber;
    form.message = kInvalidNumberMessage;
    return false;
}

// The order matters. A failed check stops the move before anything changes. The hook then runs
// with form.current already at the target, which is why it is told the field left. EnterField
// comes last so that the cursor and entryText match any text the hook put into the target. A
// target equal to the current field still goes through the check and the hook.
void MoveTo(Form& form, int target) {
    if (!CheckCurrent(form)) return;
    int left = form.current;
    form.current = target;
    if (form.hook) form.hook(form, left);
    EnterField(form, target);
}

void TypeChar(Form& form, uint8_t ch) {
    FormField& f = form.fields[form.current];
    int len = static_cast<int>(f.text.size());
    if (!FieldTakes(f, ch)) return Bell(form);
    // Only a character that lengthens the text needs room; overtyping inside the text works in a
    // full field too.
    if (form.insert || form.cursor >= len) {
        if (len >= f.width) return Bell(form);
        f.text.insert(f.text.begin() + form.cursor, static_cast<char>(ch));
    } else {
        f.text[form.cursor] = static_cast<char>(ch);
    }
    ++form.cursor;
}

// Clears number fields as well, and since an empty number does not pass, such a field cannot be
// left until it is filled. The jump to the first field skips the check and the hook.
void EraseAll(Form& form) {
    for (FormField& f : form.fields) f.text.clear();
    EnterField(form, 0);
}

int FieldAt(const Form& form, int col, int row) {
    for (size_t i = 0; i < form.fields.size(); ++i) {
        const FormField& f = form.fields[i];
        if (row == f.row && col >= f.col && col < f.col + f.width) return static_cast<int>(i);
    }
    return -1;
}

void Click(Form& form, const PcKey& key) {
    int target = FieldAt(form, key.mouseCol, key.mouseRow);
    // A click outside the fields acts like Enter.
    if (target < 0) return MoveTo(form, form.fields[form.current].next);
    if (target != form.current) return MoveTo(form, target);
    const FormField& f = form.fields[form.current];
    // Adds the scrolled-off part to the place clicked: view start 10, field column 27 and a click
    // in column 30 give position 13. A click behind the text goes to its end.
    int pos = FieldViewStart(f, form.cursor) + (key.mouseCol - f.col);
    form.cursor = std::min(pos, static_cast<int>(f.text.size()));
}

void EditKey(Form& form, const PcKey& key) {
    FormField& f = form.fields[form.current];
    int len = static_cast<int>(f.text.size());
    if (IsMouse(key)) return Click(form, key);
    if (key.scan == 0) {
        switch (key.ch) {
        case 13:
        case 9: return MoveTo(form, f.next);
        // ESC ends the run without checking or storing the current field.
        case 27: form.end = FormEnd::Escape; return;
        case 8:
        case 127:  // terminals send DEL for Backspace
            // The cursor steps back first, so the character to its left is the one erased.
            if (form.cursor > 0) f.text.erase(static_cast<size_t>(--form.cursor), 1);
            return;
        default: return TypeChar(form, key.ch);
        }
    }
    switch (key.scan) {
    case kScanCtrlRight:
    case kScanDown: return MoveTo(form, f.next);
    case kScanShiftTab:
    case kScanCtrlLeft:
    case kScanUp: return MoveTo(form, f.prev);
    case kScanLeft:
        if (form.cursor > 0) --form.cursor;
        return;
    case kScanRight:
        if (form.cursor < len) ++form.cursor;
        return;
    case kScanHome: form.cursor = 0; return;
    case kScanEnd: form.cursor = len; return;
    case kScanDel:
        if (form.cursor < len) f.text.erase(static_cast<size_t>(form.cursor), 1);
        return;
    case kScanIns: form.insert = !form.insert; return;
    case kScanAltD:
        f.text.clear();
        form.cursor = 0;
        return;
    case kScanAltE:
        // Only asks here; the next key is the answer, and FormHandleKey does the erasing.
        Bell(form);
        form.mode = FormMode::EraseQuestion;
        form.message = kEraseAllQuestion;
        return;
    case kScanF10:
        // The current field has not been left yet, so it is checked and stored here; if it fails,
        // the form keeps running with the message shown.
        if (CheckCurrent(form)) form.end = FormEnd::Save;
        return;
    default: return Bell(form);
    }
}

}  // namespace

bool FormFieldPasses(const FormField& field) {
    if (field.kind == FieldKind::Text) return true;
    int32_t v = 0;
    return ParseWhole(field.text, field.numberBits, v);
}

int32_t FormNumber(const FormField& field) {
    int32_t v = 0;
    return ParseWhole(field.text, field.numberBits, v) ? v : 0;
}

int FieldViewStart(const FormField& field, int cursor) {
    // At the end of a text that fills the field the cursor stands just past
    // it, so that every character of the text stays in view.
    int len = static_cast<int>(field.text.size());
    // With width 20 and a text of 30, cursor 25 gives min(6, 10) = 6, the cursor in the last cell;
    // cursor 30 gives min(11, 10) = 10, just past the field. A text shorter than the field makes
    // the second term negative, so the view starts at 0.
    return std::max(0, std::min(cursor - (field.width - 1), len - field.width));
}

int PickEntryAt(const PickList& list, int col, int row) {
    // The first entry lies one row below the top border, and clicks on the border match no entry.
    int index = row - (list.row + 1);
    if (col <= list.col || col > list.col + list.width) return -1;
    if (index < 0 || index >= static_cast<int>(list.entries.size())) return -1;
    return index;
}

PickResult PickListHandleKey(PickList& list, const PcKey& key) {
    int last = static_cast<int>(list.entries.size()) - 1;
    // An empty list closes at the first key, since Chosen would make FormHandleKey read an entry
    // that is not there.
    if (last < 0) return PickResult::Cancelled;
    if (key.scan == kScanMouseRight) return PickResult::Chosen;
    if (key.scan == kScanMouseMove) {
        // A column of 0 means not yet seen, so sideways movement counts as none and only Up, Down
        // or no key can result.
        int ignoredCol = 0;
        uint8_t scan = PointerKey(ignoredCol, list.pointerRow, key);
        if (scan != kScanUp && scan != kScanDown) return PickResult::Open;
        return PickListHandleKey(list, Extended(scan));
    }
    if (IsMouse(key)) {
        int at = PickEntryAt(list, key.mouseCol, key.mouseRow);
        if (at < 0) return PickResult::Open;
        list.highlight = at;
        return PickResult::Chosen;
    }
    if (key.scan == 0) {
        if (key.ch == 13) return PickResult::Chosen;
        if (key.ch == 27) return PickResult::Cancelled;
        uint8_t want = UpperLetter(key.ch);
        // Begins after the highlight and tries it last: with 5 entries and highlight 3 the order
        // is 4, 0, 1, 2, 3. Pressing a letter again therefore steps through the entries that share
        // it.
        for (int step = 1; step <= last + 1; ++step) {
            int i = (list.highlight + step) % (last + 1);
            const std::string& label = list.entries[i].label;
            if (!label.empty() && UpperLetter(static_cast<uint8_t>(label[0])) == want) {
                list.highlight = i;
                break;
            }
        }
        return PickResult::Open;
    }
    switch (key.scan) {
    case kScanUp: list.highlight = std::max(0, list.highlight - 1); break;
    case kScanDown: list.highlight = std::min(last, list.highlight + 1); break;
    case kScanHome:
    case kScanPgUp: list.highlight = 0; break;
    case kScanEnd:
    case kScanPgDn: list.highlight = last; break;
    default: break;
    }
    return PickResult::Open;
}

void FormStart(Form& form, int field) {
    form.mode = FormMode::Editing;
    form.message.clear();
    form.end = FormEnd::Running;
    form.pickField = -1;
    EnterField(form, field);
}

void FormOpenPickList(Form& form, int field, const PickList& list, const std::string& banner) {
    // The form works on its own copy, so moving the highlight does not alter the caller's list.
    form.pick = list;
    form.pickField = field;
    form.pickBanner = banner;
    form.mode = FormMode::Picking;
}

FormEnd FormHandleKey(Form& form, const PcKey& key) {
    // After ESC or F10 further keys change nothing until FormStart is called again.
    if (form.end != FormEnd::Running) return form.end;
    if (key.scan == kScanMouseMove && form.mode != FormMode::Picking) {
        // A message waits for a key, not for the pointer to wander.
        if (form.mode != FormMode::Editing) return form.end;
        uint8_t scan = PointerKey(form.pointerCol, form.pointerRow, key);
        return scan == 0 ? form.end : FormHandleKey(form, Extended(scan));
    }
    switch (form.mode) {
    case FormMode::Editing:
        // The right button ends this run of the form, which starts again in
        // the first field.
        if (key.scan == kScanMouseRight) MoveTo(form, 0);
        else EditKey(form, key);
        break;
    case FormMode::InvalidNumber:
        // The key that clears the message is used up here and is not typed into the field.
        form.message.clear();
        form.mode = FormMode::Editing;
        if (IsChar(key, 27)) {
            form.fields[form.current].text = form.entryText;
            form.cursor = static_cast<int>(form.entryText.size());
        }
        break;
    case FormMode::EraseQuestion:
        form.message.clear();
        form.mode = FormMode::Editing;
        if (IsChar(key, 'Y') || IsChar(key, 'y')) EraseAll(form);
        break;
    case FormMode::Picking: {
        PickResult r = PickListHandleKey(form.pick, key);
        if (r == PickResult::Open) break;
        if (r == PickResult::Chosen) {
            form.fields[form.pickField].text = form.pick.entries[form.pick.highlight].code;
            // The cursor and entryText belong to the current field, so they are renewed only when
            // the chosen code went into it.
            if (form.pickField == form.current) EnterField(form, form.current);
        }
        form.mode = FormMode::Editing;
        form.pickField = -1;
        break;
    }
    }
    return form.end;
}

}  // namespace zavsetup
