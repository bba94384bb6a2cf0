// Many nodes at once on one game directory, over several days: every caller's
// visits are scripted at random and replayed in a model of the rules (the
// draws from each visit's seed), and after every day the files must hold
// exactly what the visits did.
//
// Short run (in the test suite): 4 nodes, 3 days across a month's end.
// Long run: scripts/soak.sh, or set ZAV_SOAK_NODES, ZAV_SOAK_DAYS,
// ZAV_SOAK_START (YYYY-MM-DD) and ZAV_SOAK_SEED.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "tests/soak/soak_support.h"

namespace {

using players_e2e::Player;
using scores_e2e::Slot;
using soak::Now;

// The model's own copy of the game's limits. Maintenance refills each day of the month with 4
// games and daysLeft with kExtraDays + 1 = 3, and Run expects make-up days only when the day is
// above kExtraStart, so from the 6th on.
constexpr int kGamesPerDay = 4, kExtraDays = 2, kExtraStart = 5;
// The doors' clocks run this many times faster than real time, so the pauses
// (the terminal queries, money events, refusal screens) pass quickly.
constexpr int kClockRate = 4;

// An unset or empty variable gives the fallback. Text that is not a number goes through atoi and
// gives 0, not the fallback.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string Upper(std::string s) { return players_e2e::Upper(std::move(s)); }

std::string StripBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    // A string of blanks only has to return here, since both searches would otherwise give npos.
    // Blanks inside the text are kept.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

struct Date {
    int year, month, day;
    // MM/DD/YY with fixed positions: Maintenance cuts the month from offset 0 and the day from
    // offset 3, so the padding done by Two matters.
    std::string Text() const { return Two(month) + "/" + Two(day) + "/" + Two(year % 100); }
    std::string Iso() const { return std::to_string(year) + "-" + Two(month) + "-" + Two(day); }
};

// Needs `start` as YYYY-MM-DD, because the fields are cut out by position. From 2026-05-30 a count
// of 3 gives May 30, May 31 and June 1.
std::vector<Date> Days(const std::string& start, int count) {
    std::tm tm{};
    tm.tm_year = std::stoi(start.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(start.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(start.substr(8, 2));
    tm.tm_hour = 12;
    std::vector<Date> out;
    for (int i = 0; i < count; ++i) {
        std::tm t = tm;
        t.tm_mday += i;
        // Called for its side effect: it brings an overrun day such as May 32 back into range as
        // June 1 in the fields of `t`. The returned time is not needed.
        timegm(&t);
        out.push_back({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday});
    }
    return out;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Every fourth year counts as a leap year, which holds from 1901 to 2099.
    return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

// ---------------------------------------------------------------------------
// The high score table as the merge rules shape it.

using Slots = std::array<Slot, 10>;

bool SameSlot(const Slot& a, const Slot& b) {
    return a.name == b.name && a.date == b.date && a.days == b.days && a.games == b.games && a.money == b.money;
}

bool SameSlots(const Slots& a, const Slots& b) {
    for (int k = 0; k < 10; ++k)
        if (!SameSlot(a[k], b[k])) return false;
    return true;
}

std::string SlotsText(const Slots& s) {
    std::string out;
    for (const Slot& e : s)
        out += e.name + "|" + e.date + "|" + std::to_string(e.days) + "|" + std::to_string(e.games) + "|" +
               std::to_string(e.money) + "\n";
    return out;
}

void Merge(Slots& table, const std::string& userName, const Player& r) {
    // Places 1 to 10 hold the table and w[11] is the spare place for a newcomer; w[0] is unused.
    // After sorting, whatever stands in w[11] drops off the table.
    Slot w[12];
    for (int k = 1; k <= 10; ++k) w[k] = table[k - 1];
    Slot values;
    values.date = r.date;
    values.days = r.daysPlayed;
    values.games = r.totalGames;
    values.money = r.money;
    // Names are matched without regard to case or outer blanks, so the case variants a caller
    // types under share one slot.
    std::string key = StripBlanks(Upper(userName));
    int found = 0;
    for (int k = 1; k <= 10 && !found; ++k)
        if (Upper(StripBlanks(w[k].name)) == key) found = k;
    if (found) {
        // A caller already listed keeps the name as stored, and only the figures are replaced,
        // even when the money went down. The spare place becomes an empty slot.
        values.name = w[found].name;
        w[found] = values;
        w[11] = Slot{};
    } else {
        values.name = Upper(userName).substr(0, 30);
        w[11] = values;
    }
    // With j running over the whole range, this comparison leaves the names in ascending order. It
    // sets the order from which the money pass starts, and so has a say in how equal amounts end
    // up.
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j)
            if (Upper(w[i].name) < Upper(w[j].name)) std::swap(w[i], w[j]);
    // Sorts by money, highest first, but not stably. When 900 is inserted before 500a, 500b, 100,
    // it swaps with 500a, which passes the equal 500b and swaps with 100, giving 900, 500b, 500a,
    // 100. A library sort could order ties differently and no longer match the file.
    for (int i = 1; i <= 11; ++i)
        for (int j = 1; j <= 11; ++j)
            if (w[i].money > w[j].money) std::swap(w[i], w[j]);
    for (int k = 1; k <= 10; ++k) table[k - 1] = w[k];
}

struct MergeEvent {
    std::string userName;
    // A copy of the caller's record at the time of the merge, so later runs of the same caller do
    // not change what this merge is replayed with.
    Player record;
    double start, end;      // the merge ran somewhere in between
    bool optional = false;  // the door was killed while saving: maybe not at all
};

// Whether some order of the merges that keeps every merge inside its time
// window turns `start` into `target`. Windows of different nodes overlap only
// briefly, so the search stays small.
bool Linearizable(const Slots& start, const std::vector<MergeEvent>& events, const Slots& target, long& explored) {
    // States already tried, keyed by which events are done plus the table text. Coming back to one
    // by another route cannot succeed where the first visit failed, so it is cut off.
    std::set<std::string> seen;
    std::vector<char> done(events.size(), 0);
    std::function<bool(const Slots&, size_t)> go = [&](const Slots& s, size_t left) -> bool {
        if (left == 0) return SameSlots(s, target);
        // Past two million states the search gives up and reports false, which CheckFiles shows as
        // a failure together with the count.
        if (++explored > 2000000) return false;
        std::string key(done.begin(), done.end());
        key += SlotsText(s);
        if (!seen.insert(key).second) return false;
        // The earliest end among the merges still to place. A merge that started after it cannot
        // come next, because the one that ended must go before it. With windows 1-3, 2-5 and 4-6
        // the limit is 3, so only the first two may go first.
        double firstEnd = 1e300;
        for (size_t i = 0; i < events.size(); ++i)
            if (!done[i]) firstEnd = std::min(firstEnd, events[i].end);
        for (size_t i = 0; i < events.size(); ++i) {
            if (done[i] || events[i].start > firstEnd) continue;
            Slots next = s;
            Merge(next, events[i].userName, events[i].record);
            done[i] = 1;
            if (go(next, left - 1)) return true;
            // The second branch for a kill: the event counts as done but the table stays as it
            // was, as if the merge never happened.
            if (events[i].optional && go(s, left - 1)) return true;
            done[i] = 0;
        }
        return false;
    };
    return go(start, events.size());
}

// ---------------------------------------------------------------------------
// Callers, nodes and what they did.

struct Caller {
    std::string first, rest;  // the name's first word and the rest
    bool exists = false;
    Player record;             // as the player file must hold it
    // Varies only the case of the name, so the door must find the same record and the same score
    // slot whichever form is typed.
    std::string NameVariant(std::mt19937& rnd) const {
        std::string name = first + " " + rest;
        switch (rnd() % 3) {
        case 0: return Upper(name);
        case 1: {
            std::string lower = name;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return lower;
        }
        default: return name;
        }
    }
};

struct Counts {
    // Atomic because every node's thread adds to them. They are only for the summary at the end;
    // no check depends on them.
    std::atomic<long> visits{0}, games{0}, handPicks{0}, computerPicks{0}, quits{0}, makeUpDays{0}, scoreViews{0},
        instructionViews{0}, hangUpsAtWait{0}, hangUpsMidOutput{0}, moneyEvents{0}, refusals{0}, outOfMoney{0},
        merges{0}, keys{0}, rejectedEntries{0}, menuQuits{0}, kills{0}, killsSaved{0}, inPlayRefusals{0};
};

struct Shared {
    // Guards the merges, the growth figures and the jackpot hits while node threads run. Day and
    // CheckFiles use them without the lock, which is sound only before the threads start and after
    // they have been joined.
    std::mutex mutex;
    std::vector<MergeEvent> merges;  // this day's
    long jackpotGrowth = 0;          // saved growth since the last check
    std::vector<long> maybeGrowth;   // of runs whose door was killed while saving
    std::atomic<int> killsToday{0};
    int jackpotHits = 0;
    Counts counts;
};

struct Abort {};     // a check failed: stop this node's day
struct VisitOver {};  // the visit ended (hang-up, refusal, out of money)

const char* kMatchMessages[9] = {"You didn't match any!",     "You matched one number",   "You matched two numbers",
                                 "You matched three numbers", "You matched four numbers", "You matched five numbers",
                                 "You matched six numbers",   "You matched seven numbers", "You matched all eight!"};
// Indexed by the number of matches. 0 and 1 are lost games at $5, and 8 has no entry because the
// jackpot amount is read from the screen.
const int32_t kWins[8] = {0, 0, 10, 100, 500, 1000, 5000, 10000};

// One visit: the program, the model of its run, and the script's choices.
struct Visit {
    // Program, caller, script generator, shared data and log list are all references and must
    // outlive the visit. The caller's record is changed in place without a lock, which works
    // because Day gives a caller to one node only.
    e2e::Program& p;
    soak::LineQueue line;
    Caller& c;
    std::string userName;
    Date today;
    // Follows the door's own generator, started from the seed passed on its command line. It must
    // make the same draws in the same order as the door; one draw too many or too few puts every
    // later result out of step. The script's own choices come from `rnd` and never from here.
    soak::Draws draws;
    std::mt19937& rnd;
    Shared& shared;
    std::vector<std::string>& logLines;  // won/lost lines expected in the node's log
    int hangChance;                      // per ten thousand key waits
    int killChance;                      // per ten thousand saves after a run
    std::string dirPath;                 // the game directory

    size_t mark = 0;  // callerRaw offset when the last key was typed
    std::string trace;  // the keys typed, for ZAV_SOAK_VERBOSE
    int32_t money = 0;
    int32_t savedMoney = 0;  // the record's money when the visit last read or saved it
    // gameNumber starts at 1 for each run and is raised after every game, also one the caller
    // quit, so gameNumber - 1 is the number of games to save.
    int playDay = 0, gameNumber = 0, playedDaysCount = 0;
    bool done = false, leavePlay = false, leaveMenu = false, noPlayToday = false, bulletinsWritten = false;
    // Games of the unsaved run that did not hit the jackpot. SaveResults passes them on, and
    // CheckFiles counts five dollars of pot for each.
    long runGrowth = 0;
    // Time the merging key was typed, or negative when no merge is pending. RecordMerge sets it
    // back, so a merge is entered once.
    double mergeStart = -1;  // a merge was set off by the last key
    // When set: the same caller tries another node while this visit is at
    // its first menu; true when that door turned them away.
    std::function<bool()> intruder;

    Visit(e2e::Program& program, Caller& caller, std::string name, Date d, uint32_t seed, std::mt19937& r,
          Shared& s, std::vector<std::string>& log, int hang, int kill, std::string dirName)
        : p(program), line(program.portPath()), c(caller), userName(std::move(name)), today(d), draws{seed},
          rnd(r), shared(s), logLines(log), hangChance(hang), killChance(kill), dirPath(std::move(dirName)) {}

    std::string Since() const { return p.callerRaw.substr(std::min(mark, p.callerRaw.size())); }

    // Records the failure with the last 400 characters and both screens, then throws Abort.
    // NodeDay catches it, so this may only be reached from inside Run.
    [[noreturn]] void Fail(const std::string& what) {
        std::string since = Since();
        ADD_FAILURE() << userName << " on " << today.Text() << ": " << what << "\nlast output: \""
                      << Printable(since.substr(since.size() > 400 ? since.size() - 400 : 0)) << "\"\n"
                      << "caller's screen:\n"
                      << p.caller.Dump() << "sysop's screen:\n"
                      << p.sysop.Dump();
        throw Abort{};
    }

    static std::string Printable(const std::string& s) {
        std::string out;
        for (unsigned char ch : s) out += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.';
        return out;
    }

    // Does not wait: it looks only at what has arrived since the last key. Call it after Wait,
    // when the door has finished its output.
    void Expect(const std::string& text) {
        if (Since().find(text) == std::string::npos) Fail("expected \"" + text + "\"");
    }

    void RecordMerge(double end) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Copies the record as the model has it now, so the run must already have been saved into
        // c.record by SaveResults.
        shared.merges.push_back({userName, c.record, mergeStart, end});
        ++shared.counts.merges;
        mergeStart = -1;
    }

    // The next key wait; the caller may hang up there.
    void Wait(bool mayHangUp = true) {
        if (!soak::AtKeyWait(p, line, kClockRate)) Fail("no key wait came");
        // The door finishes a merge before it asks for the next key, so the window closes here.
        // This has to come before the possible hang-up, whose exception would otherwise lose the
        // merge.
        if (mergeStart >= 0) RecordMerge(Now());
        if (mayHangUp) MaybeHangUp();
    }

    void MaybeHangUp() {
        if (static_cast<int>(rnd() % 10000) < hangChance) {
            ++shared.counts.hangUpsAtWait;
            HangUp();
        }
    }

    void HangUp() {
        trace += " <hang-up>";
        p.DropCarrier();
        if (!p.ExitsWith(0, 30)) Fail("a hang-up did not end the door with code 0");
        // Whatever the run won, lost or grew since the last save goes away with this Visit.
        // c.record stays at the last save, which is what the file is expected to hold.
        throw VisitOver{};
    }

    // `safe`: nothing is saved before the next key wait, so the caller may
    // also hang up while the door is still answering this key. `ifCut`: the
    // log line the door may or may not write before it notices.
    void Key(const std::string& key, bool safe, const std::string& ifCut = "") {
        trace += key == "\r" ? "<CR>" : key;
        // Taken before the key is typed, so that the door's whole answer falls inside Since().
        mark = p.callerRaw.size();
        ++shared.counts.keys;
        if (safe && static_cast<int>(rnd() % 10000) < hangChance) {
            // The question mark tells CheckLogs that this line may be present or absent, since the
            // carrier can drop before or after the door writes it.
            if (!ifCut.empty()) logLines.push_back("?" + ifCut);
            // Typed without waiting for the door to take it. The random pause of under 5 ms lets
            // the carrier drop at different points of the answer.
            p.TypeCaller(key);
            usleep(static_cast<useconds_t>(rnd() % 5000));
            ++shared.counts.hangUpsMidOutput;
            HangUp();
        }
        if (!soak::Press(p, line, key)) Fail("key \"" + Printable(key) + "\" was not taken");
    }

    // A key that sets off a merge before the next key wait.
    void MergingKey(const std::string& key) {
        // Noted before the key goes out, so the window cannot open later than the merge itself.
        // The key is never `safe`, because a hang-up during the save would leave its outcome
        // unknown.
        mergeStart = Now();
        Key(key, false);
    }

    std::string Maybe(const std::string& lower) { return rnd() % 2 ? lower : Upper(lower); }

    // -- rules -------------------------------------------------------------

    void SaveResults() {
        SaveRecordOnly();
        // Taken only after the record is updated, since the record belongs to this thread alone.
        // The growth is then cleared so a make-up run in the same visit does not count it again.
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.jackpotGrowth += runGrowth;
        runGrowth = 0;
    }

    // Before every key read while picking.
    void BonusEvent() {
        // The order of the tests and their short circuits decides how many draws are used. With
        // $60 that is Draw(3), then Draw(4), and Draw(8) if the second fails; with $3000 only
        // Draw(3). Changing a condition shifts every later draw away from the door's.
        if (draws.Draw(3) != 1) return;
        int32_t amount = 0;
        std::string second;
        if (money < 100 && draws.Draw(4) == 1) {
            static const int32_t kFound[4] = {20, 50, 100, 500};
            amount = kFound[draws.Draw(4)];
            second = "You found $" + std::to_string(amount) + "!!";
        } else if (money > 5000 && draws.Draw(7) == 1) {
            amount = -1000;
            second = "stole $1000 from you!";
        } else if (money < 1000 && draws.Draw(8) == 1) {
            amount = 500;
            second = "someone and got $500!!";
        } else {
            return;
        }
        ++shared.counts.moneyEvents;
        // The event's text must show up before the next key wait, and it is searched from the last
        // key on, so an older event cannot satisfy it.
        if (!p.WaitUntil([&] { return Since().find(second) != std::string::npos; }, 30))
            Fail("money event \"" + second + "\" was not shown");
        money += amount;
    }

    std::set<int> Distinct(size_t count) {
        // Numbers from 1 to 80. A repeated number still uses up a draw, so the loop may draw more
        // than `count` times, and the door's draws must be followed just the same.
        std::set<int> s;
        while (s.size() < count) s.insert(draws.Draw(80) + 1);
        return s;
    }

    // The log line of a game with these spots, from the draws to come.
    std::string ResultLine(const std::set<int>& picked) {
        // Looks ahead on the generator and puts it back, so the real draw of the twenty numbers in
        // PlayADay still gives the same set.
        soak::Draws before = draws;
        std::set<int> drawn = Distinct(20);
        draws = before;
        int matches = 0;
        for (int n : picked) matches += static_cast<int>(drawn.count(n));
        if (matches == 8) return "jackpot";
        return matches >= 2 ? " won $" + soak::Commas(kWins[matches]) : " lost $5";
    }

    std::string MoneyBox() const {
        std::string text = "$" + soak::Commas(money);
        // Right-aligned in 12 columns: $95 gets nine blanks in front. A longer text gets none and
        // is not cut.
        return std::string(12 - std::min<size_t>(12, text.size()), ' ') + text;
    }

    // One game's picking; false when the caller quit.
    bool PickSpots(std::set<int>& picked) {
        int mode = static_cast<int>(rnd() % 100);  // <40 computer, <45 quit part-way, else by hand
        // 0 to 7 marked spots, so a quitting caller leaves before the eighth mark, which would
        // start the game.
        int quitAfter = static_cast<int>(rnd() % 8);
        int cursor = 1;
        picked.clear();
        bool first = true;
        for (;;) {
            // Each pass is one possible money event, one key wait and one key, the same cycle the
            // door goes through.
            BonusEvent();
            Wait();
            // Checked at the first wait of a game only, after the money event of that pass has
            // been added to `money`.
            if (first && p.caller.Text(50, 6, 12) != MoneyBox())
                Fail("money box \"" + p.caller.Text(50, 6, 12) + "\", expected \"" + MoneyBox() + "\"");
            first = false;
            unsigned roll = rnd() % 100;
            if (mode < 40) {
                // The picks and the result are worked out ahead because Key may hang up and then
                // needs the log line in doubt. The draws are put back and the eight picks drawn
                // again after the key, which leaves the generator ready for the twenty numbers.
                soak::Draws before = draws;
                picked = Distinct(8);
                std::string cut = ResultLine(picked);
                draws = before;
                Key(Maybe("c"), true, cut);
                picked = Distinct(8);
                ++shared.counts.computerPicks;
                return true;
            }
            if (mode < 45 && static_cast<int>(picked.size()) >= quitAfter) {
                MergingKey(Maybe("q"));  // the run ends here and is saved
                ++shared.counts.quits;
                return false;
            }
            if (roll < 2) {
                Key(Maybe("r"), true);
            } else if (roll < 3) {
                Key(Maybe("h"), true);
                // The wait on the score screen is not a picking key, so no money event is drawn
                // before it.
                Wait();
                Expect("Press a key to continue...");
                Key(" ", true);
                ++shared.counts.scoreViews;
            } else if (!picked.count(cursor) && roll < 55) {
                const char* marks[] = {"\r", " ", "0", "5"};
                // Inserted before the key is sent, so that on the eighth mark ResultLine sees the
                // full set. That mark starts the game without a further key.
                picked.insert(cursor);
                Key(marks[rnd() % 4], true, picked.size() == 8 ? ResultLine(picked) : "");
                if (picked.size() == 8) {
                    ++shared.counts.handPicks;
                    return true;
                }
            } else {
                const char* moves[] = {"8", "2", "4", "6"};
                const char* move = moves[rnd() % 4];
                Key(move, true);
                switch (move[0]) {
                // The board has rows of eight and wraps at its edges: up from 3 goes to 75 and
                // down from 75 back to 3, left from 1 goes to 80 and right from 80 to 1.
                case '8': cursor = cursor <= 8 ? cursor + 72 : cursor - 8; break;
                case '2': cursor = cursor >= 73 ? cursor - 72 : cursor + 8; break;
                case '4': cursor = cursor == 1 ? 80 : cursor - 1; break;
                default: cursor = cursor == 80 ? 1 : cursor + 1; break;
                }
            }
        }
    }

    // kill -9 at a random moment of the save this key sets off. The record
    // must then hold the run or not hold it, nothing in between; the merge
    // and the pot's growth may have been saved or not.
    [[noreturn]] void KilledWhileSaving() {
        trace += " <kill -9>";
        // Works out both permitted outcomes: `after` is the record with the run saved, and then
        // c.record is put back to the old one until the file shows which of them holds.
        Player saved = c.record;
        ++gameNumber;  // as the door counts the game before it saves
        SaveRecordOnly();
        --gameNumber;
        Player after = c.record;
        c.record = saved;
        double start = Now();
        p.TypeCaller(" ");
        // Half of the kills come within 0.4 ms of the key and the others within 8 ms, so they land
        // at different stages of the save.
        usleep(static_cast<useconds_t>(rnd() % 2 ? rnd() % 400 : rnd() % 8000));
        p.Signal(SIGKILL);
        e2e::ExitResult r = p.WaitExit(30);
        if (r.signal != SIGKILL && !(r.exited && r.code == 0)) Fail("a killed door ended otherwise");
        ++shared.counts.kills;
        ++shared.killsToday;
        std::string players = ReadPlayers();
        bool found = false;
        // Starts at 1 because record 0 is not a player. If the file cannot be read the loop does
        // not run, and the missing record is reported below.
        for (size_t n = 1; n < players.size() / players_e2e::kRecord; ++n) {
            Player r2 = players_e2e::Decode(players, n);
            if (r2.first != c.record.first || r2.last != c.record.last) continue;
            found = true;
            // Compared as encoded bytes, so a difference in any stored field counts as a
            // half-written record.
            std::string bytes = players_e2e::Encode(r2);
            if (bytes == players_e2e::Encode(after)) {
                c.record = after;
                ++shared.counts.killsSaved;
                std::lock_guard<std::mutex> lock(shared.mutex);
                // Entered as optional, and only when the record reached the file: the model takes
                // the record to be saved before the merge and the pot. The growth goes to
                // maybeGrowth for the same reason.
                shared.merges.push_back({userName, c.record, start, Now(), true});
                shared.maybeGrowth.push_back(runGrowth);
            } else if (bytes != players_e2e::Encode(saved)) {
                Fail("after a kill the record is neither the old one nor the saved run");
            }
        }
        if (!found) Fail("after a kill the caller's record is gone");
        throw VisitOver{};
    }

    std::string ReadPlayers() const {
        std::string out;
        FILE* f = std::fopen((dirPath + "/KENOUSER.DAT").c_str(), "rb");
        if (!f) return out;
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    }

    // SaveResults' changes to the record alone: the run applied to the
    // record as it stands, its money as what was won or lost since the last
    // save.
    void SaveRecordOnly() {
        Player& r = c.record;
        // The caller has already moved gameNumber past the last game, and a game quit while
        // picking counts as used. Quitting in the second game leaves gameNumber at 3, so k is 2
        // and four games left become two.
        int k = gameNumber - 1;
        r.gamesLeft[playDay] = std::max(0, r.gamesLeft[playDay] - k);
        r.totalGames += k;
        // Adds the change since the last save instead of storing the total. With $100 at the last
        // save and $95 now, the record goes down by 5; both running figures then start again from
        // the record.
        r.money += money - savedMoney;
        money = savedMoney = r.money;
        // A day is counted only the first time it is played. A second visit that plays the
        // remaining games of the same day leaves daysPlayed and daysLeft alone.
        if (r.dayPlayed[playDay] == 0) {
            ++r.daysPlayed;
            if (r.daysLeft > 0) --r.daysLeft;
        }
        r.dayPlayed[playDay] = 1;
        r.date = today.Text();
    }

    void PlayADay() {
        gameNumber = 1;
        done = false;
        do {
            std::set<int> picked;
            if (!done) {
                if (!PickSpots(picked)) {
                    done = true;
                } else {
                    // Drawn after the eight picks, the order in which the door uses its generator.
                    std::set<int> drawn = Distinct(20);
                    int matches = 0;
                    for (int n : picked) matches += static_cast<int>(drawn.count(n));
                    // No hang-up here, because the result has been reached but not yet entered in
                    // the expected log. MaybeHangUp gives the caller that chance once the log line
                    // is in.
                    Wait(false);
                    Expect(kMatchMessages[matches]);
                    int32_t win;
                    if (matches == 8) {
                        // The pot this node plays for depends on the other
                        // nodes' saves: read it.
                        size_t at = Since().find("You won $");
                        if (at == std::string::npos) Fail("no jackpot amount");
                        std::string digits;
                        // 9 is the length of the text searched for, so the copy starts at the
                        // first digit; commas are skipped, and $1,250 is read as 1250.
                        for (size_t i = at + 9; i < Since().size() && (isdigit(Since()[i]) || Since()[i] == ','); ++i)
                            if (Since()[i] != ',') digits += Since()[i];
                        win = std::stoi(digits);
                        std::lock_guard<std::mutex> lock(shared.mutex);
                        ++shared.jackpotHits;
                    } else {
                        win = kWins[matches];
                        // Only games without a jackpot add to the pot. The growth stays with the
                        // visit until the run is saved.
                        ++runGrowth;
                    }
                    if (matches >= 2) {
                        Expect("You won $" + soak::Commas(win));
                        logLines.push_back(" won $" + soak::Commas(win));
                        money += win;
                    } else {
                        Expect("You lost $5");
                        logLines.push_back(" lost $5");
                        money -= 5;
                    }
                    ++shared.counts.games;
                    MaybeHangUp();
                    // The same test the loop makes after raising gameNumber, made one step early:
                    // it tells whether this key press ends the run and so sets off the save and
                    // the merge.
                    bool last = money <= 0 || c.record.gamesLeft[playDay] < gameNumber + 1;
                    if (last && static_cast<int>(rnd() % 10000) < killChance) KilledWhileSaving();
                    if (last) MergingKey(" ");
                    else Key(" ", true);
                }
            }
            ++gameNumber;
            if (money <= 0) {
                // The record must be updated before RecordMerge copies it. No further key wait
                // comes on this path, so the merge window is closed by hand once the last screen
                // has appeared.
                SaveResults();
                if (!p.WaitCallerRaw("Please try again tomorrow...", 30)) Fail("no out-of-money screen");
                RecordMerge(Now());
                if (!p.ExitsWith(2, 30)) Fail("out of money did not end with code 2");
                ++shared.counts.outOfMoney;
                throw VisitOver{};
            }
        } while (c.record.gamesLeft[playDay] >= gameNumber && !done && money > 0);
        SaveResults();
        // This run's merge is already on its way and the next key wait records it. Run uses the
        // flag to know that leaving the exit screen with N sets off no second merge.
        bulletinsWritten = true;
        noPlayToday = false;
    }

    void Calendar() {
        Wait();
        Expect("Enter Make Up Day > ");
        int days = DaysInMonth(today.year, today.month);
        // A day can be made up from the 1st through today, as long as nothing was played on it.
        auto playable = [&](int d) { return d >= 1 && d <= today.day && c.record.dayPlayed[d] == 0; };
        auto enter = [&](const std::string& text) {
            // Typed one character at a time with a key wait after each. The wait after Enter suits
            // entries that leave the caller at a prompt: a refused day or the 99 that leaves.
            for (char ch : text) {
                Key(std::string(1, ch), true);
                Wait();
            }
            Key("\r", true);
            Wait();
        };
        // About one calendar in four starts with an entry the door must refuse. The default list
        // holds no real day of this month; the branches below swap in a day still to come or one
        // already played, which are refused with another message.
        if (rnd() % 4 == 0) {
            std::vector<std::string> bad = {"0", "32", "abc", "099", "-4", std::to_string(days + 1)};
            std::string why = "Invalid day entered!";
            if (today.day < days && rnd() % 2) {
                // Any day from tomorrow to the month's end. On the 28th of a 30-day month the
                // remainder is 0 or 1, giving 29 or 30.
                bad = {std::to_string(today.day + 1 + static_cast<int>(rnd() % (days - today.day)))};
                why = "You cannot play that day!";
            } else {
                for (int d = 1; d <= today.day; ++d)
                    if (!playable(d) && rnd() % 2) {
                        bad = {std::to_string(d)};
                        why = "You cannot play that day!";
                        break;
                    }
            }
            enter(bad[rnd() % bad.size()]);
            Expect(why);
            ++shared.counts.rejectedEntries;
        }
        std::vector<int> choices;
        for (int d = 1; d <= today.day; ++d)
            if (playable(d)) choices.push_back(d);
        // With no day left to play, 99 is the only way out; otherwise it is chosen one time in
        // ten.
        if (choices.empty() || rnd() % 10 == 0) {
            enter("99");
            leavePlay = done = true;
            // The offer's Y did not change what the exit screen does.
            return;
        }
        int d = choices[rnd() % choices.size()];
        // The digits are echoed; the board follows the Enter.
        for (char ch : std::to_string(d)) {
            Key(std::string(1, ch), true);
            Wait();
        }
        // No Wait follows, unlike in `enter`: the next key wait belongs to the board, and
        // PickSpots must first follow the money event that can come before it.
        Key("\r", true);
        // From here the run's games and its played mark go to the chosen day. Clearing the flags
        // sends Run's loop into PlayADay again and makes the new run due for its own save.
        playDay = d;
        leavePlay = done = noPlayToday = bulletinsWritten = false;
        ++playedDaysCount;
        ++shared.counts.makeUpDays;
    }

    void Instructions() {
        ++shared.counts.instructionViews;
        Key(Maybe("i"), true);
        for (int pages = 0; pages < 20; ++pages) {
            Wait();
            // Tested before the page prompt, because this text marks the end of the instructions.
            // Any other wait has to be a page prompt, and twenty pages without an end count as a
            // failure.
            if (Since().find("Press a key to continue...") != std::string::npos) {
                Key(" ", true);
                return;
            }
            if (Since().find("onstop") == std::string::npos) Fail("instructions without a prompt");
            const char* answers[] = {"c", "\r", "n", "s"};
            Key(answers[rnd() % 4], true);
        }
        Fail("instructions never ended");
    }

    // The whole visit, from the title to the exit code.
    void Run() {
        ++shared.counts.visits;
        // By the first key wait the door has stored a new caller, so the model adds the record
        // here. No hang-up is allowed before that point.
        Wait(false);
        if (!c.exists) {
            c.exists = true;
            c.record = Player{};
            // The key is the first word cut to 10 letters and the second word cut to 15; further
            // words are dropped. Christopher becomes CHRISTOPHE, and Mayweather Jr becomes
            // MAYWEATHER.
            c.record.first = Upper(c.first).substr(0, 10);
            std::string second = c.rest.substr(0, c.rest.find(' '));
            c.record.last = Upper(second).substr(0, 15);
            c.record.date = today.Text();
            c.record.daysLeft = kExtraDays + 1;
        }
        money = savedMoney = c.record.money;
        playDay = today.day;
        playedDaysCount = c.record.daysPlayed;
        Expect(" Press a key to continue ");
        logLines.push_back("entered");
        Key(" ", false);  // the log's entry line follows it
        // One visit in twelve comes only to quit. In the others Q is a rare choice, and half of
        // those are taken back at the question.
        bool quitting = rnd() % 12 == 0;
        while (!leaveMenu) {
            Wait();
            Expect("Please Choose P, H, I, or Q");
            if (intruder) {
                // Runs while this door sits at its menu with the caller still in play, which is
                // the condition being tested. The callback is cleared afterwards so it happens
                // once per visit.
                if (!intruder()) Fail("the same caller on another node was not turned away");
                ++shared.counts.inPlayRefusals;
                intruder = nullptr;
            }
            unsigned roll = rnd() % 100;
            if (quitting || roll < 5) {
                Key(Maybe("q"), true);
                Wait();
                Expect("Quit Now?");
                if (!quitting && rnd() % 2) {
                    Key(Maybe("n"), true);
                    continue;
                }
                Key(Maybe("y"), true);
                done = leavePlay = leaveMenu = true;
                ++shared.counts.menuQuits;
            } else if (roll < 12) {
                Key(Maybe("h"), true);
                Wait();
                Expect("Press a key to continue...");
                Key(" ", true);
                ++shared.counts.scoreViews;
            } else if (roll < 15) {
                Instructions();
            } else {
                Key(Maybe("p"), true);
                const Player& r = c.record;
                // P has three outcomes, tried in this order: games left today open the board; a
                // day used up today goes straight to the make-up offer if one is possible;
                // anything else shows the refusal and ends with code 2.
                if (r.gamesLeft[today.day] > 0 && money > 0) {
                    leaveMenu = true;
                } else if (r.date == today.Text() && r.daysLeft > 0 && today.day > kExtraStart && money > 0) {
                    noPlayToday = leaveMenu = true;
                } else {
                    if (!p.WaitCallerRaw("Please try again tomorrow...", 30)) Fail("no refusal screen");
                    if (!p.ExitsWith(2, 30)) Fail("a refusal did not end with code 2");
                    ++shared.counts.refusals;
                    throw VisitOver{};
                }
            }
        }
        while (!leavePlay) {
            if (!noPlayToday) PlayADay();
            // playedDaysCount begins at the record's daysPlayed and rises with each make-up day
            // chosen, so the offer stops once it passes kExtraDays.
            if (today.day > kExtraStart && playedDaysCount <= kExtraDays && c.record.daysLeft > 0) {
                Wait();
                Expect("Would You Like To Play Make Up Days?");
                if (rnd() % 3) {
                    Key(Maybe("y"), true);
                    gameNumber = 1;
                    Calendar();
                    // Calendar has set the flags: either leavePlay ends the loop, or the next pass
                    // plays the chosen day.
                    continue;
                }
                Key(Maybe("n"), true);
            }
            done = leavePlay = true;
        }
        Wait();
        Expect("Would You Like To View The Scores?");
        if (rnd() % 3 == 0) {
            // Viewing the scores always merges first, even after a run that was merged already.
            // The Wait below closes the window.
            MergingKey(Maybe("y"));
            Wait();
            Expect("Press a key to continue...");
            bulletinsWritten = true;
            ++shared.counts.scoreViews;
            Key(" ", false);
        } else if (!bulletinsWritten) {
            // A visit that has not merged since its last run does so on the way out. As no key
            // wait follows, the window is closed after the door has ended.
            MergingKey(Maybe("n"));
        } else {
            Key(Maybe("n"), false);
        }
        if (!p.ExitsWith(0, 30)) Fail("the visit did not end with code 0");
        if (mergeStart >= 0) RecordMerge(Now());
        if (p.callerRaw.find("Minutes Left") == std::string::npos) Fail("no exit screen");
    }
};

// ---------------------------------------------------------------------------

struct SoakRun {
    int nodes;
    std::vector<Date> days;
    uint32_t seed;
    e2e::GameDir dir;
    std::vector<Caller> callers;
    // Indexed by node number with entry 0 unused. Each list is written by one thread only, since a
    // spare node belongs to the node it stands above.
    std::vector<std::vector<std::string>> logLines;  // per node
    Shared shared;
    // The pot as last confirmed from the file. CheckFiles adds the saved growth to it and then
    // takes over the file's value.
    long jackpot = 1000;
    std::string monthStamp, dayStamp;
    scores_e2e::Table table;  // as checked at the end of the last day

    void Prepare() {
        e2e::ConfigLines config = e2e::DefaultConfig(dir);
        // Nodes above `nodes` take the visits of callers already in play.
        for (int n = 1; n <= 2 * nodes; ++n) {
            std::string nodeDir = "node" + std::to_string(n);
            if (n > 1) dir.MakeDir(nodeDir);
            config[1] = dir.File(nodeDir);
            dir.WriteConfig(config, "NODE" + std::to_string(n) + ".CFG");
        }
        std::string help;
        ReadFileTo(std::string(ZAV_SOURCE_DIR) + "/dist/ZAVKENO.HLP", help);
        dir.Write("ZAVKENO.HLP", help);
        const char* firsts[] = {"Alice", "Bob", "Carol", "Dave", "Eve", "Frank", "Grace", "Heidi", "Ivan",
                                "Judy", "Mallory", "Niaj", "Olivia", "Peggy", "Rupert", "Sybil", "Trent",
                                "Victor", "Walter", "Christopher", "Yolanda", "Zoe", "Quentin", "Uma"};
        const char* rests[] = {"Able", "Baker", "Cole", "Drake", "Evans", "Fisher", "Grant", "Hughes",
                               "Irwin", "Jones", "Mayweather Jr", "Nash", "Oakes", "Price", "Rhodes",
                               "Stone", "Turner", "Vance", "Wolfe", "Vanderbiltington", "Young", "Zane",
                               "Quill", "Underwood"};
        // Half as many callers again as nodes, so 4 nodes share 6 callers and some stay away each
        // day.
        int count = nodes + (nodes + 1) / 2;
        for (int i = 0; i < count; ++i) {
            Caller c;
            c.first = firsts[i % 24];
            // 7 and 24 share no factor, so the first 24 callers all get different last names.
            c.rest = rests[(i * 7) % 24];
            // Keys stay apart: the first name's key holds ten characters.
            if (i >= 24) c.first = c.first.substr(0, 8) + std::to_string(i / 24);
            callers.push_back(c);
        }
        logLines.resize(2 * static_cast<size_t>(nodes) + 1);
        // Two callers come back from last week nearly broke, so money runs out
        // and the next day's refill has work.
        std::vector<Player> old;
        for (int i = 0; i < 2; ++i) {
            Caller& c = callers[static_cast<size_t>(i)];
            c.exists = true;
            c.record = Player{};
            c.record.first = Upper(c.first).substr(0, 10);
            c.record.last = Upper(c.rest.substr(0, c.rest.find(' '))).substr(0, 15);
            Date before = days[0];
            // One week back within the same month, or the 1st when that would pass its start: the
            // 30th gives the 23rd, the 5th gives the 1st.
            before.day = before.day > 7 ? before.day - 7 : 1;
            c.record.date = before.Text();
            // Exactly the price of one lost game, so a first loss brings the money to 0 and ends
            // the visit.
            c.record.money = 5;
            c.record.totalGames = 9;
            c.record.daysPlayed = 1;
            c.record.daysLeft = kExtraDays;
            c.record.gamesLeft[before.day] = 0;
            c.record.dayPlayed[before.day] = 1;
            old.push_back(c.record);
        }
        dir.Write("KENOUSER.DAT", players_e2e::PlayerFile(old));
    }

    static void ReadFileTo(const std::string& path, std::string& out) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }

    // What the first start of a day does to every record.
    void Maintenance(const Date& d) {
        if (monthStamp.empty()) {
            // The first day only sets the stamps. Nothing is refilled, so the two callers with $5
            // still have $5 when they call.
            monthStamp = dayStamp = d.Text();
            return;
        }
        // Compares day and month separately. From 05/31/26 to 06/01/26 both differ, and the
        // monthly reset then overrides the daily refill; from 05/30/26 to 05/31/26 only the day
        // does.
        bool daily = dayStamp.substr(3, 2) != d.Text().substr(3, 2);
        bool monthly = monthStamp.substr(0, 2) != d.Text().substr(0, 2);
        for (Caller& c : callers) {
            if (!c.exists) continue;
            if (daily && c.record.money <= 0) c.record.money = 100;
            if (monthly) {
                Player& r = c.record;
                r.totalGames = 0;
                r.money = 100;
                r.daysLeft = kExtraDays + 1;
                r.daysPlayed = 0;
                for (int day = 1; day <= 31; ++day) r.gamesLeft[day] = kGamesPerDay, r.dayPlayed[day] = 0;
            }
        }
        if (daily) dayStamp = d.Text();
        if (monthly) {
            monthStamp = d.Text();
            const Slot& top = table.slots[0];
            // ZZZ is the name of an empty slot, so a table without any entry gives NO ONE for the
            // month. The all-time record changes only when it is beaten, not when it is equalled.
            if (top.name != "ZZZ") {
                table.lastMonthName = top.name;
                table.lastMonthMoney = top.money;
                if (top.money > table.allTimeMoney) {
                    table.allTimeMoney = top.money;
                    table.allTimeName = top.name;
                }
            } else {
                table.lastMonthName = "NO ONE";
                table.lastMonthMoney = 0;
            }
            // Must come after the top entry has been read, since that entry supplies last month's
            // winner.
            for (Slot& s : table.slots) s = Slot{};
        }
    }

    // A door for `name` on `node` at `minute` past nine of day `d`.
    std::unique_ptr<e2e::Program> StartDoor(int node, const std::string& name, const Date& d, int minute,
                                            uint32_t seed) {
        e2e::DoorSys ds;
        ds.node = node;
        ds.userName = name;
        std::string nodeDir = "node" + std::to_string(node);
        // Written anew for every start, so the door finds the caller of this visit in its node's
        // directory.
        dir.WriteLines(nodeDir + "/DOOR.SYS", e2e::DoorSysLines(ds));
        e2e::RunOptions o;
        o.args = {"NODE" + std::to_string(node) + ".CFG", "--seed=" + std::to_string(seed)};
        o.cwd = dir.path;
        o.callerLine = true;
        // Minute 75 starts the door's clock at 10:15:00, running four times as fast as real time.
        // AtKeyWait is given the same rate.
        o.faketime = "@" + d.Iso() + " " + Two(9 + minute / 60) + ":" + Two(minute % 60) + ":00 x" + std::to_string(kClockRate);
        // The harness names the caller's line with ttyname(), which is not
        // safe across threads: start one program at a time.
        static std::mutex starting;
        std::lock_guard<std::mutex> startLock(starting);
        return std::make_unique<e2e::Program>(e2e::ZavkenoPath(), o);
    }

    // The caller of a visit in play on `node` calls again on the spare node
    // above it: turned away with one line and code 2, nothing saved.
    bool TurnedAwayOnSpareNode(int node, const std::string& name, const Date& d, int minute) {
        // With 4 nodes, node 2 uses node 6. Every node has its own spare, so refused calls from
        // several nodes at once do not share a directory or a log.
        int spare = node + nodes;
        std::unique_ptr<e2e::Program> p = StartDoor(spare, name, d, minute, 0);
        bool told = p->WaitCallerRaw("You are already playing ZAV Keno on another node.", 60);
        bool ended = p->ExitsWith(2, 30);
        logLines[static_cast<size_t>(spare)].push_back("already");
        return told && ended && p->NoProcessLeft();
    }

    void NodeDay(int node, const std::vector<int>& visitors, const Date& d, uint32_t nodeSeed) {
        // Each node has its own generator, so the choices of one node do not depend on how the
        // threads are scheduled.
        std::mt19937 rnd(nodeSeed);
        int minute = 0;
        for (int who : visitors) {
            Caller& c = callers[static_cast<size_t>(who)];
            std::string name = c.NameVariant(rnd);
            uint32_t seed = static_cast<uint32_t>(rnd());
            minute += 1 + static_cast<int>(rnd() % 20);
            std::unique_ptr<e2e::Program> program = StartDoor(node, name, d, minute, seed);
            e2e::Program& p = *program;
            // The last two numbers are the chances per ten thousand: 15 to hang up at a key wait
            // and 600 to kill the door at the end of a run.
            Visit v(p, c, name, d, seed, rnd, shared, logLines[static_cast<size_t>(node)], 15, 600,
                    dir.path);
            if (rnd() % 8 == 0) {
                std::string again = c.NameVariant(rnd);
                v.intruder = [this, node, again, d, minute] { return TurnedAwayOnSpareNode(node, again, d, minute); };
            }
            try {
                v.Run();
            } catch (const VisitOver&) {
            } catch (const Abort&) {
                // After a failed check the model and the door may no longer agree, so the node's
                // remaining visits today are dropped.
                return;
            }
            if (std::getenv("ZAV_SOAK_VERBOSE"))
                std::cout << d.Text() << " node " << node << " " << name << ": " << v.trace << "\n";
            EXPECT_TRUE(p.NoProcessLeft());
        }
    }

    void Day(const Date& d, std::mt19937& rnd) {
        // Runs before any door starts, as the first door of the day does the same work on the
        // files and every visit reads its record from the model.
        Maintenance(d);
        shared.merges.clear();
        // Each node hosts one caller (some twice); the rest stay away today.
        std::vector<int> order(callers.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::shuffle(order.begin(), order.end(), rnd);
        // Compares addresses, so `d` has to be the element of `days` itself; a copy would never
        // match. Callers 0 and 1 are moved to the front and so land on nodes 1 and 2.
        if (&d == &days[0])  // the two nearly broke callers come first
            for (int i = 0; i < 2; ++i) std::swap(order[static_cast<size_t>(i)], *std::find(order.begin(), order.end(), i));
        std::vector<std::thread> threads;
        for (int node = 1; node <= nodes; ++node) {
            std::vector<int> visitors = {order[static_cast<size_t>(node - 1)]};
            // The second visit is the same caller again on the same node, one after the other. No
            // caller is ever on two nodes' lists, which is why records need no lock.
            if (rnd() % 3 == 0) visitors.push_back(visitors[0]);
            // Drawn in this thread in node order, so one run seed always hands out the same node
            // seeds.
            uint32_t s = static_cast<uint32_t>(rnd());
            threads.emplace_back([this, node, visitors, d, s] { NodeDay(node, visitors, d, s); });
        }
        // All visits must be over before the files and the unlocked shared data are looked at.
        for (std::thread& t : threads) t.join();
        CheckFiles(d);
    }

    void CheckFiles(const Date& d) {
        SCOPED_TRACE("after " + d.Text());
        // Player file: (players + 1) records, each decodes, one per caller,
        // each holding exactly what the caller's visits did.
        std::string players = dir.Read("KENOUSER.DAT");
        size_t expected = 1;
        for (const Caller& c : callers) expected += c.exists;
        // Stops the rest of this check on a wrong size, because the loops below read `expected`
        // records from the text.
        ASSERT_EQ(players.size(), expected * players_e2e::kRecord);
        std::map<std::string, int> seen;
        for (size_t n = 0; n < expected; ++n) {
            std::string problem = soak::RecordProblem(players, n, kGamesPerDay, kExtraDays + 1);
            EXPECT_EQ(problem, "") << "record " << n;
            if (n == 0) continue;
            Player r = players_e2e::Decode(players, n);
            ++seen[r.first + "|" + r.last];
        }
        for (const Caller& c : callers) {
            if (!c.exists) continue;
            SCOPED_TRACE(c.first + " " + c.rest);
            std::string key = c.record.first + "|" + c.record.last;
            EXPECT_EQ(seen[key], 1) << "records of this caller";
            for (size_t n = 1; n < expected; ++n) {
                Player r = players_e2e::Decode(players, n);
                if (r.first + "|" + r.last != key) continue;
                EXPECT_EQ(players_e2e::Encode(r), players_e2e::Encode(c.record))
                    << "money " << r.money << " (expected " << c.record.money << "), games " << r.totalGames
                    << " (expected " << c.record.totalGames << "), days played " << r.daysPlayed << " (expected "
                    << c.record.daysPlayed << "), date " << r.date << " (expected " << c.record.date << ")";
            }
        }

        // High score file.
        std::string bytes = dir.Read("HISCORE.DAT");
        ASSERT_EQ(soak::TableProblem(bytes), "");
        scores_e2e::Table t = scores_e2e::ReadTable(bytes);
        EXPECT_EQ(t.monthStamp, monthStamp);
        EXPECT_EQ(t.dayStamp, dayStamp);
        EXPECT_EQ(t.allTimeName, table.allTimeName);
        EXPECT_EQ(t.allTimeMoney, table.allTimeMoney);
        EXPECT_EQ(t.lastMonthName, table.lastMonthName);
        EXPECT_EQ(t.lastMonthMoney, table.lastMonthMoney);
        jackpot += 5 * shared.jackpotGrowth;
        shared.jackpotGrowth = 0;
        // A run whose door was killed while saving may have grown the pot.
        std::set<long> maybe = {0};
        for (long g : shared.maybeGrowth) {
            std::set<long> more = maybe;
            // Builds every sum the uncertain runs could have added: growths of 2 and 3 games give
            // 0, 10, 15 and 25.
            for (long m : maybe) more.insert(m + 5 * g);
            maybe = more;
        }
        shared.maybeGrowth.clear();
        if (shared.jackpotHits == 0) {
            EXPECT_TRUE(maybe.count(t.jackpot - jackpot))
                << "the pot " << t.jackpot << ": its start plus five for every saved game, " << jackpot;
            // Takes the file's value as the next start, because after a kill only the file tells
            // which of the possible sums came true.
            jackpot = t.jackpot;
        } else {
            // A hit starts the pot again from 1000 plus what grew after it.
            EXPECT_GE(t.jackpot, 1000);
            std::cout << "jackpot hits today: " << shared.jackpotHits << ", the pot is " << t.jackpot << "\n";
            // How much grew before and after the hit depends on the order of the nodes' saves, so
            // the exact pot is not predicted; the file's value becomes the new start.
            jackpot = t.jackpot;
            shared.jackpotHits = 0;
        }
        Slots start, actual;
        for (int k = 0; k < 10; ++k) start[k] = table.slots[k], actual[k] = t.slots[k];
        long explored = 0;
        bool ok = Linearizable(start, shared.merges, actual, explored);
        if (!ok) {
            // Only for the failure report: one plausible order, by end time, to set beside the
            // file. It does not affect the verdict.
            Slots inOrder = start;
            std::vector<MergeEvent> sorted = shared.merges;
            std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.end < b.end; });
            for (const MergeEvent& e : sorted) Merge(inOrder, e.userName, e.record);
            ADD_FAILURE() << "no order of today's " << shared.merges.size() << " merges gives the table ("
                          << explored << " states)\nfile:\n"
                          << SlotsText(actual) << "merged in order of their ends:\n"
                          << SlotsText(inOrder);
        }
        // The checked table becomes the start for the next day's merges and the source of last
        // month's winner in Maintenance.
        for (int k = 0; k < 10; ++k) table.slots[k] = t.slots[k];

        // Bulletins: 22 lines each, showing the table as saved (a door killed
        // between writing a bulletin and the table may leave them a save
        // apart until the next save).
        for (const char* name : {"bull/KENO.ASC", "bull/KENO.ANS"}) {
            std::vector<std::string> lines = scores_e2e::BulletinLines(dir.Read(name));
            ASSERT_EQ(lines.size(), 22u) << name;
            // The rows are compared only on days without a kill; the line count above is checked
            // on every day.
            for (int k = 0; k < 10 && shared.killsToday == 0; ++k) {
                const Slot& s = t.slots[k];
                const std::string& l = lines[10 + static_cast<size_t>(k)];
                if (s.name == "ZZZ" || s.games == 0) {
                    EXPECT_EQ(l, std::string(70, ' ')) << name << " line " << 11 + k;
                } else {
                    EXPECT_NE(l.find("$" + soak::Commas(s.money)), std::string::npos) << name << " line " << 11 + k;
                }
            }
        }
        EXPECT_EQ(soak::DoorsRunningIn(dir.path), 0) << "door processes left running";
        shared.killsToday = 0;
    }

