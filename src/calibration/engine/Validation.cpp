// Checking a calibrated display: the proof validation (a short list of
// patches against what the display's profile predicts) and the profile
// evaluation (a reference file's patches shown through a transform into the
// display), both into the result record the C API hands to its host.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/PrimariesAdaptation.h"
#include "colour/Colorimetry.h"
#include "colour/LabWords.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

// D50 scaled to Y = 100, the reference white for the profile's colorants and for measured
// primaries once they are adapted.
const float kD50[3] = {96.42f, 100.0f, 82.49f};

// The record keeps 16-bit channels in signed fields, where 65535 reads as -1. The casts restore
// the unsigned value before comparing.
bool is(const std::int16_t rgb[3], std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return std::uint16_t(rgb[0]) == r && std::uint16_t(rgb[1]) == g && std::uint16_t(rgb[2]) == b;
}
bool isBlack(const std::int16_t rgb[3]) { return is(rgb, 0, 0, 0); }
// Black and white count as neutral too, so a caller that wants greys without black must exclude it
// itself.
bool isNeutral(const std::int16_t rgb[3]) { return rgb[0] == rgb[1] && rgb[1] == rgb[2]; }

bool isNeutral(const PatchRGB16& p) { return p.r == p.g && p.g == p.b; }

double dE(const float a[3], const float b[3]) { return deltaE2000(a[0], a[1], a[2], b[0], b[1], b[2]); }

// Rounds to the nearest code. The negated test also sends NaN to 0, and the upper test comes
// before the cast because a larger value would not fit: 300 * 257 ends at 65535.
std::uint16_t clamp16(double v)
{
    if (!(v > 0)) return 0;
    if (v >= 65535.0) return 65535;
    return std::uint16_t(v + 0.5);
}

} // namespace

// Reads the file and stops at the first nonzero code. The flag comes from the word NOTRANSFORM
// anywhere in the file's comment, and it is left untouched when the data cannot be read. With a
// nonzero interval, control patches are inserted into the reference and a copy of the extended set
// goes to the temporary folder. Rows may therefore outnumber those in the file.
std::int16_t readEvaluationReference(const std::string& path, std::int32_t interval, CIEData& reference,
                                     bool* noTransform)
{
    if (const std::int16_t code = CollectTheData(path, reference); code != 0) return code;
    std::string comment;
    readCIEComment(path, &comment);
    if (noTransform) *noTransform = comment.find("NOTRANSFORM") != std::string::npos;
    if (interval != 0) {
        if (const std::int16_t code = reference.insertControlPatches(interval, false); code != 0) return code;
        reference.writeReferenceFile(getTempFolder("RefAdded.CIE", true), 0x0002 | 0x0020 | 0x0008 | 0x0010 | 0x0400,
                                     -1, nullptr);
    }
    return 0;
}

// Prepares a full proof run: the patch range comes from the engine and the engine's white becomes
// the target before the start colour is set. requestValidation, by contrast, just raises the mode
// flag and leaves range and target as they are.
std::int16_t Display_Calibrator::SetProof_Validate()
{
    if (!myEngine) return -1;
    myEngine->mGetPatchRange(4, &startIndex, &patchCount);
    std::copy(myEngine->fWhiteXYZ, myEngine->fWhiteXYZ + 3, targetWhiteXYZ);
    setStartColor();
    proofValidationMode = true;
    return 0;
}

std::int16_t Display_Calibrator::requestValidation()
{
    if (!myEngine) return -1;
    proofValidationMode = true;
    return 0;
}
std::int16_t Display_Calibrator::requestPrimariesValidation() { return requestValidation(); }
std::int16_t Display_Calibrator::requestGamutValidation() { return requestValidation(); }

// Leaves one black reading out of the count, so 12 readings with a black among them report 11. The
// break keeps a second black counted.
std::int16_t Display_Calibrator::GetNumProofVals(std::int16_t* count)
{
    std::int32_t n = proofCount;
    for (int i = 0; i < std::min(proofCount, 32); ++i)
        if (isBlack(proofReadings[i].rgb)) {
            --n;
            break;
        }
    if (count) *count = std::int16_t(n);
    return 0;
}

