/*
 * Runs tables of inputs and expected results through the text helpers and the log's time and name
 * formatting. Everything a function needs is passed as an argument, so plain tests without the
 * game fixture are enough. The tables also fix the shared habits: positions count from 1, and
 * unusable input gives an empty string or 0 instead of an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/log.h"
#include "game/prompts.h"
#include "game/text.h"

namespace {

// Text that is too long loses its right end even in RightJustify: "abcdef" in 4 columns gives
// "abcd", not "cdef". Centre differs and keeps the middle.
TEST(TextHelpers, FieldsJustifyAndCentre) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {RightJustify("ab", 5), "   ab"},
        {RightJustify("abcdef", 4), "abcd"},
        {LeftJustify("ab", 4, '.'), "ab.."},
        {LeftJustify("abcdef", 3), "abc"},
        {Centre("ab", 7), "  ab   "},  // (7 - 2) div 2 on the left, the rest on the right
        {Centre("abc", 4, '*'), "abc*"},
        {Centre("abcdefgh", 4), "cdef"},   // middle part, from (8 - 4) div 2 + 1
        {Centre("abcdefghi", 4), "cdef"},  // (9 - 4) div 2 + 1 = 3rd character
        {Centre("", 3), "   "},
        {RightJustify("x", 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// 0x84 and 0x8E are the small and the capital form of one accented letter in CP437, yet neither is
// turned into the other.
TEST(TextHelpers, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("abz AZ 1\x84\xe1"), "ABZ AZ 1\x84\xe1");
    EXPECT_EQ(LowerCase("ABZ az \x8e"), "abz az \x8e");
}

TEST(TextHelpers, StripAndSearch) {
    EXPECT_EQ(StripLeft("  a b  ", ' '), "a b  ");
    EXPECT_EQ(StripRight("  a b  ", ' '), "  a b");
    EXPECT_EQ(StripBoth("  a b  ", ' '), "a b");
    EXPECT_EQ(StripBoth("    ", ' '), "");
    EXPECT_EQ(StripAll("-a-b--c-", '-'), "abc");
    EXPECT_EQ(LastPosition("a/b/c", '/'), 4);
    // 0 means not found, which cannot be mistaken for a position because the first character is 1.
    EXPECT_EQ(LastPosition("abc", '/'), 0);
    EXPECT_EQ(Repeat('=', 3), "===");
    EXPECT_EQ(Repeat('=', -1), "");
}

// Words returns the stretch from the first to the last word asked for, so the blanks between them
// stay as they are, while those outside are dropped. Asking for too many words gives what there
// is; a start of 0 or past the end gives "".
TEST(TextHelpers, WordsAndCount) {
    struct Case {
        const char* text;
        int count;
        int first, n;
        const char* words;
    } cases[] = {
        {"John Smith", 2, 2, 1, "Smith"},
        {"  John   Q  Smith ", 3, 1, 2, "John   Q"},
        {"John", 1, 2, 1, ""},
        {"", 0, 1, 1, ""},
        {"a b c", 3, 2, 5, "b c"},
        {"a b c", 3, 0, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WordCount(c.text), c.count) << c.text;
        EXPECT_EQ(Words(c.text, c.first, c.n), c.words) << c.text;
    }
}

// Leading blanks and a sign are accepted, but a trailing blank makes the whole text invalid.
// Invalid text and values outside 16 bits both give 0, so a caller cannot tell them from a real
// "0".
TEST(TextHelpers, Numbers) {
    struct Case {
        const char* text;
        int16_t value;
    } cases[] = {
        {"7", 7},          {"  7", 7},      {"+12", 12},   {"-3", -3},     {"7 ", 0},
        {"", 0},           {"abc", 0},      {"1a", 0},     {"-", 0},       {" ", 0},
        {"32767", 32767},  {"-32768", -32768}, {"32768", 0}, {"99999999999999999999", 0},
        {"0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
    // The smallest 32-bit value is written as a subtraction because 2147483648 itself does not fit
    // an int.
    EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(NumberText(0), "0");
}

// The sign must not count as a digit when groups are formed: "-100" has four characters but needs
// no comma.
TEST(TextHelpers, WithCommas) {
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},           {100, "100"},         {999, "999"},
        {1000, "1,000"},    {123456, "123,456"},  {1000000, "1,000,000"},
        {2147483647, "2,147,483,647"},
        {-100, "-100"},     {-1000, "-1,000"},    // the sign stays before the digits
    };
    for (const Case& c : cases) EXPECT_EQ(WithCommas(c.value), c.text) << c.value;
}

// 11 to 13 take "th" although they end in 1 to 3, and a day outside 1 to 31 gets no suffix.
TEST(TextHelpers, OrdinalSuffix) {
    struct Case {
        int16_t day;
        const char* suffix;
    } cases[] = {
        {1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"}, {12, "th"}, {13, "th"},
        {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {30, "th"}, {31, "st"},
        {0, ""},    {32, ""},   {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OrdinalSuffix(c.day), c.suffix) << c.day;
}

// The hour after midnight is shown as 24, not 12 or 0. A one-digit hour has a leading blank only
// in the afternoon: 13 becomes " 1", while 1 stays "1".
TEST(LogText, TimeText) {
    struct Case {
        int h, m, s;
        const char* text;
    } cases[] = {
        {0, 5, 0, "24:05:00 a.m."},  {0, 0, 0, "24:00:00 a.m."}, {9, 30, 15, "9:30:15 a.m."},
        {1, 7, 9, "1:07:09 a.m."},   {11, 59, 59, "11:59:59 a.m."}, {12, 0, 0, "12:00:00 p.m."},
        {13, 0, 0, " 1:00:00 p.m."}, {21, 7, 9, " 9:07:09 p.m."}, {22, 10, 1, "10:10:01 p.m."},
        {23, 59, 59, "11:59:59 p.m."},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeTextAt(c.h, c.m, c.s), c.text) << c.h;
}

// A letter becomes a capital at the start and after a blank or a digit, but not after a hyphen or
// an apostrophe.
TEST(LogText, ProperCase) {
    struct Case {
        const char* text;
        const char* proper;
    } cases[] = {
        {"JOHN SMITH", "John Smith"}, {"mary-jane", "Mary-jane"}, {"o'brien", "O'brien"},
        {"2nd street", "2Nd Street"}, {"  two  blanks", "  Two  Blanks"}, {"", ""},
        {"\x8e" "ric", "\x8eRic"},  // a CP437 letter is not a letter here
    };
    for (const Case& c : cases) EXPECT_EQ(ProperCase(c.text), c.proper) << c.text;
}

}  // namespace
