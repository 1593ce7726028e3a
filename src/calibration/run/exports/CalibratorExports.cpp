/*
 * Turns plain calls with texts, numbers and flags into work on the process's one calibrator, and
 * its answers back into texts, lists and flags. A function that needs the calibrator takes a
 * shared hold through exportsCalibrator, tests it for null and keeps it until it returns.
 * Calibration and sensor settings come out as key:value entries built from copies made under the
 * settings lock. Progress runs the other way: the calibrator calls a function here, which reads
 * the status afresh and passes it to the registered callback. The hand-backs to the viewer and the
 * patch list work without a calibrator.
 */
#include "calibration/run/exports/CalibratorExports.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/MonCalib.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/QVLCalibrator.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "colour/ToneCurve.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "platform/Displays.h"
#include "plugins/framework/EngineTypes.h"
#include "plugins/monitors/UUPluginMonitor.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"
#include "shell/PageChannel.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"

namespace orvane {

// The cast shares ownership with the current entry. An entry of another kind casts to null, so the
// callers treat it just like having no calibrator.
std::shared_ptr<QVLCalibrator> exportsCalibrator()
{
    return std::dynamic_pointer_cast<QVLCalibrator>(currentCalibratorEntry());
}

// The array must end in a null pointer, since nothing else stops the loop. An empty text is a
// normal element and is kept.
std::vector<std::string> exportList(const char* const* texts)
{
    std::vector<std::string> list;
    if (texts)
        for (; *texts; ++texts) list.emplace_back(*texts);
    return list;
}

// The buffer must outlive the call, which is why the callers pass a thread_local one; a plain
// local would leave the returned pointer dangling. The next assignment to the same buffer ends the
// earlier pointer's life.
const char* keepInBuffer(std::string& buffer, std::string text)
{
    buffer = std::move(text);
    return buffer.c_str();
}

namespace {

std::string flagText(bool on) { return on ? "true" : "false"; }

// The measurement process kinds by name; anything else is 0.
std::int32_t processKind(const std::string& name)
{
    // The names are compared by content and case, so "Calibrate" yields 0. Callers do not reject
    // 0: an unknown name is still handed to the calibrator as kind 0.
    static const std::pair<const char*, std::int32_t> kKinds[] = {
        {"calibrate", 1}, {"validate", 2}, {"certify", 3}, {"updateCalibration", 4}, {"measurePrimaries", 6},
        {"measureGamut", 7}};
    for (const auto& [text, kind] : kKinds)
        if (name == text) return kind;
    return 0;
}

// The white target of a text: D50, D65, P3, "K:<kelvin>", "xy:<x>,<y>",
// else a booth illuminant's name.
qvlWhiteTarget whiteTargetOf(const std::string& text)
{
    qvlWhiteTarget white;
    // The fixed names must match exactly, so "d50" falls through to the booth illuminants.
    // "K:6500" drops its first two characters and sets 6500.
    if (text == "D50") white.setD50();
    else if (text == "D65") white.setD65();
    else if (text == "P3") white.setP3();
    else if (text.rfind("K:", 0) == 0) white.setTemperature(leadingInt(std::string_view(text).substr(2)));
    else if (text.rfind("xy:", 0) == 0) {
        // What is no number stays 0, which the calibrator's range check clamps.
        float x = 0, y = 0;
        (void)std::sscanf(text.c_str() + 3, "%f,%f", &x, &y);
        // With "xy:0.31,0.33" both numbers are read; with "xy:0.31" the scan stops after x, and y
        // goes on as 0.
        white.setCustomXY(x, y);
    } else
        white.setFromBoothIlluminant(text);
    return white;
}

// The settings' short lock while a pointer accessor's record is copied
// (none for a calibrator of another kind).
std::unique_lock<std::mutex> settingsReading(QVLCalibrator& c)
{
    // The caller has to keep the returned lock in a named variable for as long as it reads through
    // the pointer. An empty lock owns nothing, so its destruction does nothing.
    auto* calibrator = dynamic_cast<QVLCalibratorPrivate*>(&c);
    return calibrator ? calibrator->readingSettings() : std::unique_lock<std::mutex>();
}

std::string hexColour(double r, double g, double b)
{
    // Six digits and the terminating zero need 7 of the 8 bytes. That holds only because each
    // channel is clamped to 0..255 before it becomes unsigned; a negative value would otherwise
    // wrap to a huge number and print more than two digits. For example 127.5 becomes 127 and
    // prints as 7F.
    char text[8];
    auto channel = [](double v) { return unsigned(std::clamp(truncToInt(v), 0, 255)); };
    std::snprintf(text, sizeof text, "%02X%02X%02X", channel(r), channel(g), channel(b));
    return text;
}

// The kinds readDisplayControlPatches fills.
constexpr int kDisplayControlKinds = 21;
// The engine's own bound on the grid: it has n^3 rows.
constexpr int kMaxGridResolution = 32;

// Atomic because the page's registration and the calibrator's progress call may come on different
// threads. The two values are stored separately, so the order in which they are written and read
// matters; see setJSMeasurementProgressCallback.
std::atomic<MeasurementProgressCallback> theProgressCallback{nullptr};
std::atomic<int> theProgressContext{0};

} // namespace
} // namespace orvane

