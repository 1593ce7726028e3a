// The font cache on Debian's Liberation Sans and DejaVu Sans faces, and text
// drawn by a layer.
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
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

struct Fonts : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kDejaVu + "DejaVuSans.ttf")) << "fonts-dejavu-core is missing: run scripts/setup";
        ASSERT_TRUE(std::filesystem::exists(kLiberation + "LiberationSans-Regular.ttf"))
            << "fonts-liberation2 is missing: run scripts/setup";
        viewerModeSwitches().viewerModeFlag = true;
    }
    void TearDown() override
    {
        viewerModeSwitches().viewerModeFlag = false;
        useBoldFontAsNormal(false);
        setSystemFontFolder("");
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

TEST_F(Fonts, liberationSansTwelveHasTheMetricsLayoutsWereMadeFor)
{
    qvlFont* font = getCachedFontRecord(12, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->path, kLiberation + "LiberationSans-Regular.ttf");
    // FTGL 2.4 sets the first face size at 72 dpi: a 120-dpi face would
    // have ascender 19.
    EXPECT_FLOAT_EQ(font->ascender(), 11.0f);
    EXPECT_FLOAT_EQ(font->descender(), -3.0f);
    EXPECT_NEAR(font->advance("Ag"), 14.67, 0.005);
    EXPECT_EQ(getCachedFontRecord(12, true, false)->path, kLiberation + "LiberationSans-Bold.ttf");
    EXPECT_EQ(getCachedFontRecord(12, true, true), getCachedFontRecord(12, false, true));
    EXPECT_EQ(getCachedFontRecord(12, false, true)->path, kDejaVu + "DejaVuSans.ttf") << "for its coverage";
    EXPECT_TRUE(fontLog().find("FONT LOAD:" + kLiberation + "LiberationSans-Regular.ttf") != std::string::npos);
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
    EXPECT_EQ(getCachedFontRecord(22, false, false)->path, kLiberation + "LiberationSans-Bold.ttf");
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

    // A folder of the test's own holds the system faces under Debian's file names.
    setViewerResourcesFolder("");
    const std::filesystem::path own = test::freshDir("own-fonts");
    std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", own / "LiberationSans-Bold.ttf");
    setSystemFontFolder(own.string());
    EXPECT_EQ(findFontFile("arialbd.ttf"), (own / "LiberationSans-Bold.ttf").string());
    EXPECT_EQ(findFontFile("arial.ttf"), "");
    EXPECT_EQ(findFontFile("Arial Unicode.ttf"), "");
    setSystemFontFolder("");
    EXPECT_EQ(findFontFile("arialbd.ttf"), kLiberation + "LiberationSans-Bold.ttf") << "Debian's folders again";
    EXPECT_EQ(findFontFile("Arial Unicode.ttf"), kDejaVu + "DejaVuSans.ttf");
}

TEST_F(Fonts, rightAlignedLabelsFitTheBoxesLaidOutForThem)
{
    // The boxes were made for Arial's widths: in a wider face (DejaVu Sans)
    // these labels ran over their box's left edge and lost their first letters.
    struct Label {
        const char* text;
        int size;
        float box;
    };
    const Label labels[] = {
        {"Shape Color:", 12, 83},        // the notes panel's header
        {"Color Temperature:", 11, 120}, // the calibration dialog
        {"Calibration Sensor: ", 11, 120},
    };
    for (const Label& label : labels) {
        qvlFont* font = getCachedFontRecord(label.size, true, false); // text fields are bold unless told
        ASSERT_NE(font, nullptr);
        EXPECT_LE(font->advance(label.text), label.box) << label.text;
    }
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
    setSystemFontFolder("");
    EXPECT_EQ(getCachedFontRecord(0, false, false), nullptr) << "a size FTGL cannot set";
    EXPECT_NE(getCachedFontRecord(24, false, false), nullptr);
    EXPECT_TRUE(log.has("*******************Selected font " + kLiberation + "LiberationSans-Regular.ttf\n"));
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
    EXPECT_EQ(box[2] - box[0], 9) << "a capital H of Liberation Sans 12 at 72 dpi";
    EXPECT_NEAR(box[0], 10 + (11 - 9), 1) << "y is the top of the line: the ascender above the cap height";
    EXPECT_NEAR(box[1], 11, 1);
    int red = 0, other = 0;
    for (int y = box[0]; y < box[2]; ++y)
        for (int x = box[1]; x < box[3]; ++x) {
            const auto p = target.pixel(x, y);
            red += p[0] >= 200 && p[1] == 0; // the left stem and the bar: the right stem is not fully covered
            other += p[1] > 8;
        }
    EXPECT_GE(red, 10) << "drawn in the given colour";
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
