/*
 * Drives an Eizo display through the EM_ calls and keeps a software copy of its state. Connecting
 * finds a device, puts it into a colour mode with RGB tables, then reads brightness, gains and
 * table ranges. Calibration afterwards steps brightness and gains, and turns tone curves into
 * tables for the graphics card, the monitor or both. Current values live twice, in the gain and
 * brightness members and in the words of the control record, so a change has to reach both. The
 * device queries depend on the colour mode in force, so they come after the mode is chosen.
 */
#include "plugins/monitors/eizo/EizoMonitor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/ToneCurve.h"
#include "plugins/monitors/GenericMonitors.h"

namespace orvane {

namespace {

constexpr double kImplementationVersion = 1.1;
// Indexes for word(). The three gains occupy consecutive words, so red, green and blue are reached
// as kFirstGainWord + 0, 1 and 2.
constexpr int kBrightnessWord = 232;
constexpr int kFirstGainWord = 234;
constexpr int kCapabilityWord = 237;
constexpr int kLutFlagsWord = 238;
// Flags the plug-in always puts into the LUT-flags word besides its LUTs'.
constexpr std::uint32_t kLutFlagsFixed = 0x40 | 0x80;
constexpr std::uint32_t kLutFlagGainsInMonitor = 0x100;

// The one instance that createEizoLCD hands out again on later calls. The pointer is cleared by
// the destructor of the object it names.
std::atomic<UUPluginMonitor_Eizo_LCD*> theCurrent{nullptr};

// The fall-back modes, tried in turn when the chosen one offers no RGB LUTs.
constexpr int kFallbackModes[] = {7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009};

// A card table entry: clamped and rounded half up.
std::uint16_t videoEntry(double value)
{
    // NaN has to go before the clamp, because converting it to an integer is undefined; infinities
    // become 0 here too, not 65535. The top value stays in 16 bits: 65535 + 0.5 floors back to
    // 65535.
    if (!std::isfinite(value)) return 0;
    return std::uint16_t(std::floor(std::clamp(value, 0.0, 65535.0) + 0.5));
}

// A monitor table entry: nothing for values not above 0, rounded half up,
// never past the monitor's maximum.
std::uint16_t monitorEntry(double value, int lutMax)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(value > 0.0)) return 0;
    // The cap to lutMax comes after rounding, so rounding cannot step over it: with lutMax 1023,
    // 1023.7 rounds to 1024 and is stored as 1023.
    const double rounded = std::floor(std::min(value, 65535.0) + 0.5);
    return std::uint16_t(std::min(rounded, double(std::max(0, lutMax))));
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A ratio that stays a number when the denominator is no maximum.
float ratio(int value, int maximum) { return maximum > 0 ? float(value) / float(maximum) : 1.0f; }

// The grey curve of a curve record: its points and outputs.
void recordGreyCurve(CurveSet& set, const ToneCurve& curve)
{
    // Points beyond the record's capacity are dropped. Slots past n keep what an earlier, longer
    // curve left there, so readers must stop at greyCount.
    const int n = std::clamp<int>(curve.pointCount, 0, kCurveSetGreyPoints);
    set.greyCount = std::int16_t(n);
    for (int i = 0; i < n; ++i) {
        set.greyIn[i] = curve.pointX[i];
        set.greyOut[i] = curve.pointY[i];
    }
}

// The reverse of recordGreyCurve. The count is clamped again, since the set may come from a
// caller's record and not from recordGreyCurve.
void restoreGreyCurve(ToneCurve& curve, const CurveSet& set)
{
    const int n = std::clamp<int>(set.greyCount, 0, kCurveSetGreyPoints);
    curve.pointCount = std::int16_t(n);
    curve.gamma = -1.0f;
    for (int i = 0; i < n; ++i) {
        curve.pointX[i] = set.greyIn[i];
        curve.pointY[i] = set.greyOut[i];
    }
    // Must come last, once count, gamma and points are all in place.
    curve.build();
}

} // namespace

const myLogger& eizoMonitorLog()
{
    // Built on the first call and shared by all later ones; the language makes that first
    // construction thread-safe.
    static const myLogger channel(myLoggerSettings{"Eizo_LCD", "", true, "", 0});
    return channel;
}

UUPluginMonitor_Eizo_LCD* currentEizoMonitor() { return theCurrent.load(); }
void setCurrentEizoMonitor(UUPluginMonitor_Eizo_LCD* monitor) { theCurrent.store(monitor); }

// The non-zero argument makes init skip the base class's init and set only this class's name and
// version.
UUPluginMonitor_Eizo_LCD::UUPluginMonitor_Eizo_LCD() { init(1); }

UUPluginMonitor_Eizo_LCD::~UUPluginMonitor_Eizo_LCD()
{
    // compare_exchange_strong overwrites its first argument when the comparison fails, so it needs
    // a local copy of this. The registered pointer is cleared only if it still names this object;
    // destroying some other instance leaves it alone.
    UUPluginMonitor_Eizo_LCD* self = this;
    theCurrent.compare_exchange_strong(self, nullptr);
    freeLUTRecord(savedVideoLUT);
}

// With keepBase 0 the base init runs first, so the name and version set below replace whatever it
// left. The result is the base's status, or 0 when it was skipped.
int UUPluginMonitor_Eizo_LCD::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginMonitor::init(0) : 0;
    setClassName("UUPluginMonitor_Eizo_LCD");
    implementationVersion = kImplementationVersion;
    return r;
}

// Forgets the device and destroys the curve objects before the base resets. Until the next
// successful connect, setCurrentValues and the monitor table methods answer dontHaveEizo.
int UUPluginMonitor_Eizo_LCD::reset(std::int16_t keep)
{
    device = 0;
    connected = false;
    calibrationCurve.reset();
    for (auto& curve : channelCurves) curve.reset();
    return UUPluginMonitor::reset(keep);
}

UUPlugin_Common* UUPluginMonitor_Eizo_LCD::create() { return new UUPluginMonitor_Eizo_LCD; }

int UUPluginMonitor_Eizo_LCD::mInitFeatures()
{
    setFeature(monitorFeature::lcd);
    setFeature(monitorFeature::threeVideoLuts);
    setFeature(monitorFeature::gains);
    setFeature(monitorFeature::canSetBrightness);
    if (tracing()) dumpFeatures(1);
    return 0;
}

// Not a passive query: it runs the connect sequence again, which looks the device up anew and may
// switch the monitor's colour mode. The probing flag ends that sequence before brightness, gains
// and tables are touched.
bool UUPluginMonitor_Eizo_LCD::isConnected()
{
    probing = 1;
    mConnect();
    probing = 0;
    return connected;
}

void UUPluginMonitor_Eizo_LCD::initErrorText(std::string* text, std::int16_t* code)
{
    if (text)
        *text = "Eizo initialization failed.\n Check the USB connection and select again\n or continue as LCD "
                "Brightness/Gains monitor.";
    if (code) *code = -1;
}

int UUPluginMonitor_Eizo_LCD::getInfo() { return fillInfoFromExecutable(); }

// ---- connecting ------------------------------------------------------------------

int UUPluginMonitor_Eizo_LCD::mConnect()
{
    const myLogger& log = eizoMonitorLog();
    log.print("mConnect\n");
    log.print("Connecting...\n");
    const int status = connectSequence();
    traceLine("Eizo Monitor is connected\n");
    return status;
}

// Returns 0 on success, 1 when the model, the device library or the colour mode is refused, and an
// error code otherwise. The connected flag goes up only after a colour mode has been settled, or
// when the monitor has no colour mode support to settle.
int UUPluginMonitor_Eizo_LCD::connectSequence()
{
    const myLogger& log = eizoMonitorLog();
    if (!monitorParams) return reportError(kUUERR_nilPtr);
    // A connect that fails leaves the plug-in not connected, whatever it was.
    connected = false;
    // Both copies start out equal. displayNameText keeps the full name for the checks below, while
    // modelName later loses its display number.
    copyText(displayNameText, monitorParams->displayName);
    copyText(modelName, monitorParams->displayName);
    // The trailing space ties the match to this exact model: "CG210 1" is refused, a longer number
    // such as "CG2100 1" is not.
    if (std::strstr(displayNameText, "CG210 ")) {
        log.print("no longer supposrting CG210\n");
        return 1;
    }
    if (!initEizoDevices(log)) {
        log.print("failed ...initEizoDevices\n");
        log.print("Eizo not connected...\n");
        logToFile("eizo.log", "initEizoDevices:%s\n", " failed");
        return 1;
    }

    log.print("Devices connected...\n");
    device = 0;
    int index = monitorParams->displayIndex;
    EizoHandle handle = EM_EnumMonitors(index);
    // When nothing answers at the display's own index, the first monitor is tried. Display index 2
    // with a single Eizo attached ends up with index 0.
    if (!handle && index != 0) {
        index = 0;
        handle = EM_EnumMonitors(0);
    }
    if (handle) {
        serial.clear();
        product.clear();
        int size = 0;
        // The reported size is checked before it is used for an allocation. The buffer has one
        // zeroed byte more than the size passed to the library, so the text is terminated even
        // when all of it is filled.
        if (EM_GetSerialSize(handle, &size) == 0 && size > 0 && size < 4096) {
            std::vector<char> text(std::size_t(size) + 1, '\0');
            if (EM_GetSerial(handle, text.data(), size) == 0) serial = text.data();
        }
        if (EM_GetProductSize(handle, &size) == 0 && size > 0 && size < 4096) {
            std::vector<char> text(std::size_t(size) + 1, '\0');
            if (EM_GetProduct(handle, text.data(), size) == 0) product = text.data();
        }
        const char* name = displayNameText;
        // Acceptance rests on the display's name, not on the product text just read. The prefixes
        // must begin the name, but "Eizo" may stand anywhere in it.
        const bool accepted = startsWith(name, "CG") || startsWith(name, "CE") || startsWith(name, "CS") ||
                              startsWith(name, "CX") || startsWith(name, "ENC") || std::strstr(name, "Eizo");
        if (accepted) {
            // Stores the index that really answered, which after the fallback to 0 differs from
            // displayIndex.
            monitorParams->deviceIndex = index;
            device = handle;
        }
    }
    // "CG2730 1": the display's number goes.
    const std::size_t length = std::strlen(modelName);
    // Has to happen before chooseColourMode, which compares modelName with "CG277" exactly and
    // looks the model up by it. For "CG2730 1" the length is 8, so the blank at position 6 becomes
    // the terminator.
    if (length >= 2 && modelName[length - 2] == ' ') modelName[length - 2] = '\0';
    log.print("name:%s\n", modelName);
    logToFile("eizo.log", "name:%s\n", modelName);

    // Still 0 either because no monitor was enumerated or because its name was not accepted.
    if (!device) {
        const int status = reportError(kUUERR_notFound);
        logToFile("eizo.log", "No Eizo found :%s\n", "failed");
        log.print("No Eizo found\n");
        return status;
    }

    if (EM_SupportsMonitorType(device)) {
        int type = 0;
        EM_GetMonitorType(device, &type);
    }
    // Remains -1 when the monitor cannot report its input; a mode can then still be chosen by the
    // rules that ignore the input.
    int input = -1;
    if (EM_SupportsInputSource(device)) {
        if (EM_GetInputSource(device, &input) != 0) {
            log.print("Error, getting EIZO input source\n");
            return reportError(kUUERR_notFound);
        }
        switch (input) {
        case eizoInput::dvi1: log.print("EIZO on DVI1\n"); break;
        case eizoInput::dvi2: log.print("EIZO on DVI2\n"); break;
        case eizoInput::hdmi: log.print("EIZO on HDMI\n"); break;
        case eizoInput::hdmi2: log.print("EIZO on HDMI2\n"); break;
        default: break;
        }
    }

    if (EM_SupportsColorMode(device) && chooseColourMode(input) != 0) {
        log.print("Error setting Color Mode giving up\n");
        log.print("Error with Eizo initialization\n");
        return 1;
    }
    connected = true;
    // A probe only needs the connected flag. The steps below would overwrite the values held in
    // memory and the monitor's 3D table.
    if (probing) return 0;

    if (EM_SupportsColorMatrixForCurrentColorMode(device))
        log.print("Monitor supports color matrix in current color mode\n");
    else
        log.print("Error, monitor doesn't support color matrix in current color mode\n");

    // These steps ask what the current colour mode supports, so they must stay behind
    // chooseColourMode.
    readBrightness();
    readGains();
    downloadIdentity3DLut();
    if (const int curves = makeCurves(); curves != 0) return curves;
    readLutFlags();
    // A snapshot of the plugin entries once the monitor has been read. getMonitorValues reports it
    // and mCalibrationStart puts it back.
    std::copy(control.plugin, control.plugin + 8, backup);
    mInitFeatures();
    return 0;
}

// Chooses in layers, each overriding the one before: the first fitting mode the monitor lists, a
// fixed mode for one model, then a configured index. If the result cannot be set or has no RGB
// tables, the fallback list is tried. Returns 0 once a mode with RGB tables is in force, 1
// otherwise.
int UUPluginMonitor_Eizo_LCD::chooseColourMode(int input)
{
    const myLogger& log = eizoMonitorLog();
    // The first available mode, in the monitor's own order, that fits the input.
    int mode = 0;
    const char* line = nullptr;
    for (int i = 0; i < kEizoColourModeSlots && !mode; ++i) {
        int m = 0;
        if (EM_EnumAvailableColorMode(device, i, &m) != 0) continue;
        // The first two cases fit whatever the input is; the others need a matching pair of input
        // and mode. On DVI1 with cgcal2 listed before cgcal1, the first is passed over by the
        // final continue and the second is taken.
        if (m == eizoMode::cal) line = "EIZO setting to CAL mode\n";
        else if (m == 1009) line = "EIZO on DisplayPort, setting to EM_CM_MODE9 mode\n";
        else if (input == eizoInput::dvi1 && m == eizoMode::cgcal1) line = "EIZO on DVI1, setting to CGCAL1 mode\n";
        else if (input == eizoInput::dvi2 && m == eizoMode::cgcal2) line = "EIZO on DVI2, setting to CGCAL2 mode\n";
        else if (input == eizoInput::displayPort && m == eizoMode::cgcal2)
            line = "EIZO on DisplayPort, setting to CGCAL2 mode\n";
        else if (input == eizoInput::displayPort && m == eizoMode::cgcal1)
            line = "EIZO on DisplayPort, setting to CGCAL1 mode\n";
        else if (input == eizoInput::displayPort && m == eizoMode::cgcal3)
            line = "EIZO on DisplayPort, setting to CGCAL3 mode\n";
        else if (input == eizoInput::displayPort2 && m == eizoMode::cgcal3)
            line = "EIZO on DisplayPort2, setting to CGCAL3 mode\n";
        else if (input == eizoInput::hdmi && m == eizoMode::cgcal3) line = "EIZO on HDMI, setting to CGCAL3 mode\n";
        else if (input == eizoInput::hdmi2 && m == eizoMode::cgcal3) line = "EIZO on HDMI2, setting to CGCAL3 mode\n";
        else continue;
        mode = m;
    }
    // Logged before the overrides below, so the line tells what the scan found and not necessarily
    // the mode that gets set.
    if (line) log.print("%s", line);
    if (std::strcmp(modelName, "CG277") == 0) mode = 1010;
    // -1 stands for not looked up yet, as createEizoLCD leaves it. A match is kept in the member,
    // so a later connect uses it without searching again.
    if (colourModeIndex == -1)
        if (const std::optional<DDCParamsEntry> entry = findQuickDDCParamsMatch(modelName))
            colourModeIndex = entry->colourMode;
    // Index 3 gives mode 1003. An index outside 1 to 10 leaves the earlier choice standing.
    if (colourModeIndex >= 1 && colourModeIndex <= 10) mode = 1000 + colourModeIndex;

    // Mode 0 means nothing was chosen; it is not sent, and the fallbacks get their turn.
    bool set = mode != 0 && EM_SetColorMode(device, mode) == 0;
    // Table support can only be asked for the mode in force, so the mode is set first and judged
    // afterwards. The same order holds for each fallback below.
    if (set && !EM_SupportsRGBLUTForCurrentColorMode(device)) {
        log.print("Refuse this mode:%d because RGB lut is not supported\n", mode);
        set = false;
    }
    for (const int fallback : kFallbackModes) {
        if (set) break;
        log.print("Trying calibration mode %d\n", fallback);
        set = EM_SetColorMode(device, fallback) == 0 && EM_SupportsRGBLUTForCurrentColorMode(device);
        if (set) log.print("success in setting mode\n");
    }
    // No mode to calibrate in: not connected, and the caller hears it.
    return set ? 0 : 1;
}

// Without brightness support nothing is changed, and the members keep their earlier values.
void UUPluginMonitor_Eizo_LCD::readBrightness()
{
    const myLogger& log = eizoMonitorLog();
    if (!EM_SupportsBrightness(device)) {
        log.print("EIZO monitor does not support brightness\n");
        return;
    }
    int minimum = 0, maximum = 0, current = 0;
    EM_GetBrightnessRange(device, &minimum, &maximum);
    brightness.minimum = minimum;
    // Full brightness is the starting point: setBrightnessStart returns to it, and both
    // incBrightness and incRGB use it as their ceiling.
    brightness.maximum = brightness.maximumCopy = brightness.start = maximum;
    EM_GetBrightness(device, &current);
    brightness.current = current;
    word(kBrightnessWord) = std::uint32_t(current);
    log.print("EIZO brightness cur = %d, min=%d max=%d\n", current, minimum, maximum);
    logToFile("eizo.log", "EIZO brightness = %d\n", current);
}

