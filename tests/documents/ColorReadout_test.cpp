// Colour read-outs read back from the back buffer and converted through the
// display's profile; colour patches rendered through an image's renderer.

#include "documents/ColorReadout.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <GL/glew.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <FL/Fl.H>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../tiles/RendererFixtures.h"
#include "../tiles/gpu/GLTestSupport.h"
#include "../tiles/PyramidFixtures.h"
#include "DocumentFakes.h"
#include "support/TempRoot.h"
#include "TestImageView.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "tiles/SpotColor.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

// An absolute path, so the tests that use it need this file installed; lcms2 opens the same file
// when it works out the expected values.
const std::string kAdobeRGB = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

// lcms2 alone on one 8-bit display colour: 16-bit RGB into the program's v2 Lab.
std::array<float, 3> lcmsLab(const std::string& profile, int r, int g, int b)
{
    cmsHPROFILE rgbProfile = cmsOpenProfileFromFile(profile.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    // The intent comes from the profile's own header and the flags stay 0, so the reference has no
    // setting chosen by the test.
    cmsHTRANSFORM t =
        cmsCreateTransform(rgbProfile, TYPE_RGB_16, lab, TYPE_LabV2_16, cmsGetHeaderRenderingIntent(rgbProfile), 0);
    // Multiplying by 257 repeats the byte in both halves of the word, so 0 to 255 covers the full
    // 16-bit range: 255 gives 65535 and 200 gives 51400.
    const std::uint16_t rgb[3] = {std::uint16_t(r * 257), std::uint16_t(g * 257), std::uint16_t(b * 257)};
    std::uint16_t out[3] = {0, 0, 0};
    cmsDoTransform(t, rgb, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(rgbProfile);
    // The read-out's own decoder turns the words into Lab, so a difference in the comparisons
    // comes from the transforms. The decoder itself is checked with fixed words in ReadoutLines.
    return qvlColorReadout::labFrom16(out);
}

// (The engine builds its transform with its own generic Lab profile and
// flags: the 16-bit results agree with lcms2's to a tenth.)
void expectLabNear(const std::array<float, 3>& got, const std::array<float, 3>& want, const std::string& what)
{
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 0.1) << what << " channel " << c;
}

// Display 0 shows through Debian's sRGB profile.
class ReadoutTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The services in force are kept before the fake goes in, because TearDown has to put them
        // back for the tests that follow.
        saved = displayProfileServices();
        DisplayProfileServices fake;
        fake.systemProfilePath = [](int, std::string& path) {
            // The display number is ignored here: whichever display a point names, it gets sRGB.
            path = test::kDebianSRGB;
            return 0;
        };
        setDisplayProfileServices(fake);
    }
    void TearDown() override
    {
        // The transform is released while the fake is still installed; only then do the saved
        // services come back, and the GL base is torn down last.
        freeOpenProfileTransform();
        setDisplayProfileServices(saved);
        GLTest::TearDown();
    }
    DisplayProfileServices saved;
    // One pixel of the back buffer set to an 8-bit colour.
    static void paint(int x, int y, int r, int g, int b)
    {
        // glClear obeys the scissor box, so a clear sets exactly one pixel without any shader or
        // viewport. Dividing by 255 makes an 8-bit buffer store the byte that was passed in. Rows
        // count from the bottom, as GL does.
        glDrawBuffer(GL_BACK);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, 1, 1);
        glClearColor(float(r) / 255, float(g) / 255, float(b) / 255, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    // Covers x to x + n - 1 and y to y + n - 1, so a block of 3 at (1, 1) ends at (3, 3).
    static void paintBlock(int x, int y, int n, int r, int g, int b)
    {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) paint(x + i, y + j, r, g, b);
    }
};

