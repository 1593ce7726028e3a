/*
 * Carries out a certification or a correlation one patch at a time. A step measures the patch that
 * the step before put on screen, marks the next one and queues a further step as a delayed action,
 * which lets a frame be painted in between; the last one queued finishes the run. Progress and
 * readings live in the shared session, correction factors in the shared settings. A finished
 * correlation goes straight on to a certification, which ends with the summary, the dialog and the
 * report file. A step that returns without queueing leaves the run where it is.
 */
#include "calibration/ui/measure/MeasRuns.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "calibration/ui/measure/MeasMeasure.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasReport.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "colour/CalibrationStatus.h"
#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/RunSwitches.h"
#include "documents/ColorReadout.h"
#include "foundation/ApplicationServices.h"
#include "foundation/NamedLogger.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& runLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

// The action is text to be run on a later turn, so the current step returns before the next
// starts. Without a layer master nothing is queued and the run goes no further.
void queue(qvlMeasPanel& panel, const std::string& action)
{
    if (const std::shared_ptr<qvlLayerMaster> master = panel.getLayerMaster()) master->addDelayedAction(action);
}

void showRunButtons(qvlMeasPanel& panel)
{
    if (const auto cancel = panel.findButtonById("cancelCertifyButton")) cancel->setVisible(true);
    if (const auto certify = panel.findButtonById("certifyButton")) certify->setVisible(false);
}

// A prompt of the run's that was not shown (the main loop is ending the
// viewer, or itself) answers nothing: the run stays at its step, nothing
// measured or decided, until CANCEL ends it.
void holdRun(qvlMeasPanel& panel, const std::string& title)
{
    runLog().print("measurement panel: the run holds: '%s' was not shown\n", title.c_str());
    if (const std::shared_ptr<qvlViewer> viewer = panel.viewer())
        measPanelSeams().alert(*viewer, title,
                               translateString("The run is held: its prompt could not be shown.\nCANCEL ends the run."));
}

// False when it was not shown: the run holds.
bool promptForSensor(qvlMeasPanel& panel)
{
    const std::shared_ptr<instrument>& driver = theMeasSettings().currentInstrument;
    const bool builtIn = driver && driver->isBuiltInSensor();
    const std::string title = translateString(builtIn ? "Preparing Sensor" : "Position Sensor");
    if (measPanelSeams().messageBox(title, translateString(builtIn ? "Click Ok to Continue"
                                                                   : "Place sensor on the measuring tile")) ==
        DialogShown::shown)
        return true;
    holdRun(panel, title);
    return false;
}

// The patch shown by the step before; a failed reading leaves a mark, so
// entry i of the lists stays patch i. False when the viewer's end cut the
// reading short: the run ends there, with nothing more measured, asked or
// queued (a step queued now would run on the main loop, with no cancel).
bool measureShownPatch(qvlMeasPanel& panel)
{
    measSession& session = theMeasSession();
    // takeMeasurement's own result is ignored; whether deltaE grew tells if a reading arrived.
    // This also covers a run without an instrument, whose patches are then marked as not measured.
    const std::size_t before = session.deltaE.size();
    if (theMeasSettings().currentInstrument) {
        // The sensor rests on the patch the proof drew: a simulated one
        // sees that colour, or the screen there.
        const std::array<float, 3> rgb = currentPatchRGB();
        setCurrentPatchColour(rgb[0], rgb[1], rgb[2]);
        const std::shared_ptr<qvlViewer> viewer = panel.viewer();
        setSensorSpot(viewer ? patchScreenSpot(*viewer) : std::nullopt);
        (void)takeMeasurement(panel);
        // Cleared ahead of the early return below, so the spot is gone on both ways out.
        setSensorSpot(std::nullopt);
        if (cutShortByTheViewersEnd("run's reading")) {
            // The next proof's CERTIFY begins a run of its own.
            session.markEnded();
            return false;
        }
    }
    if (session.deltaE.size() == before) {
        session.deltaE.push_back(kNotMeasured);
        session.measuredXYZList.push_back({kNotMeasured, kNotMeasured, kNotMeasured});
    }
    recordExpectedPatch(panel);
    return true;
}

