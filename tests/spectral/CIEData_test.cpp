/*
 * Builds small patch tables in memory and checks what CIEData does to them: growing and removing
 * rows, converting colours, finding white and black, averaging, inserting control patches,
 * aligning and copying. Rows are written directly through patches[i], and colourSpace,
 * measurementSpace and spectral are set by hand because they decide how a method treats a row.
 * Many tests run several calls on one table, so an expectation rests on the state the earlier
 * calls left, and moving a call changes the numbers after it. The helpers name or number rows so
 * that a row can be recognised after it has moved.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "spectral/CIEData.h"
#include "spectral/RgbToHLS.h"

using namespace orvane;

namespace {

// strncpy stops one byte before the end of the field, so a name that fills it relies on the last
// byte being zero already.
void setName(CIEPatch& p, const char* name)
{
    std::strncpy(p.name, name, sizeof p.name - 1);
}

// EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a function
// that returns a table.
CIEData namedTable(const std::vector<const char*>& names)
{
    CIEData t;
    EXPECT_EQ(t.allocate(std::int32_t(names.size())), 0);
    for (std::size_t i = 0; i < names.size(); ++i) setName(t.patches[i], names[i]);
    return t;
}

// Control patches show as W and K, measurement patches as P and their old index.
std::string sequence(const CIEData& t)
{
    std::string out;
    for (std::int32_t i = 0; i < t.patchCount; ++i) {
        // The blank goes before each item but the first, so the string has no trailing blank and
        // can be compared whole.
        if (!out.empty()) out += ' ';
        const CIEPatch& p = t.patches[i];
        if (p.control[0]) out += p.control;
        else out.append("P").append(std::to_string(p.sampleNumber));
    }
    return out;
}

// Each sampleNumber is the row's index at the start, so the old place of a patch can still be read
// after rows are inserted.
CIEData numberedTable(int n)
{
    CIEData t;
    EXPECT_EQ(t.allocate(n), 0);
    for (int i = 0; i < n; ++i) t.patches[i].sampleNumber = i;
    return t;
}

} // namespace

// Expected values are 8-bit and widened by 257, which maps 255 to 65535. Green's hue of 85 becomes
// 21845, a third of 65535.
TEST(RgbToHLS, integerHueLightnessSaturation)
{
    struct Case {
        std::uint16_t r, g, b;
        int h, l, s; // 8-bit results
    };
    // A pure colour has lightness 127: the mean of 255 and 0 is 127.5 and the fraction is dropped.
    // The grey 32896 is 128 * 257, so it gives exactly 128.
    const Case cases[] = {
        {65535, 0, 0, 0, 127, 255},       // red
        {0, 65535, 0, 85, 127, 255},      // green: a third of the circle
        {0, 0, 65535, 170, 127, 255},     // blue
        {32896, 32896, 32896, 0, 128, 0}, // grey: no hue, no saturation
        {65535, 0, 257 * 10, 254, 127, 255}, // red towards blue: -1, less one, wraps to 254
        {65535, 65535, 65535, 0, 255, 0},
    };
    for (const Case& c : cases) {
        std::uint16_t h, l, s;
        rgbToHLS(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.h * 257) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(l, c.l * 257);
        EXPECT_EQ(s, c.s * 257);
    }
}

// One table passes through the whole sequence, its count going 2, 4, 3, 2 and then 0 after the
// failed allocation.
TEST(CIEData, lifecycleKeepsRowsAndSpectralRanges)
{
    CIEData t;
    EXPECT_EQ(t.colourSpace, kSigNone);
    EXPECT_EQ(t.blackXYZ[0], -1.0f);
    ASSERT_EQ(t.allocate(2), 0);
    t.spectral = 1;
    // Only row 0 gets a wavelength range. The rows added by resize must show the same range, with
    // zero samples.
    t.patches[0].spectrum.start = 380;
    t.patches[0].spectrum.end = 730;
    t.patches[0].spectrum.interval = 10;
    t.patches[1].sampleNumber = 41;
    ASSERT_EQ(t.resize(4), 0);
    EXPECT_EQ(t.patchCount, 4);
    EXPECT_EQ(t.patches[1].sampleNumber, 41);
    for (int i : {2, 3}) {
        EXPECT_EQ(t.patches[i].spectrum.start, 380);
        EXPECT_EQ(t.patches[i].spectrum.end, 730);
        EXPECT_EQ(t.patches[i].spectrum.interval, 10);
        EXPECT_EQ(t.patches[i].spectrum.values[3], 0.0);
    }
    t.removePatch(3); // the last row only lowers the count
    EXPECT_EQ(t.patchCount, 3);
    // Removing a row from the front moves the later ones down, so sample 41 goes from row 1 to row
    // 0.
    t.removePatch(0);
    EXPECT_EQ(t.patches[0].sampleNumber, 41);
    // Indexes outside the table are ignored, so the count stays at 2.
    t.removePatch(-1);
    t.removePatch(99);
    EXPECT_EQ(t.patchCount, 2);
    // A failed allocate leaves an empty table, not the old rows.
    EXPECT_EQ(t.allocate(-5), cie::outOfMemory);
    EXPECT_EQ(t.patchCount, 0);
    EXPECT_EQ(t.resize(0x7fffffff), cie::outOfMemory);
}

// The row's XYZ is the D50 white while its Lab lightness is 50. The two contradict each other on
// purpose, so a result shows which of them was read.
TEST(CIEData, accessByColourSpaces)
{
    CIEData t;
    ASSERT_EQ(t.allocate(1), 0);
    t.patches[0].XYZ[0] = 96.42f;
    t.patches[0].XYZ[1] = 100.0f;
    t.patches[0].XYZ[2] = 82.49f;
    t.patches[0].Lab[0] = 50.0f;
    float v[3];
    t.colourSpace = kSigCMYK;
    t.measurementSpace = kSigXYZ;
    ASSERT_EQ(t.getLab(0, v), 0);
    EXPECT_NEAR(v[0], 100.0f, 1e-3f);
    ASSERT_EQ(t.getXYZ(0, v), 0);
    EXPECT_FLOAT_EQ(v[1], 100.0f);
    t.measurementSpace = kSigLab;
    ASSERT_EQ(t.getLab(0, v), 0);
    EXPECT_FLOAT_EQ(v[0], 50.0f);
    ASSERT_EQ(t.getXYZ(0, v), 0);
    // From L = 50: 100 * ((50 + 16) / 116)^3 = 18.42, so the value comes from Lab and not from the
    // stored Y of 100.
    EXPECT_NEAR(v[1], 18.42f, 0.01f);
    t.measurementSpace = kSigLch;
    EXPECT_EQ(t.getXYZ(0, v), cie::noColorimetry);
    EXPECT_EQ(t.getLab(0, v), cie::noColorimetry);
    // The measurement space is still the unsupported Lch here, so these codes also show that the
    // index is checked first.
    EXPECT_EQ(t.getLab(1, v), cie::indexOutOfRange);
    EXPECT_EQ(t.getXYZ(-1, v), cie::indexOutOfRange);
}

// The same rows are searched twice, first as RGB and then as CMY. The white moves from row 1 to
// row 0 because the rule depends on the colour space.
TEST(CIEData, rgbToCMYAndWhiteAndBlack)
{
    CIEData t;
    ASSERT_EQ(t.allocate(3), 0);
    t.colourSpace = kSigRGB;
    t.measurementSpace = kSigLab;
    const float device[3][3] = {{255, 255, 255}, {255, 0, 51}, {0, 0, 0}};
    const float L[3] = {90, 50, 5};
    for (int i = 0; i < 3; ++i) {
        std::copy(device[i], device[i] + 3, t.patches[i].device);
        t.patches[i].Lab[0] = L[i];
    }
    // The white of an RGB table is the lightest patch, not the one at 255.
    t.patches[1].Lab[0] = 95;
    float wXYZ[3], bXYZ[3], wLab[3], bLab[3], bDev[4] = {};
    ASSERT_EQ(t.findWhiteAndBlack(wXYZ, bXYZ, wLab, bLab, bDev), 0);
    EXPECT_EQ(wLab[0], 95.0f);
    EXPECT_EQ(bLab[0], 5.0f);
    // The black point is also kept in the table, besides being returned.
    EXPECT_EQ(t.blackXYZ[1], bXYZ[1]);

    ASSERT_EQ(t.rgbToCMY(), 0);
    EXPECT_EQ(t.colourSpace, kSigCMY);
    // Ink is 100 * (255 - v) / 255, so 255, 0 and 51 give 0, 100 and 80. The unused fourth channel
    // is set to 0.
    EXPECT_NEAR(t.patches[1].device[0], 0.0f, 1e-4f);
    EXPECT_NEAR(t.patches[1].device[1], 100.0f, 1e-4f);
    EXPECT_NEAR(t.patches[1].device[2], 80.0f, 1e-4f);
    EXPECT_EQ(t.patches[1].device[3], 0.0f);
    // The conversion is refused on a table that is already CMY, so a second call can't invert the
    // values back.
    EXPECT_EQ(t.rgbToCMY(), cie::wrongColourSpace);

    // CMY: the zero patch is the white, the highest ink sum the black.
    ASSERT_EQ(t.findWhiteAndBlack(wXYZ, bXYZ, wLab, bLab, bDev), 0);
    // Row 0 has no ink, so it wins although row 1 is lighter at 95. Row 2 is the black with an ink
    // sum of 300 against 180 in row 1.
    EXPECT_EQ(wLab[0], 90.0f);
    EXPECT_EQ(bLab[0], 5.0f);
    EXPECT_NEAR(bDev[0], 100.0f, 1e-4f);
    t.colourSpace = kSigXYZ;
    EXPECT_EQ(t.findWhiteAndBlack(wXYZ, bXYZ, wLab, bLab, bDev), cie::wrongColourSpace);
}

// Row 0 keeps the zero inks it got from allocate, which makes it the paper. Each component has its
// own factor, 96.42 / 90 for X, so the paper lands on the D50 white.
TEST(CIEData, normalizeToWhiteScalesToD50)
{
    CIEData t;
    ASSERT_EQ(t.allocate(2), 0);
    t.colourSpace = kSigCMYK;
    t.measurementSpace = kSigXYZ;
    const float paper[3] = {90.0f, 95.0f, 75.0f};
    std::copy(paper, paper + 3, t.patches[0].XYZ);
    for (int k = 0; k < 4; ++k) t.patches[1].device[k] = 100.0f;
    t.patches[1].XYZ[0] = t.patches[1].XYZ[1] = t.patches[1].XYZ[2] = 2.0f;
    ASSERT_EQ(t.normalizeToWhite(false), 0);
    EXPECT_NEAR(t.patches[0].XYZ[0], 96.42f, 0.02f);
    EXPECT_NEAR(t.patches[0].XYZ[1], 100.0f, 0.02f);
    EXPECT_NEAR(t.patches[0].XYZ[2], 82.49f, 0.02f);
    EXPECT_NEAR(t.patches[0].Lab[0], 100.0f, 0.01f);

    // No zero-ink patch: no white to scale by, and the rows stay as they are.
    CIEData dark;
    ASSERT_EQ(dark.allocate(1), 0);
    dark.colourSpace = kSigCMYK;
    dark.measurementSpace = kSigXYZ;
    for (int k = 0; k < 4; ++k) dark.patches[0].device[k] = 50.0f;
    dark.patches[0].XYZ[1] = 20.0f;
    EXPECT_NE(dark.normalizeToWhite(true), 0);
    EXPECT_EQ(dark.patches[0].XYZ[1], 20.0f);
}

// Rows 0 to 2 share one device value, so each gets (10 + 20 + 30) / 3 = 20 and no row is removed.
// Row 3 differs in device[0] and keeps its 50.
TEST(CIEData, averageDuplicatesWritesTheMeanIntoEveryCopy)
{
    CIEData t;
    ASSERT_EQ(t.allocate(4), 0);
    t.colourSpace = kSigRGB;
    t.measurementSpace = kSigXYZ;
    const float ys[4] = {10, 20, 30, 50};
    for (int i = 0; i < 4; ++i) {
        t.patches[i].device[0] = i == 3 ? 9.0f : 128.0f;
        t.patches[i].XYZ[0] = t.patches[i].XYZ[1] = t.patches[i].XYZ[2] = ys[i];
    }
    SpectrumRecord none;
    ASSERT_EQ(t.averageDuplicates(none), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t.patches[i].XYZ[1], 20.0f) << i;
    EXPECT_FLOAT_EQ(t.patches[3].XYZ[1], 50.0f);
    float lab[3];
    // Lab has to follow the averaged XYZ, or the two columns of a row would disagree.
    XYZ2Lab_D50(t.patches[0].XYZ, lab);
    EXPECT_FLOAT_EQ(t.patches[0].Lab[0], lab[0]);
}

// At interval 4 the whites stand in rows 4 and 8 in all three cases. Ten and nine patches get one
// more in row 0, eight do not, so the tables grow to 13, 12 and 10 rows.
TEST(CIEData, insertControlPatchesGivesTheThreeSequences)
{
    struct Case {
        int patches;
        const char* expected;
    };
    const Case cases[] = {
        {10, "W P0 P1 P2 W P3 P4 P5 W P6 P7 P8 P9"},
        {9, "W P0 P1 P2 W P3 P4 P5 W P6 P7 P8"},
        {8, "P0 P1 P2 P3 W P4 P5 P6 W P7"},
    };
    for (const Case& c : cases) {
        CIEData t = numberedTable(c.patches);
        ASSERT_EQ(t.insertControlPatches(4, false), 0);
        EXPECT_EQ(sequence(t), c.expected) << c.patches;
    }
    CIEData t = numberedTable(10);
    ASSERT_EQ(t.insertControlPatches(4, false), 0);
    EXPECT_EQ(t.patches[0].Lab[0], 100.0f);
    EXPECT_EQ(t.patches[0].device[0], 0.0f);
}

// The numbers of the measurement patches must run 0, 1, 2 and so on without a gap, which catches
// lost, doubled and swapped rows. The final count catches patches lost at the end.
TEST(CIEData, insertControlPatchesNeverWritesBeforeTheTable)
{
    // With black patches the walk can ask for a black before row 0; nothing
    // goes there, no patch is lost and none is doubled.
    for (int n = 1; n <= 12; ++n) {
        for (int interval : {1, 2, 3, 4, 5}) {
            CIEData t = numberedTable(n);
            ASSERT_EQ(t.insertControlPatches(interval, true), 0);
            int seen = 0;
            for (std::int32_t i = 0; i < t.patchCount; ++i) {
                if (t.patches[i].control[0]) continue;
                EXPECT_EQ(t.patches[i].sampleNumber, seen) << "n=" << n << " interval=" << interval;
                ++seen;
            }
            EXPECT_EQ(seen, n) << "n=" << n << " interval=" << interval;
        }
    }
    CIEData empty;
    EXPECT_EQ(empty.insertControlPatches(4, false), cie::noPatches);
}

// X9 and A4 have no partner and are dropped. A02 pairs with A2 despite the zero and keeps its own
// spelling.
TEST(CIEData, alignToReferencePairsByNameAndNeverGoesNegative)
{
    CIEData reference = namedTable({"A1", "A2", "A3"});
    CIEData measured = namedTable({"A1", "X9", "A02", "A3", "A4"});
    EXPECT_EQ(measured.alignToReference(reference), 0);
    ASSERT_EQ(measured.patchCount, 3);
    EXPECT_STREQ(measured.patches[1].name, "A02");

    CIEData unrelated = namedTable({"B1", "B2"});
    // With no name in common every row is dropped, and the error comes with an empty table.
    EXPECT_EQ(unrelated.alignToReference(reference), cie::tablesDiffer);
    EXPECT_EQ(unrelated.patchCount, 0);

    CIEData shorter = namedTable({"A1", "A2"});
    EXPECT_EQ(shorter.alignToReference(reference), cie::tablesDiffer);
    EXPECT_GE(shorter.patchCount, 0);
}

TEST(CIEData, copyDeviceValuesAndCopyFrom)
{
    CIEData device;
    ASSERT_EQ(device.allocate(2), 0);
    device.colourSpace = kSigCMYK;
    device.channelCount = 4;
    device.patches[1].device[2] = 42.0f;
    std::strcpy(device.patches[1].control, "K");
    CIEData measured;
    ASSERT_EQ(measured.allocate(2), 0);
    measured.colourSpace = kSigLab;
    ASSERT_EQ(device.copyDeviceValuesTo(measured), 0);
    EXPECT_EQ(measured.colourSpace, kSigCMYK);
    // The Lab that stood in colourSpace moves to measurementSpace when the device space takes its
    // place, so the table still says what its measurements are.
    EXPECT_EQ(measured.measurementSpace, kSigLab);
    EXPECT_EQ(measured.channelCount, 4);
    EXPECT_EQ(measured.patches[1].device[2], 42.0f);
    EXPECT_STREQ(measured.patches[1].control, "K");
    CIEData three;
    ASSERT_EQ(three.allocate(3), 0);
    EXPECT_EQ(device.copyDeviceValuesTo(three), cie::tablesDiffer);

    std::strcpy(device.channelNames[0], "CMYK_C");
    CIEData copy;
    ASSERT_EQ(copy.copyFrom(device), 0);
    EXPECT_EQ(copy.patchCount, 2);
    EXPECT_EQ(copy.patches[1].device[2], 42.0f);
    EXPECT_EQ(copy.channelNames[0][0], '\0'); // names are not copied
    // Copying a table onto itself must not clear the rows before they are read.
    EXPECT_EQ(copy.copyFrom(copy), 0);
    EXPECT_EQ(copy.patchCount, 2);
}

TEST(CIEData, copyFromRebuildsTheHueTable)
{
    CIEData source;
    ASSERT_EQ(source.allocate(3), 0);
    source.colourSpace = kSigRGB;
    const float rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {255, 128, 128}};
    for (int i = 0; i < 3; ++i) std::copy(rgb[i], rgb[i] + 3, source.patches[i].device);
    // The source's hue table is all zeros, so the 100 and -1 found in the copy can only come from
    // a rebuild out of the device values.
    source.hueTable.reset(new float[kHueRows * kHueColumns]());
    CIEData copy;
    ASSERT_EQ(copy.copyFrom(source), 0);
    ASSERT_TRUE(copy.hueTable);
    // Red and green sit on row 10 (lightness 50 %) at columns 0 and 17; the
    // columns between are filled linearly, the ones after stay unknown.
    const float* row = copy.hueTable.get() + 10 * kHueColumns;
    EXPECT_FLOAT_EQ(row[0], 100.0f);
    EXPECT_FLOAT_EQ(row[17], 100.0f);
    EXPECT_FLOAT_EQ(row[8], 100.0f);
    EXPECT_FLOAT_EQ(row[18], -1.0f);
    EXPECT_FLOAT_EQ(copy.hueTable[0], -1.0f);

    source.colourSpace = kSigCMY;
    // A source with a hue table must be RGB, as the rebuild needs RGB device values.
    EXPECT_EQ(copy.copyFrom(source), cie::wrongColourSpace);
}

// The spectra are flat at 20, 40 and 60, with 36 samples from 380 to 730 nm. Rows 0 and 1 share
// their inks and average to 30.
TEST(CIEData, spectralConversionsAndAveraging)
{
    CIEData t;
    ASSERT_EQ(t.allocate(3), 0);
    t.spectral = 1;
    t.colourSpace = kSigCMYK;
    t.measurementSpace = kSigLab; // as the reader leaves a spectral CMYK table
    for (int i = 0; i < 3; ++i) {
        SpectrumRecord& s = t.patches[i].spectrum;
        s.start = 380;
        s.end = 730;
        s.interval = 10;
        for (int k = 0; k < 36; ++k) s.values[k] = 20.0 * (i + 1);
    }
    t.patches[2].device[0] = 50.0f; // rows 0 and 1 are the same patch measured twice
    SpectrumRecord d50Marker;       // end below 1: the built-in D50
    ASSERT_EQ(t.averageDuplicates(d50Marker), 0);
    EXPECT_DOUBLE_EQ(t.patches[0].spectrum.values[5], 30.0);
    EXPECT_DOUBLE_EQ(t.patches[1].spectrum.values[5], 30.0);
    EXPECT_DOUBLE_EQ(t.patches[2].spectrum.values[5], 60.0);
    // A flat spectrum has a Y equal to its level under any illuminant, which is why row 2 gives 60
    // under illuminant A as well.
    EXPECT_NEAR(t.patches[0].XYZ[1], 30.0f, 1e-3f);
    EXPECT_EQ(t.measurementSpace, kSigXYZ);
    EXPECT_EQ(t.colourSpace, kSigCMYK);

    SpectrumRecord a;
    copySpectrum(builtinIlluminants()[kIlluminantA], &a);
    ASSERT_EQ(t.spectraToXYZ(a), 0);
    EXPECT_NEAR(t.patches[2].XYZ[1], 60.0f, 1e-3f);
    EXPECT_GT(t.patches[2].XYZ[0], t.patches[2].XYZ[2]); // warm light: X well above Z

    // spectraToXYZ_D50 takes 5 and 10 nm rows only; the rows before stay converted.
    t.patches[1].spectrum.interval = 20;
    // The -1 marks show which rows the next call writes: row 0 is converted, row 1 stops it, and
    // row 2 keeps its mark.
    t.patches[0].XYZ[1] = t.patches[2].XYZ[1] = -1.0f;
    EXPECT_EQ(t.spectraToXYZ_D50(), cie::wrongColourSpace);
    EXPECT_NEAR(t.patches[0].XYZ[1], 30.0f, 1e-3f);
    EXPECT_EQ(t.patches[2].XYZ[1], -1.0f);

    CIEData plain;
    ASSERT_EQ(plain.allocate(1), 0);
    EXPECT_EQ(plain.spectraToXYZ(a), cie::noPatches);
    EXPECT_EQ(plain.labToXYZ(), 0);
    // A negative lightness marks a row without Lab values, while the zero of a new row counts as a
    // colour.
    plain.patches[0].Lab[0] = -1.0f;
    EXPECT_EQ(plain.labToXYZ(), cie::noPatches);
}
