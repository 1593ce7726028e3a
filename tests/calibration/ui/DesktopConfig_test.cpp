// The Desktop Configuration dialog over fake displays, pressed through the
// view's master and drawn on Mesa's software rasteriser (the identification
// pictures are windows: the test has an X server of its own).

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "CalibrationUIFixture.h"
#include "calibration/ui/DesktopConfig.h"
#include "foundation/Folders.h"
#include "foundation/TimerService.h"
#include "tiles/DisplayOverlay.h"
#include "ui/objects/Buttons.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Opens the display arrangement dialog over fake displays and checks its box geometry, its
// selection rules, what applying and cancelling write to the viewer's config, and the pixels it
// draws. The fixture's open() lists the fakes, sets the viewer's displays and builds the dialog.
// The tests then press it through the master at points computed from the box rectangles, and drain
// the delayed queue to see which actions were posted. Config, queue and dialog are shared between
// these steps, so the order of opening, draining and acting decides what a check sees.
constexpr int kW = 800, kH = 600;

// Adds to the UI fixture the resources and the top level panel that the dialog is built into, and
// keeps the fake displays alive while a test uses them.
struct DesktopConfig : testing::Test, CalibrationUIFixture {
    DesktopConfig()
    {
        setView(kW, kH);
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        viewer->createTopLevelPanel();
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    // The folder is set through a free function, not on a fixture object, so without this it would
    // outlast the test.
    ~DesktopConfig() { setViewerResourcesFolder(""); }
    std::shared_ptr<qvlUIGroup> top() { return group("topLevel"); }
    // Null when the panel is missing, the object is absent or it has another type, so the tests
    // also use it to ask whether the dialog is open.
    std::shared_ptr<qvlDesktopConfigDialog> dialog()
    {
        const auto t = top();
        return t ? std::dynamic_pointer_cast<qvlDesktopConfigDialog>(t->getObject("desktopConfig")) : nullptr;
    }
    /// Opens over displays of these names and sizes, the viewer on `on`.
    void open(std::vector<std::string> names, std::vector<std::array<int, 2>> sizes,
              std::vector<std::int32_t> on)
    {
        // Reset first: a plain assignment would construct the new fakes while the old ones still
        // exist and destroy the old ones afterwards.
        displays.reset();
        displays = std::make_unique<NamedDisplays>(names, sizes);
        listDisplays(names);
        viewer->config.displays = std::move(on);
        ui().openDesktopConfigDialog();
        // A failed ASSERT returns from open() alone; the calling test carries on.
        ASSERT_TRUE(dialog());
        ASSERT_EQ(dialog()->boxes.size(), names.size());
    }
    /// The centre of box i in the view.
    std::array<int, 2> centreOf(std::size_t i)
    {
        // Box coordinates are relative to the dialog, so its own corner is added. With the dialog
        // at x 150, a box at x 10 and 235 wide has its centre at 150 + 10 + 117 = 277.
        const qvlRect d = dialog()->getBounds(false);
        const DesktopBoxRect& b = dialog()->boxes.at(i)->box;
        return {int(d.left) + b.x + b.width / 2, int(d.top) + b.y + b.height / 2};
    }
    // Event 0 is the press and 1 the release. With release false the button stays held, and the
    // test must send the release itself.
    void click(std::array<int, 2> at, bool release = true)
    {
        master->handleMouseEvent(0, at[0], at[1]);
        if (release) master->handleMouseEvent(1, at[0], at[1]);
    }
    std::vector<bool> selection()
    {
        std::vector<bool> out;
        for (const auto& b : dialog()->boxes)
            out.push_back(b->isSelected());
        return out;
    }
    // Returns the actions posted during this call alone, since the record is cleared first.
    // Several passes are made because an action may wait behind other queued work.
    std::vector<std::string> runActions()
    {
        posted.clear();
        for (int pass = 0; pass < 3; ++pass)
            master->runDelayedActions();
        return posted;
    }
    std::unique_ptr<NamedDisplays> displays;
};

} // namespace

