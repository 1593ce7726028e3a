/*
 * Stores the patch rows of a measurement table and reworks them in place: conversion between
 * spectra, XYZ and Lab, scaling to the white, averaging, and pairing with another table. Two
 * signatures steer the work: colourSpace holds the device space, or the measurement space when
 * there is no device space, and measurementSpace holds the measurement space otherwise. Together
 * with the spectral flag they decide which stored numbers getLab and getXYZ read, so code that
 * fills in colorimetry must keep them in step. Spectra need a conversion before their XYZ and Lab
 * mean anything. Allocation and resizing build a new block first and swap it in afterwards, and
 * failures come back as cie codes.
 */
#include "spectral/CIEData.h"

#include "colour/Colorimetry.h"
#include "spectral/RgbToHLS.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane {

namespace {

// Row storage above 4 GiB is refused as out of memory.
constexpr std::int64_t kMaxRows = (std::int64_t(1) << 32) / std::int64_t(sizeof(CIEPatch));

// Zero rows still yield a one-element block, so a null result means failure and nothing else. The
// trailing parentheses zero-fill the rows, which resize() relies on for the rows it adds.
std::unique_ptr<CIEPatch[]> newRows(std::int32_t n)
{
    if (n < 0 || n > kMaxRows) return nullptr;
    if (n == 0) return std::unique_ptr<CIEPatch[]>(new (std::nothrow) CIEPatch[1]());
    return std::unique_ptr<CIEPatch[]>(new (std::nothrow) CIEPatch[std::size_t(n)]());
}

bool isMultiChannel(ColourSignature space)
{
    for (int k = 4; k <= 8; ++k)
        if (space == multiChannelSignature(k)) return true;
    return false;
}

// strncpy leaves no terminator when the source fills the space, so the last byte is set by hand.
// Size must be at least 1.
void copyText(char* to, std::size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

// Integer value of a name after its first character, as atoi reads it.
long nameNumber(const char* name)
{
    // An empty name gives 0 without reading past its terminator. "A12" gives 12, and a name
    // without digits after its first character gives 0.
    return name[0] ? std::strtol(name + 1, nullptr, 10) : 0;
}

// Compares the first character and the number, not the text: "A1" pairs with "A01", but not with
// "B1".
bool namesPair(const char* a, const char* b)
{
    return a[0] == b[0] && nameNumber(a) == nameNumber(b);
}

float percentOf(std::uint16_t value)
{
    return float(value) / 65535.0f * 100.0f;
}

// The running device sum is truncated to an integer after each addition;
// values from a file may be anything, so NaN counts as 0 and the sum saturates.
int addTruncated(int sum, float value)
{
    // Because the fraction is dropped at each step, small values vanish: three channels of 0.6 add
    // up to 0, and findWhiteAndBlack then counts the row as free of ink. The clamp comes before
    // the cast, since converting an out-of-range float to int is undefined.
    const float next = float(sum) + value;
    if (std::isnan(next)) return sum;
    return int(std::clamp(next, -1e9f, 1e9f));
}

std::uint16_t toWord(float value)
{
    // Written as a negated comparison so that NaN ends up here too, along with zero and negative
    // values.
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? 65535 : std::uint16_t(value);
}

} // namespace

int deviceChannelCount(ColourSignature space)
{
    if (space == kSigCMYK) return 4;
    for (int k = 5; k <= 8; ++k)
        if (space == multiChannelSignature(k)) return k;
    return 3;
}

void CIEData::free()
{
    patches.reset();
    hueTable.reset();
}

// The count drops to 0 before the allocation, so a failed call leaves a table of no rows even
// though the old block is still held. On success the move assignment frees that block.
std::int16_t CIEData::allocate(std::int32_t n)
{
    patchCount = 0;
    auto rows = newRows(n);
    if (!rows) return cie::outOfMemory;
    patches = std::move(rows);
    patchCount = n;
    return cie::ok;
}

std::int16_t CIEData::resize(std::int32_t n)
{
    auto rows = newRows(n);
    if (!rows) return cie::outOfMemory;
    const std::int32_t kept = std::min(patchCount, n);
    if (patches && kept > 0) std::copy(patches.get(), patches.get() + kept, rows.get());
    // New rows need a wavelength range before their spectra can be handled like the others. It is
    // read from the old row 0, so this must run before the old block is replaced below. Growing
    // from 10 to 12 rows sets it on rows 10 and 11; shrinking sets nothing.
    if (spectral && patches && patchCount > 0) {
        for (std::int32_t i = kept; i < n; ++i) {
            rows[i].spectrum.start = patches[0].spectrum.start;
            rows[i].spectrum.end = patches[0].spectrum.end;
            rows[i].spectrum.interval = patches[0].spectrum.interval;
        }
    }
    patches = std::move(rows);
    patchCount = n;
    return cie::ok;
}

std::int16_t CIEData::copyFrom(const CIEData& source)
{
    // Without this test a self-copy would free the rows it is about to read.
    if (&source == this) return cie::ok;
    // The old rows go before the new ones are requested, so both blocks are not held at once. The
    // price is that a failed allocation leaves this table empty.
    free();
    patchCount = 0;
    auto rows = newRows(source.patchCount);
    if (!rows) return cie::outOfMemory;
    if (source.patches && source.patchCount > 0)
        std::copy(source.patches.get(), source.patches.get() + source.patchCount, rows.get());
    patches = std::move(rows);
    patchCount = source.patchCount;
    colourSpace = source.colourSpace;
    measurementSpace = source.measurementSpace;
    channelCount = source.channelCount;
    measurementComponents = source.measurementComponents;
    spectral = source.spectral;
    std::copy(std::begin(source.gridStart), std::end(source.gridStart), gridStart);
    std::copy(std::begin(source.gridBlack), std::end(source.gridBlack), gridBlack);
    std::copy(std::begin(source.gridSize), std::end(source.gridSize), gridSize);
    gridCount = source.gridCount;
    std::copy(std::begin(source.blackXYZ), std::end(source.blackXYZ), blackXYZ);
    // The hue table is rebuilt from the copied rows instead of being copied. The error codes below
    // therefore concern the hue table alone: the rows and the fields above are already in place.
    if (!source.hueTable) return cie::ok;

    if (patchCount == 0) return cie::noPatches;
    if (colourSpace != kSigRGB && colourSpace != kSigCMYK) return cie::wrongColourSpace;
    hueTable.reset(new (std::nothrow) float[kHueRows * kHueColumns]);
    if (!hueTable) return cie::outOfMemory;
    float* table = hueTable.get();
    // -1 marks a cell without a patch, which the gap filling below tells apart from a real
    // saturation of 0.
    std::fill(table, table + kHueRows * kHueColumns, -1.0f);
    for (std::int32_t i = 0; i < patchCount; ++i) {
        const float* d = patches[i].device;
        std::uint16_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            // Both branches scale to 0..65535. For CMYK the black reduces what the ink leaves: C =
            // 50 and K = 50 give 25 percent, or 16383 after truncation. For RGB, 255 * 257 is
            // exactly 65535.
            const float v = colourSpace == kSigCMYK ? (100.0f - d[k]) * (100.0f - d[3]) / 100.0f * 65535.0f / 100.0f
                                                    : d[k] * 257.0f;
            rgb[k] = toWord(v);
        }
        std::uint16_t h, l, s;
        rgbToHLS(rgb[0], rgb[1], rgb[2], &h, &l, &s);
        // Lightness of 0..100 percent maps to rows 0..20 and hue to columns 0..50, matching
        // kHueRows and kHueColumns. Lightness 50 and hue 50 land in row 10, column 25. When
        // several patches share a cell, the last one wins.
        const int row = int(std::round(percentOf(l) * 0.2f));
        const int column = int(std::round(percentOf(h) * 0.5f));
        const int at = row * kHueColumns + column;
        if (at >= 0 && at < kHueRows * kHueColumns) table[at] = std::round(percentOf(s));
    }
    // Fills the gaps between known cells of a row linearly: 20 in column 10 and 60 in column 14
    // put 30, 40 and 50 between them. Cells before the first and after the last known one stay at
    // -1, and hue does not wrap round.
    for (int r = 0; r < kHueRows; ++r) {
        float* line = table + r * kHueColumns;
        int known = -1;
        for (int c = 0; c < kHueColumns; ++c) {
            if (line[c] < 0.0f) continue;
            if (known >= 0 && c - known > 1) {
                for (int g = known + 1; g < c; ++g)
                    line[g] = line[known] + (line[c] - line[known]) * float(g - known) / float(c - known);
            }
            known = c;
        }
    }
    return cie::ok;
}

