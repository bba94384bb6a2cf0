/*
 * Pads, trims, changes case, splits words and converts numbers, returning new values and keeping
 * no state between calls. The blank is the one separator the word and number functions know, so a
 * tab counts as part of a word and spoils a number. TextToNumber is a 16-bit range check on top of
 * ParseWholeNumber.
 */
#include "game/text.h"

#include <cstdlib>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' '; }

}  // namespace

std::string RightJustify(std::string_view text, int width, char fill) {
    // The test comes before the cast: a negative width would turn into a huge size_t.
    if (width <= 0) return {};
    size_t n = static_cast<size_t>(width);
    if (text.size() >= n) return std::string(text.substr(0, n));
    return std::string(n - text.size(), fill) + std::string(text);
}

std::string LeftJustify(std::string_view text, int width, char fill) {
    if (width <= 0) return {};
    size_t n = static_cast<size_t>(width);
    if (text.size() >= n) return std::string(text.substr(0, n));
    return std::string(text) + std::string(n - text.size(), fill);
}

std::string Centre(std::string_view text, int width, char fill) {
    if (width <= 0) return {};
    size_t n = static_cast<size_t>(width);
    // A longer text keeps its middle part, as wide as the field.
    if (text.size() > n) return std::string(text.substr((text.size() - n) / 2, n));
    // An odd blank goes to the right: 7 characters in a field of 10 get 1 on the left and 2 on the
    // right.
    size_t left = (n - text.size()) / 2;
    return std::string(left, fill) + std::string(text) + std::string(n - text.size() - left, fill);
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    // The plain range test, unlike toupper, ignores the locale and leaves bytes above 127 alone,
    // so CP437 line-drawing characters survive.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string StripLeft(std::string_view text, char c) {
    size_t i = 0;
    while (i < text.size() && text[i] == c) ++i;
    return std::string(text.substr(i));
}

std::string StripRight(std::string_view text, char c) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == c) --n;
    return std::string(text.substr(0, n));
}

std::string StripBoth(std::string_view text, char c) { return StripRight(StripLeft(text, c), c); }

std::string StripAll(std::string_view text, char c) {
    std::string out;
    for (char ch : text)
        if (ch != c) out += ch;
    return out;
}

int LastPosition(std::string_view text, char c) {
    size_t p = text.rfind(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// A word is counted at its first character, so leading, trailing and repeated blanks add nothing:
// " a  b " gives 2.
int WordCount(std::string_view text) {
    int count = 0;
    bool inWord = false;
    for (char c : text) {
        if (IsBlank(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

std::string Words(std::string_view text, int first, int count) {
    if (first < 1 || count < 1) return {};
    int word = 0;
    // npos marks that word `first` has not been found; it stays so if the text runs out early.
    size_t start = std::string_view::npos, end = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        // Trailing blanks end the scan here; without this test they would count as one more, empty
        // word.
        if (i >= text.size()) break;
        size_t wordStart = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        ++word;
        if (word == first) start = wordStart;
        // The end moves along with each word from `first` on, so asking for too many returns what
        // there is: words 2 to 6 of "a bb  c" give "bb  c".
        if (word >= first) end = i;
        if (word == first + count - 1) break;
    }
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, end - start));
}

std::string NumberText(int32_t value) { return std::to_string(value); }

int16_t TextToNumber(std::string_view text) {
    int64_t value = 0;
    if (!ParseWholeNumber(text, value)) return 0;
    // Checked in 64 bits before narrowing, so "40000" gives 0 and not a wrapped negative number. A
    // caller that must tell a real 0 from bad input needs ParseWholeNumber.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) return 0;
    return static_cast<int16_t>(value);
}

// `value` is written on success alone; after false it keeps what it held.
bool ParseWholeNumber(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // One sign at most is taken: in "+-5" the minus reaches the digit loop and is refused.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Catches an empty text, blanks alone and a sign without digits.
    if (i >= text.size()) return false;
    int64_t v = 0;
    // The loop runs on after the value saturates, so a bad character late in a long text is still
    // refused. v stays below ten times 2^40, far inside 64 bits.
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        // Saturate: a number this long is out of every range the callers use.
        if (v < (int64_t{1} << 40)) v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// A negative count gives an empty string; cast directly it would ask for an enormous one.
std::string Repeat(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }
