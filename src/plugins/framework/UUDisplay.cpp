/*
 * Binds one attached display to its identity, geometry, folders and stored record. selectDisplay
 * drives the rest: it measures the display, has buildFolders derive the paths, loads the Settings
 * record and lays the user's overrides over the measured values. setDpi and setPixelSize change
 * the record, save it and apply the overrides again. The results of a run come from OVD3.txt in
 * the target folder, which readDataFile parses and refreshRecord merges into the record.
 * setDataFolder has to come before selectDisplay, because buildFolders leaves the paths alone
 * while the data folder is empty.
 */
#include "plugins/framework/UUDisplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "colour/UUProfile.h"
#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "plugins/framework/detail/FileBytes.h"

namespace orvane {

namespace {

constexpr std::size_t kDataFileLines = 32;
constexpr std::size_t kDataFileLineLength = 512;

// A folder name read from or given for the identity file: one plain name,
// so that no text can place a display's files outside the data folder.
bool isPlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Control characters are refused too: a "\r" inside a name would end the first line of the
    // identity file early.
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7f; });
}

std::string withSeparator(std::string folder)
{
    // An empty folder stays empty instead of becoming "/", which lets buildFolders recognise a
    // data folder that was never set.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool makeFolder(const std::string& folder)
{
    std::error_code error;
    // A folder that already exists is no error here, so this can run on each selection.
    std::filesystem::create_directories(fileSystemName(folder.c_str()), error);
    return !error;
}

// "%lf" after a key: the number at the start of the rest, "C" notation.
bool readNumberAfter(const std::string& line, const char* key, double& out)
{
    // The result tells whether the key matched, not whether a number followed. With a matching key
    // and an unreadable number, out keeps its value and the caller still stops trying other keys.
    if (line.compare(0, std::strlen(key), key) != 0) return false;
    const char* at = line.c_str() + std::strlen(key);
    while (*at == ' ' || *at == '\t') ++at;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    if (*at == '+') ++at;
    double value = 0;
    const auto [end, error] = std::from_chars(at, line.c_str() + line.size(), value);
    // std::from_chars also reads "inf" and "nan"; the isfinite test keeps them out of the record.
    if (error == std::errc() && end != at && std::isfinite(value)) out = value;
    return true;
}

} // namespace

std::uint32_t displayIdentity(const std::string& deviceId)
{
    std::int64_t sum = 0;
    for (int k = 0; k < 128; ++k) {
        // Bytes past the end count as 0 and bytes from 128 up count as negative. For "AB" the sum
        // is 65 * 128 + 66 * 127 = 16702. A negative sum wraps to a large unsigned value on
        // return.
        const std::int64_t c = k < int(deviceId.size()) ? std::int64_t(static_cast<signed char>(deviceId[std::size_t(k)])) : 0;
        sum += c * (128 - k);
    }
    return std::uint32_t(sum);
}

UUDisplay_Common::UUDisplay_Common() { init(1); }

int UUDisplay_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUDisplay_Common");
    return r;
}

UUDisplay::UUDisplay() { init(1); }

UUDisplay::~UUDisplay() = default;

std::int32_t UUDisplay::displayID() { return displayIndex; }

std::uint32_t UUDisplay::displayIDHash() { return identity; }

int UUDisplay::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUDisplay_Common::init(0) : 0;
    setClassName("UUDisplay");
    useMaxLuminance = 1;
    luminance = 120.0;
    illuminantIndex = 6;
    record = UUDisplayRecord{};
    serialOverride.clear();
    std::fill(std::begin(rect), std::end(rect), 0.0);
    std::fill(std::begin(defaultRect), std::end(defaultRect), 0.0);
    displayIndex = 0;
    dpi[0] = dpi[1] = defaultDpi[0] = defaultDpi[1] = 72.0;
    // Fresh worlds replace the old ones, so nothing is built after init and transformColors
    // reports an error until some world is.
    for (auto& world : worlds) world = std::make_unique<UUColorWorld>();
    worldKind = 1;
    selectedIndex = 0;
    selected = 0;
    return r;
}

