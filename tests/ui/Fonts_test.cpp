// The font cache on Debian's Liberation Sans and DejaVu Sans faces, and text
// drawn by a layer.
// The cache is process-wide and never forgets: each test asks for sizes of
// its own.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include <barrier>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "UITestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "markup/MarkupWriter.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "support/TempRoot.h"
#include "ui/layers/Layer.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/text/TextLayout.h"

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
    const qvlFont* font = getCachedFontRecord(12, false, false);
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
    const qvlFont* unicode = getCachedFontRecord(13, false, true);
    EXPECT_EQ(getCachedFontRecord(13, true, true), unicode) << "the Unicode face has one weight";
    EXPECT_FALSE(unicode->bold);
    const qvlFont* regular = getCachedFontRecord(13, false, false);
    const qvlFont* bold = getCachedFontRecord(13, true, false);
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
    const qvlFont* regular = getCachedFontRecord(21, false, false);
    const qvlFont* bold = getCachedFontRecord(21, true, false);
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
    const qvlFont* fallback = getCachedFontRecord(23, false, false);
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
        const qvlFont* font = getCachedFontRecord(label.size, true, false); // text fields are bold unless told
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
    std::vector<const qvlFont*> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = getCachedFontRecord(25, false, false); });
    for (std::thread& t : threads) t.join();
    for (const qvlFont* font : got) EXPECT_EQ(font, got[0]);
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

TEST_F(Fonts, twoThreadsMeasuringAndDrawingNewGlyphsGetOneThreadsWidths)
{
    // FTGL loads a glyph into the font's one FreeType face the first time it
    // is measured or drawn, and a face is one thread's at a time. Two threads
    // on glyphs of one font that nobody had loaded yet crashed within a few
    // dozen rounds (heap corruption in FT_Load_Glyph under FTGL's Advance),
    // hung, or kept one glyph's metrics under another character for the rest
    // of the process. Each round both threads start together on code points
    // new to the font, one from the first and one from the last, so that
    // they load at once until they meet; on odd rounds one of them draws
    // while the other measures. Draws take the frame turn, as frames do.
    viewerModeSwitches().viewerModeFlag = false; // the plain key is DejaVu Sans: thousands of glyphs
    // A size no other test asks for. 60 rounds of 128 new code points at 60
    // pixels crashed or hung 26 of 30 runs on a machine at load 40 (80 rounds
    // take about a second, and the glyphs some 60 MB); at 31 pixels or with
    // 24 code points a round, glyphs load too fast for the threads to meet
    // often.
    constexpr int kSize = 60, kRounds = 80, kPerRound = 128;
    ASSERT_EQ(findCachedFont(kSize, false, false), nullptr) << "the glyphs must be new to the font";
    std::vector<std::string> texts[2] = {std::vector<std::string>(kRounds), std::vector<std::string>(kRounds)};
    for (int r = 0; r < kRounds; ++r)
        for (int i = 0; i < kPerRound; ++i) {
            // Between the new ones, characters every round measures again.
            texts[0][std::size_t(r)] += "Wa";
            appendUtf8(texts[0][std::size_t(r)], char32_t(0x100 + r * kPerRound + i));
            texts[1][std::size_t(r)] += "Wa";
            appendUtf8(texts[1][std::size_t(r)], char32_t(0x100 + r * kPerRound + kPerRound - 1 - i));
        }

    struct Seen {
        std::vector<std::string> truncated = std::vector<std::string>(kRounds), fitted = truncated;
        std::vector<float> widths = std::vector<float>(kRounds);
    };
    const auto measureAll = [&](const std::string& text, std::size_t r, Seen& out) {
        out.truncated[r] = truncateWideTextToWidth(kSize, text, "", "...", 300);
        std::string full;
        fitTextWithEllipsis(text, 360, kSize, false, false, full, out.fitted[r]);
        TextMeasure measure(getCachedFont(kSize, false, false));
        out.widths[r] = measure.advance(layoutCharacters(text));
    };
    ASSERT_NE(getCachedFontRecord(kSize, false, false), nullptr); // made before the threads meet on its glyphs
    test::MasterFixture views[2] = {test::MasterFixture(400, 80), test::MasterFixture(400, 80)};
    std::shared_ptr<TextLayer> layers[2] = {std::make_shared<TextLayer>(views[0].master),
                                            std::make_shared<TextLayer>(views[1].master)};
    Seen seen[2];
    std::atomic<int> drawn = 0;
    std::barrier roundStart(2);
    const auto work = [&](int which) {
        std::unique_ptr<platform::OffscreenGLContext> context;
        {
            platform::GLCurrentScope scope;
            context = platform::OffscreenGLContext::create();
        }
        for (std::size_t r = 0; r < std::size_t(kRounds); ++r) {
            const std::string& text = texts[which][r];
            const auto draw = [&] {
                platform::GLCurrentScope scope;
                if (!context || !context->makeCurrent()) return;
                layers[which]->drawText(0, 0, text, {1, 1, 1, 1}, kSize);
                ++drawn;
            };
            roundStart.arrive_and_wait();
            const bool drawFirst = which == 1 && r % 2 == 1;
            if (drawFirst) draw();
            measureAll(text, r, seen[which]);
            if (!drawFirst) draw();
        }
        platform::GLCurrentScope scope;
        context.reset();
    };
    // A hang is a failure too, and a quicker one than the test's timeout.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(doneLock);
        if (doneSignal.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) return;
        std::fprintf(stderr, "the two threads measuring and drawing text hang\n");
        std::abort();
    });
    std::thread other(work, 1);
    work(0);
    other.join();
    {
        std::lock_guard lock(doneLock);
        done = true;
        doneSignal.notify_one();
    }
    watchdog.join();
    EXPECT_EQ(drawn.load(), 2 * kRounds) << "every round drew on both threads";

    // One thread's answers: from the cache now that nobody else measures, and
    // from a face of the same file and size that no other thread touched.
    FTPixmapFont reference(getCachedFontRecord(kSize, false, false)->path.c_str());
    ASSERT_TRUE(reference.FaceSize(kSize, 120));
    reference.CharMap(ft_encoding_unicode);
    int mismatches = 0;
    for (int which = 0; which < 2; ++which) {
        Seen alone;
        for (std::size_t r = 0; r < std::size_t(kRounds) && mismatches < 10; ++r) {
            const std::string& text = texts[which][r];
            measureAll(text, r, alone);
            const float expected = reference.Advance(layoutCharacters(text).c_str());
            const auto check = [&](const Seen& got, const char* who) {
                if (got.widths[r] == expected && got.truncated[r] == alone.truncated[r] &&
                    got.fitted[r] == alone.fitted[r])
                    return;
                ++mismatches;
                ADD_FAILURE() << who << " " << which << ", round " << r << ": width " << got.widths[r] << " for "
                              << expected << ", cut to " << got.truncated[r].size() << " bytes for "
                              << alone.truncated[r].size() << ", fitted to " << got.fitted[r].size() << " for "
                              << alone.fitted[r].size();
            };
            check(alone, "the cache afterwards, text of thread");
            check(seen[which], "thread");
        }
    }
}