using namespace orvane;

// ---- identity and plug-ins --------------------------------------------------

std::string calVersion()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->versionString() : std::string();
}

std::vector<std::string> displays()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->displays(true) : std::vector<std::string>();
}

std::vector<std::string> displayPlugins()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->displayPlugins() : std::vector<std::string>();
}

std::vector<std::string> sensorPlugins()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->sensorPlugins() : std::vector<std::string>();
}

// ---- parameters ---------------------------------------------------------------

std::vector<std::string> calibrationParameters()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    // A copy: the viewer's UI thread may be setting a run up meanwhile.
    std::optional<qvlCalibrationParams> copy;
    // The lock lives only in this block: the record is copied under it and the texts are formatted
    // after it is released. The optional stays empty without a calibrator or without a record,
    // which gives an empty list and not a list of default values.
    if (c) {
        const auto reading = settingsReading(*c);
        if (const qvlCalibrationParams* params = c->calibrationParameters()) copy = *params;
    }
    if (!copy) return {};
    const qvlCalibrationParams* p = &*copy;
    std::vector<std::string> list;
    const qvlWhiteTarget& white = p->whiteTarget;
    // The named D50 is tested before the plain one because it must report its own illuminant name;
    // in the other order a target that answers to both would come out as "D50". A target that
    // matches no branch adds no white entry, so readers should look entries up by key and not by
    // position.
    if (white.isNamedD50()) list.push_back("dStandard:" + white.illuminantName);
    else if (white.isD50()) list.push_back("dStandard:D50");
    else if (white.isD65()) list.push_back("dStandard:D65");
    else if (white.isP3()) list.push_back("dStandard:P3");
    else if (white.isTemperature()) list.push_back("K:" + std::to_string(white.temperature));
    else if (white.isCustomXY()) {
        // A custom white takes two entries where the other kinds take one, which shifts luminance
        // and the later entries by one place.
        list.push_back("x:" + defaultStreamFormat(white.x));
        list.push_back("y:" + defaultStreamFormat(white.y));
    }
    list.push_back("luminance:" + defaultStreamFormat(p->luminance()));
    list.push_back("gamma:" + defaultStreamFormat(p->gamma()));
    list.push_back("absoluteBlackPoint:" + flagText(p->absoluteBlackPoint()));
    return list;
}

bool setCalibrationParameters(const char* whiteTarget, double luminance, double gamma, int absoluteBlackPoint,
                              int option, int optionFlag, const char* primaries, double contrastLuminance)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return false;
    qvlWhiteTarget white = whiteTargetOf(exportText(whiteTarget));
    // Only the low byte of the two flags counts: 1 is true, but 256 has a zero low byte and is
    // false. The option between them is passed on as a whole integer.
    return c->setCalibrationParameters(white, luminance, gamma, std::uint8_t(absoluteBlackPoint) != 0, option,
                                       std::uint8_t(optionFlag) != 0, exportText(primaries), contrastLuminance);
}

