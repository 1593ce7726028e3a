// The information panel's process combo drawn for real on Mesa's software
// rasteriser at the UI scale of a 72 dpi screen (0.72), its list open: every
// row shows its text, the untagged ones ("(Default)", "Edit Process...",
// "New Process...") too, whose labels start on their texture's left edge.
#include <gtest/gtest.h>

#include "ChannelsFixture.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListItem.h"
#include "ui/objects/UIScale.h"

namespace orvane {
namespace {

constexpr int kW = 800, kH = 600;

struct ProcessComboDrawing : testing::Test, test::ChannelsFixture {
    ProcessComboDrawing() : target(kW, kH, {0, 0, 0, 1}) {}
    void SetUp() override
    {
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running on a display of its own?";
        ui::setHighDPIMode(true);
        ASSERT_NEAR(ui::uiScale(), 0.72f, 0.001f) << "the screen's 72 dpi";
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        addStored(test::processOf("Demo Flexo"));
        image = addImage(21, {"Cyan", "Magenta", "Yellow", "Black"}, true, "Demo Flexo");
        select(image);
        buildInfoPanel();
        draw();
    }
    void TearDown() override { ui::setHighDPIMode(false); }
    void draw()
    {
        for (int frame = 0; frame < 8; ++frame) {
            target.clear();
            uiLayer()->draw();
        }
    }
    /// Light pixels (the white label) of the frame inside the rectangle.
    static int lightPixels(const std::vector<std::uint8_t>& rgba, const qvlRect& r)
    {
        int n = 0;
        for (int y = int(r.top) + 1; y < int(r.bottom) - 1; ++y)
            for (int x = int(r.left) + 1; x < int(r.right) - 1; ++x) {
                const std::uint8_t* p = &rgba[(std::size_t(y) * kW + std::size_t(x)) * 4];
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    }
    test::GLTarget target;
    std::shared_ptr<qvlImg> image;
};

TEST_F(ProcessComboDrawing, everyRowShowsItsText)
{
    const auto combo = parts.info->getInfoPanel()->printProcessesCombo();
    ASSERT_TRUE(combo);
    // Filled again once laid out, as the panel does on every change.
    editor().fillPrintProcessesCombo();
    draw();
    combo->openList();
    draw();
    target.savePng(test::screenshotPath("process-combo.png"));
    const std::vector<std::uint8_t> frame = target.pixels();

    std::vector<std::string> checked;
    for (const auto& row : combo->mRows) {
        const auto item = std::dynamic_pointer_cast<qvlUIObjectListItem>(row);
        if (!item || item->isSeparation() || item->getText().empty()) continue;
        checked.push_back(item->getText());
        // The selected row's blue shows its white text as well.
        EXPECT_GT(lightPixels(frame, item->getBounds()), 20) << "\"" << item->getText() << "\" is drawn";
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"Offset/Gravure (Default)", "Demo Flexo", "Edit Process...",
                                                 "New Process..."}));
}

} // namespace
} // namespace orvane
