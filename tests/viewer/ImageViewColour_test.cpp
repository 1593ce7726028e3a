// The colour set-up of an image view with its real image and renderers, on
// a display of the test's own whose profile is Adobe RGB (1998).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/Processes.h"
#include "foundation/detail/MemoryProbe.h"
#include "platform/GLContext.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"
#include "tiles/TileRenderer.h"
#include "viewer/DesktopViewFixture.h"
#include "viewer/ProofFixtures.h"
#include "viewer/ViewerTestSupport.h"

using namespace orvane;

namespace {

// The bool parameter is handed to setupWithImageProvider as its second argument. The instantiation
// at the end gives true and false, so a test body runs twice, labelled GPU and CPU, and has to
// hold for both.
class ImageViewColour : public test::DesktopViewFixture<::testing::TestWithParam<bool>> {
protected:
    // The display's profile is in place before the view is opened. An ASSERT that fails here keeps
    // the test body from running, so no body works on a half-made folder or a missing patch file.
    void SetUp() override
    {
        const std::string resources = test::viewerResources();
        ASSERT_FALSE(resources.empty());
        ASSERT_TRUE(test::useAdobeRGBForDisplay0());
        folder = test::freshDir("colour");
        ASSERT_TRUE(test::writePatchTiff(folder / "patches.tif"));
        openView(folder / "patches.tif", resources, 200, 100);
    }

    // The image has to come first, since setProfileAndSimulationProfile returns false on a view
    // with no image; the && also skips the profile when the image's set-up fails. Tests that want
    // a profile of their own call setupWithImageProvider directly instead.
    bool setUpPatches()
    {
        return view->setupWithImageProvider(provider.get(), GetParam()) &&
               view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC);
    }

    /// A copy of the printer profile in a folder of its own.
    std::string profileCopy(const std::string& name)
    {
        // Paper copies are written beside the profile they start from, so the profile gets a fresh
        // folder and the shared printer profile's folder stays as it was.
        const std::filesystem::path copy = test::freshDir("profile-" + name) / (name + ".icc");
        std::filesystem::copy_file(test::printerProfile(), copy);
        return copy.string();
    }

    std::filesystem::path folder;
};

// Gives an empty string when the file does not open as a profile, so a comparison with a real
// description fails instead of crashing.
std::string descriptionOf(const std::string& path)
{
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!p) return {};
    // Zeroed first, so a profile without a description reads as an empty string; a longer one is
    // cut to 511 characters.
    char text[512] = {};
    cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(p);
    return text;
}

// Gives 0, 0, 0 when the profile does not open or has no media white tag.
cmsCIEXYZ whiteOf(const std::string& path)
{
    cmsCIEXYZ white{0, 0, 0};
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!p) return white;
    // The tag's memory belongs to the open profile, so the value is copied out before
    // cmsCloseProfile frees it.
    if (auto* w = static_cast<cmsCIEXYZ*>(cmsReadTag(p, cmsSigMediaWhitePointTag))) white = *w;
    cmsCloseProfile(p);
    return white;
}

} // namespace

TEST_P(ImageViewColour, channelNamesFollowTheImage)
{
    ASSERT_TRUE(setUpPatches());
    const std::vector<std::string> cmyk = {"Cyan", "Magenta", "Yellow", "Black"};
    EXPECT_EQ(view->channelNames, cmyk);
    EXPECT_EQ(view->frameColourText, "#212121");
    // A value no set-up would produce: if the second set-up skipped the names, this would still be
    // there.
    view->channelNames = {"stale"};
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    EXPECT_EQ(view->channelNames, cmyk) << "a second set-up names the channels again";

    EXPECT_FALSE(view->setupWithImageProvider(nullptr, GetParam()));
    auto windowless = std::make_shared<QVLImageView_Desktop>(instance);
    EXPECT_FALSE(windowless->setupWithImageProvider(provider.get(), GetParam())) << "no window, no context";
}

