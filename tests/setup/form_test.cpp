// The configuration form driven by keys, without a terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "setup/config.h"
#include "setup/draw.h"
#include "setup/form.h"

using namespace zavsetup;

namespace {

// Key script: plain characters, and extended keys written as {Name}.
std::vector<PcKey> Keys(const std::string& script) {
    static const std::pair<const char*, uint8_t> named[] = {
        {"Up", kScanUp},         {"Down", kScanDown},     {"Left", kScanLeft},   {"Right", kScanRight},
        {"Home", kScanHome},     {"End", kScanEnd},       {"Del", kScanDel},     {"Ins", kScanIns},
        {"AltD", kScanAltD},     {"AltE", kScanAltE},     {"F10", kScanF10},     {"STab", kScanShiftTab},
        {"CLeft", kScanCtrlLeft}, {"CRight", kScanCtrlRight}, {"PgUp", kScanPgUp}, {"PgDn", kScanPgDn},
        {"F1", kScanF1},
    };
    static const std::pair<const char*, uint8_t> chars[] = {{"Enter", 13}, {"Tab", 9}, {"Esc", 27}, {"BS", 8}, {"DEL", 127}};
    std::vector<PcKey> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            keys.push_back({static_cast<uint8_t>(script[i]), 0, 0, 0});
            continue;
        }
        size_t close = script.find('}', i);
        std::string name = script.substr(i + 1, close - i - 1);
        i = close;
        bool found = false;
        for (auto& [n, scan] : named)
            if (name == n) keys.push_back({0, scan, 0, 0}), found = true;
        for (auto& [n, ch] : chars)
            if (name == n) keys.push_back({ch, 0, 0, 0}), found = true;
        EXPECT_TRUE(found) << name;
    }
    return keys;
}

PcKey Click(int col, int row) { return {0, 0xFF, col, row}; }
PcKey RightClick(int col, int row) { return {0, 0xFE, col, row}; }
PcKey Pointer(int col, int row) { return {0, 0xFD, col, row}; }

Form DefaultForm(int startField) {
    Form f = BuildConfigForm(LoadSetupDefaults());
    FormStart(f, startField);
    return f;
}

FormEnd Press(Form& f, const std::string& script) {
    FormEnd end = FormEnd::Running;
    for (const PcKey& k : Keys(script)) end = FormHandleKey(f, k);
    return end;
}

struct KeyCase {
    const char* name;
    int start;
    const char* keys;
    int field;               // field to look at
    const char* text;        // its text afterwards
    int current;             // field the form is in afterwards
    const char* message;     // message shown afterwards ("" none)
    FormEnd end;
};

class FormKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FormKeys, GiveValueFieldAndMessage) {
    const KeyCase& c = GetParam();
    Form f = DefaultForm(c.start);
    EXPECT_EQ(Press(f, c.keys), c.end);
    EXPECT_EQ(f.fields[c.field].text, c.text);
    EXPECT_EQ(f.current, c.current);
    EXPECT_EQ(f.message, c.message);
}

const char* const kInvalid = kInvalidNumberMessage;
constexpr FormEnd kRun = FormEnd::Running;

