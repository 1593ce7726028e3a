#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingMonitor.h"
#include "calibration/engine/MonCalib.h"
#include "foundation/Folders.h"
#include "spectral/CIEFile.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A DisplayControl.CIE of the given levels and names, with a comment line.
std::string displayControl(const std::vector<std::pair<std::string, float>>& patches, const std::string& comment)
{
    std::string text = "CIE\nBEGIN_COMMENT\n" + comment + "\nEND_COMMENT\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_NAME XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (const auto& [name, level] : patches)
        text += name + " " + std::to_string(level) + " " + std::to_string(level) + " " + std::to_string(level) + "\n";
    return text + "END_DATA\n";
}

std::vector<std::pair<std::string, float>> levels(int n, const char* prefix = "P")
{
    std::vector<std::pair<std::string, float>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(std::string(prefix) + std::to_string(i), 100.0f * float(i) / float(n - 1));
    return out;
}

class PatchList : public ::testing::Test {
protected:
    void TearDown() override { setProfileGridResolution(2); }

    std::vector<PatchRGB16> setUp(MonCalib& engine, int gridResolution, std::int32_t* total)
    {
        setProfileGridResolution(gridResolution);
        std::vector<PatchRGB16> list;
        EXPECT_EQ(engine.mSetupPatches(nullptr, total, list, false, false), 0);
        EXPECT_EQ(std::int32_t(list.size()), *total);
        return list;
    }

    fs::path dir = test::freshDir("patches");
};

TEST_F(PatchList, defaultLevelsWithAGridOfTwo)
{
    // No DisplayControl.CIE in the working folder: the 13 default levels.
    MonCalib engine("display", nullptr, nullptr);
    std::int32_t total = 0;
    const auto list = setUp(engine, 2, &total);
    EXPECT_EQ(total, 71);
    EXPECT_EQ(engine.fNumCalPatches, 47);
    EXPECT_EQ(engine.fGridFirstPatch, 47);
    EXPECT_EQ(engine.fNumGridPatches, 8);
    EXPECT_EQ(kGrayIterateEnd, 46);
    EXPECT_EQ(engine.fVal_Patches, 16);
    EXPECT_EQ(engine.fNumDisplayControlCIEPoints, 12);
    EXPECT_EQ(list[0].r, 65535);
    // trunc(96.875 x 65535 / 100) = trunc(63487.03): 63487, not 63486.
    EXPECT_EQ(list[1].g, 63487);
    EXPECT_EQ(list[32].b, 0);
    EXPECT_EQ(list[33].r, 65535);
    EXPECT_EQ(list[34].r, 65535) << "the top control level comes first";
    EXPECT_EQ(list[46].r, 0);
    EXPECT_EQ(list[35].r, std::uint16_t(double(6.6923075f * 11) * 65535.0 / 100.0));
    // Grid corners, red slowest: white first, black last.
    EXPECT_EQ(list[47].r + list[47].g + list[47].b, 3 * 65535);
    EXPECT_EQ(list[48].b, 0);
    EXPECT_EQ(list[54].r + list[54].g + list[54].b, 0);
    // Validation: the control levels without the lowest, then the primaries and black.
    EXPECT_EQ(list[55].r, list[34].r);
    EXPECT_EQ(list[66].r, list[45].r);
    const PatchRGB16 tail[4] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[std::size_t(67 + i)].r, tail[i].r);
        EXPECT_EQ(list[std::size_t(67 + i)].g, tail[i].g);
        EXPECT_EQ(list[std::size_t(67 + i)].b, tail[i].b);
    }
    EXPECT_EQ(engine.fGreys.count, 33);
    EXPECT_EQ(engine.fGreys.level[0], 0.0f);
    EXPECT_EQ(engine.fGreys.level[31], 96.875f);

    struct Range {
        int type, first, end;
    };
    for (const Range r : {Range{0, 0, 47}, Range{1, 0, 55}, Range{2, 0, 55}, Range{4, 55, 71}, Range{5, 0, 36},
                          Range{3, 0, 1}, Range{-7, 0, 1}}) {
        std::int32_t first = -1, end = -1;
        engine.mGetPatchRange(r.type, &first, &end);
        EXPECT_EQ(first, r.first) << r.type;
        EXPECT_EQ(end, r.end) << r.type;
    }
}

