/*
 * Checks how measured spot-colour rows become tint spectra, and how a definitions file is split
 * into spots and angle sets. The process tests load rows into a SpectralSpotProcess and then read
 * the flat output of tintSpectra; the set tests write the rows to a file first and read it back
 * through SpotDefinitionSet, where readTintSets has to run before a spot can be looked up. With 32
 * levels the output holds 1120 records: the paper, grey and black series of 32 each, then 32
 * background steps for each tint level, 96 + 32 * 32.
 */
#include "spectral/SpotDefinitions.h"

#include "foundation/Logger.h"
#include "SpectralTestSupport.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane {
namespace {

SpectrumRecord flat(double value) { return test::flatSpectrum(value); }

// The number after the label's last underscore goes into deltaE as the tint: "PAPER_50" gives 50,
// a label without an underscore 0. The patch starts zeroed and strncpy leaves the last byte alone,
// so an overlong name stays terminated.
CIEPatch row(const char* name, const char* label, double value)
{
    CIEPatch p{};
    std::strncpy(p.name, name, sizeof p.name - 1);
    std::strncpy(p.control, label, sizeof p.control - 1);
    p.spectrum = flat(value);
    int n = 0;
    const char* underscore = std::strrchr(label, '_');
    if (underscore) n = std::atoi(underscore + 1);
    p.deltaE = float(n);
    return p;
}

using test::DebugTrap;

// A 256-entry tint table averages the curve over each entry's cell, so an
// entry next to a steep node sits a little off the node's value.
constexpr double kCurveTolerance = 0.25;

constexpr const char* kNoBlacks = "SpectralSpotProcess, no blacks, will be synthesized\n";
constexpr const char* kNoGreys = "SpectralSpotProcess, no greys, will be synthesized\n";

TEST(SpectralSpotProcess, paperOnlySpotSynthesisesBlackAndGrey)
{
    const std::vector<CIEPatch> rows = {row("S", "PAPER_0", 90), row("S", "PAPER_50", 40), row("S", "PAPER_100", 10)};
    SpectralSpotProcess process;
    ASSERT_EQ(process.load(rows.data(), int(rows.size())), 0);
    DebugTrap trap;
    std::vector<SpectrumRecord> out;
    SpectrumRecord substrate = flat(90);
    ASSERT_EQ(process.tintSpectra(out, 32, &substrate, nullptr), 0);
    ASSERT_EQ(out.size(), 1120u);
    EXPECT_NE(trap.text.find(kNoBlacks), std::string::npos);
    EXPECT_NE(trap.text.find(kNoGreys), std::string::npos);
    EXPECT_FLOAT_EQ(process.blackReference, 50.0f);

    // Outputs carry the factor 200 that the tile engine divides out.
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(out[0].values[k] / 200, 90, kCurveTolerance);        // paper series, tint 0
        EXPECT_NEAR(out[31].values[k] / 200, 10, kCurveTolerance);       // paper series, solid
        // Synthesized black runs from 2 at tint 0 to a twentieth of the paper solid, 10 / 20 =
        // 0.5. Grey lies a third of the way from black to paper: 2 + 88 / 3 = 31.33 at tint 0 and
        // 0.5 + 9.5 / 3 = 3.67 at the solid.
        EXPECT_NEAR(out[64].values[k] / 200, 2.0, kCurveTolerance);      // black series, tint 0: 2 %
        EXPECT_NEAR(out[95].values[k] / 200, 0.5, kCurveTolerance);      // black solid: paper / 20
        EXPECT_NEAR(out[32].values[k] / 200, 2 + (90 - 2) / 3.0, kCurveTolerance);    // grey: a third from black
        EXPECT_NEAR(out[63].values[k] / 200, 0.5 + (10 - 0.5) / 3.0, kCurveTolerance);
    }
    EXPECT_EQ(out[0].start, 400);
    EXPECT_EQ(out[0].end, 700);
}

