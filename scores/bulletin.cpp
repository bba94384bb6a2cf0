/*
 * Lays out the shared high score table as a text bulletin, plain or coloured, and brings that
 * table up to date for a departing caller. BulletinText joins header, rows and credits from the
 * global HighScores as it stands, so the table must be loaded and merged before a bulletin is
 * written. UpdateScores keeps that order under the high score lock, and ShowExitScreen runs it if
 * BulletinsWritten is not yet set.
 */
#include "scores/bulletin.h"

#include "door/caller.h"
#include "door/output.h"
#include "game/log.h"
#include "game/prompts.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "players/playerfile.h"
#include "scores/hiscore.h"

namespace {

constexpr const char* kCreditsFirst = "ZAV Keno v1.0 ";
constexpr const char* kCreditsRest = "- Another Game By ZAV Software";

// Escape sequences of the ANSI layout.
constexpr const char* kWhite = "\x1b[1;37m";
constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kGreen = "\x1b[1;32m";
constexpr const char* kCyan = "\x1b[1;36m";
// The leading 0 drops the bold that the other colours set, so a rule drawn after bold text comes
// out in plain red.
constexpr const char* kRed = "\x1b[0;31m";

constexpr const char* kCrLf = "\r\n";

// Names come from HISCORE.DAT, which any program may have written: no control
// byte of one may reach a caller's terminal through the bulletin.
std::string PrintableName(const std::string& name) { return WithoutControlBytes(name); }

// Takes the day out of MM/DD/YY: "03/07/95" gives 7. Text too short to reach the day gives 0,
// which also keeps substr from throwing on a start past the end.
int DayOfEntryDate(const std::string& date) {
    if (date.size() < 4) return 0;
    return TextToNumber(date.substr(3, 2));
}

// Either sign is enough: a caller merged with no games on record holds a slot under a real name,
// and that slot prints blank too.
bool IsBlankSlot(const ScoreEntry& e) { return e.EntryName == "ZZZ" || e.EntryGames == 0; }

struct TableFields {
    std::string number, name, days, games, day, money;
};

TableFields FieldsOf(int k, const ScoreEntry& e) {
    TableFields f;
    f.number = RightJustify(NumberText(k), 2);
    f.name = ProperCase(LeftJustify(PrintableName(e.EntryName), 25));
    f.days = RightJustify(NumberText(e.EntryDays), 2);
    f.games = RightJustify(NumberText(e.EntryGames), 3);
    int day = DayOfEntryDate(e.EntryDate);
    f.day = LeftJustify(NumberText(day) + OrdinalSuffix(static_cast<int16_t>(day)), 4);
    // The dollar sign is joined on before the padding so that it stays against the number: 1500
    // gives four spaces and "$1,500".
    f.money = RightJustify("$" + WithCommas(e.EntryMoney), 10);
    return f;
}

// A filled row is 78 columns wide when its fields fit their widths. A blank slot still yields a
// row, so the bulletin's line count never changes.
std::string AsciiTableLine(int k, const ScoreEntry& e) {
    if (IsBlankSlot(e)) return Repeat(' ', 70);
    TableFields f = FieldsOf(k, e);
    return "    " + f.number + ".    " + f.name + "    " + f.days + "     " + f.games + "       " + f.day +
           "       " + f.money;
}

// Same columns as the ASCII row: the fields are padded before the colours go in, and escape
// sequences take no room on screen.
std::string AnsiTableLine(int k, const ScoreEntry& e) {
    if (IsBlankSlot(e)) return Repeat(' ', 70);
    TableFields f = FieldsOf(k, e);
    return std::string("    ") + kYellow + f.number + ".    " + kWhite + f.name + kYellow + "    " + f.days +
           "     " + kYellow + f.games + "       " + kGreen + f.day + "       " + kGreen + f.money;
}

std::string AsciiHeader() {
    const HighScoreTable& t = HighScores;
    std::string s;
    auto line = [&s](const std::string& text) { s += text + kCrLf; };
    line("\x0c");
    line(Repeat(' ', 24) + "\xfe  ZAV Keno High Scores \xfe" + Repeat(' ', 22));
    line(Repeat('\xc4', 78));
    line(Centre("All Time Hi Scorer: " + PrintableName(t.AllTimeName) + " with $" + WithCommas(t.AllTimeMoney), 79));
    line(Repeat(' ', 5) + Repeat('\xc4', 70));
    line(Centre("Last Months Hi Scorer: " + PrintableName(t.LastMonthName) + " with $" +
                    WithCommas(t.LastMonthMoney),
                79));
    line(Repeat('\xcd', 79));
    line("           Player                      Days   Games");
    line("   Number  Name                       Played  Played  Last Date    Total Money");
    line(Repeat('\xcd', 79));
    return s;
}

std::string AnsiHeader() {
    const HighScoreTable& t = HighScores;
    std::string s;
    auto line = [&s](const std::string& text) { s += text + kCrLf; };
    line("\x0c");
    line(Repeat(' ', 24) + kWhite + "\xfe  " + kYellow + "ZAV Keno High Scores " + kWhite + "\xfe" + Repeat(' ', 4));
    line(kRed + Repeat('\xc4', 79));
    // Centred in 106: the 28 bytes of escape sequences count as characters.
    line(Centre(std::string(kGreen) + "All Time Hi Scorer: " + kWhite + PrintableName(t.AllTimeName) + " " + kGreen +
                    "with " + kWhite + "$" + WithCommas(t.AllTimeMoney),
                106));
    line(Repeat(' ', 5) + kWhite + Repeat('\xc4', 70));
    line(Centre(std::string(kGreen) + "Last Months Hi Scorer: " + kWhite + PrintableName(t.LastMonthName) + " " +
                    kGreen + "with " + kWhite + "$" + WithCommas(t.LastMonthMoney),
                106));
    line(kRed + Repeat('\xcd', 79));
    line(std::string(kCyan) + "           Player                      Days   Games");
    line(std::string(kCyan) + "   Number  Name                       Played  Played   Last Day    Total Money");
    line(kRed + Repeat('\xcd', 79));
    return s;
}

std::string TableAndCredits(bool ansi) {
    std::string s;
    for (int k = 1; k <= kScoreSlots; ++k)
        s += (ansi ? AnsiTableLine(k, HighScores.Entries[k]) : AsciiTableLine(k, HighScores.Entries[k])) + kCrLf;
    if (ansi) {
        s += kRed + Repeat('\xdf', 79) + kCrLf;
        s += Repeat(' ', 20) + kWhite + kCreditsFirst + kYellow + kCreditsRest + kCrLf;
    } else {
        s += Repeat('\xdf', 79) + kCrLf;
        s += Repeat(' ', 20) + kCreditsFirst + kCreditsRest + kCrLf;
    }
    return s;
}

// The check comes first because replacing a file by rename would pass over its read-only mark. A
// path that does not exist yet passes the check.
void ReplaceBulletin(const std::string& path, const std::string& text) {
    CheckReplaceable(path);
    ReplaceFileWhole(path, text);
}

}  // namespace

