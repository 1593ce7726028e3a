#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "support/PngFile.h"
#include "session/SessionState.h"
#include "ui/lists/ListView.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/profiles/ProfilesListWidget.h"
#include "foundation/Base64.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "markup/UIGroup.h"
#include "documents/ColorReadout.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "widgets/WidgetWindow.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct Rgb {
    int r, g, b;
};
Rgb rgbOf(std::uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

// The window's pixels as it shows them, and a PNG of them under the test's
// output folder (ORVANE_TEST_SHOTS, else the temporary root) to look at.
std::vector<std::uint32_t> windowPixels(platform::WindowHandle window, int width, int height, const std::string& shot)
{
    const std::vector<std::uint32_t> argb = platform::readPixels(window, 0, 0, width, height);
    if (argb.size() != std::size_t(width) * std::size_t(height)) return argb;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (std::uint32_t p : argb) {
        const Rgb c = rgbOf(p);
        rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
    }
    const char* folder = std::getenv("ORVANE_TEST_SHOTS");
    const std::filesystem::path base = folder ? folder : getTempFolder("shots");
    (void)writePng(base / shot, width, height, 3, rgb);
    return argb;
}

class WidgetDrawingTest : public WidgetFixture {
protected:
    // Shows the widget's window and paints it once it is on the screen.
    void paintShown(const FloatingWidgetRef& widget)
    {
        widget->showWindow(true);
        const platform::WindowHandle handle = widget->getWindow()->getWindowHandle();
        ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }));
        for (int i = 0; i < 3; ++i) mainThreadPass();
        widget->getWindow()->updateGL();
    }
};

} // namespace

TEST_F(WidgetDrawingTest, aWindowWithoutADrawHookClearsToItsGrey)
{
    const FloatingWidgetRef widget = createWidgetFromTable(recordingKinds(false), instance, "profiles", 400, 400);
    ASSERT_TRUE(widget && widget->getWindow());
    EXPECT_FLOAT_EQ(widget->getWindow()->getBackgroundGrey(), 0.7f);
    widget->getWindow()->overlayCallback = nullptr;
    paintShown(widget);
    const auto pixels = windowPixels(widget->getWindow()->getWindowHandle(), 550, 600, "grey-widget.png");
    ASSERT_EQ(pixels.size(), 550u * 600u) << "no X display: is the test running under its own Xvfb?";
    for (const auto& [x, y] : {std::pair{0, 0}, {549, 0}, {275, 300}, {0, 599}, {549, 599}}) {
        const Rgb c = rgbOf(pixels[std::size_t(y) * 550 + std::size_t(x)]);
        EXPECT_TRUE(c.r == 178 || c.r == 179) << x << "," << y << ": " << c.r;
        EXPECT_EQ(c.g, c.r);
        EXPECT_EQ(c.b, c.r);
    }
}

TEST_F(WidgetDrawingTest, theStripIsWhiteWithBlackTextAcrossItsMiddle)
{
    const FloatingWidgetRef strip = createWidgetOfKind(instance, "info", 600, 500);
    ASSERT_TRUE(strip && strip->getWindow());
    const platform::WindowHandle handle = strip->getWindow()->getWindowHandle();
    ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }))
        << "the strip shows itself once built";
    paintShown(strip);
    const auto pixels = windowPixels(handle, 250, 250, "info-widget.png");
    ASSERT_EQ(pixels.size(), 250u * 250u);
    int black = 0, white = 0, elsewhere = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x) {
            const Rgb c = rgbOf(pixels[std::size_t(y) * 250 + std::size_t(x)]);
            const bool dark = c.r < 80 && c.g < 80 && c.b < 80;
            if (dark && y >= 110 && y < 160) ++black;
            else if (dark) ++elsewhere;
            if (c.r == 255 && c.g == 255 && c.b == 255) ++white;
        }
    EXPECT_GT(black, 150) << "the text's pixels across the middle";
    EXPECT_EQ(elsewhere, 0) << "nothing dark above or below the line";
    EXPECT_GT(white, 250 * 250 * 8 / 10) << "a white strip";
}

