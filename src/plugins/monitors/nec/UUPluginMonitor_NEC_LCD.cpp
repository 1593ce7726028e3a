/*
 * Drives an NEC display through the NECDTINTF library: finds the one at the display's position,
 * sets its brightness and white point, and writes calibration curves into the tables inside the
 * monitor. mConnect comes first, since it supplies the handle, the table size and the brightness
 * and gain ranges that the other methods work with. Curves travel from storedRecord through the
 * rebuilt ToneCurve objects into a LUT record, which mSetLUTs and mSetLUT scale and send in small
 * portions. Gains are kept as numbers here but mostly reach the display as a white point. The SDK
 * callbacks are static and find their object through theCurrent, which init sets and the
 * destructor clears.
 */
#include "plugins/monitors/nec/UUPluginMonitor_NEC_LCD.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "colour/Colorimetry.h"
#include "devices/vendor/nec/NecLibrary.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/framework/EnginePatchLayout.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/GenericMonitors.h"

namespace orvane {

namespace {

// "debug.log" and "Debug.log" were two spellings of one file.
constexpr const char* kDebugLog = "Debug.log";
constexpr std::uint32_t kInitializeCode = 0x4E454331; // "NEC1"
// Table entries sent in one library call; mSetLUT also compares with its cache in blocks of this
// size.
constexpr int kPortion = 8;

// The instance that the static callbacks and createNECLCD work on; null until one has run init.
std::atomic<UUPluginMonitor_NEC_LCD*> theCurrent{nullptr};
// Set by the first mConnect of the process and not cleared here, so reconnecting or making another
// instance does not initialise the library again.
std::atomic<bool> theLibraryReady{false};

const myLogger& necLog()
{
    // Built on the first call rather than at program start, so it is ready whenever another
    // function logs.
    static const myLogger log(myLoggerSettings{"NEC", "", true, "", 0});
    return log;
}

const LogChannel kErrors{"NEC"};

void necWait(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

void banner(const char* text)
{
    logToFile(kDebugLog, "--------------------------------\n");
    logToFile(kDebugLog, "%s\n", text);
    logToFile(kDebugLog, "--------------------------------\n");
}

// NaN and infinity become 0, and the clamp keeps the value inside int, where the conversion is
// defined. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -1.0e9, 1.0e9))) : 0; }
// Same guards, but the fraction is dropped: 2.9 gives 2 and -2.9 gives -2.
int truncated(double v) { return std::isfinite(v) ? int(std::clamp(v, -1.0e9, 1.0e9)) : 0; }

// A LUT record's entry as a number, whichever its entry size.
std::uint32_t lutEntry(const LUTRecord& lut, int channel, int i)
{
    // Channels lie one after another, so with 256 entries channel 2, entry 5 is at 2 x 256 + 5 =
    // 517. Neither index is checked here; callers must keep both in range.
    const std::size_t at = std::size_t(channel) * std::size_t(lut.entries) + std::size_t(i);
    if (lut.entrySize == 1) return static_cast<const std::uint8_t*>(lut.data)[at];
    return lut.words()[at];
}

// The white point a set of gains (percent) gives, in thousandths of x and y.
void whiteOfGains(float r, float g, float b, int& x, int& y)
{
    float X = 0, Y = 0, Z = 0, cx = 0, cy = 0, cY = 0;
    rgbPercentToXYZ(r, g, b, &X, &Y, &Z);
    XYZ2xyY(X, Y, Z, &cx, &cy, &cY);
    // An x of 0.3127 becomes 313, the unit in which setWhiteVCP sends it.
    x = roundHalfAway(double(cx) * 1000);
    y = roundHalfAway(double(cy) * 1000);
}

} // namespace

MonitorProgressCell& necProgressCell()
{
    // One cell for the process: the table writers report into it and fillSDKCallbacks hands the
    // same cell to the SDK, which is how progress gets across.
    static MonitorProgressCell cell;
    return cell;
}

// May return null, so the callbacks test the result before using it.
UUPluginMonitor_NEC_LCD* getCurrentNEC() { return theCurrent.load(); }

int createNECLCD(UUPluginData* data)
{
    if (!data) return kUUERR_nilPtr;
    banner("gCreating UUPluginMonitor_NEC_LCD");
    UUPluginMonitor_NEC_LCD* plugin = theCurrent.load();
    if (plugin) {
        banner("gCurrentNEC already set");
    } else {
        banner("gCreating UUPluginMonitor_NEC_LCD");
        // The constructor runs init, which sets theCurrent; the next create call therefore finds
        // this instance and attaches its data to it instead of making a second.
        plugin = new (std::nothrow) UUPluginMonitor_NEC_LCD;
        if (!plugin) return kUUERR_invalidObject;
        keepImplementation(plugin);
    }
    return plugin->attachData(data);
}

// The non-zero argument skips the full base init; init still runs the base with 1 when there is no
// monitorParams yet.
UUPluginMonitor_NEC_LCD::UUPluginMonitor_NEC_LCD() { init(1); }

UUPluginMonitor_NEC_LCD::~UUPluginMonitor_NEC_LCD()
{
    releaseLibrary();
    UUPluginMonitor_NEC_LCD* self = this;
    // Clears the pointer only if it still names this object. If another instance has run init
    // since, that one stays current.
    theCurrent.compare_exchange_strong(self, nullptr);
}

void UUPluginMonitor_NEC_LCD::releaseLibrary()
{
    // Handle and pointers are zeroed once released, so this can run repeatedly, as it does when
    // reset is followed by the destructor.
    if (handle) NECDTINTF_DestroyMonitorInstance(handle);
    handle = 0;
    connected = 0;
    calibrationCurve.reset();
    for (auto& c : channelCurves) c.reset();
    // With the caches empty, the next mSetLUT finds no match in size and sends its whole table.
    for (auto& t : cachedTables) t.clear();
    freeLUTRecord(videoLutCopy);
    videoLutCopy = nullptr;
}

void UUPluginMonitor_NEC_LCD::clearState()
{
    // Releases before resetting, so init on a connected instance does not leak the handle or the
    // LUT copy.
    releaseLibrary();
    useDDCFlag = 1;
    connectionOnly = 0;
    savedRecordWords = {};
    // -1 cannot be a table entry and so marks that no calibration has completed yet.
    for (auto& e : lastVideoLutEntries) e = -1;
}

int UUPluginMonitor_NEC_LCD::init(std::int16_t keepBase)
{
    // Only the low 16 bits count: 0 asks for the full base init, anything else keeps the base as
    // it is.
    const int r = (keepBase & 0xFFFF) == 0 ? UUPluginMonitor::init(0) : 0;
    if (!monitorParams) UUPluginMonitor::init(1);
    clearState();
    setClassName("UUPluginMonitor_NEC_LCD");
    if (monitorParams) monitorParams->hardwareControl = 1;
    // The instance initialised last becomes the current one, including one made through create().
    theCurrent = this;
    return r;
}

int UUPluginMonitor_NEC_LCD::reset(std::int16_t keep)
{
    releaseLibrary();
    // The library side is released either way; keep only decides whether the base is reset too.
    return (keep & 0xFFFF) == 0 ? UUPluginMonitor::reset(keep) : 0;
}

UUPlugin_Common* UUPluginMonitor_NEC_LCD::create() { return new (std::nothrow) UUPluginMonitor_NEC_LCD; }

void UUPluginMonitor_NEC_LCD::fillSDKCallbacks(qvlMonitorCallbacks& r)
{
    r.setFlagWord(0x101);
    // These are plain functions without an object argument, so at call time they act on whichever
    // instance is current then.
    r.init = INIT_callback;
    r.calibrationCompleted = CALIBRATION_COMPLETED_callback;
    r.applyGamma = APPLY_GAMMA_callback;
    r.useProgressCell(necProgressCell());
    r.value120 = 10;
    r.value124 = 0.33f;
}

int UUPluginMonitor_NEC_LCD::mInitFeatures()
{
    necLog().print("NEC mInitFeatures\n");
    for (int f : {monitorFeature::lcd, monitorFeature::gains, monitorFeature::threeVideoLuts, monitorFeature::canSetBrightness})
        setFeature(f);
    return 0;
}

bool UUPluginMonitor_NEC_LCD::isConnected()
{
    // With this flag set mConnect stops once it has a handle and the table size. Brightness,
    // gains, curves and the stored record keep their values, but the handle is replaced by a new
    // one.
    connectionOnly = 1;
    mConnect();
    connectionOnly = 0;
    return connected != 0;
}

void UUPluginMonitor_NEC_LCD::initErrorText(std::string* text, std::int16_t* code)
{
    if (text) *text = "NEC initialization failed.\n Check the USB connection and select again\n or continue as Generic LCD monitor.";
    if (code) *code = -1;
}

// Returns 1 when no display could be selected or opened, 0 after a successful probe, and otherwise
// the status of creating the tone curves.
int UUPluginMonitor_NEC_LCD::mConnect()
{
    const myLogger& log = necLog();
    log.print("mConnect() connectionOnly=%d\n", int(connectionOnly));
    logToFile(kDebugLog, "mConnect\n");
    // Note the order: rect[1] is left and rect[0] is top, which is how they are compared with the
    // library's record below.
    double rect[4] = {0, 0, 0, 0}; // top, left, bottom, right
    std::string name;
    if (monitorParams) {
        std::copy(monitorParams->displayRect, monitorParams->displayRect + 4, rect);
        name.assign(monitorParams->displayName, strnlen(monitorParams->displayName, sizeof monitorParams->displayName));
    }
    nameCopies[0] = nameCopies[1] = name;

    log.print("trying ...initNECDevices\n");
    if (!theLibraryReady.exchange(true)) {
        NECDTINTF_Initialize(kInitializeCode);
        log.print("NECDTINTF build=%d\n", NECDTINTF_GetBuild());
    }
    // Enumerated afresh on every connect, before the count is asked for; the indices used below
    // belong to this enumeration.
    NECDTINTF_EnumerateInterfaces(1, 0);
    const int count = NECDTINTF_GetNumDisplayInterfaces();
    log.print("NECDTINTF_GetNumDisplayInterfaces num_displays=%i\n", count);
    if (count <= 0) {
        log.print("Not a NEC monitor\n");
        logToFile(kDebugLog, "Not a NEC monitor\n");
        return 1;
    }

    // The library reports whole numbers, so the rectangle is truncated before comparing.
    const int left = truncated(rect[1]), top = truncated(rect[0]);
    int selected = -1, lastCandidate = -1, candidates = 0;
    NecInterfaceRecord chosen;
    for (int i = 0; i < count; ++i) {
        NecInterfaceRecord record;
        // The record states its own size in word 0, which has to be there before the library is
        // asked to fill it.
        record.setWord(0, kNecInterfaceRecordSize);
        if (NECDTINTF_GetDisplayInterfaceInfo(i, record.bytes) != 0) continue;
        if (record.bytes[NecInterfaceRecord::kPresent] == 0 || record.bytes[NecInterfaceRecord::kBusy] != 0) continue;
        // Remembered before the position test, so that a lone display can still be taken when its
        // reported position differs. On a match the loop stops at once, and chosen is then the
        // matching record.
        lastCandidate = i;
        ++candidates;
        chosen = record;
        const std::string model = record.text(NecInterfaceRecord::kModel, NecInterfaceRecord::kModelRoom);
        const std::string serial = record.text(NecInterfaceRecord::kSerial, NecInterfaceRecord::kSerialRoom);
        const int rl = record.word(NecInterfaceRecord::kLeft), rt = record.word(NecInterfaceRecord::kTop);
        log.print("NEC found=%s, serial=%s,interface=%s\n", model.c_str(), serial.c_str(),
                  record.text(NecInterfaceRecord::kInterface, NecInterfaceRecord::kInterfaceRoom).c_str());
        log.print("detected rect=%d %d %d %d\n", rl, rt, record.word(NecInterfaceRecord::kRight) - rl,
                  record.word(NecInterfaceRecord::kBottom) - rt);
        log.print("this rect=%f %f %f %f\n", rect[1], rect[0], rect[3] - rect[1], rect[2] - rect[0]);
        // Only the top left corner has to agree; the size is logged but not compared.
        if (rl == left && rt == top) {
            serialNumber = serial;
            selected = i;
            break;
        }
        log.print("Not a match, continue enumeration\n");
    }
    if (selected < 0) {
        if (candidates == 0) {
            log.print("Not a NEC monitor\n");
            return 1;
        }
        // With several NEC displays and none at this position, the last one
        // may be another display: writing our tables into it would be wrong.
        if (candidates > 1) {
            log.print("%d NEC displays, none at %d %d: not selecting one\n", candidates, left, top);
            logToFile(kDebugLog, "Not a NEC monitor\n");
            return 1;
        }
        log.print("Selecting the display anyways...\n");
        selected = lastCandidate;
        serialNumber = chosen.text(NecInterfaceRecord::kSerial, NecInterfaceRecord::kSerialRoom);
    }

    modelName = chosen.text(NecInterfaceRecord::kModel, NecInterfaceRecord::kModelRoom);
    log.print("NEC monitor detected: %s\n", modelName.c_str());
    logToFile(kDebugLog, "NEC monitor detected: %s\n", modelName.c_str());
    nameCopies[0] = nameCopies[1] = modelName;
    if (monitorParams) {
        // Leaves room for the terminator: a name longer than the field is cut, never left
        // unterminated.
        const std::size_t n = std::min(modelName.size(), sizeof monitorParams->displayName - 1);
        std::copy_n(modelName.data(), n, monitorParams->displayName);
        monitorParams->displayName[n] = '\0';
    }

    // Connecting runs again for every probe, so the earlier instance has to be given back before
    // its handle is overwritten.
    if (handle) NECDTINTF_DestroyMonitorInstance(handle);
    handle = 0;
    if (NECDTINTF_CreateMonitorInstance(selected, &handle) != 0 || handle == 0) {
        handle = 0;
        log.print("Error connecting NEC monitor index=%d\n", index);
        logToFile(kDebugLog, "Error connecting NEC monitor index=%d\n", index);
        return 1;
    }
    std::int32_t maximum = 0, entries = 0;
    // The size is essential: without it mSetLUT could neither resample nor scale a table, so the
    // connect fails here.
    if (NECDTINTF_Get1DTargetLUTDimensions(handle, &maximum, &entries) != 0) {
        log.print("Error getting NEC monitor lut dimensions\n");
        return 1;
    }
    lutMaximum = maximum;
    lutCount = entries;
    log.print("Lut Max=%d, LUT count=%d\n", lutMaximum, lutCount);
    connected = 1;
    if (connectionOnly) return 0;

    // Fallback range of 0 to 100; a limit that cannot be read from the display keeps its fallback.
    brightnessMinimum = 0;
    brightnessMaximum = 100;
    brightnessCalibrationStart = 100;
    std::int32_t value = 0, unused = 0;
    if (NECDTINTF_GetVCP(handle, necVcp::brightnessMaximum, &value, &unused) == 0) brightnessMaximum = value;
    if (NECDTINTF_GetVCP(handle, necVcp::brightnessMinimum, &value, &unused) == 0) brightnessMinimum = value;
    // Must follow the reads above, as calibration starts from the maximum the display reported.
    // This value is also the ceiling in incBrightness and incRGB.
    brightnessCalibrationStart = brightnessMaximum;
    brightnessCurrent = readBrightnessVCP();
    log.print("GET BRIGHTNESS in mConnect min=%d max=%d cur=%d\n", brightnessMinimum, brightnessMaximum, brightnessCurrent);

    for (Gain& g : gains) g = Gain{};
    // The three gain codes are consecutive, starting at red. The first failed read ends the loop
    // and leaves that channel and the later ones at their defaults.
    for (int c = 0; c < 3; ++c) {
        std::int32_t current = 0, max = 0;
        if (NECDTINTF_GetVCP(handle, necVcp::redGain + c, &current, &max) != 0) break;
        gains[c].current = current;
        // Both start equal but part later: getCurrentValues sets maximum to 1000, while upper
        // keeps the display's own limit for incRGB and currentRGB.
        gains[c].maximum = gains[c].upper = max;
    }

    std::int16_t status = 0;
    auto calibration = std::make_unique<ToneCurve>();
    calibration->init(0, 1.0f, 256, 255, &status);
    calibrationCurve = std::move(calibration);
    for (auto& curve : channelCurves) {
        // After a failure no further curves are made, but the setup below still runs and the
        // status is returned at the end.
        if (status != 0) break;
        curve = std::make_unique<ToneCurve>();
        curve->init(0, -1.0f, 256, 255, &status);
    }

    brightnessSettable = 1;
    contrastSettable = 0;
    gainsSettable = 1;
    lutState = 1;
    initialised = 1;
    storedRecord.capability() = 0x169;
    storedRecord.lutFlags() = 0x145;
    setFeature(monitorFeature::gammaTable);
    mInitFeatures();
    // Snapshot of the record's words as connecting leaves them; mCalibrationStart puts them back,
    // so it has to be taken after the capability and flag words are set.
    std::copy_n(storedRecord.plugin, savedRecordWords.size(), savedRecordWords.begin());
    return status;
}

// ---- VCP ---------------------------------------------------------------------------------

int UUPluginMonitor_NEC_LCD::sendVcpList(std::initializer_list<std::pair<int, int>> values)
{
    // Sends all pairs in one library call, in the order given, and returns that call's status.
    std::vector<NecVcpEntry> list;
    for (const auto& [code, value] : values) {
        NecVcpEntry e;
        e.code = code;
        e.value = value;
        list.push_back(e);
    }
    return NECDTINTF_SetGetVCPList(handle, list.data(), int(list.size()));
}

void UUPluginMonitor_NEC_LCD::setBrightnessVCP(int value)
{
    // The display is never sent less than 80: a request for 50 goes out as 80. The caller's
    // brightnessCurrent keeps the 50, and the log shows both.
    const int sent = std::max(value, 80);
    std::int32_t result = 0;
    NECDTINTF_SetVCP(handle, necVcp::brightnessSet, sent, &result);
    necLog().print("setBrightness:%d set=%d  m=%d\n", value, sent, result);
}

int UUPluginMonitor_NEC_LCD::readBrightnessVCP()
{
    std::int32_t current = 0, maximum = 0;
    NECDTINTF_GetVCP(handle, necVcp::brightnessRead, &current, &maximum);
    necLog().print("getBrightness:%d  m = %d\n", current, maximum);
    return current;
}

void UUPluginMonitor_NEC_LCD::setGainsVCP(int red, int green, int blue)
{
    const int values[3] = {red, green, blue};
    std::int32_t read[3] = {};
    for (int c = 0; c < 3; ++c) {
        std::int32_t result = 0, maximum = 0;
        NECDTINTF_SetVCP(handle, necVcp::redGain + c, values[c], &result);
        // Read back only for the log line; gains[] is not updated from it.
        NECDTINTF_GetVCP(handle, necVcp::redGain + c, &read[c], &maximum);
    }
    necLog().print("setGains:%d %d %d m = %d\n", read[0], read[1], read[2], 0);
}

// Takes thousandths, as whiteOfGains delivers them: 313 and 329 stand for x = 0.313 and y = 0.329.
void UUPluginMonitor_NEC_LCD::setWhiteVCP(int x, int y)
{
    std::int32_t result = 0;
    NECDTINTF_SetVCP(handle, necVcp::whiteX, x, &result);
    NECDTINTF_SetVCP(handle, necVcp::whiteY, y, &result);
    necLog().print("setWhite VCP x=%d y=%d m =\n", x, y);
}

bool UUPluginMonitor_NEC_LCD::setNativePrimaries()
{
    // Seven words are filled, but only 1 to 6 are used here, as three pairs. They go back to the
    // display within one list together with the fixed settings.
    std::int32_t p[7] = {};
    if (NECDTINTF_GetNativePrimaries(handle, p) != 0) return false;
    necLog().print("PRIMARIES = %d,%d   %d,%d   %d,%d\n", p[1], p[2], p[3], p[4], p[5], p[6]);
    return sendVcpList({{4191, 1}, {4187, 1}, {4176, 5}, {4177, 8}, {4201, 1}, {102, 1}, {4188, 1}, {563, 1},
                        {596, 0}, {20, 11}, {4181, p[1]}, {4182, p[2]}, {4183, p[3]}, {4184, p[4]}, {4185, p[5]},
                        {4186, p[6]}, {4180, 0}, {691, 160}, {4178, 346}, {4179, 358}}) == 0;
}

// ---- tables --------------------------------------------------------------------------------

int UUPluginMonitor_NEC_LCD::mSetLUT(const LUTRecord* lut, int channel)
{
    // reserved holds the record's full-scale value and is divided by below, so 0 is refused;
    // lutCount is 0 or less only while no usable table size is known.
    if (!lut || !lut->data || lut->entries <= 0 || lut->reserved == 0 || channel < 0 || channel > 3 || lutCount <= 0)
        return monitorError::nilMonitorLut;
    const int sourceChannel = channel <= 1 ? 0 : channel - 1;
    // A record with one channel can therefore serve channels 0 and 1, but not 2 or 3.
    if (sourceChannel >= lut->channels) return monitorError::nilMonitorLut;
    const int n = lutCount;
    const double M = lutMaximum, V = lut->reserved, E = lut->entries;
    std::vector<std::int32_t> target(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        // Picks the nearest entry at or below the position, without interpolating. From 256
        // entries to 1024, i = 5 gives 1.25 and so entry 1; from 1024 to 256 it gives entry 20.
        const int at = std::min(int(E * i / n), lut->entries - 1);
        // Scales from the record's range to the display's and drops the fraction: 32768 of 65535
        // with a display maximum of 1023 gives 511.
        target[std::size_t(i)] = std::int32_t(double(lutEntry(*lut, sourceChannel, at)) * M / V);
    }
    const int colour = channel == 0 ? 1 : channel;
    // Channels 0 and 1 share the first cache because both write colour 1.
    std::vector<std::int32_t>& cache = cachedTables[colour - 1];
    // A cache that is empty or of another size proves nothing about the display, so every portion
    // is then sent.
    const bool cached = cache.size() == target.size();
    // Start indices of the portions that differ from the last table. They are collected first
    // because the last one sent must carry the closing flag, and which one that is depends on the
    // comparison. If nothing differs, nothing is sent and the status is 0.
    std::vector<int> kept;
    for (int first = 0; first < n; first += kPortion) {
        const int count = std::min(kPortion, n - first);
        if (!cached || !std::equal(target.begin() + first, target.begin() + first + count, cache.begin() + first))
            kept.push_back(first);
    }
    necLog().print("mSetLUT channel=%d,count=%d\n", channel, n);
    const int total = channel == 0 ? n : 3 * n;
    int status = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int first = kept[k];
        // The final portion may be shorter: with 20 entries the starts are 0, 8 and 16, and the
        // last one holds 4.
        const int count = std::min(kPortion, n - first);
        status = NECDTINTF_Set1DTargetGammaTablePortionByColor(handle, target.data() + first, count, colour, first,
                                                               k + 1 == kept.size() ? 1 : 0);
        if (status != 0) break;
        // Progress counts across all three colours: with 1024 entries, the first portion of colour
        // 2 reports 1024 + 8 = 1032 of 3072.
        necProgressCell().report(n * (colour - 1) + first + kPortion, total);
    }
    cache = std::move(target);
    return status;
}

// Sends portions prepared by the caller without resampling, scaling or looking at the cache. It
// stops at the first failure and returns that status.
int UUPluginMonitor_NEC_LCD::mSetLUTEx(const std::vector<NecLutPortion>& portions)
{
    necLog().print("mSetLUTEx chunks count=%d\n", int(portions.size()));
    const int total = int(portions.size());
    int status = 0;
    for (int k = 0; k < total; ++k) {
        const NecLutPortion& p = portions[std::size_t(k)];
        necProgressCell().report(k + 1, total);
        // The portion's channel counts from 0 while the library's colours count from 1. Only the
        // last portion carries the closing flag.
        status = NECDTINTF_Set1DTargetGammaTablePortionByColor(handle, p.values, p.count, p.channel + 1, p.first,
                                                               k + 1 == total ? 1 : 0);
        if (status != 0) {
            necLog().print("error=%d\n", status);
            break;
        }
        necWait(200);
    }
    // The longer wait follows only when every portion went through; an empty list or a failure
    // returns without it.
    if (status == 0 && total > 0) necWait(2000);
    return status;
}

// The video table is optional, the monitor table is not: without one the call ends with an error
// before the display's table settings are touched.
int UUPluginMonitor_NEC_LCD::mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut)
{
    logToFile(kDebugLog, "NEC set video LUT call\n");
    necLog().print("NEC mSetLUTs\n");
    int status = 0;
    if (videoLut) {
        necLog().print("mSetLUTs: mSetVideoLUT\n");
        status = mSetVideoLUT(videoLut);
    }
    if (!monitorLut) return reportError(monitorError::nilMonitorLut);
    necLog().print("mSetLUTs: mSetMonitorLUT\n");
    // Has to precede the table writes; the matching lutWrite of 1 below ends the sequence.
    sendVcpList({{necVcp::lutWrite, 3}, {necVcp::lutMode, 6}});
    if (monitorLut->channels == 1) {
        status = mSetLUT(monitorLut, 0);
    } else if (monitorLut->channels == 3) {
        for (int c = 1; c <= 3; ++c)
            if ((status = mSetLUT(monitorLut, c)) != 0) break;
    }
    // Also reached when a channel failed, so lutWrite does not stay at 3. The two waits add 3.5
    // seconds to every call, which the caller's thread spends here.
    necWait(2500);
    sendVcpList({{necVcp::lutWrite, 1}});
    necWait(1000);
    return status;
}

