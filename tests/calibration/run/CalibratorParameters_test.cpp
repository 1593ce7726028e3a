// The calibrator's setters: targets with their range checks and messages,
// the contrast, the engine's limits, display selection, retries, the
// instruments' switches and the monitor plug-in's callback record.
#include <gtest/gtest.h>

#include <cmath>

#include "CalibratorFixture.h"
#include "colour/Colorimetry.h"
#include "devices/drivers/DriverSwitches.h"
#include "devices/instruments/RunSwitches.h"
#include "plugins/framework/EngineTypes.h"
#include "plugins/monitors/benq/BenQScalers.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"
#include "shell/ViewerPorts.h"
#include "ui/text/Fonts.h"

namespace orvane::test {
namespace {

// Drives the calibrator's setters, then reads back what was stored, which error was recorded and
// which process-wide values changed. Targets go in through set, which can write a corrected white
// target back to the caller, and are read through stored. Error messages pile up until
// lastErrorOrWarning fetches them, so tests fetch between steps that would otherwise mix. Limits,
// driver switches, the font flag and the simulation factor live outside the calibrator, so tests
// that change them set them again before they end.
class CalibratorParameters : public CalibratorFixture {
protected:
    /// The targets with only the named value changed from the defaults.
    struct Targets {
        qvlWhiteTarget white;
        double luminance = 120;
        double gamma = 2.2;
        double black = 0;
    };
    // Answers false when a value had to be clamped, but the clamped targets are stored all the
    // same, so stored() is meaningful after either answer.
    bool set(Targets& t)
    {
        return calibrator->setCalibrationParameters(t.white, t.luminance, t.gamma, true, 1, true, "", t.black);
    }
    // The reference goes through the calibrator's own pointer and must not be used after
    // calibrator.reset().
    qvlCalibrationParams& stored() { return *calibrator->calibrationParameters(); }
};

TEST_F(CalibratorParameters, outOfRangeValuesTakeTheNearestBoundAndSayWhy)
{
    Targets t;
    t.luminance = 30;
    EXPECT_FALSE(set(t));
    EXPECT_EQ(stored().luminance(), 40);
    EXPECT_EQ(calibrator->lastErrorCode(), 2);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "Target Luminance must be between 40 and 2000\nClosest value inserted.");
    t.luminance = 120;

