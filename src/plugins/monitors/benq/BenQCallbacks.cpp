// The BenQ plug-in's part in a calibration: the hooks it hands the
// calibrator and the callbacks they reach, from the set-up to the final
// gamma, and the colour computations the callbacks send.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/benq/BenQLog.h"
#include "plugins/monitors/benq/BenQScalers.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"

namespace orvane {

namespace {

// The two further cells the calibrator fills at installation.
std::uintptr_t theFurtherCells[2] = {};

// Read again at each use. When it is set, the plug-in leaves the card's table alone at the end of
// a calibration, and the check and target gamut hooks are not installed.
bool hosted() { return viewerHostedCalibration.load() != 0; }

// The plug-in a hook works on: none without a calibrator (silently) or
// without a current BenQ plug-in (logged).
UUPluginMonitor_BENQ_LCD* pluginWithCalibrator()
{
    if (!calibratorExists()) return nullptr;
    return getCurrentBENQ();
}

// Projects a reading to x = X / (X + Y + Z) and y likewise: X 95, Y 100, Z 109 sum to 304 and give
// 0.3125, 0.3289. A reading of zeros gives (0, 0) instead of a division by zero.
BenQChromaticity chromaticityOf(const MonitorReading& r)
{
    const float sum = r.X + r.Y + r.Z;
    if (!(sum != 0)) return {0, 0};
    return {r.X / sum, r.Y / sum};
}

// Keeps one set of readings in three forms. The order is red, green, blue, white, and
// computeCalibrationMatrix relies on it by index. The lists are cleared first, so a second run
// leaves four entries and not eight; the matrix is computed only for exactly four.
void keepReadings(const MonitorReading* readings, std::array<MonitorReading, 4>& records,
                  std::vector<BenQTristimulus>& xyz, std::vector<BenQChromaticity>& xy)
{
    xyz.clear();
    xy.clear();
    for (int i = 0; i < 4; ++i) {
        records[std::size_t(i)] = readings[i];
        xyz.push_back({readings[i].X, readings[i].Y, readings[i].Z});
        xy.push_back(chromaticityOf(readings[i]));
    }
}

// ---- the hooks --------------------------------------------------------------------------

void initHook(int displayID, int displayNumber, int luminance, float contrast)
{
    if (auto* p = pluginWithCalibrator()) p->INIT_callback(displayID, displayNumber, luminance, contrast);
}

void nativeCompletedHook(const std::vector<MonitorReading>& ramp, float gamma)
{
    // An empty ramp goes on as null. The callback then stores the gamma but keeps the greys it had
    // and sends no table.
    if (auto* p = pluginWithCalibrator()) p->NATIVE_COMPLETED_callback(ramp.empty() ? nullptr : &ramp, gamma);
}

void primariesHook(const MonitorReading& r, const MonitorReading& g, const MonitorReading& b, const MonitorReading& w,
                   int)
{
    if (auto* p = pluginWithCalibrator()) p->PRIMARIES_COMPLETED_callback(r, g, b, w);
}

void gamutCompletedHook(const MonitorReading& r, const MonitorReading& g, const MonitorReading& b,
                        const MonitorReading& w, const char*)
{
    if (auto* p = pluginWithCalibrator()) p->GAMUT_COMPLETED_callback(r, g, b, w);
}

void setCallbackDelayHook(int delay)
{
    if (auto* p = pluginWithCalibrator()) {
        p->callbackDelay = delay;
        benqLog().print("*****Callback: delay=%d\n", delay);
    }
}

void calibrationCompletedHook(LUTRecord* videoLut, int)
{
    if (auto* p = pluginWithCalibrator()) p->CALIBRATION_COMPLETED_callback(videoLut);
}

int checkBenqHook()
{
    // The lookup's result is dropped: the answer is 0 with or without a plug-in, and a missing
    // plug-in shows only in the log.
    pluginWithCalibrator();
    return 0;
}

void applyGammaHook(int useVideoTable, float gamma)
{
    if (auto* p = pluginWithCalibrator()) p->APPLY_GAMMA_callback(useVideoTable, gamma);
}

std::string displayNameHook()
{
    auto* p = pluginWithCalibrator();
    return p ? p->checkDisplayName() : "";
}

bool injectTargetGamutHook(qvlTargetRecord* target, qvlGamutRecord* gamut)
{
    auto* p = pluginWithCalibrator();
    return p ? p->injectTargetGamut(target, gamut) : false;
}

float contrastFactorHook()
{
    auto* p = pluginWithCalibrator();
    // Without a plug-in the factor is a neutral 1.
    return p ? p->contrastFactor() : 1.0f;
}

bool lutInfoValidHook()
{
    auto* p = pluginWithCalibrator();
    return p ? !p->lutInfoMissing : false;
}

void lutEndsHook(float* red, float* green, float* blue, bool* flag)
{
    // The defaults are written before the plug-in is looked up, so a caller without one still gets
    // full-scale ends and a false flag. Each pointer may be null.
    if (red) *red = 1;
    if (green) *green = 1;
    if (blue) *blue = 1;
    if (flag) *flag = false;
    auto* p = pluginWithCalibrator();
    if (!p) return;
    // The ends are 16-bit table values brought to 0..1: 65535 gives 1.0 and 58982 gives 0.9. They
    // stay at full scale until CALIBRATION_COMPLETED_callback takes them from the finished table.
    if (red) *red = p->redEnd / 65535.0f;
    if (green) *green = p->greenEnd / 65535.0f;
    if (blue) *blue = p->blueEnd / 65535.0f;
    if (flag) *flag = !hosted();
}

void selectDisplayFromUICallback(const char* name, int number)
{
    if (auto* p = pluginWithCalibrator()) {
        benqLog().print("selectDisplayFromUI_callback(%s, %d)\n", name ? name : "", number);
        p->selectDisplayFromUI(name ? name : "", number);
    }
}

void cancelHook()
{
    auto* p = pluginWithCalibrator();
    if (p && p->device.scaler) p->device.scaler->abort();
}

int readBrightnessHook()
{
    benqWait(600);
    int value = 100;
    // 100 is assigned again after a failed call, so whatever the call left in the variable is not
    // reported as a brightness.
    if (!dnaSucceeded("GetPictureAdjustment", GetPictureAdjustment(kBenQBrightnessItem, &value))) value = 100;
    return value;
}

void setBrightnessHook(int brightness)
{
    benqWait(200);
    dnaSucceeded("SetPictureAdjustment", SetPictureAdjustment(kBenQBrightnessItem, brightness));
}

std::string makerNameHook() { return "BenQ"; }

int connectHook(const char* name, int number)
{
    // Looks up the plug-in directly, without asking for a calibrator, so a connection can be made
    // before one exists. setDisplaySwapHook does the same.
    auto* p = getCurrentBENQ();
    if (!p) return 0;
    if (name && *name) return p->device.connect(name, number) ? 1 : 0;
    // Without a name the plug-in's own display name and index are used, and the number passed in
    // is ignored.
    return p->device.connect(p->displayNameText, p->index) ? 1 : 0;
}

void setDisplaySwapHook(const char* name1, int number1, const char* name2, int number2)
{
    if (auto* p = getCurrentBENQ()) p->setDisplaySwap(name1 ? name1 : "", number1, name2 ? name2 : "", number2);
}

std::string presetModeNameHook()
{
    benqWait(300);
    int mode = -1;
    // The mode is asked for twice at most, with a wait between the attempts. If both fail, or the
    // name cannot be read afterwards, the caller gets an empty text.
    if (!dnaSucceeded("GetPresetMode", GetPresetMode(&mode, -1))) {
        benqWait(300);
        if (!dnaSucceeded("GetPresetMode", GetPresetMode(&mode, -1))) return "";
    }
    char buffer[kBenQTextSize] = {};
    benqWait(200);
    if (!dnaSucceeded("GetPresetModeName", GetPresetModeName(mode, buffer))) return "";
    // Ends the text inside the buffer even if the call filled it to the last byte.
    buffer[kBenQTextSize - 1] = '\0';
    return buffer;
}

bool setCalibrationModeHook(int mode, double, double, double)
{
    benqWait(200);
    // Modes count from 1 here and from 0 in the library call, so mode 1 is sent as index 0;
    // INIT_callback shifts its mode the same way. The long wait follows only a successful switch,
    // and the three doubles are not used.
    if (!dnaSucceeded("SetCalibModeIndex", SetCalibModeIndex(mode - 1))) return false;
    benqWait(2000);
    return true;
}

} // namespace

void UUPluginMonitor_BENQ_LCD::fillSDKCallbacks(qvlMonitorCallbacks& r)
{
    // The hosted state is read once, when the record is filled, and decides which hooks exist; a
    // later change does not add or remove them. The hooks are plain functions that look up the
    // current plug-in at each call, so the record holds no pointer to this object.
    const bool viewer = hosted();
    r.flags[0] = 1;
    r.flags[1] = 1;
    r.flags[2] = 0;
    r.flags[3] = 0;
    r.word8 = 0;
    r.useProgressCell(benqProgressCell());
    r.nativeCompleted = nativeCompletedHook;
    r.primaries = primariesHook;
    r.gamutCompleted = gamutCompletedHook;
    r.callbackDelay = setCallbackDelayHook;
    r.init = initHook;
    r.calibrationCompleted = calibrationCompletedHook;
    r.check = viewer ? nullptr : checkBenqHook;
    r.applyGamma = applyGammaHook;
    r.displayName = displayNameHook;
    r.targetGamut = viewer ? nullptr : injectTargetGamutHook;
    r.contrastFactor = contrastFactorHook;
    r.lutInfoValid = lutInfoValidHook;
    // The cells have static storage, so the pointers stay valid after this call and after the
    // plug-in object is gone.
    r.furtherCell1 = &theFurtherCells[0];
    r.furtherCell2 = &theFurtherCells[1];
    r.channelEnds = lutEndsHook;
    r.displaySelection = selectDisplayFromUICallback;
    r.cancel = cancelHook;
    r.flag88 = 1;
    r.readBrightness = readBrightnessHook;
    r.setBrightness = setBrightnessHook;
    r.makerName = makerNameHook;
    r.connect = connectHook;
    r.displaySwap = setDisplaySwapHook;
    r.presetModeName = presetModeNameHook;
    r.setCalibrationMode = setCalibrationModeHook;
    r.value120 = 5;
    r.value124 = 0.33f;
}

// ---- the callbacks ----------------------------------------------------------------------

void UUPluginMonitor_BENQ_LCD::INIT_callback(int displayID, int displayNumber, int luminance, float contrast)
{
    // Prepares the display for the native measurement: the card's table is cleared, then the
    // calibration mode, the uniformity setting and the brightness are set, and the scaler's tables
    // are reset last. The waits between the steps are part of the sequence. A library call that
    // fails does not stop it.
    const myLogger& log = benqLog();
    log.print("INIT_callback id=%d, index=%d, lumi=%d, contrast=%f\n", displayID, displayNumber, luminance, contrast);
    logToFile("QA.log", "INIT_callback\n");
    logToFile("BenQ.log", "INIT_callback\n");
    // The two numbers are kept apart: the display's ID goes to the parameter block, its number to
    // index, which connectHook uses when it is given no name.
    if (monitorParams) monitorParams->displayIndex = displayID;
    // Kept for APPLY_GAMMA_callback, which derives the black offset from it, and for
    // contrastFactor.
    targetContrast = contrast;
    index = displayNumber;
    logToFile("BenQ.log", "clearVideoLut\n");
    clearVideoLut();

    log.print("setup color engine display index=%d name=%s\n", displayNumber, displayNameText.c_str());
    log.print("setupColorEngine mode=%d\n", calibrationMode);
    device.setCalibrationMode(calibrationMode);
    // The library's index is one below calibrationMode; MODE_callback keeps the mode at 1 or more,
    // so that a mode set there never gives a negative index. A failure is retried once after a
    // wait, and the result of the second attempt is not used.
    if (!dnaSucceeded("SetCalibSettingInfo", SetCalibSettingInfo(calibrationMode - 1, 7))) {
        benqWait(500);
        log.print("retrying SetCalibSettingInfo...\n");
        dnaSucceeded("SetCalibSettingInfo", SetCalibSettingInfo(calibrationMode - 1, 7));
    }
    benqWait(1500);
    dnaSucceeded("SetUniformitySetting", SetUniformitySetting(1));
    benqWait(1000);

    // May be null when the device has no scaler; the uses below test for it.
    BenQScaler* scaler = device.scaler.get();
    int brightness = 100;
    if (hosted()) {
        brightness = 100;
    } else if (scaler && scaler->coarseBrightness()) {
        // Scalers with coarse brightness get one of four fixed settings: 50 gives 55, 51 gives 65,
        // 120 gives 80, 121 gives 90. A luminance of 0 or less also ends at 90. The later
        // callbacks skip setFinalBrightness for these scalers, so this choice is not refined by
        // them.
        brightness = luminance >= 1 && luminance <= 50 ? 55 : luminance > 50 && luminance <= 80 ? 65
                     : luminance > 80 && luminance <= 120                               ? 80
                                                                                        : 90;
    } else {
        // Stored only on this path. With no luminance asked for (0 or less) the brightness stays
        // at 100.
        targetLuminance = luminance;
        if (luminance > 0) {
            struct Range {
                bool (UUPluginMonitor_BENQ_LCD::*test)();
                int low, high;
            };
            // The luminance span used for each model, in cd/m2: low maps to brightness 0 and high
            // to 100. The search stops at the first test that answers true, and a model that is
            // not listed gets 40 to 255.
            static const Range kRanges[] = {
                {&UUPluginMonitor_BENQ_LCD::isSW321CModel, 40, 230}, {&UUPluginMonitor_BENQ_LCD::isSW271CModel, 40, 230},
                {&UUPluginMonitor_BENQ_LCD::isSW270CModel, 25, 215}, {&UUPluginMonitor_BENQ_LCD::isSW271Model, 25, 260},
                {&UUPluginMonitor_BENQ_LCD::isSW240Model, 30, 200},  {&UUPluginMonitor_BENQ_LCD::isSW320Model, 25, 280},
                {&UUPluginMonitor_BENQ_LCD::isSW2700Model, 25, 300}, {&UUPluginMonitor_BENQ_LCD::isP3200Model, 25, 275},
            };
            int low = 40, high = 255;
            for (const Range& r : kRanges)
                if ((this->*r.test)()) {
                    low = r.low;
                    high = r.high;
                    break;
                }
            // Places the luminance linearly in the model's span. With 40 to 230, a target of 120
            // gives 80 * 100 / 190 = 42.1, cut to 42. The clamp comes first, so 300 gives 100 and
            // 20 gives 0, which is then raised to 5 below.
            brightness = int((std::min(std::max(luminance, low), high) - low) * 100.0 / (high - low));
            // The display takes nothing below 5: a dim target gets the dimmest
            // setting rather than keeping the old one.
            if (brightness <= 4) {
                log.print("brightness %d for %d cd/m2 is below the display's 5, 5 used\n", brightness, luminance);
                brightness = 5;
            }
        }
    }
    device.setBrightness(brightness);
    const bool extra = scaler && scaler->needsExtraWait();
    benqWait(1000);
    if (extra) benqWait(1500);
    // Done after the brightness is set and before the native ramp arrives, because
    // NATIVE_COMPLETED_callback inverts that ramp as the display's own response. Scalers that ask
    // for it get longer waits on both sides.
    if (scaler) scaler->resetToLinear();
    benqWait(1000);
    if (extra) benqWait(2000);
    logToFile("BenQ.log", "done INIT_callback\n");
    // Back to full scale for the new run. NATIVE_COMPLETED_callback scales its table by these
    // ends, so values left from an earlier calibration would lower the whole table.
    redEnd = greenEnd = blueEnd = 65535;
}

void UUPluginMonitor_BENQ_LCD::NATIVE_COMPLETED_callback(const std::vector<MonitorReading>* ramp, float gammaIn)
{
    // Stored before the ramp is checked, so the gamma is taken over even when no ramp came.
    gamma = gammaIn;
    benqLog().print("NATIVE_COMPLETED_callback\n");
    logToFile("QA.log", "NATIVE_COMPLETED_callback\n");
    if (!ramp) {
        benqLog().print("exiting NATIVE_COMPLETED_callback, nativeGreys is null!\n");
        return;
    }
    nativeGreys = nativeGreysFromRamp(*ramp);
    BenQScaler* scaler = device.scaler.get();
    if (!scaler) return;
    const BenQPostGammaSpecs specs = scaler->postGammaSpecs();
    // Turns the measured greys into the inverse of the display's response, sized for this scaler:
    // deviceEntries values for each channel, red, green and blue one after the other.
    std::vector<std::uint16_t> table =
        createDeGammaLUT(nativeGreys, redEnd, greenEnd, blueEnd, specs.deviceEntries, specs.maximum);
    // An empty table means the ramp could not be inverted. Nothing is sent then, but the
    // brightness step below still runs.
    if (!table.empty()) {
        // The device's entries brought to the scaler's input entries, as a video LUT is.
        LUTRecord record;
        // The record only borrows the vector's memory: it is not an allocated record, must not be
        // freed as one, and is valid only inside this block. The reserved field carries the
        // highest value the device takes.
        record.channels = 3;
        record.entries = specs.deviceEntries;
        record.entrySize = 2;
        record.reserved = std::uint32_t(specs.maximum);
        record.data = table.data();
        scaler->sendVideoLUTPostGamma(&record);
    }
    if (!scaler->coarseBrightness()) setFinalBrightness();
}

void UUPluginMonitor_BENQ_LCD::PRIMARIES_COMPLETED_callback(const MonitorReading& red, const MonitorReading& green,
                                                           const MonitorReading& blue, const MonitorReading& white)
{
    logToFile("QA.log", "PRIMARIES_COMPLETED_callback\n");
    benqLog().print("PRIMARIES_COMPLETED_callback\n");
    const MonitorReading readings[4] = {red, green, blue, white};
    logToFile("QA.log", "Storing Native Primaries\n");
    // The readings must be stored before setGamutMatrix, which computes the matrix from these
    // chromaticities.
    keepReadings(readings, nativePrimariesRecords, nativePrimariesXYZ, nativePrimariesXy);
    setGamutMatrix();
}

void UUPluginMonitor_BENQ_LCD::GAMUT_COMPLETED_callback(const MonitorReading& red, const MonitorReading& green,
                                                       const MonitorReading& blue, const MonitorReading& white)
{
    logToFile("QA.log", "GAMUT_COMPLETED_callback\n");
    benqLog().print("GAMUT_COMPLETED_callback\n");
    const MonitorReading readings[4] = {red, green, blue, white};
    // Kept apart from the native primaries, so the matrix computation still works from the native
    // readings. Nothing is sent to the display here.
    keepReadings(readings, gamutRecords, gamutXYZ, gamutXy);
}

void UUPluginMonitor_BENQ_LCD::CALIBRATION_COMPLETED_callback(LUTRecord* videoLut)
{
    const myLogger& log = benqLog();
    log.print("CALIBRATION_COMPLETED_callback\n");
    logToFile("QA.log", "CALIBRATION_COMPLETED_callback\n");
    // Only a table of 16-bit entries with at least three channels is accepted, as the code below
    // indexes it that way. A refused table leaves the ends and the saved table as they were.
    if (!videoLut || !videoLut->data || videoLut->entries < 1 || videoLut->channels < 3 || videoLut->entrySize != 2) {
        log.print("mCalibrationLUT = %p\n", static_cast<const void*>(savedVideoTable));
        log.print("videoLut = %p\n", static_cast<const void*>(videoLut));
        return;
    }
    const int n = videoLut->entries;
    std::uint16_t* words = videoLut->words();
    // The channels lie one after the other, so the last entry of each is its end: with 256 entries
    // these are words 255, 511 and 767. They must be read before the linear ramp overwrites the
    // same words below.
    redEnd = words[n - 1];
    greenEnd = words[2 * n - 1];
    blueEnd = words[3 * n - 1];
    log.print("RedEnd=%d GreenEnd=%d BlueEnd=%d\n", redEnd, greenEnd, blueEnd);
    logToFile("QA.log", "RedEnd=%d GreenEnd=%d BlueEnd=%d\n", redEnd, greenEnd, blueEnd);
    // In a hosted run only the ends are taken. The caller's table is left as it is and no copy is
    // saved, so APPLY_GAMMA_callback has no table to send.
    if (hosted()) return;

    // The calibration moves into the display; the card's table goes linear.
    freeSavedVideoTable();
    // The copy is taken before the caller's record is overwritten. APPLY_GAMMA_callback sends it
    // to the scaler and frees it.
    savedVideoTable = allocLUTRecord(videoLut->channels, n, 2, videoLut->reserved);
    if (savedVideoTable)
        std::memcpy(savedVideoTable->data, words, std::size_t(videoLut->channels) * std::size_t(n) * 2);
    // Written into the caller's own record, so what the caller goes on to use is linear too. The
    // factor 257 spreads 0..255 over the full 16 bits: 128 becomes 32896 and 255 becomes 65535.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < std::min(n, 256); ++i) words[c * n + i] = std::uint16_t(i * 257);
    clearVideoLut();
}

void UUPluginMonitor_BENQ_LCD::APPLY_GAMMA_callback(int useVideoTable, float gammaIn)
{
    // Puts the final tone response into the display in one of two ways, the saved calibration
    // table or a curve computed from the gamma, then clears the card's table and sets the
    // brightness. It belongs after CALIBRATION_COMPLETED_callback, which saves the table.
    gamma = gammaIn;
    benqLog().print("APPLY_GAMMA_callback gamma=%f\n", gammaIn);
    logToFile("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", gammaIn);
    BenQScaler* scaler = device.scaler.get();
    if (scaler) {
        if (useVideoTable) {
            if (savedVideoTable) {
                scaler->sendVideoLUTPostGamma(savedVideoTable);
                scaler->sendCalibMatrix(nullptr);
                scaler->sendPreGammaLUT(nullptr);
            }
        } else {
            // The black level as a fraction of white: a factor of 0.5 at a contrast of 1000 gives
            // 0.0005. Without a target contrast the offset is 0, which also avoids dividing by
            // zero.
            const float blackOffset = targetContrast > 0 ? contrastFactor() / targetContrast : 0.0f;
            scaler->sendGammaCurvePreGamma(gammaIn, blackOffset);
        }
    }
    // Freed on both paths and only after sending. A further call with useVideoTable sends nothing
    // until another calibration has saved a table.
    freeSavedVideoTable();
    if (!hosted()) clearVideoLut();
    benqWait(4000);
    benqLog().print("set final brightness\n");
    // Runs without a scaler as well; only coarse scalers keep the setting chosen in INIT_callback.
    if (!scaler || !scaler->coarseBrightness()) setFinalBrightness();
}

void UUPluginMonitor_BENQ_LCD::MODE_callback(int mode, bool apply)
{
    logToFile("QA.log", "MODE_callback\n");
    // 0 and negative modes become 1, since the library index is the mode less one. Without apply
    // the mode is only remembered, and INIT_callback sends it at the next start.
    calibrationMode = std::max(mode, 1);
    if (apply) device.setCalibrationMode(calibrationMode);
    benqLog().print("Callback: mode=%d\n", calibrationMode);
}

bool UUPluginMonitor_BENQ_LCD::ISVALID_callback()
{
    benqLog().print("ISVALID_callback current name=%s\n", displayNameText.c_str());
    return isConnected();
}

bool UUPluginMonitor_BENQ_LCD::injectTargetGamut(qvlTargetRecord* target, qvlGamutRecord* gamut)
{
    const myLogger& log = benqLog();
    const CalibrationRunView run = currentCalibrationRun();
    float whiteXYZ[3];
    if (gamut) {
        // For a panel-native target nothing is changed in either record, and false tells the
        // caller so. This test is reached only when a gamut record is given.
        if (panelNative) return false;
        lcms_calculateProperTargets(0.3457, 0.3585, 1.0, run.targetName.c_str(), whiteXYZ, gamut->red, gamut->green,
                                    gamut->blue, false);
        log.print("Check Injecting white point NOW: was=%f %f profile type is %d\n", gamut->whiteX, gamut->whiteY,
                  run.processKind);
        // The D50 white replaces the record's own except for process kind 1, which keeps the white
        // it came with. The primaries have been replaced in both cases.
        if (run.processKind != 1) {
            gamut->whiteX = 0.3457f;
            gamut->whiteY = 0.3585f;
        }
        log.print("Check Injecting white point NOW: IS=%f %f\n", gamut->whiteX, gamut->whiteY);
        log.print("Injecting gamut data NOW: Red=%f %f %f\n", gamut->red[0], gamut->red[1], gamut->red[2]);
        if (!target) return true;
    }
    if (!target) return true;
    // A call with a target record alone gets here even for a panel-native target. Its primaries
    // are then left as they were, but the tone curve fields below are still set.
    if (!panelNative)
        lcms_calculateProperTargets(0.3457, 0.3585, 1.0, run.targetName.c_str(), whiteXYZ, target->red, target->green,
                                    target->blue, false);
    for (int c = 0; c < 3; ++c) {
        target->toneCurveKind[c] = 1;
        target->firstCurveValue[c] = 2200;
    }
    return true;
}

// ---- colour computations ----------------------------------------------------------------

Matrix3 UUPluginMonitor_BENQ_LCD::computeCalibrationMatrix()
{
    // The identity is the answer while the four native readings or the three target primaries are
    // missing, so a matrix sent too early leaves the colours unmixed.
    Matrix3 out = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (nativePrimariesXy.size() != 4 || targetPrimariesXy.size() != 3) {
        benqLog().print("Compute Matrix NOT fPrimariesRGB.size()=%d fTargetRGB.size()=%d\n",
                        int(nativePrimariesXy.size()), int(targetPrimariesXy.size()));
        logToFile("BenQ.log", "Compute Matrix NOT fPrimariesRGB.size()=%d fTargetRGB.size()=%d\n",
                  int(nativePrimariesXy.size()), int(targetPrimariesXy.size()));
        return out;
    }
    auto c = [](const BenQChromaticity& p) { return Chromaticity{p.x, p.y}; };
    // Both matrices are built from chromaticities alone, so the brightness of the readings plays
    // no part. The native one uses the measured white, the target one the white set through
    // setTargetWhite.
    Matrix3 native, target;
    rgbToXYZMatrix(&native, c(nativePrimariesXy[0]), c(nativePrimariesXy[1]), c(nativePrimariesXy[2]),
                   c(nativePrimariesXy[3]));
    rgbToXYZMatrix(&target, c(targetPrimariesXy[0]), c(targetPrimariesXy[1]), c(targetPrimariesXy[2]), c(targetWhite));
    invertMatrix3Values(&out, native, target);
    return out;
}

bool UUPluginMonitor_BENQ_LCD::setGamutMatrix()
{
    logToFile("QA.log", "setMatrix\n");
    benqLog().print("set BENQ GamutMatrix...\n");
    // Uses whatever readings and targets are stored at the time. It therefore runs both after the
    // primaries are measured and, on request, after the targets change.
    const Matrix3 m = computeCalibrationMatrix();
    BenQScaler* scaler = device.scaler.get();
    if (!scaler) return false;
    const float flat[9] = {m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2],
                           m.m[2][0], m.m[2][1], m.m[2][2]};
    const std::array<int, 9> codes = scaler->encodeMatrix(flat);
    std::uint8_t bytes[kBenQMatrixBytes];
    for (int k = 0; k < 9; ++k) {
        // Each code is sent as two bytes, the high one first: 0x1234 becomes 0x12, 0x34. A
        // negative code keeps its low 16 bits, so -1 becomes 0xFF, 0xFF.
        const std::uint16_t v = std::uint16_t(codes[std::size_t(k)]);
        bytes[2 * k] = std::uint8_t(v >> 8);
        bytes[2 * k + 1] = std::uint8_t(v);
    }
    return scaler->sendCalibMatrix(bytes);
}