int UUPluginMonitor_NEC_LCD::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                                          LUTRecord**, std::int16_t mode)
{
    necLog().print("NEC mCalcSetLUTs\n");
    logToFile(kDebugLog, "NEC mCalcSetLUTs\n");
    if (mode != 0) necLog().print("ISWHITE=%d\n", int(mode));
    // Only the graphics card's table is calculated and set here; the monitor's table goes through
    // mSetMonitorLUTs.
    if (const int status = calcCalibratedVideoLut(channels, calibration, videoLut); status != 0) return status;
    mSetVideoLUT(*videoLut);
    return 0;
}

void UUPluginMonitor_NEC_LCD::storeCalibrationPoints(const ToneCurve& curve)
{
    // Copies no more points than the record has room for; surplus points of a longer curve are
    // dropped.
    const int points = std::clamp<int>(curve.pointCount, 0, kCurveSetGreyPoints);
    storedRecord.curves.greyCount = std::int16_t(points);
    std::copy_n(curve.pointX, points, storedRecord.curves.greyIn);
    std::copy_n(curve.pointY, points, storedRecord.curves.greyOut);
}

int UUPluginMonitor_NEC_LCD::rebuildCalibrationCurve()
{
    // Built apart and moved in only when finished, so on failure the previous curve stays in
    // place. The move frees the old curve, and pointers taken from it earlier are then dangling.
    auto curve = std::make_unique<ToneCurve>();
    std::int16_t status = 0;
    curve->init(0, 1.0f, 256, 255, &status);
    if (status != 0) return -108;
    // The record is outside data: its count must not walk past its points.
    const int points = std::clamp<int>(storedRecord.curves.greyCount, 0, kCurveSetGreyPoints);
    curve->pointCount = std::int16_t(points);
    std::copy_n(storedRecord.curves.greyIn, points, curve->pointX);
    std::copy_n(storedRecord.curves.greyOut, points, curve->pointY);
    curve->build();
    calibrationCurve = std::move(curve);
    return 0;
}