    struct Row {
        const char* why;
        double gamma, stored;
        bool ok;
    };
    // Both negative values lie below the range yet are accepted: -2 is stored as it is and -1
    // becomes 0. The ordinary range runs from 1.1 to 3.0, so 5 is stored as 3.0 and 0.5 as 1.1.
    const Row rows[] = {
        {"the sRGB curve is kept", -2, -2, true},
        {"-1 means L*", -1, 0, true},
        {"in range", 2.2, 2.2, true},
        {"too steep", 5, 3.0, false},
        {"too flat", 0.5, 1.1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        t.gamma = row.gamma;
        EXPECT_EQ(set(t), row.ok);
        EXPECT_DOUBLE_EQ(stored().gamma(), row.stored);
        EXPECT_DOUBLE_EQ(stored().gammaSetting(), row.stored);
        // Fetching empties the messages, so one row's clamp does not carry over into the next.
        calibrator->lastErrorOrWarning();
    }
    t.gamma = 2.2;
    // Zero is below the minimum of 40 but is exempt from the clamp, so it is stored unchanged and
    // no failure is reported.
    t.luminance = 0;
    EXPECT_TRUE(set(t)) << "0 asks for the display's maximum";
    EXPECT_EQ(stored().luminance(), 0);
}

TEST_F(CalibratorParameters, aClampIsAnAlertWhenTheAlertsUIIsOn)
{
    AlertingCalibrator* alerting = calibrator.get();
    Targets t;
    t.luminance = 5000;
    set(t);
    EXPECT_TRUE(alerting->alerts.empty()) << "alerts UI off: the message waits in the last error";
    alerting->setSDKAlertsUIEnabled(true);
    t.luminance = 20;
    set(t);
    // One alert for two clamps: the one made while the alerts UI was off is not raised later when
    // the UI is switched on.
    ASSERT_EQ(alerting->alerts.size(), 1u);
    EXPECT_EQ(alerting->alerts[0].first, 2);
    EXPECT_EQ(alerting->alerts[0].second,
              (std::vector<std::string>{"OK", "Target Luminance must be between 40 and 2000\nClosest value inserted.",
                                        "AppIcon.png"}));
    EXPECT_EQ(alerting->lastErrorOrWarning(), "Target Luminance must be between 40 and 2000\nClosest value inserted.")
        << "the same message once, however often it was clamped";
}

TEST_F(CalibratorParameters, whiteTargetsByKind)
{
    Targets t;
    // This kind is given by its colour temperature. 2000 is raised to 3000, and x and y are worked
    // out from the raised value, not from the requested one.
    t.white.kind = 11;
    t.white.temperature = 2000;
    EXPECT_FALSE(set(t));
    EXPECT_EQ(stored().whiteTarget.temperature, 3000);
    double x = 0, y = 0;
    cctToXY(3000, &x, &y); // QVL_K2xy's body
    EXPECT_DOUBLE_EQ(stored().whiteTarget.x, x);
    EXPECT_DOUBLE_EQ(stored().whiteTarget.y, y);
    EXPECT_EQ(t.white.temperature, 3000) << "the caller gets the stored target back";
    EXPECT_NE(calibrator->lastErrorOrWarning().find("Color temperature must be between 3000 and 12000"),
              std::string::npos);

    // Clears the temperature and coordinates that the previous call wrote back, so they cannot
    // influence the next kind.
    t.white = {};
    t.white.kind = 4;
    EXPECT_TRUE(set(t));
    EXPECT_EQ(t.white.x, kD50x);
    EXPECT_EQ(t.white.y, kD50y);

    // This kind is given by its coordinates, and each is clamped on its own: x rises from 0.2 to
    // 0.27 while y stays at 0.33.
    t.white.kind = 12;
    t.white.x = 0.2;
    t.white.y = 0.33;
    EXPECT_FALSE(set(t));
    EXPECT_DOUBLE_EQ(t.white.x, 0.27);
    EXPECT_DOUBLE_EQ(t.white.y, 0.33);
}

TEST_F(CalibratorParameters, contrastFollowsTheBlackLuminanceOnly)
{
    Targets t;
    // The contrast is white over black luminance: 120 / 0.5 = 240.
    t.luminance = 120;
    t.black = 0.5;
    EXPECT_TRUE(set(t));
    EXPECT_EQ(stored().contrast(), 240);
    // 200 / 0.5 would be 400, but the black luminance is the same as before, so the stored 240
    // stays.
    t.luminance = 200;
    EXPECT_TRUE(set(t));
    EXPECT_EQ(stored().contrast(), 240) << "only a new black luminance recomputes it";
    // 200 / 0.01 = 20000, which is stored as the upper bound of 2000 and reported as a failure.
    t.black = 0.01;
    EXPECT_FALSE(set(t)) << "20000:1 is out of range";
    EXPECT_EQ(stored().contrast(), 2000);
    calibrator->lastErrorOrWarning();
    // A black luminance of 0 gives a contrast of 0, so there is no division by zero and no range
    // error.
    t.black = 0;
    EXPECT_TRUE(set(t));
    EXPECT_EQ(stored().contrast(), 0);
}

TEST_F(CalibratorParameters, theEnginesLimitsFollowLuminanceAndSensor)
{
    Targets t;
    t.luminance = 80;
    set(t);
    EXPECT_EQ(calibrationLimits().reserved[0], 10);
    EXPECT_EQ(calibrationLimits().maxAdjustIterations, 50);
    t.luminance = 120;
    set(t);
    EXPECT_EQ(calibrationLimits().reserved[0], 30);

    // No plug-in manager: the selection fails (11), the name is kept.
    EXPECT_FALSE(calibrator->setSensorParameters("Eizo Sensor", true));
    EXPECT_EQ(calibrator->lastErrorCode(), 11);
    // The same luminance as in the first call, so the difference comes from the sensor's name
    // alone: reserved[0] is 8 instead of 10 and the adjust iterations drop from 50 to 10. A failed
    // selection is enough for this, because the name is kept.
    t.luminance = 80;
    set(t);
    const CalibrationLimits& limits = calibrationLimits();
    EXPECT_EQ(limits.maxAdjustIterations, 10);
    EXPECT_EQ(limits.maxGreyIterations, 8);
    EXPECT_EQ(limits.reserved[0], 8);
    EXPECT_EQ(limits.reserved[1], 8);
    // The limits are shared by the whole process and would otherwise reach later tests.
    setCalibrationLimits({});
}

TEST_F(CalibratorParameters, retriesAndTheInstrumentsSwitches)
{
    // Retries are held between 1 and 50, with no error for a value outside: 0 becomes 1 and 80
    // becomes 50.
    for (const auto& [given, kept] : {std::pair{0, 1}, {80, 50}, {7, 7}}) {
        calibrator->setMeasurementRetries(given);
        EXPECT_EQ(calibrator->measurementRetries(), kept) << given;
    }
    // One setting feeds three driver indexes, each with its own numbering: type 1 becomes 3, 7 and
    // 3, while the calibrator still reports the 1 it was given.
    calibrator->setSpyderDisplayType(1);
    EXPECT_EQ(spyderXDisplayTypeIndex(), 3);
    EXPECT_EQ(spyderDisplayTypeIndex(), 7);
    EXPECT_EQ(spyderXDriverCalibrationIndex(), 3);
    EXPECT_EQ(calibrator->spyderDisplayType(), 1);
    calibrator->setSpyderDisplayType(0);

    // The instruments and the drivers each keep a switch of their own, and the two must move
    // together in both directions.
    calibrator->setRgbLedCorrection(true);
    EXPECT_TRUE(ledFamilySwitch());
    EXPECT_TRUE(driverLEDFamilySwitch());
    calibrator->setRgbLedCorrection(false);
    EXPECT_FALSE(ledFamilySwitch());
    EXPECT_FALSE(driverLEDFamilySwitch());

    calibrator->setBoldFontAsNormal(true);
    EXPECT_TRUE(boldFontAsNormal());
    calibrator->setBoldFontAsNormal(false);
}

TEST_F(CalibratorParameters, theShellsSettingsReachTheLiveCalibrator)
{
    const CalibratorServices services = calibratorServices();
    ASSERT_TRUE(services.setSwitches && services.setAlertCallback && services.setBoldFontAsNormal);
    // What a viewer start sends: the LED correction on, the profile-name text off.
    services.setSwitches(true, false);
    EXPECT_TRUE(calibrator->rgbLedCorrection());
    EXPECT_TRUE(ledFamilySwitch());
    EXPECT_FALSE(calibrator->useProfileNameText());
    services.setBoldFontAsNormal(true);
    EXPECT_TRUE(boldFontAsNormal());
    services.setBoldFontAsNormal(false);
    // Callback and context travel as plain numbers, and the callback lands in host slot 101.
    // 0x1234 is no real function, so nothing in this test may raise an alert from here on.
    services.setAlertCallback(0x1234, 0x99);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(calibrator->hostCallback(101)), 0x1234);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(calibrator->alertContext()), 0x99);
    // The LED switches outlive the calibrator, so they have to be turned off while it still
    // exists.
    calibrator->setRgbLedCorrection(false);