TEST_P(ImageViewColour, channelColoursAreTheSolidsOnThePaper)
{
    ASSERT_TRUE(setUpPatches());
    // Read before getChannelColors, which may change the renderer's set-up while it works; the
    // check after the loop compares against this value.
    const std::uint32_t mask = view->getRenderer()->channelMask;
    const auto colours = view->getChannelColors();
    ASSERT_EQ(colours.size(), 4u);
    const std::vector<std::array<int, 3>> reference = test::referenceColours(test::printerProfile());
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const auto& entry = colours[std::size_t(c)];
        const std::string css = entry.at("CSSColor");
        // The length is checked before the text is cut up: "#RRGGBB" has its pairs at 1, 3 and 5,
        // and std::stoi would throw on an empty piece. "#212121", for example, gives 33 three
        // times.
        ASSERT_EQ(css.size(), 7u);
        const int rgb[3] = {std::stoi(css.substr(1, 2), nullptr, 16), std::stoi(css.substr(3, 2), nullptr, 16),
                            std::stoi(css.substr(5, 2), nullptr, 16)};
        // Patches 1-4 of the fixture are the four solids.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], reference[std::size_t(c + 1)][std::size_t(k)], 3) << css;
        // The entry also holds the channels as fractions of 255: 0x21 is 33, so about 0.129412.
        // The tolerance leaves room for a text with six decimals.
        EXPECT_NEAR(std::stod(entry.at("R")), rgb[0] / 255.0, 1e-6);
        EXPECT_NEAR(std::stod(entry.at("B")), rgb[2] / 255.0, 1e-6);
        // Compares the text with its own upper-case copy, so lower-case hex digits fail. The cast
        // matters because std::toupper is undefined for a negative char.
        EXPECT_EQ(css, [&] {
            std::string upper = css;
            for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            return upper;
        }());
    }
    EXPECT_EQ(view->getRenderer()->channelMask, mask) << "the renderer's set-up comes back";
    // No input tile may stay behind under the name "channels" once the colours have been worked
    // out.
    EXPECT_FALSE(view->getRenderer()->hasInputTile("channels"));
}

TEST_P(ImageViewColour, channelsChecksAndCurvesReachTheRenderer)
{
    ASSERT_TRUE(setUpPatches());
    TileRenderer& renderer = *view->getRenderer();
    // Channel 0 sets bit 0, and 33 less 32 sets bit 1, which makes 0b11. A plain shift of a 32-bit
    // value by 33 would be undefined.
    view->setViewChannels({0, 33});
    EXPECT_EQ(renderer.channelMask, 0b11u) << "33 wraps to channel 1";
    // An empty list means no channels, not a return to the full set.
    view->setViewChannels({});
    EXPECT_EQ(renderer.channelMask, 0u);

    view->setGamutCheckEnabled(true);
    EXPECT_TRUE(renderer.gamutCheckEnabled);
    view->setTotalInkCoverageCheckEnabled(true, 2.8f);
    EXPECT_TRUE(renderer.totalInkCheckEnabled);
    EXPECT_FLOAT_EQ(renderer.totalInkLimit, 2.8f);

    Bitmap curves(256, 1, 4, 16);
    curves.fill(0);
    // The second argument picks the table: 0 fills cmyk2cmykLUT and 1 fills spot2spotLUT.
    EXPECT_TRUE(view->setTransferCurves(curves, 0));
    EXPECT_NE(renderer.cmyk2cmykLUT, nullptr);
    EXPECT_TRUE(view->setTransferCurves(curves, 1));
    EXPECT_NE(renderer.spot2spotLUT, nullptr);
    test::CountingView none(nullptr);
    EXPECT_FALSE(none.setTransferCurves(curves, 0)) << "no renderer";

    view->setSimulationGains(0.9f, 1.0f, 1.1f);
    EXPECT_FLOAT_EQ(renderer.whitePointScale[0], 0.9f);
    EXPECT_FLOAT_EQ(renderer.whitePointScale[2], 1.1f);
    // The last argument lands in simulatedWhitePointValue; whitePointSimulationWeight is a
    // separate field and reads 1 here, not 0.5.
    view->setSimulatedWhitePoint({1, 2, 3}, {4, 5, 6}, 0.5f);
    EXPECT_EQ(renderer.simulatedWhitePoints[1], (std::vector<float>{4, 5, 6}));
    EXPECT_FLOAT_EQ(renderer.simulatedWhitePointValue, 0.5f);
    EXPECT_FLOAT_EQ(renderer.whitePointSimulationWeight, 1.0f);
}

TEST_P(ImageViewColour, aProfileTheImageRefusesGivesTheDefaultCMYKProfile)
{
    ASSERT_TRUE(setUpPatches());
    const std::filesystem::path garbage = folder / "garbage.icc";
    test::writeFile(garbage, "not a profile");
    // The call succeeds although the file is no profile. Afterwards displayProfilePath holds the
    // path that was asked for while the renderer works with the default, so the path does not tell
    // which profile is loaded; the renderer's profileID does.
    ASSERT_TRUE(view->setProfileAndSimulationProfile(garbage.string(), "", 1));
    EXPECT_EQ(view->displayProfilePath, garbage.string());
    EXPECT_NE(view->getRenderer()->profileID.find("CGATS21_CRPC6"), std::string::npos) << view->getRenderer()->profileID;
    test::CountingView none(nullptr);
    EXPECT_FALSE(none.setProfileAndSimulationProfile(test::printerProfile(), "", 1)) << "no image";
}