TEST(SpectralSpotProcess, fullSeriesKeepsMeasuredRowsQuietly)
{
    const std::vector<CIEPatch> rows = {row("S", "PAPER_0", 90), row("S", "PAPER_50", 50), row("S", "PAPER_100", 10),
                                        row("S", "GREY_0", 40),  row("S", "GREY_100", 5),  row("S", "BLACK_0", 3),
                                        row("S", "BLACK_50", 2), row("S", "BLACK_100", 1)};
    SpectralSpotProcess process;
    ASSERT_EQ(process.load(rows.data(), int(rows.size())), 0);
    EXPECT_FLOAT_EQ(process.blackReference, 50.0f);
    DebugTrap trap;
    std::vector<SpectrumRecord> out;
    SpectrumRecord substrate = flat(90);
    ASSERT_EQ(process.tintSpectra(out, 32, &substrate, nullptr), 0);
    // With grey and black rows measured, neither synthesis notice may appear.
    EXPECT_EQ(trap.text, "");
    EXPECT_NEAR(out[32].values[5] / 200, 40, kCurveTolerance);
    EXPECT_NEAR(out[95].values[5] / 200, 1, kCurveTolerance);
    // Background axis of tint level 0: paper, grey at 50, black at 100.
    EXPECT_NEAR(out[96].values[5] / 200, 90, kCurveTolerance);
    // The last step of level 0's axis is the black series at tint 0, so it shows BLACK_0's 3 and
    // not BLACK_100's 1.
    EXPECT_NEAR(out[96 + 31].values[5] / 200, 3, kCurveTolerance);

    // A substrate half as light halves everything.
    std::vector<SpectrumRecord> darker;
    // The rows' own paper is 90, so a substrate of 45 scales by 45 / 90: the first record falls
    // from about 18000 to 9000.
    SpectrumRecord half = flat(45);
    ASSERT_EQ(process.tintSpectra(darker, 32, &half, nullptr), 0);
    EXPECT_NEAR(darker[0].values[3], out[0].values[3] / 2, 1e-6);
}

TEST(SpectralSpotProcess, blackReferenceIsNearestBlackTintFirstOfEquals)
{
    // Tints 60 and 40 are both 10 away from 50; BLACK_60 wins because its row comes first.
    const std::vector<CIEPatch> rows = {row("S", "PAPER_0", 90), row("S", "BLACK_60", 3), row("S", "BLACK_40", 2)};
    SpectralSpotProcess process;
    ASSERT_EQ(process.load(rows.data(), int(rows.size())), 0);
    EXPECT_FLOAT_EQ(process.blackReference, 60.0f);
}

TEST(SpectralSpotProcess, minimumTintRoundsToTheLevelGrid)
{
    const std::vector<CIEPatch> rows = {row("S", "PAPER_0", 90), row("S", "PAPER_100", 10)};
    SpectralSpotProcess reference;
    ASSERT_EQ(reference.load(rows.data(), 2), 0);
    DebugTrap quiet;
    struct Case {
        float minimum;
        float usedTint;
        int raisedLevels;
    };
    // Levels are 100 / 31 = 3.23 apart. A minimum of 10 is used as it stands and lifts levels 0 to
    // 3 (0 to 9.68); 12 moves up to level 4's 12.9, and levels 0 to 3 take that value.
    for (const Case& c : {Case{10.0f, 10.0f, 4}, Case{12.0f, 4 * 100.0f / 31, 4}}) {
        SCOPED_TRACE(c.minimum);
        SpectralSpotProcess process;
        ASSERT_EQ(process.load(rows.data(), 2), 0);
        std::vector<SpectrumRecord> out;
        SpectrumRecord substrate = flat(90);
        ASSERT_EQ(process.tintSpectraFrom(out, 32, &substrate, nullptr, c.minimum), 0);
        ASSERT_EQ(out.size(), 1120u);
        const double expected = readTintCurve(process.paperCurves[0], c.usedTint) * 200.0;
        for (int i = 0; i < c.raisedLevels; ++i) EXPECT_NEAR(out[i].values[0], expected, 1e-4) << i;
        // Level 4 is passed over because in the second case it is itself the used tint; level 5,
        // at 16.1, has to differ in both.
        EXPECT_GT(std::abs(out[c.raisedLevels + 1].values[0] - expected), 1.0);
    }
}