int UUDisplay::reset(std::int16_t)
{
    // Destroys the world objects themselves; this is why transformColors tests the pointer before
    // it looks at built.
    for (auto& world : worlds) world.reset();
    selected = 0;
    return 0;
}

void UUDisplay::applyOverrides()
{
    // Needs defaultDpi and defaultRect to hold the measured values already, because an override of
    // 0 falls back to them.
    for (int i = 0; i < 2; ++i) dpi[i] = record.dpiOverride[i] > 0 ? record.dpiOverride[i] : defaultDpi[i];
    // rect: top, left, bottom, right
    rect[3] = record.sizeOverride[0] > 0 ? rect[1] + record.sizeOverride[0] : defaultRect[3];
    // Only the right and bottom edges move. With left 1920, measured right 3840 and a width
    // override of 1280, the right edge becomes 3200; a width of 0 brings back 3840.
    rect[2] = record.sizeOverride[1] > 0 ? rect[0] + record.sizeOverride[1] : defaultRect[2];
}

int UUDisplay::setDpi(double x, double y)
{
    const double before[2] = {dpi[0], dpi[1]};
    // Zero, negative and NaN values all fail the comparison and are stored as 0, meaning measured.
    record.dpiOverride[0] = x > 0 ? x : 0;
    record.dpiOverride[1] = y > 0 ? y : 0;
    saveRecord();
    applyOverrides();
    return before[0] != dpi[0] || before[1] != dpi[1] ? 1 : 0;
}

int UUDisplay::setPixelSize(std::int32_t width, std::int32_t height)
{
    const double before[4] = {rect[0], rect[1], rect[2], rect[3]};
    record.sizeOverride[0] = std::max(width, 0);
    record.sizeOverride[1] = std::max(height, 0);
    saveRecord();
    applyOverrides();
    // Compares the rectangle in use, so storing an override equal to the measured size returns 0.
    return std::equal(before, before + 4, rect) ? 0 : 1;
}

int UUDisplay::renameDisplay(const char* name)
{
    const std::string folderName = name ? name : "";
    if (!isPlainFolderName(folderName)) {
        reportError(kUUERR_invalidName);
        return kUUERR_invalidName;
    }
    const std::string identityFile = withSeparator(dataFolder) + std::to_string(identity) + ".txt";
    // The identity file has to be written before buildFolders runs below, since buildFolders reads
    // the folder name back from it and would otherwise return to the old name.
    if (!writeTextFile(identityFile, folderName + "\r" + displayName + "\r")) return kUUERR_fileNotOpen;
    const std::string renamed = withSeparator(dataFolder) + folderName;
    // An existing folder of the new name is never replaced; the display then simply uses that one.
    if (!displayFolder.empty() && fileExists(displayFolder) && !fileExists(renamed)) {
        std::error_code error;
        std::filesystem::path from = fileSystemName(displayFolder.c_str());
        // displayFolder ends in "/", which gives the path an empty file name; the parent path is
        // the same folder without the slash.
        if (from.filename().empty()) from = from.parent_path();
        std::filesystem::rename(from, fileSystemName(renamed.c_str()), error);
    }
    displayFolderName = folderName;
    return buildFolders();
}

int UUDisplay::setRecordText(const char* text)
{
    // The record is written to disk raw, so the whole field is cleared first to keep the tail of a
    // longer earlier text out of the file. Text beyond 285 characters is cut.
    std::memset(record.text, 0, sizeof record.text);
    std::snprintf(record.text, sizeof record.text, "%s", text ? text : "");
    return saveRecord();
}

std::string UUDisplay::resolveFile(const char* name)
{
    resolvedPath = joinPath(lookupFolder, name ? name : "");
    if (!name || !*name || !fileExists(resolvedPath)) resolvedPath.clear();
    return resolvedPath;
}

int UUDisplay::illuminantName(std::int32_t index, std::string& text)
{
    UUIlluminant illuminant;
    illuminant.select(index, 0);
    // An index that selects nothing still yields usable text and status 0, so buildFolders can
    // form a target name from it.
    if (!illuminant.current) {
        text = "Unknown";
        return 0;
    }
    return illuminant.name(text);
}