int UUPluginMonitor_NEC_LCD::rebuildChannelCurves()
{
    // One count applies to all three channels. If a later channel fails, the earlier ones have
    // already been replaced.
    const int points = std::clamp<int>(storedRecord.curves.channelCount, 0, kCurveSetChannelPoints);
    for (int c = 0; c < 3; ++c) {
        auto curve = std::make_unique<ToneCurve>();
        std::int16_t status = 0;
        curve->init(0, -1.0f, 256, 255, &status);
        if (status != 0) return -108;
        curve->pointCount = std::int16_t(points);
        std::copy_n(storedRecord.curves.channelIn[c], points, curve->pointX);
        std::copy_n(storedRecord.curves.channelOut[c], points, curve->pointY);
        curve->build();
        channelCurves[c] = std::move(curve);
    }
    return 0;
}

int UUPluginMonitor_NEC_LCD::mSetMonitorLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** monitorLut)
{
    necLog().print("NEC mSetMonitorLUTs\n");
    if (!connected) return monitorError::dontHaveEizo;
    if (!calibration) return monitorError::calibrationLutIsNil;
    if (!channels || !channels[0]) return monitorError::redLutIsNil;
    if (!channels[1]) return monitorError::greenLutIsNil;
    if (!channels[2]) return monitorError::blueLutIsNil;
    if (!monitorLut) return kUUERR_nilPtr;
    // Store first, rebuild later: setCurrentValues passes this object's own curves in, and the
    // rebuild frees them. All that is needed from calibration and channels must be in storedRecord
    // by then.
    storeCalibrationPoints(*calibration);
    necLog().print("NEC create the 3 rgb curves\n");
    for (int c = 0; c < 3; ++c) {
        const ToneCurve& curve = *channels[c];
        const int points = std::clamp<int>(curve.pointCount, 0, kCurveSetChannelPoints);
        // The record has a single count for the three channels, set again on each pass, so the
        // curves need equal numbers of points.
        storedRecord.curves.channelCount = std::int16_t(points);
        storedRecord.curves.channelGamma[c] = -1.0f;
        // Output values are multiplied by yMax / 100: with a yMax of 255, an output of 40 is
        // stored as 102.
        const float scale = curve.yMax / 100.0f;
        for (int i = 0; i < points; ++i) {
            storedRecord.curves.channelIn[c][i] = curve.pointX[i];
            storedRecord.curves.channelOut[c][i] = curve.pointY[i] * scale;
        }
    }
    if (rebuildCalibrationCurve() != 0 || rebuildChannelCurves() != 0) return -108;
    // From here on only the rebuilt curves may be used; the channels and calibration arguments may
    // point to objects the rebuild has just freed.
    ToneCurve* const rebuilt[3] = {channelCurves[0].get(), channelCurves[1].get(), channelCurves[2].get()};
    // The monitor LUT spans 0-65535 as the card's does; mSetLUT scales it to the display's maximum.
    if (const int status = calcCalibratedVideoLut(rebuilt, calibrationCurve.get(), monitorLut); status != 0)
        return status == kUUERR_memFull ? -108 : status;
    // No video table is passed, so the graphics card's table stays as it is.
    return mSetLUTs(nullptr, *monitorLut);
}