// Fills the record from proofReadings and also writes targets, differences and the primaries' Lab
// back into those readings. The record is cleared first, so an empty list returns 0 with a count
// of 0. A failure to collect the profile statistics does not stop the work: the report is still
// filled and the code is returned at the end.
std::int16_t Display_Calibrator::computeValidation(qvlResultRecord* result)
{
    if (!result) return -1;
    std::memset(result, 0, sizeof *result);
    std::memcpy(result->format, "RGB ", 4);
    const int readings = std::clamp(proofCount, 0, 32);
    if (readings == 0) return 0;

    float white[3];
    // The first reading must be the white patch, since everything is scaled to its Y. A reading of
    // 114, 120, 132 becomes 95, 100, 110. A Y of 0 gives a zero white instead of a division by
    // zero.
    const float whiteY = proofReadings[0].xyz[1];
    for (int i = 0; i < 3; ++i) white[i] = whiteY > 0 ? proofReadings[0].xyz[i] * 100.0f / whiteY : 0.0f;

    ProfileStats stats;
    const std::int16_t statsCode = DoCollectProfStats(&stats);
    // The profile's own record describes the tone curve if it could be loaded, else the current
    // settings do.
    const calibrationRecord& source = stats.recordLoaded ? stats.record : mySettings.record;
    const float gamma = source.whiteGammaValue;
    // Chooses how grey targets are computed: by a power curve or by the lightness scale. A gamma
    // of 2.2 takes the curve either way, 0 takes lightness, and exactly 1 takes the curve just
    // when the statistics failed.
    const bool gammaModel = statsCode != 0 ? gamma > 0 : gamma > 1;

    myLog.print("CHECK BLACK\n");
    // Black stays zero when the list has none, and the last black reading wins when it has
    // several.
    float black[3] = {0, 0, 0};
    for (int i = 0; i < readings; ++i)
        if (isBlack(proofReadings[i].rgb)) {
            const float* b = proofReadings[i].xyz;
            myLog.print("WE HAVE BLACK %f %f %f\n", double(b[0]), double(b[1]), double(b[2]));
            std::copy(b, b + 3, black);
            std::copy(b, b + 3, result->blackXYZ);
        }
    // Black luminance relative to a white of 100: 0.3 measured against a white of 120 gives 0.25.
    const float blackY = whiteY > 0 ? black[1] * 100.0f / whiteY : 0.0f;

    float profileWhite[3] = {stats.white[0], stats.white[1], stats.white[2]};
    // The divisor is the untouched stats.white[1]. Dividing by profileWhite[1] would go wrong at
    // Z, because the loop has by then already set that element to 100.
    if (profileWhite[1] > 0)
        for (float& v : profileWhite) v *= 100.0f / stats.white[1];
    // Both whites are taken against the profile white, so the logged difference is the drift of
    // the display's white from the profile. It does not enter the report.
    float labProfileWhite[3], labMeasuredWhite[3];
    XYZ2Lab(profileWhite, labProfileWhite, profileWhite);
    XYZ2Lab(white, labMeasuredWhite, profileWhite);
    myLog.print("\n===Validation===\nProfile white xyz: \t\t\t%4.1f\t%4.1f\t%4.1f\n", double(profileWhite[0]),
                double(profileWhite[1]), double(profileWhite[2]));
    myLog.print("Measured white xyz, dE: \t%4.1f\t%4.1f\t%4.1f\t%4.1f\n", double(proofReadings[0].xyz[0]),
                double(proofReadings[0].xyz[1]), double(proofReadings[0].xyz[2]),
                dE(labProfileWhite, labMeasuredWhite));
    myLog.print("\nNormalized measured white xyz: \t%4.1f\t%4.1f\t%4.1f\n", double(white[0]), double(white[1]),
                double(white[2]));

    float wx = 0, wy = 0, wY = 0;
    // The white's chromaticity gives the grey targets their colour: each grey is meant to share
    // the measured white's x and y at a lower Y.
    XYZ2xyY(white[0], white[1], white[2], &wx, &wy, &wY);
    for (int i = 0; i < readings; ++i) {
        qvlResultEntry& entry = proofReadings[i];
        // Red handles all three primaries at once and rewrites the Lab of the two readings after
        // it. This has to happen before the loop reaches green and blue, whose differences are
        // computed from that Lab.
        if (is(entry.rgb, 65535, 0, 0)) {
            // The proof list puts green and blue right after red; a list
            // that ends early keeps its readings as measured.
            if (i + 2 < readings && is(proofReadings[i + 1].rgb, 0, 65535, 0) &&
                is(proofReadings[i + 2].rgb, 0, 0, 65535)) {
                float p[3][3];
                for (int c = 0; c < 3; ++c) std::copy(proofReadings[i + c].xyz, proofReadings[i + c].xyz + 3, p[c]);
                // Scales X, Y and Z separately so that the three primaries add up to white. With X
                // values of 44, 36 and 20 and a white X of 95, the factor is 0.95 and they become
                // 41.8, 34.2 and 19.
                for (int k = 0; k < 3; ++k) {
                    const float sum = p[0][k] + p[1][k] + p[2][k];
                    if (sum > 0)
                        for (auto& primary : p) primary[k] *= white[k] / sum;
                }
                // Lab needs the white that the primaries belong to: the measured white, or D50
                // once the adaptation has succeeded.
                const float* reference = white;
                if (stats.hasAdaptation) {
                    myLog.print("\nRed XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[0][0]), double(p[0][1]), double(p[0][2]));
                    myLog.print("Green XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[1][0]), double(p[1][1]), double(p[1][2]));
                    myLog.print("Blue XYZ:\t%5.4f\t%5.4f\t%5.4f\n\n", double(p[2][0]), double(p[2][1]), double(p[2][2]));
                    matrix3x3 adaptation;
                    if (adaptation.adaptPrimaries(p[0], p[1], p[2], white, black) == 0) {
                        // The adapted columns are for a white of Y = 1 at D50.
                        for (auto& primary : p)
                            for (float& v : primary) v *= 100.0f;
                        reference = kD50;
                    }
                    myLog.print("After chromatic Adaptation\nRed XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[0][0]),
                                double(p[0][1]), double(p[0][2]));
                    myLog.print("Green XYZ:\t%5.4f\t%5.4f\t%5.4f\n", double(p[1][0]), double(p[1][1]), double(p[1][2]));
                    myLog.print("Blue XYZ:\t%5.4f\t%5.4f\t%5.4f\n\n", double(p[2][0]), double(p[2][1]), double(p[2][2]));
                }
                for (int c = 0; c < 3; ++c) XYZ2Lab(p[c], proofReadings[i + c].lab, reference);
            }
        }
        // A pure primary has its target in the profile. Any other patch leaves this null and is
        // judged as a grey.
        const float* colorant = nullptr;
        if (is(entry.rgb, 65535, 0, 0)) colorant = stats.red;
        else if (is(entry.rgb, 0, 65535, 0)) colorant = stats.green;
        else if (is(entry.rgb, 0, 0, 65535)) colorant = stats.blue;
        if (colorant) {
            // The colorants are stored for a white of Y = 1, so they are scaled to match kD50.
            const float xyz[3] = {colorant[0] * 100.0f, colorant[1] * 100.0f, colorant[2] * 100.0f};
            XYZ2Lab(xyz, entry.targetLab, kD50);
        } else {
            // The first channel alone sets the target, on a scale of 0..255. With gamma 2.2, a
            // value of 128 gives Y = 100 * (128 / 255)^2.2, about 22.
            const float value = entry.displayed[0];
            if (gammaModel) {
                float xyz[3];
                const float Y = 100.0f * std::pow(std::clamp(value / 255.0f, 0.0f, 1.0f), gamma);
                xyY2XYZ(wx, wy, Y, &xyz[0], &xyz[1], &xyz[2]);
                XYZ2LabWithBlack(xyz, entry.targetLab, white, &blackY);
            } else {
                float L = 0;
                // Dividing by 2.55 turns 0..255 into L* 0..100, so 128 enters as about 50.2 before
                // the black is taken into account.
                scaleLightness(value / 2.55f, &L, 100.0f, blackY);
                entry.targetLab[0] = L;
                entry.targetLab[1] = entry.targetLab[2] = 0;
            }
        }
        entry.deltaE = dE(entry.targetLab, entry.lab);
        myLog.print("Lab target,meas,dE: \t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t\n",
                    double(entry.targetLab[0]), double(entry.targetLab[1]), double(entry.targetLab[2]),
                    double(entry.lab[0]), double(entry.lab[1]), double(entry.lab[2]), entry.deltaE);
    }

    // With a relative black the black reading says nothing about the profile:
    // it leaves the report whatever the length of the list.
    const bool dropBlack = myEngine && myEngine->fRelativeBlack;
    int count = 0;
    double sum = 0, maximum = 0;
    int neutral = 0;
    for (int i = 0; i < readings; ++i) {
        const qvlResultEntry& entry = proofReadings[i];
        if (dropBlack && isBlack(entry.rgb)) continue;
        // The report is packed, so after a dropped black an entry's index no longer matches its
        // index in proofReadings.
        result->entries[count++] = entry;
        // The average and maximum cover greys and white. Black is left out of them even when it
        // stays in the list.
        if (isNeutral(entry.rgb) && !isBlack(entry.rgb)) {
            sum += entry.deltaE;
            maximum = std::max(maximum, entry.deltaE);
            ++neutral;
        }
    }
    result->count = count;
    // No neutral patch: nothing to average, which reads 0, never NaN.
    result->averageDeltaE = neutral ? sum / neutral : 0.0;
    result->maximumDeltaE = maximum;
    // Kept in the settings record as well, because updateProfileValidation writes that record into
    // the profile.
    mySettings.record.averageDeltaE = float(result->averageDeltaE);
    mySettings.record.maximumDeltaE = float(result->maximumDeltaE);
    myLog.print("dE avg, dE max: \t%4.1f\t%4.1f\n", result->averageDeltaE, result->maximumDeltaE);
    return statsCode;
}

// Runs computeValidation and condenses its report, so the readings are updated here too. The list
// is filled even when a nonzero code comes back.
std::int16_t Display_Calibrator::CollectProofStats(std::vector<ProofStat>& list, float* average, float* maximum)
{
    auto result = std::make_unique<qvlResultRecord>();
    const std::int16_t code = computeValidation(result.get());
    list.clear();
    double sum = 0, top = 0;
    int neutral = 0;
    for (int i = 0; i < result->count; ++i) {
        const qvlResultEntry& e = result->entries[i];
        ProofStat stat;
        // 257 maps 16 bits onto 8: 65535 gives 255 and 32896 gives 128. Without the unsigned cast
        // a full channel would read as -1.
        stat.r = std::uint8_t(std::lround(std::uint16_t(e.rgb[0]) / 257.0));
        stat.g = std::uint8_t(std::lround(std::uint16_t(e.rgb[1]) / 257.0));
        stat.b = std::uint8_t(std::lround(std::uint16_t(e.rgb[2]) / 257.0));
        stat.deltaE = float(e.deltaE);
        list.push_back(stat);
        // Black counts here if the report lists it, unlike in computeValidation. Greys at 1 and 3
        // with a black at 5 average 3 here and 2 there.
        if (isNeutral(e.rgb)) {
            sum += e.deltaE;
            top = std::max(top, e.deltaE);
            ++neutral;
        }
    }
    if (average) *average = neutral ? float(sum / neutral) : 0.0f;
    if (maximum) *maximum = float(top);
    return code;
}

// Stamps the UTC time and writes the settings record as it stands, so computeValidation has to run
// first for the averages to be current. If the display profile cannot be opened, the result is
// still 0 and the stamp stays in the record.
std::int16_t Display_Calibrator::updateProfileValidation()
{
    const std::tm now = engineUtcTime();
    std::snprintf(mySettings.record.lastValidationDateTimeUTC, sizeof mySettings.record.lastValidationDateTimeUTC,
                  "%04d-%02d-%02dT%02d:%02d:%02dZ", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                  now.tm_min, now.tm_sec);
    myLog.print("Updating profile with validation results (pQVL tag)");
    cmsHPROFILE profile = nullptr;
    if (cmOpenDisplayProfile(profileId, &profile) != 0 || !profile) return 0;
    const std::int16_t code = writeCalibrationTag(profile, mySettings.record);
    cmCloseProfile(profile);
    return code;
}

// Serialises the record to text and stores it as a text element of the profile. The text buffer
// belongs to this function and is released with free on success and failure alike.
std::int16_t writeCalibrationTag(cmsHPROFILE profile, calibrationRecord& record)
{
    char* text = nullptr;
    std::int32_t length = 0;
    int code = writeCalibrationRecord(record, &text, &length);
    if (code == 0 && text) {
        // Four bytes of type, four zero bytes, then the text: a length of 100 makes 108 bytes. The
        // last byte is forced to zero below, so the length has to include the terminator or the
        // final character is lost.
        std::vector<std::uint8_t> element(8 + std::size_t(length), 0);
        const std::uint32_t type = 0x74657874; // 'text' in host order: the manager stores it big-endian
        std::memcpy(element.data(), &type, 4);
        std::memcpy(element.data() + 8, text, std::size_t(length));
        element.back() = 0;
        // The manager rewrites the file whole and stamps a version 4 profile's ID anew.
        code = commonCMUpdateProfile(profile, 0x7051564C /* 'pQVL' */, element.data());
    }
    std::free(text);
    return std::int16_t(code);
}

// Turns the reference rows into display colours and sets up the patch list for measuring. Reading
// the file and building the transforms fill local data, so an error there returns with the
// previous evaluation's sets and patches intact. The members are replaced once those steps have
// succeeded.
std::int16_t Display_Calibrator::SetProfile_Evaluate(const char* referencePath, const char* profilePathIn,
                                                     double whiteX, double whiteY)
{
    if (!myEngine) return -1;
    auto reference = std::make_unique<CIEData>();
    bool noTransform = false;
    if (const std::int16_t code =
            readEvaluationReference(referencePath ? referencePath : "", whiteRepeatInterval(), *reference, &noTransform);
        code != 0)
        return code;
    if (noTransform) myLog.print("No Color Transform applied to data, measuring ONLY!\n");
    // The result set starts as a copy of the reference, so row t means the same patch in both.
    auto result = std::make_unique<CIEData>();
    if (const std::int16_t code = result->copyFrom(*reference); code != 0) return code;

    // Each reference row's display RGB, 16-bit.
    const std::int32_t rows = std::min<std::int32_t>(reference->patchCount, kResultEntries - 1);
    std::vector<PatchRGB16> display(std::size_t(std::max(rows, 0)));
    const ColourSignature space = reference->colourSpace;
    const bool rgb = space == kSigRGB;
    if (noTransform && rgb) {
        for (std::int32_t t = 0; t < rows; ++t) {
            const float* d = reference->patches[t].device;
            display[std::size_t(t)] = {clamp16(d[0] * 257.0), clamp16(d[1] * 257.0), clamp16(d[2] * 257.0)};
        }
    } else if (!noTransform) {
        // Each row takes four words, enough for CMYK. Data with three channels leaves the fourth
        // word at zero.
        std::vector<std::uint16_t> lab(std::size_t(rows) * 4, 0);
        std::uint32_t colourSpace = 0;
        // Device values reach the display in two steps, through the given profile to Lab and then
        // through the display profile. CMYK percentages scale by 655.35, so 40 becomes 26214, and
        // RGB values of 0..255 scale by 257.
        if (space == kSigCMYK || rgb) {
            const std::string profile = profilePathIn ? profilePathIn : "";
            if (const int code = cmCreateDeviceToLab(profile.c_str(), &colourSpace, 0, 3); code != 0) {
                myLog.print("Failed to initialize Lab Profile: %s\n", profile.c_str());
                return std::int16_t(code);
            }
            std::vector<std::uint16_t> device(std::size_t(rows) * 4, 0);
            for (std::int32_t t = 0; t < rows; ++t) {
                const float* d = reference->patches[t].device;
                for (int c = 0; c < (rgb ? 3 : 4); ++c)
                    device[std::size_t(t) * 4 + std::size_t(c)] = clamp16(rgb ? d[c] * 257.0 : d[c] * 655.35);
            }
            cmApplyDeviceToLab(device.data(), lab.data(), std::uint32_t(rows));
            cmFreeDeviceToLab();
        } else {
            // For any other colour space the file's own Lab is used, and no source profile is
            // needed.
            for (std::int32_t t = 0; t < rows; ++t) {
                const std::array<std::uint16_t, 3> words = encodeLab16(reference->patches[t].Lab, engineLabEncoding());
                std::copy(words.begin(), words.end(), lab.begin() + std::ptrdiff_t(t) * 4);
            }
        }
        const std::string displayProfile = getDisplayProfilePath(profileId);
        if (const int code = cmCreateLabToDevice(displayProfile.c_str(), &colourSpace, 0, 3); code != 0) {
            myLog.print("Failed to initialize Lab Profile: %s\n", displayProfile.c_str());
            return std::int16_t(code);
        }
        std::vector<std::uint16_t> out(std::size_t(rows) * 4, 0);
        cmApplyLabToDevice(lab.data(), out.data(), std::uint32_t(rows));
        for (std::int32_t t = 0; t < rows; ++t)
            display[std::size_t(t)] = {out[std::size_t(t) * 4], out[std::size_t(t) * 4 + 1], out[std::size_t(t) * 4 + 2]};
    }

    setWhiteTarget(float(whiteX), float(whiteY), mySettings.record.whiteColTempCode);
    std::copy(myEngine->fWhiteXYZ, myEngine->fWhiteXYZ + 3, targetWhiteXYZ);

    // The list opens with a white patch, so reference row t is shown as myPatches[t + 1].
    myPatches.assign(1, PatchRGB16{65535, 65535, 65535});
    shownRGB.assign(std::size_t(std::max(rows, 0)), PatchRGB16{});
    for (std::int32_t t = 0; t < rows; ++t) {
        // A row's kind is its control letter: W white, K black.
        const char name = reference->patches[t].control[0];
        const bool single = reference->patches[t].control[1] == '\0';
        PatchRGB16 patch = display[std::size_t(t)];
        // Control rows are shown as full white or black whatever the transform made of them. Their
        // place in shownRGB keeps the default value, so that list stays aligned with the reference
        // rows.
        if (single && name == 'W') patch = {65535, 65535, 65535};
        else if (single && name == 'K') patch = {0, 0, 0};
        else shownRGB[std::size_t(t)] = patch;
        myPatches.push_back(patch);
    }
    // Ownership moves to the members here. The local pointers are empty afterwards, so everything
    // read from them has to come earlier.
    referenceSet = std::move(reference);
    resultSet = std::move(result);
    startIndex = 0;
    proofCount = 0;
    evaluationMode = true;
    patchCount = rows + 1;
    return setStartColor();
}

// Computes Lab for the measured rows, splits the control rows off into the summary and compares
// the rest with the reference. It alters both sets: once the control rows are removed, a second
// call finds no white, leaves the summary empty and reuses the Lab from the first.
std::int16_t Display_Calibrator::GetEvaluationResults(qvlResultRecord* result)
{
    if (!result) return -1;
    std::memset(result, 0, sizeof *result);
    if (!myEngine || !referenceSet || !resultSet) return -1;
    CIEData& reference = *referenceSet;
    CIEData& measured = *resultSet;
    const ColourSignature space = reference.colourSpace;
    // Unpacks the signature from its highest byte down: 0x52474220 becomes 'R', 'G', 'B' and a
    // blank.
    for (int i = 0; i < 4; ++i) result->format[i] = char((space >> (24 - 8 * i)) & 0xFF);

    const auto named = [](const CIEPatch& row, char c) { return row.control[0] == c && row.control[1] == '\0'; };
    const float* engineWhite = myEngine->fWhiteXYZ;
    // The engine's white counts as one more sample, hence the division by whites + 1. A Y of 100
    // with rows of 98 and 99 averages 99.
    float sum[3] = {engineWhite[0], engineWhite[1], engineWhite[2]};
    int whites = 0;
    const std::int32_t rows = std::min(measured.patchCount, reference.patchCount);
    for (std::int32_t t = 0; t < rows; ++t)
        if (named(measured.patches[t], 'W')) {
            for (int i = 0; i < 3; ++i) sum[i] += measured.patches[t].XYZ[i];
            ++whites;
        }
    // Without a measured white row this whole step is skipped: rows keep the Lab they already
    // have, and black control rows stay among the ordinary ones.
    if (whites > 0) {
        float averaged[3];
        for (int i = 0; i < 3; ++i) averaged[i] = sum[i] / float(whites + 1);
        std::copy(averaged, averaged + 3, result->averagedWhite);
        const bool average = useAverageWhite();
        int items = 0;
        qvlSummaryItem& first = result->summary[items++];
        first.white = 1;
        first.position = 1;
        std::copy(engineWhite, engineWhite + 3, first.xyz);
        XYZ2Lab(engineWhite, first.lab, average ? averaged : engineWhite);

        float current[3] = {engineWhite[0], engineWhite[1], engineWhite[2]};
        int ordinary = 0;
        // The loop header has no increment, because removing a row moves the next one into
        // position t.
        for (std::int32_t t = 0; t < measured.patchCount && t < reference.patchCount;) {
            CIEPatch& row = measured.patches[t];
            const bool white = named(row, 'W'), black = named(row, 'K');
            // Updated before the conversion, so a white row is taken against itself and the rows
            // after it against the latest white. This follows drift during the run, provided the
            // rows are in measuring order.
            if (white) std::copy(row.XYZ, row.XYZ + 3, current);
            XYZ2Lab(row.XYZ, row.Lab, average ? averaged : current);
            // The row is copied to the summary before it is removed below. When the summary is
            // full, a control row is still removed but no longer listed.
            if ((white || black) && items < kResultEntries) {
                qvlSummaryItem& item = result->summary[items++];
                item.white = white ? 1 : 0;
                item.black = black ? 1 : 0;
                // The number of ordinary rows before this one: a white after 20 patches gets 20.
                item.position = ordinary;
                std::copy(row.XYZ, row.XYZ + 3, item.xyz);
                std::copy(row.Lab, row.Lab + 3, item.lab);
            }
            if (white || black) {
                measured.removePatch(t);
                reference.removePatch(t);
                // All three lists lose the same index, or the shown colours would slip against the
                // measurements.
                if (std::size_t(t) < shownRGB.size()) shownRGB.erase(shownRGB.begin() + t);
                continue;
            }
            ++ordinary;
            ++t;
        }
        result->summaryCount = items;
    }

    const std::int32_t remaining = std::min({measured.patchCount, reference.patchCount, kResultEntries});
    double total = 0, maximum = 0;
    int neutral = 0;
    for (std::int32_t t = 0; t < remaining; ++t) {
        const CIEPatch& ref = reference.patches[t];
        const CIEPatch& got = measured.patches[t];
        qvlResultEntry& entry = result->entries[t];
        // shownRGB can be shorter than the sets, since its length was capped when the evaluation
        // was set up. Rows beyond it report a default patch.
        const PatchRGB16 shown = std::size_t(t) < shownRGB.size() ? shownRGB[std::size_t(t)] : PatchRGB16{};
        entry.rgb[0] = std::int16_t(shown.r);
        entry.rgb[1] = std::int16_t(shown.g);
        entry.rgb[2] = std::int16_t(shown.b);
        for (int c = 0; c < 4; ++c) entry.device[c] = got.device[c];
        entry.deltaE = dE(ref.Lab, got.Lab);
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t shownChannel = c == 0 ? shown.r : c == 1 ? shown.g : shown.b;
            // RGB references report the row's own device values. Other spaces report what the
            // display was sent, brought down to 0..255.
            entry.displayed[c] = space == kSigRGB ? got.device[c] : shownChannel / 257.0f;
            entry.xyz[c] = got.XYZ[c];
            entry.lab[c] = got.Lab[c];
            entry.targetLab[c] = ref.Lab[c];
        }
        // Neutrality is judged by the colour shown, not by the reference values, so a CMYK grey
        // counts only if its three display channels came out exactly equal.
        if (isNeutral(shown) && !(shown.r == 0 && shown.g == 0 && shown.b == 0)) {
            total += entry.deltaE;
            maximum = std::max(maximum, entry.deltaE);
            ++neutral;
        }
    }
    result->count = std::max(remaining, 0);
    result->averageDeltaE = neutral ? total / neutral : 0.0;
    result->maximumDeltaE = maximum;
    mySettings.record.averageDeltaE = lastEvaluationDeltaE[0] = float(result->averageDeltaE);
    mySettings.record.maximumDeltaE = lastEvaluationDeltaE[1] = float(result->maximumDeltaE);

    // Written after the control rows have been taken out, so in a run with measured whites these
    // files hold just the ordinary patches.
    measured.writeReferenceFile(getTempFolder("TargetMeasured.CIE", true), 82, -1, nullptr);
    measured.writeReferenceFile(getTempFolder("ZEPQ_Measurements.txt", true), 12298, -1, nullptr);
    return 0;
}

} // namespace orvane
