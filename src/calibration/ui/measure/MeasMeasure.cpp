/*
 * Takes readings from the current instrument and turns each into corrected XYZ, Lab and a colour
 * difference for the panel's rows. measureColor handles the button: it refuses while the viewer
 * closes, spends the press on calibration if one is due, and otherwise calls takeMeasurement. That
 * function also serves a run, where it appends the reading and its difference to the shared
 * session. Settings, session and panel are changed in place without locking, so calls belong on
 * the view's UI thread. installMeasureParts has to run before the panel can reach measureColor
 * through its seams.
 */
#include "calibration/ui/measure/MeasMeasure.h"

#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasRuns.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "colour/Colorimetry.h"
#include "devices/drivers/Instrument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Cancellation.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadedTask.h"
#include "shell/MainThreadTick.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& measureLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

// A panel without the field is left alone, so callers need not test which rows exist.
void setField(qvlMeasPanel& panel, const char* id, const std::string& text)
{
    if (const auto field = panel.findFieldById(id)) field->setText(text);
}

std::string deltaEText(float d) { return "dE: " + floatToString(d, 2); }

} // namespace

float sensorReadingFactor(const std::string& name)
{
    // Names are compared exactly. The factor applies only while the display's correction is 1 on
    // all three channels.
    if (name == "SpyderX" || name == "SpyderPro") return 0.62f;
    if (name == "i1Pro 3") return 0.63f;
    if (name == "i1Display Pro") return 0.59f;
    return 1.0f;
}

std::string measuredTriple(const char* first, const char* second, const char* third, const std::array<float, 3>& v)
{
    return std::string(first) + " (" + floatToString(v[0], 2) + ") " + second + " (" + floatToString(v[1], 2) + ") " +
           third + " (" + floatToString(v[2], 2) + ")";
}

bool takeMeasurement(qvlMeasPanel& panel)
{
    measSettings& settings = theMeasSettings();
    // Cleared before anything can fail, so an earlier reading is not taken for the result of this
    // call.
    panel.hasMeasurement = false;
    if (!settings.currentInstrument) return false;
    // The driver writes into a local triple, so a failed reading leaves the panel's last XYZ
    // untouched.
    std::array<float, 3> xyz{0, 0, 0};
    if (!settings.currentInstrument->measure(xyz.data(), nullptr)) return false;
    panel.measuredXYZ = xyz;
    // Correction, Lab and the run's records depend on this row being present. Without it the raw
    // reading is stored and the call still returns true.
    if (panel.findFieldById("measuredXYZ")) {
        // Has to come before the correction is read, since it sets up the values tested next.
        initCorrectionFromDisplay(panel);
        // The display's own correction wins over the sensor's factor.
        const Triple& k = settings.xyzCorrection;
        // One channel away from 1 is enough to choose the correction. With (0.98, 1, 1) only X
        // changes and the sensor's factor is not used; with (1, 1, 1) and an "i1Pro 3", a Y of 100
        // becomes 63.
        if (k[0] != 1.0f || k[1] != 1.0f || k[2] != 1.0f) {
            for (std::size_t c = 0; c < 3; ++c) panel.measuredXYZ[c] *= k[c];
        } else {
            const float factor = sensorReadingFactor(settings.currentSensorName);
            for (float& v : panel.measuredXYZ) v *= factor;
        }
        setField(panel, "measuredXYZ", measuredTriple("X", "Y", "Z", panel.measuredXYZ));
        std::array<float, 3>& lab = panel.measuredLab;
        XYZValues2Lab_D50(panel.measuredXYZ[0], panel.measuredXYZ[1], panel.measuredXYZ[2], &lab[0], &lab[1], &lab[2]);
        setField(panel, "measuredLAB", measuredTriple("L", "A", "B", lab));

        measSession& session = theMeasSession();
        if (!session.stopped && session.running) {
            // The run has moved past the patch being shown.
            const int shown = session.step - 1;
            // Stays 0 when the step has no target, for example at step 0, where shown is -1. An
            // entry is still recorded, so each reading in a run adds one element to both lists.
            float d = 0;
            if (shown >= 0 && std::size_t(shown) < session.targetLab.size()) {
                const Triple& t = session.targetLab[std::size_t(shown)];
                d = deltaE2000(lab[0], lab[1], lab[2], t[0], t[1], t[2]);
            }
            setField(panel, "measuredDeltaE", deltaEText(d));
            session.measuredXYZList.push_back(panel.measuredXYZ);
            session.deltaE.push_back(d);
        } else if (panel.referenceLab == std::array<float, 3>{100.0f, 0.0f, 0.0f}) {
            setField(panel, "measuredDeltaE", "");
        } else {
            const auto& r = panel.referenceLab;
            setField(panel, "measuredDeltaE", deltaEText(deltaE2000(lab[0], lab[1], lab[2], r[0], r[1], r[2])));
        }
        measureLog().print("measurement panel measured: %s %s\n",
                           measuredTriple("X", "Y", "Z", panel.measuredXYZ).c_str(),
                           measuredTriple("L", "A", "B", lab).c_str());
    }
    panel.hasMeasurement = true;
    return true;
}

