// The validation statistics a display session computes itself, on readings
// of a model sRGB panel (D65 white of 120 cd/m2) and a profile whose
// statistics the test hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/LocalValidation.h"
#include "colour/Colorimetry.h"

namespace orvane {
namespace {

// The sRGB Y values 0.2126, 0.7152 and 0.0722 add up to 1, so multiplying the colorants by this
// puts the white's Y at exactly 120 cd/m2.
constexpr float kLuminance = 120;
// sRGB colorants at the panel's own D65 white and, Bradford-adapted, at D50.
constexpr float kRed65[3] = {0.4124f, 0.2126f, 0.0193f}, kGreen65[3] = {0.3576f, 0.7152f, 0.1192f},
                kBlue65[3] = {0.1805f, 0.0722f, 0.9505f};
constexpr float kRed50[3] = {0.4361f, 0.2225f, 0.0139f}, kGreen50[3] = {0.3851f, 0.7169f, 0.0971f},
                kBlue50[3] = {0.1431f, 0.0606f, 0.7141f};

/// An engine whose profile statistics are the test's.
class StatsEngine : public Display_Calibrator {
public:
    StatsEngine()
    {
        // The base class works on an engine it is given, so it must exist before its flags are
        // set; relative black starts off, which keeps black readings in the list.
        myEngine = std::make_unique<calEngine>("LocalValidation", nullptr, "");
        myEngine->fRelativeBlack = false;
        for (int c = 0; c < 3; ++c) {
            stats.white[c] = (kRed65[c] + kGreen65[c] + kBlue65[c]) * kLuminance;
            stats.red[c] = kRed50[c], stats.green[c] = kGreen50[c], stats.blue[c] = kBlue50[c];
        }
        // Code 3 stands for the D65 white in these tests and code 1 for D50; the code, not the
        // white's XYZ, is what the adaptation cases vary.
        stats.record.whiteColTempCode = 3;
        stats.recordLoaded = true;
    }
    // The statistics are handed over even when `code` reports a failure, so a failing read differs
    // from a good one only in what the test changes.
    std::int16_t DoCollectProfStats(ProfileStats* out) override
    {
        *out = stats;
        return code;
    }

    /// A reading of shown RGB (16-bit) with its XYZ; Lab against the panel's white.
    qvlResultEntry& add(std::uint16_t r, std::uint16_t g, std::uint16_t b, const float xyz[3])
    {
        // Appends at `proofCount` without a bounds check; the reference stays valid as an array
        // slot, and callers may change the entry after it was added.
        qvlResultEntry& e = proofReadings[proofCount++];
        e = qvlResultEntry{};
        // The fields are signed 16-bit, so 65535 is stored as -1; a reader has to cast back to
        // uint16 before comparing. Dividing by 257 below maps 65535 to 255.
        e.rgb[0] = std::int16_t(r), e.rgb[1] = std::int16_t(g), e.rgb[2] = std::int16_t(b);
        e.displayed[0] = r / 257.0f, e.displayed[1] = g / 257.0f, e.displayed[2] = b / 257.0f;
        std::copy(xyz, xyz + 3, e.xyz);
        XYZ2Lab(xyz, e.lab, stats.white);
        return e;
    }
    /// A neutral reading at `level` (0-255) measured at the lightness `L` it should have, plus `dL`.
    qvlResultEntry& grey(int level, float dL)
    {
        // The lightness law of the neutrals: level 255 gives L = 100 and level 128 gives 50.2. The
        // next line inverts CIE L* to Y relative to white, with the linear branch up to L = 8.
        const float L = level / 2.55f;
        const float y = L > 8 ? std::pow((L + 16) / 116, 3.0f) : L / 903.3f;
        const float xyz[3] = {stats.white[0] * y, stats.white[1] * y, stats.white[2] * y};
        qvlResultEntry& e = add(std::uint16_t(level * 257), std::uint16_t(level * 257), std::uint16_t(level * 257), xyz);
        // Overwrites the Lab that add() derived, so `dL` is an error in Lab only; the XYZ still
        // belongs to the exact lightness.
        e.lab[0] = L + dL, e.lab[1] = e.lab[2] = 0;
        return e;
    }
    void primaries()
    {
        const float* sets[3] = {kRed65, kGreen65, kBlue65};
        for (int k = 0; k < 3; ++k) {
            const float xyz[3] = {sets[k][0] * kLuminance, sets[k][1] * kLuminance, sets[k][2] * kLuminance};
            add(k == 0 ? 65535 : 0, k == 1 ? 65535 : 0, k == 2 ? 65535 : 0, xyz);
        }
    }
    void black()
    {
        // A panel's black is not zero: its Y of 0.32 is what the tests look for again in the
        // record's black point.
        const float xyz[3] = {0.3f, 0.32f, 0.35f};
        add(0, 0, 0, xyz);
    }
    /// White, three greys, the primaries, black: the proof list's order.
    void proofList()
    {
        // Tests address the readings by position: 0 to 3 are the neutrals, 4 to 6 red, green and
        // blue, 7 black, eight in all.
        grey(255, 0);
        grey(191, 0.5f);
        grey(128, -1.0f);
        grey(64, 2.0f);
        primaries();
        black();
    }