std::vector<std::string> displayParameters()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    // A null entry stands for both cases, no calibrator and no display entry, and the caller gets
    // the same empty list for each.
    const qvlDisplayEntry* entry = c ? c->displayParameters() : nullptr;
    if (!entry) return {};
    return {"name:" + entry->displayName,
            "brand:" + entry->brand,
            "width:" + std::to_string(entry->width()),
            "height:" + std::to_string(entry->height()),
            "ppi:" + defaultStreamFormat(entry->ppi()),
            "serial:" + entry->serialText()};
}

bool setDisplayParameters(const char* text, bool flag)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->setDisplayParameters(exportText(text), flag);
}

std::vector<std::string> sensorParameters()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    // Copied under the settings lock in the same way as in calibrationParameters, so the texts
    // below are built from one consistent record.
    std::optional<qvlSensorParams> copy;
    if (c) {
        const auto reading = settingsReading(*c);
        if (const qvlSensorParams* sensor = c->sensorParameters()) copy = *sensor;
    }
    if (!copy) return {};
    const qvlSensorParams* s = &*copy;
    // The last two entries are fixed texts, whatever sensor is chosen.
    return {"pluginName:" + s->pluginName, "status:" + s->status,
            "measurementSound:" + flagText(s->measurementSound()), "isManual:false", "isVirtual:false"};
}

bool setSensorParameters(const char* text, bool flag)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->setSensorParameters(exportText(text), flag);
}

// ---- the current display ------------------------------------------------------

void setCurrentDisplay(const char* name)
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setCurrentDisplay(exportText(name));
}

bool setCurrentDisplayByIndex(int index)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->setCurrentDisplayByIndex(index, false);
}

const char* getDisplayRect(int index)
{
    thread_local std::string buffer;
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    const std::vector<DisplayRect> rects = c ? c->getDisplayRect() : std::vector<DisplayRect>();
    // No display listed: there is no rectangle to report.
    if (rects.empty()) return keepInBuffer(buffer, "0,0,0,0");
    // An index outside the list, negative ones included, falls back to the first display: with two
    // displays, 5 and -1 both report display 0. The sign is tested before the conversion, since -1
    // as a size would be a huge number.
    const DisplayRect& r = rects[index >= 0 && std::size_t(index) < rects.size() ? std::size_t(index) : 0];
    // The rectangle is stored by its edges and reported by its size. Left 1920, top 0, right 3840
    // and bottom 1080 give "1920,0,1920,1080".
    return keepInBuffer(buffer, defaultStreamFormat(r.left) + "," + defaultStreamFormat(r.top) + "," +
                                    defaultStreamFormat(r.right - r.left) + "," +
                                    defaultStreamFormat(r.bottom - r.top));
}

bool isDisplayMirrored()
{
    // The clone topology: a head drives two outputs, or two heads show the
    // same desktop rectangle; extended or single otherwise.
    constexpr unsigned kInternal = 0x1, kClone = 0x2, kExtend = 0x4;
    // Stays 0 when the heads cannot be listed, and the answer is then false.
    unsigned topology = 0;
    auto heads = platform::displayBackend().listHeads();
    if (heads) {
        topology = heads->size() > 1 ? kExtend : kInternal;
        // Each pair of heads is compared once, as j starts after i. Position and size must all
        // agree: two 1920x1080 heads at x 0 and x 1920 are extended, while both at 0,0 are a
        // clone. Once kClone is set, nothing in the loop takes it back.
        for (std::size_t i = 0; i < heads->size(); ++i) {
            const platform::DisplayHead& a = (*heads)[i];
            if (a.outputs.size() > 1) topology = kClone;
            for (std::size_t j = i + 1; j < heads->size(); ++j) {
                const platform::DisplayHead& b = (*heads)[j];
                if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) topology = kClone;
            }
        }
    }
    debugPrint(stderr, "TOPOLOGY=%x\n", topology);
    return (topology & kClone) != 0;
}

std::string getCurrentDisplaySystemProfileName()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->currentDisplaySystemProfileName(c->currentDisplayIndex()) : std::string();
}

