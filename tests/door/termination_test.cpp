/*
 * Checks the message line that a runtime error code yields when its prefix and its text are
 * joined.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/termination.h"

namespace {

TEST(ErrorReportTexts, PrefixAndText) {
    struct Case {
        int code;
        std::string line;
    };
    // Codes at the edges of the ranges are included: 162 still has a prefix and text, 163 has just
    // the fallback. Codes 7 and 13 keep the DOS prefix although their text is unknown.
    const Case cases[] = {
        {2, "DOS ERROR: File not found."},
        {7, "DOS ERROR: Unknown Error."},
        {13, "DOS ERROR: Unknown Error."},
        {18, "DOS ERROR: No More Files."},
        {101, "I/O ERROR: Disk write error."},
        {106, "I/O ERROR: Invalid numeric format."},
        {107, "Unknown Error."},
        {150, "CRITICAL ERROR: Disk is write-protected."},
        {162, "CRITICAL ERROR: Hardware failure."},
        {163, "Unknown Error."},
        {200, "CRITICAL ERROR: Division by zero."},
        {216, "CRITICAL ERROR: General Protection fault."},
        {217, "Unknown Error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ErrorPrefix(c.code)) + ErrorText(c.code), c.line) << c.code;
}

}  // namespace
