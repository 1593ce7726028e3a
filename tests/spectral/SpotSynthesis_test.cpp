/*
 * Checks the making of a spot's 33 rows from its solid, and the rewriting of definition files with
 * such rows. The first tests call the building blocks directly: tint synthesis, the paper spectrum
 * of a profile tag, and the search for the nearest black. The later ones write a small input file,
 * run a rewrite into a separate output file and read that back as "name/label" strings, so that
 * both the content and the order of the rows are compared.
 */
#include "spectral/SpotSynthesis.h"

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/CIEFile.h"
#include "SpectralTestSupport.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvane {
namespace {

SpectrumRecord flat(double value) { return test::flatSpectrum(value); }

TEST(SpotSynthesis, tintsFollowThePowerLaw)
{
    const SpectrumRecord paper = flat(90), half = flat(45), black = flat(1);
    SpectrumRecord solid = flat(10);
    // One band is made darker so that row 21, the solid on grey, meets both branches of its
    // formula. Band 3 gives 0.45375 * 0.1 = 0.0454, above 0.00912, and takes the power term, about
    // 4.85. Band 7 gives 0.009075, just below it, where the power of a negative number would be
    // NaN, and takes the linear term, 1.0925.
    solid.values[7] = 2;
    CIEData table;
    // Goes in as the first free row and comes back as the next one: 0, 33, then 66. A refused
    // solid leaves it where it was.
    std::int32_t index = 0;
    ASSERT_EQ(synthesizeSpotTints(solid, 0.5f, -1.0f, "Warm Red", table, &index, &paper, &half, &black), 0);
    EXPECT_EQ(index, 33);
    ASSERT_EQ(table.patchCount, 33);
    // The blank is already replaced in the table, not only when a file is written.
    EXPECT_STREQ(table.patches[0].name, "Warm^Red");
    EXPECT_STREQ(table.patches[0].control, "PAPER_0");
    EXPECT_STREQ(table.patches[10].control, "PAPER_100");
    EXPECT_STREQ(table.patches[11].control, "GREY_0");
    EXPECT_STREQ(table.patches[32].control, "BLACK_100");

    EXPECT_NEAR(table.patches[0].spectrum.values[3], 90, 1e-9);
    EXPECT_NEAR(table.patches[5].spectrum.values[3], 10 + 80 * std::pow(0.5, 1.5), 1e-9);   // 38.28
    EXPECT_NEAR(table.patches[10].spectrum.values[3], 10, 1e-9);
    EXPECT_NEAR(table.patches[32].spectrum.values[7], 1.0 * 10 / 11 + 0.11687 * 2, 1e-9); // 1.143
    EXPECT_NEAR(table.patches[21].spectrum.values[3],
                100 * (0.45375 * 0.1 - 0.1084 * std::pow((0.45375 * 0.1 - 0.00912) / 0.37562, 1.9484) + 0.0043), 1e-9);
    EXPECT_NEAR(table.patches[21].spectrum.values[7], 100 * 0.54625 * 0.02, 1e-9);

    // A second spot lands after the first.
    ASSERT_EQ(synthesizeSpotTints(solid, 1, 2, "Blue", table, &index, &paper, &half, &black), 0);
    EXPECT_EQ(index, 66);
    EXPECT_NEAR(table.patches[33 + 5].spectrum.values[3], 10 + 80 * std::pow(0.5, 3.0), 1e-9);
    const std::string log = test::readFile(getLogFolder() + "tiler.log");
    EXPECT_NE(log.find("lightnessFactor=0.500000"), std::string::npos);

    SpectrumRecord empty;
    EXPECT_EQ(synthesizeSpotTints(empty, 1, 1, "X", table, &index, &paper, &half, &black), -1);
    EXPECT_EQ(index, 66);
}

TEST(SpotSynthesis, missingBackgroundsAreReconstructedNeutrals)
{
    CIEData table;
    std::int32_t index = 0;
    ASSERT_EQ(synthesizeSpotTints(flat(20), 1, 1, "S", table, &index, nullptr, nullptr, nullptr), 0);
    // The rows at tint 0 carry no ink and so show the bare backgrounds: row 0 the paper, row 11
    // the grey, row 22 the black. The limits are loose, as only plausible lightness and order are
    // checked.
    const SpectrumRecord& paper = table.patches[0].spectrum;
    const SpectrumRecord& black = table.patches[22].spectrum;
    EXPECT_GT(paper.values[15], 80);
    EXPECT_LT(black.values[15], 5);
    EXPECT_GT(table.patches[11].spectrum.values[15], black.values[15]);
}

TEST(SpotSynthesis, whiteSpectrumTagIsBoundedAndRepeated)
{
    // 16 values of 0.5, 0.51, ... as 16.16, big-endian after the head.
    std::vector<std::uint8_t> tag(24 + 16 * 4, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) tag[at + b] = std::uint8_t(v >> (24 - 8 * b));
    };
    put(8, 400);
    put(12, 550);
    put(16, 10);
    put(20, 1000);   // claims far more values than the tag holds
    // The integer division cuts the fraction off: the last value is 42598 / 65536 = 0.649994,
    // hence the tolerance of 1e-4.
    for (int i = 0; i < 16; ++i) put(24 + 4 * i, std::uint32_t((50 + i) * 65536 / 100));
    SpectrumRecord paper, second;
    // A stale value that the call has to clear: the second record gets the grid but zero values.
    second.values[3] = 7;
    ASSERT_TRUE(paperSpectrumFromWtsp(tag.data(), std::uint32_t(tag.size()), &paper, &second));
    EXPECT_EQ(paper.start, 400);
    EXPECT_EQ(paper.end, 550);
    EXPECT_NEAR(paper.values[15], 0.65, 1e-4);
    // The range 400 to 550 in steps of 10 fills 16 values; the rest of the array repeats the last
    // one.
    for (int k = 16; k < 32; ++k) EXPECT_EQ(paper.values[k], paper.values[15]) << k;
    EXPECT_EQ(second.values[3], 0.0);
    EXPECT_EQ(second.interval, 10);