TEST_F(PatchList, gridResolutions)
{
    MonCalib engine("display", nullptr, nullptr);
    std::int32_t total = 0;
    auto list = setUp(engine, 3, &total);
    ASSERT_EQ(engine.fNumGridPatches, 27);
    const auto at = [&](int i) { return list[std::size_t(engine.fGridFirstPatch + i)]; };
    EXPECT_EQ(at(0).b, 65535);
    EXPECT_EQ(at(1).b, 32767) << "50 %";
    EXPECT_EQ(at(2).b, 0);
    EXPECT_EQ(at(3).g, 32767);
    EXPECT_EQ(at(3).b, 65535);
    EXPECT_EQ(at(26).r + at(26).g + at(26).b, 0);

    // Resolution 1: red, green and blue at 100 %, and MonData.CIE of 3 + 34 rows
    // once the last grid patch is in.
    list = setUp(engine, 1, &total);
    ASSERT_EQ(engine.fNumGridPatches, 3);
    for (int c = 0; c < 3; ++c) {
        const PatchRGB16 p = at(c);
        const std::uint16_t rgb[3] = {p.r, p.g, p.b};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb[k], k == c ? 65535 : 0);
    }
    const fs::path monData = getTempFolder("MonData.CIE", true);
    fs::remove(monData);
    for (int i = 0; i < engine.fNumCalPatches + engine.fNumGridPatches; ++i) {
        const PatchRGB16 p = list[std::size_t(i)];
        const std::uint16_t rgb[3] = {p.r, p.g, p.b};
        const float xyz[3] = {float(p.r) / 655.35f, float(p.g) / 655.35f, float(p.b) / 655.35f};
        float lab[3];
        SpectrumRecord record;
        EXPECT_EQ(engine.mStorePatchMeasurement(rgb, xyz, lab, &record, i), 0);
    }
    CIEData file;
    ASSERT_EQ(CollectTheData(monData.string(), file), 0);
    EXPECT_EQ(file.patchCount, 3 + 34);
    EXPECT_EQ(file.patches[0].device[0], 255.0f);
    EXPECT_NEAR(file.patches[0].XYZ[0], 100.0f, 1e-3f);
    EXPECT_EQ(file.patches[3].device[1], 255.0f) << "then the grey ramp from white";
    const std::string text = test::readFile(monData);
    EXPECT_NE(text.find("SAMPLE_ID"), std::string::npos);
    EXPECT_NE(text.find("\n0000"), std::string::npos);
    // The grid keeps its own rows when its last patch is measured again.
    const std::uint16_t blue[3] = {0, 0, 65535};
    const float xyz[3] = {18, 7, 95};
    float lab[3];
    EXPECT_EQ(engine.mStorePatchMeasurement(blue, xyz, lab, nullptr, total - engine.fVal_Patches - 1), 0);
    EXPECT_EQ(engine.fProfileGrid->patchCount, 3);
    ASSERT_EQ(CollectTheData(monData.string(), file), 0);
    EXPECT_EQ(file.patchCount, 37);
    EXPECT_EQ(file.patches[2].device[2], 255.0f);
}