std::string getDefaultProfileName()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    const qvlDisplayEntry* entry = c ? c->currentDisplayEntry() : nullptr;
    // This covers a missing calibrator as well as a missing current display. The text carries no
    // ".icm", unlike a real profile name.
    if (!entry) return "Unknown";
    return c->defaultProfileName(*entry) + ".icm";
}

bool isValidSystemProfile(const char* name)
{
    const std::string text = exportText(name);
    debugPrint(stderr, "### isValidSystemProfile:'%s'\n", text.c_str());
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return false;
    // An empty or null name asks about the current display's own profile. Any other name is looked
    // up as a file in the colour directory.
    if (text.empty()) return c->isValidSystemProfile(c->currentDisplayIndex());
    const std::string path = joinPath(colorDirectory(), text);
    std::error_code error;
    // The file test comes first, so the calibration record is only looked for in a file that
    // exists. The error_code overload makes a failing file system query answer false and not
    // throw.
    return std::filesystem::is_regular_file(path, error) && c->profileHasCalibrationRecord(path);
}

void setCustomProfileName(const char* name)
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setCustomProfileName(exportText(name));
}

void setCustomValidationProfileName(const char* name)
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setCustomValidationProfileName(exportText(name));
}

// The qualifier is required. This function has the same name, and with the using directive above
// an unqualified call would find both.
int setProfileGridResolution(int n) { return orvane::setProfileGridResolution(n); }

void linearizeVideoLUT()
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) resetVideoLUTToLinear(getDisplayIDFromIndex(c->currentDisplayIndex()));
}

bool resetDisplayLUTs()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->resetDisplayLUTs();
}

bool reloadDisplayProfile(bool flag)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->reloadDisplayProfile(flag);
}

bool reloadAllDisplayProfiles(bool flag)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->reloadAllDisplayProfiles(flag);
}

// ---- the sensor ---------------------------------------------------------------

bool calibrateSensor(bool flag)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    // Connecting comes first, and a failed connection ends the call with false before any
    // calibration is tried.
    return c && c->connectSensor() && c->calibrateSensor(false, flag);
}

bool isSensorConnectionValid()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->isSensorConnectionValid();
}

bool isSensorCalibrationModeSelected()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->isSensorCalibrationModeSelected();
}

bool isSensorMeasurementModeSelected()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->isSensorMeasurementModeSelected();
}

void setSDKAlertsUIEnabled(bool on)
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setSDKAlertsUIEnabled(on);
}

void setSDKColorPatchUIEnabled()
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setSDKColorPatchUIEnabled(true, false, true);
}

bool enableUIOnPatch()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->enableUIOnPatch();
}

// ---- measurement processes ----------------------------------------------------

bool setMeasurementProcess(const char* name, bool validateAfter, int option)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return false;
    const std::string text = exportText(name);
    const std::int32_t kind = processKind(text);
    bool validate = validateAfter;
    // The process option is written for "calibrate" alone; other kinds leave the value of an
    // earlier call in place.
    if (text == "calibrate") c->setProcessOption(option != 0);
    // Primaries alone are never validated afterwards.
    if (text == "measurePrimaries") validate = false;
    // Applied for whatever process is named, as long as a BenQ monitor is current. It looks at the
    // low byte only, whereas the process option above tests the whole integer.
    if (UUPluginMonitor_BENQ_LCD* benq = getCurrentBENQ()) benq->panelNative = std::uint8_t(option) != 0;
    // The last argument follows the caller's request even where validate was cleared:
    // "measurePrimaries" with validateAfter true passes 6, false and 1.
    c->setMeasurementProcess(kind, validate, validateAfter ? 1 : 0);
    return true;
}

bool setMeasurementProcessGeneric(const char* name, bool validateAfter)
{
    const std::string text = exportText(name);
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    debugPrint(stderr, "SET PROCESS=%s SDK On ? %s\n", text.c_str(), c ? "Yes" : "No");
    if (!c) return false;
    // Differs from setMeasurementProcess: validateAfter goes through unchanged for each kind, the
    // last argument is 0, and neither the process option nor the BenQ panel is touched.
    c->setMeasurementProcess(processKind(text), validateAfter, 0);
    return true;
}