// Takes the range and the current values of all three gains. A channel that cannot be read keeps
// its previous value in both the member and the control word.
void UUPluginMonitor_Eizo_LCD::readGains()
{
    const myLogger& log = eizoMonitorLog();
    if (!EM_SupportsGainForCurrentColorMode(device)) {
        log.print("EIZO monitor does not support gains\n");
        return;
    }
    int minimum = 0, maximum = 0;
    if (EM_GetGainRange(device, &minimum, &maximum) != 0) log.print("Error getting gain range\n");
    // The reported range is narrowed to 0 to 512, so a maximum of 1023 would be kept as 512.
    minimum = std::max(0, minimum);
    maximum = std::min(512, maximum);
    for (Gain& g : gains) {
        g.minimum = minimum;
        // maximum divides in getCurrentNormValues and computeChannelEnds, limit scales in incRGB
        // and divides in currentRGB, and start is what setRGBStart sends. Here they all begin
        // equal.
        g.maximum = g.start = g.limit = maximum;
    }
    static const char* const kErrors[] = {"Error getting red gain\n", "Error getting green gain\n",
                                          "Error getting blue gain\n"};
    bool blueRead = false;
    for (int c = 0; c < 3; ++c) {
        int value = 0;
        if (EM_GetGain(device, c, &value) != 0) {
            log.print("%s", kErrors[c]);
            continue;
        }
        gains[c].current = value;
        word(kFirstGainWord + c) = std::uint32_t(value);
        // Reached only when the read succeeded, so the flag ends up true exactly when blue, the
        // last channel, was read.
        blueRead = c == 2;
    }
    if (blueRead) {
        log.print("EIZO red gain = %d\n", gains[0].current);
        log.print("EIZO green gain = %d\n", gains[1].current);
        log.print("EIZO blue gain = %d\n", gains[2].current);
    }
}

// Loads a 3D table that maps each grid colour to itself, so that this stage passes colours through
// and correction is left to the one-dimensional tables.
void UUPluginMonitor_Eizo_LCD::downloadIdentity3DLut()
{
    const myLogger& log = eizoMonitorLog();
    if (!EM_Supports3DLUTForCurrentColorMode(device)) {
        log.print("EIZO monitor does not support 3D Luts\n");
        return;
    }
    // One slot longer than the grid and filled with the end mark beforehand, so the count below
    // stops properly even if the library writes no end mark itself.
    std::uint8_t grid[kEizo3DLutSize + 1];
    std::fill(std::begin(grid), std::end(grid), kEizoGridEnd);
    EM_Get3DLUTGridPoints(device, grid);
    int n = 0;
    while (n < kEizo3DLutSize && grid[n] != kEizoGridEnd) ++n;
    constexpr int kSize = kEizo3DLutSize;
    // The table has the full cube's size however many grid points are reported; entries outside
    // the n reported points stay 0.
    std::vector<std::uint16_t> table(std::size_t(kSize) * kSize * kSize * 3, 0);
    // Red outermost, blue innermost; grid positions past the list stay as they are.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                std::uint16_t* entry = &table[(std::size_t(r) * kSize * kSize + std::size_t(g) * kSize + std::size_t(b)) * 3];
                // Multiplying by 257 spreads 8 bits evenly over 16: 0 stays 0, 128 becomes 32896
                // and 255 becomes 65535.
                entry[0] = std::uint16_t(grid[r] * 257);
                entry[1] = std::uint16_t(grid[g] * 257);
                entry[2] = std::uint16_t(grid[b] * 257);
            }
    log.print("EIZO supports 3DLUT, downloading identity LUT\n");
    EM_Set3DLUT(device, table.data());
    EM_Save(device, 1);
}

// Creates the four curve objects that setCurrentValues later fills from a stored record; that
// method refuses to build tables without them. Each full connect replaces the earlier objects. The
// first init that fails ends the work with its status.
int UUPluginMonitor_Eizo_LCD::makeCurves()
{
    std::int16_t status = 0;
    calibrationCurve = std::make_unique<ToneCurve>();
    calibrationCurve->init(0, 1.0f, kEizoLutEntries, 255, &status);
    if (status != 0) return status;
    for (auto& curve : channelCurves) {
        curve = std::make_unique<ToneCurve>();
        curve->init(0, -1.0f, kEizoLutEntries, 255, &status);
        if (status != 0) return status;
    }
    return 0;
}

// Finds out which tables the current mode offers and condenses that into the LUT-flags word, which
// mCalcSetLUTs and setCurrentValues consult to choose a route.
void UUPluginMonitor_Eizo_LCD::readLutFlags()
{
    const myLogger& log = eizoMonitorLog();
    lutEntries = kEizoLutEntries;
    gainsInMonitor = true;
    int minimum = 0, maximum = 0;
    if (EM_SupportsLUTForCurrentColorMode(device)) {
        log.print("EIZO monitor supports single LUT\n");
        if (EM_GetLUTDataRange(device, &minimum, &maximum) != 0) log.print("Error getting LUT data range\n");
        lutMax = maximum;
        hasLut = true;
    } else {
        log.print("EIZO monitor does not support single Lut\n");
        hasLut = false;
    }
    if (EM_SupportsRGBLUTForCurrentColorMode(device)) {
        log.print("EIZO monitor supports RGBLUT Mode\n");
        if (EM_GetRGBLUTDataRange(device, &minimum, &maximum) == 0)
            log.print("EIZO RGB Luts min, max = %d, %d\n", minimum, maximum);
        else
            log.print("Error getting RGB  LUT data range\n");
        // When both kinds of table are supported this replaces the single table's maximum, so
        // entries are scaled for the RGB tables.
        lutMax = maximum;
        hasRGBLuts = true;
    } else {
        log.print("EIZO monitor does not support RGB Luts\n");
        hasRGBLuts = false;
    }
    word(kCapabilityWord) = 489;
    // A plain assignment, so bits from an earlier connect are dropped before the new ones are
    // gathered.
    word(kLutFlagsWord) = kLutFlagAlways;
    if (hasLut) {
        word(kLutFlagsWord) |= kLutFlagAlways | kLutFlagSingleLut;
        setFeature(monitorFeature::gammaTable);
    }
    if (hasRGBLuts) word(kLutFlagsWord) |= kLutFlagRGBLuts;
    applyDDCParams();
    // From here bits are only added, so whatever the word holds after applyDDCParams is kept.
    std::uint32_t& flags = word(kLutFlagsWord);
    flags |= kLutFlagsFixed;
    if (gainsInMonitor) flags |= kLutFlagGainsInMonitor;
    if (dontUseLut) flags |= kLutFlagDontUseSingleLut;
    if (dontUse3Lut) flags |= kLutFlagDontUseRGBLuts;
}

