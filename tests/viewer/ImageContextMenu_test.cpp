/*
 * Checks the image context menu as data, without a window or a GL context. An ImageMenuState goes
 * in, and the entries that come out are looked up by label and compared for presence, action, icon
 * and enabled flag. Several tests start from the state longest() returns and change only the
 * fields they are about. The height of the menu's box is not compared in the parameters but in the
 * written markup, which has to be decoded first. The caching label and the clone test on file
 * names are plain functions and are tested on their own.
 */
#include "viewer/ImageContextMenu.h"

#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"

namespace orvane {
namespace {

std::vector<std::string> labels(const contextMenuParams& menu)
{
    std::vector<std::string> out;
    for (const contextMenuItem& item : menu.items)
        out.push_back(item.label);
    return out;
}

// The decoded markup of the menu group's box.
std::string groupBoxMarkup(const contextMenuParams& menu)
{
    // The box is embedded in the document as Base64 in a content attribute, so a plain search of
    // the document would not find its height. The result is empty when there is no such box.
    const std::string doc = writeContextMenu(menu);
    const std::size_t box = doc.find("<groupBox");
    const std::size_t start = doc.find("content=", box);
    if (box == std::string::npos || start == std::string::npos)
        return {};
    // "content=" is 8 characters long, so the quote is at start + 8 and the value begins at start
    // + 9. Taking the quote from the text lets either kind work.
    const char quote = doc[start + 8];
    const std::size_t end = doc.find(quote, start + 9);
    return base64Decode(doc.substr(start + 9, end - start - 9));
}

// Returns the first entry with this label, or null. The pointer leads into the menu passed in, so
// it must not be used after that menu is gone.
const contextMenuItem* find(const contextMenuParams& menu, const std::string& label)
{
    for (const contextMenuItem& item : menu.items)
        if (item.label == label)
            return &item;
    return nullptr;
}

// Two images, the channels panel with a LAB line, and no clone or effects: the state that gives
// the 16 entries checked below.
ImageMenuState longest()
{
    ImageMenuState s;
    s.imageCount = 2;
    s.panelSelected = "channels";
    s.labLine = "L=50 a=0 b=0";
    s.imageId = "img7";
    s.imageLocation = "proofs/a.tif";
    s.floating = true;
    return s;
}

TEST(ImageContextMenu, LongestAndShortestMenus)
{
    const contextMenuParams big = imageContextMenuParams(longest());
    EXPECT_EQ(big.items.size(), 16u);
    EXPECT_EQ(big.id, "imageContextMenu");
    EXPECT_EQ(big.box.width, "270");
    // The two heights in this test fit 26 units an entry plus 3: 16 x 26 + 3 = 419 and 12 x 26 + 3
    // = 315. Adding or removing an entry changes both the count and the height.
    EXPECT_NE(groupBoxMarkup(big).find("height='419'"), std::string::npos) << groupBoxMarkup(big);

    ImageMenuState s;
    s.cloneRelation = true;
    s.fxMode = true;
    s.panelSelected = "infos";
    s.labLine = "L=50";
    s.imageCount = 1;
    s.fxMode = false;
    const contextMenuParams smallest = imageContextMenuParams(s);
    ASSERT_EQ(smallest.items.size(), 12u) << testing::PrintToString(labels(smallest));
    EXPECT_NE(groupBoxMarkup(smallest).find("height='315'"), std::string::npos);
    EXPECT_EQ(smallest.items.back().label, "Exit Fullscreen Mode");
    EXPECT_EQ(smallest.items.back().action, "restoreFloatingViewer()");
    // The last entry depends on floating: set, as in longest(), it offers fullscreen; left at its
    // default, it offers the way back.
    EXPECT_EQ(big.items.back().action, "fullscreenViewer()");
}

TEST(ImageContextMenu, EntriesByImageCountCloneAndEffects)
{
    // The first three fields are the state, the last three say which entries it should show.
    struct Case {
        int images;
        bool clone, fx;
        bool move, cloneEntry, split;
    };
    // Moving and closing need more than one image, cloning is offered when there is no clone
    // relation, and the split view needs effects with a single image, which is why the last case
    // has none.
    for (const Case& c : {Case{1, false, false, false, true, false}, Case{2, false, false, true, true, false},
                          Case{1, true, true, false, false, true}, Case{2, false, true, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.images << c.clone << c.fx);
        ImageMenuState s = longest();
        s.imageCount = c.images;
        s.cloneRelation = c.clone;
        s.fxMode = c.fx;
        const contextMenuParams menu = imageContextMenuParams(s);
        EXPECT_EQ(find(menu, "Move File Position") != nullptr, c.move);
        EXPECT_EQ(find(menu, "Close File") != nullptr, c.move);
        EXPECT_EQ(find(menu, "Clone Current Image") != nullptr, c.cloneEntry);
        EXPECT_EQ(find(menu, "Toggle 2D/FX Split View") != nullptr, c.split);
        if (c.move) {
            EXPECT_EQ(find(menu, "Close File")->action, "removeImgById(img7)");
        }
    }
    // The LAB copy needs the channels panel.
    ImageMenuState s = longest();
    // The LAB line stays set, so the panel alone decides here.
    s.panelSelected = "notes";
    EXPECT_EQ(find(imageContextMenuParams(s), "Copy LAB info to Clipboard"), nullptr);
}

TEST(ImageContextMenu, SplineEditorDisablesExactlySeven)
{
    ImageMenuState s = longest();
    s.imageCount = 1;
    s.fxMode = true;
    s.splineEditorOpen = true;
    std::vector<std::string> disabled;
    for (const contextMenuItem& item : imageContextMenuParams(s).items)
        if (!item.enabled)
            disabled.push_back(item.label);
    // The split view needs one image while moving and closing need two, so no single state shows
    // all seven. The second pass picks out just those two labels, to keep the other disabled
    // entries from being listed twice.
    s.imageCount = 2;
    for (const contextMenuItem& item : imageContextMenuParams(s).items)
        if (!item.enabled && (item.label == "Move File Position" || item.label == "Close File"))
            disabled.push_back(item.label);
    EXPECT_EQ(disabled, (std::vector<std::string>{"Refresh Project", "Clone Current Image", "Toggle 2D/FX Split View",
                                                  "Simulate D50", "Set Proof Target to D50", "Move File Position",
                                                  "Close File"}));
}

TEST(ImageContextMenu, TogglesShowTheSettingsAndActionsCarryTheLocation)
{
    ImageMenuState s = longest();
    s.imgHighlightEnabled = true;
    s.glCaching = true;
    s.x = 300;
    s.y = 151;
    s.uiScale = 2.0f;
    const contextMenuParams menu = imageContextMenuParams(s);
    // The pointer position is divided by the scale and cut to a whole number: 300 / 2 = 150, and
    // 151 / 2 = 75.5 becomes 75.
    EXPECT_EQ(menu.box.x, "150");
    EXPECT_EQ(menu.box.y, "75");
    for (const contextMenuItem& item : menu.items)
        EXPECT_EQ(item.iconSize, 32);
    EXPECT_TRUE(find(menu, "Enable Current Image Highlight")->iconIsDown);
    EXPECT_FALSE(find(menu, "Use White Point For Background Color")->iconIsDown);
    EXPECT_EQ(find(menu, "Optimized Caching")->entryId, "menuGLCaching");
    EXPECT_TRUE(find(menu, "Optimized Caching")->iconIsDown);
    // The icon's name stays the same although the toggle is on; iconIsDown carries the state.
    EXPECT_EQ(find(menu, "Optimized Caching")->icon, "toolbar/toggleOff.png");
    // The cache actions carry the image's location, whereas closing a file uses its id.
    EXPECT_EQ(find(menu, "Clear Current Image Cache")->action, "clearImageCache(proofs/a.tif)");
    EXPECT_EQ(find(menu, "Preemptive Optimized Caching")->action, "toggleAutoGLTilesCaching(proofs/a.tif)");
}

TEST(ImageContextMenu, BoothIlluminantLabels)
{
    // Only the D50 booth is offered D65. Any other value here, the bare colour temperature
    // included, is offered D50.
    for (const auto& [booth, simulate, target] :
         {std::tuple{"dStandard: D50", "Simulate D65", "Set Proof Target to D65"},
          std::tuple{"dStandard: D65", "Simulate D50", "Set Proof Target to D50"},
          std::tuple{"5400K", "Simulate D50", "Set Proof Target to D50"}}) {
        ImageMenuState s;
        s.boothIlluminant = booth;
        const contextMenuParams menu = imageContextMenuParams(s);
        EXPECT_NE(find(menu, simulate), nullptr) << booth;
        EXPECT_NE(find(menu, target), nullptr) << booth;
    }
}

TEST(ImageContextMenu, CachingProgressLabel)
{
    std::string label = "Optimized Caching";
    // Each call gets the label the last one returned, so the test also shows that an old suffix is
    // replaced and not added to.
    label = glCachingMenuLabel(label, 42, 3);
    EXPECT_EQ(label, "Optimized Caching (42 % L=3)");
    label = glCachingMenuLabel(label, 0, 2);
    EXPECT_EQ(label, "Optimized Caching (loading...L=2)");
    // Negative progress still reads as loading, except for -1, which removes the suffix.
    label = glCachingMenuLabel(label, -5, 1);
    EXPECT_EQ(label, "Optimized Caching (loading...L=1)");
    label = glCachingMenuLabel(label, -1, 1);
    EXPECT_EQ(label, "Optimized Caching");
}

TEST(ImageContextMenu, CloneRelation)
{
    // The relation holds from both sides: for the clone and for the file it was made from. The
    // marker stands before the extension, or at the end of a name that has none.
    const std::vector<std::string> folder{"a.tif", "a (Clone).tif", "b.tif", "noext", "noext (Clone)"};
    EXPECT_TRUE(hasCloneRelation("a (Clone).tif", folder));
    EXPECT_TRUE(hasCloneRelation("a.tif", folder));
    EXPECT_FALSE(hasCloneRelation("b.tif", folder));
    EXPECT_TRUE(hasCloneRelation("noext", folder));
    // At the very start the marker does not count.
    EXPECT_FALSE(hasCloneRelation(" (Clone)x", {}));
    EXPECT_FALSE(hasCloneRelation("", {}));
}

} // namespace
} // namespace orvane