void CIEData::removePatch(std::int32_t index)
{
    if (!patches || index < 0 || index >= patchCount) return;
    // The target lies before the source, so a forward copy is right for these overlapping ranges.
    // The block keeps its size; only the count shrinks.
    std::copy(patches.get() + index + 1, patches.get() + patchCount, patches.get() + index);
    --patchCount;
}

std::int16_t CIEData::getLab(std::int32_t index, float* lab) const
{
    if (!patches || index < 0 || index >= patchCount) return cie::indexOutOfRange;
    const CIEPatch& p = patches[index];
    // XYZ takes precedence in a table without spectra: Lab is computed afresh, so a stale Lab in
    // the row does no harm. A spectral table takes the stored Lab below, which is as current as
    // its last conversion from spectra.
    if (!spectral && colourSpace != kSigLab && (colourSpace == kSigXYZ || measurementSpace == kSigXYZ)) {
        XYZ2Lab_D50(p.XYZ, lab);
        return cie::ok;
    }
    if (spectral || colourSpace == kSigLab || measurementSpace == kSigLab) {
        std::copy(p.Lab, p.Lab + 3, lab);
        return cie::ok;
    }
    return cie::noColorimetry;
}

std::int16_t CIEData::getXYZ(std::int32_t index, float* xyz) const
{
    if (!patches || index < 0 || index >= patchCount) return cie::indexOutOfRange;
    const CIEPatch& p = patches[index];
    // The stored XYZ of a spectral table is used whatever the signatures say. Otherwise the
    // signatures decide, and Lab is converted on the fly without being written back to the row.
    if (spectral) {
        std::copy(p.XYZ, p.XYZ + 3, xyz);
        return cie::ok;
    }
    if (colourSpace == kSigLab) {
        Lab2XYZ_D50(p.Lab, xyz);
        return cie::ok;
    }
    if (colourSpace == kSigXYZ || measurementSpace == kSigXYZ) {
        std::copy(p.XYZ, p.XYZ + 3, xyz);
        return cie::ok;
    }
    if (measurementSpace == kSigLab) {
        Lab2XYZ_D50(p.Lab, xyz);
        return cie::ok;
    }
    return cie::noColorimetry;
}