// Does no setup; setupMeasurementProcessEasy is the function that runs it.
std::vector<std::string> setupMeasurementProcess() { return {}; }

const char* setupMeasurementProcessEasy()
{
    thread_local std::string buffer;
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return nullptr;
    const qvlSetupStatus* status = c->setupMeasurementProcess(nullptr, nullptr);
    // Pending is tested before failed, so a status that is both reports its prompt: prompt 3 gives
    // "message:3". A null status falls through both tests and counts as success.
    if (status && status->isPending()) return keepInBuffer(buffer, "message:" + std::to_string(status->prompt));
    if (status && status->isFailed()) return keepInBuffer(buffer, "error:" + status->text());
    return keepInBuffer(buffer, "success");
}

void cancelMeasurements(bool flag)
{
    const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
    // A false flag does nothing, and so does a calibrator that is not a QVLCalibratorPrivate. The
    // cancel is a request, so a return from here does not mean that measuring has stopped.
    if (c && flag) c->requestCancel();
}

bool isDisplayConnectionValidAsync()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->isDisplayConnectionValidAsync(true);
}

void resetCalibrationConnections()
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->resetCalibrationConnections();
}

void setJSMeasurementProgressCallback(int context, MeasurementProgressCallback callback)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return;
    // The context is stored before the callback, and measurementProgressCallback loads them in the
    // opposite order. A progress call that already sees the new callback therefore also sees its
    // context. Without a calibrator neither is stored, so a registration made too early has to be
    // repeated.
    theProgressContext = context;
    theProgressCallback = callback;
    // The context integer is widened to pointer size before it becomes a pointer. The function
    // pointer may only be called with its real signature, a context and three texts, whatever type
    // carries it.
    c->setJSMeasurementProgressCallback(reinterpret_cast<qvlHostFunction>(&measurementProgressCallback),
                                        reinterpret_cast<void*>(std::intptr_t(context)));
}

void measurementProgressCallback(void*, const char*, const char*, const char*)
{
    // Loaded once into a local, so a registration of null on another thread cannot slip in between
    // the test and the call.
    const MeasurementProgressCallback callback = theProgressCallback.load();
    if (!callback) return;
    // The four arguments from the calibrator are ignored: the context is the stored one, and the
    // texts are read anew as the labelled list of measurementStatus.
    callback(theProgressContext.load(), ::measurementStatus());
}

void setMeasureNativeCompletedCallback(void (*callback)())
{
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->setMeasureNativeCompletedCallback(callback);
}

void calibrationProcessStatusCallback() {}
void enableDirectMeasurements() {}
void pauseMeasurements() {}

// ---- status texts -------------------------------------------------------------

std::vector<std::string> measurementStatus()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return {};
    const qvlMeasurementStatus* status = c->measurementStatus();
    // A calibrator without a status still yields the three labels with empty values, so a caller
    // can tell this from the empty list that means no calibrator.
    if (!status) return {"info:", "details:", "error:"};
    return {"info:" + status->info(), "details:" + status->details(), "error:" + status->error()};
}

const char* getMeasurementStatusText()
{
    thread_local std::string buffer;
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    const qvlMeasurementStatus* status = c ? c->measurementStatus() : nullptr;
    // Returns the error part alone, without info and details. An empty text means a status without
    // an error; null means there is no status.
    return status ? keepInBuffer(buffer, status->error()) : nullptr;
}

const char* getSetupMeasurementStatusText()
{
    thread_local std::string buffer;
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    const qvlSetupStatus* status = c ? c->setupStatus() : nullptr;
    return status ? keepInBuffer(buffer, status->text()) : nullptr;
}

const char* getLoadedProfileStatusText()
{
    thread_local std::string buffer;
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? keepInBuffer(buffer, c->loadedProfileStatus()) : nullptr;
}

std::string lastErrorOrWarning()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c ? c->lastErrorOrWarning() : std::string();
}

// ---- hand-back to the desktop viewer ------------------------------------------
// The page's rows and the calibrator commands call these on the main loop:
// the lists and the text are the calibration dialog's, the viewer's UI
// thread's, so the viewer takes them there.

