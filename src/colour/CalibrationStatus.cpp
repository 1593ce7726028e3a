/*
 * Reads the key and value texts of a display profile's private tag and judges from them whether
 * the display still counts as calibrated. Construction locates the profile and load fills
 * `values`; the typed getters then fetch a text through lookupOr and lookup, which also set or
 * clear the status, and convert it. checkCalibration tests white point, age, luminance and deltas
 * in that order and stops at the first failure, so message and status describe the same problem.
 * parse copies the values into a flat record instead. The booth name map is shared by all
 * instances and guarded by a mutex.
 */
#include "colour/CalibrationStatus.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "colour/LcmsDirect.h"
#include "colour/SystemProfile.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "foundation/TimeText.h"

namespace orvane {
namespace {

// Guards theBoothNames, which one thread may replace while a check on another asks for a name.
std::mutex theBoothMutex;
BoothShortNameMap theBoothNames;

// Indexed by status code: setStatus(9) picks "White point mismatch in the profile". The codes
// appear as plain numbers in the functions below, so an entry inserted in the middle would shift
// the meaning of those after it.
const char* const kStatusTexts[] = {
    "",
    "Invalid display ID",
    "No pQVL tag found in the profile",
    "Invalid profile at the selected path",
    "Bad pQVL data in the profile",
    "No pQVL data in the profile",
    "No viewBooth matching signature in the profile",
    "No white point signature in the profile",
    "No white point target in the profile",
    "White point mismatch in the profile",
    "Invalid white point code in the profile",
    "Invalid illuminant in the profile",
    "No validation date in the profile",
    "No whiteAfterCalibY signature in the profile",
    "Out of range achieved luminance in the profile",
    "No deltas signature in the profile",
    "Average delta too high in the profile",
    "Maximum delta too high in the profile",
};

/// The white-point codes stored under whiteColTempCode.
enum WhiteColTempCode : std::int32_t { kWhiteD50 = 1, kWhiteD55 = 2, kWhiteD65 = 3, kWhiteP3 = 4, kWhiteNative = 6 };

/// Chromaticities compare on their first four decimals, truncated. Kept in
/// floating point: a value from the profile may lie beyond any integer, and a
/// NaN target matches nothing.
bool sameChromaticity(float a, float b)
{
    // 0.34572 and 0.34578 both become 3457 and match; 0.34578 and 0.34582 become 3457 and 3458 and
    // do not, although they lie closer together.
    return std::trunc(a * 10000.0f) == std::trunc(b * 10000.0f);
}

/// Copies at most capacity - 1 characters and terminates.
void copyText(char* out, std::size_t capacity, const std::string& text)
{
    // With a capacity of 0 there is no room even for the terminator, and capacity - 1 would wrap
    // round to a huge count.
    if (capacity == 0) return;
    std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

void setDisplayParamsBoothNames(BoothShortNameMap map)
{
    std::lock_guard lock(theBoothMutex);
    theBoothNames = std::move(map);
}

std::string displayParamsBoothNames(const std::string& boothName)
{
    BoothShortNameMap map;
    {
        // The map is copied under the lock and called after its release, so a map that itself
        // comes back to these two functions does not deadlock on the mutex.
        std::lock_guard lock(theBoothMutex);
        map = theBoothNames;
    }
    // Calling an empty std::function throws, so without a map the answer is an empty name.
    return map ? map(boothName) : std::string();
}

pQVLTag::pQVLTag(std::int32_t id) : displayID(id), myLog(detail::namedLogger("pQVLTag"))
{
    std::int32_t index = getDisplayList().getDisplayIndexFromID(id);
    // An id without a display leaves the object unloaded with status 1 and an empty path; load is
    // not tried.
    if (index < 0) {
        setStatus(1);
        return;
    }
    char path[260];
    lcms_GetSystemProfilePath(index, path);
    profilePath = path;
    loaded = load();
}

pQVLTag::pQVLTag(const std::string& path) : profilePath(path), myLog(detail::namedLogger("pQVLTag"))
{
    loaded = load();
}

// Drops the earlier values first, so a second call never mixes two profiles. `loaded` is not
// touched here: the constructors store the result in it, and the lookups depend on that flag.
bool pQVLTag::load()
{
    setStatus(0);
    values.clear();
    lcms_direct profile;
    if (!profile.open(profilePath.c_str())) {
        setStatus(3);
        return false;
    }
    if (!profile.readPrivateTagValues(values)) {
        setStatus(5);
        return false;
    }
    return true;
}

void pQVLTag::setStatus(std::int32_t code)
{
    status = code;
    if (code == 0) {
        statusText.clear();
        statusDetail.clear();
        return;
    }
    constexpr auto known = std::int32_t(sizeof kStatusTexts / sizeof kStatusTexts[0]);
    // A negative code or one past the table gets the fallback text instead of reading outside the
    // array.
    statusText = code > 0 && code < known ? kStatusTexts[code] : "Unknow error for profile";
    if (code == 1) statusText += std::to_string(displayID);
    statusDetail = statusText + ":" + profilePath + "\n";
    myLog.printRed("%s", statusDetail.c_str());
}

bool pQVLTag::lookup(const std::string& key, std::string& value)
{
    if (!loaded) return false;
    // Cleared only once the tag is known to be loaded, so a plain lookup on an unloaded object
    // keeps the status that tells why loading failed.
    setStatus(0);
    auto it = values.find(key);
    if (it == values.end()) return false;
    value = it->second;
    return true;
}

bool pQVLTag::lookupOr(const std::string& key, std::string& value, std::int32_t missingStatus)
{
    if (lookup(key, value)) return true;
    // Overwrites the status also when nothing was loaded. A missingStatus of 0 marks an optional
    // key: the status ends up clear and nothing is logged.
    setStatus(missingStatus);
    return false;
}

// As in the other typed getters, `out` is written only when the key exists, so a default the
// caller put there survives a missing key.
bool pQVLTag::getInt(const std::string& key, std::int32_t& out, std::int32_t missingStatus)
{
    std::string value;
    if (!lookupOr(key, value, missingStatus)) return false;
    out = toInt(value);
    return true;
}

bool pQVLTag::getFloat(const std::string& key, float& out, std::int32_t missingStatus)
{
    std::string value;
    if (!lookupOr(key, value, missingStatus)) return false;
    out = toFloat(value);
    return true;
}

bool pQVLTag::getDouble(const std::string& key, double& out, std::int32_t missingStatus)
{
    float value = 0;
    if (!getFloat(key, value, missingStatus)) return false;
    out = double(value);
    return true;
}

bool pQVLTag::getBool(const std::string& key, bool& out, std::int32_t missingStatus)
{
    std::string value;
    if (!lookupOr(key, value, missingStatus)) return false;
    // Compared exactly: "True" or "yes" reads as false, and the getter still returns true because
    // the key was present.
    out = value == "1" || value == "true" || value == "TRUE";
    return true;
}

bool pQVLTag::getText(const std::string& key, char* out, std::size_t capacity, std::int32_t missingStatus)
{
    std::string value;
    if (!lookupOr(key, value, missingStatus)) return false;
    copyText(out, capacity, value);
    return true;
}

bool pQVLTag::getText(const std::string& key, std::string& out, std::int32_t missingStatus)
{
    return lookupOr(key, out, missingStatus);
}

// A missing key does not stop the filling: its field keeps the zero of the memset or the default
// set just before. Since each lookup resets the status, the status afterwards speaks for the last
// key alone.
int pQVLTag::parse(pQVLRecord& r)
{
    if (!loaded) return 1;
    std::memset(&r, 0, sizeof r);
    getInt("version", r.version, 5);
    getText("dateTimeUTC", r.dateTimeUTC, sizeof r.dateTimeUTC, 4);
    getDouble("dateTime", r.dateTime, 4);
    getText("displayName", r.displayName, sizeof r.displayName, 4);
    getText("displaySerialNumber", r.displaySerialNumber, sizeof r.displaySerialNumber, 4);
    getText("monitorPlugin", r.monitorPlugin, sizeof r.monitorPlugin, 4);
    getInt("whiteGammaCode", r.whiteGammaCode, 4);
    getFloat("whiteGammaValue", r.whiteGammaValue, 4);
    getInt("whiteColTempCode", r.whiteColTempCode, 4);
    // Booth and lamp are optional, hence the 0: their absence is no problem to report.
    getText("whiteTargetBooth", r.whiteTargetBooth, sizeof r.whiteTargetBooth, 0);
    getText("whiteTargetLamp", r.whiteTargetLamp, sizeof r.whiteTargetLamp, 0);
    getBool("whiteDoMaxLuminance", r.whiteDoMaxLuminance, 4);
    getFloat("whiteTargetx", r.whiteTargetx, 4);
    getFloat("whiteTargety", r.whiteTargety, 4);
    getFloat("whiteTargetY", r.whiteTargetY, 4);
    // Full scale is the default for the three origins, so it has to be set before the lookups,
    // which leave it alone when a key is missing.
    r.whiteOriginR = r.whiteOriginG = r.whiteOriginB = 100;
    getFloat("whiteOriginR", r.whiteOriginR, 4);
    getFloat("whiteOriginG", r.whiteOriginG, 4);
    getFloat("whiteOriginB", r.whiteOriginB, 4);
    getFloat("lutEndPointR", r.lutEndPointR, 4);
    getFloat("lutEndPointG", r.lutEndPointG, 4);
    getFloat("lutEndPointB", r.lutEndPointB, 4);
    for (auto [key, field] : {std::pair{"whiteAdjustR", &r.whiteAdjustR}, std::pair{"whiteAdjustG", &r.whiteAdjustG},
                              std::pair{"whiteAdjustB", &r.whiteAdjustB}}) {
        getFloat(key, *field, 4);
        if (*field == -1.0f) *field = 0; // -1 marks "not adjusted"
    }
    getFloat("whiteBeforeCalibX", r.whiteBeforeCalibX, 4);
    getFloat("whiteBeforeCalibY", r.whiteBeforeCalibY, 4);
    getFloat("whiteBeforeCalibZ", r.whiteBeforeCalibZ, 4);
    getFloat("whiteAfterCalibX", r.whiteAfterCalibX, 4);
    getFloat("whiteAfterCalibY", r.whiteAfterCalibY, 4);
    getFloat("whiteAfterCalibZ", r.whiteAfterCalibZ, 4);
    getBool("blackDoRelative", r.blackDoRelative, 4);
    getBool("blackUseContrast", r.blackUseContrast, 4);
    getFloat("blackContrastRatio", r.blackContrastRatio, 4);
    getBool("blackDoMinLuminance", r.blackDoMinLuminance, 4);
    getFloat("blackTargetx", r.blackTargetx, 4);
    getFloat("blackTargety", r.blackTargety, 4);
    getFloat("blackTargetY", r.blackTargetY, 4);
    getFloat("blackBeforeCalibX", r.blackBeforeCalibX, 4);
    getFloat("blackBeforeCalibY", r.blackBeforeCalibY, 4);
    getFloat("blackBeforeCalibZ", r.blackBeforeCalibZ, 4);
    getFloat("blackAfterCalibX", r.blackAfterCalibX, 4);
    getFloat("blackAfterCalibY", r.blackAfterCalibY, 4);
    getFloat("blackAfterCalibZ", r.blackAfterCalibZ, 4);
    getInt("DDC_brightness", r.DDC_brightness, 4);
    getInt("DDC_contrast", r.DDC_contrast, 4);
    getInt("DDC_redGain", r.DDC_redGain, 4);
    getInt("DDC_greenGain", r.DDC_greenGain, 4);
    getInt("DDC_blueGain", r.DDC_blueGain, 4);
    getInt("DDC_hasSpecialFeatures", r.DDC_hasSpecialFeatures, 4);
    getInt("DDC_useSpecialFeatures", r.DDC_useSpecialFeatures, 4);
    getFloat("lastMeasuredWhiteX", r.lastMeasuredWhiteX, 4);
    getFloat("lastMeasuredWhiteY", r.lastMeasuredWhiteY, 4);
    getText("lastValidationDateTimeUTC", r.lastValidationDateTimeUTC, sizeof r.lastValidationDateTimeUTC, 4);
    getFloat("averageDeltaE", r.averageDeltaE, 4);
    getFloat("maximumDeltaE", r.maximumDeltaE, 4);
    return 0;
}

// Accepts three forms of `expected`: "dStandard: <name>" compares the stored code, while "kelvin:
// <n>" and "whitePoint: (<x>, <y>)" compare the stored target chromaticity. The code and both
// target coordinates must be present whichever form is used.
bool pQVLTag::checkWhitePoint(const std::string& expected)
{
    std::int32_t code = 0;
    float storedX = 0, storedY = 0;
    // Stop at the first missing key, so the status names it.
    if (!getInt("whiteColTempCode", code, 7) || !getFloat("whiteTargetx", storedX, 8) ||
        !getFloat("whiteTargety", storedY, 8))
        return false;

    char word[128] = {};
    int kelvin = 0;
    float x = 0, y = 0;
    // Reads one word, up to the next white space; the width of 127 leaves room for the terminator
    // in `word`. "dStandard: D65" passes when the stored code is 3.
    if (std::sscanf(expected.c_str(), "dStandard: %127s", word) == 1) {
        const std::string name = word;
        std::int32_t wanted = 0;
        if (name == "D50")
            wanted = kWhiteD50;
        else if (name == "D55")
            wanted = kWhiteD55;
        else if (name == "D65")
            wanted = kWhiteD65;
        else if (name == "P3")
            wanted = kWhiteP3;
        else if (name == "native")
            wanted = kWhiteNative;
        else {
            // A name that is no standard white is taken as a booth's short name and must equal the
            // one mapped from the stored booth. Without an installed map the mapped name is empty
            // and cannot match.
            std::string booth;
            if (!getText("whiteTargetBooth", booth, 6)) return false;
            if (displayParamsBoothNames(booth) != name) {
                setStatus(6);
                return false;
            }
            wanted = kWhiteD50; // a booth's white is a D50 target
        }
        if (wanted == code) return true;
        setStatus(10);
        return false;
    }
    if (std::sscanf(expected.c_str(), "kelvin: %d", &kelvin) == 1) {
        // These two temperatures have fixed targets because the locus rows differ in the fourth
        // decimal, which sameChromaticity would notice: at 5000 K the row's y is 0.3587, the
        // target here 0.3585.
        if (kelvin == 5000) {
            x = 0.3457f;
            y = 0.3585f;
        } else if (kelvin == 6500) {
            x = 0.3127f;
            y = 0.329f;
        } else {
            cctToXYf(float(kelvin), &x, &y);
        }
    } else if (std::sscanf(expected.c_str(), "whitePoint: (%f, %f)", &x, &y) != 2) {
        // None of the three forms fitted, or the pair lacked a number.
        setStatus(11);
        return false;
    }
    if (sameChromaticity(x, storedX) && sameChromaticity(y, storedY)) return true;
    setStatus(9);
    return false;
}

bool pQVLTag::isValidatedWithinDays(std::int32_t days)
{
    std::string stamp;
    if (!getText("lastValidationDateTimeUTC", stamp, 12)) return false;
    std::tm stored{};
    int fields = std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &stored.tm_year, &stored.tm_mon,
                             &stored.tm_mday, &stored.tm_hour, &stored.tm_min, &stored.tm_sec);
    // A stamp without its date part names no day to count from: expired.
    if (fields < 3) return false;
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    stored.tm_year -= 1900;
    stored.tm_mon -= 1;
    stored.tm_isdst = 0;
    std::time_t now = std::time(nullptr);
    std::tm present{};
    gmtime_r(&now, &present);
    present.tm_isdst = 0;
    // Both broken-down UTC times go through the same local conversion, so
    // the zone offset cancels out.
    std::time_t storedTime = std::mktime(&stored);
    std::time_t presentTime = std::mktime(&present);
    if (storedTime == std::time_t(-1) || presentTime == std::time_t(-1)) return false;
    // Strictly less than the limit: with 30 days allowed, a stamp exactly 2592000 seconds old has
    // expired.
    return double(days) * 86400.0 > std::difftime(presentTime, storedTime);
}

// A missing stamp also gives 0; status 12 then tells it from a calibration made this very second.
std::int32_t pQVLTag::getSecondsSinceCalibration()
{
    std::string stamp;
    if (!getText("dateTimeUTC", stamp, 12)) return 0;
    return secondsSinceTimeStamp(stamp);
}

bool pQVLTag::checkAverageDeltaE(float limit)
{
    float value = 0;
    if (!getFloat("averageDeltaE", value, 15)) return false;
    // The limit itself passes, and a NaN fails since it compares false.
    if (value <= limit) return true;
    setStatus(16);
    return false;
}

bool pQVLTag::checkMaximumDeltaE(float limit)
{
    float value = 0;
    if (!getFloat("maximumDeltaE", value, 15)) return false;
    if (value <= limit) return true;
    setStatus(17);
    return false;
}

bool pQVLTag::checkCalibration(const std::string& expected, float maxDays, float minLuminance, float maxLuminance,
                               float maxAverageDeltaE, float maxMaximumDeltaE, std::string& message)
{
    // Tested first so that the status left by the failed load is not replaced by that of a missing
    // key. `message` stays as the caller passed it.
    if (!loaded) return false;
    if (!checkWhitePoint(expected)) {
        message = "Failed White Point.";
        return false;
    }
    // The fraction is dropped, so 30.9 allows 30 days, and the message names the number really
    // used.
    const auto days = std::int32_t(maxDays);
    if (!isValidatedWithinDays(days)) {
        message = "Profile Expired. Over " + std::to_string(days) + " days old.";
        return false;
    }
    float luminance = 0;
    // A missing key leaves luminance at 0 and status 13 set; the branch below keeps that status
    // and sets 14 only for a value that was found.
    bool found = getFloat("whiteAfterCalibY", luminance, 13);
    if (luminance < 0) luminance = 0;
    // The lower limit is exclusive and the upper inclusive: with 80 and 120, a luminance of 80
    // fails and 120 passes. The negated comparison also rejects NaN.
    if (!found || !(luminance > minLuminance) || luminance > maxLuminance) {
        if (found) setStatus(14);
        message = "Luminance Off by more than 20%.";
        return false;
    }
    if (!checkAverageDeltaE(maxAverageDeltaE)) {
        message = "Gray Balance Delta Average Failed.";
        return false;
    }
    if (!checkMaximumDeltaE(maxMaximumDeltaE)) {
        message = "Gray Balance Delta Maximum Failed.";
        return false;
    }
    message = "Display Calibrated";
    return true;
}

} // namespace orvane