void UUPluginMonitor_BENQ_LCD::setTargetWhite(const std::string& text)
{
    whitePointText = text;
    targetWhiteFromText(text, targetWhite.x, targetWhite.y);
    benqLog().print("White Point is: x=%f y=%f\n", targetWhite.x, targetWhite.y);
}

bool UUPluginMonitor_BENQ_LCD::setTargetPrimaries(double redX, double greenX, double blueX, double redY,
                                                  double greenY, double blueY, bool sendNow)
{
    // The arguments come as three x values and then three y values, not in pairs. A red or green x
    // of 0 leaves the list empty, which clears the target and makes computeCalibrationMatrix fall
    // back to the identity.
    targetPrimariesXy.clear();
    if (redX != 0 && greenX != 0) {
        targetPrimariesXy.push_back({float(redX), float(redY)});
        targetPrimariesXy.push_back({float(greenX), float(greenY)});
        targetPrimariesXy.push_back({float(blueX), float(blueY)});
    }
    return sendNow ? setGamutMatrix() : true;
}

std::vector<std::array<float, 3>> UUPluginMonitor_BENQ_LCD::validationTargets(const std::string& gamutName)
{
    // An empty name keeps the gamut chosen before, together with its panel-native state. That
    // state also steers injectTargetGamut.
    if (!gamutName.empty()) {
        targetGamutName = gamutName;
        panelNative = gamutName == "Panel Native";
    }
    if (panelNative) return {};
    if (targetPrimariesXy.size() != 3) {
        logToFile("QA.log", "No Targets set\n");
        return {};
    }
    const auto& p = targetPrimariesXy;
    logToFile("QA.log", "\n%f %f\n%f %f\n%f %f\n", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    const Matrix3 m = primariesToXYZMatrix(targetWhite.x, targetWhite.y, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    panelNative = false;
    logToFile("QA.log", "\n%f %f %f\n%f %f %f\n%f %f %f\n", m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1],
              m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2]);
    float white[3];
    // The white is taken at Y = 100, so the matrix results below are multiplied by 100 to match it
    // before the Lab conversion.
    xyY2XYZ(targetWhite.x, targetWhite.y, 100.0f, &white[0], &white[1], &white[2]);
    std::vector<std::array<float, 3>> targets;
    // The targets come out in the order red, green, blue, white, the same as the stored readings.
    // Full white is the reference itself and lands at about L 100, a 0, b 0.
    const float rgbs[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const auto& rgb : rgbs) {
        float xyz[3];
        multiplyMatrix3Vector(xyz, &m, rgb[0], rgb[1], rgb[2]);
        std::array<float, 3> lab;
        xyzToLab(xyz[0] * 100, xyz[1] * 100, xyz[2] * 100, white[0], white[1], white[2], lab.data());
        targets.push_back(lab);
    }
    return targets;
}

float UUPluginMonitor_BENQ_LCD::contrastFactor() { return contrastFactorFor(device.connectedName, targetContrast); }

} // namespace orvane
