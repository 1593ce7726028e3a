// The engine's display profile: building and installing it at the end of a
// calibration, and reading back what later runs need (description, date,
// creator, colorants, white, the private record, the settings block and the
// two lookup tables).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/ProfileMath.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

// Packs four characters with the first in the top byte, the way ICC signatures are written as
// numbers: "vcgt" gives 0x76636774. The array reference of five takes only literals of exactly
// four characters plus the terminator, so a shorter signature has to be padded with spaces, as in
// "pMC ".
constexpr std::uint32_t tag(const char (&s)[5])
{
    // Each character goes through uint8_t first, because a negative char would sign-extend and
    // overwrite the higher bytes.
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Guards theAlertHook, which one thread may replace while another raises an alert.
std::mutex theAlertMutex;
EngineAlertHook theAlertHook;

// Logs the alert before looking for a hook, so it leaves a trace even when no hook is set.
void raiseAlert(const EngineAlert& alert)
{
    logToFile("error.log", "%s: %s (%d)\n", alert.title.c_str(), alert.text.c_str(), alert.code);
    // The hook is copied under the lock and called after the lock is released. Calling it while
    // holding the mutex would deadlock if the hook itself called setEngineAlertHook.
    EngineAlertHook hook;
    {
        std::lock_guard hold(theAlertMutex);
        hook = theAlertHook;
    }
    if (hook) hook(alert);
}

// An empty folder gives the bare name. Otherwise exactly one slash separates the two: "/a" and
// "/a/" both give "/a/b" for the name "b".
std::string joinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Copies a finished profile to its destination, replacing it whole or not at all.
bool copyProfile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty source counts as a failure, so it can't replace a good profile at the destination.
    if (bytes.empty()) return false;
    return bool(replaceFileAtomically(to, bytes));
}

// Reads a tag in two calls: the first passes no buffer and only learns the size, the second fills
// a buffer of that size. Returns the reader's own code on failure and -1 for an empty tag.
std::int16_t readTagBytes(cmsHPROFILE profile, std::uint32_t signature, std::vector<std::uint8_t>& bytes)
{
    std::uint32_t size = 0;
    if (const int code = cmReadTag(profile, signature, &size, nullptr); code != 0) return std::int16_t(code);
    if (size == 0) return -1;
    bytes.assign(size, 0);
    // The size argument goes in as the room available and comes back as the bytes delivered, so a
    // copy is passed and the buffer is then cut to the smaller of the two.
    std::uint32_t room = size;
    if (const int code = cmReadTag(profile, signature, &room, bytes.data()); code != 0) return std::int16_t(code);
    bytes.resize(std::min(room, size));
    return 0;
}

// Reads two bytes in the machine's own order, with no swap. The memcpy is there because a position
// inside a tag need not be aligned for a 16-bit load.
std::uint16_t hostU16(const std::uint8_t* at)
{
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

std::uint32_t hostU32(const std::uint8_t* at)
{
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Assembles the value from single bytes, so the result is the same on a machine of either byte
// order.
std::uint32_t bigU32(const std::uint8_t* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

// Copies the values out because the structure returned by cmsReadTag belongs to the profile and
// goes away when it is closed. On false, `out` is left untouched, so callers clear it beforehand.
bool readXYZTag(cmsHPROFILE profile, cmsTagSignature signature, float out[3])
{
    if (!cmsIsTag(profile, signature)) return false;
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, signature));
    if (!xyz) return false;
    out[0] = float(xyz->X);
    out[1] = float(xyz->Y);
    out[2] = float(xyz->Z);
    return true;
}

// Inverts a row-by-row 3x3 matrix as adjugate over determinant, in double precision. For a
// diagonal of 2, 4, 5 the determinant is 40 and the first element is 20 / 40 = 0.5. All results
// are computed before the first is stored, so `out` may be the same array as `m`.
bool invert3(const float m[9], float out[9])
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A NaN or infinite element makes the determinant non-finite, and a nearly singular matrix
    // would give huge values; both are refused with `out` unchanged.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double r[9] = {e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                         c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    for (int k = 0; k < 9; ++k) out[k] = float(r[k] / det);
    return true;
}

} // namespace