// The UI thread can run the next step before the frame with the patch the
// last one showed was painted (and its read-out made) or reached the screen
// the sensor reads: the step comes back on a later turn, up to a while, and
// measures then.
constexpr std::chrono::seconds kPatchFrameWait{20};

// True means the step was queued again and the caller must return without measuring. The first
// waiting call sets since, later ones compare against it, and after more than 20 seconds the step
// measures anyway. Without a viewer there is nothing to wait for.
bool waitForShownPatch(qvlMeasPanel& panel, const std::string& action)
{
    static std::optional<std::chrono::steady_clock::time_point> since;
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    const auto now = std::chrono::steady_clock::now();
    if (!viewer || viewer->colorPatchPresented() || (since && now - *since > kPatchFrameWait)) {
        since.reset();
        return false;
    }
    if (!since) since = now;
    queue(panel, action);
    return true;
}

void setFactors(float factor) { theMeasSettings().xyzCorrection = {factor, factor, factor}; }

} // namespace

// Gives "" without a calibrator or when the current index lies outside the list of names.
std::string currentCalibratorDisplayName()
{
    const std::shared_ptr<CalibrationCalibrator> calibrator = uiCalibrator();
    if (!calibrator) return {};
    const std::vector<std::string> names = calibrator->displayNames();
    const std::int32_t index = calibrator->currentDisplayIndex();
    return index >= 0 && std::size_t(index) < names.size() ? names[std::size_t(index)] : std::string();
}

// Averages what was measured among the first four patches. 2.0, mark, 1.5, 2.0 gives 5.5 / 3 =
// 1.83, above 1.75, so the answer is true. Four readings averaging exactly 1.75 give false, and so
// do four marks, as the count is then 0.
bool firstPatchesLookUncalibrated(const std::vector<float>& deltaE)
{
    float sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < 4 && i < deltaE.size(); ++i)
        if (!isNotMeasured(deltaE[i])) {
            sum += deltaE[i];
            ++count;
        }
    // The patches measured count; four are the usual.
    return count > 0 && (count == 4 ? sum * 0.25f : sum / float(count)) > 1.75f;
}

// Reads the expected colour from the viewer's first read-out, so it must run while the patch just
// measured is still the one shown. The Lab value becomes XYZ for D50, which computeCorrelation
// divides by the measured XYZ. Without a viewer nothing is appended.
void recordExpectedPatch(qvlMeasPanel& panel)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (!viewer) return;
    qvlColorReadout& readout = viewer->colorReadouts[0];
    const std::string text = readout.getListStringLocked(0);
    const std::array<float, 3> lab = readout.getListPointLocked(0);
    const float value = readout.getListFloatLocked(0);
    panel.setLabInfo(text);
    Triple xyz{0, 0, 0};
    Lab2XYZ_D50(lab.data(), xyz.data());
    measSession& session = theMeasSession();
    session.expectedXYZ.push_back(xyz);
    session.expectedValue.push_back(value);
}

// Returns factors for X, Y and Z and, last, their mean. They come from averaging expected over
// measured patch by patch, so a bright patch weighs no more than a dark one. Zeros mean that the
// lists were too short or no patch was usable; meanDeltaE, which may be null, is then left
// untouched.
std::array<float, 4> computeCorrelation(const measSession& session, float* meanDeltaE)
{
    const std::size_t n = std::size_t(std::max(session.correlationCount, 0));
    if (session.measuredXYZList.size() < n || session.expectedXYZ.size() < n) return {0, 0, 0, 0};
    double ratio[3] = {0, 0, 0}, differences = 0;
    int used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Triple& measured = session.measuredXYZList[i];
        const Triple& expected = session.expectedXYZ[i];
        // A failed reading or a zero component has no ratio.
        if (i < session.deltaE.size() && isNotMeasured(session.deltaE[i])) continue;
        if (measured[0] == 0 || measured[1] == 0 || measured[2] == 0 || measured[0] == kNotMeasured) continue;
        for (int c = 0; c < 3; ++c) ratio[c] += double(expected[std::size_t(c)]) / double(measured[std::size_t(c)]);
        differences += i < session.deltaE.size() ? double(session.deltaE[i]) : 0.0;
        ++used;
    }
    std::array<float, 4> out{0, 0, 0, 0};
    if (used > 0) {
        // Multiplied by the factors in force, so that the result can replace them outright: a
        // ratio of 1.1 found with a factor of 0.6 gives 0.66.
        const Triple& k = theMeasSettings().xyzCorrection;
        for (int c = 0; c < 3; ++c) out[std::size_t(c)] = float(ratio[c] / used) * k[std::size_t(c)];
        if (meanDeltaE) *meanDeltaE = float(differences / used);
    }
    out[3] = (out[0] + out[1] + out[2]) / 3.0f;
    std::fprintf(stderr, "Correlation values = (%f,%f,%f)\n", double(out[0]), double(out[1]), double(out[2]));
    std::fprintf(stderr, "Correlation = %.2f\n", double(out[3]));
    return out;
}