INSTANTIATE_TEST_SUITE_P(
    Table, FormKeys,
    ::testing::Values(
        // Numbers: only whole numbers leave the field; an empty one is not 0.
        KeyCase{"MinusOneAccepted", 8, "{AltD}-1{Tab}", 8, "-1", 9, "", kRun},
        KeyCase{"OnePointFiveRejected", 7, "{AltD}1.5{Tab}", 7, "1.", 7, kInvalid, kRun},
        KeyCase{"EmptyRejected", 7, "{AltD}{Tab}", 7, "", 7, kInvalid, kRun},
        KeyCase{"ExponentRejected", 4, "{AltD}1E3{Down}", 4, "1E3", 4, kInvalid, kRun},
        KeyCase{"LoneMinusRejected", 9, "{AltD}-{Up}", 9, "-", 9, kInvalid, kRun},
        KeyCase{"LeadingZerosDropped", 9, "{AltD}07{Enter}", 9, "7", 10, "", kRun},
        KeyCase{"MinusZeroIsZero", 9, "{AltD}-0{Enter}", 9, "0", 10, "", kRun},
        KeyCase{"LetterRefusedInNumber", 7, "{AltD}a3{Tab}", 7, "3", 8, "", kRun},
        KeyCase{"EscAtMessageTakesOldValueBack", 7, "{AltD}1.{Tab}{Esc}", 7, "4", 7, "", kRun},
        KeyCase{"OtherKeyAtMessageKeepsTyping", 7, "{AltD}1.{Tab}x", 7, "1.", 7, "", kRun},
        KeyCase{"CorrectedAfterMessage", 7, "{AltD}1.{Tab}x{BS}{Tab}", 7, "1", 8, "", kRun},
        KeyCase{"F10ChecksCurrentField", 8, "{AltD}{F10}", 8, "", 8, kInvalid, kRun},
        KeyCase{"F10SavesValidNumber", 8, "{AltD}-3{F10}", 8, "-3", 8, "", FormEnd::Save},
        KeyCase{"EscEndsWithoutCheck", 8, "{AltD}x.{Esc}", 8, ".", 8, "", FormEnd::Escape},
        // Editing inside a field.
        KeyCase{"InsertAtStart", 2, "{Home}X", 2, "XYour BBS name", 2, "", kRun},
        KeyCase{"Overtype", 2, "{Ins}{Home}X", 2, "Xour BBS name", 2, "", kRun},
        KeyCase{"OvertypePastEndAppends", 2, "{Ins}!", 2, "Your BBS name!", 2, "", kRun},
        KeyCase{"BackspaceAndDel", 2, "{BS}{Home}{Del}{Right}{DEL}", 2, "ur BBS nam", 2, "", kRun},
        KeyCase{"LeftAndEnd", 3, "{Left}{Left}_{End}!", 3, "Your Na_me!", 3, "", kRun},
        KeyCase{"EdgesStopCursor", 3, "{Home}{Left}{BS}<{End}{Right}{Del}>", 3, "<Your Name>", 3, "", kRun},
        KeyCase{"FullFieldRefuses", 10, "S{Home}S", 10, "YES", 10, "", kRun},
        KeyCase{"AltDEmpties", 11, "{AltD}Mine", 11, "Mine", 11, "", kRun},
        // Field links, wrapping at both ends.
        KeyCase{"UpFromFirstWraps", 0, "{Up}", 0, "GAP", 11, "", kRun},
        KeyCase{"DownFromLastWraps", 11, "{Down}", 11, "Another Game By ZAV Software", 0, "", kRun},
        KeyCase{"PreviousKeys", 5, "{STab}{CLeft}{Up}", 5, "C:\\WC30\\BULL", 2, "", kRun},
        KeyCase{"NextKeys", 2, "{Enter}{Tab}{CRight}{Down}", 2, "Your BBS name", 6, "", kRun},
        // Erase all.
        KeyCase{"EraseAllNo", 3, "{AltE}n", 3, "Your Name", 3, "", kRun},
        KeyCase{"EraseAllAsks", 3, "{AltE}", 3, "Your Name", 3, kEraseAllQuestion, kRun},
        KeyCase{"EraseAllYes", 3, "{AltE}y", 3, "", 0, "", kRun},
        KeyCase{"EraseAllUpperY", 5, "{AltE}Y", 11, "", 0, "", kRun},
        // Paths keep their case: host names are case-sensitive.
        KeyCase{"PathKeepsCase", 1, "{AltD}/srv/bbs/Node1{Tab}", 1, "/srv/bbs/Node1", 2, "", kRun},
        KeyCase{"F10SavesPathAsTyped", 5, "{AltD}/srv/Bull/k.asc{F10}", 5, "/srv/Bull/k.asc", 5, "",
                FormEnd::Save}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Form, RefusedKeysRingTheBell) {
    Form f = DefaultForm(10);  // "YES", full
    Press(f, "S");
    EXPECT_EQ(f.bells, 1);
    Press(f, "{F1}");
    EXPECT_EQ(f.bells, 2);
    f = DefaultForm(7);
    Press(f, "{AltD}{Tab}");
    EXPECT_EQ(f.bells, 1);  // the invalid-number message
    f = DefaultForm(2);
    Press(f, "{AltE}");
    EXPECT_EQ(f.bells, 1);
    Press(f, "n{Home}{Ins}x{End}ab");
    EXPECT_EQ(f.bells, 1);
}

TEST(Form, EnteringAFieldPutsTheCursorAfterItsText) {
    Form f = DefaultForm(0);
    EXPECT_EQ(f.cursor, 3);
    Press(f, "{Down}");
    EXPECT_EQ(f.cursor, 20);  // C:\WC30\WCWORK\NODE1
    Press(f, "{Home}{Up}{Down}");
    EXPECT_EQ(f.cursor, 20);
}

TEST(Form, InsertModeStaysAcrossFields) {
    Form f = DefaultForm(2);
    Press(f, "{Ins}{Down}{Home}X");
    EXPECT_EQ(f.fields[3].text, "Xour Name");
}

TEST(Form, AnsiBulletinFilledFromAscii) {
    struct Case {
        const char* ascii;
        const char* ansiBefore;
        const char* ansiAfter;
    } cases[] = {
        {"C:\\BULL\\KENO.ASC", "", "C:\\BULL\\KENO."},
        {"ABC", "", ""},
        {"AB", "", ""},
        {"/srv/bull/keno.asc", "/srv/bull/keno.ans", "/srv/bull/keno.ans"},
    };
    for (const Case& c : cases) {
        ConfigForm cfg = LoadSetupDefaults();
        cfg.AnsiBulletin = c.ansiBefore;
        Form f = BuildConfigForm(cfg);
        FormStart(f, kFieldAsciiBulletin);
        Press(f, std::string("{AltD}") + c.ascii + "{Down}");
        EXPECT_EQ(f.fields[kFieldAnsiBulletin].text, c.ansiAfter) << c.ascii;
        EXPECT_EQ(f.current, kFieldAnsiBulletin);
        EXPECT_EQ(f.cursor, static_cast<int>(std::string(c.ansiAfter).size())) << "cursor after the filled text";
    }
    // Only leaving ASCII Bulletin fills it.
    Form f = DefaultForm(kFieldAnsiBulletin);
    Press(f, "{AltD}{Up}{Down}{Down}");
    EXPECT_EQ(f.fields[kFieldAnsiBulletin].text, "C:\\WC30\\B");
}

TEST(Form, UnknownBbsTypeOpensThePickList) {
    struct Case {
        const char* typed;
        const char* listKeys;
        const char* result;
    } cases[] = {
        {"gap", "{Enter}", "PCB"},            // case counts; the first entry is highlighted
        {"gap", "g{Enter}", "GAP"},           // first letter
        {"gap", "ww{Enter}", "WWIV"},         // the next entry with that letter
        {"gap", "www{Enter}", "WC"},          // ... wrapping to the first one
        {"x", "T{Enter}", "TRIBBS"},          //
        {"x", "{End}{Up}{Enter}", "WWIV"},    //
        {"x", "{PgDn}{Home}{Down}{Enter}", "GAP"},
        {"x", "{Up}{PgUp}{Enter}", "PCB"},
        {"x", "{PgDn}{Down}{Enter}", "DOOR32"},
        {"x", "q{Enter}", "PCB"},            // no entry with that letter
        {"gap", "w{Esc}", "gap"},           // ESC keeps what was typed
        {"", "{Down}{Enter}", "GAP"},
    };
    for (const Case& c : cases) {
        Form f = DefaultForm(kFieldBbsType);
        Press(f, std::string("{AltD}") + c.typed + "{Tab}");
        ASSERT_EQ(f.mode, FormMode::Picking) << c.typed;
        EXPECT_EQ(f.current, kFieldDropPath);
        Press(f, c.listKeys);
        EXPECT_EQ(f.mode, FormMode::Editing) << c.listKeys;
        EXPECT_EQ(f.fields[kFieldBbsType].text, c.result) << c.typed << " " << c.listKeys;
        EXPECT_EQ(f.current, kFieldDropPath);
    }
}

TEST(Form, KnownBbsTypeAndF10DoNotOpenTheList) {
    Form f = DefaultForm(kFieldBbsType);
    Press(f, "{AltD}WC{Tab}");
    EXPECT_EQ(f.mode, FormMode::Editing);
    EXPECT_EQ(f.fields[kFieldBbsType].text, "WC");

    f = DefaultForm(kFieldBbsType);
    EXPECT_EQ(Press(f, "{AltD}MYBBS{F10}"), FormEnd::Save);
    EXPECT_EQ(ConfigFromForm(f).BbsType, "MYBBS");
}

TEST(Form, IsKnownBbsTypeCountsCase) {
    for (const char* known : {"PCB", "GAP", "SF", "RBBS", "WC", "TRIBBS", "WWIV", "DOOR32"})
        EXPECT_TRUE(IsKnownBbsType(known));
    for (const char* unknown : {"gap", "Gap", "GAP ", " GAP", "", "DOOR", "WWI"}) EXPECT_FALSE(IsKnownBbsType(unknown));
    // The list offers exactly the known types, in their order.
    const PickList& list = BbsTypePickList();
    const char* order[] = {"PCB", "GAP", "SF", "RBBS", "WC", "TRIBBS", "WWIV", "DOOR32"};
    ASSERT_EQ(list.entries.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(list.entries[i].code, order[i]);
    EXPECT_EQ(list.entries[1].label, "GAP    - (DOOR.SYS)");
    for (const PickEntry& e : list.entries) EXPECT_TRUE(IsKnownBbsType(e.code)) << e.label;
}

TEST(Form, MouseClicks) {
    // A click on another field moves there, checking the field left.
    Form f = DefaultForm(0);
    Press(f, "{Down}");
    FormHandleKey(f, Click(kFieldCol + 3, kFirstFieldRow + kFieldSysopName));
    EXPECT_EQ(f.current, kFieldSysopName);
    // Inside the current field it places the cursor.
    FormHandleKey(f, Click(kFieldCol + 2, kFirstFieldRow + kFieldSysopName));
    Press(f, "X");
    EXPECT_EQ(f.fields[kFieldSysopName].text, "YoXur Name");
    // Past the text: after the last character.
    FormHandleKey(f, Click(kFieldCol + 40, kFirstFieldRow + kFieldSysopName));
    EXPECT_EQ(f.cursor, 10);
    // Elsewhere acts like Tab.
    FormHandleKey(f, Click(1, 1));
    EXPECT_EQ(f.current, kFieldLockedBaud);
    // An invalid number keeps the form in its field.
    Press(f, "{AltD}");
    FormHandleKey(f, Click(kFieldCol, kFirstFieldRow));
    EXPECT_EQ(f.current, kFieldLockedBaud);
    EXPECT_EQ(f.message, kInvalidNumberMessage);

    // The right button ends the run, which starts again in the first field.
    f = DefaultForm(0);
    Press(f, "{Down}{Down}{Down}");
    FormHandleKey(f, RightClick(40, 12));
    EXPECT_EQ(f.current, 0);
    EXPECT_EQ(f.end, FormEnd::Running);

    // Moving the pointer acts like Up, Down, Ctrl-Left and Ctrl-Right; its
    // first sighting only notes where it is.
    f = DefaultForm(0);
    FormHandleKey(f, Pointer(40, 10));
    EXPECT_EQ(f.current, 0);
    FormHandleKey(f, Pointer(41, 12));  // down
    EXPECT_EQ(f.current, 1);
    FormHandleKey(f, Pointer(41, 11));  // up
    EXPECT_EQ(f.current, 0);
    FormHandleKey(f, Pointer(45, 11));  // right
    EXPECT_EQ(f.current, 1);
    FormHandleKey(f, Pointer(45, 11));  // not moved
    EXPECT_EQ(f.current, 1);
    // A message is not dismissed by the pointer.
    f = DefaultForm(kFieldLockedBaud);
    Press(f, "{AltD}{Tab}");
    ASSERT_EQ(f.message, kInvalidNumberMessage);
    FormHandleKey(f, Pointer(1, 1));
    FormHandleKey(f, Pointer(1, 5));
    EXPECT_EQ(f.message, kInvalidNumberMessage);

    // In the pick list the pointer moves the highlight and the right button
    // takes the highlighted entry.
    f = DefaultForm(kFieldBbsType);
    Press(f, "{AltD}{Tab}");
    ASSERT_EQ(f.mode, FormMode::Picking);
    FormHandleKey(f, Pointer(50, 10));
    FormHandleKey(f, Pointer(50, 12));  // down: the second entry
    FormHandleKey(f, Pointer(55, 12));  // sideways: nothing
    FormHandleKey(f, RightClick(1, 1));
    EXPECT_EQ(f.mode, FormMode::Editing);
    EXPECT_EQ(f.fields[kFieldBbsType].text, "GAP");

    // A click on a pick list entry chooses it; outside the list nothing.
    f = DefaultForm(kFieldBbsType);
    Press(f, "{AltD}{Tab}");
    const PickList& l = f.pick;
    FormHandleKey(f, Click(l.col + l.width + 2, l.row + 3));
    EXPECT_EQ(f.mode, FormMode::Picking);
    FormHandleKey(f, Click(l.col + 5, l.row + 3));  // third entry
    EXPECT_EQ(f.mode, FormMode::Editing);
    EXPECT_EQ(f.fields[kFieldBbsType].text, "SF");
}

TEST(Form, EraseAllThenSaveWritesZeroForUnvisitedNumbers) {
    Form f = DefaultForm(3);
    Press(f, "{AltE}yGAP{Down}{Down}{Down}{Down}{Down}");
    EXPECT_EQ(f.current, kFieldLockedBaud);
    EXPECT_EQ(f.message, kInvalidNumberMessage);  // an emptied number still has to be filled
    Press(f, "x9600{F10}");
    ConfigForm c = ConfigFromForm(f);
    EXPECT_EQ(c.BbsType, "GAP");
    EXPECT_EQ(c.DropFilePath, "");
    EXPECT_EQ(c.LockedBaud, 9600);
    EXPECT_EQ(c.GamesPerDay, 0);
    EXPECT_EQ(c.DonatedByLine, "");
}

// What the form shows of its current field, and the cursor's offset from
// the field's first column, as drawn into the screen model.
struct Drawn {
    std::string text;
    int cursor;
};

Drawn DrawCurrent(Form& f) {
    ScreenReset();
    SavedScreen background;
    SaveWholeScreen(background);
    DrawForm(f, background);
    const FormField& field = f.fields[f.current];
    Drawn d{"", ScreenCursorCol() - field.col};
    EXPECT_EQ(ScreenCursorRow(), field.row);
    for (int i = 0; i < field.width; ++i) d.text += static_cast<char>(ScreenCellAt(field.col + i, field.row).ch);
    return d;
}

TEST(Form, FullFieldOfEachWidthShowsWhole) {
    struct Case {
        int field;
        std::string full;
    } cases[] = {
        {kFieldBbsType, "ABCDEFGHIJ"},
        {kFieldDropPath, "/" + std::string(47, 'p') + "Q"},
        {kFieldLockedBaud, "115200"},
        {kFieldGamesPerDay, "12"},
        {kFieldWriteLog, "NO!"},
        {kFieldDonatedBy, "D" + std::string(49, 'd') + "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        int width = static_cast<int>(c.full.size());
        Form f = DefaultForm(c.field);
        ASSERT_EQ(f.fields[c.field].width, width);
        Press(f, "{AltD}" + c.full);
        Drawn d = DrawCurrent(f);
        EXPECT_EQ(d.text, c.full);
        EXPECT_EQ(d.cursor, width);  // just past the field

        Press(f, "7");  // no room: refused, nothing moves
        EXPECT_EQ(f.bells, 1);
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, c.full);
        EXPECT_EQ(d.cursor, width);

        Press(f, "{Left}");
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, c.full);
        EXPECT_EQ(d.cursor, width - 1);

        // Overtyping the first character, then back to the end.
        Press(f, "{Home}{Ins}8{Ins}");
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, "8" + c.full.substr(1));
        EXPECT_EQ(d.cursor, 1);
        Press(f, "{End}");
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, "8" + c.full.substr(1));
        EXPECT_EQ(d.cursor, width);

        // One character less has room for the cursor; filled again it is whole.
        Press(f, "{BS}");
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, "8" + c.full.substr(1, width - 2) + " ");
        EXPECT_EQ(d.cursor, width - 1);
        Press(f, "9");
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, "8" + c.full.substr(1, width - 2) + "9");
        EXPECT_EQ(d.cursor, width);

        // Entered with a full value, as read from a file.
        f.fields[c.field].text = c.full;
        FormStart(f, c.field);
        d = DrawCurrent(f);
        EXPECT_EQ(d.text, c.full);
        EXPECT_EQ(d.cursor, width);
        // A click on the last position puts the cursor before its character.
        FormHandleKey(f, Click(f.fields[c.field].col + width - 1, f.fields[c.field].row));
        Press(f, "{Del}");
        EXPECT_EQ(DrawCurrent(f).text, c.full.substr(0, width - 1) + " ");
    }
}

