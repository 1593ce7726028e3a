/*
 * Checks the spectrum arithmetic: the built-in lights and observers, integration to XYZ and Lab,
 * changes of interval and range, and the distance between two spectra. The inputs are synthetic
 * curves from flat() and ramp(), and most expectations compare two routes to the same result, such
 * as integrating a coarse spectrum directly and after halving its interval. Resampling, extending,
 * interpolating and measuring distance all change their records in place, so the tests keep an
 * untouched copy wherever they need the original values.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "spectral/Spectrum.h"

using namespace orvane;

namespace {

// Fills spectrumCount(s) entries with no bound of its own, so the range and interval must describe
// a spectrum that fits the record.
SpectrumRecord flat(int start, int end, int interval, double value)
{
    SpectrumRecord s;
    s.start = start;
    s.end = end;
    s.interval = interval;
    for (int i = 0; i < spectrumCount(s); ++i) s.values[i] = value;
    return s;
}

// A smooth, non-flat reflectance so that interval and range mistakes show.
SpectrumRecord ramp(int start, int end, int interval)
{
    SpectrumRecord s = flat(start, end, interval, 0);
    for (int i = 0; i < spectrumCount(s); ++i) {
        const double nm = start + i * interval;
        // A bell over a base of 20: 80 at 600 nm, and 20 + 60 / e, about 42.1, at 520 and 680 nm.
        // The value depends on the wavelength alone, so ramps of different intervals agree
        // wherever they share a wavelength.
        s.values[i] = 20.0 + 60.0 * std::exp(-((nm - 600.0) / 80.0) * ((nm - 600.0) / 80.0));
    }
    return s;
}

// A tolerance of 0 asks for exact equality, as the tests that expect a zero result do.
void expectXYZ(const float* got, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

} // namespace

TEST(BuiltinTables, publishedValuesAtKnownWavelengths)
{
    const BuiltinIlluminant* lights = builtinIlluminants();
    // Integer division picks the row, so the wavelength has to lie on the table's own step and
    // inside its range; one between two rows would quietly read the lower.
    auto at = [](const BuiltinIlluminant& e, int nm) { return e.values[(nm - e.start) / e.interval]; };
    // CIE 15 tabulated values (two decimals) computed here from Planck's law
    // and the daylight basis; D65 at 300 nm checks the M1/M2 rounding.
    EXPECT_FLOAT_EQ(at(lights[kIlluminantA], 560), 100.0f);
    EXPECT_NEAR(at(lights[kIlluminantA], 300), 0.93f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantA], 780), 241.675f, 0.01f);
    EXPECT_NEAR(at(lights[kIlluminantD65], 300), 0.03f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantD65], 460), 117.81f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantD50], 320), 7.78f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantD50], 780), 78.27f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantD55], 560), 100.0f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantD75], 320), 29.81f, 0.005f);
    EXPECT_EQ(lights[kIlluminantD75].start, 320);
    EXPECT_NEAR(at(lights[kIlluminantC], 380), 33.00f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantC], 320), 0.01f, 0.005f);
    EXPECT_NEAR(at(lights[kIlluminantF2], 435), 34.98f, 0.005f);
    EXPECT_FLOAT_EQ(at(lights[kIlluminantUV], 380), 10.08f);
    EXPECT_FLOAT_EQ(at(lights[kIlluminantUV], 750), 0.2f);
    EXPECT_FLOAT_EQ(at(lights[kIlluminantSE], 830), 1.0f);
    // Listed in index order, so this also pins the kIlluminant constants to their rows. The loop
    // runs to kBuiltinIlluminantCount, so a new light needs its name added here.
    const char* names[] = {"SE", "A", "B", "C", "D50", "D55", "D65", "D75", "F2", "UV"};
    for (int i = 0; i < kBuiltinIlluminantCount; ++i) EXPECT_STREQ(lights[i].name, names[i]);

    const BuiltinObserver& two = builtinObservers()[kObserver2Degree];
    EXPECT_EQ(two.start, 360);
    EXPECT_EQ(two.end, 780);
    // Row (560 - 360) / 5 = 40, column 1 of the x, y, z triple: the luminance curve close to its
    // peak.
    EXPECT_FLOAT_EQ(two.values[(560 - 360) / 5][1], 0.995f);
    EXPECT_FLOAT_EQ(two.values[1][2], 0.0006f); // 365 nm tail row
    EXPECT_FLOAT_EQ(builtinObservers()[kObserver10Degree].values[3][2], 0.0002f);
}

TEST(SpectrumIntegration, perfectWhiteUnderD50IsTheReferenceWhite)
{
    const SpectrumRecord white = flat(380, 730, 10, 100.0);
    float xyz[3], lab[3];
    spectrumToXYZ_D50(&white, xyz, lab);
    EXPECT_NEAR(xyz[1], 100.0f, 1e-3f);
    EXPECT_NEAR(lab[0], 100.0f, 1e-3f);
    EXPECT_NEAR(lab[1], 0.0f, 1e-3f);
    EXPECT_NEAR(lab[2], 0.0f, 1e-3f);
    // The D50 white of these tables is the familiar one.
    EXPECT_NEAR(xyz[0], 96.42f, 0.05f);
    EXPECT_NEAR(xyz[2], 82.49f, 0.1f);
}

TEST(SpectrumIntegration, equalEnergyOfAllHundredIsHundred)
{
    const SpectrumRecord white = flat(380, 730, 5, 100.0);
    float xyz[3];
    // No light is passed in. A value of 100 in all three channels is what dividing each one by its
    // own observer sum gives.
    spectrumToXYZIndexed(&white, xyz, builtinObservers(), kObserver2Degree);
    expectXYZ(xyz, 100, 100, 100, 1e-3f);
}

TEST(SpectrumIntegration, tenNanometreSpectrumEqualsItsHalving)
{
    const SpectrumRecord ten = ramp(380, 730, 10);
    SpectrumRecord five = ten;
    interpolate10To5(&five);
    ASSERT_EQ(five.interval, 5);
    // Halving adds one value between each pair of neighbours: 36 samples become 2 * 36 - 1 = 71.
    ASSERT_EQ(spectrumCount(five), 71);
    EXPECT_DOUBLE_EQ(five.values[1], (ten.values[0] + ten.values[1]) / 2);

    SpectrumRecord d65;
    copySpectrum(builtinIlluminants()[kIlluminantD65], &d65);
    float a[3], b[3], labA[3], labB[3];
    spectrumToXYZ(&ten, a, labA, &d65, builtinObservers(), kObserver2Degree);
    spectrumToXYZ(&five, b, labB, &d65, builtinObservers(), kObserver2Degree);
    // The 10 nm spectrum has to be halved inside the integration in just the same way, which is
    // why the tolerance is close to float rounding.
    expectXYZ(a, b[0], b[1], b[2], 1e-5f);
    spectrumToXYZIndexed(&ten, a, builtinObservers(), kObserver10Degree);
    spectrumToXYZIndexed(&five, b, builtinObservers(), kObserver10Degree);
    expectXYZ(a, b[0], b[1], b[2], 1e-5f);
    spectrumToXYZWithIlluminant(&ten, a, builtinIlluminants(), kIlluminantA, builtinObservers(), kObserver2Degree);
    spectrumToXYZWithIlluminant(&five, b, builtinIlluminants(), kIlluminantA, builtinObservers(), kObserver2Degree);
    expectXYZ(a, b[0], b[1], b[2], 1e-5f);
    // Guards against a hollow pass: had both intervals been refused, the results would be zero and
    // equal.
    EXPECT_GT(a[1], 10.0f);
}

TEST(SpectrumIntegration, twentyNanometreSpectrumGoesThroughTheSmoothHalving)
{
    const SpectrumRecord twenty = ramp(380, 780, 20);
    SpectrumRecord ten = twenty;
    ASSERT_EQ(interpolate20To10Smooth(&ten), 0);
    ASSERT_EQ(ten.interval, 10);
    ASSERT_EQ(spectrumCount(ten), 41);
    // The 21 measured values must survive untouched at the even places of the 41; only the odd
    // places are interpolated.
    for (int i = 0; i < 21; ++i) EXPECT_DOUBLE_EQ(ten.values[2 * i], twenty.values[i]);
    // Midpoints lie between their neighbours for this smooth curve, within
    // the 16-bit step of the curve.
    for (int i = 0; i < 20; ++i) {
        const double lo = std::min(twenty.values[i], twenty.values[i + 1]) - 0.01;
        const double hi = std::max(twenty.values[i], twenty.values[i + 1]) + 0.01;
        EXPECT_GE(ten.values[2 * i + 1], lo);
        EXPECT_LE(ten.values[2 * i + 1], hi);
    }
    float a[3], b[3];
    spectrumToXYZ_D50Builtin(&twenty, a);
    spectrumToXYZ_D50Builtin(&ten, b);
    expectXYZ(a, b[0], b[1], b[2], 1e-5f);
}

TEST(SpectrumIntegration, observerOfAnotherIntervalGivesZero)
{
    static const float kTriples[][3] = {{0.1f, 0.1f, 0.1f}, {0.5f, 1.0f, 0.2f}, {0.3f, 0.4f, 0.1f}, {0.1f, 0.1f, 0.0f}};
    // Four rows at 400, 500, 600 and 700 nm. No halving of the 5 nm spectrum below leads to an
    // interval of 100.
    const BuiltinObserver odd[] = {{"odd", 400, 700, 100, kTriples}};
    const SpectrumRecord s = flat(400, 700, 5, 50.0);
    // Starts at 9 so that the zeros show the function wrote its output instead of returning early.
    float xyz[3] = {9, 9, 9}, lab[3];
    spectrumToXYZIndexed(&s, xyz, odd, 0);
    expectXYZ(xyz, 0, 0, 0, 0);
    SpectrumRecord d50;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &d50);
    spectrumToXYZ(&s, xyz, lab, &d50, odd, 0);
    expectXYZ(xyz, 0, 0, 0, 0);
    // A spectrum at 3 nm meets the 5 nm observers neither way.
    const SpectrumRecord three = flat(400, 700, 3, 50.0);
    spectrumToXYZ_D50Builtin(&three, xyz);
    expectXYZ(xyz, 0, 0, 0, 0);
}

TEST(SpectrumIntegration, damagedRecordsGiveZeroNotACrash)
{
    struct Case {
        const char* why;
        int start, end, interval;
    };
    // The negative case is deceptive: (380 - 730) / -10 + 1 gives a believable 36 samples. The
    // last one has 120 samples at 10 nm, which would become 239 when halved.
    const Case cases[] = {
        {"zero interval", 380, 730, 0},
        {"negative interval", 730, 380, -10},
        {"range beyond the record", 300, 5000, 5},
        {"halving that does not fit", 380, 1570, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the header is set, by hand: flat() would run its unbounded fill loop over these
        // ranges.
        SpectrumRecord s;
        s.start = c.start;
        s.end = c.end;
        s.interval = c.interval;
        float xyz[3], lab[3];
        spectrumToXYZ_D50(&s, xyz, lab);
        spectrumToXYZ_D50Builtin(&s, xyz);
        for (float v : xyz) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(SpectrumResampling, picksEverySecondAndNeverRefines)
{
    SpectrumRecord s = ramp(380, 730, 5);
    const SpectrumRecord original = s;
    resampleSpectrum(&s, 380, 730, 10);
    EXPECT_EQ(s.interval, 10);
    ASSERT_EQ(spectrumCount(s), 36);
    for (int i = 0; i < 36; ++i) EXPECT_DOUBLE_EQ(s.values[i], original.values[2 * i]);
    // The tail behind the new count is cleared. Before the call, this entry held the value for 560
    // nm, about 66.7.
    EXPECT_EQ(s.values[36], 0.0);

    SpectrumRecord ten = ramp(380, 730, 10);
    const SpectrumRecord before = ten;
    // Asking for a finer interval than the data has is not an error; the record keeps its 10 nm
    // and its values.
    resampleSpectrum(&ten, 380, 730, 5);
    EXPECT_EQ(ten.interval, 10);
    for (int i = 0; i < 36; ++i) EXPECT_DOUBLE_EQ(ten.values[i], before.values[i]);
}

TEST(SpectrumResampling, extendRepeatsTheEdgeValues)
{
    SpectrumRecord s = ramp(400, 700, 5);
    const SpectrumRecord original = s;
    // The 61 values move up by (400 - 360) / 5 = 8 places, and the gaps on both sides are filled
    // from the nearest end: 8 before, 16 after, 85 in all.
    extendSpectrumRange(&s, 360, 780);
    EXPECT_EQ(s.start, 360);
    EXPECT_EQ(s.end, 780);
    ASSERT_EQ(spectrumCount(s), 85);
    for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(s.values[k], original.values[0]); // 360..395
    EXPECT_DOUBLE_EQ(s.values[8], original.values[0]);                             // 400
    EXPECT_DOUBLE_EQ(s.values[20], original.values[12]);                           // 460
    for (int k = 69; k < 85; ++k) EXPECT_DOUBLE_EQ(s.values[k], original.values[60]); // 705..780
}

TEST(SpectrumDistance, scaledCopyIsAtDistanceZeroAndIsScaledBack)
{
    SpectrumRecord a = ramp(380, 730, 10);
    SpectrumRecord b = a;
    for (double& v : b.values) v *= 2.0;
    // The distance ignores overall brightness: the second record is scaled to fit the first, in
    // place, so b comes back equal to a.
    EXPECT_NEAR(spectrumDistance(&a, &b), 0.0f, 1e-9f);
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(b.values[i], a.values[i], 1e-12);

    // Different counts are brought to the common range and coarser interval.
    SpectrumRecord fine = ramp(380, 730, 5);
    SpectrumRecord coarse = ramp(400, 700, 10);
    // Both records are open to change here too: fine is cut to 400 to 700 nm and thinned to 10 nm,
    // and then matches coarse because both ramps follow the same curve.
    EXPECT_NEAR(spectrumDistance(&fine, &coarse), 0.0f, 1e-9f);
    EXPECT_EQ(fine.interval, 10);
    EXPECT_EQ(fine.start, 400);
    EXPECT_EQ(fine.end, 700);
}