// Replaces the hook for later alerts; an empty function turns the callback off. An alert that has
// already copied the old hook still calls that one.
void setEngineAlertHook(EngineAlertHook hook)
{
    std::lock_guard hold(theAlertMutex);
    theAlertHook = std::move(hook);
}

// --- tag readers ------------------------------------------------------------

std::int16_t parseLutTag(const std::uint8_t* data, std::uint32_t size, LUTRecord** record)
{
    // The fixed part takes 18 bytes: the count at 4, channels at 12, entries at 14, entry size at
    // 16, with the table right after it. The record is left alone until all the checks have
    // passed.
    if (!data || size < 18 || !record) return -1;
    const std::uint32_t count = hostU32(data + 4);
    const std::int32_t channels = hostU16(data + 12);
    const std::int32_t entries = hostU16(data + 14);
    const std::int32_t entrySize = hostU16(data + 16);
    myLogger log(myLoggerSettings{"Display_Calibrator", {}, true, {}, 0});
    log.print("LoadDisplaySettings vcgt count=%d, max=%d\n", int(std::int32_t(count)), int(count & 0xFFFF));
    if (entries == 0) return -1;
    // Only tables the writers make can be loaded; the rest of the data must be there.
    if (entrySize != 1 && entrySize != 2) return -1;
    // Computed in 64 bits because three 16-bit factors can overflow 32. Three channels of 256
    // two-byte entries need 18 + 1536 = 1554 bytes; a longer tag is accepted and its tail ignored.
    if (std::uint64_t(18) + std::uint64_t(channels) * std::uint64_t(entries) * std::uint64_t(entrySize) > size)
        return -1;
    // A count of zero is taken to mean the full 16-bit range.
    const std::uint32_t maximum = count == 0 ? 0xFFFFu : count;
    LUTRecord* r = *record;
    // An existing record is reused only if its shape matches and it holds 16-bit entries, so
    // `*record` must be null or a valid record on entry. Otherwise it is freed and the caller's
    // pointer cleared before the new allocation, so a failed one leaves null and not a dangling
    // pointer.
    if (!r || r->channels != channels || r->entries != entries || r->entrySize != 2) {
        freeLUTRecord(r);
        *record = nullptr;
        r = allocLUTRecord(channels, entries, 2, maximum);
        if (!r) return -108;
        *record = r;
    }
    r->reserved = maximum;
    auto* out = static_cast<std::uint16_t*>(r->data);
    const std::size_t n = std::size_t(channels) * std::size_t(entries);
    // Tables are always held as 16-bit values. Multiplying a byte by 257 repeats it in both
    // halves, so 0x80 becomes 0x8080 and 0xFF reaches the full 0xFFFF.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = entrySize == 1 ? std::uint16_t(data[18 + i] * 257) : hostU16(data + 18 + 2 * i);
    return 0;
}

// Decodes into a local buffer and copies to `out` only at the end, so a refused tag leaves the
// caller's settings unchanged. Missing or empty data gives -1, a wrong size gives 1.
std::int16_t parseMonitorSettingsTag(const std::uint8_t* data, std::uint32_t size, DisplayControlRecord* out)
{
    if (!data || !out) return -1;
    if (size == 0) return -1;
    // The size is fixed: 8 bytes before the record, 4 for the two counts, 231 * 4 = 924 for the
    // values and 64 for the plug-in make 1000.
    if (size != 1000) return 1;
    // The writer stores the curve part big-endian (two 16-bit counts, then
    // 231 32-bit values) and the plug-in's 64 bytes as they stand.
    unsigned char raw[sizeof(DisplayControlRecord)];
    std::memcpy(raw, data + 8, sizeof raw);
    for (int i = 0; i < 2; ++i) {
        const std::uint16_t v = std::uint16_t((raw[2 * i] << 8) | raw[2 * i + 1]);
        std::memcpy(raw + 2 * i, &v, 2);
    }
    // Starts past the two counts already converted and stops at the end of CurveSet, so the
    // plug-in's bytes are not reordered. Each value is read completely before it is written back
    // over the same four bytes.
    for (std::size_t at = 4; at < sizeof(CurveSet); at += 4) {
        const std::uint32_t v = bigU32(raw + at);
        std::memcpy(raw + at, &v, 4);
    }
    std::memcpy(out, raw, sizeof raw);
    return 0;
}

