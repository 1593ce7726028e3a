// The calibrator's coded messages, their accumulation, the sensor's own
// texts, the translation set and the exported translation calls.
#include <gtest/gtest.h>

#include "CalibratorFixture.h"
#include "calibration/run/CalibratorMessages.h"
#include "foundation/ApplicationServices.h"
#include "support/DebugCapture.h"

namespace orvane::test {
namespace {

using CalibratorMessages = CalibratorFixture;

// Checks how the calibrator's numeric codes become text and how long that text is kept. A code
// given to calibratorErrorText adds its message to a list and becomes the last code; lastErrorText
// only reads the list, while lastErrorOrWarning reads and empties it, so the order of reads
// matters inside a test. The sensor's own text, the translation set and the status records go
// through the same fixture calibrator, and the free translation functions are compared with it.
TEST(CalibratorErrorMessages, fixedTextsAndUnknownCodes)
{
    EXPECT_EQ(calibratorErrorMessage(13), "No display currently selected");
    EXPECT_EQ(calibratorErrorMessage(23), "Error writting result file.\nPlease verify your user permissions");
    // 16 has no text of its own here, whatever the binding's log says.
    EXPECT_EQ(calibratorErrorMessage(16), "unknown error: 16");
    EXPECT_EQ(calibratorErrorMessage(40), "unknown error: 40");
    EXPECT_EQ(calibratorErrorMessage(-2), "unknown error: -2");
}

TEST_F(CalibratorMessages, eachMessageAccumulatesOnceUntilFetched)
{
    calibrator->calibratorErrorText(13);
    calibrator->calibratorErrorText(13);
    EXPECT_EQ(calibrator->lastErrorText(), "No display currently selected");
    calibrator->calibratorErrorText(19);
    EXPECT_EQ(calibrator->lastErrorCode(), 19);
    EXPECT_EQ(calibrator->lastErrorText(), "No display currently selected\nMonitor plugin connection error.\n"
                                           "The selected plugin is incompatible with the display");

    // The fetch joins the messages with a line break in the order they came, then clears both text
    // and code, which is why the second fetch is empty and the code is back at 0.
    EXPECT_EQ(calibrator->lastErrorOrWarning(), calibratorErrorMessage(13) + "\n" + calibratorErrorMessage(19));
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "");
    EXPECT_EQ(calibrator->lastErrorCode(), 0);
}

TEST_F(CalibratorMessages, sensorCodesTakeTheSensorsOwnText)
{
    // No sensor, or one without a text: the table's words.
    calibrator->calibratorErrorText(4);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "No sensor currently connected");

    // The raw pointer is kept because errorText is changed further down, after the plug-in has
    // been selected.
    auto plugin = new RecordingPlugin;
    calibrator->setPluginManagers(managerOf<RecordingPlugin>({{"Probe", plugin}}), nullptr);
    ASSERT_TRUE(calibrator->selectSensorPlugin("Probe"));
    calibrator->calibratorErrorText(5);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), calibratorErrorMessage(5));

    plugin->errorText = "USB gone";
    // The capture spans this one call, since the sensor's text is printed to stderr as well as
    // stored.
    testing::internal::CaptureStderr();
    calibrator->calibratorErrorText(9);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "USB gone");
    EXPECT_NE(printed.find("Returning a sensor Error from sensor SDK itself: USB gone\n"), std::string::npos);
    // Other codes keep their own text.
    calibrator->calibratorErrorText(10);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "Sensor measurement error");
}

TEST_F(CalibratorMessages, translationSetSplitsAtTheFirstEquals)
{
    DebugCapture log;
    // "a=b=c" stores "b=c" under "a", so "a=b" is no key. The entries "x" and "" have no equals
    // sign and are logged and left out, and looking up such a key gives the key back.
    calibrator->setTranslationSet({"a=b=c", "x", "", "OK=D'accord", "OK=Bien"});
    EXPECT_EQ(calibrator->translate("a"), "b=c");
    EXPECT_EQ(calibrator->translate("OK"), "Bien") << "a later entry replaces an earlier one";
    EXPECT_EQ(calibrator->translate("x"), "x");
    EXPECT_EQ(calibrator->translate("a=b"), "a=b");
    EXPECT_TRUE(log.has("setTranslationSet invalid entry:x\n"));
    EXPECT_TRUE(log.has("setTranslationSet invalid entry:\n"));
    EXPECT_EQ(calibrator->translateText("OK"), "OK") << "translateText looks nothing up";

    // A new set replaces the old one whole.
    calibrator->setTranslationSet({"b=c"});
    EXPECT_EQ(calibrator->translate("a"), "a");
}

TEST_F(CalibratorMessages, theExportsAnswerFromTheLiveCalibrator)
{
    ::setTranslationSet({"Calibrate=Kalibrieren"});
    EXPECT_EQ(::translate("Calibrate"), "Kalibrieren");
    EXPECT_EQ(calibrator->translate("Calibrate"), "Kalibrieren");
    // The exports must survive this: they fall back to the given text once the calibrator has
    // gone.
    calibrator.reset();
    EXPECT_EQ(::translate("Calibrate"), "Calibrate") << "no calibrator: the text itself";
}

TEST_F(CalibratorMessages, statusRecordsAndTheLoadedProfileStatus)
{
    // This compares addresses, so the calibrator has to hand out the shared record and not a copy
    // of it.
    EXPECT_EQ(calibrator->measurementStatus(), &measurementStatus());
    EXPECT_EQ(calibrator->setupStatus()->code, 2);
    EXPECT_NE(calibrator->calibrationReportData(), nullptr);
    EXPECT_EQ(calibrator->loadedProfileStatus(), "");
    calibrator->setLoadedProfileStatus("loaded");
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loaded");
}

} // namespace
} // namespace orvane::test