std::int16_t CIEData::labToXYZ()
{
    // An L of exactly -1 in row 0 is taken to mean that the table has no Lab. The signatures are
    // not changed here, so getLab and getXYZ go on choosing their source as before.
    if (!patches || patchCount <= 0 || patches[0].Lab[0] == -1.0f) return cie::noPatches;
    for (std::int32_t i = 0; i < patchCount; ++i) Lab2XYZ_D50(patches[i].Lab, patches[i].XYZ);
    return cie::ok;
}

namespace {

// Records that the rows now hold XYZ, in whichever field names the measurement space. RGB with Lab
// becomes RGB with XYZ; a table of Lab alone becomes XYZ alone. Writing colourSpace in the first
// case would lose the device space.
void markMeasuredXYZ(CIEData& table)
{
    if (table.measurementSpace == kSigNone) table.colourSpace = kSigXYZ;
    else table.measurementSpace = kSigXYZ;
}

} // namespace

std::int16_t CIEData::spectraToXYZ(const SpectrumRecord& illuminant)
{
    if (!patches || patchCount <= 0 || !spectral) return cie::noPatches;
    for (std::int32_t i = 0; i < patchCount; ++i)
        spectrumToXYZ(&patches[i].spectrum, patches[i].XYZ, patches[i].Lab, &illuminant, builtinObservers(),
                      kObserver2Degree);
    markMeasuredXYZ(*this);
    return cie::ok;
}

std::int16_t CIEData::spectraToXYZ_D50()
{
    if (!patches || patchCount <= 0 || !spectral) return cie::noPatches;
    for (std::int32_t i = 0; i < patchCount; ++i) {
        const int interval = patches[i].spectrum.interval;
        // The test is made row by row, so rows ahead of a refused one already hold new XYZ and Lab
        // while the signatures remain unchanged.
        if (interval != 10 && interval != 5) return cie::wrongColourSpace;
        spectrumToXYZ_D50(&patches[i].spectrum, patches[i].XYZ, patches[i].Lab);
    }
    markMeasuredXYZ(*this);
    return cie::ok;
}

