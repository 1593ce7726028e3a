// The page's amendments of the display-parameter database through the calibrator.
#include <filesystem>

#include "CalibratorFixture.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Two booths, of which only Lit has a lamp, so one fixture covers both a lamp list and an empty
// one. The file on disk is also compared with this whole text to prove an update left it alone.
const std::string kMain =
    "<displays><brand name=\"Acme\"><model filter=\"Acme*\"><product uiname=\"Acme 24\">"
    "<viewbooth name=\"Dark\" shortname=\"DK\" code=\"2\"></viewbooth>"
    "<viewbooth name=\"Lit\" shortname=\"LT\" code=\"3\"><lamp type=\"D50\" code=\"1\"><xyY_x>0.3457</xyY_x>"
    "<xyY_y>0.3585</xyY_y></lamp></viewbooth></product></model></brand></displays>";
// Same brand and filter as kMain but another product name, so finding "Acme 27" in a file shows
// that the update was written there.
const std::string kUpdate =
    "<displays><brand name=\"Acme\"><model filter=\"Acme*\"><product uiname=\"Acme 27\">"
    "<parameter name=\"ddc_delay_between_blocks\">35</parameter></product></model></brand></displays>";

class CalibratorDatabase : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        resources = freshDir("resources");
        // Written as a Windows installation named it: the reader finds it ignoring case.
        writeFile(resources / "Support" / "displayParams.xml", kMain);
        // Replaces the calibrator the base fixture built with an empty path. Each test starts with
        // the main file in place and no update file.
        calibrator = std::make_unique<AlertingCalibrator>(resources.string());
    }
    fs::path resources;
};

// The same text is sent twice: with false it lands in the update file alone, with true in the main
// file as well.
TEST_F(CalibratorDatabase, updatesGoToTheUpdateFileAndTheMainFileOnlyWhenAsked)
{
    const fs::path update = resources / "Support" / "update4DisplayParams.xml";
    ASSERT_FALSE(fs::exists(update));
    ASSERT_TRUE(calibrator->updateDisplayParams(kUpdate, false));
    EXPECT_NE(readFile(update).find("Acme 27"), std::string::npos);
    EXPECT_EQ(readFile(resources / "Support" / "displayParams.xml"), kMain) << "the database is untouched";

    ASSERT_TRUE(calibrator->updateDisplayParams(kUpdate, true));
    EXPECT_NE(readFile(resources / "Support" / "displayParams.xml").find("Acme 27"), std::string::npos);
    // Where the file system ignores case, both spellings name one file and exists alone would
    // report a second. Only two different files count as a failure.
    EXPECT_FALSE(fs::exists(resources / "Support" / "DisplayParams.xml") &&
                 !fs::equivalent(resources / "Support" / "DisplayParams.xml", resources / "Support" / "displayParams.xml"))
        << "no second database beside it";

    // A Support folder that cannot be written: logged, false.
    const fs::path broken = freshDir("broken");
    // A plain file holding the name Support leaves no folder to write an update into.
    writeFile(broken / "Support", "a file, not a folder");
    calibrator = std::make_unique<AlertingCalibrator>(broken.string());
    EXPECT_FALSE(calibrator->updateDisplayParams(kUpdate, false));
    EXPECT_NE(readFile(fs::path(getLogFolder()) / "calibrator.log").rfind("updateDisplayParams failed"), std::string::npos);
}

TEST_F(CalibratorDatabase, aRemovalReReadsTheDatabase)
{
    ASSERT_TRUE(calibrator->updateDisplayParams(kUpdate, false));
    // Empties the loaded tree, so that displayParamsRoot turns non-null below only if the removal
    // itself loads the database again.
    resetDisplayParams();
    EXPECT_FALSE(calibrator->resetDisplayParamsEntry(""));
    EXPECT_FALSE(displayParamsRoot()) << "nothing re-read after a failed removal";
    EXPECT_NE(readFile(fs::path(getLogFolder()) / "calibrator.log").rfind("resetDisplayParamsEntry failed"),
              std::string::npos);

    // A removal takes the same XML as the update that added the entry.
    ASSERT_TRUE(calibrator->resetDisplayParamsEntry(kUpdate));
    EXPECT_TRUE(displayParamsRoot()) << "re-read";
    EXPECT_EQ(readFile(resources / "Support" / "update4DisplayParams.xml").find("Acme 27"), std::string::npos);
}

TEST_F(CalibratorDatabase, boothLampsByExactName)
{
    ASSERT_TRUE(calibrator->reloadDDCParams());
    EXPECT_EQ(calibrator->viewBoothLamps("Lit"), (std::vector<std::string>{"D50"}));
    // Dark is known but has no lamp, "lit" differs from Lit in case alone, and the empty name
    // matches no booth. All three give an empty list, so a caller cannot tell an unknown booth
    // from one without lamps.
    EXPECT_TRUE(calibrator->viewBoothLamps("Dark").empty());
    EXPECT_TRUE(calibrator->viewBoothLamps("lit").empty());
    EXPECT_TRUE(calibrator->viewBoothLamps("").empty());
}

} // namespace
} // namespace orvane::test