void UUDisplay::setDataFolder(const char* folder) { dataFolder = withSeparator(folder ? folder : ""); }
void UUDisplay::setFurtherText1(const char* text) { furtherText1 = text ? text : ""; }
void UUDisplay::setFurtherText2(const char* text) { furtherText2 = text ? text : ""; }
void UUDisplay::setLookupFolder(const char* folder) { lookupFolder = folder ? folder : ""; }

int UUDisplay::buildFolders()
{
    if (dataFolder.empty()) return 0;
    const std::string identityFile = dataFolder + std::to_string(identity) + ".txt";
    std::string text;
    if (detail::readFileBytes(identityFile, text)) {
        // Turns every line ending into "\r", so the first line comes out the same for "\r", "\n"
        // and "\r\n" files. Without a line ending the whole text is the name.
        std::replace(text.begin(), text.end(), '\n', '\r');
        const std::string first = text.substr(0, text.find('\r'));
        // A hand-edited identity file cannot move the folder out of the data folder.
        if (isPlainFolderName(first)) displayFolderName = first;
    }
    // A valid name from the identity file has already replaced displayFolderName at this point.
    // displayName serves only when that is empty, and "Display" when the choice is no plain folder
    // name.
    const std::string folder = !displayFolderName.empty() ? displayFolderName : displayName;
    displayFolder = dataFolder + (isPlainFolderName(folder) ? folder : std::string("Display")) + "/";
    makeFolder(displayFolder);
    std::string illuminant;
    illuminantName(illuminantIndex, illuminant);
    char target[128];
    const long width = std::lround(rect[3] - rect[1]), height = std::lround(rect[2] - rect[0]);
    // A luminance of 120 on a 1920 by 1080 rectangle gives "120_", the illuminant name, then
    // "_1920x1080/". The name is fixed from the values at this moment, so after changing one of
    // them buildFolders must run again before profilePath points to the matching folder.
    std::snprintf(target, sizeof target, "%s_%s_%ldx%ld/",
                  useMaxLuminance ? "Max" : std::to_string(std::lround(luminance)).c_str(), illuminant.c_str(), width,
                  height);
    targetFolder = displayFolder + target;
    makeFolder(targetFolder);
    settingsPath = displayFolder + "Settings";
    return 0;
}