std::int16_t CIEData::spectraToXYZFor(const SpectrumRecord& illuminant)
{
    return illuminant.end < 1 ? spectraToXYZ_D50() : spectraToXYZ(illuminant);
}

std::int16_t CIEData::rgbToCMY()
{
    if (colourSpace != kSigRGB) return cie::wrongColourSpace;
    for (std::int32_t i = 0; i < patchCount && patches; ++i) {
        float* d = patches[i].device;
        // Turns 0..255 into percent of ink: 255 becomes 0 and 51 becomes 80. The fourth slot is
        // cleared because findWhiteAndBlack copies four device values for its black.
        for (int k = 0; k < 3; ++k) d[k] = 100.0f - d[k] / 2.55f;
        d[3] = 0.0f;
    }
    colourSpace = kSigCMY;
    return cie::ok;
}

// The white and black are chosen by colour space. Ink tables take the last row without ink as
// white and the lowest L as black; CMY takes the largest ink sum as black; RGB goes by L alone.
// RGB leaves blackDevice untouched, so the caller must initialise it. The member blackXYZ is
// overwritten as well.
std::int16_t CIEData::findWhiteAndBlack(float* whiteXYZ, float* blackXYZOut, float* whiteLab, float* blackLab,
                                        float* blackDevice)
{
    if (!patches || patchCount <= 0) return cie::noPatches;
    // The starting values lie outside the L range, so the first real row replaces them. They
    // remain if no row qualifies.
    whiteLab[0] = -1.0f;
    whiteLab[1] = whiteLab[2] = 0.0f;
    blackLab[0] = 999.0f;
    blackLab[1] = blackLab[2] = 0.0f;
    const bool inks = colourSpace == kSigCMYK || colourSpace == multiChannelSignature(4) || isMultiChannel(colourSpace);
    if (!inks && colourSpace != kSigCMY && colourSpace != kSigRGB) return cie::wrongColourSpace;
    // deviceChannelCount gives 3 for 4CLR, so its four channels are set here; otherwise ink in the
    // fourth would not count.
    const int channels = colourSpace == multiChannelSignature(4) ? 4 : deviceChannelCount(colourSpace);
    std::int16_t darkest = 0;
    for (std::int32_t i = 0; i < patchCount; ++i) {
        const CIEPatch& p = patches[i];
        float lab[3] = {0, 0, 0};
        // A row whose colour can't be read counts as L = 0 and can therefore be picked as the
        // black.
        if (getLab(i, lab) != cie::ok) lab[0] = lab[1] = lab[2] = 0.0f;
        if (inks) {
            int sum = 0;
            for (int k = 0; k < channels; ++k) sum = addTruncated(sum, p.device[k]);
            if (sum == 0) std::copy(lab, lab + 3, whiteLab);
            if (lab[0] < blackLab[0]) {
                std::copy(lab, lab + 3, blackLab);
                std::copy(p.device, p.device + 4, blackDevice);
            }
        } else if (colourSpace == kSigCMY) {
            int sum = 0;
            for (int k = 0; k < 3; ++k) sum = addTruncated(sum, p.device[k]);
            const std::int16_t total = std::int16_t(sum);
            if (total == 0) std::copy(lab, lab + 3, whiteLab);
            if (total > darkest) {
                darkest = total;
                std::copy(lab, lab + 3, blackLab);
                std::copy(p.device, p.device + 4, blackDevice);
            }
        } else {
            if (lab[0] > whiteLab[0]) std::copy(lab, lab + 3, whiteLab);
            if (lab[0] < blackLab[0]) std::copy(lab, lab + 3, blackLab);
        }
    }
    Lab2XYZ_D50(whiteLab, whiteXYZ);
    Lab2XYZ_D50(blackLab, blackXYZOut);
    std::copy(blackXYZOut, blackXYZOut + 3, blackXYZ);
    return cie::ok;
}