// Sets the factors to 100 over the display's white luminance. With self calibration on, the
// luminance comes from the viewer's settings, where 0 counts as 160, giving 0.625; otherwise it is
// computed from the white stored for the current display. If that white is missing or unusable,
// the factors stay as they were.
void initCorrectionFromDisplay(qvlMeasPanel& panel)
{
    float factor = 0;
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (viewer && viewer->config.eizoSelfCalibration.eizoSelfEnabled) {
        const std::int32_t luminance = viewer->config.eizoSelfCalibration.eizoSelfLuminance;
        factor = 100.0f / float(luminance == 0 ? 160 : luminance);
    } else {
        const std::shared_ptr<CalibrationCalibrator> calibrator = uiCalibrator();
        const std::int32_t index = calibrator ? calibrator->currentDisplayIndex() : -1;
        if (index < 0) return;
        pQVLTag tag(getDisplayIDFromIndex(index));
        float X = 0, Y = 0, Z = 0;
        if (!tag.load() || !tag.getFloat("whiteAfterCalibX", X, 0) || !tag.getFloat("whiteAfterCalibY", Y, 0) ||
            !tag.getFloat("whiteAfterCalibZ", Z, 0))
            return;
        float x = 0, y = 0, luminance = 0;
        XYZ2xyY(X, Y, Z, &x, &y, &luminance);
        if (!(luminance > 0) || !std::isfinite(luminance)) return;
        factor = 100.0f / luminance;
    }
    if (std::isfinite(factor) && factor > 0) setFactors(factor);
}

// With three patches, from step 0: the first call begins the run and marks patch 0, the second
// measures patch 0 and marks patch 1, the third measures patch 1 and marks patch 2, and the
// finishing call measures patch 2.
void certifyStep(qvlMeasPanel& panel, bool, bool restart, bool finish)
{
    if (refusedAsTheProofCloses(panel, "certification step")) return;
    measSession& session = theMeasSession();
    if (restart) panel.setMeasureControls(false, false);
    if (finish) {
        if (waitForShownPatch(panel, "certifyMeasPanel(false, false, true)")) return;
        if (!measureShownPatch(panel)) return;
        panel.endCertificationRun();
        // The means must be in the session before the dialog and the file are made, as both read
        // them.
        computeSummary(session);
        if (const std::shared_ptr<qvlViewer> viewer = panel.viewer()) showCertificationReport(*viewer);
        writeCertificationReport(session, currentCalibratorDisplayName());
        return;
    }
    if (!restart && isRunFinished(session)) {
        panel.endCertificationRun();
        return;
    }
    if (session.stopped || !session.running) {
        session.beginRun(false);
        setStripPatchesDisplayed(panel, session.correlationPatches, 255);
        showRunButtons(panel);
    } else {
        if (waitForShownPatch(panel, "certifyMeasPanel(false, false, false)")) return;
        // At step 1 no patch has been read yet, so the sensor is put in place before the first
        // reading, unless the flag says the prompt was already shown.
        if (!session.sensorPromptShown && session.step == 1 && !promptForSensor(panel)) return;
        if (!measureShownPatch(panel)) return;
    }
    // At step 4 the fourth patch has just been measured, so the check has its four entries.
    if (session.step == 4 && firstPatchesLookUncalibrated(session.deltaE)) {
        const std::string title = translateString("Calibration Warning");
        const YesNoAnswer answer = measPanelSeams().askYesNo(
            title, translateString("It looks like the display might not be properly calibrated or the source profile "
                                   "is not a good match for the selected set.\nProceed anyway ?"));
        if (answer == YesNoAnswer::notShown) {
            holdRun(panel, title);
            return;
        }
        if (answer == YesNoAnswer::no) {
            panel.endCertificationRun();
            session.markEnded();
            return;
        }
    }
    // Marks before the step is raised: the patch marked now is the one the next step measures. The
    // seam is optional, and the run advances without it.
    if (const auto mark = measPanelSeams().markStripPatch) mark(panel, session.step, false);
    session.step += 1;
    const bool last = session.stopped || std::size_t(session.step) >= session.displayRGB.size();
    queue(panel, last ? "certifyMeasPanel(false, false, true)" : "certifyMeasPanel(false, false, false)");
}