// Skips the first 8 bytes of the tag and parses the rest as text; a tag of exactly 8 bytes gives
// an empty text.
std::int16_t parseCalibrationTag(const std::uint8_t* data, std::uint32_t size, calibrationRecord* record)
{
    if (!data || !record || size < 8) return -1;
    // The tag need not end in a zero: the text is copied into one that does.
    const std::string text(reinterpret_cast<const char*>(data + 8), size - 8);
    // The length passed runs to the first zero byte, so padding after the text is not parsed.
    const int code = readCalibrationRecord(text.c_str(), std::int32_t(std::strlen(text.c_str())), *record);
    if (code != 0) debugOutput("error extracting data \n");
    return std::int16_t(code);
}

// Returns 0 only when the record was found, read and parsed. A missing tag gives the reader's
// code, an empty one -1, and a null profile never gives 0.
std::int16_t LoadCalibData(cmsHPROFILE profile, calibrationRecord* record)
{
    logToFile("BenQ.log", "LoadCalibData :%s\n", "in");
    // The size is asked for here as well as in readTagBytes, so that a missing tag and a failed
    // read are logged differently.
    std::uint32_t size = 0;
    if (const int code = cmReadTag(profile, tag("pQVL"), &size, nullptr); code != 0 || !profile) {
        debugOutput("did not find tag pQVL \n");
        return std::int16_t(code != 0 ? code : 1);
    }
    if (size == 0) return -1;
    std::vector<std::uint8_t> bytes;
    if (const std::int16_t code = readTagBytes(profile, tag("pQVL"), bytes); code != 0) {
        debugOutput("did not get element \n");
        return code;
    }
    return parseCalibrationTag(bytes.data(), std::uint32_t(bytes.size()), record);
}

// Loads the video table from 'vcgt' or the monitor table from 'mogt'. When the tag can't be read,
// the function returns before parsing and `*record` keeps whatever table it held.
std::int16_t loadLutTag(cmsHPROFILE profile, bool video, LUTRecord** record)
{
    std::vector<std::uint8_t> bytes;
    if (const std::int16_t code = readTagBytes(profile, video ? tag("vcgt") : tag("mogt"), bytes); code != 0)
        return code;
    return parseLutTag(bytes.data(), std::uint32_t(bytes.size()), record);
}

// Every read failure becomes -1, while a tag of the wrong size keeps the parser's 1.
std::int16_t loadMonitorSettingsTag(cmsHPROFILE profile, DisplayControlRecord* out)
{
    std::vector<std::uint8_t> bytes;
    if (readTagBytes(profile, tag("pMC "), bytes) != 0) return -1;
    return parseMonitorSettingsTag(bytes.data(), std::uint32_t(bytes.size()), out);
}

// --- slots --------------------------------------------------------------------