// Feeds display fractions straight to the layout function, with no dialog. In the first row the
// boxes start 250 apart and are 235 wide, which leaves a gap of 15; in the stacked row they start
// 115 apart and are 105 high, a gap of 10.
TEST(DesktopBoxRects, fitTheArrangementUnderTheTitleBar)
{
    struct Case {
        const char* what;
        std::vector<DisplayRect> fractions; // top, left, bottom, right
        std::vector<DesktopBoxRect> boxes;
    };
    const Case cases[] = {
        {"two side by side, well below the top",
         {{0.25, 0, 0.75, 0.5}, {0.25, 0.5, 0.75, 1}},
         {{10, 79, 235, 140}, {260, 79, 235, 140}}},
        // Touching the top: 35 down, narrower (hshift 58) and lower (H 230).
        {"stacked from the very top",
         {{0, 0.25, 0.5, 0.75}, {0.5, 0.25, 1, 0.75}},
         {{164, 39, 206, 105}, {164, 154, 206, 105}}},
        // A top of 0.1 (30 of 300) truncates 35 - 0.1 to 34.
        {"a little below the top", {{0.1, 0, 0.9, 1}}, {{38, 61, 414, 168}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopBoxRects(c.fractions), c.boxes) << c.what;
}

TEST_F(DesktopConfig, oneDisplayCentresTheDialogTwoMoveItLeft)
{
    open({"Display A"}, {}, {0});
    EXPECT_EQ(dialog()->getBounds(false).left, 400 - 250) << "50%";
    viewer->removeDesktopConfigButtons();
    open({"Display A", "Display B"}, {}, {0, 1});
    // The dialog reaches 250 to the left of its anchor: 25% of 800 is 200, so its left edge lies
    // at -50, outside this small view.
    EXPECT_EQ(dialog()->getBounds(false).left, 200 - 250) << "25%";
    for (const char* id : {"desktopConfigLowBorder", "desktopConfigCancel", "desktopConfigSave"})
        EXPECT_TRUE(top()->getObject(id)) << id;
}

TEST_F(DesktopConfig, displaysOfDifferentSizesAreChosenOneAtATimeAndIdentifiedWhileHeld)
{
    // Unequal sizes put the dialog in single choice: picking one display drops the other.
    open({"Display A", "Display B"}, {{1920, 1080}, {1280, 1024}}, {0});
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));

    // The button is kept down, because the picture has to be there during the press and not just
    // after it.
    click(centreOf(1), false);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    ASSERT_EQ(master->ownedObjects().size(), 1u) << "the pressed display's picture";
    EXPECT_EQ(master->ownedObjects().front()->displayNumber, 1);

    master->handleMouseEvent(1, centreOf(1)[0], centreOf(1)[1]);
    // Polled at once to show that the release does not remove the picture by itself; the removal
    // waits on a timer.
    platform::pollTimers();
    EXPECT_EQ(master->ownedObjects().size(), 1u) << "still shown just after the release";
    // 600 ms leaves a margin of 100 over the delay. The poll that follows is what lets the expired
    // timer act.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    platform::pollTimers();
    EXPECT_TRUE(master->ownedObjects().empty()) << "gone 500 ms after the release";
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
}

TEST_F(DesktopConfig, equalDisplaysBothSelectedToggleByClicks)
{
    // With equal sizes several displays may be chosen together, so a click flips its own box and
    // leaves the other alone.
    open({"Display A", "Display B"}, {}, {0, 1});
    EXPECT_EQ(selection(), (std::vector<bool>{true, true}));
    click(centreOf(0));
    EXPECT_EQ(selection(), (std::vector<bool>{false, true})) << "a click deselects one";
    EXPECT_TRUE(master->ownedObjects().empty()) << "equal displays show no picture";
    click(centreOf(0));
    EXPECT_EQ(selection(), (std::vector<bool>{true, true}));
}