// ---- lookup tables -------------------------------------------------------------------

int UUPluginMonitor_Eizo_LCD::mGetLUT(LUTRecord** lut)
{
    if (!lut) return kUUERR_nilPtr;
    // The caller's old record is released and replaced, so *lut must be null or a valid record on
    // entry, not an uninitialised pointer.
    freeLUTRecord(*lut);
    *lut = allocLUTRecord(hasRGBLuts ? 3 : 1, kEizoLutEntries, 2, std::uint32_t(std::max(0, lutMax)));
    if (!*lut) return kUUERR_memFull;
    EizoResult status = 0;
    if (hasRGBLuts)
        for (int c = 0; c < 3; ++c) status = EM_GetRGBLUT(device, c, (*lut)->words() + c * kEizoLutEntries);
    else
        status = EM_GetLUT(device, (*lut)->words());
    return int(status);
}

// Sends one table to the monitor and saves it. A which of 0 means the single table; 1 to 3 mean
// red, green and blue of the RGB tables. Channels lie one after another in the record, so with 256
// entries blue (which 3) starts at word 512.
int UUPluginMonitor_Eizo_LCD::writeMonitorLUT(const LUTRecord* lut, int which)
{
    EizoResult status = 0;
    // The library gets only a pointer and no length, so the record must hold two-byte entries and
    // at least kEizoLutEntries of them.
    const bool whole = lut && lut->data && lut->entrySize == 2 && lut->entries >= kEizoLutEntries;
    if (which == 0 && whole && lut->channels >= 1) status = EM_SetLUT(device, lut->words());
    else if (which >= 1 && which <= 3 && whole && lut->channels >= which)
        status = EM_SetRGBLUT(device, which - 1, lut->words() + (which - 1) * lut->entries);
    else if (which >= 0 && which <= 3)
        return monitorError::nilMonitorLut; // a table too small would be read past its end
    EM_Save(device, 0);
    return int(status);
}

// Loads ready-made tables, the card's first and then the monitor's. Only a monitor record is
// required.
int UUPluginMonitor_Eizo_LCD::mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut)
{
    if (videoLut) {
        eizoMonitorLog().print("***Set Video LUT from mSetLUTs");
        mSetVideoLUT(videoLut);
    } else {
        // Traced only: the monitor's own table still goes in.
        reportError(monitorError::nilVideoLut);
    }
    if (!monitorLut) return reportError(monitorError::nilMonitorLut);
    // The channel count selects the target: one channel goes to the single table, three go to the
    // RGB tables. Other counts write nothing to the monitor and return 0.
    if (monitorLut->channels == 1) return writeMonitorLUT(monitorLut, 0);
    if (monitorLut->channels == 3)
        for (int which = 1; which <= 3; ++which)
            if (const int status = writeMonitorLUT(monitorLut, which); status != 0) return status;
    return 0;
}

// Decides where the correction is applied. Without DDC it all goes into the card. With usable RGB
// tables the monitor takes all of it and the card becomes linear. With only a usable single table
// the two share it. Otherwise the card takes it all again. Splitting it this way keeps a curve
// from being applied twice.
int UUPluginMonitor_Eizo_LCD::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                                           LUTRecord** monitorLut, std::int16_t)
{
    const myLogger& log = eizoMonitorLog();
    if (!channels || !channels[0]) return monitorError::redLutIsNil;
    if (!channels[1]) return monitorError::greenLutIsNil;
    if (!channels[2]) return monitorError::blueLutIsNil;
    if (!calibration) return monitorError::calibrationLutIsNil;
    if (!videoLut) return kUUERR_nilPtr;
    const std::uint32_t flags = word(kLutFlagsWord);
    log.print("-------mCalcSetLUTs: usedDDC=%d has3Luts=%d use3Luts=%d dontUse3Lut=%d hasLut=%d dontUseLut=%d\n",
              int(usedDDC), int(hasRGBLuts), int((flags & kLutFlagRGBLuts) != 0),
              int((flags & kLutFlagDontUseRGBLuts) != 0), int((flags & kLutFlagSingleLut) != 0),
              int((flags & kLutFlagDontUseSingleLut) != 0));
    // The earlier record is released here, so pointers the caller still holds into it become
    // invalid.
    freeLUTRecord(*videoLut);
    *videoLut = allocLUTRecord(3, kEizoLutEntries, 2, 65535);
    if (!*videoLut) return kUUERR_memFull;
    std::uint16_t* words = (*videoLut)->words();

    if (!usedDDC) {
        log.print("-------mCalcSetLUTs dont used DDC\n");
        if (const int status = calcCalibratedVideoLut(channels, calibration, videoLut); status != 0) return status;
        log.print("***No DDC, Set Video LUT\n");
        mSetVideoLUT(*videoLut);
        return 0;
    }
    // The flag bits alone are not enough: they may have come in with a record through
    // setCurrentValues, so what this monitor reported at connect is checked as well.
    if ((flags & kLutFlagRGBLuts) && hasRGBLuts && !(flags & kLutFlagDontUseRGBLuts)) {
        log.print("-------mCalcSetLUTs Use 3 Lut\n");
        // A straight ramp, with input 128 giving 32896. It takes any earlier correction out of the
        // card before the monitor's tables receive the full one.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kEizoLutEntries; ++i) words[c * kEizoLutEntries + i] = std::uint16_t(i * 257);
        log.print("***Set Linear Video LUT before Monitor LUts\n");
        mSetVideoLUT(*videoLut);
        return mSetMonitorLUTs(channels, calibration, monitorLut);
    }
    if ((flags & kLutFlagSingleLut) && hasLut && !(flags & kLutFlagDontUseSingleLut)) {
        // Channel outputs on the 0 to 255 scale are widened by 257: an output of 127.5 becomes
        // 32767.5 and is stored as 32768.
        log.print("-------mCalcSetLUTs Use 1 LUT\n");
        // The channels' balance stays in the card; the grey curve goes to the monitor.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kEizoLutEntries; ++i)
                words[c * kEizoLutEntries + i] = videoEntry(double(channels[c]->evaluate(float(i))) * 257.0);
        log.print("***dont't use DDC, Set Video LUT\n");
        mSetVideoLUT(*videoLut);
        return mSetMonitorLUT(calibration, monitorLut);
    }
    // No monitor table is usable or permitted, so channel and calibration curves are combined in
    // the card as in the case without DDC.
    if (const int status = calcCalibratedVideoLut(channels, calibration, videoLut); status != 0) return status;
    mSetVideoLUT(*videoLut);
    log.print("-------mCalcSetLUTs Default\n");
    return 0;
}