TEST_F(PatchList, displayControlFile)
{
    struct Case {
        const char* why;
        std::string text;
        int host, expectedResolution, points, validation, skipped;
    };
    auto named = levels(13);
    named[12].first = "L12";
    named[5].first = "G5";
    const Case cases[] = {
        {"comment 12 clamps to 10", displayControl(levels(13), "12"), 0, 10, 13, 12, 0},
        {"comment 0 clamps to 1", displayControl(levels(13), "0 grid"), 0, 1, 13, 12, 0},
        {"no number keeps the resolution", displayControl(levels(13), "grid"), 0, 3, 13, 12, 0},
        {"the host's resolution wins", displayControl(levels(13), "5"), 2, 2, 13, 12, 0},
        {"L and G levels are not validated", displayControl(named, "2"), 0, 2, 13, 10, 2},
        {"21 levels", displayControl(levels(21), "2"), 0, 2, 21, 20, 0},
        {"more than 21 levels keep the curves and give no validation", displayControl(levels(22), "2"), 0, 2, 5, 0, 0},
        {"a single level makes no curve: the defaults", displayControl(levels(1), "2"), 0, 3, 13, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path path = dir / "cal" / "DisplayControl.CIE";
        test::writeFile(path, c.text);
        fProfileGridRes = 3;
        MonCalib engine("display", nullptr, path.c_str());
        std::int32_t total = 0;
        setUp(engine, c.host, &total);
        EXPECT_EQ(fProfileGridRes, c.expectedResolution);
        EXPECT_EQ(engine.fMonCurves[0]->pointCount, c.points);
        EXPECT_EQ(engine.fNumDisplayControlCIEPoints, c.validation);
        EXPECT_EQ(engine.fSkippedControlPoints, c.skipped);
        EXPECT_EQ(engine.fVal_Patches, c.validation + 4);
    }
    fProfileGridRes = 3;
}

TEST_F(PatchList, readingsLandInTheirPlaces)
{
    MonCalib engine("display", nullptr, nullptr);
    std::int32_t total = 0;
    setUp(engine, 2, &total);
    float lab[3];
    SpectrumRecord record;
    record.start = 380;
    record.end = 730;
    record.interval = 10;
    const std::uint16_t blue[3] = {0, 0, 65535};
    const float blueXYZ[3] = {18.05f, 7.22f, 95.05f};
    const int blueIndex = engine.fGridFirstPatch + 6; // (0, 0, 100)
    EXPECT_EQ(engine.mStorePatchMeasurement(blue, blueXYZ, lab, &record, blueIndex), 0);
    EXPECT_EQ(engine.fBlueXYZ[2], 95.05f);
    EXPECT_EQ(engine.fBlueReading.end, 730);
    EXPECT_NEAR(engine.fPrimaries[2][0], 18.05f / (18.05f + 7.22f + 95.05f), 1e-6f);

    const std::uint16_t black[3] = {0, 0, 0};
    const float blackXYZ[3] = {0.28f, 0.3f, 0.33f};
    EXPECT_EQ(engine.mStorePatchMeasurement(black, blackXYZ, lab, nullptr, 32), 0);
    EXPECT_EQ(engine.fBlackXYZ[1], 0.3f);
    EXPECT_EQ(engine.fLastGreyXYZ[2], 0.33f);
    EXPECT_EQ(engine.fGreys.Y[0], 0.3f);
    const float grey[3] = {20, 21, 22};
    EXPECT_EQ(engine.mStorePatchMeasurement(black, grey, lab, nullptr, 16), 0);
    EXPECT_EQ(engine.fGreys.Y[16], 21.0f);
    EXPECT_EQ(engine.fPatchList->patches[16].XYZ[0], 20.0f);

    EXPECT_EQ(engine.mStorePatchMeasurement(black, grey, lab, nullptr, engine.fNumCalPatches + engine.fNumGridPatches), -1);
    EXPECT_EQ(engine.mStorePatchMeasurement(black, grey, lab, nullptr, -1), -1);
}

TEST_F(PatchList, profileDetails)
{
    struct Case {
        const char* why;
        std::string text;
        std::int16_t code;
        const char* copyright;
        std::uint32_t creator;
    };
    const Case cases[] = {
        {"outside the data block nothing counts",
         "COPYRIGHT\tbefore\nBEGIN_DATA\nPROFCREATOR, ABCD\nEND_DATA\nCOPYRIGHT\tafter\n", 0, "", 0x41424344},
        {"two copyright lines follow each other", "BEGIN_DATA\r\nCOPYRIGHT\tOne. \r\nCOPYRIGHT\tTwo.\r\nEND_DATA\r\n", 0,
         "One. Two.", 0},
        {"comments and short creators", "BEGIN_DATA\n# COPYRIGHT\tno\nPROFCREATOR\tAB\n", 0, "", 0x41420000},
        {"a key is found inside the first word", "BEGIN_DATA\rMY_COPYRIGHT_LINE\tx\r", 0, "x", 0},
        {"256000 bytes or more", "BEGIN_DATA\n" + std::string(256000, '#'), 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path folder = dir / c.why;
        test::writeFile(folder / "ProfDetails.txt", c.text);
        MonCalib engine("display", nullptr, (folder / "sub" / "DisplayControl.CIE").c_str());
        char copyright[256] = {};
        std::uint32_t creator = 0;
        EXPECT_EQ(engine.mReadProfileDetails(copyright, &creator), c.code);
        EXPECT_STREQ(copyright, c.copyright);
        EXPECT_EQ(creator, c.creator);
    }
    char copyright[256] = "kept";
    std::uint32_t creator = 7;
    MonCalib engine("display", nullptr, (dir / "none" / "sub" / "DisplayControl.CIE").c_str());
    EXPECT_EQ(engine.mReadProfileDetails(copyright, &creator), 1);
    EXPECT_STREQ(copyright, "kept");
    EXPECT_EQ(creator, 7u);
    // At most 255 characters, always terminated.
    std::memset(copyright, 0, sizeof copyright);
    EXPECT_EQ(parseProfileDetails("BEGIN_DATA\nCOPYRIGHT\t" + std::string(400, 'c') + "\n", copyright, &creator), 0);
    EXPECT_EQ(std::string(copyright), std::string(255, 'c'));
}

TEST_F(PatchList, dataPaths)
{
    struct Case {
        const char* path;
        const char* details;
        const char* ddc;
    };
    const Case cases[] = {
        {"C:\\a\\b\\c\\DisplayControl.CIE", "C:\\a\\b\\ProfDetails.txt", "C:\\a\\b\\c\\DisplayControl.DDC"},
        {"/opt/orvane/Support/Calibration/DisplayControl.CIE", "/opt/orvane/Support/ProfDetails.txt",
         "/opt/orvane/Support/Calibration/DisplayControl.DDC"},
        {"Support/DisplayControl.CIE", "Support/ProfDetails.txt", "Support/DisplayControl.DDC"},
        {"DisplayControl.CIE", "ProfDetails.txt", "DisplayControl.DDC"},
    };
    for (const Case& c : cases) {
        MonCalib engine("display", nullptr, c.path);
        EXPECT_EQ(engine.fProfDetailsPath, c.details) << c.path;
        EXPECT_EQ(engine.fDDCPath, c.ddc) << c.path;
        EXPECT_EQ(engine.fDisplayControlPath, c.path);
    }
    MonCalib engine("display", nullptr, nullptr);
    engine.mSetDataPaths(nullptr, "x.DDC", nullptr, std::string(300, 'p').c_str());
    EXPECT_EQ(engine.fDisplayControlPath, "DisplayControl.CIE");
    EXPECT_EQ(engine.fDDCPath, "x.DDC");
    EXPECT_EQ(engine.fProfDetailsPath.size(), 255u);
}

} // namespace
} // namespace orvane
