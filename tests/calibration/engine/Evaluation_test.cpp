// Evaluating a display against a reference file: what is shown for each row,
// the white rows put in between, the whites each row is judged against, and
// a reference of the largest size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DisplayEngineBench.h"
#include "calibration/engine/CalibratorRecords.h"
#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "spectral/CIEFile.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A CGATS reference of RGB rows (0-255) with their Lab, and a comment line.
fs::path referenceFile(const std::string& name, const std::string& comment, int rows)
{
    const fs::path path = test::freshDir("evaluation") / name;
    std::ofstream out(path);
    out << "CGATS.17\nORIGINATOR \"bench\"\nBEGIN_COMMENT\n" << comment << "\nEND_COMMENT\n";
    out << "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
    out << "NUMBER_OF_SETS " << rows << "\nBEGIN_DATA\n";
    for (int i = 0; i < rows; ++i) {
        // Gives 0, 37, 74, 111, 148 and so on. As 37 is odd, the value repeats only after 256
        // rows, so neighbouring rows differ and a row shown in the wrong place is noticed. Row 2
        // reads 37 218 18.
        const int v = (i * 37) % 256;
        out << i + 1 << " " << v << " " << (255 - v) << " " << v / 2 << " 50 0 0\n";
    }
    out << "END_DATA\n";
    return path;
}

// The white interval and the averaging are set through free functions, not on the bench, so a
// test's choice would carry over into the next one. Putting them back here also covers a test that
// stops at a failed ASSERT.
struct Evaluation : ::testing::Test {
    void TearDown() override
    {
        setWhiteRepeatInterval(99);
        setUseAverageWhite(true);
    }
};

TEST_F(Evaluation, unchangedRgbAndNoWhiteRows)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    // Chosen before the reference is loaded, because the load builds the patch list; 0 puts no
    // white between the rows.
    setWhiteRepeatInterval(0);
    const fs::path file = referenceFile("plain.CIE", "NOTRANSFORM", 5);
    ASSERT_EQ(QVL_SetProfile_Evaluate(0, file.c_str(), "", kD65x, kD65y), 0);
    EXPECT_TRUE(engine.evaluationMode);
    EXPECT_EQ(engine.patchCount, 6) << "the white first, then the five rows";
    EXPECT_EQ(engine.patchList()[0].r, 65535);
    // The patch list starts with the white, so row t is patch t + 1, while shownRGB has no such
    // shift. An 8-bit value is shown times 257: 37 becomes 9509, and 255 becomes 65535.
    for (int t = 0; t < 5; ++t) {
        const int v = (t * 37) % 256;
        EXPECT_EQ(engine.patchList()[std::size_t(t + 1)].r, v * 257) << t;
        EXPECT_EQ(engine.patchList()[std::size_t(t + 1)].g, (255 - v) * 257) << t;
        EXPECT_EQ(engine.shownRGB[std::size_t(t)].b, (v / 2) * 257) << t;
    }
    EXPECT_EQ(engine.referenceSet->patchCount, 5);

    // Measured through, each row lands in the result set and is compared.
    EXPECT_EQ(bench.runList(true), 6);
    auto result = std::make_unique<qvlResultRecord>();
    ASSERT_EQ(QVL_GetEvaluationResults(0, result.get()), 0);
    EXPECT_EQ(result->count, 5);
    // Four characters are compared, the blank included; the length is given because the text is
    // taken from a fixed field.
    EXPECT_EQ(std::string(result->format, 4), "RGB ");
    EXPECT_EQ(result->summaryCount, 0);
    // The result gives the shown colour on the file's own 0-255 scale again, not on the 16-bit one
    // of the patch list.
    EXPECT_EQ(result->entries[1].displayed[0], 37.0f);
    EXPECT_GT(result->entries[1].xyz[1], 0.0f);
    EXPECT_TRUE(fs::exists(getTempFolder("TargetMeasured.CIE", true)));
    EXPECT_TRUE(fs::exists(getTempFolder("ZEPQ_Measurements.txt", true)));
}

