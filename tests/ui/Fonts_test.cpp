// The font cache on Debian's DejaVu faces, and text drawn by a layer.
// The cache is process-wide and never forgets: each test asks for sizes of
// its own.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <thread>

#include "UITestSupport.h"
#include "foundation/Folders.h"
#include "shell/ViewerInstance.h"
#include "support/TempRoot.h"
#include "ui/layers/Layer.h"
#include "ui/text/Fonts.h"

using namespace orvane;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

struct Fonts : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kDejaVu + "DejaVuSans.ttf")) << "fonts-dejavu-core is missing: run scripts/setup";
        viewerModeSwitches().viewerModeFlag = true;
    }
    void TearDown() override
    {
        viewerModeSwitches().viewerModeFlag = false;
        useBoldFontAsNormal(false);
        setSystemFontFolder(kDejaVu);
        setViewerResourcesFolder("");
    }
};

/// A layer that draws one text, for frames of the master.
class TextLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;
    void draw() override { drawText(x, y, text, {1, 0, 0, 1}, size); }
    int x = 10, y = 10, size = 12;
    std::string text = "H";
};

std::string fontLog() { return test::readFile(getLogFolder() + "font.log"); }

} // namespace

TEST_F(Fonts, dejaVuSansTwelveHasTheMetricsLayoutsWereMadeFor)
{
    qvlFont* font = getCachedFontRecord(12, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->path, kDejaVu + "DejaVuSans.ttf");
    // FTGL 2.4 sets the first face size at 72 dpi: a 120-dpi face would
    // have ascender 19.
    EXPECT_FLOAT_EQ(font->ascender(), 12.0f);
    EXPECT_FLOAT_EQ(font->descender(), -3.0f);
    EXPECT_NEAR(font->advance("Ag"), 15.83, 0.005);
    EXPECT_EQ(getCachedFontRecord(12, true, false)->path, kDejaVu + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(getCachedFontRecord(12, true, true), getCachedFontRecord(12, false, true));
    EXPECT_TRUE(fontLog().find("FONT LOAD:" + kDejaVu + "DejaVuSans.ttf") != std::string::npos);
}

TEST_F(Fonts, recordsByKeyAndTheLineHeight)
{
    qvlFont* unicode = getCachedFontRecord(13, false, true);
    EXPECT_EQ(getCachedFontRecord(13, true, true), unicode) << "the Unicode face has one weight";
    EXPECT_FALSE(unicode->bold);
    qvlFont* regular = getCachedFontRecord(13, false, false);
    qvlFont* bold = getCachedFontRecord(13, true, false);
    EXPECT_NE(regular, bold);
    EXPECT_NE(regular, unicode);
    EXPECT_EQ(findCachedFont(13, true, false), bold);
    EXPECT_EQ(findCachedFont(99, false, false), nullptr) << "finding never makes";

    ASSERT_NE(getCachedFont(14, false, false), nullptr);
    EXPECT_EQ(currentFont()->size, 14);
    EXPECT_EQ(currentLineHeight(), 17);
    int otherThreadsHeight = 0;
    std::thread([&] { otherThreadsHeight = currentLineHeight(); }).join();
    EXPECT_EQ(otherThreadsHeight, 14) << "the current font is the calling thread's";
}

TEST_F(Fonts, whichFileServes)
{
    viewerModeSwitches().viewerModeFlag = false;
    qvlFont* regular = getCachedFontRecord(21, false, false);
    qvlFont* bold = getCachedFontRecord(21, true, false);
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular, bold) << "no viewer started: both are the Unicode file, in two records";
    EXPECT_EQ(regular->path, bold->path);
    viewerModeSwitches().viewerModeFlag = true;

    useBoldFontAsNormal(true);
    EXPECT_EQ(getCachedFontRecord(22, false, false)->path, kDejaVu + "DejaVuSans-Bold.ttf");
    useBoldFontAsNormal(false);

    // arial.ttf nowhere: the resources' "Arial Unicode.ttf" under the regular key.
    const std::filesystem::path resources = test::freshDir("resources");
    std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", resources / "Arial Unicode.ttf");
    setViewerResourcesFolder(resources.string());
    setSystemFontFolder(test::freshDir("no-fonts").string());
    qvlFont* fallback = getCachedFontRecord(23, false, false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->path, (resources / "Arial Unicode.ttf").string());
    EXPECT_FALSE(fallback->unicode);
    EXPECT_EQ(findFontFile("arial.TTF"), "") << "no such file anywhere";
    std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", resources / "Arial.ttf");
    EXPECT_EQ(findFontFile("arial.ttf"), (resources / "Arial.ttf").string()) << "names written for Windows match any case";
}

