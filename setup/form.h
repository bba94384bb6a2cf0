// The setup program's form toolkit: a form of typed fields and a pick list,
// kept as plain state driven by PC key codes. Nothing here draws or waits;
// setup/draw.h shows the state and the program's loop feeds the keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace zavsetup {

enum class FieldKind : uint8_t { Text, Number };

struct FormField {
    int col = 1, row = 1, width = 1;  // screen cell of the first position
    FieldKind kind = FieldKind::Text;
    int numberBits = 32;  // number fields: the signed size the value must fit
    std::string text;     // the value as shown and edited
    int prev = 0, next = 0;  // linked fields (indices into Form::fields)
};

struct PickEntry {
    std::string label;  // what the list shows
    std::string code;   // what choosing it puts into the field
};

struct PickList {
    std::vector<PickEntry> entries;
    int col = 1, row = 1;  // top-left corner of its box
    int width = 20;        // entries are shown in this width
    int highlight = 0;
    int pointerRow = 0;    // where the mouse pointer was last seen, 0 unknown
};

enum class PickResult : uint8_t { Open, Chosen, Cancelled };

// Up/Down, Home/End/PgUp/PgDn, a letter (next entry starting with it,
// wrapping), Enter, ESC, a click on an entry.
PickResult PickListHandleKey(PickList& list, const PcKey& key);
// The entry shown at a screen cell, -1 when none.
int PickEntryAt(const PickList& list, int col, int row);

enum class FormMode : uint8_t {
    Editing,
    InvalidNumber,  // the message waits for a key; ESC takes the old value back
    EraseQuestion,  // waits for Y
    Picking,        // a pick list opened by the hook takes the keys
};

enum class FormEnd : uint8_t { Running, Escape, Save };

struct Form;
// Runs on every move between fields, after the field left has stored its value.
using LeaveHook = void (*)(Form& form, int left);

struct Form {
    std::vector<FormField> fields;
    LeaveHook hook = nullptr;
    uint8_t editAttr = 0x4F, idleAttr = 0x1B, messageAttr = 0x4E;
    int messageRow = 24;

    int current = 0;
    int cursor = 0;      // 0..text length, the position the next key goes to
    bool insert = true;  // inserting, else overtyping
    std::string entryText;  // the current field's value when it was entered
    FormMode mode = FormMode::Editing;
    std::string message;  // shown on the message row while not empty
    int bells = 0;        // bells not yet rung (the drawing side takes them)
    FormEnd end = FormEnd::Running;
    int pointerCol = 0, pointerRow = 0;  // where the mouse pointer was last seen, 0 unknown

    // The pick list the hook opened, and the field it fills.
    PickList pick;
    int pickField = -1;
    std::string pickBanner;
    int pickBannerRow = 22;
};

inline constexpr const char* kInvalidNumberMessage =
    "Invalid number - press any key ... and make correction!";
inline constexpr const char* kEraseAllQuestion = "Erase all entries!  Are you sure? (Y/N)";

// Starts (or starts again) a run of the form in a field.
void FormStart(Form& form, int field);
// Applies one key; returns how the run stands afterwards.
FormEnd FormHandleKey(Form& form, const PcKey& key);
// For a hook: shows `list` with `banner`; choosing an entry puts its code
// into `field`, ESC keeps the field as it is.
void FormOpenPickList(Form& form, int field, const PickList& list, const std::string& banner);

// A whole number: an optional "-" and digits, fitting the field's size.
bool FormFieldPasses(const FormField& field);
// The value of a number field that passes (0 for one that does not).
int32_t FormNumber(const FormField& field);
// First character of the field shown at its first position: the cursor
// stays inside the field, except after the last character of a text as long
// as the field or longer, where it sits just past the field.
int FieldViewStart(const FormField& field, int cursor);

}  // namespace zavsetup
