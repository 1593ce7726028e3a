// The manual sensor's entry window without a window: what its OK makes of
// the typed texts, and where it goes beside the patch. The window itself is
// typed into on its own X server (exports/SpecialSensorRuns_test,
// exports/RunEnds_test, ui/RunEndToEnd_test).
#include <gtest/gtest.h>

#include "calibration/run/patch/ManualEntryWindow.h"

namespace orvane {
namespace {

// Blanks around a number are ignored, but a field with nothing else counts as empty.
// std::from_chars alone refuses a leading plus and accepts "nan" and "inf", so these rows pin down
// what the check must add to it.
TEST(ManualEntryWindow, okTakesThreeNumbersNoneNegative)
{
    // `xyz` has a meaning only in valid rows; in the others it stays zero and is not compared.
    struct Row {
        const char* why;
        std::array<std::string, 3> typed;
        bool valid;
        const char* message;
        std::array<float, 3> xyz;
    };
    const Row rows[] = {
        {"plain numbers", {"95.2", "100", "108.75"}, true, "", {95.2f, 100, 108.75f}},
        {"blanks around, a plus, an exponent, zero", {" 0.3 ", "+2", "1e-3"}, true, "", {0.3f, 2, 0.001f}},
        {"an empty field", {"1", "  ", "1"}, false, "Type a value for Y.", {}},
        {"a word", {"abc", "1", "1"}, false, "X is not a number.", {}},
        {"a number with more after it", {"1", "1", "1.5.2"}, false, "Z is not a number.", {}},
        {"a decimal comma", {"2,5", "1", "1"}, false, "X is not a number.", {}},
        {"a sign alone", {"1", "+", "1"}, false, "Y is not a number.", {}},
        {"not a number that from_chars reads", {"nan", "1", "1"}, false, "X is not a number.", {}},
        {"infinity", {"1", "inf", "1"}, false, "Y is not a number.", {}},
        {"beyond a float", {"1", "1", "1e39"}, false, "Z is not a number.", {}},
        {"a negative value", {"1", "-0.5", "1"}, false, "Y cannot be negative.", {}},
        {"the first fault is named", {"-1", "x", ""}, false, "X cannot be negative.", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const ManualReadingCheck check = checkManualReading(row.typed);
        EXPECT_EQ(check.valid, row.valid);
        // Compared in valid rows too, where the message has to be empty. Fields are judged in the
        // order X, Y, Z: for "-1", "x" and "" only X is named.
        EXPECT_EQ(check.message, row.message);
        if (row.valid) {
            EXPECT_EQ(check.xyz, row.xyz);
        }
    }
}

// The gap to the patch is 16 and the window's top follows the patch's. On the right, 2900 + 16 =
// 2916 is the left edge and 2916 + 380 = 3296 the right one. For a patch ending at 3700 that would
// be 4096, past 3840, so the window goes left, to 3400 - 16 - 380 = 3004.
TEST(ManualEntryWindow, itGoesBesideThePatchOnItsDisplay)
{
    const DisplayRect display{0, 1920, 1080, 3840}; // top, left, bottom, right: the second display
    struct Row {
        const char* why;
        DisplayRect patch;
        DisplayRect expected;
    };
    // A top of 950 would end at 1150, so it is moved up to 1080 - 200 = 880. The centre is counted
    // from the display's own left edge: 1920 + (1920 - 380) / 2 = 2690.
    const Row rows[] = {
        {"room on the right", {400, 2600, 700, 2900}, {400, 2916, 600, 3296}},
        {"no room on the right: on the left", {400, 3400, 700, 3700}, {400, 3004, 600, 3384}},
        {"room on neither side: below", {100, 1950, 400, 3800}, {416, 1950, 616, 2330}},
        {"kept on the display", {950, 2600, 1070, 2900}, {880, 2916, 1080, 3296}},
        {"no patch window: the display's centre", {}, {440, 2690, 640, 3070}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The size is passed as width, then height, while the rectangles start with top and left.
        EXPECT_EQ(manualEntryPlace(row.patch, display, 380, 200), row.expected);
    }
}

} // namespace
} // namespace orvane
