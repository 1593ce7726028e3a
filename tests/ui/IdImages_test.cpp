// Display-identification pictures on the display's centre (the test's own
// 1920 x 1080 X server).

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/DisplayOverlay.h"
#include "tiles/TIFFOutput.h"

using namespace orvane;

// Takes one display's identification picture through its life: missing file, first showing,
// repeated showing, hiding, and removal along with the layers. The log tells which file was looked
// for, and the master's list of owned objects tells whether a picture exists.
TEST(IdImages, shownCentredOnTheirDisplayAndRemovedTogether)
{
    const std::filesystem::path resources = test::freshDir("resources");
    std::filesystem::create_directories(resources / "assets");
    setViewerResourcesFolder(resources.string());
    test::MasterFixture view;
    test::DebugCapture log;

    // The file digit is the index plus one, held within 1 to 6: 9 would give 10 and becomes 6, -1
    // would give 0 and becomes 1. Neither file exists yet, so no object may be left behind.
    view.master->drawIdImage(9, true);
    EXPECT_TRUE(log.has("---ERROR: unable to locate id image " + resources.string() + "/assets/6.tif\n")) << log.text();
    view.master->drawIdImage(-1, true);
    EXPECT_TRUE(log.has("/assets/1.tif\n")) << "indexes clamp to the digits 1 to 6";
    EXPECT_TRUE(view.master->ownedObjects().empty());

    Bitmap picture(40, 30, 3, 8);
    picture.colorModel = kColorRGB;
    // The first of every three bytes is full, which makes the picture plain red.
    for (std::uint64_t i = 0; i < picture.byteCount; ++i) picture.data[i] = std::uint8_t(i % 3 == 0 ? 255 : 0);
    {
        TIFFOutput out;
        out.path = (resources / "assets" / "1.tif").string();
        ASSERT_TRUE(out.write(picture, 1, 72));
    }
    // Drops the messages of the failed attempts, so the checks below see only this showing.
    log.clear();
    view.master->drawIdImage(0, true);
    EXPECT_TRUE(log.has("DISPLAYID CENTER: 960.000000 540.000000\n")) << log.text();
    ASSERT_EQ(view.master->ownedObjects().size(), 1u);
    EXPECT_EQ(view.master->ownedObjects()[0]->displayNumber, 0);
    view.master->drawIdImage(0, true);
    EXPECT_EQ(view.master->ownedObjects().size(), 1u) << "shown again, not made again";

    view.master->drawIdImage(3, false);
    EXPECT_EQ(view.master->ownedObjects().size(), 1u) << "nothing shown for display 3: nothing to do";
    view.master->drawIdImage(0, false);
    EXPECT_TRUE(view.master->ownedObjects().empty());

    view.master->drawIdImage(0, true);
    view.master->removeAllLayers();
    EXPECT_TRUE(view.master->ownedObjects().empty()) << "the views going take them along";
    // The resources folder is set outside the fixture, so the test resets it itself.
    setViewerResourcesFolder("");
}