TEST_F(DesktopConfig, applyStoresTheChoiceAndRestartsTheViewerOnIt)
{
    struct Case {
        const char* what;
        bool floating;
        std::vector<std::int32_t> selected;
        std::vector<std::string> posted;
        // The value expected after applying. The 7 set before each run is no display index here,
        // so a 7 afterwards means the field was left untouched.
        std::int32_t lastSelected;
    };
    const Case cases[] = {
        {"full screen on two displays", false, {0, 1}, {}, 7},
        {"a floating window on two", true, {0, 1}, {"restartViewer(-1)", "calibrate()"}, -1},
        {"display 1 alone", false, {1}, {"restartViewer(1)", "calibrate()"}, 1},
    };
    for (const Case& c : cases) {
        open({"Display A", "Display B"}, {}, {0});
        dialog()->selectDisplays(c.selected);
        viewer->config.floating = c.floating;
        viewer->config.lastSelectedDisplayIndex = 7;
        // Drains whatever opening and selecting queued, so that the next runActions() reports the
        // save's own actions.
        runActions();
        viewer->topLevelActions("saveDesktopConfig", {});
        EXPECT_EQ(runActions(), c.posted) << c.what;
        EXPECT_EQ(viewer->config.displays, c.selected) << c.what;
        EXPECT_EQ(viewer->config.lastSelectedDisplayIndex, c.lastSelected) << c.what;
        EXPECT_FALSE(dialog()) << c.what << ": closed";
        for (const char* id : {"desktopConfigLowBorder", "desktopConfigCancel", "desktopConfigSave"})
            EXPECT_FALSE(top()->getObject(id)) << c.what << " " << id;
    }
}

TEST_F(DesktopConfig, applyWithNoDisplaySelectedKeepsTheListAndSaysSo)
{
    open({"Display A", "Display B"}, {}, {1});
    EXPECT_TRUE(top()->getObject("desktopConfigSave")->isVisible());
    // Empties the selection in the dialog while the config still holds display 1, so a write of
    // the empty choice would show.
    dialog()->selectDisplays({});
    ui().applyDesktopConfig();
    EXPECT_EQ(viewer->config.displays, (std::vector<std::int32_t>{1})) << "never an empty list";
    EXPECT_TRUE(runActions().empty()) << "no restart";
    EXPECT_TRUE(dialog()) << "the dialog stays for a choice";
    EXPECT_TRUE(group("desktopConfigAlert")) << "and says why";
}

TEST_F(DesktopConfig, aToggleMarksTheDisplayUnmanagedUntilCancel)
{
    viewer->config.unmanagedDisplays = {"Display C"};
    open({"Display A", "Display B"}, {}, {0});
    const auto toggle = std::dynamic_pointer_cast<qvlUIObjectButton>(dialog()->boxes[1]->toggle);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isSelected()) << "managed";
    // The number is the box's index, counted from 0, and the same index comes back as the action's
    // argument.
    EXPECT_EQ(toggle->mId, "calibrationToggle1");

    // The toggle sits at the box's corner (5, 3) and is 36 x 32; drawn once,
    // its picture is laid out.
    GLTarget target(kW, kH);
    ASSERT_TRUE(target.ready());
    uiLayer()->draw();
    const qvlRect d = dialog()->getBounds(false);
    const DesktopBoxRect& b = dialog()->boxes[1]->box;
    // 16 in from the toggle's corner both ways, which is well inside its 36 x 32.
    click({int(d.left) + b.x + 5 + 16, int(d.top) + b.y + 3 + 16});
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false})) << "the toggle's click picks no box";
    const std::vector<std::string> actions = runActions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "setManageDisplayToggle(1)"), actions.end());
    // The action is handed to the viewer directly, with the index as text, as the posted string
    // spells it.
    viewer->topLevelActions("setManageDisplayToggle", {"1"});
    // The list holds names, not indices. The new name goes at the end, and Display C stays
    // although it is not among the open displays.
    EXPECT_EQ(viewer->config.unmanagedDisplays, (std::vector<std::string>{"Display C", "Display B"}));
    const auto label = toggle->getObjectById("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getText(), "Unmanaged");

    viewer->topLevelActions("cancelDesktopConfig", {});
    EXPECT_EQ(viewer->config.unmanagedDisplays, (std::vector<std::string>{"Display C"}))
        << "as it was at opening";
    EXPECT_FALSE(dialog());
}