int UUDisplay::saveRecord()
{
    // The path is empty until buildFolders has run with a data folder set.
    if (settingsPath.empty()) return kUUERR_fileNotOpen;
    const auto written = replaceFileAtomically(
        settingsPath, std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
    return written ? 0 : kUUERR_fileNotOpen;
}

int UUDisplay::loadRecord(UUDisplayRecord* into)
{
    UUDisplayRecord& target = into ? *into : record;
    // Cleared before the file is tried, so a missing file leaves zero overrides, which
    // applyOverrides treats as measured.
    target = UUDisplayRecord{};
    std::string bytes;
    if (settingsPath.empty() || !detail::readFileBytes(settingsPath, bytes)) {
        target.newRecord = 1;
        return kUUERR_notFound;
    }
    // A short file leaves the rest cleared; a longer one is read as far as the record goes.
    std::memcpy(static_cast<void*>(&target), bytes.data(), std::min(bytes.size(), sizeof target));
    return 0;
}

int UUDisplay::systemProfileName(std::string& path)
{
    path.clear();
    if (!selected) return kUUERR_invalidDisplay;
    char buffer[260] = {};
    const int status = lcms_GetSystemProfilePath(displayIndex, buffer);
    path = buffer;
    return status;
}

std::unique_ptr<UUProfile> UUDisplay::openSystemProfile()
{
    std::string path;
    if (systemProfileName(path) != 0) return nullptr;
    auto profile = std::make_unique<UUProfile>();
    profile->loadFile(path.c_str());
    return profile;
}

int UUDisplay::transformColors(std::uint16_t* colours, std::uint32_t count, std::int32_t kind, bool alternative)
{
    // Kinds 0, 1 and 3 map to worlds 1, 3 and 5, and alternative picks the one after: kind 1 with
    // alternative uses world 4. Any other kind stays at world 0, where alternative has no effect.
    int world = 0;
    if (kind == 0) world = 1;
    else if (kind == 1) world = 3;
    else if (kind == 3) world = 5;
    if (world && alternative) ++world;
    UUColorWorld* chosen = worlds[world].get();
    // World 0 also stands in for a chosen world that is missing or not built.
    if (!chosen || !chosen->built) chosen = worlds[0].get();
    if (!chosen || !chosen->built) return kUUERR_invalidColorWorld;
    return chosen->transform(colours, count);
}

int UUDisplay::transformColorsOfKind(std::uint16_t* colours, std::uint32_t count, std::int32_t kind)
{
    return transformColors(colours, count, kind, false);
}

int UUDisplay::transformColors(std::uint16_t* colours, std::uint32_t count)
{
    return transformColors(colours, count, worldKind, false);
}

int UUDisplay::readDataFile(const char* path, UUDisplayRecord& out, DisplayDataProcess* process)
{
    out = UUDisplayRecord{};
    if (process) *process = DisplayDataProcess::none;
    std::string text;
    if (!path || !detail::readFileBytes(path, text)) return kUUERR_notFound;
    DisplayDataProcess kind = DisplayDataProcess::none;
    // Held back until all lines are read, because the date's field depends on the Process line,
    // which may come later in the file.
    double date = 0;
    std::size_t start = 0;
    for (std::size_t n = 0; n < kDataFileLines && start < text.size(); ++n) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Only the kept text is cut to 511 characters; start moves on from the real line end, so
        // the rest of a long line is not read as a new one.
        const std::string line = text.substr(start, std::min(end - start, kDataFileLineLength - 1));
        start = end + 1;
        // Takes "\r\n" as one line break. The bounds test must stay first: after a last line
        // without an ending, start lies past the text.
        if (start < text.size() && text[end] == '\r' && text[start] == '\n') ++start;
        if (line.compare(0, 8, "Process:") == 0) {
            // Certify first: "Certify Profile" is a certification.
            if (line.find("Certify") != std::string::npos) kind = DisplayDataProcess::certify;
            else if (line.find("Profile") != std::string::npos) kind = DisplayDataProcess::profile;
            else if (line.find("Calibrate") != std::string::npos) kind = DisplayDataProcess::calibrate;
            continue;
        }
        readNumberAfter(line, "Date_Time:", date) || readNumberAfter(line, "Luminance:", out.luminance) ||
            readNumberAfter(line, "Max_Delta_E:", out.maximumDeltaE) ||
            readNumberAfter(line, "Avg_Delta_E:", out.averageDeltaE) ||
            readNumberAfter(line, "WhitePointx:", out.whitePoint[0]) ||
            readNumberAfter(line, "WhitePointy:", out.whitePoint[1]);
    }
    // Taken from the display's present setting; the file is not searched for an illuminant.
    out.illuminantIndex = illuminantIndex;
    if (kind == DisplayDataProcess::calibrate) out.calibrationDate = date;
    // A certification fills both dates here, but refreshRecord takes over only the certification
    // date.
    if (kind == DisplayDataProcess::profile || kind == DisplayDataProcess::certify) out.profileDate = date;
    if (kind == DisplayDataProcess::certify) out.certificationDate = date;
    if (process) *process = kind;
    return 0;
}

int UUDisplay::refreshRecord()
{
    UUDisplayRecord read{};
    DisplayDataProcess kind = DisplayDataProcess::none;
    // Results count only while the profile exists beside them. Otherwise the three dates are
    // cleared and the other stored values remain.
    if (fileExists(targetFolder + "Profile.icm") && readDataFile((targetFolder + "OVD3.txt").c_str(), read, &kind) == 0) {
        if (kind == DisplayDataProcess::certify) {
            record.certificationDate = read.certificationDate;
        } else if (kind == DisplayDataProcess::profile) {
            record.profileDate = read.profileDate;
            record.illuminantIndex = read.illuminantIndex;
            record.maximumDeltaE = read.maximumDeltaE;
            record.averageDeltaE = read.averageDeltaE;
        } else {
            record.calibrationDate = read.calibrationDate;
            // A calibration run leaves read.profileDate at 0, so both dates come from the
            // calibration: a Date_Time of 45000 sets each to 45000.
            record.profileDate = read.calibrationDate;
            record.luminance = read.luminance;
            record.maximumDeltaE = read.maximumDeltaE;
            record.averageDeltaE = read.averageDeltaE;
            record.illuminantIndex = read.illuminantIndex;
            record.whitePoint[0] = read.whitePoint[0];
            record.whitePoint[1] = read.whitePoint[1];
        }
    } else {
        record.calibrationDate = record.profileDate = record.certificationDate = 0;
    }
    return saveRecord();
}

