// The calibrator's value records: defaults, white targets from booth
// illuminants, report texts and the display entry without a session.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorRecords.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"

namespace orvane {
namespace {

TEST(CalibratorRecords, defaults)
{
    qvlCalibrationParams params;
    // Set before init so that the 0 expected below proves a reset and not merely a fresh object.
    params.luminanceTarget = 80;
    params.init();
    // Kind 6 is also what a D65 illuminant selects, yet x is still 0: init chooses the kind
    // without filling in the coordinates.
    EXPECT_EQ(params.whiteTarget.kind, 6);
    EXPECT_EQ(params.whiteTarget.x, 0.0);
    EXPECT_EQ(params.luminance(), 0.0);
    EXPECT_EQ(params.gamma(), 0.0);
    EXPECT_EQ(params.contrast(), 0.0);
    EXPECT_EQ(params.blackLuminance, 0.0);
    EXPECT_TRUE(params.absoluteBlackPoint());
    EXPECT_TRUE(params.iccVersion4());
    EXPECT_EQ(params.profileType, 1);
    EXPECT_EQ(params.primariesText(), "");

    qvlSensorParams sensor;
    EXPECT_TRUE(sensor.measurementSound());
    qvlMeasurementProcess process;
    EXPECT_EQ(process.kind(), 0);
    EXPECT_TRUE(process.validateAfter());
    EXPECT_FALSE(process.measurePrimaries());
    // The setting is stored as a skip, so the two calls read the opposite way round: primaries are
    // measured only when skipping is off.
    process.setSkipPrimaries(false);
    EXPECT_TRUE(process.measurePrimaries());

    // The widened single-precision whites, as every comparison uses them.
    qvlWhiteTarget white;
    white.setD50();
    // 0.3457 has no exact float form, and widened to double it is 0.3456999957561493. Comparing
    // with the plain double 0.3457 would fail.
    EXPECT_EQ(white.x, 0.3456999957561493);
    EXPECT_EQ(white.y, 0.35850000381469727);
    white.setD65();
    EXPECT_EQ(white.x, 0.3127000033855438);
    white.setP3();
    EXPECT_EQ(white.y, 0.35100001096725464);
}

// Of these names only the one beginning with D65 selects the D65 white; the others, even the
// fluorescent F11 and the empty name, fall back to D50 with kind 4. Any name that is not empty
// sets the booth flag, and the empty one clears it.
TEST(CalibratorRecords, boothIlluminantsChooseTheWhite)
{
    std::vector<std::string> printed;
    setDebugOutput([&](std::string_view text) { printed.emplace_back(text); });
    struct Case {
        const char* name;
        int kind;
        double x;
        bool flag;
        const char* printedText;
    };
    // The printed text holds only the first three letters, so "D65 north" prints as D65. "D5" is
    // too short to print but still sets the flag.
    const Case cases[] = {
        {"D65 north", 6, double(0.3127f), true, "VIEWBOOTH illuminant='D65'\n"},
        {"F11", 4, double(0.3457f), true, "VIEWBOOTH illuminant='F11'\n"},
        {"D5", 4, double(0.3457f), true, nullptr},
        {"", 4, double(0.3457f), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        // Starts from the opposite of the expected value, so the call must really change the flag.
        setBoothTargetFlag(!c.flag);
        qvlWhiteTarget target;
        target.setFromBoothIlluminant(c.name);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.x, c.x);
        EXPECT_EQ(target.illuminantName, c.name);
        EXPECT_EQ(boothTargetFlag(), c.flag);
        if (c.printedText) {
            // Fatal, because the next line reads the first entry.
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_EQ(printed[0], c.printedText);
        } else {
            EXPECT_TRUE(printed.empty()) << "a name under three letters prints nothing";
        }
    }
    setDebugOutput({});
    setBoothTargetFlag(false);
}

TEST(CalibratorRecords, reportTexts)
{
    qvlWhiteTarget target;
    target.setD50();
    // The temperature is worked out from the chromaticity, so D50 shows 5001 K and not a round
    // 5000.
    EXPECT_EQ(calibrationReportText(target), "5001K");
    target.setD65();
    EXPECT_EQ(calibrationReportText(target), "6505K");
    target.setP3();
    EXPECT_EQ(calibrationReportText(target), "6306K");
    target.setFromBoothIlluminant("D50 Graphic Arts");
    // A target taken from a booth illuminant reports its name, although its white is the same D50
    // that gave 5001K above.
    EXPECT_EQ(calibrationReportText(target), "D50 Graphic Arts");
    target.setCustomXY(0.3, 0.31);
    EXPECT_EQ(calibrationReportText(target), "0.3,0.31");
    target.setTemperature(5500);
    // A target set by temperature reports the number asked for. The check on x below shows that
    // the coordinates were filled in as well.
    EXPECT_EQ(calibrationReportText(target), "5500K");
    EXPECT_GT(target.x, 0.32);
    // A kind without a text of its own gives an empty string and not an error.
    target.kind = 10;
    EXPECT_EQ(calibrationReportText(target), "");
    EXPECT_EQ(xyToKelvinText(0.3457, 0.3585), "5001K");
    // The booth illuminant used above switched this shared flag on.
    setBoothTargetFlag(false);

    qvlWhiteTarget a, b;
    a.setD50();
    b.setD50();
    EXPECT_TRUE(a.equals(b));
    b.illuminantName = "F11";
    EXPECT_FALSE(a.equals(b)) << "the illuminant name is part of the target";
}

TEST(CalibratorRecords, displayEntries)
{
    // Without a session the entry still answers: sizes are 0 and the density falls back to 100.
    qvlDisplayEntry entry;
    EXPECT_EQ(entry.width(), 0);
    EXPECT_EQ(entry.height(), 0);
    EXPECT_EQ(entry.ppi(), 100.0f);
    EXPECT_EQ(entry.serialText(), "");
    EXPECT_EQ(entry.displayNumber(), 0);

    // With a session: its rectangle, and the database's density when the
    // display is known there.
    qvlDisplay session;
    session.displayNumber = 2;
    // The order is top, left, bottom, right. Width is 3840.9 - 1920 = 1920.9 and is cut to 1920;
    // height is 1200.7 and is cut to 1200.
    session.rect[0] = 0, session.rect[1] = 1920, session.rect[2] = 1200.7, session.rect[3] = 3840.9;
    session.pixelDensity = 94;
    session.displayName = "Panel 2";
    // The entry holds a plain pointer, so the session must stay alive as long as the entry is
    // asked.
    entry.displaySession = &session;
    EXPECT_EQ(entry.displayNumber(), 2);
    EXPECT_EQ(entry.width(), 1920);
    EXPECT_EQ(entry.height(), 1200);
    EXPECT_EQ(entry.ppi(), 94.0f);
    // A match puts the database's 109 before the session's 94. The lookup is shared by the whole
    // process and is therefore cleared at the end.
    setDisplayParamsLookup([](const std::string& name, const DisplayRect& rect) -> std::optional<displayParamsEntry> {
        if (name != "Panel 2" || rect.width() < 1920) return std::nullopt;
        displayParamsEntry known;
        known.density = 109;
        return known;
    });
    EXPECT_EQ(entry.ppi(), 109.0f);
    setDisplayParamsLookup({});
}

} // namespace
} // namespace orvane
