/*
 * Checks how UUError turns plug-in error codes into names, when report prints a line and how long
 * a printed line can get. A test opens a TraceCapture, calls the code and then looks at the
 * captured lines. The name given to setCurrentPluginName starts each line; it is global, so a test
 * that sets it has to put it back.
 */
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugins/framework/UUError.h"

using namespace orvane;
using orvane::test::TraceCapture;

TEST(UUError, namesTheFrameworkCodesOnly)
{
    struct Row {
        int code;
        const char* name;
        int named;
    };
    const Row rows[] = {
        {7000, "7000", 1},
        {7001, "kUUERR_notImplemented", 1},
        {7004, "kUUERR_nilPtr", 1},
        {7050, "kUUERR_invalid", 1},
        {7072, "kUUERR_RIPError", 1},
        {7098, "kUUERR_notApplicable", 1},
        {7071, "", 0}, // reserved
        {7074, "", 0},
        {7099, "", 0},
        {6999, "", 0},
        {0, "", 0},
    };
    plugins::UUError error;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Not empty at the start, so a row that expects "" proves that errorName clears the text
        // for an unknown code.
        std::string text = "stale";
        EXPECT_EQ(error.errorName(row.code, text), row.named);
        EXPECT_EQ(text, row.name);
    }
}

TEST(UUError, reportPrintsOnlyAtTraceLevelsTwoAndThree)
{
    for (std::int16_t level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        TraceCapture trace(level);
        plugins::setCurrentPluginName("Generic_LCD");
        plugins::UUError error;
        EXPECT_EQ(error.report(7003), 7003);
        EXPECT_EQ(error.report(0), 0);
        EXPECT_EQ(error.report(12345), 12345);
        const bool speaks = level == 2 || level == 3;
        EXPECT_EQ(trace.saw("Generic_LCD notime: ERROR: kUUERR_memFull\n"), speaks);
        EXPECT_EQ(trace.saw("ERROR: 12345"), speaks) << "an unnamed code prints as its number";
        EXPECT_EQ(trace.texts().size(), speaks ? 2u : 0u) << "0 prints nothing";
        // The next test expects lines that start with an empty plug-in name.
        plugins::setCurrentPluginName("");
    }
}

TEST(UUError, traceLinesAreCutTo8191Characters)
{
    TraceCapture trace;
    plugins::traceText(std::string(9000, 'x').c_str());
    plugins::traceText(nullptr);
    // Two calls, one line: the null text prints nothing.
    ASSERT_EQ(trace.texts().size(), 1u);
    EXPECT_EQ(trace.texts()[0], " notime: " + std::string(8191, 'x') + "\n");
}
