// The BenQ plug-in object and its monitor operations: creation, connecting
// and choosing the scaler, the display's firmware and geometry, features,
// the video LUT, brightness, the control record and the display choice.

#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "colour/ToneCurve.h"
#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/monitors/GenericMonitors.h"
#include "plugins/monitors/benq/BenQLog.h"
#include "plugins/monitors/benq/BenQModels.h"
#include "plugins/monitors/benq/BenQScalers.h"

namespace orvane {

namespace {

// Connects to a BenQ display, picks a scaler for its model and keeps the state that a calibration
// needs. selectDisplayFromUI sets the name and index that mConnect passes to the device. A full
// mConnect then reads the scaler id, chooses the scaler, derives firmware text and table geometry,
// and builds the tone curves before it settles brightness, so the later operations rely on it
// having run. Brightness changes are sent through the device object, while the control record is
// held in storedRecord. One object is current for the whole process: init publishes it here and
// the destructor withdraws it.
std::atomic<UUPluginMonitor_BENQ_LCD*> theCurrent{nullptr};
std::atomic<int> theResetFlags{0};

// Largest value that fits in the given number of bits: 10 gives 1023 and 0 gives 0. The limit of
// 30 keeps the shift inside a signed int. The count comes from a byte sent by the display, so
// values up to 255 can arrive, and those above 30 give INT_MAX.
int maximumOf(int bits) { return bits >= 0 && bits <= 30 ? (1 << bits) - 1 : INT_MAX; }

// The list follows the field order of BenQTableSpec, so a reader that goes by position depends on
// that order staying as it is.
std::array<int, 7> asList(const BenQTableSpec& s)
{
    return {s.tableSize, s.maximum, s.pageSize, s.bytesPerEntry, s.entriesReported, s.entriesToUse, s.compressed};
}

// The scaler type numbers of createBenQScaler, by the first model test that holds.
int scalerTypeFor(UUPluginMonitor_BENQ_LCD& p)
{
    // The order decides when a display passes more than one test. isMSTModel also looks at
    // scalerIdText, so mConnect has to read the scaler id before it calls this function.
    if (p.isSW270CModel()) return 7;
    if (p.isMSTModel()) return 5;
    if (p.isSW2700Model()) return 1;
    if (p.isSW271Model()) return 2;
    if (p.isSW240Model()) return 3;
    if (p.isSW320Model()) return 4;
    // A name that passes none of the tests still gets a scaler, the one for type 0.
    return 0;
}

} // namespace

UUPluginMonitor_BENQ_LCD* getCurrentBENQ()
{
    // One load serves both the test and the result, so the pointer returned is the one that was
    // tested. Callers have to handle null.
    UUPluginMonitor_BENQ_LCD* current = theCurrent.load();
    if (!current) benqLog().print("getCurrentBENQ = NULL\n");
    return current;
}

void setBenQResetFlags(int flags) { theResetFlags = flags; }
int benqResetFlags() { return theResetFlags; }

int createBENQLCD(UUPluginData* data)
{
    if (!data) return kUUERR_nilPtr;
    // A second call finds the object made by the first and attaches the new data to it. This works
    // because the constructor runs init, which sets theCurrent before new returns.
    UUPluginMonitor_BENQ_LCD* plugin = theCurrent.load();
    if (!plugin) {
        benqLog().print("Creating BenQ Monitor Object\n");
        plugin = new (std::nothrow) UUPluginMonitor_BENQ_LCD;
        if (!plugin) return kUUERR_invalidObject;
        keepImplementation(plugin);
    }
    return plugin->attachData(data);
}

// The argument 1 makes init skip UUPluginMonitor::init, as the base constructor has already run.
// Inside a constructor the virtual call resolves to this class's init, even for a derived object.
UUPluginMonitor_BENQ_LCD::UUPluginMonitor_BENQ_LCD() : device(this) { init(1); }

UUPluginMonitor_BENQ_LCD::~UUPluginMonitor_BENQ_LCD()
{
    benqLog().print("mDispose\n");
    // The port is closed while the scaler still exists, and reset keeps the same order.
    closeBenQPort();
    device.scaler.reset();
    calibrationCurve.reset();
    for (auto& c : channelCurves) c.reset();
    freeSavedVideoTable();
    // The hooks must not find a plug-in that is gone.
    UUPluginMonitor_BENQ_LCD* self = this;
    // Clears the pointer when it still names this object. If create() has made a newer plug-in
    // since, the exchange fails and the newer one stays current.
    theCurrent.compare_exchange_strong(self, nullptr);
}

void UUPluginMonitor_BENQ_LCD::freeSavedVideoTable()
{
    // Setting the pointer to null afterwards keeps the next call, from resetState or the
    // destructor, from freeing the same record twice.
    freeLUTRecord(savedVideoTable);
    savedVideoTable = nullptr;
}

// Puts the fields back to their starting values and drops the owned curves, scaler and saved
// table. calibrationMode is left out on purpose of the order in init, which sets it right after
// this call. A new field with state from a display or a run needs a line here, or it survives into
// the next init.
void UUPluginMonitor_BENQ_LCD::resetState()
{
    index = 0;
    postGammaSpecCopy = preGammaSpecCopy = {};
    postGammaSpec = preGammaSpec = {};
    postGammaCompressed = false;
    nativeGreys.clear();
    nativePrimariesXy.clear();
    nativePrimariesXYZ.clear();
    gamutXy.clear();
    gamutXYZ.clear();
    targetPrimariesXy.clear();
    nativePrimariesRecords = {};
    gamutRecords = {};
    firmwareText.clear();
    callbackDelay = 150;
    displayNameText.clear();
    serialNumberText.clear();
    scalerIdText.clear();
    whitePointText.clear();
    targetWhite = {};
    panelNative = true;
    freeSavedVideoTable();
    redEnd = greenEnd = blueEnd = 65535;
    targetGamutName.clear();
    targetLuminance = 160;
    targetContrast = -1;
    lutInfoMissing = false;
    device.lutInfo = {};
    device.scaler.reset();
    device.handle = 0;
    device.connectedName.clear();
    // getBrightness falls back on this value, so a failed read before the first write reports 100.
    device.lastBrightness = 100;
    device.flag = 1;
    gamma = 0;
    connectionOnly = 0;
    connected = 0;
    brightnessCurrent = 100;
    brightnessMinimum = 0;
    brightnessMaximum = 100;
    brightnessCalibrationStart = 100;
    contrastCurrent = 0;
    contrastMaximum = 100;
    brightnessSettable = 1;
    // Five plug-in words are cleared; the rest of the stored record keeps its contents.
    for (int w = 0; w < 5; ++w) storedRecord.plugin[w] = 0;
    savedRecordWords = {};
    calibrationCurve.reset();
    for (auto& c : channelCurves) c.reset();
    useDDCFlag = 0;
    swapNames.clear();
    swapNumbers.clear();
}

int UUPluginMonitor_BENQ_LCD::init(std::int16_t keepBase)
{
    // Only the low 16 bits count: zero runs the base class's init as well, and another value
    // leaves the base as it is. The base result is returned at the end, after this class's own
    // set-up has run regardless of it.
    const int r = (keepBase & 0xFFFF) == 0 ? UUPluginMonitor::init(0) : 0;
    benqLog().print("mInit\n");
    setClassName("UUPluginMonitor_BENQ_LCD");
    resetState();
    if (monitorParams) monitorParams->hardwareControl = 1;
    // A new object carries on with the calibration mode the display is in.
    UUPluginMonitor_BENQ_LCD* previous = theCurrent.load();
    // The mode has to be read before theCurrent is overwritten below. An object that is
    // initialised again while it is current finds itself here and goes back to mode 1.
    calibrationMode = previous && previous != this ? previous->calibrationMode : 1;
    theCurrent = this;
    return r;
}

// Releases the port, the scaler and the curves but leaves theCurrent, the chosen display and the
// saved video table alone, so the same object can connect again. A zero in the low 16 bits of keep
// also resets the base class.
int UUPluginMonitor_BENQ_LCD::reset(std::int16_t keep)
{
    benqLog().print("mDispose\n");
    closeBenQPort();
    device.scaler.reset();
    connected = 0;
    calibrationCurve.reset();
    for (auto& c : channelCurves) c.reset();
    return (keep & 0xFFFF) == 0 ? UUPluginMonitor::reset(keep) : 0;
}

// The constructor makes the new object current, so getCurrentBENQ returns it from then on. It
// takes over the calibration mode of the object that was current before.
UUPlugin_Common* UUPluginMonitor_BENQ_LCD::create() { return new UUPluginMonitor_BENQ_LCD; }

int UUPluginMonitor_BENQ_LCD::mInitFeatures()
{
    benqLog().print("mInitFeatures\n");
    setFeature(monitorFeature::lcd);
    setFeature(monitorFeature::threeVideoLuts);
    // The feature follows brightnessSettable in both directions, because a reconnect may find a
    // display of another kind. mConnect therefore calls this after it has set the flag.
    if (brightnessSettable)
        setFeature(monitorFeature::canSetBrightness);
    else
        clearFeature(monitorFeature::canSetBrightness);
    return 0;
}

std::string UUPluginMonitor_BENQ_LCD::hello() { return "hello from UUPluginMonitor_BENQ_LCD"; }

bool UUPluginMonitor_BENQ_LCD::isConnected()
{
    // With the flag set, mConnect stops once the display has answered and its geometry is loaded,
    // so no scaler is created and no brightness is read. The flag has to be cleared again, or the
    // next real connection would stop there too.
    connectionOnly = 1;
    const int status = mConnect();
    connectionOnly = 0;
    return status == 0 && connected != 0;
}

// ---- the model tests ----------------------------------------------------------------

bool UUPluginMonitor_BENQ_LCD::isP3200Model() { return orvane::isP3200Model(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW240Model() { return orvane::isSW240Model(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW2700Model() { return orvane::isSW2700Model(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW270CModel() { return orvane::isSW270CModel(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW271Model() { return orvane::isSW271Model(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW271CModel() { return orvane::isSW271CModel(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW320Model() { return orvane::isSW320Model(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isSW321CModel() { return orvane::isSW321CModel(device.connectedName); }
bool UUPluginMonitor_BENQ_LCD::isMSTModel() { return orvane::isMSTModel(device.connectedName, scalerIdText); }

// ---- connecting ---------------------------------------------------------------------

int UUPluginMonitor_BENQ_LCD::mConnect()
{
    const myLogger& log = benqLog();
    log.print("mConnect() connectionOnly=%d\n", connectionOnly);
    // Uses the name and index left by selectDisplayFromUI. A failure returns before the scaler,
    // curves and texts are touched.
    const bool ok = device.connect(displayNameText, index);
    log.print("connect(): after DNA.connect display=%s index=%d ret=%d\n", displayNameText.c_str(), index, ok ? 1 : 0);
    if (!ok) {
        benqErrorsLog().print("Lets try again\n");
        benqErrorsLog().print("Not a BENQ monitor\n");
        return 1;
    }
    log.print("connected...\n");
    connected = 1;
    device.lutInfo.populate(false);
    if (connectionOnly) return 0;

    // Read before the scaler is chosen, because scalerTypeFor tests this text for the MST models.
    scalerIdText = device.query("GetDisplayScalarID", 5);
    if (isP3200Model()) {
        log.print("We no longer support the PV3200PT\n");
        return 1;
    }
    BenQScaler* scaler = device.createScaler(scalerTypeFor(*this));
    scaler->setGeometry(BenQScalerGeometry::fromLutInfo(device.lutInfo.kept));
    scaler->setCalibrationMode(calibrationMode);

    serialNumberText = readSerialNumber();
    setSerialText(serialNumberText.c_str());
    // Has to come before getLUTInfo, since it may load the geometry bytes a second time and
    // getLUTInfo derives both table specs from them. It also leaves firmwareText for the
    // old-firmware test below.
    getFirmwareVersion();
    getLUTInfo();

    static const myLogger identityLog(myLoggerSettings{"BenQIdentity", "", true, "", 0});
    const bool old = isOldFirmware(device.connectedName, firmwareText);
    identityLog.print("%s OLD FIRMWARE....=%s\n", old ? "is" : "is NOT", firmwareText.c_str());
    logToFile("QA.log", "%s OLD FIRMWARE....=%s\n", old ? "is" : "is NOT", firmwareText.c_str());
    scaler->setOldFirmware(old);

    // The four curve set-ups share this variable, and what they leave in it is the result of the
    // connection.
    std::int16_t status = 0;
    calibrationCurve = std::make_unique<ToneCurve>();
    calibrationCurve->init(0, 1.0f, 256, 255, &status);
    for (auto& curve : channelCurves) {
        curve = std::make_unique<ToneCurve>();
        curve->init(0, -1.0f, 256, 255, &status);
    }

    brightnessMinimum = 0;
    brightnessMaximum = 100;
    brightnessCalibrationStart = 100;
    // A scaler with coarse brightness is treated as fixed at 100: clearing the flag makes
    // setCurrentValues, mCalibrationStart, setBrightnessStart and incBrightness skip their writes.
    // Otherwise the present value is read from the display, which includes the wait in
    // getBrightness.
    if (scaler->coarseBrightness()) {
        brightnessSettable = 0;
        brightnessCurrent = 100;
    } else {
        brightnessSettable = 1;
        log.print("Get Brightness in mConnect\n");
        brightnessCurrent = getBrightness();
    }
    mInitFeatures();
    // Keeps the first eight plug-in words as they stand at connection; mCalibrationStart puts them
    // back. The record's plugin array must hold at least that many.
    std::copy_n(storedRecord.plugin, savedRecordWords.size(), savedRecordWords.begin());
    return status;
}

int UUPluginMonitor_BENQ_LCD::connect(const char* displayName, int displayIndex)
{
    // The choice comes first because mConnect takes its display from the stored name and index. A
    // null name counts as an empty one.
    selectDisplayFromUI(displayName ? displayName : "", displayIndex);
    return mConnect();
}

void UUPluginMonitor_BENQ_LCD::initErrorText(std::string* text, std::int16_t* code)
{
    if (text) *text = "BENQ initialization failed.\n Check the USB connection and select again\n or continue as Generic LCD monitor.";
    if (code) *code = -1;
}

std::string UUPluginMonitor_BENQ_LCD::connectedDisplayName()
{
    // Returns the name kept by the device object without asking the display again. It is empty
    // after resetState until a connection fills it.
    benqLog().print("Last GetDisplayName API call=%s\n", device.connectedName.c_str());
    return device.connectedName;
}

std::string UUPluginMonitor_BENQ_LCD::readSerialNumber() { return device.query("GetDisplaySerialNumber", 5); }

std::string UUPluginMonitor_BENQ_LCD::getFirmwareVersion()
{
    const BenQLutInfoBytes& info = device.lutInfo.kept;
    // The count arrives high byte first: bytes 0x04 and 0x02 give 0x402, which is 1026. Without an
    // open handle or with a zero count there is nothing to judge by, and the result is empty.
    const int postEntries = info[8] << 8 | info[9];
    if (device.handle == 0 || postEntries == 0) return "";
    const double start = benqSeconds();
    logToFile("QA.log", "getFirmwareVersion\n");
    // A zero first byte is taken as a failed geometry read and starts one more attempt.
    // lutInfoMissing then records whether the byte is still zero.
    if (info[0] == 0) {
        benqLog().printRed("FTDI error on connect, re-populate\n");
        device.lutInfo.populate(true);
    }
    lutInfoMissing = device.lutInfo.kept[0] == 0;
    std::string firmware;
    // The mask ignores the top bit, so 0x8402 matches as well as 0x402. Here and in the next
    // branch the text is inferred from the table geometry or the model, and the display is not
    // asked for it.
    if ((postEntries & 0x7FFF) == 0x402) {
        firmware = "V002_20160305";
    } else if (info[11] == kBenQCompressedFormat || isMSTModel()) {
        firmware = "V002_20160726";
    } else {
        benqLog().print("Getting firmware for name:%s\n", displayNameText.c_str());
        // Of the displays that reach this point, only the SW2700 is asked. Answers "001" and "002"
        // select the V001 text and other non-empty answers the V002 text; no answer, or another
        // model, leaves the text empty.
        if (isSW2700Model()) {
            const std::string answer = device.query("GetDisplayFWVersion", 5);
            if (!answer.empty()) {
                benqLog().print("FWWW succeed='%s'\n", answer.c_str());
                firmware = answer == "001" || answer == "002" ? "V001_20150611" : "V002_20160726";
            }
        }
    }
    firmwareText = firmware;
    benqProfile("getFirmwareVersion", start);
    benqMeasLog("getFirmwareVersion:%s\n", firmware.c_str());
    return firmware;
}

void UUPluginMonitor_BENQ_LCD::getLUTInfo()
{
    benqLog().print("getLUTInfo()\n");
    const BenQLutInfoBytes& b = device.lutInfo.kept;
    BenQTableSpec pre;
    // Entry counts are two bytes, high byte first: 0x04 and 0x00 give 1024.
    const int preEntries = b[2] << 8 | b[3];
    pre.compressed = b[5] == kBenQCompressedFormat ? 1 : 0;
    pre.entriesReported = preEntries;
    pre.entriesToUse = preEntries;
    if (pre.compressed) {
        benqLog().print("pre iscompressed, change to 128 was=%d\n", preEntries);
        // A compressed table is used with at most 128 entries, while entriesReported and the table
        // size keep to the display's own count.
        if (preEntries > 128) pre.entriesToUse = 128;
    }
    // Below 256 entries one byte each is assumed, otherwise two. A count of 1024 gives 2 * 1024 =
    // 2048 bytes. The size is kept to 16 bits, so 32768 two-byte entries would come out as 0.
    pre.bytesPerEntry = preEntries < 256 ? 1 : 2;
    pre.tableSize = (pre.bytesPerEntry * preEntries) & 0xFFFF;
    // A table used with 128 entries takes the full 16-bit range, even if it is not compressed.
    // Otherwise the bit depth decides, so a depth byte of 10 gives 1023.
    pre.maximum = pre.entriesToUse == 128 ? 65535 : maximumOf(b[1]);
    pre.pageSize = b[4];

    BenQTableSpec post;
    const int postEntries = b[8] << 8 | b[9];
    post.compressed = b[11] == kBenQCompressedFormat ? 1 : 0;
    post.entriesReported = postEntries;
    post.bytesPerEntry = 2;
    post.tableSize = (2 * postEntries) & 0xFFFF;
    post.maximum = maximumOf(b[7]);
    post.pageSize = b[10];
    // The post-gamma table is used with 1024 entries whatever the display reports; the reported
    // count stays in entriesReported and sets the table size.
    post.entriesToUse = 1024;

    preGammaSpec = pre;
    postGammaSpec = post;
    preGammaSpecCopy = asList(pre);
    postGammaSpecCopy = asList(post);
    postGammaCompressed = post.compressed != 0;
    const char* raw = postGammaCompressed ? "no" : "yes";
    benqMeasLog("Pre LUT info: num entries: %d, max value=%x, page size=%d, raw format=%s\n", pre.entriesToUse,
                pre.maximum, pre.pageSize, raw);
    benqMeasLog("Post LUT info: num entries: %d, max value=%x, page size=%d, raw format=%s\n", post.entriesToUse,
                post.maximum, post.pageSize, raw);
}

int UUPluginMonitor_BENQ_LCD::getBrightness()
{
    const double start = benqSeconds();
    // The wait comes before the read, so each call pays for it, including the one made while
    // connecting.
    benqWait(500);
    // A failed read reports the last brightness written.
    int value = device.lastBrightness;
    // The fallback is assigned again on failure, because the call was given the address of value
    // and may have changed it.
    if (!dnaSucceeded("GetPictureAdjustment", GetPictureAdjustment(kBenQBrightnessItem, &value)))
        value = device.lastBrightness;
    benqMeasLog("getBrightness: %d\n", value);
    benqLog().print("getBrightness: %d\n", value);
    benqProfile("getBrightness", start);
    return value;
}

// ---- operations the BenQ plug-in does not have ------------------------------------------

int UUPluginMonitor_BENQ_LCD::getInfo() { return reportError(kUUERR_notImplemented); }
int UUPluginMonitor_BENQ_LCD::getMonitorValues(DisplayControlRecord*) { return reportError(kUUERR_notImplemented); }
// The float forms of setBrightness and getBrightness are refused. Working brightness control goes
// through setCurrentValues, setBrightnessStart and incBrightness, and the reading through
// getBrightness without arguments.
int UUPluginMonitor_BENQ_LCD::setBrightness(float) { return reportError(kUUERR_notImplemented); }
int UUPluginMonitor_BENQ_LCD::getBrightness(float*) { return reportError(kUUERR_notImplemented); }
int UUPluginMonitor_BENQ_LCD::setContrastStart() { return reportError(kUUERR_notImplemented); }
int UUPluginMonitor_BENQ_LCD::resetFactory() { return reportError(kUUERR_notImplemented); }

// ---- tables and settings ------------------------------------------------------------

int UUPluginMonitor_BENQ_LCD::mSetLUTs(LUTRecord* videoLut, LUTRecord*)
{
    // A missing video table counts as success with nothing to do. The monitor table is ignored
    // here.
    if (!videoLut) return 0;
    benqLog().print("mSetVideoLUT\n");
    return mSetVideoLUT(videoLut);
}

int UUPluginMonitor_BENQ_LCD::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                                           LUTRecord**, std::int16_t)
{
    // A failed calculation returns before anything is loaded, and *videoLut is read only after
    // status 0.
    if (const int status = calcCalibratedVideoLut(channels, calibration, videoLut); status != 0) return status;
    return mSetVideoLUT(*videoLut);
}

int UUPluginMonitor_BENQ_LCD::getCurrentValues(DisplayControlRecord* record)
{
    if (record) *record = storedRecord;
    return 0;
}

int UUPluginMonitor_BENQ_LCD::getCurrentNormValues(float[3], float* brightness, float* contrast)
{
    // Gives fractions of the maximum, so 50 of 100 is 0.5, and a zero maximum gives 0 instead of a
    // division by zero. The three-value array is left untouched, so callers must not read it as a
    // result.
    if (brightness) *brightness = brightnessMaximum ? float(brightnessCurrent) / float(brightnessMaximum) : 0.0f;
    if (contrast) *contrast = contrastMaximum ? float(contrastCurrent) / float(contrastMaximum) : 0.0f;
    return 0;
}

int UUPluginMonitor_BENQ_LCD::setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut)
{
    if (!record) return kUUERR_nilPtr;
    // The whole record is replaced, plug-in words included, before the brightness is taken from
    // it.
    storedRecord = *record;
    if (brightnessSettable) {
        brightnessCurrent = int(storedRecord.brightness());
        device.setBrightness(brightnessCurrent);
    }
    // The pointer serves as a request and no table is written through it: when it is not null, the
    // calibration curve is rebuilt from the record's grey points.
    if (monitorLut) {
        auto curve = std::make_unique<ToneCurve>();
        std::int16_t status = 0;
        curve->init(0, 1.0f, 256, 255, &status);
        // An early return leaves the old calibration curve in place, though the record and the
        // brightness have already been taken over.
        if (status != 0) return status;
        // The record is outside data: its count must not walk past its points.
        const int points = std::clamp<int>(storedRecord.curves.greyCount, 0, kCurveSetGreyPoints);
        curve->pointCount = std::int16_t(points);
        curve->gamma = -1.0f;
        std::copy_n(storedRecord.curves.greyIn, points, curve->pointX);
        std::copy_n(storedRecord.curves.greyOut, points, curve->pointY);
        // Count, gamma and points have to be in place before the build. The finished curve
        // replaces the old one only afterwards.
        curve->build();
        calibrationCurve = std::move(curve);
    }
    return 0;
}

int UUPluginMonitor_BENQ_LCD::mCalibrationStart(std::int16_t)
{
    // Undoes changes made to these words since the connection, for instance by setCurrentValues.
    std::copy(savedRecordWords.begin(), savedRecordWords.end(), storedRecord.plugin);
    if (brightnessSettable) {
        benqLog().print("calibrationStart\n");
        // Starts from the value that incBrightness uses as its upper bound.
        brightnessCurrent = brightnessCalibrationStart;
        device.setBrightness(brightnessCurrent);
    }
    return 0;
}

int UUPluginMonitor_BENQ_LCD::setBrightnessStart()
{
    if (brightnessSettable) {
        // Sends the working brightness and notes it in the stored record, so that getCurrentValues
        // reports what was sent.
        device.setBrightness(brightnessCurrent);
        storedRecord.brightness() = std::uint32_t(brightnessCurrent);
    }
    return 0;
}

int UUPluginMonitor_BENQ_LCD::incBrightness(float stepPercent)
{
    if (!brightnessSettable) return 0;
    // The step is a percentage of the current brightness, not of the full range: 60 with a step of
    // 25 gives 75. The result is held between 0 and the calibration start value, so 90 with 25
    // gives 112.5 and ends at 100.
    double b = (double(stepPercent) / 100.0 + 1.0) * brightnessCurrent;
    b = std::max(0.0, std::min(b, double(brightnessCalibrationStart)));
    // Truncation can swallow a small step: 50 with a step of 1 gives 50.5, cut to 50, which the
    // next test raises to 51. At the maximum the value stays where it is.
    int value = int(std::trunc(b));
    // A small step still moves the brightness up.
    if (stepPercent > 0 && value == brightnessCurrent) value = std::min(value + 1, brightnessMaximum);
    brightnessCurrent = value;
    storedRecord.brightness() = std::uint32_t(value);
    device.setBrightness(value);
    return 0;
}

int UUPluginMonitor_BENQ_LCD::useDDC(std::uint8_t flag)
{
    useDDCFlag = flag;
    return 0;
}

void UUPluginMonitor_BENQ_LCD::setFinalBrightness()
{
    // Repeats the last written value and then waits 2000, or 3500 in total for a scaler that needs
    // more. The scaler may be absent here, hence the test before it is asked.
    device.setBrightness(device.lastBrightness);
    benqWait(2000);
    if (device.scaler && device.scaler->needsExtraWait()) benqWait(1500);
}

// ---- choosing the display ---------------------------------------------------------------

int UUPluginMonitor_BENQ_LCD::selectDisplayFromUI(const std::string& chosen, int number)
{
    std::string name = chosen;
    // Swapping needs two different names; a pair made of the same name twice leaves one map entry
    // and is ignored. With A on 1 and B on 2, choosing A selects B and 2.
    if (swapNames.size() == 2 && swapNames.count(name)) {
        static const myLogger log(myLoggerSettings{"selectDisplayFromUI", "", true, "", 0});
        const std::string partner = swapNames[name];
        const int partnerNumber = swapNumbers.count(name) ? swapNumbers[name] : number;
        log.print("changing display :%s to %s\n", name.c_str(), partner.c_str());
        log.print("changing index :%d to %d\n", number, partnerNumber);
        name = partner;
        number = partnerNumber;
    }
    if (!sameDisplayModel(displayNameText, name) || number != index) {
        displayNameText = name;
        index = number;
        // The kept geometry belongs to the display chosen before, so it must not be carried over
        // to another one.
        device.lutInfo.clear();
    }
    return 0;
}

void UUPluginMonitor_BENQ_LCD::setDisplaySwap(const std::string& name1, int number1, const std::string& name2,
                                              int number2)
{
    // An earlier pair is dropped first, so an empty first name simply ends the swapping.
    swapNames.clear();
    swapNumbers.clear();
    if (name1.empty()) return;
    swapNames[name1] = name2;
    swapNames[name2] = name1;
    // The numbers are stored crosswise: a name leads to its partner's number, as
    // selectDisplayFromUI expects.
    swapNumbers[name1] = number2;
    swapNumbers[name2] = number1;
}

void UUPluginMonitor_BENQ_LCD::clearVideoLut()
{
    // Without the parameters there is no display index to clear, so the call does nothing.
    if (!monitorParams) return;
    benqLog().print("BENQ clearVideoLut: ID=%d\n", monitorParams->displayIndex);
    logToFile("QA.log", "clearVideoLut, ID=%d\n", monitorParams->displayIndex);
    resetVideoLUTToLinear(monitorParams->displayIndex);
}

std::string UUPluginMonitor_BENQ_LCD::checkDisplayName()
{
    std::string name = connectedDisplayName();
    // A known name is used without reconnecting. An empty one triggers a full mConnect, with its
    // scaler set-up and brightness read, and a failure there also forgets the chosen name.
    if (name.empty()) {
        if (mConnect() != 0) {
            benqErrorsLog().print("Not a BENQ monitor after connect\n");
            displayNameText.clear();
            return "";
        }
        name = connectedDisplayName();
    }
    if (name.empty()) benqLog().print("Not a BENQ monitor\n");
    if (name.size() > 5 && name.find("PG2401") != std::string::npos) {
        benqErrorsLog().print("This model (PG2401) is no longer supported by this software version\n");
        name.clear();
    }
    // Later connections use the name found here in place of the chosen one. For a refused model
    // the name is already empty, so the choice is cleared too.
    displayNameText = name;
    return name;
}

} // namespace orvane
