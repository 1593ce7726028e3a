// The engine's patch list, the storage of each reading, and its data files:
// DisplayControl.CIE (the grey control levels), MonData.CIE (the profile
// grid as measured) and ProfDetails.txt (copyright and creator).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "calibration/engine/MonCalib.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "calibration/engine/detail/EngineMath.h"
#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

// Bounds both the kinds array that callers pass in and the number of rows accepted from the file.
constexpr int kDisplayControlMaxPatches = 21;
constexpr std::size_t kProfDetailsLimit = 256000;

// Clamps to 0-100 and truncates: 100 becomes 65535 and 50 becomes 32767. The ends come out exact,
// which the comparisons with 65535 and 0 in mStorePatchMeasurement depend on.
std::uint16_t to16(double level) { return std::uint16_t(std::clamp(level, 0.0, 100.0) * 65535.0 / 100.0); }

PatchRGB16 patchOf(const CIEPatch& row)
{
    return {to16(row.device[0]), to16(row.device[1]), to16(row.device[2])};
}

void setGrey(CIEPatch& row, float level)
{
    row.device[0] = row.device[1] = row.device[2] = level;
}

// The leading integer of a comment, if it has one.
bool leadingInteger(const std::string& text, int* value)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so they are skipped by hand.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        *value = i < text.size() && text[i] == '-' ? -1 : 1000;
        return true;
    }
    // Without digits *value keeps what the caller put there.
    if (error != std::errc()) return false;
    *value = int(std::clamp<long long>(v, -1000, 1000));
    return true;
}

// Thirteen points on the identity line: 0, then eleven steps of about 6.69 up to 73.6, then a jump
// to 100.
void defaultControlPoints(ToneCurve* const curves[3])
{
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *curves[c];
        curve.pointX[0] = curve.pointY[0] = 0;
        for (int j = 1; j <= 11; ++j) curve.pointX[j] = curve.pointY[j] = 6.6923075f * float(j);
        curve.pointX[12] = curve.pointY[12] = 100;
        curve.pointCount = 13;
    }
}

} // namespace

// Loads the grey control levels into the three curves as identity points. kinds and resolution may
// be null, while count is written through on the normal path and must be valid. resolution changes
// only when the file's comment starts with a number.
void readDisplayControlPatches(ToneCurve* const curves[3], const char* path, std::int32_t* kinds,
                               std::int32_t* count, int* resolution)
{
    const std::string file = path ? path : "DisplayControl.CIE";
    if (kinds) {
        // The array behind kinds must hold 21 entries, however few rows the file has. Clearing it
        // first means that the built-in points below count as kind 0.
        std::fill(kinds, kinds + kDisplayControlMaxPatches, 0);
        *count = 0;
    }
    CIEData table;
    // Fewer than two levels make no curve: such a file counts as unreadable.
    if (CollectTheData(file, table) != 0 || table.patchCount < 2) {
        // The fallback still gives the caller a usable curve, so an unreadable file is not
        // reported as an error. The grid resolution keeps its earlier value.
        defaultControlPoints(curves);
        *count = 13;
        return;
    }
    std::string comment;
    if (resolution && readCIEComment(file, &comment) == 0) {
        int value = *resolution;
        // The number at the start of the file's comment is the grid resolution: 5 stays 5, 99
        // becomes 10 and 0 becomes 1.
        if (leadingInteger(comment, &value)) *resolution = std::clamp(value, 1, 10);
    }
    // A longer table leaves the curves as they were, and the count stays at the 0 set above if
    // kinds was given.
    if (table.patchCount > kDisplayControlMaxPatches) return;
    for (int i = 0; i < table.patchCount; ++i) {
        const char first = table.patches[i].name[0];
        // The first letter of the patch name decides the kind. mSetupPatches leaves kinds 1 and 2
        // out of the patches it repeats after the grid.
        if (kinds) kinds[i] = first == 'L' ? 1 : (first == 'G' ? 2 : 0);
        // The first XYZ column carries the control level here, not a measurement. Both axes get
        // it, so the curve starts as the identity.
        for (int c = 0; c < 3; ++c) curves[c]->pointX[i] = curves[c]->pointY[i] = table.patches[i].XYZ[0];
    }
    for (int c = 0; c < 3; ++c) curves[c]->pointCount = std::int16_t(table.patchCount);
    *count = table.patchCount;
}