TEST(SpectralSpotProcess, badRowsAreRefused)
{
    SpectralSpotProcess process;
    // Rows without paper load without error; it is tintSpectra that refuses them and leaves the
    // output empty.
    const std::vector<CIEPatch> greys = {row("S", "GREY_0", 40), row("S", "BLACK_100", 2)};
    ASSERT_EQ(process.load(greys.data(), 2), 0);
    std::vector<SpectrumRecord> out;
    EXPECT_EQ(process.tintSpectra(out, 32, nullptr, nullptr), -2);
    EXPECT_TRUE(out.empty());

    CIEPatch backwards = row("S", "PAPER_0", 50);
    backwards.spectrum.end = 300;
    EXPECT_EQ(process.load(&backwards, 1), -1);
    CIEPatch wide = row("S", "PAPER_0", 50);
    // The ends are in order here but too far apart, which has its own code, -2; a reversed range
    // or a zero interval gives -1.
    wide.spectrum.start = 0;
    wide.spectrum.end = 1200;
    EXPECT_EQ(process.load(&wide, 1), -2);
    CIEPatch noGrid = row("S", "PAPER_0", 50);
    noGrid.spectrum.interval = 0;
    EXPECT_EQ(process.load(&noGrid, 1), -1);
}

TEST(SpectralSpotProcess, moreRowsThanACurveHoldsDoNotOverrun)
{
    std::vector<CIEPatch> rows;
    // The surplus rows are no error: both calls still return 0, and pointCount stops at
    // kToneCurveMaxPoints.
    for (int i = 0; i < 150; ++i) rows.push_back(row("S", "PAPER_50", 50));
    SpectralSpotProcess process;
    ASSERT_EQ(process.load(rows.data(), int(rows.size())), 0);
    DebugTrap quiet;
    std::vector<SpectrumRecord> out;
    EXPECT_EQ(process.tintSpectra(out, 32, nullptr, nullptr), 0);
    EXPECT_EQ(process.paperCurves[0].pointCount, kToneCurveMaxPoints);
}

// Returns the path of a new file holding the rows. The checks are EXPECT_ because gtest's ASSERT_
// returns without a value and does not compile in a function that returns one.
std::string writeDefinitions(const std::vector<CIEPatch>& rows)
{
    CIEData table;
    EXPECT_EQ(table.allocate(std::int32_t(rows.size())), 0);
    table.patchCount = std::int32_t(rows.size());
    table.spectral = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) table.patches[i] = rows[i];
    const std::string path = (test::freshDir("spots") / "SpotDefinitions.CIE").string();
    EXPECT_EQ(table.writeSpaceSeparatedFile(path, 0x0405), 0);
    return path;
}