    calibrator.reset();
    // The services are fetched afresh because the copy taken at the start still holds its
    // functions.
    EXPECT_FALSE(calibratorServices().setSwitches) << "gone with the calibrator";
}

TEST_F(CalibratorParameters, theDisplaysSelection)
{
    addDisplay("Twin 1", false);
    addDisplay("Twin 1", false);
    addDisplay("Other 2", false);
    calibrator->setCurrentDisplay("Twin 1");
    // The list is held by reference, so the current flags below show the effect of each later
    // selection without fetching it again.
    const auto& entries = calibrator->displayEntries();
    EXPECT_TRUE(entries[0].current);
    EXPECT_FALSE(entries[1].current) << "only the first of a shared name";
    EXPECT_EQ(calibrator->currentDisplayIndex(), 0);
    EXPECT_EQ(calibrator->currentDisplayName(), "Twin 1");

    // An unknown name clears the selection instead of leaving the previous display current.
    EXPECT_FALSE(calibrator->setCurrentDisplay("Nobody"));
    for (const qvlDisplayEntry& entry : entries) EXPECT_FALSE(entry.current);

    // With three displays the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(calibrator->setCurrentDisplayByIndex(3, false));
    EXPECT_FALSE(calibrator->setCurrentDisplayByIndex(-1, true));
    // The answer is not checked: with no monitor plug-in to switch to it can be false although the
    // display does become current.
    calibrator->setCurrentDisplayByIndex(2, false);
    EXPECT_TRUE(entries[2].current);
    EXPECT_EQ(calibrator->currentDisplayName(), "Other 2");
    EXPECT_EQ(calibrator->currentDisplayEntry(), &entries[2]);

    EXPECT_TRUE(calibrator->markCurrentDisplay(1));
    EXPECT_TRUE(entries[1].current);
    EXPECT_FALSE(entries[2].current);
    EXPECT_FALSE(calibrator->markCurrentDisplay(9));
}