int UUPluginMonitor_NEC_LCD::mSetMonitorLUT(ToneCurve* calibration, LUTRecord** monitorLut)
{
    necLog().print("NEC mSetMonitorLUT\n");
    if (!connected) return monitorError::dontHaveEizo;
    if (!calibration) return monitorError::calibrationLutIsNil;
    // Copied before the member is replaced, because setCurrentValues passes calibrationCurve
    // itself; replacing it first would destroy the source.
    auto copy = std::make_unique<ToneCurve>();
    calibration->copyTo(*copy);
    calibrationCurve = std::move(copy);
    storeCalibrationPoints(*calibrationCurve);
    // The curve has been stored by now, so a missing table costs only the write to the display and
    // counts as success.
    if (!monitorLut || !*monitorLut) {
        kErrors.warn("mSetMonitorLUT with null monitorLUT");
        return 0;
    }
    // Writes the caller's table as it stands; the calibration curve is stored but not applied to
    // it here.
    return mSetLUT(*monitorLut, 0);
}

// ---- settings ------------------------------------------------------------------------------

int UUPluginMonitor_NEC_LCD::getCurrentValues(DisplayControlRecord* record)
{
    if (!record) return kUUERR_nilPtr;
    // Reads the display rather than repeating remembered values, and updates the members along
    // with the record.
    brightnessCurrent = readBrightnessVCP();
    std::int32_t x = 0, y = 0, unused = 0;
    NECDTINTF_GetVCP(handle, necVcp::whiteX, &x, &unused);
    NECDTINTF_GetVCP(handle, necVcp::whiteY, &y, &unused);
    necLog().print("getWhite VCP x=%d y=%d m =\n", x, y);
    float X = 0, Y = 0, Z = 0, r = 0, g = 0, b = 0;
    // A white the display reports as y = 0 has no colour to convert.
    if (y > 0) {
        // Back from thousandths to x and y, with luminance fixed at 100, so the gains describe the
        // colour of the white and not its brightness.
        xyY2XYZ(float(x) / 1000, float(y) / 1000, 100.0f, &X, &Y, &Z);
        convertPercentTriple2(X, Y, Z, &r, &g, &b);
    }
    const float rgb[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        // Percent becomes tenths of a percent, on the scale of 1000 set below: 95.5 gives 955.
        // When the white's y is 0, all three gains come out as 0.
        gains[c].current = truncated(10.0 * rgb[c]);
        gains[c].minimum = 0;
        gains[c].maximum = 1000;
    }
    contrastCurrent = contrastMaximum = 0;
    record->plugin[0] = std::uint32_t(brightnessCurrent);
    record->plugin[1] = std::uint32_t(contrastCurrent);
    for (int c = 0; c < 3; ++c) record->plugin[2 + c] = std::uint32_t(gains[c].current);
    // Built up from bits: with brightness, gains and tables all available it is 1 + 0x40 + 0x100 +
    // 0x2C = 0x16D.
    std::uint32_t capability = 1;
    if (brightnessSettable) capability += 0x40;
    if (gainsSettable) capability += 0x100;
    if (lutState) capability += 0x2C;
    record->plugin[5] = capability;
    if (calibrationCurve) {
        const int points = std::clamp<int>(calibrationCurve->pointCount, 0, kCurveSetGreyPoints);
        record->curves.greyCount = std::int16_t(points);
        std::copy_n(calibrationCurve->pointX, points, record->curves.greyIn);
        std::copy_n(calibrationCurve->pointY, points, record->curves.greyOut);
    }
    // The three curves are reported only as a set, with the first channel's point count for all of
    // them.
    if (channelCurves[0] && channelCurves[1] && channelCurves[2]) {
        const int points = std::clamp<int>(channelCurves[0]->pointCount, 0, kCurveSetChannelPoints);
        record->curves.channelCount = std::int16_t(points);
        for (int c = 0; c < 3; ++c) {
            std::copy_n(channelCurves[c]->pointX, points, record->curves.channelIn[c]);
            std::copy_n(channelCurves[c]->pointY, points, record->curves.channelOut[c]);
        }
    }
    return 0;
}

