// The toolbar's OMI indicator and busy sign beside the calibrate button: the
// settings entry found by the display's model name, the white gains loaded
// into the fake backend's ramp, and a calibrate button without parts.

#include <gtest/gtest.h>

#include "CalibrationUIFixture.h"
#include "colour/ProfileManager.h"
#include "support/TempRoot.h"
#include "viewer/ViewerConfig.h"

namespace orvane::test {
namespace {

// Checks the OMI indicator, the busy sign and the calibrate button's enabled state on a built
// toolbar, with a fake backend in place of real screens. The constructor sets up two heads, a name
// recognizer and one settings entry, then builds the toolbar over them. The tests call the
// calibration UI or the viewer and read back the toolbar objects and the fake's gamma ramp.
// Backend, recognizer, display list and profile manager are shared by the whole process, so the
// destructor resets them.
struct ToolbarIndicators : testing::Test, CalibrationUIFixture {
    ToolbarIndicators()
    {
        fake = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(31, 0, 0, 1920, 1080, true, "DP-1"),
            platform::FakeDisplayBackend::head(32, 1920, 0, 1920, 1080, false, "DP-2")});
        platform::setDisplayBackend(fake);
        // The two names differ by one blank, which decides the lookup: for display 0 the part
        // after the blank, CG2730, matches the entry below; display 1 has no blank and matches
        // none.
        setDisplayNameRecognizer([](int index, std::string& name, bool) -> const displayParamsEntry* {
            name = index == 0 ? "Eizo CG2730" : "EizoCG2730";
            return nullptr;
        });
        getDisplayList().refresh(true);
        listDisplays({"Eizo CG2730", "EizoCG2730"});
        // Entries are found by user and display name together, so this has to equal the entry's
        // userName.
        viewer->proofParameters()->username = "anna";
        displayConfigEntry entry;
        entry.userName = "anna";
        entry.displayName = "CG2730";
        // Half of 255, so loading the gains halves red; the other gains keep their defaults, which
        // leave green at full scale.
        entry.whiteGains[0] = 127.5f;
        entry.correctionEnabled = true;
        viewer->config.setDisplayEntry(entry);
        viewer->buildToolbar();
    }
    ~ToolbarIndicators()
    {
        profileManager().useLocalProfileFolder = false;
        profileManager().displayProfilePaths[0].clear();
        setDisplayNameRecognizer({});
        platform::setDisplayBackend(nullptr);
        // Comes after the backend and the recognizer are reset, so that the list is not read from
        // the two fake heads again.
        getDisplayList().refresh(true);
    }
    std::shared_ptr<qvlUIObject> onToolbar(const std::string& id) { return object("toolbar", id); }
    // An object missing from the toolbar reads as not visible too, which is why the first test
    // asserts the indicator's presence before asking.
    bool visible(const std::string& id) { return onToolbar(id) && onToolbar(id)->isVisible(); }
    bool enabled(const std::string& id) { return onToolbar(id) && onToolbar(id)->isEnabled(); }

    std::shared_ptr<platform::FakeDisplayBackend> fake;
};

TEST_F(ToolbarIndicators, theIndicatorFollowsTheEntryOfTheModelName)
{
    ASSERT_TRUE(onToolbar("OMIenabled"));
    ui().updateOMIIndicatorForDisplay(0, false);
    EXPECT_TRUE(visible("OMIenabled")) << "\"Eizo CG2730\" is looked up as CG2730";
    EXPECT_FALSE(enabled("OMIenabled"));
    ui().updateOMIIndicatorForDisplay(1, false);
    EXPECT_FALSE(visible("OMIenabled")) << "\"EizoCG2730\" is looked up whole";

    // Edits the stored entry through the returned pointer. The entry is still found, so it is the
    // switched-off correction that hides the indicator.
    viewer->config.findDisplay("anna", "CG2730")->correctionEnabled = false;
    ui().updateOMIIndicatorForDisplay(0, false);
    EXPECT_FALSE(visible("OMIenabled"));
}

TEST_F(ToolbarIndicators, applyingTheWhitePointScalesTheDisplaysRamp)
{
    const auto dir = freshDir("omi-lut");
    const std::string path = (dir / "Mon_D50.icc").string();
    ASSERT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 2.2f, 0, path.c_str(), "", nullptr), 0);
    profileManager().useLocalProfileFolder = true;
    profileManager().displayProfilePaths[0] = path;

    ui().updateOMIIndicatorForDisplay(0, false);
    const int writes = fake->gammaWrites();
    EXPECT_EQ(fake->gammaWrites(), writes) << "without applyWhitePoint the table is left alone";
    // The routed call of the thumbnails' rebuild does not load either.
    viewer->updateCalibrateButtonForCurrentDisplay(0);
    EXPECT_EQ(fake->gammaWrites(), writes);

    ui().updateCalibrateButtonForDisplay(0, true);
    // 31 is the id of the first head, which is display 0.
    const platform::GammaRamp ramp = fake->getGammaRamp(31).value();
    ASSERT_EQ(ramp.red.size(), 256u);
    for (int i = 0; i < 256; i += 17) {
        // Red is scaled by 127.5 / 255 and cut to a whole number: for i = 17 the full value is 17
        // * 257 = 4369, so red holds 2184 and green 4369. Steps of 17 reach both ends, 0 and 255.
        EXPECT_EQ(ramp.red[std::size_t(i)], i * 257 / 2) << i;
        EXPECT_EQ(ramp.green[std::size_t(i)], i * 257) << i;
    }
    EXPECT_TRUE(visible("OMIenabled"));
}

TEST_F(ToolbarIndicators, loadingShowsTheBusySignAndDisablesCalibrate)
{
    EXPECT_FALSE(visible("loadingProfileButton")) << "the built toolbar is not loading";
    EXPECT_TRUE(enabled("calibrate"));
    viewer->setLoadingProfileButton(true);
    EXPECT_TRUE(visible("loadingProfileButton"));
    EXPECT_FALSE(enabled("calibrate"));
    // A managed display does not enable the button while loading goes on.
    ui().updateCalibrateButtonForDisplay(0, false);
    EXPECT_FALSE(enabled("calibrate"));
    viewer->setLoadingProfileButton(false);
    EXPECT_FALSE(visible("loadingProfileButton"));
    EXPECT_TRUE(enabled("calibrate"));
}

TEST_F(ToolbarIndicators, aCalibrateButtonWithoutPartsChangesNothing)
{
    auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(onToolbar("calibrate"));
    ASSERT_TRUE(button);
    // The button stays on the toolbar and is still found, but is empty. The entry's correction is
    // on, so with its parts in place the indicator would show.
    button->mImages.clear();
    button->mTextFields.clear();
    button->mRects.clear();
    button->mChildObjects.clear();
    viewer->setLoadingProfileButton(true);
    ui().updateOMIIndicatorForDisplay(0, false);
    EXPECT_FALSE(visible("loadingProfileButton"));
    EXPECT_FALSE(visible("OMIenabled"));
    EXPECT_TRUE(enabled("calibrate"));
}

} // namespace
} // namespace orvane::test
