// Text for the local screen as a caller's terminal would get it: any bytes,
// escape sequences whole, cut or nonsense. Four bytes choose the window, one
// how the text is cut into writes; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "door/ansi.h"
#include "fuzz/fuzz_support.h"
#include "platform/screen.h"

namespace {

struct Outcome {
    uint8_t cells[kSnapshotBytes];
    int col, row;
    uint8_t attr;
};

Outcome Take() {
    Outcome o;
    ScreenSave(1, 1, kScreenCols, kScreenRows, o.cells);
    o.col = ScreenCursorCol();
    o.row = ScreenCursorRow();
    o.attr = ScreenAttr();
    return o;
}

bool Same(const Outcome& a, const Outcome& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.col == b.col && a.row == b.row &&
           a.attr == b.attr;
}

struct Window {
    int left, top, right, bottom;
};

void Start(const Window& w) {
    AnsiReset();
    ScreenReset();
    // Something to scroll and clear, outside the window as well.
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            ScreenSetCell(c, r, {static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r)});
    ScreenSetWindow(w.left, w.top, w.right, w.bottom);
}

// Cells outside the window never change.
void CheckOutside(const Window& w, const Outcome& before) {
    Outcome now = Take();
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c) {
            if (c >= w.left && c <= w.right && r >= w.top && r <= w.bottom) continue;
            size_t at = 160 * (r - 1) + 2 * (c - 1);
            FUZZ_CHECK(now.cells[at] == before.cells[at] && now.cells[at + 1] == before.cells[at + 1]);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzResetAll();
    FuzzBytes in{data, size};
    Window w;
    w.left = 1 + in.Byte() % kScreenCols;
    w.right = w.left + in.Byte() % (kScreenCols + 1 - w.left);
    w.top = 1 + in.Byte() % kScreenRows;
    w.bottom = w.top + in.Byte() % (kScreenRows + 1 - w.top);
    unsigned cut = in.Byte();
    std::string_view text = in.Rest();

    // All at once.
    Start(w);
    Outcome before = Take();
    LocalInterpret(text);
    FuzzCheckScreen();
    CheckOutside(w, before);
    Outcome whole = Take();

    // The same text in pieces, as separate writes deliver it: a sequence cut
    // between writes must act as if it came whole.
    Start(w);
    size_t pos = 0;
    unsigned step = cut;
    while (pos < text.size()) {
        size_t piece = 1 + step % 7;
        step = step * 131 + 17;
        LocalInterpret(text.substr(pos, piece));
        pos += piece;
        FuzzCheckScreen();
    }
    FUZZ_CHECK(Same(whole, Take()));
    return 0;
}
