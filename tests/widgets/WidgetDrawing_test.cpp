/*
 * Opens floating widgets, draws them in real windows and checks the pixels read back and the state
 * a frame leaves behind. The Shown classes switch off startAsyncChain and set their own starting
 * data, so that a test need not wait for a page. A wheel pick reaches its host in two steps:
 * setWhitePoint, a press or an action changes the wheel, then the next draw writes the picked cell
 * into the host's Lab record. Display profiles, the UI scale and the download callback are shared
 * by the process, so guard objects put them back, also after a failed ASSERT.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "documents/DownloadQueue.h"
#include "shell/PageChannel.h"
#include "shell/ViewerExports.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/UIScale.h"
#include "widgets/WhitePointWheel.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Channels are ints rather than bytes, so that a helper can return -1 in each for a point outside
// the window and the difference of two channels can be negative.
struct Rgb {
    int r, g, b;
};
// The top byte, alpha, is dropped: 0xFFB2B2B2 gives 178, 178, 178. Shifts bind tighter than the
// masks, so each channel is moved down before it is cut to 8 bits.
Rgb rgbOf(std::uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

// The window's pixels as it shows them, and a PNG of them under the test's
// output folder (ORVANE_TEST_SHOTS, else the temporary root) to look at.
std::vector<std::uint32_t> windowPixels(platform::WindowHandle window, int width, int height, const std::string& shot)
{
    const std::vector<std::uint32_t> argb = platform::readPixels(window, 0, 0, width, height);
    // A read of the wrong size goes back as it came and no PNG is written. Callers therefore
    // compare the size with width times height before they index into the result.
    if (argb.size() != std::size_t(width) * std::size_t(height)) return argb;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (std::uint32_t p : argb) {
        const Rgb c = rgbOf(p);
        rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
    }
    // A variable that is set but empty still counts as a folder: base is then an empty path and
    // the shot's name is relative to the working directory. The result of writing the PNG is
    // dropped, because the picture is for people to look at and decides no test.
    const char* folder = std::getenv("ORVANE_TEST_SHOTS");
    const std::filesystem::path base = folder ? folder : getTempFolder("shots");
    (void)writePng(base / shot, width, height, 3, rgb);
    return argb;
}

// Adds to WidgetFixture the way from a built widget to a drawn window. The tests read pixels after
// paintShown, since a window that is not on the screen yet has no frame to compare.
class WidgetDrawingTest : public WidgetFixture {
protected:
    // Shows the widget's window and paints it once it is on the screen.
    void paintShown(const FloatingWidgetRef& widget)
    {
        widget->showWindow(true);
        const platform::WindowHandle handle = widget->getWindow()->getWindowHandle();
        // The main thread's passes run while polling, because the window can come up through work
        // queued there. ASSERT_TRUE inside a helper leaves just the helper, so after a timeout the
        // calling test goes on and its own checks have to notice.
        ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }));
        // The passes let work queued by showing the window run first; the draw after them then
        // holds its results, and that is the frame the caller reads.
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
    // With the hook gone nothing is drawn over the cleared background, so each sampled pixel shows
    // the clear colour itself. It has to go before paintShown draws the frame that is read.
    widget->getWindow()->overlayCallback = nullptr;
    paintShown(widget);
    const auto pixels = windowPixels(widget->getWindow()->getWindowHandle(), 550, 600, "grey-widget.png");
    ASSERT_EQ(pixels.size(), 550u * 600u) << "no X display: is the test running under its own Xvfb?";
    // The four corners and the centre. The last point, (549, 599), has index 599 * 550 + 549 =
    // 329999, the last of the 330000 pixels. The first entry spells out std::pair to give the
    // braced list its element type.
    for (const auto& [x, y] : {std::pair{0, 0}, {549, 0}, {275, 300}, {0, 599}, {549, 599}}) {
        const Rgb c = rgbOf(pixels[std::size_t(y) * 550 + std::size_t(x)]);
        // 0.7 * 255 is 178.5, so a driver may round to either neighbour; the other two channels
        // must then match the red one exactly.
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
    // This wait comes before paintShown, which calls showWindow itself and would hide a strip that
    // fails to come up on its own.
    ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }))
        << "the strip shows itself once built";
    paintShown(strip);
    const auto pixels = windowPixels(handle, 250, 250, "info-widget.png");
    ASSERT_EQ(pixels.size(), 250u * 250u);
    int black = 0, white = 0, elsewhere = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x) {
            const Rgb c = rgbOf(pixels[std::size_t(y) * 250 + std::size_t(x)]);
            // Dark means all three channels below 80, white means exactly 255 in each. The blended
            // edge pixels of the letters mostly fall between and count as neither, so the limits
            // below do not depend on the font's smoothing.
            const bool dark = c.r < 80 && c.g < 80 && c.b < 80;
            // The text line may take the 50 rows from 110 to 159, centred close to the strip's
            // middle at 125. A dark pixel outside them is counted apart and has to stay at zero.
            if (dark && y >= 110 && y < 160) ++black;
            else if (dark) ++elsewhere;
            if (c.r == 255 && c.g == 255 && c.b == 255) ++white;
        }
    EXPECT_GT(black, 150) << "the text's pixels across the middle";
    EXPECT_EQ(elsewhere, 0) << "nothing dark above or below the line";
    // 250 * 250 * 8 / 10 is 50000 of the 62500 pixels; the rest is left for the letters and their
    // edges.
    EXPECT_GT(white, 250 * 250 * 8 / 10) << "a white strip";
}

namespace {

// A profiles widget that has its records at once and builds its UI when made.
class ShownProfilesWidget : public profilesListWidget {
public:
    // The three records cover the cases a row can show for company 12: its own profile, one of
    // company 5, and one of company 0, which is shared with everybody. The first is also the
    // default, by its fingerprint. The constructor sets them before the UI is built, so the list
    // finds them there.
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
        serverPrefs.defaultProfileFingerprint = cmyk.Fingerprint;
        setProfiles({cmyk, theirs, shared});
        selectedCompanyId = 12;
        serverAdminMode = true;
    }
};

} // namespace

TEST_F(WidgetDrawingTest, profileRowsShowTheirMarksAndDimWhatTheCompanyCannotUse)
{
    // Start from known preferences and an administrator's view, whatever an earlier test left.
    // Both are put back as soon as the pixels are read, as the checks further down use just the
    // pixels and the rows' bounds.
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
    // Rows 0 to 2 are the three profiles in the order setProfiles received them; the list adds two
    // more rows after them, which the pixel checks leave alone.
    ASSERT_EQ(rows.size(), 5u);
    // Scans a row between two x positions and sums up what it finds. Three pixels are cut off at
    // the top and bottom so that a neighbouring row or a dividing line does not count. The row's
    // bounds are used as window pixels directly, which holds while the window is 550 by 600.
    auto band = [&](int row, int fromX, int toX) {
        Band b;
        const qvlRect box = rows[std::size_t(row)]->getBounds();
        const int top = int(box.top) + 3, bottom = int(box.bottom) - 3;
        for (int y = top; y < bottom; ++y)
            for (int x = fromX; x < toX; ++x) {
                const Rgb c = at(x, y);
                // The maximum over the channels and pixels is the text's core, since smoothed
                // edges are darker. That makes it a measure of the text's opacity that does not
                // depend on which letters are written.
                b.brightest = std::max({b.brightest, c.r, c.g, c.b});
                if (c.g > 150 && c.b > 150 && c.r < 110) ++b.cyan;
                if (c.r > 190 && c.g > 190 && c.b > 190) ++b.light;
            }
        return b;
    };
    EXPECT_GE(band(0, 30, 250).brightest, 230) << "the company's own profile in full white";
    // White at 0.6 over black would be 153, and the window between 120 and 170 leaves room for the
    // row's background and for smoothing. Full white text has to reach 230, so the two states
    // cannot be mistaken for each other.
    const Band dimmed = band(1, 30, 250);
    EXPECT_GE(dimmed.brightest, 120) << "another company's profile is still written";
    EXPECT_LE(dimmed.brightest, 170) << "but dimmed to 0.6";
    EXPECT_GE(band(2, 30, 250).brightest, 230) << "a shared profile in full white";
    // The marks sit at the right end of the row, so x runs from 451 to 514 here. The padlock is
    // looked for in the narrower 499 to 514, and the plain row is scanned over the wider 395 to
    // 529 to show that no mark is drawn there.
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
        // Colours are packed decimal numbers: 16744448 is 0xFF8000, so 255, 128, 0, and 7549600 is
        // 0x7332A0, so 115, 50, 160. The swatch limits in the drawing test are set around these
        // two, so a change here has to be followed there.
        setLibraryData({{"Brand Colors__colorLib",
                         base64Encode("<list><p n='Orange' c='16744448'/><p n='Violet' c='7549600'/></list>")}});
    }
};

// The page's colours widget of the kind table, opened at (430, 360).
std::shared_ptr<colorsListWidget> shownColours(const std::shared_ptr<qvlViewerInstance>& instance)
{
    // The factory in the row is what swaps in the test's class; the rest of the way through
    // createWidgetFromTable is the same as for a real kind. The cast turns a failed creation into
    // a null pointer, which callers assert on.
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
    // Counts the pixels that pass a test within a box given in markup units. The far edges are
    // exclusive and are cut to the window, so a box reaching past it is fine. At a window width of
    // 612, k is 0.72 and the markup x of 720 becomes pixel 518.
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
    // The box reaches 20 units further down than the one for orange, because Violet is the second
    // row of the list.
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
    // Just the path of the system profile is replaced; the other services in the copy keep working
    // as before. Without a fixed profile the expected numbers would depend on the machine's
    // display.
    srgb.systemProfilePath = [](int, std::string& path) {
        path = "/usr/share/color/icc/colord/sRGB.icc";
        return 0;
    };
    setDisplayProfileServices(srgb);
    // Runs when the test ends, also on an early return from an ASSERT. It holds a reference, so
    // saved has to be declared before it; the widget is declared after it and is gone by the time
    // the services are put back.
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
    // Asked for before any patch is painted, so that a missing profile file fails here with a
    // clear message and not later as a colour difference.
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
            // The readings belong to the window's readout and are guarded by its lock. They are
            // cleared for each case, so that the later size checks of 1 prove a new reading and
            // index 0 is the one of this case.
            myMutexLock hold(readout.lock);
            readout.labValues.clear();
            readout.texts.clear();
        }
        ASSERT_TRUE(widget->fillPatch(c.L, c.a, c.b));
        // Nothing read yet: MEASURE queues the reading, the next frame takes
        // it and posts the measure that shows it.
        ASSERT_TRUE(widget->handleAction("measureColor", {}));
        // The points are not cleared above, so from the second case on this also shows that a
        // queued reading does not pile up on an earlier one.
        ASSERT_EQ(readout.points.size(), 1u);
        // The read-back happens inside the draw, after the patch has been painted in this same
        // window. Without this frame labValues would stay empty.
        widget->getWindow()->updateGL();
        ASSERT_EQ(readout.labValues.size(), 1u);
        const std::array<float, 3> read = readout.labValues[0];
        EXPECT_LT(deltaE2000(read[0], read[1], read[2], c.L, c.a, c.b), 1.0f)
            << "read back " << read[0] << " " << read[1] << " " << read[2];
        // The frame merely posts the measure; the box changes when the main thread gets to it,
        // hence the pass before the text is compared.
        mainThreadPass();
        EXPECT_EQ(box->getObjectById("LabText")->getText(), readout.texts[0]);
    }
    const int W = int(widget->getWindow()->viewWidth), H = int(widget->getWindow()->viewHeight);
    widget->getWindow()->updateGL();
    (void)windowPixels(widget->getWindow()->getWindowHandle(), W, H, "colour-patch.png");
}

namespace {

// A papers widget (its wheel has the range choice), built when made.
class ShownPapersWidget : public papersListWidget {
public:
    explicit ShownPapersWidget(std::shared_ptr<qvlViewerInstance> instance) : papersListWidget(std::move(instance))
    {
        startAsyncChain = false;
        selectedCompanyId = 0;
    }
};

// Display 0 shows through the sRGB profile while it lives.
struct SRGBDisplay {
    // Keeps the services in force at its construction and changes just the profile path in a copy.
    // Copying the guard is disabled, because a second destructor would put the old services back
    // while the first guard still counts on the fake ones.
    SRGBDisplay() : kept(displayProfileServices())
    {
        DisplayProfileServices fake = kept;
        fake.systemProfilePath = [](int, std::string& path) {
            path = "/usr/share/color/icc/colord/sRGB.icc";
            return 0;
        };
        setDisplayProfileServices(fake);
    }
    ~SRGBDisplay() { setDisplayProfileServices(kept); }
    SRGBDisplay(const SRGBDisplay&) = delete;
    SRGBDisplay& operator=(const SRGBDisplay&) = delete;
    const DisplayProfileServices kept;
};

// 8-bit sRGB back to D50 Lab through lcms2.
std::array<float, 3> srgbToLab(const Rgb& c)
{
    // Needs the profile file at this path. When no transform can be made, out keeps its zeros and
    // the function returns Lab 0, 0, 0. The Lab profile made from nullptr has the D50 white, the
    // same one that the relative colorimetric intent maps the display's white to, so 255, 255, 255
    // comes out close to 100, 0, 0.
    cmsHPROFILE srgb = cmsOpenProfileFromFile("/usr/share/color/icc/colord/sRGB.icc", "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const std::uint8_t in[3] = {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)};
    cmsCIELab out{};
    if (t) cmsDoTransform(t, in, &out, 1);
    if (t) cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    if (srgb) cmsCloseProfile(srgb);
    return {float(out.L), float(out.a), float(out.b)};
}

// The plain Euclidean distance in Lab, not the CIEDE2000 formula used for the patch test.
// Differences of 1 in L and 1 in a give 1.41, still under the limit of 1.5 that the wheel tests
// use.
float deltaE(const std::array<float, 3>& x, const std::array<float, 3>& y)
{
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
}

// Shared ground for the wheel tests: either host widget on demand, single pixels of its window,
// and a display that shows through sRGB, so that srgbToLab can turn a pixel back into the Lab it
// was drawn from.
class WheelDrawingTest : public WidgetDrawingTest {
protected:
    // Takes papersOnly or colorsOnly, the keys of its own table. Both come back as
    // colorsListWidget, which the papers widget can be cast to, so one set of wheel checks serves
    // both.
    std::shared_ptr<colorsListWidget> openLibraryWidget(const char* kind)
    {
        std::vector<widgetKindRow> table = {
            {"papersOnly", "papers", "Papers List", 850, 700,
             [](const std::shared_ptr<qvlViewerInstance>& viewer) -> FloatingWidgetRef {
                 return std::make_shared<ShownPapersWidget>(viewer);
             }},
            {"colorsOnly", "colors", "Colors List", 850, 700,
             [](const std::shared_ptr<qvlViewerInstance>& viewer) -> FloatingWidgetRef {
                 return std::make_shared<ShownColoursWidget>(viewer);
             }}};
        return std::dynamic_pointer_cast<colorsListWidget>(createWidgetFromTable(table, instance, kind, 430, 360));
    }
    // The window's pixel at a view point (view pixels are window pixels).
    Rgb pixelAt(const FloatingWidgetRef& widget, double x, double y, const std::string& shot)
    {
        const int W = int(widget->getWindow()->viewWidth), H = int(widget->getWindow()->viewHeight);
        const auto pixels = windowPixels(widget->getWindow()->getWindowHandle(), W, H, shot);
        // Three times -1 marks a point outside the window or a failed read. Points inside are cut
        // down to whole pixels, so x 128.9 reads column 128.
        if (pixels.size() != std::size_t(W) * std::size_t(H) || x < 0 || y < 0 || x >= W || y >= H) return {-1, -1, -1};
        return rgbOf(pixels[std::size_t(int(y)) * std::size_t(W) + std::size_t(int(x))]);
    }
    // A member, so it is in place before the test body opens a widget and goes after the body's
    // widgets have been released.
    SRGBDisplay srgb;
};

} // namespace

TEST_F(WheelDrawingTest, setWhitePointSelectsThePointAndRangeOfTheColour)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    struct Case {
        float L, a, b;
        float range, x, y;
        float storedL, storedA, storedB;
        const char* field;
    };
    // The pick is x = 256 + a * 256 / range and y = 256 - b * 256 / range, so a positive b lies
    // above the centre. For 3, -12 at range 128 one unit is 2 pixels, giving 262 and 280. The
    // range follows the larger of a and b: 2 holds 1.23, 5 holds -4.5, while -12 needs 128. Values
    // are cut, not rounded, to two decimals: 95.127 is stored as 95.12, and the pick is computed
    // from the cut values.
    const Case cases[] = {
        {100, 0, 0, 2, 256, 256, 100, 0, 0, "100"},
        {50, 3, -12, 128, 262, 280, 50, 3, -12, "50"},
        {95.127f, 1.239f, -0.5f, 2, 256 + 1.23f * 128, 256 + 0.5f * 128, 95.12f, 1.23f, -0.5f, "95.12"},
        {60, -4.5f, 1, 5, 256 - 4.5f * 51.2f, 256 - 51.2f, 60, -4.5f, 1, "60"},
    };
    const auto rangeChoice = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(papers->getRootGroup()->getObject("ABrangeSelection"));
    const auto lBox = std::dynamic_pointer_cast<qvlUIObjectRect>(papers->getRootGroup()->getObject("LFieldValueBox"));
    ASSERT_TRUE(rangeChoice && lBox && lBox->getObjectAt(0));
    for (const Case& c : cases) {
        wheel->setWhitePoint(true, c.L, c.a, c.b);
        EXPECT_EQ(wheel->abRange, c.range) << c.a << "," << c.b;
        EXPECT_NEAR(wheel->selectedX, c.x, 1e-3) << c.a;
        EXPECT_NEAR(wheel->selectedY, c.y, 1e-3) << c.b;
        EXPECT_FLOAT_EQ(wheel->labL, c.storedL);
        EXPECT_FLOAT_EQ(wheel->labA, c.storedA);
        EXPECT_FLOAT_EQ(wheel->labB, c.storedB);
        EXPECT_EQ(lBox->getObjectAt(0)->getText(), c.field);
        // The radio control has to follow a range that the wheel chose by itself, or the user
        // would see a choice that does not match the disc.
        EXPECT_EQ(rangeChoice->getValueText(), std::to_string(int(c.range)));
    }

    // Hidden, the wheel and its ten companions go; the pick and pictures stay.
    const float x = wheel->selectedX, y = wheel->selectedY;
    // With false the three numbers are ignored: the checks below still find L 60 and range 5 from
    // the last case, not 10, 20 and 30.
    wheel->setWhitePoint(false, 10, 20, 30);
    EXPECT_FALSE(wheel->isVisible());
    // Six of the companions hang in the root group and are found there; the four a and b labels
    // are the wheel's own children, so the next loop asks the wheel for them.
    for (const char* id : {"bottomUp", "LFieldValueBox", "incrementFieldMinus", "incrementFieldPlus", "ABrangeSelection",
                           "wheelUIToggle"}) {
        ASSERT_TRUE(papers->getRootGroup()->getObject(id)) << id;
        EXPECT_FALSE(papers->getRootGroup()->getObject(id)->isVisible()) << id;
    }
    for (const char* id : {"aMinus", "aPlus", "bMinus", "bPlus"}) {
        ASSERT_TRUE(wheel->getObjectById(id)) << id;
        EXPECT_FALSE(wheel->getObjectById(id)->isVisible()) << id;
    }
    EXPECT_EQ(wheel->selectedX, x);
    EXPECT_EQ(wheel->selectedY, y);
    EXPECT_FLOAT_EQ(wheel->labL, 60);
    EXPECT_EQ(wheel->abRange, 5);
    // The picture outlives the hiding, so showing the wheel again with the same values has one to
    // draw.
    EXPECT_TRUE(wheel->wheelImage());
}

TEST_F(WheelDrawingTest, theWheelsActionsStepLAndChangeTheRangeButNotThePick)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    wheel->setWhitePoint(true, 50, 1, 1);
    const float x = wheel->selectedX, y = wheel->selectedY;
    struct Case {
        float startL;
        const char* action;
        std::vector<std::string> arguments;
        bool handled;
        float L, range;
    };
    // L moves by 0.1 and stops at both ends: 99.95 goes to 100 and 0.05 to 0. The typed L arrives
    // in base64, the range as plain text. An action without its argument, or one the wheel does
    // not know, returns false and leaves L and range as they were.
    const Case cases[] = {
        {99.95f, "incrementAdd", {}, true, 100, 2},
        {100, "incrementAdd", {}, true, 100, 2},
        {0.05f, "incrementSub", {}, true, 0, 2},
        {50, "incrementSub", {}, true, 49.9f, 2},
        {50, "incrementChanged", {base64Encode("42.5")}, true, 42.5f, 2},
        {50, "incrementChanged", {}, false, 50, 2},
        {50, "ABrangeSelectionChanged", {"10"}, true, 50, 10},
        {50, "ABrangeSelectionChanged", {}, false, 50, 2},
        {50, "someOtherAction", {"1"}, false, 50, 2},
    };
    for (const Case& c : cases) {
        // L and range are set anew, which keeps the cases independent. The pick is deliberately
        // not reset: it has to be the same after the whole row of actions.
        wheel->labL = c.startL;
        wheel->abRange = 2;
        EXPECT_EQ(wheel->handleWheelAction(c.action, c.arguments), c.handled) << c.action;
        EXPECT_NEAR(wheel->labL, c.L, 1e-4) << c.action << " from " << c.startL;
        EXPECT_EQ(wheel->abRange, c.range) << c.action;
        EXPECT_EQ(wheel->selectedX, x);
        EXPECT_EQ(wheel->selectedY, y);
    }
    // The widget offers its actions to the wheel first; the L field follows.
    wheel->labL = 70;
    EXPECT_TRUE(papers->handleAction("incrementAdd", {}));
    EXPECT_NEAR(wheel->labL, 70.1f, 1e-4);
    const auto lBox = std::dynamic_pointer_cast<qvlUIObjectRect>(papers->getRootGroup()->getObject("LFieldValueBox"));
    ASSERT_TRUE(lBox && lBox->getObjectAt(0));
    // Shown as 70.1 although the stored float is just near it, so the field is written with few
    // digits.
    EXPECT_EQ(lBox->getObjectAt(0)->getText(), "70.1");
}

TEST_F(WheelDrawingTest, aFrameReportsTheGridCellOfThePickToItsOwnHostOnly)
{
    // Two hosts: the colours widget writes its markup last, and still the
    // papers widget's wheel writes into the papers widget's record.
    const auto papers = openLibraryWidget("papersOnly");
    auto colours = openLibraryWidget("colorsOnly");
    ASSERT_TRUE(papers && colours);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    // At range 2 one unit is 128 pixels, so a of 1.23 puts the pick at x 413.44. The draw cuts
    // that to column 413, and (413 - 256) / 128 is 1.2265625, which is what the host receives.
    // These fractions are exact in a float, so the arrays can be compared with ==.
    wheel->setWhitePoint(true, 95, 1.23f, -0.5f);
    paintShown(papers);
    EXPECT_EQ(papers->getPaperLab(), (std::array<float, 3>{95, 1.2265625f, -0.5f}));
    // The colours widget keeps its starting record in both fields, although its markup was the
    // last to be written and its wheel goes by the same name.
    EXPECT_EQ(colours->getColorLab(), (std::array<float, 3>{100, 0, 0}));
    EXPECT_EQ(colours->getPaperLab(), (std::array<float, 3>{100, 0, 0}));
    EXPECT_FLOAT_EQ(wheel->labA, 1.2265625f);
    // Rows are counted from the bottom, unlike y: the pick's y of 320 is row 512 - 320 = 192, and
    // (192 - 256) / 128 gives the b of -0.5.
    EXPECT_EQ(wheel->gridCell(192, 413), (std::array<float, 3>{95, 1.2265625f, -0.5f}));
    const auto lab = wheel->getObjectById("WPWheelLab");
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->getText(), "L (95) a (1.22656) b (-0.5)");

    // The ring-only frame converts only the picked colour and the 25 patches.
    const long long before = wheel->conversions();
    // paintShown has already built the disc's picture for this L and range, so this frame reuses
    // it and just the marker and the zoom are converted.
    papers->getWindow()->updateGL();
    EXPECT_EQ(wheel->conversions() - before, 26);

    // No pick: no marker, nothing written.
    papers->cancelWhitePoint(); // the wheel hidden
    papers->onColorLabValue("33|4|5");
    wheel->setVisible(true);
    // A pick at 0, 0 stands for no pick. The record was set to 33, 4, 5 by hand first, so that a
    // frame writing anything at all would show.
    wheel->selectedX = wheel->selectedY = 0;
    papers->getWindow()->updateGL();
    EXPECT_EQ(papers->getPaperLab(), (std::array<float, 3>{33, 4, 5}));

    // A host that is gone: its wheel, still drawn, writes nowhere, and the
    // other wheel goes on writing its own record.
    const auto colourWheel = findWhitePointWheel(colours->getRootGroup());
    ASSERT_TRUE(colourWheel);
    // An a of 2 still fits range 2 and puts the pick on the far edge, x 512. There is no column
    // 512, so the draw takes 511: (511 - 256) / 128 is the 1.9921875 expected at the end.
    colourWheel->setWhitePoint(true, 70, 2, 2);
    // colourWheel keeps the wheel alive on its own while its host goes. The weak pointer proves
    // that the host is really destroyed and not merely closed; the passes give queued work the
    // time to let go of it.
    const std::weak_ptr<colorsListWidget> gone = colours;
    colours->close();
    colours.reset();
    for (int i = 0; i < 3; ++i) mainThreadPass();
    ASSERT_TRUE(gone.expired());
    wheel->setWhitePoint(true, 90, 0, 0);
    papers->getWindow()->updateGL();
    // Has to come after the papers window's draw, since the wheel's own window is closed. If it
    // still found a host to write to, the papers record would change from 90, 0, 0 to about 70, 2,
    // 2.
    colourWheel->draw(); // in the papers window's context
    EXPECT_EQ(papers->getPaperLab(), (std::array<float, 3>{90, 0, 0}));
    EXPECT_FLOAT_EQ(colourWheel->labA, 1.9921875f) << "drawn: the grid cell of its pick";
}

// A display profile installed while the widget stays open (a calibration)
// colours the wheel's next picture.
TEST_F(WheelDrawingTest, aDisplayProfileInstalledMeanwhileColoursTheWheel)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    float before[3], after[3];
    ASSERT_TRUE(wheel->labToDisplayRGB(60, -60, 50, before[0], before[1], before[2]));

    const DisplayProfileServices srgbServices = displayProfileServices();
    DisplayProfileServices adobe = srgbServices;
    adobe.systemProfilePath = [](int, std::string& path) {
        path = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
        return 0;
    };
    // No frame is drawn and nothing else is called in between: setting the services alone has to
    // make the next conversion use the new profile.
    setDisplayProfileServices(adobe);
    ASSERT_TRUE(wheel->labToDisplayRGB(60, -60, 50, after[0], after[1], after[2]));
    // Put back before the comparison, so that a failure there leaves nothing behind. Should the
    // ASSERT above return early, the fixture's own guard restores the services.
    setDisplayProfileServices(srgbServices);
    // A green that sRGB clips lies inside Adobe RGB's gamut: its red rises.
    EXPECT_GT(after[0] - before[0], 0.1f) << before[0] << " -> " << after[0];
}

// The picture is built on the main thread and in the draw: a profile change
// while both convert leaves each reading live tables.
TEST_F(WheelDrawingTest, aProfileChangeWhileTwoThreadsConvertLeavesBothReadingLiveTables)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    // Each thread converts into its own r, g and b and shares just the two atomics and the wheel.
    // The range test is written as a negation so that a NaN counts as a failure too.
    const auto convert = [&] {
        while (!done) {
            float r, g, b;
            if (!wheel->labToDisplayRGB(60, -60, 50, r, g, b) || !(r >= 0 && r <= 1)) ++failed;
        }
    };
    std::thread first(convert), second(convert);
    // Forty changes, each followed by 2 ms for the threads to convert, so the overlap lasts at
    // least 80 ms.
    for (int i = 0; i < 40; ++i) {
        noteDisplayProfilesChanged();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag has to be set before the joins or they would wait for ever. No ASSERT may stand
    // between starting the threads and joining them: a std::thread destroyed while it can still be
    // joined ends the program.
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(WheelDrawingTest, theDrawnWheelShowsTheColourThatAPressOnItPicks)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    wheel->setWhitePoint(true, 80, 0, 0);
    paintShown(papers);
    ASSERT_TRUE(wheel->hasColorContext());

    // The picture: the disc centre is the display colour of (80, 0, 0), the
    // corners outside the disc are transparent.
    const Bitmap* picture = wheel->wheelImage();
    ASSERT_TRUE(picture);
    float r, g, b;
    ASSERT_TRUE(wheel->labToDisplayRGB(80, 0, 0, r, g, b));
    // The picture is 512 by 512, so 256, 256 is the point with a and b at 0. Its bytes are rounded
    // by adding 0.49 and cutting, so 127.5 becomes 127; the test has to round in the same way to
    // compare exactly.
    const std::uint8_t* centre = picture->pixel(256, 256);
    EXPECT_EQ(int(centre[0]), int(r * 255 + 0.49f));
    EXPECT_EQ(int(centre[1]), int(g * 255 + 0.49f));
    EXPECT_EQ(int(centre[2]), int(b * 255 + 0.49f));
    EXPECT_EQ(int(centre[3]), 255);
    EXPECT_EQ(int(picture->pixel(0, 0)[3]), 0);
    EXPECT_EQ(int(picture->pixel(511, 511)[3]), 0);

    // Presses on wheel pixels; after a frame the window shows there the
    // colour the host received.
    const qvlRect disc = wheel->wheelRect();
    const auto master = wheel->getLayerMaster();
    // Offsets from the disc's top left corner, all well inside the radius of 256: 380, 150 is
    // about 163 from the centre.
    for (const auto& [dx, dy] : {std::pair{380.0, 150.0}, {130.0, 300.0}, {300.0, 420.0}, {256.0, 100.0}}) {
        const qvlViewPoint press(float(disc.left + dx), float(disc.top + dy), false, false, master);
        EXPECT_TRUE(wheel->mouseClicked(press, true));
        wheel->mouseClicked(press, false);
        EXPECT_EQ(wheel->selectedX, float(dx));
        // This frame does both halves of the check: it writes the picked cell into the papers
        // record and puts the pixels on the screen that are compared with it.
        papers->getWindow()->updateGL();
        const Rgb shown = pixelAt(papers, disc.left + dx, disc.top + dy, "wheel-press.png");
        const std::array<float, 3> picked = papers->getPaperLab();
        EXPECT_LT(deltaE(srgbToLab(shown), picked), 1.5f)
            << dx << "," << dy << ": shown " << shown.r << "," << shown.g << "," << shown.b << " picked " << picked[0]
            << "," << picked[1] << "," << picked[2];
    }

    // The zoom: its middle patch keeps the pick, its top-left one moves it by (-2, -2).
    const qvlRect zoom = wheel->zoomRect();
    const float x = wheel->selectedX, y = wheel->selectedY;
    // The 25 patches form a 5 by 5 grid of 32 pixels each, and the middle one is the pick. A press
    // at 80 falls into patch 2, a step of 0; one at 5 falls into patch 0, a step of -2.
    const auto pressZoom = [&](double px, double py) {
        const qvlViewPoint at(float(zoom.left + px), float(zoom.top + py), false, false, master);
        EXPECT_TRUE(wheel->mouseClicked(at, true));
        wheel->mouseClicked(at, false);
    };
    pressZoom(80, 80);
    EXPECT_EQ(wheel->selectedX, x);
    EXPECT_EQ(wheel->selectedY, y);
    pressZoom(5, 5);
    EXPECT_EQ(wheel->selectedX, x - 2);
    EXPECT_EQ(wheel->selectedY, y - 2);
    // Each patch shows the cell a press on it picks: the top-left patch's
    // centre pixel after the next frame is the new pick's colour.
    papers->getWindow()->updateGL();
    const Rgb patch = pixelAt(papers, zoom.left + 16, zoom.top + 16, "wheel-zoom.png");
    EXPECT_LT(deltaE(srgbToLab(patch), papers->getPaperLab()), 1.5f);
    (void)pixelAt(papers, 0, 0, "wheel.png");
}

TEST_F(WheelDrawingTest, aShownWheelThatNothingChangesDrawsNoFrameAndAPressDrawsItsPick)
{
    const auto papers = openLibraryWidget("papersOnly");
    ASSERT_TRUE(papers);
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    wheel->setWhitePoint(true, 95, 1.23f, -0.5f);
    paintShown(papers);
    // Each drawn frame converts the pick and the 25 zoom patches: frames
    // are counted by conversions. The pick's new fill takes one more frame.
    const auto framesIn = [&](int passes) {
        const long long before = wheel->conversions();
        for (int i = 0; i < passes; ++i) mainThreadPass();
        return (wheel->conversions() - before) / 26;
    };
    EXPECT_LE(framesIn(5), 1) << "settling";
    EXPECT_EQ(framesIn(5), 0) << "an idle wheel redraws";

    // A press asks for the frame that reads the pick, then it is idle again.
    const qvlRect disc = wheel->wheelRect();
    const qvlViewPoint press(float(disc.left + 300), float(disc.top + 200), false, false, wheel->getLayerMaster());
    EXPECT_TRUE(wheel->mouseClicked(press, true));
    wheel->mouseClicked(press, false);
    EXPECT_GE(framesIn(5), 1);
    // The press at 300, 200 is column 300, row 312: a is 44 / 128 = 0.34375 and b is 56 / 128 =
    // 0.4375. No updateGL is called here, so the press itself must have asked for the frame that
    // wrote this.
    EXPECT_EQ(papers->getPaperLab(), wheel->gridCell(512 - 200, 300));
    EXPECT_EQ(framesIn(5), 0);

    // So does an L step.
    EXPECT_TRUE(wheel->handleWheelAction("incrementSub", {}));
    EXPECT_GE(framesIn(5), 1);
    EXPECT_FLOAT_EQ(papers->getPaperLab()[0], 94.9f);
    EXPECT_EQ(framesIn(5), 0);
}

// At the demo's UI scale (high-DPI mode on the test's 72 dpi screen: 0.72)
// and at 1 the wheel is laid out with its window: on every side of the disc
// the window shows the disc, its dark rim and the area around it, and the
// four a/b labels are drawn inside the window.
TEST_F(WheelDrawingTest, theWholeWheelShowsAtTheDemosUiScaleAndAtOne)
{
    struct Restore {
        ~Restore() { ui::setHighDPIMode(false); }
    } restore;
    for (const bool highDpi : {true, false}) {
        // The mode is set before the widget is opened, because the layout is computed from the
        // scale then. At 0.72 the window becomes 612 pixels wide and the disc's radius about 184.
        ui::setHighDPIMode(highDpi);
        const float s = ui::uiScale();
        SCOPED_TRACE("UI scale " + std::to_string(s));
        ASSERT_NEAR(s, highDpi ? 0.72f : 1.0f, 0.001f);
        const auto papers = openLibraryWidget("papersOnly");
        ASSERT_TRUE(papers);
        const auto wheel = findWhitePointWheel(papers->getRootGroup());
        ASSERT_TRUE(wheel);
        wheel->setWhitePoint(true, 100, 0, 0);
        paintShown(papers);
        papers->getWindow()->updateGL();
        const int W = int(papers->getWindow()->viewWidth), H = int(papers->getWindow()->viewHeight);
        EXPECT_NEAR(W, 850 * s, 2);
        const auto pixels = windowPixels(papers->getWindow()->getWindowHandle(), W, H,
                                         highDpi ? "wheel-scale-0.72.png" : "wheel-scale-1.png");
        ASSERT_EQ(pixels.size(), std::size_t(W) * std::size_t(H));
        // Points outside the window come back as -1, which neither dark nor light accepts, so a
        // part of the wheel that is cut off fails the checks and is not taken for ink.
        const auto at = [&](double x, double y) {
            if (x < 0 || y < 0 || x >= W || y >= H) return Rgb{-1, -1, -1};
            return rgbOf(pixels[std::size_t(y) * std::size_t(W) + std::size_t(x)]);
        };
        const auto dark = [](const Rgb& c) { return c.r >= 0 && std::max({c.r, c.g, c.b}) < 90; };
        const auto light = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 200; };

        const qvlRect disc = wheel->wheelRect();
        const double cx = (disc.left + disc.right) / 2, cy = (disc.top + disc.bottom) / 2;
        const double radius = disc.width() / 2;
        EXPECT_NEAR(radius, 256 * s, 1);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            SCOPED_TRACE("towards " + std::to_string(dx) + "," + std::to_string(dy));
            const auto along = [&](double r) { return at(cx + dx * r, cy + dy * r); };
            EXPECT_TRUE(light(along(radius * 0.9))) << "the disc";
            EXPECT_TRUE(light(along(radius + 8 * s))) << "around the disc";
            // The rim: a few pixels much darker than the disc and its surround.
            int rim = 255;
            // Walks outwards in half pixels, so no pixel is skipped, and keeps the darkest one by
            // its brightest channel; a strongly coloured pixel therefore does not pass for the
            // rim.
            for (double r = radius - 8 * s; r <= radius + 2; r += 0.5)
                if (const Rgb c = along(r); c.r >= 0) rim = std::min(rim, std::max({c.r, c.g, c.b}));
            EXPECT_LT(rim, 150) << "the disc's rim";
        }
        for (const char* id : {"aMinus", "aPlus", "bMinus", "bPlus"}) {
            SCOPED_TRACE(id);
            const auto label = wheel->getObjectById(id);
            ASSERT_TRUE(label);
            EXPECT_TRUE(label->isVisible());
            const qvlRect r = label->getGeometry()->absoluteRect;
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, W);
            EXPECT_LE(r.bottom, H);
            int ink = 0;
            // Each dark pixel adds one. The limit shrinks with the scale: 20 at 1, and 14 at 0.72.
            for (double y = r.top; y < r.bottom; ++y)
                for (double x = r.left; x < r.right; ++x) ink += dark(at(x, y));
            EXPECT_GT(ink, int(20 * s)) << "the label's letters";
        }

        // A press picks the colour shown under it at this scale too.
        wheel->setWhitePoint(true, 70, 6, 0);
        papers->getWindow()->updateGL();
        const auto master = wheel->getLayerMaster();
        // Fractions of the radius, so the same three places are pressed at both scales; each lies
        // about 0.7 of the way from the centre to the rim.
        for (const auto& [fx, fy] : {std::pair{0.6, -0.3}, {-0.5, 0.5}, {0.1, 0.7}}) {
            const double x = cx + fx * radius, y = cy + fy * radius;
            const qvlViewPoint press(float(x), float(y), false, false, master);
            EXPECT_TRUE(wheel->mouseClicked(press, true));
            wheel->mouseClicked(press, false);
            papers->getWindow()->updateGL();
            // Beside the marker's cross, a fraction of a Lab unit away at this range.
            const Rgb shown =
                pixelAt(papers, x + 3, y + 3, highDpi ? "wheel-scale-0.72-press.png" : "wheel-scale-1-press.png");
            EXPECT_LT(deltaE(srgbToLab(shown), papers->getPaperLab()), 1.5f) << fx << "," << fy;
        }
        // The widget is closed and its closing work run before the next round changes the scale,
        // so no window laid out for the old one stays open.
        papers->close();
        mainThreadPass();
    }
}

namespace {

// A papers widget in substrate mode with two shared substrates, built when made.
class ShownSubstratesWidget : public papersListWidget {
public:
    // Each substrate has a title for the list and a folder name, which is the part that appears in
    // the icon's address. Gloss Label comes first and is therefore the one chosen when the list
    // fills.
    explicit ShownSubstratesWidget(std::shared_ptr<qvlViewerInstance> instance)
        : papersListWidget(std::move(instance))
    {
        startAsyncChain = false;
        selectedCompanyId = 0;
        substrateMode = true;
        sharedSubstrates = {{u"Gloss Label", u"Gloss_Label", true}, {u"Kraft Paper", u"Kraft_Paper", true}};
    }
};

// A solid picture as the server's icon.jpg would come.
std::string solidJpeg(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // One flat colour, so it does not matter how the thumbnail scales the picture or which of its
    // pixels is read. The empty string returned on a failed write is asserted on by the test.
    Bitmap picture(64, 64, 3, 8);
    picture.colorModel = kColorRGB;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = picture.pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    const std::string path = getTempFolder("fixtures") + name;
    return writeJPEGFile(path, picture, 95, 72.0f) ? path : std::string();
}

} // namespace

// The papers widget's thumbnail under the substrates: the chosen one's icon,
// asked of the page and handed back through its download bridge, shows once
// it is here; another choice hides the old picture until its own arrives;
// leaving the substrates hides it, and a late icon of a substrate no longer
// chosen stays hidden.
TEST_F(WidgetDrawingTest, theChosenSubstratesIconShowsOnceItArrivesAndGoesWithTheChoice)
{
    setPageHostURL("http://127.0.0.1:8123/ProofServer");
    installDownloadQueue();
    // The queue is shared by the process: it is emptied and set running, so that the requests
    // counted below are those of this test alone.
    theDownloadQueue().setSuspended(false);
    theDownloadQueue().clear();
    std::vector<std::pair<std::string, std::string>> asked;
    // The callback keeps a reference to asked. The guard is declared after asked and so runs
    // before it is destroyed, which takes the callback away while the list is still there.
    hostCallbacks().downloadRequest = [&](const std::string& id, const std::string& url) { asked.emplace_back(id, url); };
    struct Restore {
        ~Restore()
        {
            hostCallbacks().downloadRequest = {};
            theDownloadQueue().clear();
        }
    } restore;
    const std::string red = solidJpeg("gloss.jpg", 200, 40, 30), blue = solidJpeg("kraft.jpg", 30, 60, 210);
    ASSERT_FALSE(red.empty() || blue.empty());

    std::vector<widgetKindRow> table = {{"papersOnly", "papers", "Papers List", 850, 700,
                                         [](const std::shared_ptr<qvlViewerInstance>& viewer) -> FloatingWidgetRef {
                                             return std::make_shared<ShownSubstratesWidget>(viewer);
                                         }}};
    const auto papers =
        std::dynamic_pointer_cast<papersListWidget>(createWidgetFromTable(table, instance, "papersOnly", 430, 360));
    ASSERT_TRUE(papers && papers->getRootGroup());
    const auto thumb = papers->getRootGroup()->getObject("substrateThumb");
    ASSERT_TRUE(thumb);
    const std::string gloss = "http://127.0.0.1:8123/ProofServer/Substrates/0/Gloss_Label/icon.jpg";
    const std::string kraft = "http://127.0.0.1:8123/ProofServer/Substrates/0/Kraft_Paper/icon.jpg";
    // The list's first row is chosen as it fills: its icon is asked for.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, gloss);
    paintShown(papers);

    const qvlRect box = thumb->getBounds();
    // Draws first, so that the pixel shows the state after the latest action, then reads the
    // middle of the thumbnail's box. The box is taken once, as hiding the thumbnail leaves its
    // place alone.
    const auto shownAt = [&](const char* shot) {
        papers->getWindow()->updateGL();
        const int W = int(papers->getWindow()->viewWidth), H = int(papers->getWindow()->viewHeight);
        const auto pixels = windowPixels(papers->getWindow()->getWindowHandle(), W, H, shot);
        const int x = int((box.left + box.right) / 2), y = int((box.top + box.bottom) / 2);
        return pixels.size() == std::size_t(W) * std::size_t(H) && x >= 0 && y >= 0 && x < W && y < H
                   ? rgbOf(pixels[std::size_t(y) * std::size_t(W) + std::size_t(x)])
                   : Rgb{-1, -1, -1};
    };
    // Allows 15 steps per channel for JPEG's loss. The two test colours differ by 170 or more in
    // red and in blue, so one cannot pass for the other.
    const auto near = [](const Rgb& c, int r, int g, int b) {
        return std::abs(c.r - r) < 16 && std::abs(c.g - g) < 16 && std::abs(c.b - b) < 16;
    };
    EXPECT_FALSE(thumb->isVisible()) << "nothing is here yet";
    EXPECT_FALSE(near(shownAt("substrate-waiting.png"), 200, 40, 30));

    // Answers the request by its id, with a local file for the address. The thumbnail is expected
    // to be visible on return, without a pass of the main thread.
    streamAsFile(asked[0].first.c_str(), gloss.c_str(), red.c_str());
    EXPECT_TRUE(thumb->isVisible());
    Rgb c = shownAt("substrate-gloss.png");
    EXPECT_TRUE(near(c, 200, 40, 30)) << c.r << "," << c.g << "," << c.b;

    // Another substrate: the old picture goes at once, its own comes with it.
    ASSERT_TRUE(papers->handleAction("colorsList.changedTo", {"Kraft_Paper"}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].second, kraft);
    // Hidden before the new icon is here, or the Kraft Paper row would for a while stand beside
    // the picture of Gloss Label.
    EXPECT_FALSE(thumb->isVisible());
    streamAsFile(asked[1].first.c_str(), kraft.c_str(), blue.c_str());
    c = shownAt("substrate-kraft.png");
    EXPECT_TRUE(near(c, 30, 60, 210)) << "read again from the same icon.jpg: " << c.r << "," << c.g << "," << c.b;

    // Gloss again, then white points before its icon comes: the choice went.
    ASSERT_TRUE(papers->handleAction("colorsList.changedTo", {"Gloss_Label"}));
    ASSERT_EQ(asked.size(), 3u);
    // The switch comes while the third request is still open. Its answer below therefore meets a
    // widget that no longer shows substrates, and has to be dropped from view.
    ASSERT_TRUE(papers->handleAction("paperOptionChanged", {"White Points"}));
    EXPECT_FALSE(thumb->isVisible());
    streamAsFile(asked[2].first.c_str(), gloss.c_str(), red.c_str());
    EXPECT_FALSE(thumb->isVisible()) << "a late icon";
    c = shownAt("substrate-white-points.png");
    EXPECT_FALSE(near(c, 200, 40, 30) || near(c, 30, 60, 210)) << c.r << "," << c.g << "," << c.b;
}