TEST(SpotDefinitionSet, groupsRunsIntoSpotsAndAngleSets)
{
    // Spots are runs of neighbouring rows, not just equal names: the second Orange run becomes a
    // third spot with 2 rows, while findSpot returns the first run. Angle rows are grouped by the
    // name before the underscore, so Gold_a and Gold_b make one set of 2.
    const std::string path = writeDefinitions({
        row("Orange", "PAPER_0", 90), row("Orange", "PAPER_50", 60), row("Orange", "PAPER_100", 30),
        row("Blue", "PAPER_0", 90), row("Blue", "PAPER_100", 20),
        row("Gold_a", "BRDF1_0", 40), row("Gold_b", "BRDF1_45", 60), row("Silver_a", "BRDF1_0", 70),
        row("Orange", "PAPER_0", 91), row("Orange", "PAPER_100", 31),
    });
    // Starts at 1 so that a 0 afterwards shows the constructor has written it.
    std::int16_t status = 1;
    SpotDefinitionSet set(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(set.readTintSets(), 0);
    ASSERT_EQ(set.spotCount, 3);
    EXPECT_EQ(set.spotNames[0], "Orange");
    EXPECT_EQ(set.spotTintCounts[0], 3);
    EXPECT_EQ(set.spotNames[1], "Blue");
    EXPECT_EQ(set.spotTintCounts[1], 2);
    EXPECT_EQ(set.spotTintCounts[2], 2);
    EXPECT_EQ(set.findSpot("ORANGE"), 0);
    EXPECT_EQ(set.findSpot("blue"), 1);
    EXPECT_EQ(set.findSpot("Green"), -1);

    ASSERT_EQ(set.brdfCount, 2);
    EXPECT_EQ(set.brdfNames[0], "Gold");
    EXPECT_EQ(set.brdfRowCounts[0], 2);
    EXPECT_EQ(set.brdfNames[1], "Silver");
    EXPECT_EQ(set.brdfRowCounts[1], 1);

    std::vector<SpectrumRecord> out;
    int count = 1;
    SpectrumRecord substrate = flat(90);
    ASSERT_EQ(set.getSpotProcess("orange", &substrate, nullptr, out, &count), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].values[0], 30 * 200, 1e-3);   // the solid on its own paper
    count = 0;
    DebugTrap quiet;
    // The new records go behind the one already in out, 1 + 1120, while count reports only those
    // added.
    ASSERT_EQ(set.getSpotCurves("Blue", &substrate, nullptr, out, &count, 0), 0);
    EXPECT_EQ(count, 1120);
    EXPECT_EQ(out.size(), 1121u);
}

TEST(SpotDefinitionSet, unknownSpotAndMissingFile)
{
    const std::string path = writeDefinitions({row("Orange", "PAPER_100", 30)});
    std::int16_t status = 1;
    SpotDefinitionSet set(path, &status);
    ASSERT_EQ(set.readTintSets(), 0);
    DebugTrap trap;
    std::vector<SpectrumRecord> out;
    int count = 0;
    EXPECT_EQ(set.getSpotProcess("Cyan", nullptr, nullptr, out, &count), -32764);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(trap.text, "index is out of range: Cyan: -1 vs [0,1]\n");
    // The file has no angle rows, so even index 0 is out of range.
    EXPECT_EQ(set.getBrdfSet(0, nullptr, nullptr, 4), -32764);

    // The missing file shows only in status: readTintSets still returns 0 and leaves no spots, so
    // callers have to check status themselves.
    SpotDefinitionSet missing((test::tempRoot() / "no-such.CIE").string(), &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(missing.readTintSets(), 0);
    EXPECT_EQ(missing.spotCount, 0);
}

TEST(SpotDefinitionSet, brdfResamplingHitsTheAngleNodes)
{
    // Angles 0, 90 and 180 degrees sit at curve positions 0, 50 and 90
    // (capped); four outputs read entries 0, 16384, 32768 and 49152.
    const std::vector<CIEPatch> rows = {row("M_a", "BRDF1_0", 80), row("M_b", "BRDF1_90", 40)};
    SpectrumRecord out[4];
    // The results are plain values, without the factor 200 that tintSpectra puts on its output.
    ASSERT_EQ(resampleBrdfSet(rows.data(), 2, 4, out), 0);
    EXPECT_NEAR(out[0].values[0], 80, kCurveTolerance);
    EXPECT_NEAR(out[2].values[0], 40, 0.1);   // entry 32768 is position 50: the 90-degree row
    EXPECT_EQ(out[1].start, 400);
}

TEST(SpotDefinitionSet, keptSetsAreFreedTogether)
{
    const std::string path = writeDefinitions({row("Orange", "PAPER_100", 30)});
    std::int16_t status = 0;
    // The list takes ownership and is shared by the whole process, so the count of 2 also relies
    // on no earlier test leaving a set behind. The same path kept twice makes two entries.
    keepSpotDefinitions(std::make_unique<SpotDefinitionSet>(path, &status));
    keepSpotDefinitions(std::make_unique<SpotDefinitionSet>(path, &status));
    EXPECT_EQ(keptSpotDefinitionCount(), 2u);
    freeSpotDefinitions();
    EXPECT_EQ(keptSpotDefinitionCount(), 0u);
}

} // namespace
} // namespace orvane