    ProfileStats stats;
    std::int16_t code = 0;
};

float dE(const float a[3], const float b[3]) { return deltaE2000(a[0], a[1], a[2], b[0], b[1], b[2]); }

/// The measured red's Lab, unadapted, against the normalised white.
void unadaptedRedLab(float lab[3])
{
    // Both are scaled so that the white's Y is 100, which makes red (41.24, 21.26, 1.93) against a
    // white of (95.05, 100, 108.9).
    float white[3], red[3];
    for (int c = 0; c < 3; ++c) {
        white[c] = (kRed65[c] + kGreen65[c] + kBlue65[c]) * 100.0f / (kRed65[1] + kGreen65[1] + kBlue65[1]);
        red[c] = kRed65[c] * 100.0f / (kRed65[1] + kGreen65[1] + kBlue65[1]);
    }
    XYZ2Lab(red, lab, white);
}

// Adaptation to D50 is expected only with a white that is not D50 and an empty target list. Three
// targets are too few to replace the profile's colorants, yet already enough to switch the
// adaptation off.
TEST(LocalValidation, primariesTargetsAndAdaptation)
{
    float unadapted[3];
    unadaptedRedLab(unadapted);
    // Order matters: red, green, blue, then white, so target k belongs to entry 4 + k.
    const std::vector<LabTarget> four = {LabTarget{54, 80, 67}, LabTarget{88, -86, 83}, LabTarget{30, 68, -112},
                                         LabTarget{100, 0, 0}};
    const struct {
        const char* name;
        std::int32_t whiteCode;
        std::vector<LabTarget> targets;
        bool adapted;
    } cases[] = {{"D65 white, no targets: adapted to D50", 3, {}, true},
                 {"D50 white: not adapted", 1, {}, false},
                 {"four custom targets: not adapted", 3, four, false},
                 {"three custom targets: not adapted, the profile's targets", 3, {four[0], four[1], four[2]}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an engine of its own, because the computation rewrites the readings it
        // works on.
        auto engine = std::make_unique<StatsEngine>();
        engine->stats.record.whiteColTempCode = c.whiteCode;
        engine->proofList();
        auto statistics = std::make_unique<qvlResultRecord>();
        ASSERT_EQ(computeLocalValidation(*engine, c.targets, *statistics), 0);
        const qvlResultEntry& red = statistics->entries[4];
        ASSERT_EQ(std::uint16_t(red.rgb[0]), 65535);
        if (c.adapted) {
            // Adapted, the panel's primaries are the profile's colorants.
            EXPECT_LT(red.deltaE, 1.0);
            // Shows that the adaptation moved the reading at all; a small deltaE alone would not
            // tell an adapted red from one left as measured.
            EXPECT_GT(dE(red.lab, unadapted), 1.5f);
        } else {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(red.lab[k], unadapted[k], 0.01) << k;
        }
        if (c.targets.size() == 4) {
            for (int k = 0; k < 3; ++k) {
                const qvlResultEntry& primary = statistics->entries[4 + k];
                // Custom targets must arrive unchanged, hence the exact comparison; the deltaE is
                // then recomputed from the stored pair.
                for (int j = 0; j < 3; ++j) EXPECT_EQ(primary.targetLab[j], four[std::size_t(k)][std::size_t(j)]);
                EXPECT_FLOAT_EQ(float(primary.deltaE), dE(primary.targetLab, primary.lab));
            }
        } else {
            float expected[3];
            // The expected target is the profile's red, (43.61, 22.25, 1.39) at a scale of 100,
            // taken against the panel's white and not against D50. It is the same whether or not
            // the reading was adapted.
            const float colorant[3] = {kRed50[0] * 100, kRed50[1] * 100, kRed50[2] * 100};
            float white[3];
            for (int k = 0; k < 3; ++k) white[k] = engine->stats.white[k] * 100.0f / kLuminance;
            XYZ2Lab(colorant, expected, white);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(red.targetLab[k], expected[k], 0.01) << k;
        }
        // The readings themselves were rewritten, not only the copy.
        EXPECT_EQ(engine->proofReadings[4].deltaE, red.deltaE);
    }
}

// The average and the maximum come from the four neutrals alone, while the record still lists all
// eight readings.
TEST(LocalValidation, onlyNeutralReadingsWithoutBlackCount)
{
    auto engine = std::make_unique<StatsEngine>();
    engine->proofList();
    auto statistics = std::make_unique<qvlResultRecord>();
    // Far-off primaries' targets: they must not reach the average.
    const std::vector<LabTarget> far = {LabTarget{10, 0, 0}, LabTarget{10, 0, 0}, LabTarget{10, 0, 0},
                                        LabTarget{100, 0, 0}};
    ASSERT_EQ(computeLocalValidation(*engine, far, *statistics), 0);
    ASSERT_EQ(statistics->count, 8);
    // Four characters are compared by length, so nothing relies on a terminating zero in the
    // field.
    EXPECT_EQ(std::string(statistics->format, 4), "RGB ");
    double sum = 0, maximum = 0;
    for (int i = 0; i < 4; ++i) {
        const qvlResultEntry& grey = statistics->entries[i];
        EXPECT_NEAR(grey.targetLab[0], grey.displayed[0] / 2.55f, 0.01) << "the lightness law";
        sum += grey.deltaE;
        maximum = std::max(maximum, grey.deltaE);
    }
    // The grey at level 64 was entered 2 too light, so the maximum cannot be a trivial zero.
    EXPECT_GT(maximum, 1.0);
    // The divisor is 4: counting black or the primaries would change both the sum and the number
    // of readings.
    EXPECT_NEAR(statistics->averageDeltaE, sum / 4, 1e-5);
    EXPECT_EQ(statistics->maximumDeltaE, float(maximum));
    EXPECT_GT(statistics->entries[4].deltaE, 20) << "the red reading is far off";
    EXPECT_EQ(engine->record().averageDeltaE, float(statistics->averageDeltaE));
    EXPECT_EQ(engine->record().maximumDeltaE, float(statistics->maximumDeltaE));
    EXPECT_FLOAT_EQ(statistics->blackXYZ[1], 0.32f);

    // No neutral reading but black: 0, never NaN.
    auto none = std::make_unique<StatsEngine>();
    // With no neutral to count, an average would divide zero by zero. The record is reused from
    // the call above, so the zeros also prove that its old results are replaced.
    none->primaries();
    none->black();
    ASSERT_EQ(computeLocalValidation(*none, {}, *statistics), 0);
    EXPECT_EQ(statistics->averageDeltaE, 0);
    EXPECT_EQ(statistics->maximumDeltaE, 0);
}

// Black is entered second among nine readings, so neither a fixed position nor a fixed list length
// can find it. With relative black the count falls from 9 to 8, in the record and in the engine.
TEST(LocalValidation, relativeBlackDropsTheBlackReadingWhereverItIs)
{
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        auto engine = std::make_unique<StatsEngine>();
        engine->engine()->fRelativeBlack = relative;
        engine->grey(255, 0);
        engine->black(); // not last, and a list of 9, not 16
        for (const int level : {230, 200, 170, 140, 110, 80, 50}) engine->grey(level, 0.25f);
        auto statistics = std::make_unique<qvlResultRecord>();
        ASSERT_EQ(computeLocalValidation(*engine, {}, *statistics), 0);
        EXPECT_EQ(statistics->count, relative ? 8 : 9);
        EXPECT_EQ(engine->proofCount, relative ? 8 : 9);
        bool black = false;
        // A red value of 0 identifies black here only because this list has no green or blue
        // primary.
        for (int i = 0; i < statistics->count; ++i) black |= statistics->entries[i].rgb[0] == 0;
        EXPECT_EQ(black, !relative);
        EXPECT_FLOAT_EQ(statistics->blackXYZ[1], 0.32f) << "the black point stays";
    }
}

// White, a grey and red occupy entries 0 to 2. The white code and the empty targets would call for
// adaptation, but without green and blue in the list red has to keep its measured Lab.
TEST(LocalValidation, aListEndingInRedReadsNothingPastIt)
{
    auto engine = std::make_unique<StatsEngine>();
    engine->grey(255, 0);
    engine->grey(128, 0);
    engine->primaries();
    engine->proofCount = 3; // red last; green and blue lie behind the list
    // Absurd values in the slots behind the list would show up in red's Lab if the computation
    // read them.
    engine->proofReadings[3].xyz[0] = engine->proofReadings[4].xyz[0] = 1e6f;
    // A copy, since the computation may rewrite the reading itself.
    const qvlResultEntry before = engine->proofReadings[2];
    auto statistics = std::make_unique<qvlResultRecord>();
    ASSERT_EQ(computeLocalValidation(*engine, {}, *statistics), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(statistics->entries[2].lab[k], before.lab[k]) << "its own measured Lab";
    EXPECT_TRUE(std::isfinite(statistics->entries[2].deltaE));
    EXPECT_EQ(statistics->count, 3);
}

// The failure is passed on as the return code, yet all eight entries and a finite average are
// still filled in.
TEST(LocalValidation, aFailingProfileReadStillGivesACompleteRecord)
{
    auto engine = std::make_unique<StatsEngine>();
    engine->proofList();
    engine->code = -1;
    engine->stats.recordLoaded = false;
    engine->record().whiteGammaValue = 0.5f; // above 0: the gamma law once the profile read failed
    auto statistics = std::make_unique<qvlResultRecord>();
    EXPECT_EQ(computeLocalValidation(*engine, {}, *statistics), -1);
    EXPECT_EQ(statistics->count, 8);
    EXPECT_TRUE(std::isfinite(statistics->averageDeltaE));
    // The grey of level 128 follows Y = (128/255)^0.5 now, not the lightness law.
    const float Y = 100.0f * std::pow(128 / 255.0f, 0.5f);
    // Y is about 70.8, so the target lightness is about 87.4; the lightness law would give 50.2,
    // far outside the tolerance.
    const float L = 116.0f * std::cbrt(Y / 100.0f) - 16.0f;
    EXPECT_NEAR(statistics->entries[2].targetLab[0], L, 0.2);
}

} // namespace
} // namespace orvane
