/*
 * Builds the tint spectra of a spot colour from its solid and replaces the spot's rows in a table
 * file with them. Both public rewriting functions end in rewriteSpot, which calls
 * synthesizeSpotTints for each run of the spot's rows that has a solid. The solid is either the
 * run's own PAPER_100 row or a measured one. Paper, half black and solid black are neutral spectra
 * by default, or come from a profile through preparePrintingCondition, which tries the profile's
 * paper tag, then its embedded measurement data, then neutrals. The tints are computed on 31
 * values, 400 to 700 nm at 10 nm.
 */
#include "spectral/SpotSynthesis.h"

#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "spectral/CIEFile.h"
#include "spectral/SpectralPrediction.h"
#include "spectral/SpectralReconstruction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

constexpr int kWaves = 31;
// Tints 0, 10, ... 100 percent, on each of three backgrounds: 33 rows.
constexpr int kTints = 11;
constexpr int kSynthRows = 3 * kTints;
constexpr std::int16_t kNoUsableData = 7005;
constexpr std::int16_t kCannotWrite = 7014;
// The position is the set number in synthesizeSpotTints and must match the order of paper, half
// black and solid black.
const char* const kSetNames[3] = {"PAPER", "GREY", "BLACK"};

SpectrumRecord referenceLight()
{
    SpectrumRecord light;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &light);
    resampleSpectrum(&light, 400, 700, 10);
    return light;
}

// A neutral of RGB percent (v, v, v) as a spectrum.
SpectrumRecord neutral(float v, bool withModel)
{
    float xyz[3];
    rgbPercentToXYZ(v, v, v, &xyz[0], &xyz[1], &xyz[2]);
    const SpectrumRecord light = referenceLight();
    SpectrumRecord out;
    XYZ2SpectralUsingModel(xyz, &out, &light, builtinObservers(), kObserver2Degree, withModel);
    return out;
}

// End colour of a solid over half black, for one wavelength. Takes and returns fractions, not
// percent: 1.0 gives about 0.307.
double greyEnd(double s)
{
    // Below about 0.0201 the base of the power would be negative and pow would return NaN; the
    // linear branch takes over before that.
    if (s < 0.021) return 0.54625 * s;
    return 0.45375 * s - 0.1084 * std::pow((0.45375 * s - 0.00912) / 0.37562, 1.9484) + 0.0043;
}

