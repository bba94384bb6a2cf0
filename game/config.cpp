/*
 * Loads the game's settings from a text file into the shared Game state, one line after another. A
 * setting is known only by its position, so the order of the reads is the file format. Empty texts
 * and zero day counts are reported through Fail, while failed file operations go to IoCheck.
 */
#include "game/config.h"

#include "door/options.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "game/textfile.h"
#include "platform/files.h"

namespace {

// Missing lines read as empty.
std::string NextLine(SharedTextFile& f) {
    std::string line;
    if (!SharedEof(f)) IoCheck(SharedReadLine(f, line));
    return line;
}

void Fail(const char* what) { ShowErrorBox(std::string("Config File Error! - ") + what); }

void ReadBulletinPath(SharedTextFile& f, std::string& path, const char* what) {
    path = NextLine(f);
    if (path.empty() || !DirectoryOfPathExists(path)) Fail(what);
}

// Only a line of exactly two words can turn on debugging: "yes debug" sets both flags, "yes" just
// the log. Three words are compared as a whole and leave both off.
void ReadLogSetting(const std::string& line) {
    Game.LogEnabled = false;
    Game.DebugEnabled = false;
    if (line.empty()) Fail("Log File");
    if (WordCount(line) == 2) {
        Game.LogEnabled = UpperCase(Words(line, 1, 1)) == "YES";
        Game.DebugEnabled = UpperCase(Words(line, 2, 1)) == "DEBUG";
    } else {
        Game.LogEnabled = UpperCase(StripBoth(line, ' ')) == "YES";
    }
}

}  // namespace

void ReadGameConfigFrom(const std::string& path) {
    Game.SharingMode = 64;
    SharedTextFile f;
    SharedAssign(f, path);
    IoCheck(SharedOpenRead(f));
    // These five lines aren't used here but must be consumed to reach the bulletin paths.
    for (int line = 1; line <= 5; ++line) NextLine(f);

    ReadBulletinPath(f, Game.AsciiBulletinPath, "ASCII Bulletin Name");
    ReadBulletinPath(f, Game.AnsiBulletinPath, "ANSI Bulletin Name");

    Game.GamesPerDayText = NextLine(f);
    if (Game.GamesPerDayText.empty()) Fail("Questions Per Day");
    // Any whole number above 99 becomes 99, also one too long for 16 bits,
    // which would otherwise read as 0 games while the text shows thousands.
    int64_t games = 0;
    // Text that doesn't parse as a number is kept as it stands; "150" becomes "99".
    if (ParseWholeNumber(Game.GamesPerDayText, games) && games > 99) Game.GamesPerDayText = "99";

    Game.TotalExtraDays = TextToNumber(NextLine(f));
    if (Game.TotalExtraDays == 0) Fail("Total Extra Days");
    Game.ExtraStartDay = TextToNumber(NextLine(f));
    if (Game.ExtraStartDay == 0) Fail("Extra Start Day");

    ReadLogSetting(NextLine(f));

    Game.DonatedByLine = NextLine(f);
    if (Game.DonatedByLine.empty()) Fail("Donated By");
    IoCheck(SharedClose(f));
}

void ReadGameConfig() { ReadGameConfigFrom(DoorConfigFileName()); }