namespace {

// A profiles widget that has its records at once and builds its UI when made.
class ShownProfilesWidget : public profilesListWidget {
public:
    explicit ShownProfilesWidget(std::shared_ptr<qvlViewerInstance> instance) : profilesListWidget(std::move(instance))
    {
        startAsyncChain = false;
        ProofProfile cmyk, theirs, shared;
        cmyk.ProfileID = 3;
        cmyk.Name = "Press CMYK";
        cmyk.Fingerprint = std::string(32, '1');
        cmyk.companies = {12};
        theirs.ProfileID = 4;
        theirs.Name = "Not For Us";
        theirs.Fingerprint = std::string(32, '2');
        theirs.companies = {5};
        shared.ProfileID = 5;
        shared.Name = "Shared sRGB";
        shared.Fingerprint = std::string(32, '3');
        shared.companies = {0};
        getServerPrefs().defaultProfileFingerprint = cmyk.Fingerprint;
        setProfiles({cmyk, theirs, shared});
        selectedCompanyId = 12;
        serverAdminMode = true;
    }
};

} // namespace

TEST_F(WidgetDrawingTest, profileRowsShowTheirMarksAndDimWhatTheCompanyCannotUse)
{
    forgetDefaultServerPrefs();
    setIsServerAdministrator(true);
    std::vector<widgetKindRow> table = {{"profiles", "profiles", "Profiles List", 550, 600,
                                         [](const std::shared_ptr<qvlViewerInstance>& viewer) -> FloatingWidgetRef {
                                             return std::make_shared<ShownProfilesWidget>(viewer);
                                         }}};
    const auto widget = std::dynamic_pointer_cast<profilesListWidget>(createWidgetFromTable(table, instance, "profiles", 400, 400));
    ASSERT_TRUE(widget && widget->profileList());
    widget->changedCompanySelection(12);
    paintShown(widget);
    const auto pixels = windowPixels(widget->getWindow()->getWindowHandle(), 550, 600, "profiles-widget.png");
    ASSERT_EQ(pixels.size(), 550u * 600u);
    forgetDefaultServerPrefs();
    setIsServerAdministrator(false);
    auto at = [&](int x, int y) { return rgbOf(pixels[std::size_t(y) * 550 + std::size_t(x)]); };
    // The brightest text pixel and the coloured ones of a row's band.
    struct Band {
        int brightest = 0, cyan = 0, light = 0;
    };
    const auto rows = widget->profileList()->mRows;
    ASSERT_EQ(rows.size(), 5u);
    auto band = [&](int row, int fromX, int toX) {
        Band b;
        const qvlRect box = rows[std::size_t(row)]->getBounds();
        const int top = int(box.top) + 3, bottom = int(box.bottom) - 3;
        for (int y = top; y < bottom; ++y)
            for (int x = fromX; x < toX; ++x) {
                const Rgb c = at(x, y);
                b.brightest = std::max({b.brightest, c.r, c.g, c.b});
                if (c.g > 150 && c.b > 150 && c.r < 110) ++b.cyan;
                if (c.r > 190 && c.g > 190 && c.b > 190) ++b.light;
            }
        return b;
    };
    EXPECT_GE(band(0, 30, 250).brightest, 230) << "the company's own profile in full white";
    const Band dimmed = band(1, 30, 250);
    EXPECT_GE(dimmed.brightest, 120) << "another company's profile is still written";
    EXPECT_LE(dimmed.brightest, 170) << "but dimmed to 0.6";
    EXPECT_GE(band(2, 30, 250).brightest, 230) << "a shared profile in full white";
    EXPECT_GT(band(0, 550 - 15 - 84, 550 - 15 - 20).cyan, 3) << "the CMYK mark's cyan C";
    EXPECT_GT(band(2, 550 - 15 - 36, 550 - 15 - 20).light, 10) << "the padlock";
    EXPECT_EQ(band(1, 550 - 15 - 140, 550 - 20).cyan, 0) << "no mark on a plain row";
}

namespace {

// A colours widget with a loaded company-less library, built when made.
class ShownColoursWidget : public colorsListWidget {
public:
    explicit ShownColoursWidget(std::shared_ptr<qvlViewerInstance> instance) : colorsListWidget(std::move(instance))
    {
        startAsyncChain = false;
        selectedCompanyId = 0;
        setLibraryData({{"Brand Colors__colorLib",
                         base64Encode("<list><p n='Orange' c='16744448'/><p n='Violet' c='7549600'/></list>")}});
    }
};

// The page's colours widget of the kind table, opened at (430, 360).
std::shared_ptr<colorsListWidget> shownColours(const std::shared_ptr<qvlViewerInstance>& instance)
{
    std::vector<widgetKindRow> table = {{"colorsOnly", "colors", "Colors List", 850, 700,
                                         [](const std::shared_ptr<qvlViewerInstance>& viewer) -> FloatingWidgetRef {
                                             return std::make_shared<ShownColoursWidget>(viewer);
                                         }}};
    return std::dynamic_pointer_cast<colorsListWidget>(createWidgetFromTable(table, instance, "colorsOnly", 430, 360));
}

} // namespace