TEST_F(Fonts, aFontThatDoesNotLoadIsReportedAndTriedAgain)
{
    test::DebugCapture log;
    setSystemFontFolder(test::freshDir("empty-fonts").string());
    EXPECT_EQ(getCachedFont(24, false, false), nullptr);
    EXPECT_EQ(currentFont(), nullptr);
    EXPECT_EQ(getCachedFontRecord(24, false, false), nullptr);
    EXPECT_EQ(log.count("Adding font for size=24, bold=0\n"), 2) << "a failure is not remembered";
    EXPECT_EQ(log.count("! Failed adding font for size=24, bold=0\n"), 2);
    EXPECT_TRUE(fontLog().find("*******************Failed to open font \n") != std::string::npos);
    setSystemFontFolder(kDejaVu);
    EXPECT_EQ(getCachedFontRecord(0, false, false), nullptr) << "a size FTGL cannot set";
    EXPECT_NE(getCachedFontRecord(24, false, false), nullptr);
    EXPECT_TRUE(log.has("*******************Selected font " + kDejaVu + "DejaVuSans.ttf\n"));
}

TEST_F(Fonts, threadsAskingAtOnceShareOneRecord)
{
    std::vector<qvlFont*> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = getCachedFontRecord(25, false, false); });
    for (std::thread& t : threads) t.join();
    for (qvlFont* font : got) EXPECT_EQ(font, got[0]);
    ASSERT_NE(got[0], nullptr);
}

TEST_F(Fonts, layersPreloadAndDrawText)
{
    test::GLTarget target(80, 40);
    ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
    test::MasterFixture view(80, 40);
    auto layer = std::make_shared<TextLayer>(view.master);
    layer->preloadFonts("unused", 26);
    EXPECT_TRUE(findCachedFont(26, false, false) && findCachedFont(26, true, false) && findCachedFont(26, false, true));

    layer->drawText(10, 10, "H", {1, 0, 0, 1}, 12);
    const auto box = target.inkBox();
    EXPECT_EQ(box[2] - box[0], 9) << "a capital H of DejaVu Sans 12 at 72 dpi";
    EXPECT_NEAR(box[0], 10 + (12 - 9), 1) << "y is the top of the line: the ascender above the cap height";
    EXPECT_NEAR(box[1], 11, 1);
    int red = 0, other = 0;
    for (int y = box[0]; y < box[2]; ++y)
        for (int x = box[1]; x < box[3]; ++x) {
            const auto p = target.pixel(x, y);
            red += p[0] >= 200 && p[1] == 0; // stems are not fully covered at 12 points
            other += p[1] > 8;
        }
    EXPECT_GT(red, 10) << "drawn in the given colour";
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(target.savePng(test::screenshotPath("ui_text.png")));

    // Off-screen the layer is flipped: the same text comes out mirrored top
    // to bottom, from the same line position downwards.
    target.clear();
    layer->text = "L";
    view.master->addLayer(layer);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    qvlLayerMaster::renderLayersForView(view.view, false, 0, 0, 80, 40, false, 0, 0, 0, 0, 1, 72, identity);
    const auto upright = target.inkBox();
    const auto barRow = [&](const std::array<int, 4>& b) {
        int best = b[0], most = -1;
        for (int y = b[0]; y < b[2]; ++y) {
            int ink = 0;
            for (int x = b[1]; x < b[3]; ++x) ink += target.pixel(x, y)[0] > 128;
            if (ink > most) most = ink, best = y;
        }
        return best;
    };
    const int uprightBar = barRow(upright);
    EXPECT_EQ(uprightBar, upright[2] - 1) << "L's bar at the bottom";
    target.clear();
    qvlLayerMaster::renderLayersForView(view.view, true, 0, 0, 80, 40, false, 0, 0, 0, 0, 1, 72, identity);
    const auto flipped = target.inkBox();
    EXPECT_EQ(flipped[2] - flipped[0], upright[2] - upright[0]);
    EXPECT_EQ(barRow(flipped), flipped[0]) << "the bar on top";
}