bool refusedAsTheProofCloses(qvlMeasPanel& panel, const char* what)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    // A panel that has no viewer is not refused here.
    if (!viewer || !viewerTeardownBegun(viewer.get())) return false;
    measureLog().print("measurement panel: no %s: the proof is closing\n", what);
    return true;
}

bool cutShortByTheViewersEnd(const char* what)
{
    // Meant to be asked after a step has failed: true tells the caller that the failure came from
    // a cancel, and the log line is written here.
    if (!cancelRequested()) return false;
    measureLog().print("measurement panel: the %s was cut short: the viewer is ending\n", what);
    return true;
}

void measureColor(qvlMeasPanel& panel, bool)
{
    if (refusedAsTheProofCloses(panel, "MEASURE")) return;
    // Holds its own reference, so the driver stays alive through the prompt and the reading even
    // if the settings change to another instrument.
    const std::shared_ptr<instrument> driver = theMeasSettings().currentInstrument;
    if (!driver) return;
    if (sensorNeedsCalibration()) {
        // While a calibration is already under way, a press starts no second one and only reaches
        // the short wait below.
        if (!driver->isCalibrating()) {
            const std::string text =
                translateString(driver->isBuiltInSensor() ? "Click Ok to Continue" : "Place sensor on Calibration tile");
            const MeasPanelSeams seams = measPanelSeams();
            if (seams.messageBox(translateString("Calibrate Sensor"), text) == DialogShown::notShown) {
                // The sensor may not be on its tile: calibrating now would
                // take whatever it sees for the reference.
                if (const std::shared_ptr<qvlViewer> viewer = panel.viewer())
                    seams.alert(*viewer, translateString("Calibrate Sensor"),
                                translateString("The sensor was not calibrated:\nits prompt could not be shown."));
                measureLog().print("measurement panel: the calibration prompt was not shown\n");
            } else if (driver->calibrate()) {
                // Cleared only after a successful calibration, so a failed or cancelled one leaves
                // the flag as it was.
                theMeasSettings().sensorModeChanged = false;
                panel.setMeasureControls(true, false);
                measureLog().print("measurement panel: sensor calibrated\n");
            } else if (!cutShortByTheViewersEnd("sensor calibration")) {
                measureLog().print("measurement panel: sensor calibration failed\n");
            }
        }
        // Each outcome of the calibration branch ends here without a reading.
        sleepMilliseconds(100);
        return;
    }
    panel.setMeasureControls(false, true);
    if (takeMeasurement(panel)) {
        panel.setMeasureControls(true, false);
        // Only a built-in sensor is parked, and only after a reading that succeeded.
        if (driver->isBuiltInSensor()) driver->parkSensor();
    } else {
        (void)cutShortByTheViewersEnd("MEASURE reading");
    }
}

void installMeasureParts()
{
    // Starts from the seams already installed and replaces one of them, so parts installed earlier
    // by others are kept.
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.measureColor = measureColor;
    setMeasPanelSeams(std::move(seams));
}

} // namespace orvane
