// A terminal for the end-to-end tests: libvterm, an emulator independent of
// the program's own screen model, fed with what a program wrote, read back
// cell by cell in CP437 and PC colours.
//
// Three kinds (ScreenMode):
//   - an xterm (kUtf8Terminal), the sysop's: UTF-8 as ncurses writes it,
//     taken as it is, with its alternate screen;
//   - an "ANSI-BBS" terminal (kAnsiBbs), a caller's: bytes 128-255 are shown
//     as their CP437 glyphs, ESC[2J also homes the cursor, ESC[s and ESC[u
//     save and restore the cursor, a form feed clears the screen;
//   - an xterm-type terminal set to CP437 (kCp437Xterm), a caller's: only the
//     glyphs are bridged.
// Bold brightens colours 0-7 on all of them. libvterm wraps like xterm (after
// column 80 the cursor waits for the next character), where a PC wraps at
// once, so a row of exactly 80 characters followed by CR LF leaves no blank
// row here; set Screen::wrapAtOnce for a terminal that wraps like a PC.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

struct Cell {
    uint8_t ch;   // CP437 byte of the glyph shown ('?' for one CP437 lacks)
    int fg;       // PC colour 0..15 as shown (bold brightens 0..7)
    int bg;       // PC colour 0..15 as shown
    bool blink;
    // PC text attribute: fg | (bg & 7) << 4, bit 7 for blink (or a bright
    // background, which is how a PC shows blink).
    uint8_t Attr() const;
};

enum class ScreenMode {
    kUtf8Terminal,  // an xterm: UTF-8 text, alternate screen (the sysop's)
    kAnsiBbs,       // the caller's ANSI-BBS terminal: CP437 bytes
    // An xterm-type terminal set to CP437: bytes 128-255 are its glyphs and
    // nothing else is bridged, so it clears without homing, wraps late and
    // takes a form feed as a line feed.
    kCp437Xterm,
};

struct Screen {
    Screen(int rows, int cols, ScreenMode mode);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // A new size, as a terminal window resized (rows kept as far as they fit).
    void Resize(int rows, int cols);
    void Feed(const char* data, size_t length);
    void Feed(std::string_view data) { Feed(data.data(), data.size()); }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // 1-based column and row, as the programs count them.
    Cell CellAt(int col, int row) const;
    // The row's CP437 bytes, all columns (blanks kept).
    std::string Row(int row) const;
    // `length` CP437 bytes from (col, row).
    std::string Text(int col, int row, int length) const;
    // Position (col, row) of the first occurrence of a CP437 text on one row.
    std::optional<std::pair<int, int>> Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text).has_value(); }

    // The alternate screen as it was when the program last left it (ncurses
    // leaves it at its end, so the last words of a program that has ended
    // are found here). Empty rows until it was left once.
    std::string LastAltRow(int row) const;
    Cell LastAltCellAt(int col, int row) const;
    bool LastAltContains(std::string_view text) const;
    // On the screen now, or on the alternate screen the program just left.
    bool Seen(std::string_view text) const { return Contains(text) || LastAltContains(text); }
    // Whole screen as readable UTF-8 with row numbers and the cursor, for
    // failure messages.
    std::string Dump() const;
    // Every colour on a row, as "fg/bg" runs, for failure messages.
    std::string AttrDump(int row) const;

    int CursorCol() const;
    int CursorRow() const;
    bool CursorVisible() const { return cursorVisible_; }
    bool AltScreen() const { return altScreen_; }
    int Bells() const { return bells_; }

    // Keys as the terminal would send them (the sysop's side: arrows, Home
    // and function keys follow the modes the program set).
    void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void Char(uint32_t ch, VTermModifier mod = VTERM_MOD_NONE);

    // Where the terminal's answers and keys go (the pty master).
    std::function<void(const char*, size_t)> output;
    // Answer queries such as ESC[6n (a real terminal does). On by default.
    bool answerQueries = true;
    // ANSI-BBS mode: also answer the RIPscrip query ESC[! with
    // "RIPSCRIP015400", ahead of what follows it, as a RIPscrip terminal does.
    bool answerRipQuery = false;
    // ANSI-BBS mode: go to the next row as soon as column 80 is written, as a
    // PC does, instead of at the next character as xterm does.
    bool wrapAtOnce = false;

private:
    static int OnBell(void* user);
    static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
    static void OnVtermOutput(const char* s, size_t len, void* user);
    static const VTermScreenCallbacks kCallbacks;
    void OnOutput(const char* s, size_t len);

    void FeedTerm(std::string_view bytes);
    void FeedBbsByte(uint8_t b);
    void FeedGlyph(std::string_view glyph);
    void FinishBbsSequence(uint8_t final);
    int PcColour(VTermColor colour, bool foreground) const;
    void SnapshotAltScreen();

    int rows_, cols_;
    ScreenMode mode_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    bool sendingKey_ = false;
    // Bytes held back because they may begin a sequence that leaves the
    // alternate screen.
    std::string carry_;
    std::vector<std::string> lastAlt_;
    std::vector<Cell> lastAltCells_;
    // ANSI-BBS shim state: the escape sequence being collected.
    std::string seq_;
    VTermPos saved_{0, 0};
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int bells_ = 0;
};

}  // namespace e2e