// Builds the list in a fixed order: 33 greys, a second white, the n control levels, the grid, the
// repeated control levels and four closing patches. With 13 points of kind 0 and r = 5 that is 47
// + 125 + 12 + 4 = 188. mGetPatchRange and mStorePatchMeasurement work from the same layout, so a
// change of order has to be made in all three.
std::int16_t MonCalib::mSetupPatches(void* context, std::int32_t* total, std::vector<PatchRGB16>& list, bool apply,
                                     bool skipFirstRead)
{
    // Negative values mark the white before calibration as not measured yet; mCreateProfile copies
    // them into the record as they stand.
    std::fill(fWhiteBefore, fWhiteBefore + 3, -1.0f);
    fSkippedControlPoints = 0;
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    // This read supplies the grid resolution from the file's comment as well as the points.
    if (!skipFirstRead)
        readDisplayControlPatches(channels, fDisplayControlPath.c_str(), fPatchKinds, &fNumDisplayControlCIEPoints,
                                  &fProfileGridRes);
    engineDebug("&&&& \tgfProfileGridRes=%d   fProfileGridRes=%d   fMonCurves[0]->fC_ncpoints=%d\n",
                profileGridResolution(), fProfileGridRes, int(fMonCurves[0]->pointCount));
    // A nonzero setting from profileGridResolution() wins over the file's comment.
    if (profileGridResolution() != 0) fProfileGridRes = profileGridResolution();
    // The grid has r^3 rows; the host may ask for anything.
    const int r = std::clamp(fProfileGridRes, 1, 32);

    list.clear();
    const int n = fMonCurves[0]->pointCount;
    *total = 33 + n + 1;
    auto patches = std::make_unique<CIEData>();
    // The new table becomes a member only after its allocation succeeded, so a failure here keeps
    // the previous fPatchList.
    if (const std::int16_t code = patches->allocate(*total); code != 0) return code;
    patches->colourSpace = kSigRGB;
    patches->channelCount = 3;
    fPatchList = std::move(patches);
    // This count is also the border between the two tables: lower indices belong to fPatchList,
    // the following ones to fProfileGrid.
    fNumCalPatches = std::int16_t(fPatchList->patchCount);
    kGrayIterateEnd = kGrayIterateStart + n - 1;
    engineDebug("kGrayIterateEnd=%d\n", kGrayIterateEnd);

    for (int i = 0; i < kGreyRampLength; ++i) {
        // Steps of 3.125 from 100 down to 0. The patches run from white to black while fGreys runs
        // from black to white, hence the index 32 - i: patch 0 fills level[32].
        const float v = float(100.0 - double(i) * 100.0 / 32.0);
        setGrey(fPatchList->patches[i], v);
        fGreys.level[32 - i] = v;
    }
    fGreys.count = kGreyRampLength;

    // The null resolution keeps this second read from replacing the value that
    // profileGridResolution() may have set above.
    readDisplayControlPatches(channels, fDisplayControlPath.c_str(), fPatchKinds, &fNumDisplayControlCIEPoints,
                              nullptr);
    setGrey(fPatchList->patches[33], 100);
    // Control levels go in reverse order of the curve, so row 34 + l belongs to point n - 1 - l.
    // The repeat loop below relies on this pairing.
    for (int l = 0; l < n && 34 + l < *total; ++l) setGrey(fPatchList->patches[34 + l], fMonCurves[0]->pointX[n - 1 - l]);
    for (int i = 0; i < *total; ++i) list.push_back(patchOf(fPatchList->patches[i]));

    auto grid = std::make_unique<CIEData>();
    // A resolution of 1 has no step between levels, so the grid is then three rows, each with a
    // different channel at 100.
    const int gridRows = r == 1 ? 3 : r * r * r;
    if (const std::int16_t code = grid->allocate(gridRows); code != 0) return code;
    grid->colourSpace = kSigRGB;
    grid->channelCount = 3;
    if (r == 1) {
        for (int c = 0; c < 3; ++c) grid->patches[c].device[c] = 100;
    } else {
        // With r = 5 the step is 25 and the levels are 100, 75, 50, 25 and 0. The third channel
        // changes fastest: row 0 is white, row 24 pure red and row 124 black.
        const double step = 100.0 / double(r - 1);
        int row = 0;
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < r; ++j)
                for (int k = 0; k < r; ++k, ++row) {
                    grid->patches[row].device[0] = float(100.0 - i * step);
                    grid->patches[row].device[1] = float(100.0 - j * step);
                    grid->patches[row].device[2] = float(100.0 - k * step);
                }
    }
    fProfileGrid = std::move(grid);
    fNumGridPatches = std::int16_t(fProfileGrid->patchCount);
    for (int i = 0; i < fNumGridPatches; ++i) list.push_back(patchOf(fProfileGrid->patches[i]));
    // Taken before the grid is added to *total, so it is the list index of the first grid patch,
    // 47 in the example above.
    fGridFirstPatch = std::int16_t(*total);
    *total += fNumGridPatches;

    const int c = fNumDisplayControlCIEPoints;
    int appended = 0;
    // Goes through the points from the last one down to point 1; point 0 is left out. Entry l
    // pairs with kinds index c - 1 - l, the same reversal as in rows 34 + l.
    for (int l = 0; l < c - 1; ++l) {
        const int kind = c - 1 - l < kDisplayControlMaxPatches ? fPatchKinds[c - 1 - l] : 0;
        if (kind == 1 || kind == 2) {
            ++fSkippedControlPoints;
            continue;
        }
        // std::vector allows push_back of one of its own elements, even if the call has to
        // reallocate.
        if (std::size_t(34 + l) < list.size()) list.push_back(list[std::size_t(34 + l)]);
        ++appended;
    }
    // From here the member holds the number of repeated patches, no longer the number of points in
    // the file. Reading the file again resets its meaning.
    fNumDisplayControlCIEPoints = appended;
    *total += appended;
    // Pure red, green, blue and black close the list and count towards fVal_Patches.
    list.push_back({65535, 0, 0});
    list.push_back({0, 65535, 0});
    list.push_back({0, 0, 65535});
    list.push_back({0, 0, 0});
    *total += 4;
    fVal_Patches = std::int16_t(appended + 4);
    engineDebug("&&&& \ttotalPatches=%d   fNumDisplayControlCIEPoints=%d   fVal_Patches=%d\n", *total,
                fNumDisplayControlCIEPoints, int(fVal_Patches));
    // With apply set, the result is the code from loading the curves into the monitor; the list is
    // complete by then.
    if (apply) return applyCurvesToMonitor(context, 0);
    return 0;
}

// Gives a half-open range of list indices, end excluded. In the 188-patch example type 0 is 0 to
// 47, types 1 and 2 are 0 to 172, and type 4 is 172 to 188.
void MonCalib::mGetPatchRange(int type, std::int32_t* first, std::int32_t* end) const
{
    *first = 0;
    switch (type) {
    case 0: *end = fNumCalPatches; break;
    case 1:
    case 2: *end = fNumCalPatches + fNumGridPatches; break;
    case 4:
        *first = fNumCalPatches + fNumGridPatches;
        *end = *first + fVal_Patches;
        break;
    // The ramp, the second white and the first two control levels, if there are that many.
    case 5: *end = kGreyRampLength + 3; break;
    default: *end = 1; break;
    }
}

// Files one reading under its list index and derives the values that later steps use. Calibration
// rows go to fPatchList, grid rows to fProfileGrid. lab and the last-reading members are set
// before the index is checked, so they are valid even when -1 is returned.
std::int16_t MonCalib::mStorePatchMeasurement(const std::uint16_t rgb[3], const float xyz[3], float lab[3],
                                              const SpectrumRecord* record, std::int32_t index)
{
    labOf(xyz, lab);
    std::copy(xyz, xyz + 3, fLastXYZ);
    std::copy(lab, lab + 3, fLastLab);
    engineDebug("RGB-XYZ-Lab\t%3d\t%3d\t%3d\t%5.4f\t%5.4f\t%5.4f\t%5.4f\t%5.4f\t%5.4f\n",
                detail::saturatedInt32(fCurrentRGB[0]), detail::saturatedInt32(fCurrentRGB[1]),
                detail::saturatedInt32(fCurrentRGB[2]), xyz[0], xyz[1], xyz[2], lab[0], lab[1], lab[2]);
    // The repeated control levels and closing patches lie beyond the grid and have no row to store
    // into, so they end here.
    if (index < 0 || index >= fNumCalPatches + fNumGridPatches || !fPatchList || !fProfileGrid) return -1;

    if (index < fNumCalPatches) {
        std::copy(xyz, xyz + 3, fPatchList->patches[index].XYZ);
    } else {
        CIEPatch& row = fProfileGrid->patches[index - fNumCalPatches];
        std::copy(xyz, xyz + 3, row.XYZ);
        // Without a spectrum the row keeps the one it had.
        if (record) row.spectrum = *record;
        const auto is = [&](std::uint16_t r, std::uint16_t g, std::uint16_t b) {
            return rgb[0] == r && rgb[1] == g && rgb[2] == b;
        };
        // Keeps XYZ, the optional spectrum and the chromaticity together; mCreateProfile builds
        // its matrix from fPrimaries. The luminance Y is discarded.
        const auto primary = [&](float* into, SpectrumRecord& reading, int c) {
            std::copy(xyz, xyz + 3, into);
            if (record) reading = *record;
            float Y;
            XYZ2xyY(xyz[0], xyz[1], xyz[2], &fPrimaries[c][0], &fPrimaries[c][1], &Y);
        };
        // The match is exact on 16-bit values, so it works for grid corners, which to16 maps to
        // precisely 65535 and 0.
        if (is(65535, 0, 0)) primary(fRedXYZ, fRedReading, 0);
        else if (is(0, 65535, 0)) primary(fGreenXYZ, fGreenReading, 1);
        else if (is(0, 0, 65535)) primary(fBlueXYZ, fBlueReading, 2);
        else if (is(0, 0, 0)) {
            // The ramp's last patch sets the black as well; whichever is measured later stands.
            std::copy(xyz, xyz + 3, fBlackXYZ);
            labOf(fBlackXYZ, fBlackLab);
            if (record) fBlackReading = *record;
        }
        // The last grid row triggers the file that mCreateProfile loads again, so the earlier rows
        // should have been measured by then.
        if (index == fNumCalPatches + fNumGridPatches - 1) {
            // The file holds the grid, then the grey ramp and the white, RGB
            // in 0-255. It is made from a copy, so the grid keeps its rows
            // when its last patch is measured again.
            CIEData file;
            if (const std::int16_t code = file.copyFrom(*fProfileGrid); code != 0) return code;
            const int gridRows = file.patchCount;
            if (const std::int16_t code = file.resize(gridRows + 34); code != 0) return code;
            for (int i = 0; i < 34; ++i) file.patches[gridRows + i] = fPatchList->patches[i];
            // Levels are 0-100 in memory, and 100 * 2.55 gives 255.
            for (int i = 0; i < file.patchCount; ++i)
                for (int c = 0; c < 3; ++c) file.patches[i].device[c] *= 2.55f;
            const std::string path = getTempFolder("MonData.CIE", true);
            // A failed write makes this call fail although the reading itself is already stored.
            if (const std::int16_t code = file.writeReferenceFile(path, 0x0002 | 0x0020 | 0x0008, -1, nullptr); code != 0)
                return code;
        }
    }
    if (index < kGreyRampLength) {
        // Reverses the ramp so that fGreyLab and fGreys.Y rise from black at 0 to white at 32,
        // matching fGreys.level.
        const int k = 32 - index;
        std::copy(lab, lab + 3, fGreyLab[k]);
        fGreys.Y[k] = xyz[1];
        if (index == 32) {
            // Index 32 is the ramp's black. mCreateProfile records fLastGreyXYZ as the black
            // before calibration, while fBlackXYZ may still be replaced by the grid's black.
            std::copy(xyz, xyz + 3, fLastGreyXYZ);
            std::copy(xyz, xyz + 3, fBlackXYZ);
            labOf(fBlackXYZ, fBlackLab);
        }
    }
    return 0;
}