int UUPluginMonitor_NEC_LCD::getCurrentNormValues(float rgb[3], float* brightness, float*)
{
    // A maximum of 0 yields 0 instead of a division by zero. The contrast argument is unnamed and
    // left untouched.
    if (gainsSettable && rgb)
        for (int c = 0; c < 3; ++c) rgb[c] = gains[c].maximum ? float(gains[c].current) / float(gains[c].maximum) : 0.0f;
    if (brightnessSettable && brightness)
        *brightness = brightnessMaximum ? float(brightnessCurrent) / float(brightnessMaximum) : 0.0f;
    return 0;
}

int UUPluginMonitor_NEC_LCD::setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut)
{
    if (!record) return kUUERR_nilPtr;
    // A gain of 0 stands for "not set" and is replaced by the maximum. This changes the caller's
    // record as well as the copy taken next.
    for (int c = 0; c < 3; ++c)
        if (record->plugin[2 + c] == 0) record->plugin[2 + c] = std::uint32_t(gains[c].maximum);
    storedRecord = *record;
    if (brightnessSettable) {
        brightnessCurrent = int(storedRecord.plugin[0]);
        setBrightnessVCP(brightnessCurrent);
    }
    if (gainsSettable) {
        for (int c = 0; c < 3; ++c) gains[c].current = int(storedRecord.plugin[2 + c]);
        int x = 0, y = 0;
        // The gains go to the display as the white point they produce, not as gain values.
        whiteOfGains(float(gains[0].current), float(gains[1].current), float(gains[2].current), x, y);
        setWhiteVCP(x, y);
    }
    // Without a table pointer only brightness and white are applied; the curves in the record are
    // stored but not rebuilt.
    if (!monitorLut) return 0;
    if (const int status = rebuildCalibrationCurve(); status != 0) return status;
    const std::uint32_t flags = storedRecord.plugin[6];
    // Chooses the table form: three channel tables by default, the single one if the flags rule
    // out three or the instance is not initialised, and none, still with status 0, if the single
    // one is ruled out too.
    if ((flags & kLutFlagDontUseRGBLuts) || !initialised) {
        if (flags & kLutFlagDontUseSingleLut) return 0;
        return mSetMonitorLUT(calibrationCurve.get(), monitorLut);
    }
    if (const int status = rebuildChannelCurves(); status != 0) return status;
    // Set after the rebuild, because rebuildChannelCurves creates new objects and would lose a
    // gamma assigned earlier.
    for (int c = 0; c < 3; ++c) channelCurves[c]->gamma = storedRecord.curves.channelGamma[c];
    ToneCurve* const channels[3] = {channelCurves[0].get(), channelCurves[1].get(), channelCurves[2].get()};
    return mSetMonitorLUTs(channels, calibrationCurve.get(), monitorLut);
}

