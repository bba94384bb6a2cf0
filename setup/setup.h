// The setup program's screens: the title, the configuration form and the
// closing text.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "setup/config.h"

namespace zavsetup {

// Where the form's keys come from, and how a drawn screen is shown (with
// whether the cursor should be visible).
using KeySource = std::function<PcKey()>;
using ShowScreen = std::function<void(bool cursorVisible)>;

// Draws the title screen into the screen model.
void ShowSetupTitle();
// Runs the form over the title screen until ESC or F10; true when F10 ended
// it, and then `config` holds the form's values.
bool EditConfigForm(ConfigForm& config, const KeySource& nextKey, const ShowScreen& show);
// The lines of the closing text.
const std::vector<std::string>& ClosingTextLines();
// Clears the terminal and writes the closing text as plain lines.
void ShowClosingText(std::FILE* out);

}  // namespace zavsetup