// Builds one table per channel by running each input through the channel's curve and the result
// through the calibration curve. The points of all curves also go into control.curves, from which
// setCurrentValues can rebuild them.
int UUPluginMonitor_Eizo_LCD::mSetMonitorLUTs(ToneCurve* const channels[3], ToneCurve* calibration,
                                              LUTRecord** monitorLut)
{
    if (!connected) return monitorError::dontHaveEizo;
    if (!calibration) return monitorError::calibrationLutIsNil;
    if (!channels || !channels[0]) return monitorError::redLutIsNil;
    if (!channels[1]) return monitorError::greenLutIsNil;
    if (!channels[2]) return monitorError::blueLutIsNil;
    CurveSet& set = control.curves;
    // The curves are recorded before the output pointer is checked, so a call with a null
    // monitorLut still updates the control record.
    recordGreyCurve(set, *calibration);
    for (int c = 0; c < 3; ++c) {
        const ToneCurve& curve = *channels[c];
        const int n = std::clamp<int>(curve.pointCount, 0, kCurveSetChannelPoints);
        // One count serves all three channels and the last one written stays, so the three curves
        // are expected to have equally many points.
        set.channelCount = std::int16_t(n);
        set.channelGamma[c] = -1.0f;
        for (int i = 0; i < n; ++i) {
            set.channelIn[c][i] = curve.pointX[i];
            // yHigh works as a percentage and is folded into the stored outputs: a point of 200
            // with yHigh 90 is kept as 180.
            set.channelOut[c][i] = curve.pointY[i] * curve.yHigh / 100.0f;
        }
    }
    if (!monitorLut) return monitorError::nilMonitorLut;
    freeLUTRecord(*monitorLut);
    *monitorLut = allocLUTRecord(3, kEizoLutEntries, 2, std::uint32_t(std::max(0, lutMax)));
    if (!*monitorLut) return kUUERR_memFull;
    std::uint16_t* words = (*monitorLut)->words();
    // Maps the curves' 0 to 255 scale onto the monitor's range. With lutMax 1023, an output of 51
    // gives 204.6 and is stored as 205.
    const double scale = double(lutMax) / 255.0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kEizoLutEntries; ++i) {
            // A channel curve may dip below zero; the calibration curve is only asked for inputs
            // from 0 up.
            const float x = std::max(0.0f, channels[c]->evaluate(float(i)));
            words[c * kEizoLutEntries + i] = monitorEntry(scale * double(calibration->evaluate(x)), lutMax);
        }
    // Stops at the first failure, with the channels before it already written.
    for (int which = 1; which <= 3; ++which)
        if (const int status = writeMonitorLUT(*monitorLut, which); status != 0) return status;
    return 0;
}

// Puts the calibration curve alone into the monitor. Only the grey part of control.curves is
// updated; the channel points there stay as they were.
int UUPluginMonitor_Eizo_LCD::mSetMonitorLUT(ToneCurve* calibration, LUTRecord** monitorLut)
{
    if (!connected) return monitorError::dontHaveEizo;
    if (!calibration) return monitorError::calibrationLutIsNil;
    recordGreyCurve(control.curves, *calibration);
    if (!monitorLut) return monitorError::nilMonitorLut;
    freeLUTRecord(*monitorLut);
    *monitorLut = allocLUTRecord(3, kEizoLutEntries, 2, std::uint32_t(std::max(0, lutMax)));
    if (!*monitorLut) return kUUERR_memFull;
    std::uint16_t* words = (*monitorLut)->words();
    const double scale = double(lutMax) / 255.0;
    for (int i = 0; i < kEizoLutEntries; ++i) {
        const std::uint16_t v = monitorEntry(scale * double(calibration->evaluate(float(i))), lutMax);
        // The same value goes into all three channels, so one record serves both kinds of table:
        // the single table reads the first channel, the RGB tables read each in turn.
        for (int c = 0; c < 3; ++c) words[c * kEizoLutEntries + i] = v;
    }
    if (!hasRGBLuts) return writeMonitorLUT(*monitorLut, 0);
    for (int which = 1; which <= 3; ++which)
        if (const int status = writeMonitorLUT(*monitorLut, which); status != 0) return status;
    return 0;
}

// ---- values -----------------------------------------------------------------------