int UUPluginMonitor_NEC_LCD::mCalibrationStart(std::int16_t)
{
    // Undoes what earlier adjustments wrote into these words, so each calibration starts from the
    // state mConnect left.
    std::copy(savedRecordWords.begin(), savedRecordWords.end(), storedRecord.plugin);
    necLog().print("mCalibrationStart brightness=%d\n", brightnessCalibrationStart);
    brightnessCurrent = brightnessCalibrationStart;
    setBrightnessVCP(brightnessCurrent);
    return 0;
}

int UUPluginMonitor_NEC_LCD::setBrightnessStart()
{
    if (brightnessSettable) {
        setBrightnessVCP(brightnessCurrent);
        storedRecord.plugin[0] = std::uint32_t(brightnessCurrent);
    }
    return 0;
}

int UUPluginMonitor_NEC_LCD::incBrightness(float stepPercent)
{
    if (!brightnessSettable) return 0;
    double b = (double(stepPercent) / 100.0 + 1.0) * brightnessCurrent;
    // Kept between 0 and the brightness calibration started from, which a step up cannot exceed.
    b = std::max(0.0, std::min(b, double(brightnessCalibrationStart)));
    // From 50, a step of 1 percent gives 50.5 and truncates to 50; the rule below then makes it
    // 51. Without it, small steps would repeat forever at the same value.
    int value = truncated(b);
    // A small step up still moves the brightness.
    if (stepPercent > 0 && value == brightnessCurrent) value = std::min(value + 1, brightnessMaximum);
    brightnessCurrent = value;
    storedRecord.plugin[0] = std::uint32_t(value);
    setBrightnessVCP(value);
    return 0;
}