// Steps like certifyStep over the first correlationCount patches and boils them down to one factor
// for X, Y and Z. The finishing call then begins a certification, whether or not a factor was
// found.
void correlateStep(qvlMeasPanel& panel, bool restart, bool finish)
{
    if (refusedAsTheProofCloses(panel, "correlation step")) return;
    measSession& session = theMeasSession();
    measSettings& settings = theMeasSettings();
    if (finish) {
        if (waitForShownPatch(panel, "correlateMeasPanel(false, true)")) return;
        if (!measureShownPatch(panel)) return;
        panel.endCorrelationRun();
        float mean = 0;
        const std::array<float, 4> result = computeCorrelation(session, &mean);
        const float c = result[3];
        if (std::isfinite(c) && c != 0) {
            setFactors(c);
            if (const std::shared_ptr<qvlViewer> viewer = panel.viewer()) {
                // The settings in use get c itself, while a factor under 0.2 is stored as 0.6 for
                // the next run: 0.15 is used now and 0.6 saved.
                viewer->config.lastCorrelationFactor = c < 0.2f ? 0.6f : c;
                viewer->config.save(false, false);
            }
            runLog().print("measurement panel: correlation factor %f\n", double(c));
        } else {
            // No usable step: the factors of before the run stay.
            settings.xyzCorrection = settings.factorsBeforeCorrelation;
            runLog().print("measurement panel: no correlation factor\n");
        }
        // certifyStep begins a run if the session is stopped or not running. Left true, running
        // would send the restart into the measuring branch, on top of the correlation's lists.
        session.running = false;
        certifyStep(panel, false, true, false);
        return;
    }
    if (!restart && (session.stopped || !session.correlating || session.step >= session.correlationCount)) {
        panel.endCorrelationRun();
        return;
    }
    if ((restart && session.stopped) || !session.running) {
        setStripPatchesDisplayed(panel, session.correlationPatches, 32);
        float start = 1.0f;
        if (const std::shared_ptr<qvlViewer> viewer = panel.viewer()) {
            const float stored = viewer->config.lastCorrelationFactor;
            // A stored factor of 1.3 starts the run at 0.6, one of 0.85 at 0.85.
            start = stored == 0 || stored > 1 ? 0.6f : stored;
        }
        // Saved before setFactors overwrites them, since a run that finds no factor goes back to
        // these.
        settings.factorsBeforeCorrelation = settings.xyzCorrection;
        setFactors(start);
        session.beginRun(true);
        showRunButtons(panel);
    } else {
        if (waitForShownPatch(panel, "correlateMeasPanel(false, false)")) return;
        if (session.step == 1) {
            if (!promptForSensor(panel)) return;
            // certifyStep looks at this flag before it prompts for the sensor.
            session.sensorPromptShown = true;
        }
        if (!measureShownPatch(panel)) return;
    }
    if (const auto mark = measPanelSeams().markStripPatch) mark(panel, session.step, true);
    session.step += 1;
    const bool more = !session.stopped && session.correlating && session.step < session.correlationCount;
    queue(panel, more ? "correlateMeasPanel(false, false)" : "correlateMeasPanel(false, true)");
}

// Starts from the seams already installed and replaces two entries, so the others, such as
// messageBox and askYesNo, stay in place.
void installRunParts()
{
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.certifyStep = certifyStep;
    seams.correlateStep = correlateStep;
    setMeasPanelSeams(std::move(seams));
}

} // namespace orvane