int UUDisplay::selectDisplayByName(const char* name)
{
    if (!name) return kUUERR_invalidIndex;
    std::int32_t serial = 0, ddcci = 0;
    const std::int32_t hash = findDisplayByCleanName(name, &serial, &ddcci);
    for (const DisplayInfo& display : getDisplayList().displays()) {
        DisplayDevice adapter, monitor;
        // The device list is searched by identity rather than by name; the cast brings the
        // unsigned identity to the signed type of the looked-up hash.
        if (getDisplayDevice(display.index, adapter, monitor) && std::int32_t(displayIdentity(monitor.deviceId)) == hash)
            return selectDisplay(display.index);
    }
    // Index -1 deselects the display and returns kUUERR_invalidIndex.
    return selectDisplay(-1);
}

int UUDisplay::selectDisplay(std::int32_t index)
{
    // Cleared first and set again only after the device and its context were found, so each
    // failing return leaves the display unselected.
    selected = 0;
    std::fill(std::begin(rect), std::end(rect), 0.0);
    selectedIndex = index;
    if (index == -1) return kUUERR_invalidIndex;
    displayIndex = index;
    DisplayDevice adapter, monitor;
    if (!getDisplayDevice(index, adapter, monitor)) return kUUERR_invalidObject;
    identity = displayIdentity(monitor.deviceId);
    const std::unique_ptr<DisplayDC> dc = createDisplayDC(index);
    if (!dc) return kUUERR_invalidIndex;
    // Pixels per inch of the head's width; a display that does not know its
    // size keeps 72.
    const double dpiNow = monitor.mmWidth > 0 ? dc->head.width / (monitor.mmWidth / 25.4) : 72.0;
    dpi[0] = dpi[1] = dpiNow;
    char description[128] = {};
    std::int32_t serial = 0, ddcci = 0;
    if (getDisplayDeviceNames(index, description, &serial, &ddcci)) {
        char text[16];
        // Pads to at least eight digits: 1234 becomes "00001234", and 0 becomes "00000000", which
        // serialText shows as "Unknown".
        std::snprintf(text, sizeof text, "%08u", std::uint32_t(serial));
        serialNumber = text;
    } else {
        serialNumber.clear();
    }
    std::string name = description;
    // The name may become a folder name, which must not contain a slash. The number added below
    // starts at 1 and tells two displays of the same model apart.
    std::replace(name.begin(), name.end(), '/', '-');
    displayName = name + " " + std::to_string(index + 1);
    rect[0] = dc->head.y;
    rect[1] = dc->head.x;
    rect[2] = double(dc->head.y) + dc->head.height;
    rect[3] = double(dc->head.x) + dc->head.width;
    selected = 1;
    // The order from here on matters: loadRecord needs the settingsPath set by buildFolders, and
    // the measured values must be saved as defaults before applyOverrides changes dpi and rect.
    buildFolders();
    loadRecord(nullptr);
    std::copy(std::begin(dpi), std::end(dpi), defaultDpi);
    std::copy(std::begin(rect), std::end(rect), defaultRect);
    applyOverrides();
    return 0;
}

std::string UUDisplay::profilePath() { return targetFolder + "Profile.icm"; }

std::string UUDisplay::gamutCheckPath() { return targetFolder + "GamutCheck.icc"; }

std::string UUDisplay::serialText()
{
    // The override lasts until it is set to empty text or init runs; it is not part of the stored
    // record.
    if (!serialOverride.empty()) return serialOverride;
    if (serialNumber != "00000000") return serialNumber;
    return "Unknown";
}

void UUDisplay::setSerialOverride(const char* text) { serialOverride = text ? text : ""; }

} // namespace orvane