int UUPluginMonitor_NEC_LCD::setRGBStart()
{
    if (gainsSettable) setGainsVCP(gains[0].start, gains[1].start, gains[2].start);
    return 0;
}

// Moves the white towards the ratios r, g, b while changing luminance by the factor f. Depending
// on f and the present brightness, the change is made with the gains alone or with the brightness
// as well.
int UUPluginMonitor_NEC_LCD::incRGB(float r, float g, float b, float f)
{
    if (!gainsSettable) return 0;
    const double Gr = gains[0].upper, Gg = gains[1].upper, Gb = gains[2].upper;
    const double tr = std::max(0.0, Gr * r), tg = std::max(0.0, Gg * g), tb = std::max(0.0, Gb * b);
    const double top = std::max({tr, tg, tb});
    double R = 0, G = 0, B = 0;
    if (f == 0) {
        // All targets 0: there is no white to aim at; nothing changes.
        if (!(top > 0)) return 0;
        // Scales so that the largest target lands on red's limit and the ratios survive. With
        // limits of 255 and ratios 0.5, 0.45, 0.4, s is 2 and the gains become 255, 229 and 204.
        const double s = Gr / top;
        R = s * tr, G = s * tg, B = s * tb;
    } else if (brightnessMaximum > 0 && double(brightnessCurrent) / brightnessMaximum * 100 < 20) {
        if (!(top > 0)) return 0;
        const double s1 = std::clamp(Gr / top, 0.9, 1.1);
        // Softens the factor and holds it within 0.9 to 1.1: f = 0.8 gives about 0.957, while f =
        // 0.5 gives about 0.879 and is raised to 0.9. The smaller of the two scales is used.
        const double s2 = std::clamp(1 - (1 - std::pow(double(f), 0.4)) * 0.5, 0.9, 1.1);
        const double s = std::min(s1, s2);
        R = s * tr, G = s * tg, B = s * tb;
    } else {
        const double peak = std::max({100.0 * r, 100.0 * g, 100.0 * b});
        if (!(peak > 0)) return 0;
        // Here the brightness carries the factor. 60 x 1.01 truncates to 60, so an increase is
        // forced to 61, as in incBrightness.
        int next = truncated(brightnessCurrent * double(f));
        if (f > 1 && next == brightnessCurrent) ++next;
        const double H = brightnessCurrent == 0 ? std::min(100.0, 100 * std::pow(double(f), 0.4)) : 100.0;
        // Brings the strongest ratio to full gain, so normally no luminance is given away in the
        // gains: ratios 0.8, 0.8, 0.4 become 1, 1 and 0.5 of each limit.
        const double k = H / peak;
        R = std::max(0.0, k * r * Gr), G = std::max(0.0, k * g * Gg), B = std::max(0.0, k * b * Gb);
        if (brightnessSettable) {
            brightnessCurrent = std::max(std::min(next, brightnessCalibrationStart), brightnessMinimum);
            setBrightnessVCP(brightnessCurrent);
        }
    }
    // Whole numbers within 0 and the channel's limit, which must not be negative for the clamp to
    // be valid.
    gains[0].current = truncated(std::clamp(R, 0.0, Gr));
    gains[1].current = truncated(std::clamp(G, 0.0, Gg));
    gains[2].current = truncated(std::clamp(B, 0.0, Gb));
    int x = 0, y = 0;
    whiteOfGains(float(gains[0].current), float(gains[1].current), float(gains[2].current), x, y);
    setWhiteVCP(x, y);
    necWait(200);
    return 0;
}