TEST_F(Evaluation, eachRowIsJudgedAgainstTheWhiteBeforeIt)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    setWhiteRepeatInterval(2); // a white after every two rows
    // With averaging on, the rows would not be judged by the single white before them, which is
    // what the check on the fourth row needs.
    setUseAverageWhite(false);
    const fs::path file = referenceFile("whites.CIE", "NOTRANSFORM", 4);
    ASSERT_EQ(QVL_SetProfile_Evaluate(0, file.c_str(), "", kD65x, kD65y), 0);
    CIEData& result = *engine.resultSet;
    ASSERT_GT(result.patchCount, 4);
    int whites = 0, lastWhite = -1;
    // A white row is marked by the control text "W" alone, so both the letter and the end of the
    // string are tested.
    for (int t = 0; t < result.patchCount; ++t)
        if (result.patches[t].control[0] == 'W' && result.patches[t].control[1] == 0) ++whites, lastWhite = t;
    ASSERT_GE(whites, 1);
    // The row after the last white is read below, so there has to be one.
    ASSERT_LT(lastWhite + 1, result.patchCount);

    // Readings by hand: the engine's white, a dimmer later white, and a row after it.
    float* engineWhite = engine.engine()->fWhiteXYZ;
    engineWhite[0] = 95.05f, engineWhite[1] = 100, engineWhite[2] = 108.9f;
    for (int t = 0; t < result.patchCount; ++t) {
        const bool white = result.patches[t].control[0] == 'W' && result.patches[t].control[1] == 0;
        // Only the last white is dimmed. The whites before it equal the engine's, with Y = 100,
        // the last has Y = 80, and every row has Y = 20.
        const float scale = t == lastWhite ? 0.8f : 1.0f;
        for (int k = 0; k < 3; ++k) result.patches[t].XYZ[k] = (white ? engineWhite[k] : engineWhite[k] * 0.2f) * scale;
    }
    const float row[3] = {result.patches[lastWhite + 1].XYZ[0], result.patches[lastWhite + 1].XYZ[1],
                          result.patches[lastWhite + 1].XYZ[2]};
    const float later[3] = {engineWhite[0] * 0.8f, engineWhite[1] * 0.8f, engineWhite[2] * 0.8f};
    // Against the later white the ratio is 20 / 80, a lightness of about 57.1; against the
    // engine's white it is 20 / 100, about 51.8. The two lie far enough apart to tell which white
    // was used.
    float expected[3];
    XYZ2Lab(row, expected, later);

    auto record = std::make_unique<qvlResultRecord>();
    ASSERT_EQ(engine.GetEvaluationResults(record.get()), 0);
    EXPECT_EQ(record->count, 4) << "white rows leave the table";
    // The white read at the start is not a row of the result set but counts in the summary, hence
    // one more than the whites found above.
    EXPECT_EQ(record->summaryCount, whites + 1);
    EXPECT_EQ(record->summary[0].position, 1);
    EXPECT_EQ(record->summary[0].white, 1);
    EXPECT_NEAR(record->entries[3].lab[0], expected[0], 1e-3) << "judged by the white read before it";
    // Mean of the engine's white, the undimmed later whites and the dimmed one. With a single
    // later white that is (100 + 80) / 2 = 90.
    EXPECT_NEAR(record->averagedWhite[1], (100.0f + 100.0f * (whites - 1) + 80.0f) / float(whites + 1), 1e-3);
}

TEST_F(Evaluation, theLargestReferenceStaysInItsTables)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    setWhiteRepeatInterval(0);
    const fs::path file = referenceFile("large.CIE", "NOTRANSFORM", 10000);
    ASSERT_EQ(QVL_SetProfile_Evaluate(0, file.c_str(), "", kD65x, kD65y), 0);
    // The leading white takes one place, which leaves 9999 for rows of the file.
    EXPECT_EQ(engine.patchCount, 10000) << "rows past 9999 are not shown";
    EXPECT_LE(engine.shownRGB.size(), 9999u);
    // Readings are filled in directly instead of running the list, so the comparison has input for
    // every row it may visit.
    for (int t = 0; t < engine.resultSet->patchCount; ++t)
        for (int k = 0; k < 3; ++k) engine.resultSet->patches[t].XYZ[k] = 20;
    auto result = std::make_unique<qvlResultRecord>();
    ASSERT_EQ(engine.GetEvaluationResults(result.get()), 0);
    EXPECT_LE(result->count, kResultEntries);
    EXPECT_TRUE(std::isfinite(result->averageDeltaE));
}

TEST_F(Evaluation, aMissingReferenceOrProfileIsAnError)
{
    test::DisplayEngineBench bench;
    setWhiteRepeatInterval(0);
    EXPECT_NE(QVL_SetProfile_Evaluate(0, "/nowhere/ref.CIE", "", kD65x, kD65y), 0);
    const fs::path file = referenceFile("transform.CIE", "measured", 3);
    // This reference exists but lacks the NOTRANSFORM comment, so its colours need the device
    // profile, and that one is missing.
    EXPECT_NE(QVL_SetProfile_Evaluate(0, file.c_str(), "/nowhere/device.icc", kD65x, kD65y), 0);
    EXPECT_FALSE(bench.engine->evaluationMode);
}

} // namespace
} // namespace orvane
