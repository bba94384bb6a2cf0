/*
 * Turns the bytes a program writes into a grid of CP437 cells with PC colours, using libvterm as
 * the emulator. Feed takes one of three routes by mode: UTF-8 is cut around the sequences that
 * leave the alternate screen, CP437 is translated to UTF-8, and ANSI-BBS bytes first pass a small
 * state machine; the routes all end in FeedTerm. Callbacks bring bells, cursor visibility and the
 * alternate screen flag back into the object. Reading goes through CellAt, on which the row,
 * search and dump methods are built. Keys and query answers leave through output.
 */
#include "tests/e2e/screen.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace e2e {

namespace {

// ANSI colour index order (black red green yellow blue magenta cyan white)
// to PC order (black blue green cyan red magenta brown grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// A bright background and blink share bit 7: white (15) on 12 gives 0x0F + 0x40 + 0x80 = 0xCF, the
// same as blinking white on 4.
uint8_t Cell::Attr() const {
    bool blinking = blink || bg >= 8;
    return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (blinking ? 0x80 : 0));
}

// libvterm's callbacks, with the screen as their user data.
int Screen::OnBell(void* user) {
    static_cast<Screen*>(user)->bells_++;
    return 1;
}

int Screen::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<Screen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) s->altScreen_ = val->boolean;
    return 1;
}

// libvterm sends typed keys and its own answers to queries through this one callback; OnOutput
// tells them apart.
void Screen::OnVtermOutput(const char* s, size_t len, void* user) { static_cast<Screen*>(user)->OnOutput(s, len); }

// The table is positional, so its order must match the members of VTermScreenCallbacks; a null
// entry means the event is ignored.
const VTermScreenCallbacks Screen::kCallbacks = {
    nullptr,     // damage
    nullptr,     // moverect
    nullptr,     // movecursor
    OnTermProp,  // settermprop
    OnBell,      // bell
    nullptr,     // resize
    nullptr,     // sb_pushline
    nullptr,     // sb_popline
};

// The callbacks are set before the final reset, so property changes made by that reset already
// reach the object. libvterm keeps this pointer, which is why a Screen must stay at one address
// and cannot be copied.
Screen::Screen(int rows, int cols, ScreenMode mode) : rows_(rows), cols_(cols), mode_(mode) {
    vt_ = vterm_new(rows, cols);
    // The three modes all hand UTF-8 to libvterm, so this holds for the CP437 ones too.
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, OnVtermOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    // Without this call libvterm keeps to a single buffer, as the callers' terminals do.
    if (mode == ScreenMode::kUtf8Terminal) vterm_screen_enable_altscreen(screen_, 1);
    vterm_state_set_bold_highbright(state_, 1);
    vterm_screen_reset(screen_, 1);
}

// The screen and state objects belong to the VTerm and are freed with it.
Screen::~Screen() { vterm_free(vt_); }