std::int16_t Display_Calibrator::LoadDisplaySettings()
{
    // Takes both tables and the calibration record from the display's current profile and hands
    // them to the monitor plug-in. The result is that of the calibration record alone; table
    // errors are only logged.
    if (!myEngine) return -1;
    calEngine& e = *myEngine;
    mySettings.loadedProfileId = profileId;
    // The handle is a member, so one still open from before is closed first and the pointer
    // cleared, which keeps it from being closed twice if the open below fails.
    if (myOpenProfile) cmCloseProfile(myOpenProfile);
    myOpenProfile = nullptr;
    if (cmOpenDisplayProfile(profileId, &myOpenProfile) != 0 || !myOpenProfile) return -1;
    myLog.print("Reloading Profile...\n");
    const std::int16_t video = loadLutTag(myOpenProfile, true, &e.fVideoLUT);
    myLog.print("loaded VCGT video LUT in LoadDisplaySettings, err=%d\n", video);
    const std::int16_t monitor = loadLutTag(myOpenProfile, false, &e.fMonitorLUT);
    myLog.print("loaded VCGT monitor LUT in LoadDisplaySettings, err=%d\n", monitor);

    // Parsed into a local record, so a failed parse leaves mySettings.record as it was.
    calibrationRecord loaded{};
    const std::int16_t code = LoadCalibData(myOpenProfile, &loaded);
    if (code != 0) {
        logToFile("loadProfileTest.log", "---------unable to find the pQVL tag\n");
    } else {
        mySettings.record = loaded;
        logToFile("loadProfileTest.log", "---------successfully read the pQVL tag\n");
        const calibrationRecord& r = mySettings.record;
        // The order must match the plug-in slots 0 to 6 that BuildProfile reads when it stores
        // these values: brightness, contrast, three gains, then the two special feature flags.
        const std::int32_t values[7] = {r.DDC_brightness, r.DDC_contrast, r.DDC_redGain, r.DDC_greenGain,
                                        r.DDC_blueGain, r.DDC_hasSpecialFeatures, r.DDC_useSpecialFeatures};
        for (int i = 0; i < 7; ++i) mySettings.monitor.plugin[i] = std::uint32_t(values[i]);
        if (UUPluginMonitor* plugin = e.fMonitorPlugin) {
            // The control values are sent before the tables, and only when the record says special
            // features are in use.
            if (r.DDC_useSpecialFeatures) plugin->setCurrentValues(&mySettings.monitor, nullptr);
            if (video == 0 && e.fVideoLUT) logToFile("loadProfileTest.log", "---------loading the Video LUTs\n");
            if (r.DDC_useSpecialFeatures) logToFile("loadProfileTest.log", "---------loading the Monitor LUTs\n");
            // Depends on the video result because fVideoLUT may still hold a table from an earlier
            // load when this profile has none.
            if (video == 0 && e.fVideoLUT) plugin->mSetLUTs(e.fVideoLUT, e.fMonitorLUT);
        } else {
            logToFile("loadProfileTest.log", "---------no fPMon data, we cannot load the LUTs\n");
        }
    }
    cmCloseProfile(myOpenProfile);
    myOpenProfile = nullptr;
    return code;
}

// Returns 0 even when no profile can be opened; the caller recognises that by the description,
// path and date, which were cleared first.
std::int16_t Display_Calibrator::getProfInfo()
{
    currentProfileDescription.clear();
    profilePath.clear();
    profileDate.clear();
    cmsHPROFILE profile = nullptr;
    if (cmOpenDisplayProfile(profileId, &profile) != 0 || !profile) return 0;
    char description[256] = {};
    lcms_TakeProductName(profile, description);
    currentProfileDescription = description;
    ProfileHeader header{};
    if (cmGetProfileHeader(profile, &header) == 0) {
        char date[64];
        std::snprintf(date, sizeof date, "%02ld/%02ld/%04ld %02ld:%02ld", long(header.date.month),
                      long(header.date.day), long(header.date.year), long(header.date.hours),
                      long(header.date.minutes));
        profileDate = date;
    }
    // The manager's header record names lcms as every profile's creator: the
    // profile's own header says who made it.
    const std::uint32_t creator = cmsGetHeaderCreator(profile);
    // Signatures are four characters long, so the two spaces in "OV  " are part of the comparison.
    ownProfile = creator == tag("OV  ") || creator == tag("ZEPQ");
    cmCloseProfile(profile);
    // Looked up by profile ID and not through the handle, so it can follow the close.
    profilePath = getDisplayProfilePath(profileId);
    return 0;
}

// Installs by display index, then reloads by profile ID. If the install fails, the loaded settings
// stay as they are. The reload's result is not passed on, so 0 means only that the profile was
// set.
std::int16_t Display_Calibrator::setSystemProfileAndReload(const char* path)
{
    myLog.print("SET SYSTEM PROFILE, reload PROFILe\n");
    logToFile("Debug.log", "Setting System Profile, ID:%d path:%s\n", profileId, path ? path : "");
    const int code = SetSystemProfile(displayIndex, path, false);
    if (code != 0) return std::int16_t(code);
    LoadDisplaySettings();
    logToFile("Debug.log", "DONE Setting System Profile, ID:%d path:%s\n", profileId, path ? path : "");
    return std::int16_t(code);
}

