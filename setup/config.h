// The configuration file as the setup program sees it: its twelve values,
// the defaults, reading and writing ZAVKENO.CFG, and the form that edits it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/form.h"

namespace zavsetup {

inline constexpr const char* kConfigFileName = "ZAVKENO.CFG";

// The twelve values, one per line of the file.
struct ConfigForm {
    std::string BbsType;
    std::string DropFilePath;
    std::string BbsName;
    std::string SysopName;
    int32_t LockedBaud = 0;
    std::string AsciiBulletin;
    std::string AnsiBulletin;
    int16_t GamesPerDay = 0;
    int16_t TotalExtraDays = 0;
    int16_t ExtraStartDay = 0;
    std::string WriteLogFile;
    std::string DonatedByLine;
};

// Field numbers (0-based) of the form, in line order.
enum ConfigField : int {
    kFieldBbsType, kFieldDropPath, kFieldBbsName, kFieldSysopName, kFieldLockedBaud,
    kFieldAsciiBulletin, kFieldAnsiBulletin, kFieldGamesPerDay, kFieldTotalExtraDays,
    kFieldExtraStartDay, kFieldWriteLog, kFieldDonatedBy, kConfigFieldCount
};

struct ConfigFieldInfo {
    const char* label;
    FieldKind kind;
    int numberBits;
    int width;
};
extern const ConfigFieldInfo kConfigFields[kConfigFieldCount];

inline constexpr int kLabelCol = 8;
inline constexpr int kFieldCol = 27;
inline constexpr int kFirstFieldRow = 9;

ConfigForm LoadSetupDefaults();

// Reads the twelve lines: texts whole (cut at 255), numbers after skipping
// blanks and line ends, the rest of a number's line ignored. A number that is
// not a whole number is run-time error 106; a failed read its own error.
void ReadConfigFile(const std::string& path, ConfigForm& config);
void ReadConfigStream(std::FILE* in, ConfigForm& config);

// Twelve lines, each ended by CR LF.
std::string ConfigFileText(const ConfigForm& config);
// Replaces the file whole; a file that may not be written is its run-time
// error, and the old file stays as it was.
void WriteConfigFile(const std::string& path, const ConfigForm& config);

// One of the BBS type codes, letter case counting.
bool IsKnownBbsType(const std::string& text);
// The BBS types, in the order the pick list shows them.
const PickList& BbsTypePickList();

Form BuildConfigForm(const ConfigForm& config);
ConfigForm ConfigFromForm(const Form& form);
void LeaveFieldHook(Form& form, int left);

}  // namespace zavsetup