void setDisplayPlugins(const char* const* names)
{
    // The list is built while the closure is created, so the closure owns its texts and the
    // caller's array need not outlive this call.
    onViewer([list = exportList(names)](ShellViewer& viewer) { viewer.setDisplayPlugins(list); });
}

void setSensorPlugins(const char* const* names)
{
    onViewer([list = exportList(names)](ShellViewer& viewer) { viewer.setSensorPlugins(list); });
}

void calibrationPluginVersionCallback(const char* text)
{
    onViewer([text = exportText(text)](ShellViewer& viewer) { viewer.setCalibratorVersionText(text); });
}

// ---- primaries and patches ----------------------------------------------------

std::string getMeasuredPrimaries()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return {};
    std::string text;
    // Red, green, blue and white; element 0 only marks the patch as measured.
    for (const qvlReading& reading : c->getMeasuredPrimaries())
        for (int i = 1; i < 4; ++i) {
            // The bar goes before each number but the first, so the text never starts or ends with
            // one. Four readings of three values give 12 numbers and 11 bars.
            if (!text.empty()) text += '|';
            text += defaultStreamFormat(reading[std::size_t(i)]);
        }
    return text;
}

std::vector<std::string> getPatchColorsList()
{
    // The order is fixed: grey ramp, white, control greys, black, then the colour grid or the
    // primaries. Colours that occur in more than one part are repeated, so list positions keep
    // matching the sequence.
    std::vector<std::string> list;
    const EngineGridCounts counts = engineGridCounts();
    const int steps = counts.rampLength;
    for (int i = 0; i < steps; ++i) {
        // One step is white alone: there is no ramp to divide.
        const double v = steps > 1 ? 255.0 - double(i) * 255.0 / double(steps - 1) : 255.0;
        // The ramp runs from white down to black. Five steps give 255, 191.25, 127.5, 63.75 and 0,
        // thus FFFFFF, BFBFBF, 7F7F7F, 3F3F3F and 000000.
        list.push_back(hexColour(v, v, v));
    }
    list.push_back("FFFFFF");

    ToneCurve curves[3];
    ToneCurve* const pointers[3] = {&curves[0], &curves[1], &curves[2]};
    std::int16_t status = 0;
    // All three curves are initialised before the reader gets their pointers, and are freed only
    // after the points have been copied out as texts.
    for (ToneCurve& curve : curves) curve.init(1, 1.8f, 256, 255, &status);
    const std::string path = resourcesFolder() + "/Support/DisplayControl.CIE";
    std::int32_t kinds[kDisplayControlKinds] = {};
    std::int32_t count = 0;
    readDisplayControlPatches(pointers, path.c_str(), kinds, &count, nullptr);
    // The control greys as the measurement shows them: the last point first.
    const int points = std::clamp(int(curves[0].pointCount), 0, kToneCurveMaxPoints);
    for (int l = 0; l < points; ++l) {
        // Points are on a scale of 0 to 100 and are stretched to 0 to 255: 50 becomes 127.5 and
        // prints as 7F7F7F. Only the first curve is read, as its value serves all three channels
        // of a grey.
        const double v = double(curves[0].pointX[points - 1 - l]) * 255.0 / 100.0;
        list.push_back(hexColour(v, v, v));
    }
    for (ToneCurve& curve : curves) curve.free();
    list.push_back("000000");

    // The cap also bounds the list, as the grid grows with the cube: 32 steps already make 32768
    // entries.
    const int n = std::min(profileGridResolution(), kMaxGridResolution);
    // One step leaves no interval to divide by, so the three primaries stand in for the grid. A
    // resolution of 0 or less adds nothing.
    if (n == 1) {
        list.insert(list.end(), {"FF0000", "00FF00", "0000FF"});
    } else if (n > 1) {
        // Blue changes fastest and red slowest, each from 255 downwards. With n = 3 the step is
        // 127.5 and the 27 entries begin FFFFFF, FFFF7F, FFFF00, FF7FFF.
        const double s = 255.0 / double(n - 1);
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) list.push_back(hexColour(255 - r * s, 255 - g * s, 255 - b * s));
    }
    return list;
}