int UUPluginMonitor_NEC_LCD::currentRGB(float rgb[3])
{
    // Relative to upper, the scale incRGB works in, whereas getCurrentNormValues divides by
    // maximum.
    if (gainsSettable && rgb)
        for (int c = 0; c < 3; ++c) rgb[c] = gains[c].upper ? float(gains[c].current) / float(gains[c].upper) : 0.0f;
    return 0;
}

int UUPluginMonitor_NEC_LCD::endRGB(float rgb[3], float* brightness, float* contrast)
{
    if (!gainsSettable) return 0;
    currentRGB(rgb);
    // Relative to the brightness calibration started from, not to the display's maximum: 90 after
    // a start at 100 reports 0.9.
    if (brightness)
        *brightness = brightnessCalibrationStart ? float(brightnessCurrent) / float(brightnessCalibrationStart) : 0.0f;
    if (contrast) *contrast = 0.0f;
    return 0;
}

int UUPluginMonitor_NEC_LCD::useDDC(std::uint8_t flag)
{
    useDDCFlag = flag;
    return 0;
}

// ---- hooks ---------------------------------------------------------------------------------

void UUPluginMonitor_NEC_LCD::INIT_callback(int displayID, int displayNumber, int, float)
{
    UUPluginMonitor_NEC_LCD* p = getCurrentNEC();
    if (!p) return;
    logToFile("QA.log", "INIT_callback\n");
    // Has to come before the reset of the video table, which uses this index to address the
    // display.
    if (p->monitorParams) p->monitorParams->displayIndex = displayID;
    p->index = displayNumber;
    setEnginePatchLayout({57, 0, 56, 57, 58, 58});
    if (p->monitorParams) {
        const int id = p->monitorParams->displayIndex;
        necLog().print("NEC clearVideoLut: ID=%d\n", id);
        logToFile("QA.log", "clearVideoLut, ID=%d\n", id);
        // A linear table in the graphics card leaves the tone response to the monitor's own table,
        // which is written below.
        resetVideoLUTToLinear(id);
    }
    p->setNativePrimaries();
    p->sendVcpList({{necVcp::lutWrite, 1}});
    std::int32_t result = 0;
    NECDTINTF_SetVCP(p->handle, necVcp::calibrationMode, 1, &result);
    // The table built here has 16-bit words, so a display maximum above 65535 could not be held in
    // it.
    if (p->lutCount > 0 && p->lutMaximum > 0 && p->lutMaximum <= 65535) {
        // Made with the display's own entry count and maximum, so mSetLUT neither resamples nor
        // rescales it. The entries follow a 2.2 power curve: with 1024 entries and a maximum of
        // 1023, entry 511 is 0.5 to the power 2.2 times 1023, or 222, and the last entry is
        // exactly 1023.
        LUTRecord* lut = allocLUTRecord(3, p->lutCount, 2, std::uint32_t(p->lutMaximum));
        if (lut) {
            std::uint16_t* words = lut->words();
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < p->lutCount; ++i)
                    words[std::size_t(c) * std::size_t(p->lutCount) + std::size_t(i)] =
                        std::uint16_t(std::pow(double(i + 1) / p->lutCount, 2.2) * p->lutMaximum);
            // Takes several seconds because of the waits in mSetLUTs; the record is only needed
            // during the call and is freed right after.
            p->mSetLUTs(nullptr, lut);
            freeLUTRecord(lut);
        }
    }
    p->initialised = 1;
}

void UUPluginMonitor_NEC_LCD::CALIBRATION_COMPLETED_callback(LUTRecord* videoLut, int)
{
    UUPluginMonitor_NEC_LCD* p = getCurrentNEC();
    if (!calibratorExists() || !p) return;
    logToFile("QA.log", "CALIBRATION_COMPLETED_callback\n");
    necLog().print("CALIBRATION_COMPLETED_callback videoLut=%p, current=%p\n", static_cast<void*>(videoLut),
                   static_cast<void*>(p));
    // Fewer than three channels are refused because the loop below reads one entry from each of
    // three.
    if (!videoLut || !videoLut->data || videoLut->entries <= 0 || videoLut->channels < 3) return;
    for (int c = 0; c < 3; ++c) p->lastVideoLutEntries[c] = std::int32_t(lutEntry(*videoLut, c, videoLut->entries - 1));
    // The data is copied because the caller keeps its record. The new copy is allocated before the
    // old one is freed, so if memory runs out the previous copy remains.
    LUTRecord* copy = allocLUTRecord(videoLut->channels, videoLut->entries, videoLut->entrySize, videoLut->reserved);
    if (!copy) return;
    std::copy_n(static_cast<const std::uint8_t*>(videoLut->data),
                std::size_t(videoLut->channels) * std::size_t(videoLut->entries) * std::size_t(videoLut->entrySize),
                static_cast<std::uint8_t*>(copy->data));
    freeLUTRecord(p->videoLutCopy);
    // Owned by the instance from here on and freed by releaseLibrary or by the next completed
    // calibration.
    p->videoLutCopy = copy;
}

void UUPluginMonitor_NEC_LCD::APPLY_GAMMA_callback(int, float gamma)
{
    // Only logs the gamma; no table is changed here.
    logToFile("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", double(gamma));
}

} // namespace orvane
