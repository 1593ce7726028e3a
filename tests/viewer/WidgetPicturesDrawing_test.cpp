// Widgets built from the markup writers' groups drawn for real on Mesa's
// software rasteriser: each shows its picture from the built assets, and
// its lit or disabled one when selected or disabled; the image menu shows
// its switches on its white rows.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "markup/MarkupWriter.h"
#include "viewer/ImageContextMenu.h"
#include "viewer/PanelHeader.h"

using namespace orvane;

namespace {

constexpr int kW = 640, kH = 480;
using Rgb = std::array<int, 3>;
const Rgb kPanel{38, 38, 38};
// The panel header's box.
const Rgb kHeader{26, 26, 26};

struct WidgetDrawing : testing::Test, test::LayerFixture {
    WidgetDrawing() : test::LayerFixture(kW, kH, {}), target(kW, kH, {0.15f, 0.15f, 0.15f, 1})
    {
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    void SetUp() override
    {
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
    }
    /// A fresh frame of the layer, saved as the screenshot and read back.
    std::vector<std::uint8_t> frame(const char* screenshot)
    {
        target.clear();
        layer->draw();
        target.savePng(test::screenshotPath(screenshot));
        return target.pixels();
    }
    test::GLTarget target;
};

// What a box shows over the background: pixels that stand out, those of
// them light grey or white, and the lit blue ones.
struct Ink {
    int marked = 0, light = 0, blue = 0;
};

Ink inkIn(const std::vector<std::uint8_t>& rgba, const qvlRect& r, const Rgb& background = kPanel)
{
    Ink ink;
    for (int y = std::max(0, int(r.top)); y < std::min(kH, int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(kW, int(r.right)); ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * kW + std::size_t(x)) * 4];
            const Rgb c{p[0], p[1], p[2]};
            if (std::abs(c[0] - background[0]) + std::abs(c[1] - background[1]) +
                    std::abs(c[2] - background[2]) <
                30)
                continue;
            ++ink.marked;
            ink.light += c[0] > 180 && c[1] > 180 && c[2] > 180;
            ink.blue += c[2] > c[0] + 80;
        }
    return ink;
}

} // namespace

