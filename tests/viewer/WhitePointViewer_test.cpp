// The other-white-point simulation of an image shown by the viewer: the
// image's flag, the gains at its view, the viewer's menu toggle and the
// missing-profile dialog built in the viewer's UI layer.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestImageView.h"
#include "ViewerObjectSupport.h"
#include "colour/ProfileManager.h"
#include "documents/ImageDocument.h"
#include "support/TempRoot.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIImage.h"
#include "viewer/WhitePointSimulation.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Stands in for the image's view and keeps the gains in the order they arrive. Tests read both the
// values and the count, since an extra or a missing call matters as much as a wrong number.
class GainsView : public test::TestImageView {
public:
    void setSimulationGains(float red, float green, float blue) override { gains.push_back({red, green, blue}); }
    std::vector<CalibrationWhite> gains;
};

// The calibrations of the proof's white point in one folder.
class NamedProfiles : public ManagedDisplayProfiles {
public:
    // The name follows the proof's current white, so after a switch from D50 to D65 the same call
    // returns the other file. The log entry shows which display was asked for and when.
    std::string desiredProfileForDisplay(qvlViewer& viewer, int displayIndex) override
    {
        calls.push_back("desired " + std::to_string(displayIndex));
        return (folder / ("Mon_" + viewer.proofParameters()->getWhitePointName() + "_L160_G22.icc")).string();
    }
    fs::path folder;
};

fs::path calibration(const fs::path& path, const std::string& record)
{
    fs::create_directories(path.parent_path());
    // The eight zero bytes need the counted constructor, as a literal beginning with a zero byte
    // would convert to an empty string.
    const std::string text = std::string(8, '\0') + record;
    EXPECT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 2.2f, 0, path.c_str(), "", text.c_str()), 0);
    return path;
}

// The viewer and its master come from ViewerFixture, a base class, so they exist before the
// constructor body uses them.
struct WhitePointViewer : test::ViewerFixture, ::testing::Test {
    WhitePointViewer()
    {
        // The viewer's own layout, drawing its UI into the fixture's master.
        viewer->setLayoutPort(nullptr);
        // The master has to be in place before it is published, otherwise the viewer would pass on
        // the old one.
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        // Not 0, so that the logged "desired 1" can only come from this setting and not from a
        // default index.
        viewer->config.lastSelectedDisplayIndex = 1;
        dir = test::freshDir("white-viewer");
        profiles->folder = dir;
        calibration(dir / "Mon_D50_L160_G22.icc", "lutEndPointR = 1\nlutEndPointG = 0.932\nlutEndPointB = 0.788\n");
        calibration(dir / "Mon_D65_L160_G22.icc", "lutEndPointR = 0.994\nlutEndPointG = 0.98\nlutEndPointB = 0.945\n");
        // Installed for the whole process, not for this viewer alone, so the destructor has to
        // take it out again.
        setManagedDisplayProfiles(profiles);
        image = makeSharedImg(viewer);
        image->imageView = view;
    }
    ~WhitePointViewer() override
    {
        // Later tests would otherwise get their profiles from this fixture's folder.
        setManagedDisplayProfiles(nullptr);
    }

    fs::path dir;
    std::shared_ptr<NamedProfiles> profiles = std::make_shared<NamedProfiles>();
    std::shared_ptr<GainsView> view = std::make_shared<GainsView>();
    std::shared_ptr<qvlImg> image;
};

} // namespace

TEST_F(WhitePointViewer, theFlagSetsTheGainsAtTheImagesView)
{
    image->setSimulateOtherWhitePoint(true);
    EXPECT_TRUE(image->getSimulateOtherWhitePoint());
    // Exactly one call: setting the flag applies the gains once and does not reset them to 1
    // first.
    ASSERT_EQ(view->gains.size(), 1u);
    EXPECT_NEAR(view->gains[0][0], 0.997, 1e-4);
    EXPECT_NEAR(view->gains[0][1], 1.0258, 1e-4);
    EXPECT_NEAR(view->gains[0][2], 1.0996, 1e-4);
    EXPECT_EQ(profiles->calls, std::vector<std::string>{"desired 1"}) << "the settings' selected display";

    image->setSimulateOtherWhitePoint(false);
    ASSERT_EQ(view->gains.size(), 2u);
    EXPECT_EQ(view->gains[1], (CalibrationWhite{1, 1, 1}));
    EXPECT_FALSE(uiLayer()->getGroup("alertDialogMissingProfile"));

    // The viewer gone: nothing happens.
    const std::shared_ptr<qvlImg> orphan = makeSharedImg(nullptr);
    // The orphan shares the view, so gains set by mistake would show up as a third entry.
    orphan->imageView = view;
    orphan->setSimulateOtherWhitePoint(true);
    EXPECT_EQ(view->gains.size(), 2u);
}