    put(8, 0);
    EXPECT_FALSE(paperSpectrumFromWtsp(tag.data(), std::uint32_t(tag.size()), &paper, &second));
    EXPECT_FALSE(paperSpectrumFromWtsp(tag.data(), 20, &paper, &second));
}

TEST(SpotSynthesis, nearestBlackAveragesEqualNeighbours)
{
    CIEData device, spectral;
    ASSERT_EQ(device.allocate(5), 0);
    ASSERT_EQ(spectral.allocate(5), 0);
    device.patchCount = spectral.patchCount = 5;
    // The spectra follow as 90 - 0.8 * black: 90, 58, 42 and 10 for the black-only patches. Asked
    // for 50, the patches at 40 and 60 are equally near and are averaged; asked for 100, one patch
    // matches exactly.
    const float blacks[5] = {0, 40, 60, 100, 50};
    for (int i = 0; i < 5; ++i) {
        device.patches[i].device[3] = blacks[i];
        spectral.patches[i].spectrum = flat(90 - blacks[i] * 0.8);
    }
    device.patches[4].device[0] = 10;   // not black-only
    SpectrumRecord s = flat(-1);
    nearestBlackSpectrum(device, spectral, 50, &s);
    EXPECT_NEAR(s.values[0], 50, 1e-9);   // mean of 58 and 42
    nearestBlackSpectrum(device, spectral, 100, &s);
    EXPECT_NEAR(s.values[0], 10, 1e-9);

    CIEData none;
    SpectrumRecord untouched = flat(3);
    // With no patches to search, the caller's spectrum stays as it was.
    nearestBlackSpectrum(none, none, 0, &untouched);
    EXPECT_EQ(untouched.values[0], 3);

    // Start, end and interval are never set here, yet the values are still scaled: the factor
    // applies to the array, not to a range worked out from the grid.
    SpectrumRecord gridless;
    gridless.values[30] = 2;
    scaleSpectrum(&gridless, 3);
    EXPECT_EQ(gridless.values[30], 6);
}

// The tint is given only by the label here; no numeric copy is stored in the patch.
CIEPatch row(const char* name, const char* label, double value)
{
    CIEPatch p{};
    std::strncpy(p.name, name, sizeof p.name - 1);
    std::strncpy(p.control, label, sizeof p.control - 1);
    p.spectrum = flat(value);
    return p;
}