int UUPluginMonitor_Eizo_LCD::getCurrentValues(DisplayControlRecord* record)
{
    // The save happens even when no record is passed in.
    EM_Save(device, 0);
    if (record) *record = control;
    return 0;
}

// Gives the present control record, but with the plugin entries as they were when the monitor was
// connected.
int UUPluginMonitor_Eizo_LCD::getMonitorValues(DisplayControlRecord* record)
{
    if (!record) return 0;
    *record = control;
    std::copy(backup, backup + 8, record->plugin);
    return 0;
}

// Values come out as fractions of their maximum: a gain of 128 with maximum 256 gives 0.5. Where
// no maximum is known, ratio answers 1. Each output pointer may be null.
int UUPluginMonitor_Eizo_LCD::getCurrentNormValues(float rgb[3], float* level, float* contrast)
{
    if (rgb)
        for (int c = 0; c < 3; ++c) rgb[c] = ratio(gains[c].current, gains[c].maximum);
    if (level) *level = ratio(brightness.current, brightness.maximum);
    // No contrast control: the display is always at its own contrast.
    if (contrast) *contrast = ratio(contrastCurrent, contrastMaximum);
    return 0;
}

int UUPluginMonitor_Eizo_LCD::endRGB(float rgb[3], float* level, float* contrast)
{
    return getCurrentNormValues(rgb, level, contrast);
}

// Takes the wanted gains from the control words, so the caller must have filled those first. The
// members are brought into line as each gain is sent.
int UUPluginMonitor_Eizo_LCD::setGainsInMonitor()
{
    EizoResult status = 0;
    for (int c = 0; c < 3; ++c) {
        gains[c].current = int(word(kFirstGainWord + c));
        status = EM_SetGain(device, c, gains[c].current);
    }
    computeChannelEnds();
    return int(status);
}

// Applies a stored record: brightness and gains first, then, if monitorLut is given, the tables
// rebuilt from the stored curve points. The whole control record is replaced by the caller's.
int UUPluginMonitor_Eizo_LCD::setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut)
{
    if (!connected) return monitorError::dontHaveEizo;
    if (!record) return kUUERR_nilPtr;
    // A gain of 0 is taken to mean full gain. The caller's own record is changed, not just the
    // copy kept here.
    for (int c = 0; c < 3; ++c)
        if (record->gain(c) == 0) record->gain(c) = std::uint32_t(std::max(0, gains[c].maximum));
    control = *record;
    // After the step above, a zero is left only when the gain has no positive maximum, as when
    // gains were not read. It returns before anything is sent to the monitor, though control has
    // already been replaced.
    for (int c = 0; c < 3; ++c)
        if (word(kFirstGainWord + c) == 0) return -1;
    brightness.current = int(word(kBrightnessWord));
    EizoResult status = EM_SetBrightness(device, brightness.current);
    if (const int gainStatus = setGainsInMonitor(); gainStatus != 0) status = EizoResult(gainStatus);
    // A null monitorLut limits the call to brightness and gains.
    if (!monitorLut) return int(status);

    if (!calibrationCurve || channelCurves[0] == nullptr) return monitorError::calibrationLutIsNil;
    const CurveSet& set = control.curves;
    restoreGreyCurve(*calibrationCurve, set);
    const std::uint32_t flags = word(kLutFlagsWord);
    // Without usable RGB tables the channel curves are left out and only the grey curve goes in,
    // unless the single table is ruled out as well.
    if ((flags & kLutFlagDontUseRGBLuts) || !hasRGBLuts) {
        if (flags & kLutFlagDontUseSingleLut) return int(status);
        return mSetMonitorLUT(calibrationCurve.get(), monitorLut);
    }
    // The count comes from the caller's record, so it is clamped before it indexes the arrays.
    const int n = std::clamp<int>(set.channelCount, 0, kCurveSetChannelPoints);
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *channelCurves[c];
        curve.gamma = set.channelGamma[c];
        curve.pointCount = std::int16_t(n);
        for (int i = 0; i < n; ++i) {
            curve.pointX[i] = set.channelIn[c][i];
            curve.pointY[i] = set.channelOut[c][i];
        }
        curve.build();
    }
    // set refers to control.curves, which mSetMonitorLUTs writes again. That does no harm because
    // the points were copied into the curve objects above.
    ToneCurve* const curves[3] = {channelCurves[0].get(), channelCurves[1].get(), channelCurves[2].get()};
    return mSetMonitorLUTs(curves, calibrationCurve.get(), monitorLut);
}

// The connect-time entries go back first; setBrightnessStart then writes the starting brightness,
// which has to be the later of the two.
int UUPluginMonitor_Eizo_LCD::mCalibrationStart(std::int16_t)
{
    std::copy(backup, backup + 8, control.plugin);
    return setBrightnessStart();
}

int UUPluginMonitor_Eizo_LCD::setBrightnessStart()
{
    EM_SetBrightness(device, brightness.start);
    int current = 0;
    // The value is read back and stored, so the member and the control word hold what the monitor
    // reports and not what was asked for.
    const EizoResult status = EM_GetBrightness(device, &current);
    brightness.current = current;
    word(kBrightnessWord) = std::uint32_t(current);
    return int(status);
}

// Changes brightness by a percentage of its current value, within 0 and the starting brightness: 5
// percent on 100 asks for 105, or stays at 100 if that is the start.
int UUPluginMonitor_Eizo_LCD::incBrightness(float stepPercent)
{
    double b = (double(stepPercent) / 100.0 + 1.0) * double(brightness.current);
    b = std::clamp(b, 0.0, double(std::max(0, brightness.start)));
    int value = int(b);
    // A step too small to move the integer brightness still moves it by one.
    if (stepPercent > 0 && value == brightness.current) value = int(std::min(double(brightness.maximum), b + 1.0));
    brightness.current = value;
    word(kBrightnessWord) = std::uint32_t(value);
    const EizoResult status = EM_SetBrightness(device, value);
    eizoMonitorLog().print("EIZO Brightness: %d\n", value);
    return int(status);
}