TEST_F(WidgetDrawingTest, theColoursWidgetDrawsItsCombosSwatchesAndBar)
{
    const auto widget = shownColours(instance);
    ASSERT_TRUE(widget && widget->getRootGroup());
    paintShown(widget);
    const int W = int(widget->getWindow()->viewWidth), H = int(widget->getWindow()->viewHeight);
    ASSERT_GT(W, 300);
    const auto pixels = windowPixels(widget->getWindow()->getWindowHandle(), W, H, "colours-widget.png");
    ASSERT_EQ(pixels.size(), std::size_t(W) * std::size_t(H));
    // Markup units to pixels: the window is the record's 850 x 700, scaled.
    const double k = W / 850.0;
    auto count = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = int(y0 * k); y < std::min(H, int(y1 * k)); ++y)
            for (int x = int(x0 * k); x < std::min(W, int(x1 * k)); ++x)
                if (test(rgbOf(pixels[std::size_t(y) * std::size_t(W) + std::size_t(x)]))) ++n;
        return n;
    };
    const auto bright = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    // The libraries combo's label (x 50%+5, y 40) names the library in white.
    EXPECT_GT(count(430, 42, 830, 58, bright), 20) << "libraries combo";
    // The rows' swatches: Orange and Violet.
    EXPECT_GT(count(15, 70, 200, 140, [](const Rgb& c) { return c.r > 220 && c.g > 100 && c.g < 160 && c.b < 40; }), 50)
        << "orange swatch";
    EXPECT_GT(count(15, 70, 200, 160, [](const Rgb& c) { return c.r > 90 && c.b > 130 && c.g < 90; }), 50)
        << "violet swatch";
    // The bar's CLOSE in white at its right end.
    EXPECT_GT(count(850 - 130, 700 - 26, 850 - 30, 700, bright), 10) << "the bar's button";
}

// The colours widget's patch painted from a Lab value through display 0's
// profile (Debian's sRGB here) reads back from the window's next frame
// within one CIEDE2000 unit, and MEASURE shows that reading beside it.
TEST_F(WidgetDrawingTest, aPatchPaintedFromLabReadsBackWithinOneDeltaE)
{
    const DisplayProfileServices saved = displayProfileServices();
    DisplayProfileServices srgb = saved;
    srgb.systemProfilePath = [](int, std::string& path) {
        path = "/usr/share/color/icc/colord/sRGB.icc";
        return 0;
    };
    setDisplayProfileServices(srgb);
    struct Restore {
        const DisplayProfileServices& saved;
        ~Restore()
        {
            freeOpenProfileTransform();
            setDisplayProfileServices(saved);
        }
    } restore{saved};

    const auto widget = shownColours(instance);
    ASSERT_TRUE(widget && widget->getRootGroup());
    paintShown(widget);
    float red = 0, green = 0, blue = 0;
    ASSERT_TRUE(computeDisplayColor(50, 0, 0, red, green, blue)) << "display 0 has its look-up from its profile";
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(widget->getRootGroup()->getObject("Lab"));
    ASSERT_TRUE(box && box->getObjectById("LabText"));
    qvlColorReadout& readout = widget->getWindow()->readout;
    struct Case {
        float L, a, b;
    };
    for (const Case& c : {Case{60, 20, -10}, Case{85, -5, 40}, Case{35, 12, 25}, Case{50, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.L) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        {
            myMutexLock hold(readout.lock);
            readout.labValues.clear();
            readout.texts.clear();
        }
        ASSERT_TRUE(widget->fillPatch(c.L, c.a, c.b));
        // Nothing read yet: MEASURE queues the reading, the next frame takes
        // it and posts the measure that shows it.
        ASSERT_TRUE(widget->handleAction("measureColor", {}));
        ASSERT_EQ(readout.points.size(), 1u);
        widget->getWindow()->updateGL();
        ASSERT_EQ(readout.labValues.size(), 1u);
        const std::array<float, 3> read = readout.labValues[0];
        EXPECT_LT(deltaE2000(read[0], read[1], read[2], c.L, c.a, c.b), 1.0f)
            << "read back " << read[0] << " " << read[1] << " " << read[2];
        mainThreadPass();
        EXPECT_EQ(box->getObjectById("LabText")->getText(), readout.texts[0]);
    }
    const int W = int(widget->getWindow()->viewWidth), H = int(widget->getWindow()->viewHeight);
    widget->getWindow()->updateGL();
    (void)windowPixels(widget->getWindow()->getWindowHandle(), W, H, "colour-patch.png");
}
