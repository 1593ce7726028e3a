/*
 * Turns a self-calibration's white point text and luminance target into a linear display profile
 * that carries a text record of the result. One small table maps the white to its chromaticity and
 * codes; the record, the file name and the profile request all read it, so they agree on the
 * white. The last function ties these together: it resets the lookup table, builds the record,
 * picks the folder, writes the profile and returns its path.
 */
#include "widgets/displays/SelfCalibrationRecord.h"

#include <cctype>

#include "calibration/run/DisplayParams.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

struct SelfWhite {
    float x, y;
    // Two separate numberings: the first goes into the record, the second into the file name. D65
    // is 3 in one and 6 in the other, so they can't be swapped.
    int temperatureCode, nameCode;
};
SelfWhite selfWhite(const std::string& whitePoint)
{
    if (whitePoint == "D65") return {0.3127f, 0.329f, 3, 6};
    if (whitePoint == "P3") return {0.314f, 0.351f, 4, 8};
    // Any other text, even empty or "d65" in lower case, gets the D50 white.
    return {0.3457f, 0.3585f, 1, 4};
}

bool endsInBlankDigit(const std::string& name)
{
    const std::size_t n = name.size();
    // True for "CG 2", false for "CG2420" and for "CG 12", where a digit precedes the last one.
    // The cast keeps isdigit defined for bytes above 127.
    return n >= 2 && name[n - 2] == ' ' && std::isdigit(static_cast<unsigned char>(name[n - 1]));
}

} // namespace

std::string selfCalibrationRecord(const std::string& whitePoint, int luminanceTarget, const std::string& displayName,
                                  const std::string& monitorPlugin)
{
    const SelfWhite white = selfWhite(whitePoint);
    float X = 0, Y = 0, Z = 0;
    // Y is the luminance itself, so the values are absolute: D65 at 160 gives about 152, 160 and
    // 174.
    xyY2XYZ(white.x, white.y, float(luminanceTarget), &X, &Y, &Z);
    const auto line = [](const char* key, const std::string& value) { return std::string(key) + " = " + value + "\n"; };
    std::string record;
    record += line("version", "1");
    record += line("displayName", displayName);
    record += line("monitorPlugin", monitorPlugin);
    record += line("whiteGammaCode", "5");
    record += line("whiteGammaValue", "0");
    record += line("whiteColTempCode", std::to_string(white.temperatureCode));
    record += line("whiteDoMaxLuminance", luminanceTarget <= 0 ? "1" : "0");
    record += line("whiteTargetx", defaultStreamFormat(white.x));
    record += line("whiteTargety", defaultStreamFormat(white.y));
    record += line("whiteAfterCalibX", defaultStreamFormat(X));
    record += line("whiteAfterCalibY", defaultStreamFormat(Y));
    record += line("whiteAfterCalibZ", defaultStreamFormat(Z));
    // Differs from "whiteTargety" only by case: that one is the chromaticity y, this the
    // luminance, written unchanged even when zero or negative.
    record += line("whiteTargetY", std::to_string(luminanceTarget));
    record += line("averageDeltaE", "0");
    record += line("maximumDeltaE", "0");
    record.pop_back();
    return record;
}

std::string selfCalibrationProfileName(int displayIndex, const std::string& whitePoint, int luminanceTarget,
                                       const std::string& displayName)
{
    // The name becomes part of a file name: "/" or ".." must not leave the folder.
    std::string name = sanitizeDisplayName(displayName);
    // Index 1 adds the number 2, unless the name already ends in a blank and a digit.
    if (name.size() >= 3 && !endsInBlankDigit(name)) name += joinText({" ", std::to_string(displayIndex + 1)});
    profileNameParts parts;
    parts.displayName = name;
    parts.whitePointKind = selfWhite(whitePoint).nameCode;
    parts.luminance = luminanceTarget;
    parts.absoluteBlackPoint = true; // no rendering-intent part
    parts.selfCalibration = true;
    return MakeProfileString(parts);
}

std::string writeDisplayCalibrationSettings(int displayIndex, const std::string& whitePoint, int luminanceTarget,
                                            const std::string& displayName, const std::string& monitorPlugin)
{
    resetVideoLUTToLinear(displayIndex);
    const SelfWhite white = selfWhite(whitePoint);
    // The profile's private record keeps its first eight bytes for the tag's head.
    const std::string record =
        std::string(8, '\0') + selfCalibrationRecord(whitePoint, luminanceTarget, displayName, monitorPlugin);

    ProfileManager& profiles = profileManager();
    std::string folder;
    if (profiles.useLocalProfileFolder) {
        folder = profiles.getProfileFolder(displayIndex);
        myPath(normalizeFolderPath(folder)).createFolders();
    } else {
        // The shell keeps no settings store: "/App/LastProfileLocation" is "?".
        folder = getSystemColorDirectory();
    }
    const std::string path =
        normalizeFolderPath(folder) + selfCalibrationProfileName(displayIndex, whitePoint, luminanceTarget, displayName) +
        ".icc";

    LinearProfileRequest request;
    request.displayNumber = displayIndex;
    request.whiteX = white.x;
    request.whiteY = white.y;
    request.luminance = float(luminanceTarget);
    request.gamma = 2.2f;
    request.primaries = "Eizo";
    request.secondName = "Eizo";
    request.profileName = path;
    request.fullPath = true;
    // Borrows the local string, which starts with zero bytes: its text begins eight bytes in, and
    // strlen would give 0.
    request.privateRecord = record.c_str();
    writeLinearDisplayProfile(request);
    return path;
}

} // namespace orvane