std::string writeFile(const std::vector<CIEPatch>& rows)
{
    CIEData table;
    EXPECT_EQ(table.allocate(std::int32_t(rows.size())), 0);
    table.patchCount = std::int32_t(rows.size());
    table.spectral = 1;
    std::copy(rows.begin(), rows.end(), table.patches.get());
    const std::string path = (test::freshDir("spotfile") / "SpotDefinitions.CIE").string();
    EXPECT_EQ(table.writeSpaceSeparatedFile(path, 0x0405), 0);
    return path;
}

// Rows come back in file order, so an index into the result is a row's position in the file.
std::vector<std::string> namesAndLabels(const std::string& path)
{
    CIEData table;
    EXPECT_EQ(CollectTheData(path, table), 0);
    std::vector<std::string> out;
    for (int i = 0; i < table.patchCount; ++i)
        out.push_back(std::string(table.patches[i].name) + "/" + table.patches[i].control);
    return out;
}

TEST(SpotSynthesis, rewritingASpotKeepsTheOthersInOrder)
{
    const std::string input = writeFile({row("Green", "PAPER_100", 30), row("Orange", "PAPER_0", 90),
                                         row("Orange", "PAPER_100", 20), row("Blue", "PAPER_0", 90),
                                         row("Cyan", "PAPER_100", 25)});
    const std::string output = (test::freshDir("spotout") / "SpotDefinitionsTEST.CIE").string();
    // Orange's 2 rows give way to 33 at the same place, rows 1 to 33, so Blue and Cyan move on to
    // 34 and 35.
    ASSERT_EQ(buildSpotCharacterisation("Orange", "Orange", input, output), 0);
    std::vector<std::string> rows = namesAndLabels(output);
    ASSERT_EQ(rows.size(), 3u + 33u);
    EXPECT_EQ(rows[0], "Green/PAPER_100");
    EXPECT_EQ(rows[1], "Orange/PAPER_0");
    EXPECT_EQ(rows[11], "Orange/PAPER_100");
    EXPECT_EQ(rows[33], "Orange/BLACK_100");
    EXPECT_EQ(rows[34], "Blue/PAPER_0");
    EXPECT_EQ(rows[35], "Cyan/PAPER_100");

    // A spot without a solid row disappears.
    ASSERT_EQ(buildSpotCharacterisation("Blue", "Blue", input, output), 0);
    rows = namesAndLabels(output);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], "Cyan/PAPER_100");

    EXPECT_EQ(buildSpotCharacterisation("Blue", "Blue", (test::tempRoot() / "missing.CIE").string(), output), 1);
}

TEST(SpotSynthesis, measuredSpotUnderAProfileWithoutSpectra)
{
    // Debian's sRGB profile carries neither a white spectrum nor a target:
    // the condition falls back to reconstructed neutrals.
    const std::string input = writeFile({row("Blue", "PAPER_0", 90), row("Blue", "PAPER_50", 50),
                                         row("Cyan", "PAPER_100", 25)});
    const std::string output = (test::freshDir("measured") / "out.CIE").string();
    SpectrumRecord measured = flat(15);
    // Blue has no PAPER_100 row here either, but the measured spectrum serves as its solid. Its 2
    // rows become 33 under the new name, and Cyan follows as the 34th.
    ASSERT_EQ(rewriteSpotFromMeasurement("Blue", "New Blue", input, output, "/usr/share/color/icc/sRGB.icc", 1,
                                         measured),
              0);
    std::vector<std::string> rows = namesAndLabels(output);
    ASSERT_EQ(rows.size(), 34u);
    EXPECT_EQ(rows[0], "New^Blue/PAPER_0");   // blanks are stored as "^"
    EXPECT_EQ(rows[33], "Cyan/PAPER_100");

    // A name that is not in the file adds nothing: the 3 input rows come out again and the call
    // still succeeds.
    ASSERT_EQ(rewriteSpotFromMeasurement("Absent", "Absent", input, output, "/usr/share/color/icc/sRGB.icc", 1,
                                         measured),
              0);
    EXPECT_EQ(namesAndLabels(output).size(), 3u);
}

} // namespace
} // namespace orvane