TEST_F(WhitePointViewer, aMissingOtherCalibrationOpensTheDialogAndTurnsTheFlagOff)
{
    fs::remove(dir / "Mon_D65_L160_G22.icc");
    image->setSimulateOtherWhitePoint(true);
    // The setter was given true, yet the flag reads false afterwards: the outcome of the
    // simulation is written back to the image.
    EXPECT_FALSE(image->getSimulateOtherWhitePoint());
    EXPECT_TRUE(view->gains.empty()) << "the gains are not touched";
    const std::shared_ptr<qvlUIGroup> dialog = uiLayer()->getGroup("alertDialogMissingProfile");
    ASSERT_TRUE(dialog) << "built in the viewer's UI layer";
    // The dialog's objects carry its id as a suffix.
    EXPECT_TRUE(dialog->getObject("msgBox_alertDialogMissingProfile"));
    EXPECT_TRUE(dialog->getObject("msgBoxAlt_alertDialogMissingProfile")) << "the second line";
    EXPECT_TRUE(dialog->getObject("msgOKButton_alertDialogMissingProfile"));
}

TEST_F(WhitePointViewer, theMenuToggleFlipsTheSelectedImage)
{
    viewer->toggleSimulateOtherWhitePoint();
    EXPECT_TRUE(view->gains.empty()) << "no selected image";

    // The qualified name calls that base class's own selectImage, whatever the viewer's class
    // declares under the same name.
    viewer->qvlImagesLayoutPositions::selectImage(image);
    viewer->toggleSimulateOtherWhitePoint();
    EXPECT_TRUE(image->getSimulateOtherWhitePoint());

    // The menu shows the image's flag and follows the toggle, staying open.
    viewer->buildImageContextMenu(image, 20, 20);
    // Looks the menu up afresh on each call, so it also holds if the toggle rebuilds it. An empty
    // result means the menu, its entry or the entry's single picture is absent, which keeps that
    // case apart from a switch shown as off.
    auto entryShown = [this]() -> std::optional<bool> {
        const std::shared_ptr<qvlUIGroup> menu = uiLayer()->getGroup("imageContextMenu");
        const auto entry = menu ? std::dynamic_pointer_cast<qvlUIObjectRect>(menu->getObject("menuD65")) : nullptr;
        if (!entry || entry->mImages.size() != 1) return std::nullopt;
        return entry->mImages[0]->mIsDown;
    };
    EXPECT_EQ(entryShown(), std::optional<bool>(true));
    viewer->toggleSimulateOtherWhitePoint();
    EXPECT_FALSE(image->getSimulateOtherWhitePoint());
    EXPECT_EQ(entryShown(), std::optional<bool>(false)) << "the menu stays open and follows";
    // One entry from switching on before the menu was built, one from switching off through it.
    ASSERT_EQ(view->gains.size(), 2u);
    EXPECT_EQ(view->gains[1], (CalibrationWhite{1, 1, 1}));

    // The proof's white switched: the profile loading sets every image's flag again.
    image->simulateOtherWhitePoint = true;
    // The flag was just set directly on the member, not through the setter, so no gains were
    // applied and the count is still two.
    viewer->placeImageAt(image, 0, 0, 0);
    // A separate object whose loading is called directly, so its log holds this one call, with the
    // two true arguments written as 11. The lookup of the desired profile still goes through the
    // fixture's installed profiles.
    ManagedDisplayProfiles placeholder;
    placeholder.loadManagedDisplayProfiles(*viewer, true, true);
    EXPECT_EQ(placeholder.calls, std::vector<std::string>{"loadManagedDisplayProfiles 11"});
    EXPECT_TRUE(image->getSimulateOtherWhitePoint());
    EXPECT_EQ(view->gains.size(), 3u) << "applied again";
}

TEST_F(WhitePointViewer, switchingTheProofsWhiteSimulatesFromTheNewOne)
{
    viewer->proofParameters()->illuminantCode = 4;
    viewer->placeImageAt(image, 0, 0, 0);
    image->setSimulateOtherWhitePoint(true);
    ASSERT_EQ(view->gains.size(), 1u);

    viewer->toggleSwitchProofWhitePoint();
    ASSERT_EQ(viewer->proofParameters()->getWhitePointName(), "D65");
    // The order matters: the second lookup comes after the loading. A lookup made before the
    // switch would name the D50 file and simulate from the old white.
    EXPECT_EQ(profiles->calls, (std::vector<std::string>{"desired 1", "loadManagedDisplayProfiles 11", "desired 1"}));
    EXPECT_TRUE(image->getSimulateOtherWhitePoint());
    ASSERT_EQ(view->gains.size(), 2u) << "the simulation follows the new white";
    const CalibrationWhite d65{0.994f, 0.98f, 0.945f}, d50{1.0f, 0.932f, 0.788f};
    // D65 is now the source and D50 the target, the reverse of the first application. Red: 1 + 0.5
    // x (1 / 0.994 - 1) = 1.0030, where it was 0.997 before.
    const CalibrationWhite expected = simulationGains(d65, d50, 0.5f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(view->gains[1][c], expected[c], 1e-5) << c;
}