std::int16_t CIEData::normalizeToWhite(bool averageScales)
{
    float whiteXYZ[3], blackXYZOut[3], whiteLab[3], blackLab[3], blackDevice[4] = {};
    const std::int16_t found = findWhiteAndBlack(whiteXYZ, blackXYZOut, whiteLab, blackLab, blackDevice);
    if (found != cie::ok) return found;
    // A table without a white (or with a black one) has nothing to scale
    // by; dividing would fill every row with infinities.
    if (!(whiteXYZ[0] > 0.0f) || !(whiteXYZ[1] > 0.0f) || !(whiteXYZ[2] > 0.0f)) return cie::noPatches;
    // Brings the white's Y to 100 and its X and Z to the D50 white. With averaging, X and Z move
    // halfway towards the Y factor, which keeps part of the white's tint: sX = 1.2 and sY = 1.0
    // give 1.1.
    float sY = 100.0f / whiteXYZ[1];
    float sX = kD50White[0] / whiteXYZ[0];
    float sZ = kD50White[2] / whiteXYZ[2];
    if (averageScales) {
        sX = (sX + sY) / 2.0f;
        sZ = (sZ + sY) / 2.0f;
    }
    const float scale[3] = {sX, sY, sZ};
    for (std::int32_t i = 0; i < patchCount; ++i) {
        CIEPatch& p = patches[i];
        if (colourSpace == kSigXYZ || measurementSpace == kSigXYZ) {
            for (int k = 0; k < 3; ++k) p.XYZ[k] = std::max(p.XYZ[k] * scale[k], 0.0f);
            XYZ2Lab_D50(p.XYZ, p.Lab);
        } else if (colourSpace == kSigLab || measurementSpace == kSigLab) {
            // Scaling has to happen in XYZ, so Lab makes the round trip. Both are filled in
            // afterwards, while the signatures stay.
            Lab2XYZ_D50(p.Lab, p.XYZ);
            for (int k = 0; k < 3; ++k) p.XYZ[k] = std::max(p.XYZ[k] * scale[k], 0.0f);
            XYZ2Lab_D50(p.XYZ, p.Lab);
        } else {
            // The test depends on the table and not on the row, so it fails on the first row,
            // before anything has been scaled.
            return cie::noColorimetry;
        }
    }
    if (spectral) {
        for (std::int32_t i = 0; i < patchCount; ++i) {
            SpectrumRecord& s = patches[i].spectrum;
            const int n = spectrumCount(s);
            // One factor for all wavelengths keeps the shape of the spectrum. XYZ is not
            // recomputed from it, so the two can differ in tint where sX or sZ differs from sY.
            for (int k = 0; k < n; ++k) s.values[k] *= sY;
        }
    }
    return cie::ok;
}

// Rows with exactly equal device values form a group, and its members all receive the mean; no row
// is removed. Without spectra the mean is taken from XYZ and Lab is then derived from it, so a
// table with Lab alone needs labToXYZ() first.
std::int16_t CIEData::averageDuplicates(const SpectrumRecord& illuminant)
{
    if (!patches || patchCount <= 0) return cie::ok;
    const int channels = deviceChannelCount(colourSpace);
    std::unique_ptr<bool[]> grouped(new (std::nothrow) bool[std::size_t(patchCount)]());
    if (!grouped) return cie::outOfMemory;
    std::unique_ptr<std::int32_t[]> members(new (std::nothrow) std::int32_t[std::size_t(patchCount)]);
    if (!members) return cie::outOfMemory;
    for (std::int32_t i = 0; i < patchCount; ++i) {
        // A row already averaged with an earlier one would find the same
        // group again and write the same mean.
        if (grouped[i]) continue;
        std::int32_t size = 0;
        members[size++] = i;
        for (std::int32_t j = i + 1; j < patchCount; ++j)
            if (std::equal(patches[i].device, patches[i].device + channels, patches[j].device)) members[size++] = j;
        if (size < 2) continue;
        if (spectral) {
            // Starting from a copy keeps the first row's start, end and interval. Its value count
            // is used for the whole group, so the members must share one spectral range.
            SpectrumRecord mean = patches[i].spectrum;
            const int n = spectrumCount(mean);
            for (int k = 0; k < n; ++k) {
                double sum = 0;
                for (std::int32_t m = 0; m < size; ++m) sum += patches[members[m]].spectrum.values[k];
                mean.values[k] = sum / size;
            }
            for (std::int32_t m = 0; m < size; ++m) patches[members[m]].spectrum = mean;
        } else {
            // The mean is formed in XYZ, which is linear in light; a mean of Lab values would give
            // a different colour.
            float mean[3];
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (std::int32_t m = 0; m < size; ++m) sum += patches[members[m]].XYZ[k];
                mean[k] = float(sum / size);
            }
            for (std::int32_t m = 0; m < size; ++m) std::copy(mean, mean + 3, patches[members[m]].XYZ);
        }
        for (std::int32_t m = 0; m < size; ++m) grouped[members[m]] = true;
    }
    if (spectral) {
        (void)spectraToXYZFor(illuminant);
    } else if (patches[0].XYZ[0] != -1.0f) {
        for (std::int32_t i = 0; i < patchCount; ++i) XYZ2Lab_D50(patches[i].XYZ, patches[i].Lab);
    }
    return cie::ok;
}