TEST_F(WidgetDrawing, togglesCheckBoxesAndFolderTilesShowTheirPicturesInEachState)
{
    uiBuilder builder;
    uiGroupParams group;
    group.id = "widgets";
    group.box.x = "10";
    group.box.y = "10";
    group.box.width = "100%";
    group.box.height = "100%";
    group.box.align = "relative";
    group.box.spacing = 16;
    group.box.visible = true;
    group.box.color = "rgba(15%,15%,15%,100%)";
    group.slightlyTransparentBackground = false;
    builder.writeGroup(group);
    for (const char* id : {"toggleOff", "toggleOn", "toggleNone"}) {
        uiToggleButtonParams toggle;
        toggle.id = id;
        builder.addToggleButton(toggle);
    }
    for (const char* id : {"boxOff", "boxOn"}) {
        uiObjectParams o;
        o.type = "checkbox";
        o.id = id;
        builder.beginObject64(o);
        uiCheckboxParams box;
        box.id = id;
        box.width = "40";
        builder.objectBody() += builder.writeCheckbox(box);
        builder.endObject64();
    }
    for (const bool home : {false, true}) {
        uiObjectParams o;
        o.type = "rect";
        o.id = home ? "home" : "folder";
        builder.beginObject64(o);
        builder.objectBody() += builder.writeFolderThumb("", "Covers", 0, 0, 100, 100, 3, 2, true, home, "");
        builder.endObject64();
    }
    builder.finish();
    const std::shared_ptr<qvlUIGroup> built =
        layer->CreateGroup(builder.documentText(), true, nullptr, nullptr);
    ASSERT_TRUE(built);
    built->setProperty("opacity", "255");
    for (const char* id : {"toggleOn", "boxOn"})
        built->getObject(id)->setProperty("selected", "true");
    // Drawn once so the pictures are there before the disabling.
    layer->draw();
    built->getObject("toggleNone")->setProperty("enabled", "false");
    const std::vector<std::uint8_t> shown = frame("viewer-widget-pictures.png");

    const struct {
        const char* id;
        bool light, blue;
        int atLeast;
    } rows[] = {
        // The off switch: a grey track and a light knob; on: a blue track.
        {"toggleOff", true, false, 200},
        {"toggleOn", true, true, 200},
        // No choice: a faint track, no knob.
        {"toggleNone", false, false, 100},
        {"boxOff", true, false, 40},
        // A blue box with a white tick.
        {"boxOn", true, true, 80},
        {"folder", true, false, 1500},
        {"home", true, false, 1500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto object = built->getObject(row.id);
        ASSERT_TRUE(object);
        const Ink ink = inkIn(shown, object->mGeometry.absoluteRect);
        EXPECT_GE(ink.marked, row.atLeast) << "the picture is drawn";
        EXPECT_EQ(ink.light > 10, row.light) << ink.light << " light pixels";
        EXPECT_EQ(ink.blue > 40, row.blue) << ink.blue << " blue pixels";
    }
}

TEST_F(WidgetDrawing, theImageMenusTogglesReadOnItsWhiteRows)
{
    ImageMenuState state;
    state.x = 100;
    state.y = 20;
    state.imageId = "img1";
    state.navigationEnabled = true;
    ASSERT_TRUE(layer->createWidgetGroup(imageContextMenuParams(state)));
    const std::shared_ptr<qvlUIGroup> menu = layer->mCurrentGroup;
    ASSERT_TRUE(menu);
    menu->setProperty("opacity", "255");
    // The first frame loads the pictures.
    layer->draw();
    const std::vector<std::uint8_t> shown = frame("viewer-image-menu-toggles.png");

    const struct {
        const char* id;
        bool on;
    } rows[] = {{"menuNavigation", true}, {"menuThumbnails", false}, {"menuTilesProgress", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto entry = menu->getObject(row.id);
        ASSERT_TRUE(entry);
        // The switch stands left of the label, on the row's white.
        const qvlRect r = entry->mGeometry.absoluteRect;
        int blue = 0, grey = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.left) + 32; ++x) {
                const std::uint8_t* p = &shown[(std::size_t(y) * kW + std::size_t(x)) * 4];
                blue += p[2] > p[0] + 80;
                grey += p[0] < 130 && std::abs(p[0] - p[1]) < 12 && std::abs(p[2] - p[0]) < 20;
            }
        EXPECT_EQ(blue > 100, row.on) << blue << " blue pixels";
        EXPECT_EQ(grey > 100, !row.on) << grey << " dark grey pixels";
    }
}

TEST_F(WidgetDrawing, thePanelHeadersTabsShowTheirPicturesAndTheOpenOnesFrame)
{
    layer->registerGroupType("infoHeader", [](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<qvlUIGroup>(m);
    });
    PanelHeaderInputs in;
    in.headerType = "infoHeader";
    in.width = 450;
    in.titleText = "cover.tif";
    in.panelName = "notes";
    in.canEditSourceProfile = true;
    const std::shared_ptr<qvlUIGroup> header =
        layer->CreateGroup("<root>" + panelHeaderMarkup(in) + "</root>", true, nullptr, nullptr);
    ASSERT_TRUE(header);
    header->setProperty("opacity", "255");
    layer->draw();
    const std::vector<std::uint8_t> shown = frame("viewer-panel-header.png");

    for (const char* id : {"infos", "channels", "meas", "notes", "signoffs"}) {
        SCOPED_TRACE(id);
        const auto tab = header->getObject(id);
        ASSERT_TRUE(tab);
        const qvlRect r = tab->mGeometry.absoluteRect;
        // The frame stands a few pixels round the tab.
        const Ink ink = inkIn(shown, {r.top - 4, r.left - 4, r.bottom + 4, r.right + 4}, kHeader);
        const bool open = std::string(id) == "notes";
        EXPECT_GT(ink.marked, 100) << "the tab's picture";
        EXPECT_EQ(ink.blue > 60, open) << ink.blue << " blue pixels: only the open panel's tab is framed";
    }
    for (const char* id : {"clearSearch", "copyPasteSearch"}) {
        const auto button = header->getObject(id);
        ASSERT_TRUE(button) << id;
        EXPECT_GT(inkIn(shown, button->mGeometry.absoluteRect, kHeader).light, 20) << id;
    }
}