// Starts from profileCreationFlags and forces single bits on or off; other bits pass through. With
// no flags, all options off and a whiteColTempCode of 1, the result is 0x1000 for the normal
// profile and 0x1001 for the gamut check.
std::int32_t Display_Calibrator::profileFlagWord(bool gamutCheck) const
{
    const auto setBit = [](std::int32_t& word, std::int32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    std::int32_t flags = profileCreationFlags;
    setBit(flags, 0x0001, gamutCheck);
    setBit(flags, 0x0002, profileOptions[0]);
    // For the gamut check this bit is not forced and keeps its value from profileCreationFlags.
    if (!gamutCheck) setBit(flags, 0x0200, mySettings.record.whiteColTempCode != 1);
    setBit(flags, 0x0800, !gamutCheck && profileOptions[1]);
    // Inverted, unlike its neighbours: the bit is set when the option is off.
    setBit(flags, 0x1000, !profileOptions[2]);
    setBit(flags, 0x2000, profileOptions[3]);
    return flags;
}

// Builds the profile in a temporary file, copies it to its destination, then optionally installs
// it and makes a second profile for the gamut check. Returns 0, the creation error, 1 when the
// copy fails, or the install error.
std::int16_t Display_Calibrator::BuildProfile(bool gamutCheck, const char* folder, bool install)
{
    if (!myEngine) return -1;
    calEngine& e = *myEngine;
    calibrationRecord& r = mySettings.record;
    whiteTaken = false;
    lastErrorText.clear();
    e.fProfileEnabled = true;
    lastWhiteLuminance = e.fWhiteXYZ[1];
    // A measured white with Z above Y, such as Y 100 and Z 109, turns code 1 into 3. This has to
    // precede profileFlagWord, which sets 0x0200 for any code other than 1.
    if (r.whiteColTempCode == 1 && e.fWhiteXYZ[2] > e.fWhiteXYZ[1]) r.whiteColTempCode = 3;

    const std::string where = folder ? folder : "";
    // The temporaries are the program's: the profile folder is the user's,
    // and other programs list what is in it.
    const std::string temporary = getTempFolder("TmpProfile.icc", true);
    const std::string temporaryGamut = getTempFolder("TmpGamutCheck.icc", true);

    e.mNormalizeChannelMaxima(nullptr);
    const auto failed = [this](std::int16_t code) {
        lastErrorText = "Could not create the display profile (error " + std::to_string(code) + ")";
        return code;
    };
    // The record is filled before the flags are computed and the hardware values copied, since
    // both work on the same record `r`.
    if (const std::int16_t code = e.mFillCalibrationRecord(&mySettings.monitor, &r); code != 0) return failed(code);

    const std::int32_t flags = profileFlagWord(false);

    // The reverse of the copy in LoadDisplaySettings. It comes after the fill, so the current
    // plug-in values are the ones stored in the profile.
    const std::uint32_t* hw = mySettings.monitor.plugin;
    r.DDC_brightness = std::int32_t(hw[0]);
    r.DDC_contrast = std::int32_t(hw[1]);
    r.DDC_redGain = std::int32_t(hw[2]);
    r.DDC_greenGain = std::int32_t(hw[3]);
    r.DDC_blueGain = std::int32_t(hw[4]);
    r.DDC_hasSpecialFeatures = std::int32_t(hw[5]);
    r.DDC_useSpecialFeatures = std::int32_t(hw[6]);
    std::snprintf(r.displayName, sizeof r.displayName, "%s", displayName);
    // The precision limits the serial to 127 characters, and snprintf also cuts it to the field
    // and terminates it.
    std::snprintf(r.displaySerialNumber, sizeof r.displaySerialNumber, "%.127s", displaySerial.c_str());

    const std::int16_t code =
        e.mCreateProfile(temporary.c_str(), creatorSignature, copyrightText.c_str(), &mySettings.monitor, &r,
                         std::int16_t(flags), newProfileDescription.c_str());
    if (code != 0) {
        myLog.print("Could not Create Profile...\n");
        myLog.print("done with building profile\n");
        return failed(code);
    }

    // The run names its profile by its whole destination path: the folder is the one given here.
    std::string name = std::filesystem::path(calibrationName).filename().string();
    if (name.empty()) name = "Display Profile";
    // The system profile needs an extension to be installed.
    if (name.find('.') == std::string::npos) name += ".icc";
    const std::string destination = joinFolder(where, name);
    myLog.print("Copying profile from '%s' to '%s'\n", temporary.c_str(), destination.c_str());
    if (!copyProfile(temporary, destination)) {
        lastErrorText = "Unable to write or overwrite the following profile: " + destination;
        raiseAlert({"Profile Creation Error", lastErrorText, 1});
        myLog.print("done with building profile\n");
        // The profile stays in the temporary file; the display keeps its profile.
        return 1;
    }
    // The error_code form keeps a failed removal from throwing; a leftover temporary does not fail
    // the build.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);

    std::int16_t result = 0;
    if (install) {
        logToFile("Debug.log", "Setting profile (BuildProfile)ID:%d path:%s\n", profileId, destination.c_str());
        myLog.print("Setting profile (BuildProfile)ID:%d path:%s\n", profileId, destination.c_str());
        // An install error is kept for the return value but doesn't stop the function: the profile
        // is already at its destination and the gamut check is still made.
        if (const int installed = SetSystemProfile(displayIndex, destination.c_str(), false); installed != 0)
            result = std::int16_t(installed);
    }

    if (gamutCheck) {
        // mCreateProfile gets the record by pointer, so it is saved here and restored afterwards;
        // whatever the second pass changes does not reach the settings.
        const calibrationRecord kept = r;
        const std::int32_t gamutFlags = profileFlagWord(true);
        const std::string gamutName = newProfileDescription + "_gc";
        // Made without monitor settings. A failure here or in the copy is not reported, because
        // the main profile is already done.
        if (e.mCreateProfile(temporaryGamut.c_str(), creatorSignature, copyrightText.c_str(), nullptr, &r,
                             std::int16_t(gamutFlags), gamutName.c_str()) == 0)
            copyProfile(temporaryGamut, joinFolder(where, "GamutCheck.icc"));
        std::filesystem::remove(temporaryGamut, ignored);
        r = kept;
    }
    myLog.print("done with building profile\n");
    return result;
}

// Collects the current profile's colorants, adaptation matrix, calibration record and white. The
// returned code is that of the calibration record, so even when it is not 0 the colorants and a
// fallback white are filled in.
std::int16_t Display_Calibrator::DoCollectProfStats(ProfileStats* out)
{
    const myLogger log(myLoggerSettings{"DoCollectProfStats", {}, true, {}, 0});
    if (!out) return -1;
    *out = ProfileStats{};
    log.print("looking for current profile id=%x, customPath=%s\n", unsigned(profileId), "");
    cmsHPROFILE profile = nullptr;
    if (const int code = cmOpenDisplayProfile(profileId, &profile); code != 0 || !profile) {
        log.print("did not find a profile\n");
        log.print("done\n");
        return std::int16_t(code != 0 ? code : 1);
    }
    float* colorants[3] = {out->red, out->green, out->blue};
    const cmsTagSignature signatures[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        readXYZTag(profile, signatures[c], colorants[c]);
        // Written as a negated comparison so that NaN, which fails every comparison, becomes 0
        // along with the negative values.
        for (int i = 0; i < 3; ++i)
            if (!(colorants[c][i] > 0)) colorants[c][i] = 0;
    }
    log.print("*****READING RED: %f %f %f\n", double(out->red[0]), double(out->red[1]), double(out->red[2]));
    log.print("*****READING GREEN: %f %f %f\n", double(out->green[0]), double(out->green[1]), double(out->green[2]));
    log.print("*****READING BLUE: %f %f %f\n", double(out->blue[0]), double(out->blue[1]), double(out->blue[2]));

    log.print("about to read chad matrix\n");
    if (cmsIsTag(profile, cmsSigChromaticAdaptationTag)) {
        // lcms2 hands the tag out as nine doubles, row by row.
        if (const auto* m = static_cast<const cmsFloat64Number*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag))) {
            for (int k = 0; k < 9; ++k) out->adaptation[k] = float(m[k]);
            out->hasAdaptation = true;
        }
    }
    log.print("just read chad matrix\n");
    char internalName[256] = {};
    lcms_TakeProductName(profile, internalName);
    log.print("internalName[%d]=\n", 0);
    log.print("len=%d\n", int(std::strlen(internalName)));
    log.print("system profile is:%s\n", internalName);

    log.print("loading calib data\n");
    calibrationRecord record{};
    const std::int16_t code = LoadCalibData(profile, &record);
    log.print("done loading calib data err=%d\n", code);
    bool haveWhite = false;
    if (code == 0) {
        log.print("LoadCalibData passed\n");
        logToFile("BenQ.log", "LoadCalibData passed\n");
        out->record = record;
        out->white[0] = record.whiteAfterCalibX;
        out->white[1] = record.whiteAfterCalibY;
        out->white[2] = record.whiteAfterCalibZ;
        out->targetXY[0] = record.whiteTargetx;
        out->targetXY[1] = record.whiteTargety;
        // locateDisplayRect is called for the two correction values found afterwards in
        // mySettings.record. They are copied to `out`, then the saved pair is put back so that
        // collecting statistics doesn't alter the settings.
        const float kept[2] = {mySettings.record.chromaticityCorrectionX, mySettings.record.chromaticityCorrectionY};
        locateDisplayRect(record.whiteColTempCode);
        out->record.chromaticityCorrectionX = mySettings.record.chromaticityCorrectionX;
        out->record.chromaticityCorrectionY = mySettings.record.chromaticityCorrectionY;
        mySettings.record.chromaticityCorrectionX = kept[0];
        mySettings.record.chromaticityCorrectionY = kept[1];
        out->recordLoaded = true;
        // A stored white without luminance is not used; the target white below replaces it.
        haveWhite = out->white[1] > 0;
    } else {
        log.print("LoadCalibData failed\n");
        logToFile("BenQ.log", "LoadCalibData failed\n");
        float luminance[3] = {};
        const bool lumi = readXYZTag(profile, cmsSigLuminanceTag, luminance);
        float wtpt[3] = {};
        float inverse[9];
        // Without a record, the white is rebuilt from the profile's own tags: the inverse
        // adaptation matrix undoes the adaptation of the media white. All three tags and an
        // invertible matrix are needed.
        if (lumi && out->hasAdaptation && readXYZTag(profile, cmsSigMediaWhitePointTag, wtpt) &&
            invert3(out->adaptation, inverse)) {
            float native[3];
            for (int i = 0; i < 3; ++i)
                native[i] = inverse[3 * i] * wtpt[0] + inverse[3 * i + 1] * wtpt[1] + inverse[3 * i + 2] * wtpt[2];
            if (native[1] > 0) {
                // Scales the white so that its Y equals the luminance tag. A native white of 0.95,
                // 1.0, 1.09 at 120 gives 114, 120, 130.8. The check above prevents a division by
                // zero.
                for (int i = 0; i < 3; ++i) out->white[i] = native[i] * luminance[1] / native[1];
                haveWhite = true;
            }
        }
    }
    // Last resort: the target chromaticity, from the profile's record if it loaded and otherwise
    // from the current settings. The luminance is the target's if positive, then the engine's
    // measured white, then 100 when there is no engine.
    if (!haveWhite) {
        const calibrationRecord& r = code == 0 ? out->record : mySettings.record;
        const float Y = r.whiteTargetY > 0 ? r.whiteTargetY : (myEngine ? myEngine->fWhiteXYZ[1] : 100.0f);
        xyY2XYZ(r.whiteTargetx, r.whiteTargety, Y, &out->white[0], &out->white[1], &out->white[2]);
    }
    cmCloseProfile(profile);
    log.print("done\n");
    return code;
}

} // namespace orvane
