/*
 * Gives monitor plug-ins a base class whose device calls mostly do nothing and return 0, and turns
 * numbered messages into calls on it. monitorPluginMainProc finds the object, refreshes its alias
 * of the shared parameter block and takes the arguments from that block, so a sender must fill the
 * fields before each message and read results from them afterwards. Video tables go through
 * writeVideoLUT, which checks their shape, finds the display by the block's index and saves a
 * refused table to a numbered file. resetVideoLUTToLinear takes the same path with a temporary
 * plug-in object.
 */
#include "plugins/monitors/UUPluginMonitor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "colour/DisplayDevices.h"
#include "colour/UUFile.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "platform/Displays.h"
#include "plugins/framework/UUError.h"

namespace orvane {

namespace {

// The numbers are indexes into the block's feature bytes. setFeature takes numbers up to 255, so a
// feature can be set without having a name here.
constexpr NamedNumber kFeatureNames[] = {
    {0, "LCD"},   {1, "CRT"},  {2, "hasDDC"},     {3, "Brightness"},  {4, "Contrast"},
    {5, "Gains"}, {6, "Bias"}, {7, "GammaTable"}, {8, "3GammaTables"}, {9, "3VideoLUTs"},
    {10, "InternalSensorCalibration"}, {11, "canSetBrightness"},
};

// 9000 is named by its number.
constexpr const char* kMonitorErrorNames[] = {
    nullptr,       "notSupported", "deviceError",   "rLUTisNil",   "gLUTisNil", "bLUTisNil",
    "calLUTisNil", "dontHaveEIZO", "dontHaveQuato", "nilVideoLUT", "nilMonitorLUT",
};

// Position is the message code less 101, so the order must follow the switch in
// monitorPluginMainProc: 115 is index 14, "SetBrightness". A new message needs its name here, its
// case there and a higher kLastMessage.
constexpr const char* kMessageNames[] = {
    "IsConnected",      "MonitorTest2",       "MonitorTest3",         "Connect",          "GetInfo",
    "GetLUTs",          "SetLUTs",            "CalcSetLUTs",          "SetMonitorLUTs",   "SetMonitorLUT",
    "GetCurrentValues", "GetMonitorValues",   "GetCurrentNormValues", "SetCurrentValues", "SetBrightness",
    "GetBrightness",    "CalibrationStart",   "SetBrightnessStart",   "IncBrightness",    "SetContrastStart",
    "IncContrast",      "SetRGBStart",        "IncRGB",               "CurrentRGB",       "EndRGB",
    "UseDDC",           "ResetFactory",       "SetDDCControlPath",    "FactoryReset",     "GetConnectionAlertMsg",
};
constexpr int kFirstMessage = 101;
constexpr int kLastMessage = 130;

// Shared by all plug-in objects in the process; atomic so that two threads refusing at once still
// get different file numbers.
std::atomic<int> theRefusedLutCount{0};

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...)
{
    // Longer results are cut to 511 characters, as vsnprintf keeps one byte for the terminator.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// The refused table as the display driver would have seen it.
void writeRefusedLut(const std::uint16_t* words)
{
    // Counted before use, so the first refused table goes to lut.1.csv. The caller must already
    // have checked that there are 768 words, since the loop below reads up to index 767.
    const int n = ++theRefusedLutCount;
    std::string text = "\"R\",\"G\",\"B\"\n";
    for (int i = 0; i < 256; ++i)
        text += formatText("%d,%d,%d,\n", words[i], words[256 + i], words[512 + i]);
    writeTextFile(getTempFolder("lut." + std::to_string(n) + ".csv", true), text);
}

} // namespace

// During construction the virtual call reaches this class's init, not a derived one, so each
// derived class has to run its own. The 1 skips UUPlugin::init.
UUPluginMonitor::UUPluginMonitor() { init(1); }

UUPluginMonitor::~UUPluginMonitor() = default;

int UUPluginMonitor::init(std::int16_t keepBase)
{
    // The returned status is the base class's alone. Whether the block exists is seen from
    // monitorParams, which the other methods test for null.
    const int r = keepBase == 0 ? UUPlugin::init(0) : 0;
    setClassName("UUPluginMonitor");
    typeCode = kTypeCodeMonitor;
    allocateParams(kMonitorParamsSize, sizeof(UUMonitorParams), 1.0);
    monitorParams = static_cast<UUMonitorParams*>(params);
    return r;
}

int UUPluginMonitor::reset(std::int16_t keep)
{
    // monitorParams is a second pointer to the block in params, not an owner, so it is dropped
    // before the base class resets and cannot be left pointing at an old block.
    monitorParams = nullptr;
    return UUPlugin::reset(keep);
}

int UUPluginMonitor::reportError(int code)
{
    return passClassErrors(code, monitorError::first, monitorError::nilMonitorLut);
}

void UUPluginMonitor::fillInterface(void* record)
{
    // The cast is unchecked: the caller must pass a qvlMonitorCallbacks or null. Plug-ins override
    // fillSDKCallbacks, not this.
    if (record) fillSDKCallbacks(*static_cast<qvlMonitorCallbacks*>(record));
}

void UUPluginMonitor::fillSDKCallbacks(qvlMonitorCallbacks&) {}

int UUPluginMonitor::errorName(int code, std::string& text)
{
    // The name table follows the codes from 9000 on, so 9003 belongs to "rLUTisNil" at index 3.
    // Codes without a name here go to the base class.
    if (classErrorName(code, monitorError::first, kMonitorErrorNames, int(std::size(kMonitorErrorNames)), text))
        return 1;
    return UUPlugin::errorName(code, text);
}

int UUPluginMonitor::mInitFeatures() { return reportError(kUUERR_notImplemented); }

int UUPluginMonitor::adoptParams()
{
    // Has to follow any change of params, or the typed pointer would still refer to the previous
    // block.
    monitorParams = static_cast<UUMonitorParams*>(params);
    return 0;
}

// Returns a new object that the caller owns. A derived class must override this, or it would
// produce a plain base object.
UUPlugin_Common* UUPluginMonitor::create() { return new UUPluginMonitor; }

int UUPluginMonitor::messageName(int code, std::string& text)
{
    // The range test guards the array index. A found name gives 0 here, whereas errorName gives 1.
    if (code >= kFirstMessage && code <= kLastMessage) {
        text = kMessageNames[code - kFirstMessage];
        return 0;
    }
    return UUPlugin::messageName(code, text);
}

int UUPluginMonitor::errorMessage(int code) { return showErrorAlert(code); }

void UUPluginMonitor::setFeature(int n)
{
    // Numbers outside 0-255 are ignored without an error, as the block has exactly 256 feature
    // bytes.
    if (monitorParams && n >= 0 && n <= 255) monitorParams->features[n] = 1;
}

void UUPluginMonitor::clearFeature(int n)
{
    if (monitorParams && n >= 0 && n <= 255) monitorParams->features[n] = 0;
}

bool UUPluginMonitor::hasFeature(int n)
{
    if (!monitorParams) return reportError(kUUERR_nilPtr) != 0;
    return n >= 0 && n <= 255 && monitorParams->features[n] != 0;
}

void UUPluginMonitor::dumpFeatures(int mode) { dumpPluginFeatures(*this, mode); }

std::string UUPluginMonitor::hello() { return "hello from UUPluginMonitor"; }

int UUPluginMonitor::featureName(int n, std::string& text) { return tableFeatureName(kFeatureNames, n, text); }

bool UUPluginMonitor::isConnected() { return true; }
int UUPluginMonitor::monitorTest2() { return 0; }
int UUPluginMonitor::monitorTest3() { return 0; }

void UUPluginMonitor::setDisplayInfo(int index, const double rect[4], const char* name)
{
    if (!monitorParams) return;
    monitorParams->displayIndex = index;
    // A null rectangle keeps the one stored before, while the index is replaced in any case.
    if (rect) std::copy(rect, rect + 4, monitorParams->displayRect);
    copyText(monitorParams->displayName, name);
}

// Without a block the answer is 0, which a caller cannot tell from a stored index of 0.
int UUPluginMonitor::displayIndex() { return monitorParams ? monitorParams->displayIndex : 0; }

void UUPluginMonitor::displayRect(double rect[4])
{
    if (!rect) return;
    // The four values are written even without a block, so a caller never reads an uninitialized
    // rectangle.
    if (monitorParams) std::copy(monitorParams->displayRect, monitorParams->displayRect + 4, rect);
    else std::fill(rect, rect + 4, 0.0);
}

std::string UUPluginMonitor::serialText() { return monitorParams ? monitorParams->serialText : ""; }

void UUPluginMonitor::setSerialText(const char* text)
{
    if (monitorParams) copyText(monitorParams->serialText, text);
}

void UUPluginMonitor::setSerialNumber(int number)
{
    // Uses the same field as setSerialText, so whichever is called last wins.
    if (monitorParams) copyText(monitorParams->serialText, std::to_string(number).c_str());
}

int UUPluginMonitor::mConnect() { return 0; }

// The name and number are dropped here; a plug-in that needs them to find its display must
// override this method rather than mConnect.
int UUPluginMonitor::connect(const char*, int) { return mConnect(); }

void UUPluginMonitor::initErrorText(std::string*, std::int16_t*) {}

int UUPluginMonitor::getInfo() { return 0; }

// Fills the info texts for a plug-in that has no device to ask, with the executable's file times
// as the two dates. It replaces any serial text set earlier.
int UUPluginMonitor::fillInfoFromExecutable()
{
    if (!monitorParams) return reportError(kUUERR_nilPtr);
    UUMonitorParams& p = *monitorParams;
    // The whole fields are cleared first, so no tail of a longer earlier text remains in the
    // shared block.
    std::memset(p.serialText, 0, sizeof p.serialText);
    std::memset(p.firstFileDate, 0, sizeof p.firstFileDate);
    std::memset(p.secondFileDate, 0, sizeof p.secondFileDate);
    std::memset(p.secondInfoText, 0, sizeof p.secondInfoText);
    copyText(p.serialText, "not available");
    copyText(p.secondInfoText, "not available");
    UUFile file;
    file.setPath(data ? data->executablePath : "");
    UUFileTime created, modified;
    file.getTimes(&created, &modified);
    // Month comes before day, zero-padded. The casts to long match the %ld conversions whatever
    // the field types are.
    auto stamp = [](const UUFileTime& t) {
        return formatText("%02ld/%02ld/%04ld %02ld:%02ld:%02ld", long(t.month), long(t.day), long(t.year),
                          long(t.hour), long(t.minute), long(t.second));
    };
    copyText(p.firstFileDate, stamp(created).c_str());
    copyText(p.secondFileDate, stamp(modified).c_str());
    return 0;
}

// Success is reported although the slot is left as it was, so a caller must not take 0 as proof
// that a table arrived.
int UUPluginMonitor::mGetLUT(LUTRecord**) { return 0; }
int UUPluginMonitor::mSetLUTs(LUTRecord*, LUTRecord*) { return 0; }

// The narrowing loses nothing: writeVideoLUT returns 0, 87, 9002 or 9009, all within 16 bits.
std::int16_t UUPluginMonitor::mSetVideoLUT(LUTRecord* videoLut) { return std::int16_t(writeVideoLUT(videoLut)); }

// The record stays the caller's; its words are copied into the ramp and it is neither kept nor
// freed.
int UUPluginMonitor::writeVideoLUT(LUTRecord* lut)
{
    if (!lut) return monitorError::nilVideoLut;
    // Only a whole 3 x 256 16-bit table is loaded: anything else would be
    // read past its end or shown wrong.
    if (lut->entries != 256 || lut->channels < 3 || lut->entrySize != 2 || !lut->data) {
        debugOutput(formatText("Invalid Video LUT:count=%d channels=%d max=%d\n", lut->entries, lut->channels,
                               int(lut->reserved)));
        return monitorError::deviceError;
    }
    // A display we cannot reach has not taken the table: that is no success.
    const std::unique_ptr<DisplayDC> dc = createDisplayDC(displayIndex());
    if (!dc) return monitorError::deviceError;
    const std::uint16_t* words = lut->words();
    platform::GammaRamp ramp;
    ramp.red.assign(words, words + 256);
    // Channels lie one after another, so green starts at word 256 and blue at 512. Channels beyond
    // the third pass the check above but are not used.
    ramp.green.assign(words + 256, words + 512);
    ramp.blue.assign(words + 512, words + 768);
    // The ramp goes to the head of the display found through the block's index, so setDisplayInfo
    // or a direct write of displayIndex has to come first.
    if (platform::displayBackend().setGammaRamp(dc->head.id, ramp)) return 0;
    // The display refused the table, as a driver refuses a parameter.
    constexpr int kInvalidParameter = 87;
    debugOutput(formatText("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: %d\n",
                           kInvalidParameter));
    writeRefusedLut(words);
    return kInvalidParameter;
}

int UUPluginMonitor::mCalcSetLUTs(ToneCurve* const[3], ToneCurve*, LUTRecord**, LUTRecord**, std::int16_t)
{
    // The log line shows that a plug-in without its own calculation was asked for one; both slots
    // stay unchanged.
    debugOutput("virtual mCalcSetLUTs\n");
    return 0;
}

// From here on the defaults accept a request and do nothing, so a plug-in overrides only what its
// monitor can do. Output arguments are not written: after the default getBrightness the caller's
// value is still the old one.
int UUPluginMonitor::mSetMonitorLUTs(ToneCurve* const[3], ToneCurve*, LUTRecord**) { return 0; }
int UUPluginMonitor::mSetMonitorLUT(ToneCurve*, LUTRecord**) { return 0; }
int UUPluginMonitor::getCurrentValues(DisplayControlRecord*) { return 0; }
int UUPluginMonitor::getMonitorValues(DisplayControlRecord*) { return 0; }
bool UUPluginMonitor::hasHardwareControl() { return monitorParams && monitorParams->hardwareControl != 0; }
int UUPluginMonitor::getCurrentNormValues(float[3], float*, float*) { return 0; }
int UUPluginMonitor::setCurrentValues(DisplayControlRecord*, LUTRecord**) { return 0; }
int UUPluginMonitor::setBrightness(float) { return 0; }
int UUPluginMonitor::getBrightness(float*) { return 0; }
int UUPluginMonitor::mCalibrationStart(std::int16_t) { return 0; }
int UUPluginMonitor::setBrightnessStart() { return 0; }
int UUPluginMonitor::incBrightness(float) { return 0; }
int UUPluginMonitor::setContrastStart() { return 0; }
int UUPluginMonitor::incContrast(float) { return 0; }
int UUPluginMonitor::setRGBStart() { return 0; }
int UUPluginMonitor::incRGB(float, float, float, float) { return 0; }
int UUPluginMonitor::currentRGB(float[3]) { return 0; }
int UUPluginMonitor::endRGB(float[3], float*, float*) { return 0; }
int UUPluginMonitor::useDDC(std::uint8_t) { return 0; }
int UUPluginMonitor::resetFactory() { return 0; }
int UUPluginMonitor::setDDCControlPath(const char*) { return 0; }
int UUPluginMonitor::factoryReset(int) { return 0; }

void UUPluginMonitor::displayName(std::string& text) { text = monitorParams ? monitorParams->displayName : ""; }

int UUPluginMonitor::deviceIndex() { return monitorParams ? monitorParams->deviceIndex : 0; }

// ---- messages -----------------------------------------------------------------

int monitorPluginMainProc(UUPluginData* data, int code)
{
    if (!data) return kUUERR_nilPtr;
    // A null implementation object also ends up here as null, so both an absent object and one of
    // another class give kUUERR_invalidObject.
    auto* monitor = dynamic_cast<UUPluginMonitor*>(data->implementationObject);
    if (!monitor) return kUUERR_invalidObject;
    // Refreshed on each message, so the arguments are read from the block the object holds now.
    monitor->monitorParams = static_cast<UUMonitorParams*>(monitor->params);
    // Set-up and shut-down are answered before the block is tested, so they succeed without one.
    // The result of mInitFeatures is dropped, and a plug-in that reports an error there is still
    // set up.
    if (code == kMessageSetup) {
        monitor->mInitFeatures();
        return 0;
    }
    if (code == kMessageShutDown) return 0;
    if (code < kFirstMessage || code > kLastMessage) return kUUERR_notImplemented;
    UUMonitorParams* p = monitor->monitorParams;
    if (!p) return kUUERR_nilPtr;
    switch (code) {
    // The answer is a truth value, not a status: 1 means connected, although elsewhere 0 means
    // success.
    case 101: return monitor->isConnected() ? 1 : 0;
    case 102: return monitor->monitorTest2();
    case 103: return monitor->monitorTest3();
    case 104: return monitor->mConnect();
    case 105: return monitor->getInfo();
    case 106: return monitor->mGetLUT(&p->monitorLUT);
    case 107: return monitor->mSetLUTs(p->videoLUT, p->monitorLUT);
    case 108:
        // The table slots are passed by address so that a newly made table gets back to the sender
        // through the block; message 107 passes the records themselves and cannot replace them.
        return monitor->mCalcSetLUTs(p->channelCurves, p->calibrationCurve, &p->videoLUT, &p->monitorLUT,
                                     p->calcSetLUTsArgument);
    case 109: return monitor->mSetMonitorLUTs(p->channelCurves, p->calibrationCurve, &p->monitorLUT);
    case 110: return monitor->mSetMonitorLUT(p->calibrationCurve, &p->monitorLUT);
    case 111: return monitor->getCurrentValues(p->controlRecord);
    case 112: return monitor->getMonitorValues(p->controlRecord);
    case 113: return monitor->getCurrentNormValues(p->normalizedGains, &p->brightness, &p->normalizedContrast);
    // An empty slot is passed as a null argument, not as the address of a null pointer, so the
    // plug-in has to test the argument before following it.
    case 114: return monitor->setCurrentValues(p->controlRecord, p->monitorLUT ? &p->monitorLUT : nullptr);
    case 115: return monitor->setBrightness(p->brightness);
    case 116: return monitor->getBrightness(&p->brightness);
    case 117: return monitor->mCalibrationStart(p->calibrationStartArgument);
    case 118: return monitor->setBrightnessStart();
    case 119: return monitor->incBrightness(p->step);
    case 120: return monitor->setContrastStart();
    case 121: return monitor->incContrast(p->step);
    case 122: return monitor->setRGBStart();
    case 123: return monitor->incRGB(p->factors[0], p->factors[1], p->factors[2], p->factors[3]);
    // Writes over the red, green and blue gains that message 123 reads from the same array; a
    // sender must set them again before the next IncRGB.
    case 124: return monitor->currentRGB(p->factors);
    case 125: return monitor->endRGB(p->normalizedGains, &p->brightness, &p->normalizedContrast);
    case 126: return monitor->useDDC(p->useDDCArgument);
    case 127: return monitor->resetFactory();
    case 128: return monitor->setDDCControlPath(p->ddcControlPath);
    case 129: return monitor->factoryReset(p->factoryResetArgument);
    // initErrorText returns nothing, so the answer is 0 whatever text and code it leaves.
    case 130: monitor->initErrorText(p->initErrorText, p->initErrorCode); return 0;
    default: return kUUERR_notImplemented;
    }
}

int resetVideoLUTToLinear(int displayIndex)
{
    // A temporary plug-in object supplies the block from which writeVideoLUT reads the display
    // index, so the index is stored before the write.
    UUPluginMonitor monitor;
    if (!monitor.monitorParams) return kUUERR_memFull;
    monitor.monitorParams->displayIndex = displayIndex;
    std::fill(std::begin(monitor.monitorParams->clearedFloats), std::end(monitor.monitorParams->clearedFloats), 0.0f);
    LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
    if (!lut) return kUUERR_memFull;
    // Multiplying by 257 spreads 0-255 evenly over the 16-bit range: 0 stays 0, 128 becomes 32896
    // and 255 becomes exactly 65535.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) lut->words()[c * 256 + i] = std::uint16_t(i * 257);
    const int status = monitor.writeVideoLUT(lut);
    // Freed on success and failure alike, which is why the status is held in a variable first.
    freeLUTRecord(lut);
    return status;
}

// Counts only tables the display refused, not those turned down for their shape or for an
// unreachable display.
int refusedVideoLutCount() { return theRefusedLutCount; }

} // namespace orvane