std::string BulletinText(bool ansi) { return (ansi ? AnsiHeader() : AsciiHeader()) + TableAndCredits(ansi); }

// Takes no lock itself; UpdateScores and the monthly maintenance call it while holding one. The
// type must match exactly, so "ansi" writes nothing.
void WriteTableBulletin(const std::string& path, const std::string& type) {
    if (type != "ASCII" && type != "ANSI") return;
    ReplaceBulletin(path, BulletinText(type == "ANSI"));
}

void UpdateScores(const std::string& argument) {
    HighScoreLock lock;
    LoadHighScores();
    // Needs the table just reloaded under the lock. With no jackpot paid, a last settlement at
    // 1000, a pot of 1050 here and 1200 in the file make both 1250.
    SettleSharedJackpot();
    // Merged as the record stands: another node's maintenance may have reset
    // or refilled it since this visit last read it.
    if (argument != "NOUSERUPDATE")
        SavePlayerResults();
    else
        ReloadPlayerRecord();
    // One merge for both bulletins: a second is not a no-op (the empty slot
    // it brings in outranks a debt), so they could differ.
    MergeCaller();
    WriteTableBulletin(Game.AsciiBulletinPath, "ASCII");
    WriteTableBulletin(Game.AnsiBulletinPath, "ANSI");
    // Set only once both writes have returned. ShowExitScreen tests it so that the caller is not
    // merged a second time.
    Game.BulletinsWritten = true;
    SaveHighScores();
}

void ShowExitScreen() {
    GameSetColor(15, 0);
    DoorClearScreen();
    ShowAt(1, 3, 15, 0, Centre("Thanks for Playing ZAV Keno, " + ProperCase(CallerInfo.FirstName), 79));
    ShowAt(1, 5, 2, 0, Centre("Please wait... Writing High Score Bulletins", 79));
    // The waiting message is already up, since this can block on another node's lock. The argument
    // makes it reread the caller's record instead of saving it.
    if (!Game.BulletinsWritten) UpdateScores("NOUSERUPDATE");
    ShowAt(1, 7, 2, 0, Centre("You have " + NumberText(TimeLeft()) + " Minutes Left", 79));
    ShowAt(1, 10, 11, 0, Centre("Returning you to " + CallerInfo.BbsName, 79));
    GameGotoXY(1, 13);
}