// Sets each gain to its starting value and keeps what the monitor reports back.
int UUPluginMonitor_Eizo_LCD::setRGBStart()
{
    EizoResult status = 0;
    for (int c = 0; c < 3; ++c) {
        EM_SetGain(device, c, gains[c].start);
        int current = 0;
        status = EM_GetGain(device, c, &current);
        gains[c].current = current;
        word(kFirstGainWord + c) = std::uint32_t(current);
    }
    computeChannelEnds();
    return int(status);
}

// Sets the gains in the proportions asked for, with the largest colour at its limit. For 1, 2 and
// 1.5 with limit 256 the scale is 0.5 and the gains become 128, 256 and 192. The factor adjusts
// overall light on top of that; 0 leaves brightness as it is.
int UUPluginMonitor_Eizo_LCD::incRGB(float red, float green, float blue, float factor)
{
    const myLogger& log = eizoMonitorLog();
    const float largest = std::max({red, green, blue});
    // No colour asked for at all: no scale to take, the gains stay.
    if (!(largest > 0.0f)) return 0;
    const double scale = 100.0 / (double(largest) * 100.0);
    const float asked[3] = {red, green, blue};
    double targets[3];
    for (int c = 0; c < 3; ++c) targets[c] = std::max(0.0, scale * double(asked[c]) * double(gains[c].limit));
    if (factor != 0.0f) {
        // Brightness is at its ceiling and cannot rise, so the factor goes to the gains. It is
        // capped so that the largest target does not pass red's limit, which keeps the proportions
        // intact.
        if (factor >= 1.0f && brightness.current >= brightness.start) {
            const double top = std::max({targets[0], targets[1], targets[2]});
            if (top > 0.0) {
                const double k = std::min(double(gains[0].limit) / top, double(factor));
                for (double& t : targets) t *= k;
            }
        } else {
            // Brightness 80 with factor 0.9 becomes 72. The minimum is applied last, so it wins if
            // the two bounds ever cross.
            double b = std::floor(double(brightness.current) * double(factor) + 0.5);
            b = std::max(std::min(b, double(brightness.start)), double(brightness.minimum));
            brightness.current = int(b);
            word(kBrightnessWord) = std::uint32_t(brightness.current);
            EM_SetBrightness(device, brightness.current);
            log.print("EIZO Brightness: %d\n", brightness.current);
        }
    }
    EizoResult status = 0;
    for (int c = 0; c < 3; ++c) {
        // Fractions are cut, not rounded: a target of 204.8 is sent as 204.
        gains[c].current = std::max(0, int(targets[c]));
        word(kFirstGainWord + c) = std::uint32_t(gains[c].current);
        status = EM_SetGain(device, c, gains[c].current);
    }
    computeChannelEnds();
    log.print("EIZO Gains: %d\t%d\t%d\n", gains[0].current, gains[1].current, gains[2].current);
    return int(status);
}

// Measures against limit, the value incRGB scales to, where getCurrentNormValues measures against
// maximum.
int UUPluginMonitor_Eizo_LCD::currentRGB(float rgb[3])
{
    if (rgb)
        for (int c = 0; c < 3; ++c) rgb[c] = ratio(gains[c].current, gains[c].limit);
    return 0;
}

// Nothing is sent here. The flag takes effect at the next mCalcSetLUTs, where 0 puts the whole
// correction into the card.
int UUPluginMonitor_Eizo_LCD::useDDC(std::uint8_t flag)
{
    usedDDC = flag;
    return 0;
}

int UUPluginMonitor_Eizo_LCD::setDDCControlPath(const char* path)
{
    copyText(ddcParamsPath, path);
    return 0;
}

int UUPluginMonitor_Eizo_LCD::factoryReset(int) { return kUUERR_notImplemented; }

int UUPluginMonitor_Eizo_LCD::hardwareRequest(int argument)
{
    return argument ? reportError(monitorError::deviceError) : 0;
}

// Expresses each gain as a 16-bit channel end. A gain of 128 with maximum 256 gives 32767.5, cut
// to 32767; without a maximum the end is 65535. The methods that change the gains call it
// afterwards to keep the ends in step.
void UUPluginMonitor_Eizo_LCD::computeChannelEnds()
{
    std::uint16_t* ends[3] = {&redEnd, &greenEnd, &blueEnd};
    for (int c = 0; c < 3; ++c) {
        const double v = gains[c].maximum > 0 ? double(gains[c].current) / gains[c].maximum * 65535.0 : 65535.0;
        *ends[c] = std::uint16_t(std::clamp(int(v), 0, 65535));
    }
    eizoMonitorLog().print("RedEnd=%d GreenEnd=%d BlueEnd=%d\n", redEnd, greenEnd, blueEnd);
}

// ---- the instance -----------------------------------------------------------------

int createEizoLCD(UUPluginData* data)
{
    if (!data) return kUUERR_nilPtr;
    UUPluginMonitor_Eizo_LCD* monitor = currentEizoMonitor();
    // An existing instance is used again and just gets the new data attached, so its connection
    // state and colour mode choice carry over.
    if (monitor) {
        logToFile("Debug.log", "\n\n------------------------gCurrentEizo already set\n------------------\n\n");
    } else {
        monitor = new (std::nothrow) UUPluginMonitor_Eizo_LCD;
        if (!monitor) return kUUERR_invalidObject;
        keepImplementation(monitor);
        // Makes the first connect look up the configured colour mode for the model.
        monitor->colourModeIndex = -1;
        if (monitor->monitorParams) monitor->monitorParams->hardwareControl = 1;
        setCurrentEizoMonitor(monitor);
    }
    const int status = monitor->attachData(data);
    // Set again after attachData, so that the mark is on whichever monitorParams is in place from
    // then on.
    if (monitor->monitorParams) monitor->monitorParams->hardwareControl = 1;
    return status;
}

} // namespace orvane
