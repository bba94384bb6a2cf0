/*
 * Paints the setup screens and runs the form on them. EditConfigForm draws the fixed frame and
 * labels once over what is already on the screen and saves the result as the background for each
 * redraw, so the title has to be drawn first. It then alternates between showing the form and
 * applying one key until the form ends. Keys and display are passed in as functions, which keeps
 * terminal handling out of the loop.
 */
#include "setup/setup.h"

#include "setup/draw.h"

namespace zavsetup {

namespace {

constexpr uint8_t kBackground = 0x1F;  // white on blue
constexpr uint8_t kPanel = 0x3F;       // white on cyan
constexpr uint8_t kPanelTitle = 0x3E;  // yellow on cyan
constexpr uint8_t kCredits = 0x0E;     // yellow on black

void DrawFormFrame() {
    DrawFilledBox(3, 8, 78, 21, kSingleDoubleFrame, kPanel);
    // The twelve labels fill rows 9 to 20, between the box edges in rows 8 and 21, where the two
    // captions overwrite the border.
    for (int i = 0; i < kConfigFieldCount; ++i) WriteAt(kLabelCol, kFirstFieldRow + i, kConfigFields[i].label, kPanel);
    WriteCentred(8, "[ Enter Config File Values ]", kPanelTitle);
    WriteCentred(21, " Press [ESC] to quit or [F10] to save ", kPanel);
}

}  // namespace

void ShowSetupTitle() {
    FillScreen(176, kBackground);
    DrawFilledBox(1, 1, 80, 4, kDoubleFrame, kPanel);
    WriteCentred(2, "ZAV Keno v1.0", kPanel);
    WriteCentred(3, "Setup Program", kPanel);
    ClearRow(25, kCredits);
    // Covers columns 1 to 79; column 80 keeps the colour ClearRow gave it.
    WriteCentredInField(1, 25, 79, "ZAV Keno setup - Another Game By ZAV Software", kCredits);
}

bool EditConfigForm(ConfigForm& config, const KeySource& nextKey, const ShowScreen& show) {
    DrawFormFrame();
    SavedScreen background;
    SaveWholeScreen(background);

    Form form = BuildConfigForm(config);
    FormStart(form, kFieldBbsType);
    FormEnd end = FormEnd::Running;
    while (end == FormEnd::Running) {
        show(DrawForm(form, background));
        end = FormHandleKey(form, nextKey());
    }
    // Edits live in the form until this point, so leaving with ESC keeps config as the caller
    // passed it.
    if (end != FormEnd::Save) return false;
    config = ConfigFromForm(form);
    return true;
}

const std::vector<std::string>& ClosingTextLines() {
    static const std::vector<std::string> lines = {
        "",
        "Thank you for trying ZAV Keno!",
        "",
        "Now you need to create a batch file like the enclosed SAMPLE.BAT,",
        "and then you can start playing ZAV Keno!!!",
        "",
        "The config file just created is a plain ASCII file that can be",
        "editied with any text editor",
        "",
        "For the latest version, support, and/or bug reports",
        "see the README.md that came with ZAV Keno.",
    };
    return lines;
}

void ShowClosingText(std::FILE* out) {
    std::fputs("\033[H\033[2J", out);
    for (const std::string& line : ClosingTextLines()) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
    }
    std::fflush(out);
}

}  // namespace zavsetup
