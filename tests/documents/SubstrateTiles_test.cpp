// The substrate under an image's tiles, one stage a call: its description is
// fetched, its pyramid opened, its tile read, a missing tile fetched and read
// on a later call, all below the temporary folder.

#include <gtest/gtest.h>

#include "DownloadFakes.h"
#include "documents/DocumentsStartup.h"
#include "foundation/Folders.h"
#include "shell/ViewerExports.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFOutput.h"

namespace orvane {
namespace {

using Substrate = test::DownloadTest;

TEST_F(Substrate, isFetchedOpenedAndReadOneStageACall)
{
    // The server's side: a one-tile paper pyramid of 300 x 200.
    const auto server = test::freshDir("paper-server");
    test::writeFile(server / "ImageProperties.xml",
                    "<IMAGE_PROPERTIES WIDTH=\"300\" HEIGHT=\"200\" NUMTILES=\"2\" NUMIMAGES=\"1\" VERSION=\"0.999\" "
                    "TILESIZE=\"256\" SPP=\"4\" BPS=\"8\" ISCMYK=\"1\" ISNCOLOR=\"0\" DPI=\"72\"/>");
    Bitmap paper(256, 200, 4, 8);
    paper.fill(7);
    paper.colorModel = kColorCMYK;
    TIFFOutput out;
    out.path = (server / "L00_Q0_Y00000_X00000.tif").string();
    ASSERT_TRUE(out.write(paper, 5, 72));

    const std::string folder = "http://127.0.0.1:9/ProofServer/substrates/paper1.tiles";
    auto answer = [&](const std::string& file) {
        const auto& [id, url] = host.told.back();
        streamAsFile(id.c_str(), url.c_str(), file.c_str());
    };
    installDocumentsArea();
    QVLImage image;
    EXPECT_EQ(image.loadSubstrateTile("(0,0)_1", folder, 1), nullptr);
    ASSERT_EQ(host.urls(), (std::vector<std::string>{folder + "/ImageProperties.xml"}));
    ASSERT_NE(image.substrateDownloader, nullptr);
    const std::string local = image.substrateDownloader->downloadFolder();
    EXPECT_EQ(local.rfind(getTempFolder(), 0), 0u) << local;
    answer((server / "ImageProperties.xml").string());

    EXPECT_EQ(image.loadSubstrateTile("(0,0)_1", folder, 1), nullptr) << "this call opens the pyramid";
    ASSERT_NE(image.substrateProvider, nullptr);
    EXPECT_EQ(image.loadSubstrateTile("(0,0)_1", folder, 1), nullptr) << "its tile is not there yet";
    ASSERT_EQ(host.urls().back(), folder + "/TIF/L00_Q0_Y00000_X00000.tif");
    answer(out.path);
    const std::unique_ptr<Bitmap> tile(image.loadSubstrateTile("(0,0)_1", folder, 1));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->width, 256);
    EXPECT_EQ(tile->pixel(10, 10)[0], 7);
    EXPECT_EQ(tile->pixel(10, 230)[0], 0) << "below the paper's edge the tile is clear";
    EXPECT_EQ(host.told.size(), 2u);

    image.releaseSubstrate();
    EXPECT_EQ(image.substrateProvider, nullptr);
    EXPECT_EQ(image.substrateDownloader, nullptr);
    // A folder that would lead out of the temporary folder is never fetched.
    EXPECT_EQ(image.loadSubstrateTile("(0,0)_1", "http://h/substrates/../../../x.tiles", 1), nullptr);
    EXPECT_EQ(image.substrateDownloader, nullptr);
    EXPECT_EQ(host.told.size(), 2u);
}

} // namespace
} // namespace orvane