TEST_F(DesktopConfig, anUnmanagedDisplayOpensWithItsToggleOff)
{
    viewer->config.unmanagedDisplays = {"Display A"};
    open({"Display A", "Display B"}, {}, {0});
    const auto first = std::dynamic_pointer_cast<qvlUIObjectButton>(dialog()->boxes[0]->toggle);
    const auto second = std::dynamic_pointer_cast<qvlUIObjectButton>(dialog()->boxes[1]->toggle);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(first->getObjectById("label")->getText(), "Unmanaged");
    EXPECT_TRUE(second->isSelected());
    // Made managed again, the name leaves the list.
    first->setSelected(true);
    // Applies the toggle's present state to the config, so the toggle has to be set before this
    // call.
    ui().desktopConfigDisplayState(0);
    EXPECT_TRUE(viewer->config.unmanagedDisplays.empty());
    EXPECT_EQ(first->getObjectById("label")->getText(), "");
}

TEST_F(DesktopConfig, theBoxesAreDrawnRedWhenChosenGreyOtherwiseWithTheirNumbers)
{
    GLTarget target(kW, kH, {0, 0, 64 / 255.0f, 1});
    ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
    // Index 5 matches neither of the two displays, so the dialog opens with no box chosen.
    open({"Display A", "Display B"}, {{1920, 1080}, {1280, 1024}}, {5});
    // Draws eight times and reads back the last frame; each draw starts from a cleared target, so
    // no earlier frame shows through.
    const auto frame = [&] {
        for (int i = 0; i < 8; ++i) {
            target.clear();
            uiLayer()->draw();
        }
        return target.pixels();
    };
    // Four bytes a pixel, rows of kW pixels: (2, 1) starts at byte (800 + 2) * 4 = 3208. Alpha is
    // dropped.
    const auto at = [](const std::vector<std::uint8_t>& f, int x, int y) {
        const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
        return std::array<int, 3>{f[i], f[i + 1], f[i + 2]};
    };
    std::vector<std::uint8_t> f = frame();
    EXPECT_FALSE(top()->getObject("desktopConfigSave")->isVisible()) << "APPLY hidden: nothing selected";

    click(centreOf(1));
    f = frame();
    target.savePng(screenshotPath("calibration-desktop-config.png"));
    EXPECT_TRUE(top()->getObject("desktopConfigSave")->isVisible());
    const qvlRect d = dialog()->getBounds(false);
    // Each channel may be off by up to 7, so 178 accepts 171 to 185.
    const auto near = [](std::array<int, 3> c, std::array<int, 3> want) {
        return std::abs(c[0] - want[0]) < 8 && std::abs(c[1] - want[1]) < 8 && std::abs(c[2] - want[2]) < 8;
    };
    // Inside each box, away from its toggle and its number.
    for (std::size_t i = 0; i < 2; ++i) {
        const DesktopBoxRect& b = dialog()->boxes[i]->box;
        const std::array<int, 3> c = at(f, int(d.left) + b.x + b.width - 6, int(d.top) + b.y + b.height - 6);
        EXPECT_TRUE(near(c, i == 1 ? std::array<int, 3>{178, 0, 0} : std::array<int, 3>{178, 178, 178}))
            << "box " << i << ": " << c[0] << "," << c[1] << "," << c[2];
        // The number, white, right of the centre's left by 15 and below its top by 15.
        const auto [cx, cy] = centreOf(i);
        // Counts near-white pixels in a window 25 wide and 35 high around the digit. The threshold
        // is low because the strokes fill a small part of it.
        int white = 0;
        for (int y = cy - 15; y < cy + 20; ++y)
            for (int x = cx - 15; x < cx + 10; ++x)
                white += near(at(f, x, y), {255, 255, 255}) ? 1 : 0;
        EXPECT_GT(white, 15) << "the number of box " << i;
    }
}