std::int16_t parseProfileDetails(const std::string& text, char copyright[256], std::uint32_t* creator)
{
    if (text.size() >= kProfDetailsLimit) return 1;
    // Capped at 255, so that 255 - used below cannot wrap around.
    std::size_t used = strnlen(copyright, 255);
    bool inData = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line(text.data() + at, end - at);
        at = end;
        // Consumes CR, LF or the pair CR LF as one line end.
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;

        if (line.rfind("END_DATA", 0) == 0) break;
        if (inData && !line.empty() && line[0] != '#') {
            // find_first_of gives npos when the line is a single word; the minimum turns that into
            // the line's length.
            const std::size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
            const std::string_view word = line.substr(0, wordEnd);
            if (word.find("COPYRIGHT") != std::string_view::npos) {
                // The value is everything after the first tab, later blanks and tabs included. A
                // line without a tab adds nothing.
                const std::size_t tab = line.find('\t');
                if (tab != std::string_view::npos) {
                    const std::string_view value = line.substr(tab + 1);
                    // Cuts the value to the room left, with the last of the 256 bytes kept for the
                    // terminator.
                    const std::size_t n = std::min(value.size(), 255 - used);
                    std::memcpy(copyright + used, value.data(), n);
                    used += n;
                    copyright[used] = '\0';
                }
            } else if (word.find("PROFCREATOR") != std::string_view::npos) {
                std::size_t v = wordEnd;
                while (v < line.size() && (line[v] == ',' || line[v] == '\t' || line[v] == ' ')) ++v;
                const std::size_t vEnd = std::min(line.find_first_of(" \t,", v), line.size());
                const std::string_view second = line.substr(std::min(v, line.size()), vEnd - std::min(v, line.size()));
                std::uint32_t signature = 0;
                // Packs the first four characters with the first one in the highest byte and fills
                // up with zeros: "abc" gives 0x61626300.
                for (int i = 0; i < 4; ++i)
                    signature = (signature << 8) | (std::size_t(i) < second.size() ? std::uint8_t(second[std::size_t(i)]) : 0u);
                *creator = signature;
            }
        }
        // Tested after the data handling, so the marker line itself is not taken as data.
        if (line.rfind("BEGIN_DATA", 0) == 0) inData = true;
    }
    return 0;
}

// Returns 1 if the file cannot be opened. An empty file is a success that leaves both outputs
// alone.
std::int16_t MonCalib::mReadProfileDetails(char copyright[256], std::uint32_t* creator)
{
    std::FILE* file = fileOpenUtf8(fProfDetailsPath.c_str(), "rb");
    if (!file) return 1;
    std::string text;
    char chunk[8192];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
        // Stops reading an oversized file early; the text has then reached the limit, and
        // parseProfileDetails refuses it with 1.
        if (text.size() >= kProfDetailsLimit) break;
    }
    std::fclose(file);
    if (text.empty()) return 0;
    return parseProfileDetails(text, copyright, creator);
}

void MonCalib::mSetDataPaths(const char* displayControl, const char* ddc, const char* third, const char* profDetails)
{
    // A null path keeps the earlier one, while an empty string replaces it. Paths are cut at 255
    // bytes.
    const auto keep = [](std::string& field, const char* path) {
        if (path) field.assign(path, strnlen(path, 255));
    };
    keep(fDisplayControlPath, displayControl);
    keep(fDDCPath, ddc);
    keep(fThirdPath, third);
    keep(fProfDetailsPath, profDetails);
}

} // namespace orvane
