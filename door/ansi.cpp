// The local ANSI interpreter: what the caller's terminal is sent is fed
// here too, one byte at a time, and drawn into the screen model, so the
// sysop sees what the caller sees. A sequence may be split over several
// writes.
#include "door/ansi.h"

#include <string>
#include <vector>

#include "platform/screen.h"

namespace {

struct AnsiState {
    std::string sequence;  // escape sequence collected so far
    int savedCol = 1, savedRow = 1;
};

AnsiState Ansi;

constexpr size_t kMaxSequence = 255;

// PC colour bits 0-2 to the ANSI colour index; the swap of blue and red (and
// cyan and brown) is its own inverse, so the table maps back as well.
const int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void MoveBy(int dCol, int dRow) { ScreenGotoXY(ScreenWhereX() + dCol, ScreenWhereY() + dRow); }

void ApplyGraphicRendition(int n) {
    uint8_t a = ScreenAttr();
    if (n == 0) a = 7;
    else if (n == 1) a |= 0x08;
    else if (n == 5) a |= 0x80;
    else if (n >= 30 && n <= 37) a = static_cast<uint8_t>((a & ~0x07) | kAnsiIndex[n - 30]);
    else if (n >= 40 && n <= 47) a = static_cast<uint8_t>((a & ~0x70) | (kAnsiIndex[n - 40] << 4));
    ScreenSetAttr(a);
}

// Numbers of a parameter text; an empty field reads as 0. `endsWithSeparator`
// tells a "5;" from a "5".
std::vector<int> ParseParameters(const std::string& params, bool& endsWithSeparator) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
            any = false;
        } else {
            if (value < 100000) value = value * 10 + (c - '0');
            any = true;
        }
    }
    endsWithSeparator = !params.empty() && params.back() == ';';
    if (any || !endsWithSeparator) numbers.push_back(value);
    return numbers;
}

void ActOnSequence(const std::string& params, char final) {
    bool trailing = false;
    std::vector<int> n = ParseParameters(params, trailing);
    int first = n.empty() ? 0 : n[0];
    switch (final) {
    case 'A': MoveBy(0, -first); break;
    case 'B': MoveBy(0, first); break;
    case 'C': MoveBy(first, 0); break;
    case 'D': MoveBy(-first, 0); break;
    case 'H':
    case 'F':
        if (n.size() >= 2) ScreenGotoXY(n[1], n[0]);
        else if (!trailing) ScreenGotoXY(1, first);
        break;
    case 'J':
        if (first == 2) ScreenClearWindow();
        break;
    case 'm':
        for (int v : n) ApplyGraphicRendition(v);
        break;
    default: break;
    }
}

void InterpretPlain(uint8_t c) {
    switch (c) {
    case 0: return;
    case 8:
    case 127:
        if (ScreenWhereX() == 1) return;
        ScreenPutChar(8);
        ScreenPutChar(' ');
        ScreenPutChar(8);
        return;
    case 9:
        do ScreenPutChar(' ');
        while ((ScreenWhereX() - 1) % 8 != 0);
        return;
    case 12: ScreenClearWindow(); return;
    case kEsc: Ansi.sequence.assign(1, kEsc); return;
    default: ScreenPutChar(c);
    }
}

void InterpretChar(uint8_t c) {
    std::string& s = Ansi.sequence;
    if (s.empty()) {
        InterpretPlain(c);
    } else if (s.size() == 1) {
        if (c == '[') {
            s += '[';
            return;
        }
        ScreenPutChar(kEsc);
        if (c == kEsc) return;  // the new ESC keeps the sequence open
        s.clear();
        ScreenPutChar(c);
    } else if (s.size() == 2) {
        s.clear();
        switch (c) {
        case 'A': MoveBy(0, -1); break;
        case 'B': MoveBy(0, 1); break;
        case 'C': MoveBy(1, 0); break;
        case 'D': MoveBy(-1, 0); break;
        case 'H':
        case 'F': ScreenGotoXY(1, 1); break;
        case 'K': ScreenClearEol(); break;
        case 's':
            Ansi.savedCol = ScreenWhereX();
            Ansi.savedRow = ScreenWhereY();
            break;
        case 'u': ScreenGotoXY(Ansi.savedCol, Ansi.savedRow); break;
        default:
            if (c >= '0' && c <= '9') s = std::string{kEsc, '[', static_cast<char>(c)};
            break;
        }
    } else if ((c >= '0' && c <= '9') || c == ';') {
        if (s.size() < kMaxSequence) s += static_cast<char>(c);
    } else {
        std::string params = s.substr(2);
        s.clear();
        ActOnSequence(params, static_cast<char>(c));
    }
}

}  // namespace

void LocalInterpret(std::string_view text) {
    for (char c : text) InterpretChar(static_cast<uint8_t>(c));
}

void AnsiReset() { Ansi = AnsiState{}; }

std::string ColorSequence(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x80) s += ";5";
    if (attr & 0x08) s += ";1";
    s += ";3" + std::to_string(kAnsiIndex[attr & 7]);
    s += ";4" + std::to_string(kAnsiIndex[(attr >> 4) & 7]);
    s += "m";
    return s;
}