TEST(Form, LongValueScrollsInsideItsField) {
    ConfigForm cfg = LoadSetupDefaults();
    cfg.BbsName = std::string(60, 'a') + "Z";  // read from a file, longer than the field
    Form f = BuildConfigForm(cfg);
    FormStart(f, kFieldBbsName);
    const FormField& field = f.fields[kFieldBbsName];
    EXPECT_EQ(f.cursor, 61);
    EXPECT_EQ(FieldViewStart(field, f.cursor), 61 - 49);  // the last 49, cursor just past
    Press(f, "x");  // no room for more
    EXPECT_EQ(field.text.size(), 61u);
    Press(f, "{BS}{Home}");
    EXPECT_EQ(FieldViewStart(field, f.cursor), 0);
    Press(f, "{Tab}");
    EXPECT_EQ(ConfigFromForm(f).BbsName, std::string(60, 'a'));  // kept whole, not cut to the field
}

TEST(Form, NumberMustFitItsSize) {
    FormField n;
    n.kind = FieldKind::Number;
    n.width = 12;
    struct Case {
        const char* text;
        int bits;
        bool passes;
        int32_t value;
    } cases[] = {
        {"32767", 16, true, 32767},   {"-32768", 16, true, -32768}, {"32768", 16, false, 0},
        {"2147483647", 32, true, 2147483647}, {"-2147483648", 32, true, INT32_MIN},
        {"2147483648", 32, false, 0}, {"99999999999999999999", 32, false, 0},
        {"+5", 32, false, 0},         {"1-", 32, false, 0},         {"", 32, false, 0},
    };
    for (const Case& c : cases) {
        n.text = c.text;
        n.numberBits = c.bits;
        EXPECT_EQ(FormFieldPasses(n), c.passes) << c.text;
        EXPECT_EQ(FormNumber(n), c.value) << c.text;
    }
}

}  // namespace