TEST_F(CalibratorParameters, theBenQRecordFillsTheProgressCellsAndTheFactor)
{
    UUPluginMonitor_BENQ_LCD benq;
    // Starting from the preset record gives the hooks that the plug-in leaves alone a defined
    // value.
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    benq.fillSDKCallbacks(record);
    calibrator->setMonitorCallbacks(record);

    EXPECT_NE(benqProgressCell().function, nullptr);
    EXPECT_EQ(benqProgressCell().context, calibrator.get());
    // Step 1 of 4 comes back as 25 percent. The context must be the calibrator itself, since the
    // cell's function gets nothing else to find it by.
    EXPECT_EQ(benqProgressCell().function(benqProgressCell().context, 1, 4), 25) << "the calibrator's progress";
    EXPECT_FLOAT_EQ(whitePointSimulationFactor(), 0.33f);
    EXPECT_TRUE(calibrator->useTargetPrimaries());
    EXPECT_EQ(calibrator->hostOptionByte1(), 1);
    EXPECT_EQ(calibrator->monitorCallbacks().displaySelection, record.displaySelection);
    EXPECT_EQ(reinterpret_cast<void*>(calibrator->hostCallback(108)), reinterpret_cast<void*>(record.init));
    EXPECT_EQ(reinterpret_cast<void*>(calibrator->hostCallback(103)), reinterpret_cast<void*>(record.nativeCompleted));
    // The record carries a pointer to this cell, and the calibrator writes its own address there.
    // It has to be cleared again on destruction, or the cell would hold a dangling address.
    EXPECT_EQ(*static_cast<std::uintptr_t*>(record.furtherCell2), reinterpret_cast<std::uintptr_t>(calibrator.get()));

    // Gone with the calibrator: no cell keeps its function or its address.
    calibrator.reset();
    EXPECT_EQ(benqProgressCell().function, nullptr);
    EXPECT_EQ(benqProgressCell().context, nullptr);
    EXPECT_EQ(*static_cast<std::uintptr_t*>(record.furtherCell2), 0u);
    setWhitePointSimulationFactor(0.5f);
}

// What the record's extended-calibration and engine hooks were handed.
struct ExtendedCalls {
    int skipPrimaries = -1;
    float gamma = -1;
    int calls = 0;
};
// The hook is a plain function pointer, so its lambda cannot capture and has to report through a
// global. The test resets it before use.
ExtendedCalls gExtended;

TEST_F(CalibratorParameters, theRecordsExtendedCalibrationAndEngineCallbacksAreTheCalibrators)
{
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    record.applyGamma = [](int skipPrimaries, float gamma) {
        ++gExtended.calls;
        gExtended.skipPrimaries = skipPrimaries;
        gExtended.gamma = gamma;
    };
    record.targetGamut = [](qvlTargetRecord*, qvlGamutRecord*) { return false; };
    gExtended = {};
    calibrator->setMonitorCallbacks(record);
    EXPECT_EQ(reinterpret_cast<void*>(calibrator->hostCallback(110)),
              reinterpret_cast<void*>(record.applyGamma));
    EXPECT_EQ(reinterpret_cast<void*>(calibrator->hostCallback(113)),
              reinterpret_cast<void*>(record.targetGamut));
    // The alert's slot reaches the plug-in's hook, its gamma as a number.
    EXPECT_EQ(calibrator->callExtendedCalibrationCallback(1, 2), 0);
    EXPECT_EQ(gExtended.calls, 1);
    EXPECT_EQ(gExtended.skipPrimaries, 1);
    EXPECT_EQ(gExtended.gamma, 2.0f);

    // A plug-in without them takes the previous plug-in's hooks away.
    calibrator->setMonitorCallbacks(presetMonitorCallbacks());
    EXPECT_EQ(calibrator->hostCallback(110), nullptr);
    EXPECT_EQ(calibrator->hostCallback(113), nullptr);
    // An empty slot also answers 0, so the result does not tell whether a hook ran; the unchanged
    // call count does.
    EXPECT_EQ(calibrator->callExtendedCalibrationCallback(1, 2), 0);
    EXPECT_EQ(gExtended.calls, 1);
}

} // namespace
} // namespace orvane::test