void Screen::Resize(int rows, int cols) {
    rows_ = rows, cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

void Screen::OnOutput(const char* s, size_t len) {
    if (!output) return;
    // A key passes even when answers to queries are switched off; sendingKey_ is set just for the
    // length of the libvterm call that produces its bytes.
    if (sendingKey_ || answerQueries) output(s, len);
}

void Screen::Key(VTermKey key, VTermModifier mod) {
    sendingKey_ = true;
    vterm_keyboard_key(vt_, key, mod);
    sendingKey_ = false;
}

void Screen::Char(uint32_t ch, VTermModifier mod) {
    sendingKey_ = true;
    vterm_keyboard_unichar(vt_, ch, mod);
    sendingKey_ = false;
}

void Screen::FeedTerm(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

// Replaces any earlier snapshot. Cells are stored row by row, so at 80 columns, column 3 of row 2
// has index 1 * 80 + 2 = 82.
void Screen::SnapshotAltScreen() {
    lastAlt_.clear();
    lastAltCells_.clear();
    for (int r = 1; r <= rows_; ++r) {
        lastAlt_.push_back(Row(r));
        for (int c = 1; c <= cols_; ++c) lastAltCells_.push_back(CellAt(c, r));
    }
}

Cell Screen::LastAltCellAt(int col, int row) const {
    // Outside the screen, or before the first snapshot, the answer is a blank in grey on black, as
    // in CellAt.
    if (col < 1 || col > cols_ || row < 1 || row > rows_ || lastAltCells_.empty()) return Cell{' ', 7, 0, false};
    return lastAltCells_[static_cast<size_t>((row - 1) * cols_ + (col - 1))];
}

std::string Screen::LastAltRow(int row) const {
    if (row < 1 || row > static_cast<int>(lastAlt_.size())) return std::string(static_cast<size_t>(cols_), ' ');
    return lastAlt_[static_cast<size_t>(row - 1)];
}

bool Screen::LastAltContains(std::string_view text) const {
    for (const std::string& row : lastAlt_)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

void Screen::Feed(const char* data, size_t length) {
    if (mode_ == ScreenMode::kUtf8Terminal) {
        // The alternate screen is photographed just before it is left.
        static const std::string_view kLeave[] = {"\x1b[?1049l", "\x1b[?1047l", "\x1b[?47l"};
        // Bytes held back by the previous call go in front, so a sequence split between two reads
        // is seen whole.
        std::string text = carry_ + std::string(data, length);
        carry_.clear();
        size_t done = 0;
        for (size_t esc = text.find('\x1b'); esc != std::string::npos; esc = text.find('\x1b', esc + 1)) {
            std::string_view rest(text.data() + esc, text.size() - esc);
            for (std::string_view leave : kLeave) {
                // The data ends inside what may be a leaving sequence, for example after ESC[?104.
                // What precedes it is shown, and the rest waits in carry_ for the next call.
                if (rest.size() < leave.size() && leave.substr(0, rest.size()) == rest) {
                    FeedTerm(std::string_view(text.data() + done, esc - done));
                    carry_ = std::string(rest);
                    return;
                }
                if (rest.substr(0, leave.size()) == leave) {
                    // Everything before the sequence must be drawn first, so that the snapshot is
                    // complete and altScreen_ is current. The sequence itself stays unfed, because
                    // done points at its ESC; it goes out with the next piece, after the snapshot.
                    FeedTerm(std::string_view(text.data() + done, esc - done));
                    done = esc;
                    if (altScreen_) SnapshotAltScreen();
                    break;
                }
            }
        }
        FeedTerm(std::string_view(text.data() + done, text.size() - done));
        return;
    }
    if (mode_ == ScreenMode::kCp437Xterm) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // A plain char may be signed; without the cast, bytes from 128 up could compare as
            // negative and miss the translation.
            uint8_t b = static_cast<uint8_t>(data[i]);
            if (b >= 128) text += Cp437ToUtf8(b);
            else text += static_cast<char>(b);
        }
        FeedTerm(text);
        return;
    }
    for (size_t i = 0; i < length; ++i) FeedBbsByte(static_cast<uint8_t>(data[i]));
}

// The caller's terminal speaks CP437 and the ANSI.SYS dialect; libvterm
// speaks UTF-8 and VT100, so the few differences are bridged here.
void Screen::FeedBbsByte(uint8_t b) {
    // seq_ is the state: empty for plain text, one byte after an ESC, longer while a sequence
    // after ESC[ is collected.
    if (seq_.empty()) {
        if (b == 27) {
            seq_ = "\x1b";
        } else if (b == 12) {
            FeedTerm("\x1b[2J\x1b[H");
        } else if (b >= 128) {
            FeedGlyph(Cp437ToUtf8(b));
        } else {
            char c = static_cast<char>(b);
            // Control bytes and DEL bypass FeedGlyph, since they fill no cell and must not cause a
            // wrap at column 80.
            if (b >= 32 && b != 127) FeedGlyph(std::string_view(&c, 1));
            else FeedTerm(std::string_view(&c, 1));
        }
        return;
    }
    if (seq_.size() == 1) {
        if (b == '[') {
            seq_ += '[';
            return;
        }
        std::string pass = seq_;
        seq_.clear();
        if (b >= 128) {
            FeedBbsByte(b);  // a lone ESC before a glyph is dropped, the glyph kept
        } else {
            pass += static_cast<char>(b);
            FeedTerm(pass);
        }
        return;
    }
    // A byte from 0x40 to 0x7E ends the sequence; those from 0x20 to 0x3F are collected, up to 255
    // bytes in all.
    if (b >= 0x40 && b <= 0x7E) {
        FinishBbsSequence(b);
        return;
    }
    if (b >= 0x20 && b <= 0x3F && seq_.size() < 255) {
        seq_ += static_cast<char>(b);
        // The reply goes out as soon as the "!" arrives, without waiting for a final byte. It
        // bypasses OnOutput, so answerQueries and output are tested here.
        if (answerRipQuery && answerQueries && seq_ == "\x1b[!" && output) output("RIPSCRIP015400", 14);
        return;
    }
    // A control or high byte inside a sequence: give up on the sequence.
    std::string pass = seq_;
    // Cleared before the byte is handled again, so that it counts as plain text, or as the start
    // of a new sequence if it is an ESC.
    seq_.clear();
    FeedTerm(pass);
    FeedBbsByte(b);
}

// A PC moves to the next row as soon as column 80 is written (scrolling at
// the bottom); libvterm keeps the cursor in column 80 until the next glyph.
void Screen::FeedGlyph(std::string_view glyph) {
    VTermPos at;
    // The position has to be read before writing: a glyph in column 79 and one in column 80 both
    // leave the cursor reported in column 80.
    vterm_state_get_cursorpos(state_, &at);
    FeedTerm(glyph);
    if (wrapAtOnce && at.col == cols_ - 1) FeedTerm("\r\n");
}

void Screen::FinishBbsSequence(uint8_t final) {
    std::string params = seq_.substr(2);
    std::string whole = seq_ + static_cast<char>(final);
    seq_.clear();
    // Just the bare forms of s and u are handled here; with parameters they go to libvterm
    // unchanged.
    if (final == 's' && params.empty()) {
        vterm_state_get_cursorpos(state_, &saved_);
        return;
    }
    if (final == 'u' && params.empty()) {
        // libvterm counts from 0 and the sequence from 1, so a saved row 4, column 9 becomes
        // ESC[5;10H. With nothing saved yet the cursor goes home.
        FeedTerm("\x1b[" + std::to_string(saved_.row + 1) + ";" + std::to_string(saved_.col + 1) + "H");
        return;
    }
    FeedTerm(whole);
    if (final == 'J' && params == "2") FeedTerm("\x1b[H");
}

int Screen::PcColour(VTermColor colour, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        int idx = colour.indexed.idx;
        // The low three bits are remapped and the bright bit kept: ANSI 11, bright yellow, gives 6
        // + 8 = 14.
        return kAnsiToPc[idx & 7] + (idx & 8);
    }
    // Any other colour: the nearest of the sixteen.
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    int best = 0;
    long bestDistance = -1;
    for (int idx = 0; idx < 16; ++idx) {
        VTermColor p;
        vterm_state_get_palette_color(state_, idx, &p);
        long dr = p.rgb.red - colour.rgb.red, dg = p.rgb.green - colour.rgb.green, db = p.rgb.blue - colour.rgb.blue;
        long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of two equally near colours; -1 marks that no
        // candidate has been taken yet.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = kAnsiToPc[idx & 7] + (idx & 8);
        }
    }
    return best;
}