// The interval counts the white itself: 10 rows with interval 5 give 10 / 4 = 2 whites, at rows 5
// and 10 of 12. A black goes directly before its white and takes a further place, so fewer
// measured patches fit between. With 3 rows and interval 5 nothing is inserted.
std::int16_t CIEData::insertControlPatches(std::int32_t interval, bool withBlack)
{
    if (!patches || patchCount <= 0) return cie::noPatches;
    const std::int32_t n = patchCount;
    // An interval of 1 would divide by zero and below it nothing fits
    // between the control patches: such calls insert nothing.
    const std::int32_t f = interval >= 2 ? n / (interval - 1) : 0;
    if (f == 0) return cie::ok;
    const std::int16_t resized = resize(n + (withBlack ? 2 * f : f));
    if (resized != cie::ok) return resized;

    CIEPatch white{};
    copyText(white.control, sizeof white.control, "W");
    white.Lab[0] = 100.0f;
    CIEPatch black{};
    copyText(black.control, sizeof black.control, "K");
    for (int k = 0; k < 4; ++k) black.device[k] = 100.0f;

    // Works from the back so that the rows can spread out within one block: d is the next place to
    // write, s the next old row to move. Once they meet, the remaining rows are already in place.
    std::int32_t d = patchCount - 1, s = n - 1;
    // Every write lands behind the rows still to be moved (d > s), and no
    // write goes before the first row.
    while (d > s && s >= 0) {
        patches[d--] = patches[s--];
        if (d >= 0 && d % interval == 0 && d > s) {
            patches[d--] = white;
            if (withBlack && d >= 0 && d > s) patches[d--] = black;
        }
    }
    if (d > s) {
        // Only with black patches: the control patches left fewer places
        // than were made, so the stale rows at the front go.
        const std::int32_t stale = d - s;
        // With 4 rows, interval 5 and black, the loop ends at d = 1 and s = -1. Two stale rows are
        // dropped and the four patches remain, without any control patch.
        std::copy(patches.get() + stale, patches.get() + patchCount, patches.get());
        patchCount -= stale;
    }
    return cie::ok;
}

// Expects both tables in the same order, this one possibly with extra rows. Against A1, A2, A3 the
// rows A1, W0, A2, A3, A4 lose W0 in the loop and A4 by the cut at the end. Rows are removed as it
// goes, so a failed call has already changed the table.
std::int16_t CIEData::alignToReference(const CIEData& reference)
{
    for (std::int32_t r = 0; r < reference.patchCount; ++r) {
        // A measured table that runs out of rows before the reference does
        // can't pair: the count stays valid instead of going negative.
        while (r < patchCount && !namesPair(patches[r].name, reference.patches[r].name)) removePatch(r);
        if (r >= patchCount) return cie::tablesDiffer;
    }
    if (reference.patchCount < patchCount) {
        patchCount = std::max(reference.patchCount, 0);
        return cie::ok;
    }
    return reference.patchCount == patchCount ? cie::ok : cie::tablesDiffer;
}

std::int16_t CIEData::copyDeviceValuesTo(CIEData& target) const
{
    // Rows are matched by index alone, so tables in differing order must be paired first, as
    // alignToReference does.
    if (target.patchCount != patchCount) return cie::tablesDiffer;
    for (std::int32_t i = 0; i < patchCount; ++i) {
        std::copy(patches[i].device, patches[i].device + kDeviceSlots, target.patches[i].device);
        std::copy(patches[i].control, patches[i].control + kControlSize, target.patches[i].control);
    }
    // Must come before colourSpace is overwritten: a target of XYZ alone moves XYZ to
    // measurementSpace and then takes, say, CMYK as its device space. The other way round, its
    // measurement space would be lost.
    if (target.measurementSpace == kSigNone) target.measurementSpace = target.colourSpace;
    target.colourSpace = colourSpace;
    target.channelCount = channelCount;
    return cie::ok;
}

} // namespace orvane