TEST(ReadoutLines, valuesAreCutToTwoDecimalsNotRounded)
{
    // 53.247 would round to 53.25 but must print 53.24, and -12.3456 is cut towards zero to
    // -12.34. Trailing zeros are dropped, and -0.004 keeps its sign as -0.
    struct Case {
        float L, a, b, dE;
        bool showDeltaE;
        const char* line;
    } cases[] = {
        {53.247f, -12.3456f, 7.5f, 2.3456f, true, "L(53.24) A(-12.34) B(7.5) DeltaE = 2.34"},
        {53.247f, -12.3456f, 7.5f, 2.3456f, false, "L(53.24) A(-12.34) B(7.5)"},
        {2.0f, 0.0f, -0.004f, 0.0f, true, "L(2) A(0) B(-0) DeltaE = 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(qvlColorReadout::formatLine(c.L, c.a, c.b, c.dE, c.showDeltaE), c.line);
    // The engine's v2 Lab: white is 0xFF00; an L16 of 65535 reads 100 too.
    for (const std::uint16_t L16 : {std::uint16_t(0xFF00), std::uint16_t(65535)}) {
        // In this encoding a and b are the word / 256 - 128, so 32768 is 0. L is the word / 652.8:
        // 0xFF00 gives 100, while 65535 would give 100.39 and has to be limited to 100.
        const std::uint16_t white[3] = {L16, 32768, 32768};
        const auto lab = qvlColorReadout::labFrom16(white);
        EXPECT_EQ(qvlColorReadout::formatLine(lab[0], lab[1], lab[2], 0, false), "L(100) A(0) B(0)");
    }
}

TEST_F(ReadoutTest, aBlockReadsAsLcmsLabOfItsAverage)
{
    paintBlock(1, 1, 3, 200, 120, 40);
    qvlColorReadout readout;
    // The true switches on the DeltaE part of the text, which is looked for further down.
    readout.setReference(50, 0, 0, true);
    // The fractions are dropped, not rounded: with 1.9 taken as 2 the block would reach row 4,
    // which is not painted, and the average would change.
    readout.addPoint(1.5f, 1.9f, 0);
    readout.addPoint(1, 1, 0);
    readout.measure(3);
    // Measuring uses up the queued positions, one result for each, so a caller has to add its
    // points again before the next measure.
    EXPECT_TRUE(readout.points.empty());
    ASSERT_EQ(readout.labValues.size(), 2u);
    ASSERT_EQ(readout.texts.size(), 2u);
    ASSERT_EQ(readout.deltaEValues.size(), 2u);
    EXPECT_EQ(readout.rgbValues[0], (std::array<float, 3>{200, 120, 40}));

    // lcms2 on the same pixel.
    expectLabNear(readout.getListPointLocked(0), lcmsLab(test::kDebianSRGB, 200, 120, 40), "block");
    // A fixed number beside the lcms2 comparison: it would still catch an error shared by both
    // sides, such as one in the common decoder.
    EXPECT_NEAR(readout.getListPointLocked(0)[0], 58.45, 0.05);
    EXPECT_NEAR(readout.getListFloatLocked(1), readout.deltaEValues[1], 0);
    EXPECT_NE(readout.getListStringLocked(1).find(" DeltaE = "), std::string::npos);

    // No positions: the results stay. Out of range: zeros, 0 and the last text.
    readout.measure(3);
    EXPECT_EQ(readout.labValues.size(), 2u);
    EXPECT_EQ(readout.getListPointLocked(5), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(readout.getListFloatLocked(5), 0.0f);
    EXPECT_EQ(readout.getListStringLocked(5), readout.texts[1]);
    qvlColorReadout fresh;
    EXPECT_EQ(fresh.getListStringLocked(5), "");
}

TEST_F(ReadoutTest, aBlocksAverageIsTruncatedBeforeItIsWidened)
{
    // Red sums to 25 and green to 26 over 3 x 3: both average 2, widened to 514.
    paintBlock(1, 1, 3, 3, 3, 0);
    // Nine pixels of 3 sum to 27; these two take 2 off red and 1 off green. Rounding the averages,
    // 2.78 and 2.89, would give 3, and widening before the cut would give about 713 for red in
    // place of 514.
    paint(1, 1, 2, 2, 0);
    paint(2, 1, 2, 3, 0);
    qvlColorReadout readout;
    readout.addPoint(1, 1, 0);
    readout.measure(3);
    const auto measured = readout.getListPointLocked(0);
    const auto direct = readout.displayRGBToLab(2, 2, 0);
    // Exact equality, since both values come from the same read-out and transform; a tolerance
    // could hide an average that was not cut to 2.
    EXPECT_EQ(measured, direct);
    // The top-left pixel is (1, 3) in paint's coordinates and still holds 3, 3, 0. So rgbValues is
    // one pixel's colour, not the average behind the Lab value.
    EXPECT_EQ(readout.rgbValues[0], (std::array<float, 3>{3, 3, 0})) << "the block's top-left pixel";

}

// Display 0 shows sRGB, display 1 Adobe RGB, display 2 a profile that is not there.
class TwoDisplaysReadoutTest : public ReadoutTest {
protected:
    void SetUp() override
    {
        // The base runs first and saves the real services; the fake installed below then replaces
        // the base's fake, and the inherited TearDown still restores the real ones.
        ReadoutTest::SetUp();
        DisplayProfileServices fake;
        fake.systemProfilePath = [](int display, std::string& path) {
            // The lookup reports success for display 2 as well, so it is the opening of the
            // profile that fails, not the query for its path.
            path = display == 0 ? test::kDebianSRGB : display == 1 ? kAdobeRGB : "/nonexistent/display.icc";
            return 0;
        };
        setDisplayProfileServices(fake);
    }
    static constexpr int kColours[][3] = {{60, 220, 80}, {200, 120, 40}, {30, 60, 220}, {255, 255, 255}};
};

TEST_F(TwoDisplaysReadoutTest, readOutsOfTwoDisplaysInterleavedEachKeepTheirOwnProfile)
{
    qvlColorReadout srgb, adobe, missing;
    // Prepared in another order than they are read, with Adobe RGB last: if the read-outs shared
    // one current profile, sRGB would now be converted through the wrong one.
    missing.prepareColorReadout(2);
    srgb.prepareColorReadout(0);
    adobe.prepareColorReadout(1);
    for (const auto& c : kColours) {
        const std::string what = std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
        expectLabNear(srgb.displayRGBToLab(float(c[0]), float(c[1]), float(c[2])), lcmsLab(test::kDebianSRGB, c[0], c[1], c[2]),
                      "sRGB " + what);
        expectLabNear(adobe.displayRGBToLab(float(c[0]), float(c[1]), float(c[2])), lcmsLab(kAdobeRGB, c[0], c[1], c[2]),
                      "Adobe " + what);
        // This is what three zero words decode to: L is 0, and a and b are 0 / 256 - 128 = -128. A
        // failed transform therefore shows as this value, not as neutral black.
        EXPECT_EQ(missing.displayRGBToLab(float(c[0]), float(c[1]), float(c[2])), (std::array<float, 3>{0, -128, -128}))
            << "no profile, no transform: " << what;
    }

    // The frame's block reads, one display after the other, twice over.
    paintBlock(1, 1, 3, 30, 60, 220);
    // In the second round each read-out measures after the two others have used their own
    // displays, so a profile left behind by one would show in the next.
    for (int round = 0; round < 2; ++round) {
        for (qvlColorReadout* readout : {&srgb, &adobe, &missing}) {
            const std::uint32_t display = readout == &srgb ? 0 : readout == &adobe ? 1 : 2;
            readout->addPoint(1, 1, display);
            readout->measure(3);
        }
        const std::string what = "measured, round " + std::to_string(round);
        expectLabNear(srgb.getListPointLocked(0), lcmsLab(test::kDebianSRGB, 30, 60, 220), "sRGB " + what);
        expectLabNear(adobe.getListPointLocked(0), lcmsLab(kAdobeRGB, 30, 60, 220), "Adobe " + what);
        EXPECT_EQ(missing.getListPointLocked(0), (std::array<float, 3>{0, -128, -128})) << what;
    }
}

TEST_F(TwoDisplaysReadoutTest, aReadOutGivesTheSameValuesOnEveryThread)
{
    // Prepared on this thread, read on another; prepared on another, read here.
    qvlColorReadout preparedHere, preparedThere;
    preparedHere.prepareColorReadout(1);
    // The thread has ended before the first read, so the prepared state must not depend on
    // anything that lives only as long as the thread that made it.
    std::thread([&] { preparedThere.prepareColorReadout(0); }).join();
    // Turns 0 and 2 read on a new thread and turn 1 on this one, so both read-outs move between
    // threads in both directions.
    for (int turn = 0; turn < 3; ++turn) {
        const bool elsewhere = turn % 2 == 0;
        std::array<float, 3> here{}, there{};
        const auto read = [&] {
            here = preparedHere.displayRGBToLab(60, 220, 80);
            there = preparedThere.displayRGBToLab(60, 220, 80);
        };
        // The join comes before the checks, so here and there are written by one thread at a time
        // and complete when compared.
        if (elsewhere)
            std::thread(read).join();
        else
            read();
        const std::string what = elsewhere ? "on a second thread" : "on the test's thread";
        expectLabNear(here, lcmsLab(kAdobeRGB, 60, 220, 80), "prepared here, read " + what);
        expectLabNear(there, lcmsLab(test::kDebianSRGB, 60, 220, 80), "prepared there, read " + what);
    }
}

TEST_F(ReadoutTest, theClipboardGetsTextZero)
{
    paintBlock(1, 1, 3, 255, 255, 255);
    qvlColorReadout readout;
    readout.addPoint(1, 1, 0);
    readout.measure(3);
    const std::string text = readout.getListStringLocked(0);
    ASSERT_FALSE(text.empty());
    readout.copyLABInfoToClipboard();

    // A connection of its own makes the test an ordinary X client that pastes, separate from the
    // connection FLTK uses as the owner of the clipboard.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Never mapped: the window only serves as the requestor, which carries the property and
    // receives the SelectionNotify.
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(x, "CLIPBOARD", False), target = XInternAtom(x, "UTF8_STRING", False);
    const Atom property = XInternAtom(x, "ORVANE_TEST_PASTE", False);
    XConvertSelection(x, clipboard, target, property, window, CurrentTime);
    // Xlib buffers requests; flushing sends this one before the loop first lets FLTK look for it.
    XFlush(x);
    std::string pasted;
    bool answered = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop polls and must not block: the selection's owner runs on this same thread, so
    // waiting in XNextEvent would keep Fl::check from ever answering. The deadline ends the wait
    // if no answer comes.
    while (!answered && std::chrono::steady_clock::now() < until) {
        Fl::check(); // FLTK owns the selection and answers the request
        XEvent event;
        if (XCheckTypedWindowEvent(x, window, SelectionNotify, &event)) {
            // Set for a refusal too, where the property is None: the loop ends at once and the
            // text comparison fails, which tells a refusal from a timeout.
            answered = true;
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 256 KiB is read in one call. The True
            // deletes the property once it has been read to its end.
            if (event.xselection.property != None &&
                XGetWindowProperty(x, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success &&
                data) {
                pasted.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
        }
    }
    XDestroyWindow(x, window);
    XCloseDisplay(x);
    EXPECT_TRUE(answered);
    EXPECT_EQ(pasted, text);
}

TEST(DisplayColor, aLabColourUsesTheDisplaysSharedContextFrameAfterFrame)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    float r = -1, g = -1, b = -1;
    ASSERT_TRUE(computeDisplayColor(50, 20, -10, r, g, b));
    // Counted after the first call, which may itself build the shared context; the hundred calls
    // below must leave the number as it is.
    const int live = SpotColor::liveContexts();
    for (int frame = 0; frame < 100; ++frame) {
        float r2 = -1, g2 = -1, b2 = -1;
        ASSERT_TRUE(computeDisplayColor(50, 20, -10, r2, g2, b2));
        EXPECT_EQ(r2, r);
        EXPECT_EQ(g2, g);
        EXPECT_EQ(b2, b);
    }
    EXPECT_EQ(SpotColor::liveContexts(), live) << "no context built or released a frame";
    float wr = 0, wg = 0, wb = 0;
    ASSERT_TRUE(computeDisplayColor(100, 0, 0, wr, wg, wb));
    EXPECT_GT(wr, r);
    EXPECT_GT(wg, g);
}

// A display profile installed while the program runs (a calibration) reaches
// the read-out's colours both ways, and the read-out rebuilds its transform
// for a new file under the same name.
TEST(DisplayColor, aDisplayProfileInstalledMeanwhileReachesTheReadOut)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    const DisplayProfileServices saved = displayProfileServices();
    // The lambda shares this string, so assigning to *shown changes the display's profile without
    // installing the services again.
    auto shown = std::make_shared<std::string>(test::kDebianSRGB);
    DisplayProfileServices fake = saved;
    fake.systemProfilePath = [shown](int, std::string& path) {
        path = *shown;
        return 0;
    };
    setDisplayProfileServices(fake);
    // What a context made afresh for the profile gives.
    auto expected = [](const std::string& profile, const float lab[3]) {
        // A new SpotColor for each call holds nothing from an earlier profile. The table is used
        // only while this object is alive.
        SpotColor fresh{SpotColor::TablesOnly{}};
        std::array<float, 3> rgb{-1, -1, -1};
        const Bitmap* table = fresh.getDisplayLUT(profile.c_str());
        // Without a table the result stays at -1 in each channel, which cannot be mistaken for a
        // black that was really computed.
        if (!table) return rgb;
        float xyz[3];
        Lab2XYZ_D50(lab, xyz);
        xyzToDisplayRGB(fresh.transform, *table, xyz, rgb.data());
        return rgb;
    };
    const float lab[3] = {50, 40, -30};
    float r = -1, g = -1, b = -1;
    ASSERT_TRUE(computeDisplayColor(lab[0], lab[1], lab[2], r, g, b));
    EXPECT_EQ((std::array<float, 3>{r, g, b}), expected(test::kDebianSRGB, lab));

    const std::string adobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    *shown = adobe;
    // Changing the path is not enough: this call announces the change, and the next colour has to
    // come from the new profile.
    noteDisplayProfilesChanged();
    float r2 = -1, g2 = -1, b2 = -1;
    ASSERT_TRUE(computeDisplayColor(lab[0], lab[1], lab[2], r2, g2, b2));
    EXPECT_EQ((std::array<float, 3>{r2, g2, b2}), expected(adobe, lab));
    // Shows that the two profiles really differ for this colour; otherwise the equality above
    // would hold even with the old table still in use. The 0.05 is about 13 steps of 255, summed
    // over the channels.
    EXPECT_GT(std::fabs(r2 - r) + std::fabs(g2 - g) + std::fabs(b2 - b), 0.05f);
    std::array<float, 3> back{};
    // The way back, from display colour to Lab, must use the new profile as well; through the old
    // one the colour would not return to its start.
    ASSERT_TRUE(displayColorToLab(r2, g2, b2, back));
    EXPECT_NEAR(back[0], lab[0], 1.0f);
    EXPECT_NEAR(back[1], lab[1], 1.5f);
    EXPECT_NEAR(back[2], lab[2], 1.5f);

    // The block read-out: the same name, another file.
    const std::string same = (test::freshDir("readout-display") / "display.icc").string();
    std::filesystem::copy_file(test::kDebianSRGB, same);
    *shown = same;
    noteDisplayProfilesChanged();
    qvlColorReadout readout;
    readout.prepareColorReadout(0);
    const std::array<float, 3> srgbLab = readout.displayRGBToLab(0, 255, 0);
    // The path stays the same and only the contents change, so a transform remembered by file name
    // alone would still give the sRGB values.
    std::filesystem::copy_file(adobe, same, std::filesystem::copy_options::overwrite_existing);
    noteDisplayProfilesChanged();
    // Prepared again after the notice, because this is the step at which the read-out takes up the
    // new file.
    readout.prepareColorReadout(0);
    const std::array<float, 3> adobeLab = readout.displayRGBToLab(0, 255, 0);
    // Adobe RGB's green is more saturated, so its a value lies further below zero; the margin of
    // 10 is far beyond any rounding.
    EXPECT_LT(adobeLab[1], srgbLab[1] - 10) << "green " << srgbLab[1] << " then " << adobeLab[1];

    freeOpenProfileTransform();
    setDisplayProfileServices(saved);
}

// A renderer that keeps what each patch handed it.
class PatchRenderer : public TileRenderer_CPU {
public:
    // Keeps the first pixel's samples, which is enough for a patch of one colour, then passes the
    // bitmap on so that renderTile finds it as an input tile.
    bool setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name) override
    {
        inputs.emplace_back(bitmap.data, bitmap.data + bitmap.samplesPerPixel);
        return TileRenderer_CPU::setBitmapForTileWithID(bitmap, name);
    }
    bool renderTile(const std::string& name, Bitmap** out, bool) override
    {
        const Bitmap* input = getInputTile(name);
        if (!input || !out || !*out) return false;
        // The order, mask and indices are copied during the render because the caller puts them
        // back afterwards; a test looking later would see only the restored values.
        ordersSeen.push_back(channelOrder);
        effectiveSeen = effectiveChannelMask;
        indicesSeen = profileChannelIndices;
        std::uint8_t* px = (*out)->pixel(0, 0);
        // A fixed colour, whatever the ink: 51, 102 and 255 over 255 are 0.2, 0.4 and 1, so the
        // tests can follow it to the result.
        px[0] = 51;
        px[1] = 102;
        px[2] = 255;
        return true;
    }
    std::vector<std::vector<std::uint8_t>> inputs;
    std::vector<std::string> ordersSeen;
    std::uint32_t effectiveSeen = 0;
    std::vector<int> indicesSeen;
};

TEST(ColorPatch, inkPercentagesBecomeBytesAndTheRenderersStateComesBack)
{
    // The bytes fit 2.55 per percent, cut to an integer: 20 gives 51 and 50 gives 127.5, cut to
    // 127. In double arithmetic 100 * 2.55 falls just short of 255, hence 254.
    struct Case {
        std::array<float, 4> cmyk;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {{100, 0, 0, 0}, {254, 0, 0, 0}},
        {{50, 50, 50, 50}, {127, 127, 127, 127}},
        {{20, 40, 60, 80}, {51, 102, 153, 204}},
    };
    for (const Case& c : cases) {
        PatchRenderer r;
        r.channelMask = 0x3F;
        // 0x2F is 0x3F without bit 4, so one selected channel is out of play. The patch must
        // render with it included and then leave it out again.
        r.effectiveChannelMask = 0x2F;
        r.profileChannelIndices = {0, 1, 2, 3, 5, 4};
        r.setChannelOrder("c.ab");
        const auto rgb = renderCMYKPatch(r, 6, c.cmyk);
        ASSERT_EQ(r.inputs.size(), 1u);
        EXPECT_EQ(r.inputs[0], c.bytes);
        EXPECT_EQ(rgb, (std::array<float, 3>{float(51 / 255.0), float(102 / 255.0), 1.0f}));
        EXPECT_EQ(r.ordersSeen, std::vector<std::string>{"a.bc"});
        EXPECT_EQ(r.effectiveSeen, 0x3Fu) << "every selected channel takes part";
        EXPECT_EQ(r.indicesSeen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // Put back: the proof's next tiles map their channels as before.
        EXPECT_EQ(r.channelOrder, "c.ab");
        EXPECT_EQ(r.savedChannelOrder, "c.ab");
        EXPECT_EQ(r.effectiveChannelMask, 0x2Fu);
        EXPECT_EQ(r.profileChannelIndices, (std::vector<int>{0, 1, 2, 3, 5, 4}));
        EXPECT_FALSE(r.hasInputTile("cmykPatch")) << "never a tile of the image";
    }
    PatchRenderer three;
    // Three channels cannot hold four inks, so the result is black and the renderer is given no
    // bitmap at all.
    EXPECT_EQ(renderCMYKPatch(three, 3, {100, 0, 0, 0}), (std::array<float, 3>{0, 0, 0}));
    EXPECT_TRUE(three.inputs.empty());
}

TEST(ColorPatch, aNamedInkIsThatChannelAtFullStrength)
{
    PatchRenderer r;
    r.channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    r.profileChannelIndices = {1, 0, 2, 3, 4};
    EXPECT_EQ(renderInkPatch(r, 5, "Orange")[2], 1.0f);
    ASSERT_EQ(r.inputs.size(), 1u);
    // Orange is the fifth name, so the fifth sample is full. It is 255 here, not the 254 that 100
    // percent gives in a CMYK patch.
    EXPECT_EQ(r.inputs[0], (std::vector<std::uint8_t>{0, 0, 0, 0, 255}));
    EXPECT_EQ(r.profileChannelIndices, (std::vector<int>{1, 0, 2, 3, 4}));
    EXPECT_EQ(renderInkPatch(r, 5, "orange"), (std::array<float, 3>{0, 0, 0})) << "case counts";
    // The unmatched name returned before any bitmap was handed over, so the count is still that of
    // the first call.
    EXPECT_EQ(r.inputs.size(), 1u);
    // The letters are dealt out again from a in order of position and the dots stay where they
    // are, so the patch's samples are taken in sequence.
    EXPECT_EQ(patchOrderLetters("c.ab"), "a.bc");
    EXPECT_EQ(patchOrderLetters("..x"), "..a");
}

TEST_F(ReadoutTest, thePatchFillsTheViewportThroughTheSelectedImage)
{
    auto layout = std::make_shared<test::FakeImagesLayout>();
    auto image = makeSharedImg(layout);
    layout->images.push_back(image);
    auto view = std::make_shared<test::TestImageView>();
    view->image = std::make_unique<QVLImage>();
    auto renderer = std::make_unique<PatchRenderer>();
    // The image takes ownership of the renderer below; this pointer stays only to inspect what was
    // recorded.
    PatchRenderer* r = renderer.get();
    r->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    view->image->setRenderer(std::move(renderer));
    test::PatternProvider provider(256, 256, 256, 1, 5, 8, false);
    view->image->provider = &provider;
    image->imageView = view;

    test::Framebuffer fb(8, 8);
    ASSERT_TRUE(fb.complete());
    qvlImagesLayout::ColorPatch patch;
    patch.channel = "Orange";
    patch.c = 100; // a named ink wins over the rest
    layout->setColorPatch(patch);
    // Drawn before anything is selected, although the image is already in the layout: being listed
    // is not enough to be used for the patch.
    layout->drawColorPatch();
    EXPECT_EQ(fb.pixel(4, 4)[0], 0) << "no selected image: black";
    EXPECT_EQ(currentPatchRGB(), (std::array<float, 3>{0, 0, 0}));

    layout->selected = image;
    layout->drawColorPatch();
    EXPECT_EQ(fb.pixel(4, 4), (std::vector<std::uint16_t>{51, 102, 255, 255}));
    // Kept on a scale of 0 to 255, unlike the 0 to 1 that renderCMYKPatch and renderInkPatch
    // return.
    EXPECT_EQ(currentPatchRGB(), (std::array<float, 3>{51, 102, 255}));
    ASSERT_FALSE(r->inputs.empty());
    EXPECT_EQ(r->inputs.back(), (std::vector<std::uint8_t>{0, 0, 0, 0, 255})) << "no order: the provider's samples";

    patch.channel.clear();
    // With no ink named and the four inks at -1, the patch falls through to its Lab values.
    patch.c = patch.m = patch.y = patch.k = -1;
    patch.L = 50;
    patch.a = patch.b = 0;
    layout->setColorPatch(patch);
    const std::size_t rendered = r->inputs.size();
    layout->drawColorPatch();
    EXPECT_EQ(r->inputs.size(), rendered) << "a Lab patch goes straight to the display";
    float red = 0, green = 0, blue = 0;
    ASSERT_TRUE(computeDisplayColor(50, 0, 0, red, green, blue));
    // The stored colour keeps its fraction, so it must agree closely; the pixel below has been
    // rounded to a whole step and may be off by up to one.
    EXPECT_NEAR(currentPatchRGB()[1], green * 255, 1e-3);
    EXPECT_NEAR(fb.pixel(4, 4)[1], green * 255, 1.0);
}

} // namespace
} // namespace orvane