TEST_P(ImageViewColour, thePaperWhiteCopyOfTheProfile)
{
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    const std::string profile = profileCopy("press");
    // Read before a paper is set, to show later that the source file's white has not been
    // overwritten.
    const cmsCIEXYZ ownWhite = whiteOf(profile);
    ASSERT_TRUE(view->setProfileAndSimulationProfile(profile, "", 1));

    ColorValue none;
    // The name "None" stands for no paper, so no copy is made and the path stays the profile's.
    none.name = "None";
    view->setPaperColor(none, true);
    EXPECT_EQ(view->displayProfilePath, profile) << "no paper: the profile itself";

    ColorValue paper;
    // The dots, the slash and the colon each become an underscore and the space stays: "../Matt:
    // 2" turns into "___Matt_ 2", and one more underscore joins it to "press". Left as it is, the
    // name would lead out of the profile's folder.
    paper.name = "../Matt: 2";
    paper.XYZ[0] = 0.91f;
    paper.XYZ[1] = 0.95f;
    paper.XYZ[2] = 0.78f;
    view->setPaperColor(paper, true);
    const std::filesystem::path copy = std::filesystem::path(profile).parent_path() / "press____Matt_ 2.icc";
    EXPECT_EQ(view->displayProfilePath, copy.string()) << "one file name beside the profile";
    ASSERT_TRUE(std::filesystem::exists(copy));
    const cmsCIEXYZ white = whiteOf(copy.string());
    // An ICC profile stores XYZ in steps of 1/65536, so the values come back slightly rounded.
    EXPECT_NEAR(white.X, 0.91, 1e-4);
    EXPECT_NEAR(white.Y, 0.95, 1e-4);
    EXPECT_NEAR(white.Z, 0.78, 1e-4);
    // The copy's description is its own full path, which sets it apart from the profile it was
    // made from.
    EXPECT_EQ(descriptionOf(copy.string()), copy.string());
    EXPECT_EQ(whiteOf(profile).Y, ownWhite.Y) << "the profile itself is left alone";

    // Another paper starts from the profile, not from the first paper's copy.
    paper.name = "Gloss";
    // Built on the first copy, the name would carry both papers; press_Gloss.icc shows that the
    // original path is still known.
    view->setPaperColor(paper, true);
    EXPECT_EQ(view->displayProfilePath, (std::filesystem::path(profile).parent_path() / "press_Gloss.icc").string());
}

TEST_P(ImageViewColour, aPaperCopyThatFailsKeepsTheProfile)
{
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    const std::string profile = profileCopy("blocked");
    ColorValue paper;
    paper.name = "Matt";
    // The copy's name is taken by a folder: the copy cannot be made.
    std::filesystem::create_directories(std::filesystem::path(profile).parent_path() / "blocked_Matt.icc");
    // The paper is set as a field, not through setPaperColor, so that makePaperWhiteDisplayProfile
    // can be called alone and its result read.
    view->paperColor = paper;
    EXPECT_EQ(view->makePaperWhiteDisplayProfile(profile), profile);

    // A copy of something that is no profile cannot take the paper's white.
    const std::filesystem::path notProfile = folder / "plain.icc";
    // Here the file can be copied but not opened as a profile. The answer is again the path passed
    // in, so a caller always gets a path back in both failures.
    test::writeFile(notProfile, "plain text");
    EXPECT_EQ(view->makePaperWhiteDisplayProfile(notProfile.string()), notProfile.string());
}

// An image's curves are set inside the frame turn. Memory that runs out then
// loads no curves, and the box and the end come as the turn is let go: the
// box is a question to the main loop, which may be waiting for the turn.
TEST_P(ImageViewColour, outOfMemoryInsideTheFrameTurnLoadsNoCurvesAndEndsAsTheTurnIsLetGo)
{
    // In this style the child process starts the test program afresh and runs the test up to the
    // death statement, instead of going on from a fork of a process that may have threads and a GL
    // context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(setUpPatches());
    // The statement runs in the child, so the unset DISPLAY and the failing allocator do not reach
    // later tests. An exit with 0 would mean the failure was never acted on; the pattern also
    // wants the kept table reported before the message.
    EXPECT_EXIT(
        {
            // The box goes to standard error: shown, nobody would close it.
            ::unsetenv("DISPLAY");
            Bitmap curves(256, 1, 4, 16);
            curves.fill(0);
            const Bitmap* before = view->getRenderer()->cmyk2cmykLUT.get();
            {
                const platform::GLFrameTurn turn;
                detail::setMemoryProbeAllocator([](std::size_t) -> void* { return nullptr; });
                const bool loaded = view->setTransferCurves(curves, 0);
                std::fprintf(stderr, "inside the turn: %s, %s\n", loaded ? "loaded" : "not loaded",
                             view->getRenderer()->cmyk2cmykLUT.get() == before ? "the table kept" : "a new table");
            }
            std::fprintf(stderr, "went on after the turn\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(kOutOfMemoryExitStatus),
        "inside the turn: not loaded, the table kept\n.*Out Of Memory: The application will Quit");
}

// The returned text becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Renderers, ImageViewColour, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "GPU" : "CPU"; });
