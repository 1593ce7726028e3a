/*
 * Keeps the measurement panel's session and settings in two process-wide records, created on first
 * use, and opens the instrument chosen by name. A run starts with beginRun, which empties the
 * per-step lists, and closes with markEnded, which leaves the results standing.
 * createSelectedInstrument replaces the driver held in the settings, and sensorNeedsCalibration
 * asks that same driver.
 */
#include "calibration/ui/measure/MeasState.h"

#include "devices/drivers/Instrument.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "foundation/ThreadedTask.h"

namespace orvane {

void measSession::beginRun(bool correlation)
{
    step = 0;
    stopped = false;
    running = true;
    expectedXYZ.clear();
    measuredXYZList.clear();
    expectedValue.clear();
    deltaE.clear();
    if (correlation) {
        correlating = true;
        sensorPromptShown = false;
    } else {
        // A certification keeps the prompt marked as shown while keepSensorPrompt is set; a
        // correlation clears the mark in either case.
        if (!keepSensorPrompt) sensorPromptShown = false;
        correlating = false;
    }
}

void measSession::markEnded()
{
    stopped = true;
    running = false;
    correlating = false;
}

// Both live as long as the process: the viewer thread, whose they are, is
// detached and may still run while the exit handlers do, and a kept panel
// must not be released on the exiting thread.
measSession& theMeasSession()
{
    static auto* session = new measSession;
    return *session;
}

measSettings& theMeasSettings()
{
    static auto* settings = new measSettings;
    return *settings;
}

void resetMeasurementStateForTest()
{
    theMeasSession() = measSession();
    theMeasSettings() = measSettings();
}

bool isPanelSensorName(const std::string& name)
{
    for (const panelSensor& row : panelSensors())
        if (name == row.sensorName) return true;
    return false;
}

bool createSelectedInstrument(const std::string& resourcesFolder)
{
    measSettings& settings = theMeasSettings();
    // The old driver is disconnected before the new one connects, so the two are not open
    // together.
    if (settings.currentInstrument) settings.currentInstrument->disconnect();
    std::shared_ptr<instrument> driver = makePanelInstrument(settings.currentSensorName, resourcesFolder);
    if (!driver) return false;
    settings.currentInstrument = std::move(driver);
    settings.sensorModeChanged = false;
    if (!settings.currentInstrument->connect()) return false;
    sleepMilliseconds(100);
    return true;
}

bool sensorNeedsCalibration()
{
    const measSettings& settings = theMeasSettings();
    instrument* driver = settings.currentInstrument.get();
    // A changed mode counts only while the driver reports itself uncalibrated.
    return driver && !driver->isCalibrated() && (driver->calibrationRequired() || settings.sensorModeChanged);
}

} // namespace orvane