std::uint32_t bigEndian(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Copied with memcpy because the bytes need not be aligned. Unlike bigEndian, this reads the word
// in the machine's own order, so the two can't be exchanged.
std::uint32_t hostWord(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Tag bytes with their head, as the profile manager hands them out.
bool readTagBytes(void* profile, std::uint32_t signature, std::vector<std::uint8_t>& bytes, int* code)
{
    // The first call, without a buffer, asks for the size and the second fetches the bytes. An
    // empty tag turns code 0 into 1, so a false return comes with a nonzero code.
    std::uint32_t size = 0;
    *code = cmReadTag(profile, signature, &size, nullptr);
    if (*code != 0 || size == 0) {
        if (*code == 0) *code = 1;
        return false;
    }
    bytes.assign(size, 0);
    *code = cmReadTag(profile, signature, &size, bytes.data());
    if (*code != 0) return false;
    // Keeps the length the second call reported, but never more than was allocated.
    bytes.resize(std::min<std::size_t>(size, bytes.size()));
    return true;
}

} // namespace

void scaleSpectrum(SpectrumRecord* spectrum, double factor)
{
    // spectrumCount gives 0 for a record without an interval; such a record is scaled over its
    // first 31 values instead.
    const int count = spectrum->interval == 0 ? kWaves : spectrumCount(*spectrum);
    for (int k = 0; k < count; ++k) spectrum->values[k] *= factor;
}

// Writes 33 rows from *rowIndex on, in the order PAPER, GREY, BLACK, and moves *rowIndex past them
// so that calls can follow one another. The backgrounds are used as they come, so the caller must
// supply them on the 400 to 700 nm grid at 10 nm; a null one is replaced by a neutral.
std::int16_t synthesizeSpotTints(const SpectrumRecord& solid, float lightnessFactor, float toneFactor,
                                 const std::string& spotName, CIEData& table, std::int32_t* rowIndex,
                                 const SpectrumRecord* paper, const SpectrumRecord* halfBlack,
                                 const SpectrumRecord* solidBlack)
{
    // A solid without a grid has no values to build tints from.
    if (solid.interval <= 0 || solid.end < solid.start || !rowIndex || *rowIndex < 0) return -1;
    logToFile("tiler.log", "lightnessFactor=%f\n", double(lightnessFactor));
    const SpectrumRecord p = paper ? *paper : neutral(100, false);
    const SpectrumRecord h = halfBlack ? *halfBlack : neutral(50, false);
    const SpectrumRecord k = solidBlack ? *solidBlack : neutral(0, false);
    SpectrumRecord spot = solid;
    // Works on the copy because resampling changes its record in place.
    resampleSpectrum(&spot, 400, 700, 10);

    const std::int32_t first = *rowIndex;
    if (std::int16_t code = table.resize(first + kSynthRows); code != 0) return code;
    // -1 stands for the default factor 1. The power has to stay positive, or the full tint below
    // would raise 0 to a negative power.
    const double power = 1.5 * (toneFactor == -1.0f ? 1.0 : double(toneFactor));
    const std::string name = spacesToCarets(spotName);
    for (int set = 0; set < 3; ++set)
        for (int t = 0; t < kTints; ++t) {
            CIEPatch& row = table.patches[first + set * kTints + t];
            std::snprintf(row.name, sizeof row.name, "%s", name.c_str());
            // These are the labels SpotDefinitionSet::readTintSets looks for. Set 1 with t = 5
            // gives "GREY_50" in row first + 16.
            std::snprintf(row.control, sizeof row.control, "%s_%d", kSetNames[set], t * 10);
            row.spectrum.start = 400;
            row.spectrum.end = 700;
            row.spectrum.interval = 10;
            // Share of the background that is left. With power 1.5, tint 0 keeps all of it, tint
            // 50 keeps 0.5^1.5 = 0.354, and tint 100 keeps none.
            const double fraction = std::pow(1.0 - double(t) / 10.0, power);
            for (int w = 0; w < kWaves; ++w) {
                // Percent to fractions, as greyEnd expects; the result is turned back into percent
                // when stored.
                const double P = p.values[w] / 100, S = spot.values[w] / 100, H = h.values[w] / 100,
                             K = k.values[w] / 100;
                double a = P, b = S;
                if (set == 1) {
                    a = H;
                    b = greyEnd(S);
                } else if (set == 2) {
                    a = K;
                    // With K = 0.02 and S = 0.5 the full tint is 0.0182 + 0.0584 = 0.0766: most of
                    // the black's own value plus a small part of the solid.
                    b = K * 10.0 / 11.0 + 0.11687 * S;
                }
                row.spectrum.values[w] = (b + (a - b) * fraction) * 100.0;
            }
            if (table.channelCount != 0) {
                // With 5 channels, 1 of them extra, the slot is 4. The bounds test keeps odd
                // counts from writing outside the device array.
                const int slot = table.channelCount - table.extraColumnCount;
                if (slot >= 0 && slot < kDeviceSlots) row.device[slot] = 1.0f;
            }
        }
    *rowIndex = first + kSynthRows;
    return 0;
}

// Reads big-endian words: start at byte 8, end at 12, interval at 16, count at 20 and the values
// from 24. A false return leaves both outputs untouched.
bool paperSpectrumFromWtsp(const std::uint8_t* tag, std::uint32_t size, SpectrumRecord* paper, SpectrumRecord* second)
{
    if (!tag || size < 24) return false;
    const std::int32_t start = std::int32_t(bigEndian(tag + 8));
    if (start <= 0) return false;
    // The count comes from the profile: bound it by the tag and the record.
    const std::uint32_t count = std::min({bigEndian(tag + 20), (size - 24) / 4, std::uint32_t(kSpectrumCapacity)});
    paper->start = start;
    paper->end = std::int32_t(bigEndian(tag + 12));
    paper->interval = std::int32_t(bigEndian(tag + 16));
    std::fill(std::begin(paper->values), std::end(paper->values), 0.0);
    // The values are 16.16 fixed point: 5570560 / 65536 = 85.
    for (std::uint32_t i = 0; i < count; ++i) paper->values[i] = double(bigEndian(tag + 24 + 4 * i)) / 65536.0;
    // Repeats the last value up to slot 31. With 31 values, slot 31 gets a copy of slot 30.
    if (count > 0)
        for (std::uint32_t i = count; i < 32; ++i) paper->values[i] = paper->values[count - 1];
    // The second record gets the paper's grid and all zeros.
    if (second) {
        *second = SpectrumRecord{};
        second->start = paper->start;
        second->end = paper->end;
        second->interval = paper->interval;
    }
    return true;
}

std::int16_t readPaperSpectrumFromProfile(void* profile, SpectrumRecord* paper, SpectrumRecord* second)
{
    ProfileHeader header{};
    if (int code = cmGetProfileHeader(profile, &header); code != 0) return std::int16_t(code);
    std::vector<std::uint8_t> tag;
    int code = 0;
    // A profile without this tag ends here with the code. The white point below serves only a tag
    // that is present but gives no usable start.
    if (!readTagBytes(profile, fourCharCode("wtsp"), tag, &code)) return std::int16_t(code);
    if (paperSpectrumFromWtsp(tag.data(), std::uint32_t(tag.size()), paper, second)) return 0;

    // No spectral range in the tag: the paper from the media white point.
    std::vector<std::uint8_t> white;
    // 8 bytes of head and three 4-byte words make the 20 bytes needed.
    if (!readTagBytes(profile, fourCharCode("wtpt"), white, &code) || white.size() < 20) return std::int16_t(code ? code : 1);
    float xyz[3];
    // Signed 16.16 fixed point brought to the 0..100 scale: the word 65536 becomes 100.
    for (int i = 0; i < 3; ++i) xyz[i] = float(std::int32_t(hostWord(white.data() + 8 + 4 * i))) * 100.0f / 65536.0f;
    const SpectrumRecord light = referenceLight();
    XYZ2Spectral(xyz, paper, &light, builtinObservers(), kObserver2Degree);
    // Fills the 32nd slot, as the padding of the tag's spectrum does. `second` is not written on
    // this path.
    paper->values[31] = paper->values[30];
    return 0;
}

// Averages the spectra of the black-only rows whose black lies closest to blackPercent. Row i of
// one table must describe the same patch as row i of the other. Without any black-only row the
// spectrum keeps what the caller put there.
void nearestBlackSpectrum(const CIEData& device, const CIEData& spectral, float blackPercent, SpectrumRecord* spectrum)
{
    // Larger than any distance between two percentages, so the first black-only row is taken.
    float best = 101.0f;
    int count = 0;
    const std::int32_t n = std::min(device.patchCount, spectral.patchCount);
    for (std::int32_t i = 0; i < n; ++i) {
        const float* d = device.patches[i].device;
        if (d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f) continue;
        const float distance = std::fabs(d[3] - blackPercent);
        const SpectrumRecord& s = spectral.patches[i].spectrum;
        if (distance < best) {
            best = distance;
            *spectrum = s;
            // A closer row replaces the sum, so the count starts again with it.
            count = 1;
        } else if (distance == best) {
            // Ties are added up: for 50 percent, rows at 40 and 60 are both 10 away and both
            // count. The shorter spectrum limits the sum.
            const int values = std::min(spectrumCount(*spectrum), spectrumCount(s));
            for (int k = 0; k < values; ++k) spectrum->values[k] += s.values[k];
            ++count;
        }
    }
    if (count >= 2) scaleSpectrum(spectrum, 1.0 / count);
}

std::int16_t writeTemporaryCIEFiles(const std::string& folder, void* profile, SpectrumRecord* paper,
                                    SpectrumRecord* halfBlack, SpectrumRecord* solidBlack)
{
    if (readPaperSpectrumFromProfile(profile, paper, solidBlack) == 0) {
        *halfBlack = *paper;
        const int count = std::max(spectrumCount(*paper), 32);
        // With the zero black from the paper tag this is half the paper: 85 gives 42.5.
        for (int k = 0; k < count && k < kSpectrumCapacity; ++k)
            halfBlack->values[k] = (paper->values[k] - solidBlack->values[k]) * 0.5;
        return 0;
    }
    // Tag pairs for device values and measurements, tried in this order; in the first, one tag
    // supplies both.
    const std::uint32_t pairs[2][2] = {{fourCharCode("targ"), fourCharCode("targ")},
                                       {fourCharCode("DevD"), fourCharCode("CIED")}};
    const std::string cmykFile = folder + "temporaryCIEcmyk.CIE";
    const std::string spectrumFile = folder + "temporaryCIEspectrum.CIE";
    bool found = false;
    for (const auto& pair : pairs) {
        // Starting at 0 makes a tag count as absent when the query sets nothing.
        std::uint16_t first = 0, second = 0;
        cmHasTag(profile, pair[0], &first);
        cmHasTag(profile, pair[1], &second);
        if (!first || !second) continue;
        createFolderTree(cmykFile.c_str(), true);
        if (extractTagToFile(profile, pair[0], cmykFile) != 0) return kCannotWrite;
        if (extractTagToFile(profile, pair[1], spectrumFile) != 0) return kCannotWrite;
        found = true;
        break;
    }
    if (!found) return kNoUsableData;
    CIEData device, spectral;
    if (std::int16_t code = CollectTheData(cmykFile, device); code != 0) return code;
    if (std::int16_t code = CollectTheData(spectrumFile, spectral); code != 0) return code;
    // Rows are matched by index below, so the two tables need the same length.
    if (device.patchCount != spectral.patchCount) return kNoUsableData;
    if (spectral.patchCount == 0) return 1;
    const SpectrumRecord light = referenceLight();
    // A table without measured spectra gets them reconstructed from its XYZ values.
    if (!spectral.spectral)
        for (std::int32_t i = 0; i < spectral.patchCount; ++i)
            XYZ2Spectral(spectral.patches[i].XYZ, &spectral.patches[i].spectrum, &light, builtinObservers(),
                         kObserver2Degree);
    const SpectrumRecord& first = spectral.patches[0].spectrum;
    if (first.start < 10 || first.end < first.start || first.interval < 1 || first.interval > first.end)
        return kNoUsableData;
    *paper = *halfBlack = *solidBlack = first;
    // The three outputs already hold the first row's spectrum, so they have a valid grid even if
    // no black-only row is found.
    nearestBlackSpectrum(device, spectral, 0, paper);
    nearestBlackSpectrum(device, spectral, 50, halfBlack);
    nearestBlackSpectrum(device, spectral, 100, solidBlack);
    // Brings the results to the grid synthesizeSpotTints indexes directly.
    for (SpectrumRecord* s : {paper, halfBlack, solidBlack}) resampleSpectrum(s, 400, 700, 10);
    return 0;
}

// Still returns 0 when the profile yields no spectra, because neutrals then stand in. A nonzero
// code means the transform or the profile could not be opened.
std::int16_t preparePrintingCondition(const std::string& folder, const char* profilePath, int intent,
                                      SpectrumRecord* paper, SpectrumRecord* halfBlack, SpectrumRecord* solidBlack)
{
    const std::string path = profilePath ? std::string(profilePath) : getStandardProfilePath(fourCharCode("CMYK"));
    std::uint32_t space = 0;
    if (int code = cmCreateDeviceToLab(path.c_str(), &space, 0, intent); code != 0) return std::int16_t(code);
    cmsHPROFILE profile = nullptr;
    if (int code = cmOpenProfileByPath(path.c_str(), &profile); code != 0) return std::int16_t(code);
    const std::int16_t code = writeTemporaryCIEFiles(folder, profile, paper, halfBlack, solidBlack);
    // Closed before the code is examined, so success and failure both release the profile.
    cmCloseProfile(profile);
    if (code != 0) {
        const SpectrumRecord light = referenceLight();
        const float levels[3] = {100, 50, 0};
        SpectrumRecord* outs[3] = {paper, halfBlack, solidBlack};
        // Overwrites all three outputs, including any that the failed attempt had partly filled.
        for (int i = 0; i < 3; ++i) {
            float xyz[3];
            rgbPercentToXYZ(levels[i], levels[i], levels[i], &xyz[0], &xyz[1], &xyz[2]);
            XYZ2Spectral(xyz, outs[i], &light, builtinObservers(), kObserver2Degree);
        }
    }
    return 0;
}

namespace {

// Where the solid and the backgrounds come from. The pointers are borrowed and must outlive the
// call; null backgrounds lead to neutrals.
struct Rewrite {
    bool fromOwnSolid;
    const SpectrumRecord* measured;
    const SpectrumRecord* backgrounds[3];
};

std::int16_t rewriteSpot(const std::string& spotName, const std::string& newSpotName, const std::string& inputPath,
                         const std::string& outputPath, const Rewrite& how)
{
    CIEData input;
    if (CollectTheData(inputPath, input) != 0) return 1;
    const std::string wanted = spacesToCarets(spotName);
    // File names may carry carets in place of spaces, so both spellings are accepted.
    auto isSpot = [&](const CIEPatch& row) { return wanted == row.name || spotName == row.name; };

    std::vector<CIEPatch> rows;
    rows.reserve(std::size_t(input.patchCount) + kSynthRows);
    // No step in the loop head: a foreign row advances r by one, a run of the spot's rows advances
    // it past the whole run.
    for (std::int32_t r = 0; r < input.patchCount;) {
        if (!isSpot(input.patches[r])) {
            rows.push_back(input.patches[r++]);
            continue;
        }
        const SpectrumRecord* solid = how.measured;
        // `solid` points into `input`, which stays unchanged until the tints are built. If a run
        // has several PAPER_100 rows, the last one is used.
        for (; r < input.patchCount && isSpot(input.patches[r]); ++r)
            if (how.fromOwnSolid && std::strcmp(input.patches[r].control, "PAPER_100") == 0)
                solid = &input.patches[r].spectrum;
        // A run without a solid adds nothing to the output, and its old rows are not copied
        // either.
        if (!solid) continue;
        CIEData synthetic;
        synthetic.colourSpace = kSigCMYK;
        synthetic.measurementSpace = colourSignature("Spec");
        synthetic.spectral = 1;
        std::int32_t index = 0;
        if (synthesizeSpotTints(*solid, 1.0f, 1.0f, newSpotName, synthetic, &index, how.backgrounds[0],
                                how.backgrounds[1], how.backgrounds[2]) != 0)
            return 1;
        // Copied out here because the synthetic table is destroyed at the end of this pass.
        rows.insert(rows.end(), synthetic.patches.get(), synthetic.patches.get() + synthetic.patchCount);
    }

    CIEData output;
    output.spectral = 1;
    output.colourSpace = input.colourSpace;
    output.measurementSpace = input.measurementSpace;
    if (output.allocate(std::int32_t(rows.size())) != 0) return 1;
    output.patchCount = std::int32_t(rows.size());
    std::copy(rows.begin(), rows.end(), output.patches.get());
    return output.writeSpaceSeparatedFile(outputPath, 0x0405);
}

} // namespace

std::int16_t buildSpotCharacterisation(const std::string& spotName, const std::string& newSpotName,
                                       const std::string& inputPath, const std::string& outputPath)
{
    // Takes each run's own solid and leaves the backgrounds null, so the tints are built on
    // neutrals.
    return rewriteSpot(spotName, newSpotName, inputPath, outputPath, {true, nullptr, {nullptr, nullptr, nullptr}});
}

std::int16_t rewriteSpotFromMeasurement(const std::string& spotName, const std::string& newSpotName,
                                        const std::string& inputPath, const std::string& outputPath,
                                        const char* profilePath, int intent, const SpectrumRecord& measured)
{
    // The zero start matters: when the paper comes from the white point, solidBlack is not
    // written, and halfBlack is computed from its zeros as half the paper.
    SpectrumRecord paper{}, halfBlack{}, solidBlack{};
    (void)preparePrintingCondition(getTempFolder("cietmp"), profilePath, intent, &paper, &halfBlack, &solidBlack);
    return rewriteSpot(spotName, newSpotName, inputPath, outputPath, {false, &measured, {&paper, &halfBlack, &solidBlack}});
}

} // namespace orvane