    void CheckLogs() {
        // Covers the spare nodes as well, whose logs should hold nothing but the refused calls.
        for (int node = 1; node <= 2 * nodes; ++node) {
            std::string log = dir.Read("ZAVKENO." + std::to_string(node));
            std::vector<std::string> got;
            for (const std::string& l : scores_e2e::BulletinLines(log)) {
                if (l.find(" entered ZAV Keno") != std::string::npos) got.push_back("entered");
                if (l.find(" is already playing on another node") != std::string::npos) got.push_back("already");
                for (const char* what : {" won $", " lost $"}) {
                    size_t at = l.find(what);
                    // Keeps the text from the blank before the word to the end of the line, the
                    // form in which the visits noted their results.
                    if (at != std::string::npos) got.push_back(l.substr(at));
                }
            }
            // A line marked "?" was due as a hang-up came: either is right.
            std::vector<std::string> want;
            size_t g = 0;
            for (const std::string& w : logLines[static_cast<size_t>(node)]) {
                if (w[0] == '?') {
                    // A doubtful line is added to `want` only if the log has it at this place. If
                    // entered is followed by a doubtful loss and the log ends after entered, the
                    // loss is left out of both lists.
                    if (g < got.size() && got[g] == w.substr(1)) want.push_back(got[g++]);
                    continue;
                }
                want.push_back(w);
                // Moves on without comparing, to keep step with the log. A difference shows up
                // when the two lists are compared as a whole.
                if (g < got.size()) ++g;
            }
            EXPECT_EQ(got, want) << "node " << node << "'s log";
        }
    }
};