Cell Screen::CellAt(int col, int row) const {
    Cell out{' ', 7, 0, false};
    if (col < 1 || col > cols_ || row < 1 || row > rows_) return out;
    VTermScreenCell c;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c)) return out;
    uint32_t cp = c.chars[0];
    // 0 is a cell with nothing in it, and all ones marks the right half of a double-width
    // character; both read as a blank.
    if (cp == 0 || cp == 0xFFFFFFFFu) {
        out.ch = ' ';
    } else {
        int byte = UnicodeToCp437(cp);
        out.ch = byte < 0 ? '?' : static_cast<uint8_t>(byte);
    }
    int fg = PcColour(c.fg, true);
    int bg = PcColour(c.bg, false);
    // Brightening comes before the swap, so bold reversed grey on black reads as black on 15.
    // Colours that are already bright are left alone.
    if (c.attrs.bold && fg < 8) fg += 8;
    if (c.attrs.reverse) std::swap(fg, bg);
    out.fg = fg;
    out.bg = bg;
    out.blink = c.attrs.blink;
    return out;
}

std::string Screen::Row(int row) const { return Text(1, row, cols_); }

// Stops at the right edge, so the result can be shorter than length; columns below 1 read as
// blanks.
std::string Screen::Text(int col, int row, int length) const {
    std::string out;
    for (int c = col; c < col + length && c <= cols_; ++c) out += static_cast<char>(CellAt(c, row).ch);
    return out;
}

std::optional<std::pair<int, int>> Screen::Find(std::string_view text) const {
    if (text.empty()) return std::make_pair(1, 1);
    for (int r = 1; r <= rows_; ++r) {
        // One cell is one CP437 byte, so the offset in the row is the column less one. A text
        // running over two rows is not found.
        size_t at = Row(r).find(text);
        if (at != std::string::npos) return std::make_pair(static_cast<int>(at) + 1, r);
    }
    return std::nullopt;
}

int Screen::CursorCol() const {
    VTermPos p;
    vterm_state_get_cursorpos(state_, &p);
    return p.col + 1;
}

int Screen::CursorRow() const {
    VTermPos p;
    vterm_state_get_cursorpos(state_, &p);
    return p.row + 1;
}

std::string Screen::Dump() const {
    std::string out = "cursor at column " + std::to_string(CursorCol()) + ", row " + std::to_string(CursorRow()) +
                      (altScreen_ ? " (alternate screen)" : "") + "\n";
    for (int r = 1; r <= rows_; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", r);
        out += label;
        std::string row = Row(r);
        for (unsigned char c : row) out += Cp437ToUtf8(c);
        out += "|\n";
    }
    // The snapshot is added just while the main screen shows, when the program's last full-screen
    // picture is no longer visible above.
    if (!altScreen_ && !lastAlt_.empty()) {
        out += "alternate screen when it was left:\n";
        for (int r = 1; r <= rows_; ++r) {
            char label[16];
            std::snprintf(label, sizeof label, "%2d|", r);
            out += label;
            for (unsigned char c : LastAltRow(r)) out += Cp437ToUtf8(c);
            out += "|\n";
        }
    }
    return out;
}

std::string Screen::AttrDump(int row) const {
    std::string out;
    int runStart = 1;
    uint8_t runAttr = CellAt(1, row).Attr();
    for (int c = 2; c <= cols_ + 1; ++c) {
        // One step past the last column the complement of the running attribute is used. It always
        // differs, so the last run is written too, as in "1-10:1Fh 11-80:1Bh ".
        uint8_t a = c <= cols_ ? CellAt(c, row).Attr() : static_cast<uint8_t>(~runAttr);
        if (a != runAttr) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%d-%d:%02Xh ", runStart, c - 1, runAttr);
            out += buf;
            runStart = c;
            runAttr = a;
        }
    }
    return out;
}

}  // namespace e2e
