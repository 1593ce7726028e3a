// The calibration report of the program's own calibrator: what the display's
// installed profile records of its calibration, and the white the run reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <lcms2.h>

#include "RunBench.h"
#include "calibration/engine/CalibrationRecord.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/exports/ReportExports.h"
#include "colour/Colorimetry.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A display profile whose calibration record aimed at 120 cd/m2 and D65 and
// reached `white` (x, y, Y).
fs::path calibratedProfile(const fs::path& path, float x, float y, float Y)
{
    calibrationRecord record{};
    record.version = 1;
    record.dateTime = 20251007140509.0;
    std::snprintf(record.dateTimeUTC, sizeof record.dateTimeUTC, "2025-10-07T14:05:09Z");
    std::snprintf(record.monitorPlugin, sizeof record.monitorPlugin, "Other");
    record.whiteTargetx = 0.3127f;
    record.whiteTargety = 0.329f;
    record.whiteTargetY = 120;
    // The record keeps the achieved white as XYZ, so the chromaticity is converted here. The test
    // reads x and y back after the reverse conversion, hence its small tolerances.
    xyY2XYZ(x, y, Y, &record.whiteAfterCalibX, &record.whiteAfterCalibY, &record.whiteAfterCalibZ);
    char* text = nullptr;
    std::int32_t length = 0;
    EXPECT_EQ(writeCalibrationRecord(record, &text, &length), 0);
    // An ICC tag begins with a four-byte type signature and four reserved zero bytes. The zeros
    // come from a counted string because a plain literal would end at its first zero.
    std::string tag = std::string("pQVL") + std::string(4, '\0') + text;
    std::free(text);
    tag.push_back('\0');

    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    // The number is the same four letters, pQVL, in ASCII: 0x70, 0x51, 0x56, 0x4C. The raw write
    // stores the bytes as given, so the header and the final zero have to be in the string
    // already.
    cmsWriteRawTag(profile, cmsTagSignature(0x7051564C), tag.data(), cmsUInt32Number(tag.size()));
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    return path;
}

class ReportFromRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bare pointer is taken before ownership moves to the process's calibrator, so it must
        // not be used after QVLDestroyCalibrator.
        setCalibratorCreator([this](const std::shared_ptr<qvlViewerInstance>& instance, const std::string&) {
            auto made = std::make_unique<QVLCalibratorPrivate>(bench.resources.string(), instance);
            calibrator = made.get();
            return std::unique_ptr<QVLCalibratorEntry>(std::move(made));
        });
        ASSERT_TRUE(QVLCreateCalibrator(nullptr, bench.resources.string(), ""));
        session = calibrator->currentDisplaySession();
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override
    {
        // The creator captures the fixture, so it has to be cleared before the fixture goes.
        QVLDestroyCalibrator();
        setCalibratorCreator({});
    }

    test::RunBench bench{{"SimA"}, false};
    QVLCalibratorPrivate* calibrator = nullptr;
    qvlDisplaySession* session = nullptr;
};

TEST_F(ReportFromRun, theInstalledProfilesRecordGivesTheReport)
{
    // Asked before a profile with a record is installed, so both forms of the report start out
    // empty.
    EXPECT_EQ(calibrator->calibrationReport(), "") << "the display's profile records no calibration";
    EXPECT_TRUE(getCalibrationReport().empty());

    // The achieved white lies a little off the target, 0.3129 against 0.3127 and 119.6 against
    // 120, so a report that mixed up the two would fail the checks below.
    ASSERT_TRUE(session->setSystemProfile(
        calibratedProfile(test::freshDir("profiles") / "SimA.icc", 0.3129f, 0.3291f, 119.6f).string(), false));
    const std::string text = calibrator->calibrationReport();
    calibrationRecord back{};
    ASSERT_EQ(readCalibrationRecord(text.c_str(), 0, back), 0) << text;
    EXPECT_FLOAT_EQ(back.whiteTargetY, 120);
    EXPECT_STREQ(back.dateTimeUTC, "2025-10-07T14:05:09Z");
    const qvlCalibrationReport* block = calibrator->calibrationReportData();
    EXPECT_NEAR(block->whiteY, 119.6, 1e-3);
    EXPECT_NEAR(block->achievedX, 0.3129, 1e-5);
    EXPECT_NEAR(block->achievedY, 0.3291, 1e-5);
    EXPECT_EQ(session->history.monitor, session->modelName);

    const std::vector<std::string> report = getCalibrationReport();
    // Fatal, because the checks below index the vector.
    ASSERT_EQ(report.size(), 8u);
    EXPECT_EQ(report[0], "dateTimeUTC:2025-10-07T14:05:09Z");
    EXPECT_EQ(report[1], "targetLuminance:120");
    EXPECT_EQ(report[2], "achievedLuminance:119.6");
    EXPECT_EQ(report[6], "achievedTemperaturex:0.3129");

    // The white the run measured last stands for the achieved one.
    session->history.record.lastMeasuredWhiteX = 0.3127f;
    // These equal the target's white, not the profile's 0.3129 and 0.3291, so the block can only
    // match if it took the run's measurement.
    session->history.record.lastMeasuredWhiteY = 0.329f;
    (void)calibrator->calibrationReport();
    EXPECT_FLOAT_EQ(calibrator->calibrationReportData()->achievedX, 0.3127f);
    EXPECT_FLOAT_EQ(calibrator->calibrationReportData()->achievedY, 0.329f);
    EXPECT_NEAR(calibrator->calibrationReportData()->whiteY, 119.6, 1e-3) << "the luminance stays the profile's";
}

} // namespace
} // namespace orvane