TEST(Soak, NodesShareOneGameDirectoryForDays) {
    if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    SoakRun run;
    run.nodes = EnvInt("ZAV_SOAK_NODES", 4);
    const char* start = std::getenv("ZAV_SOAK_START");
    run.days = Days(start && *start ? start : "2026-05-30", EnvInt("ZAV_SOAK_DAYS", 3));
    // Masked to 31 bits so a random seed is not negative as an int and can be given back through
    // ZAV_SOAK_SEED, which is read with atoi.
    run.seed = static_cast<uint32_t>(EnvInt("ZAV_SOAK_SEED", static_cast<int>(std::random_device{}() & 0x7FFFFFFF)));
    std::cout << "soak: " << run.nodes << " nodes, " << run.days.size() << " days from " << run.days[0].Iso()
              << ", seed " << run.seed << " (ZAV_SOAK_SEED replays its script)\n";
    run.Prepare();
    std::mt19937 rnd(run.seed);
    double began = Now();
    for (const Date& d : run.days) {
        run.Day(d, rnd);
        // Each day starts from the model and files of the day before, so going on after a failure
        // would mostly repeat it.
        if (::testing::Test::HasFailure()) break;
    }
    run.CheckLogs();

    const Counts& n = run.shared.counts;
    long players = 0;
    for (const Caller& c : run.callers) players += c.exists;
    std::cout << "soak counts: visits " << n.visits << ", games " << n.games << " (" << n.handPicks << " by hand, "
              << n.computerPicks << " computer picks, " << n.quits << " quit while picking), make-up days "
              << n.makeUpDays << " (" << n.rejectedEntries << " entries refused), score views " << n.scoreViews
              << ", instructions " << n.instructionViews << ", menu quits " << n.menuQuits << ", money events "
              << n.moneyEvents << ", hang-ups " << n.hangUpsAtWait << " at a key wait and " << n.hangUpsMidOutput
              << " mid-output, refusals " << n.refusals << ", out of money " << n.outOfMoney << ", merges "
              << n.merges << ", kills while saving " << n.kills << " (" << n.killsSaved << " after the record was written), "
              << "turned away as already in play " << n.inPlayRefusals << ", keys "
              << n.keys << "\n"
              << "soak results: players " << players << ", lost or corrupted records "
              << (::testing::Test::HasFailure() ? "SEE FAILURES" : "0") << ", doors left running "
              << soak::DoorsRunningIn(run.dir.path) << ", jackpot " << run.jackpot << ", "
              << static_cast<int>(Now() - began) << " s\n";
}

}  // namespace
