// Loading the managed displays' profiles from a scripted calibrator list on
// the fake display backend: the slow-table shortcut, the skipped entries,
// the stored system profiles and the bail-out.

#include <gtest/gtest.h>

#include <cmath>

#include "CalibrationUIFixture.h"
#include "colour/ProfileManager.h"
#include "documents/ColorReadout.h"
#include "documents/LayoutOverlays.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane::test {
namespace {

// Runs the profile-loading pass against a fake display backend and a scripted calibrator, then
// reads the outcome from the recorded calls, the stored system profiles and the viewer. A test
// fills calibrator->entries, and systemPaths plays the system's current profile for each display
// number. The pass hands its run settings to the calibrator, skips entries it may not touch,
// remembers the profile a display had and installs the desired one as a "setSystemProfile" call.
// The display backend and the profile services are global, so the fixture saves or resets them and
// puts them back when it ends.
struct ProfileLoading : testing::Test, CalibrationUIFixture {
    ProfileLoading()
    {
        fake = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(41, 0, 0, 1920, 1080, true, "DP-1"),
            platform::FakeDisplayBackend::head(42, 1920, 0, 1920, 1080, false, "DP-2")});
        platform::setDisplayBackend(fake);
        // The list is refreshed after the backend is exchanged, since it would otherwise still
        // describe the displays of the previous one.
        getDisplayList().refresh(true);
        saved = displayProfileServices();
        // Starting from a copy keeps the other services as they were and replaces only the path
        // lookup.
        DisplayProfileServices services = saved;
        services.systemProfilePath = [this](int number, std::string& path) {
            // A number without an entry gets an empty path, and the lookup still returns 0.
            path = systemPaths[number];
            return 0;
        };
        setDisplayProfileServices(services);
        viewer->config.displays = {0, 1};
        dir = freshDir("profile-loading");
    }
    // The body runs before the members are destroyed, so the lookup that captured this fixture is
    // uninstalled while systemPaths still exists. The backend is reset before the refresh, so the
    // list no longer describes the fake heads.
    ~ProfileLoading()
    {
        setDisplayProfileServices(saved);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    /// A profile with an identity video table at the path.
    std::string profileAt(const std::string& path)
    {
        // The desired path may lie in a folder that does not exist yet, so its parents are made
        // before the profile is written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 2.2f, 0, path.c_str(), "", nullptr), 0);
        return path;
    }
    // Keeps the order of the calls and leaves out the calibrator's other ones, so a test can
    // compare complete install lists.
    std::vector<std::string> installs() const
    {
        std::vector<std::string> out;
        for (const std::string& call : calibrator->calls)
            if (call.starts_with("setSystemProfile")) out.push_back(call);
        return out;
    }

    std::shared_ptr<platform::FakeDisplayBackend> fake;
    DisplayProfileServices saved;
    std::map<int, std::string> systemPaths;
    std::filesystem::path dir;
};

TEST_F(ProfileLoading, aBenQDisplayWithItsDesiredProfileInPlaceReloadsOnlyItsCurves)
{
    calibrator->entries = {{true, "BenQ SW271", "BenQ", 0, "Generic LCD Monitor"}};
    viewer->config.lastDisplayPlugin = "BenQ";
    viewer->config.lastSensorPlugin = "i1Display Pro";
    viewer->proofParameters()->lumValue = 120;
    // The desired path is read from the status entry, so the entry has to be filled before it is
    // looked up.
    ui().fillupCalibrationStatus(0);
    const std::string desired = ui().findCalibrationStatus(0).value().desiredProfilePath;
    ASSERT_FALSE(desired.empty());
    // Making the desired file the system's current profile is what sets up the shortcut.
    systemPaths[0] = profileAt(desired);

    // Counted before the pass, because only the increase shows that curves were written; the
    // absence of an install alone would also fit a pass that did nothing.
    const int writes = fake->gammaWrites();
    ui().loadManagedDisplayProfiles(false);
    EXPECT_TRUE(installs().empty());
    EXPECT_GT(fake->gammaWrites(), writes) << "the profile's curves are loaded";
    // The run's settings go to the calibrator before any profile is loaded.
    ASSERT_EQ(calibrator->settings.size(), 1u);
    const CalibrationCalibrator::RunSettings& s = calibrator->settings.front();
    EXPECT_EQ(s.displayPlugin, "BenQ");
    EXPECT_EQ(s.sensorPlugin, "i1Display Pro");
    EXPECT_EQ(s.processKind, 1);
    EXPECT_TRUE(s.validateAfter);
    EXPECT_TRUE(s.setDisplay);
    EXPECT_FLOAT_EQ(s.luminance, 120.0f);
    EXPECT_FLOAT_EQ(s.gamma, -1.0f);
    EXPECT_EQ(s.proof, viewer->proofParameters());

    // With true, the profile is installed again although it is already in place.
    ui().loadManagedDisplayProfiles(true);
    EXPECT_EQ(installs(), std::vector<std::string>{"setSystemProfile 0 " + desired + " 1"});
}

TEST_F(ProfileLoading, skippedEntriesAndStoredProfiles)
{
    systemPaths = {{0, "/first/zero.icc"}, {1, "/first/one.icc"}, {2, "/first/two.icc"}, {3, "/first/three.icc"}};
    viewer->config.unmanagedDisplays = {"Side 3"};
    // Only position 1 should be installed. Position 0 counts as Native because text after "Native"
    // is accepted, position 2 is unmanaged, and position 3 has its first flag off.
    calibrator->entries = {{true, "Left 1", "", 0, "NativeX"},
                           {true, "Middle 2", "", 1, "Nativ"},
                           {true, "Side 3", "", 2, "Other"},
                           {false, "", "", 3, "Other"}};
    // The capture is set up before the pass, whose messages are checked below.
    DebugCapture capture;
    ui().loadManagedDisplayProfiles(false);
    const std::vector<std::string> loaded = installs();
    ASSERT_EQ(loaded.size(), 1u) << "\"NativeX\" is Native, \"Nativ\" is not";
    EXPECT_TRUE(loaded[0].starts_with("setSystemProfile 1 ")) << loaded[0];
    EXPECT_FALSE(ui().storedSystemProfiles.contains(2)) << "the unmanaged display is skipped first";
    EXPECT_FALSE(ui().storedSystemProfiles.contains(3)) << "no session";
    EXPECT_EQ(ui().storedSystemProfiles.at(1), "/first/one.icc");
    EXPECT_EQ(capture.count("Native profile display, do not set the profile...\n"), 1);
    EXPECT_EQ(capture.count("Unmanaged display, do not set the profile...\n"), 1);
    // The messages number displays from one, so position 1 is logged as display 2, and "display 1"
    // would be the skipped Native entry.
    EXPECT_TRUE(capture.has("loading profile for display 2\n"));
    EXPECT_FALSE(capture.has("loading profile for display 1\n"));
    EXPECT_TRUE(capture.has("done loading profiles\n"));

    // A later pass keeps the first profile.
    systemPaths[1] = "/later/one.icc";
    // The system now reports another path for display 1. The stored one must not be overwritten,
    // or the profile from before the first pass would be lost.
    ui().loadManagedDisplayProfiles(false);
    EXPECT_EQ(ui().storedSystemProfiles.at(1), "/first/one.icc");
    EXPECT_FALSE(shown("toolbar", "loadingProfileButton"));
}

TEST_F(ProfileLoading, aFinishedPassTakesTheLayoutsProgressObjectsAway)
{
    struct Overlay : ImageProgressOverlay {
        bool setIcon(double, double, double, double) override { return true; }
        void setShowDownloadIcon(bool) override {}
        void setShowPercentSign(bool) override {}
        void release() override { ++releases; }
        int releases = 0;
    };
    // The test holds its own references, so the release counts can still be read after the viewer
    // has dropped the objects.
    const auto first = std::make_shared<Overlay>(), second = std::make_shared<Overlay>();
    viewer->progressA = first;
    viewer->progressB = second;
    calibrator->entries = {{true, "Left 1", "", 0, "Other"}};
    ui().loadManagedDisplayProfiles(false);
    EXPECT_EQ(installs().size(), 1u);
    EXPECT_FALSE(viewer->progressA);
    EXPECT_FALSE(viewer->progressB);
    // Exactly one: dropping the pointer without calling release would leave 0, and releasing twice
    // would give 2.
    EXPECT_EQ(first->releases, 1);
    EXPECT_EQ(second->releases, 1);
}

TEST_F(ProfileLoading, withoutAManagedDisplayItBailsOutAndHidesTheBusySign)
{
    listDisplays({"Left 1", "Right 2"});
    viewer->buildToolbar();
    // The button is switched on first, on a toolbar built for it, so that its being hidden at the
    // end is an effect of the pass.
    viewer->setLoadingProfileButton(true);
    viewer->config.unmanagedDisplays = {"Left 1", "Right 2"};
    DebugCapture capture;
    // Forcing does not override the unmanaged list.
    ui().loadManagedDisplayProfiles(true);
    EXPECT_TRUE(capture.has("Bailing out.\nEither no managed display selected or user not allowed to manage colors\n"));
    EXPECT_TRUE(installs().empty());
    // The bail-out comes before the run settings are handed over.
    EXPECT_TRUE(calibrator->settings.empty());
    EXPECT_FALSE(shown("toolbar", "loadingProfileButton"));
}

// The pass installs the desired profile while the program runs: display 0's
// colours come from it afterwards, not from the tables made before.
TEST_F(ProfileLoading, theProfileAPassInstallsReachesTheDisplaysColours)
{
    systemPaths[0] = profileAt((dir / "before.icc").string());
    calibrator->entries = {{true, "Left 1", "", 0, "Other"}};
    ui().fillupCalibrationStatus(0);
    const std::string desired = ui().findCalibrationStatus(0).value().desiredProfilePath;
    ASSERT_FALSE(desired.empty());
    std::filesystem::create_directories(std::filesystem::path(desired).parent_path());
    // Written with gamma 1.0, unlike the 2.2 of the profile in place, so the two give clearly
    // different colours.
    ASSERT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 1.0f, 0, desired.c_str(), "", nullptr), 0);
    // Makes an install change what the path lookup reports, as the recorded call alone would leave
    // the old path in place.
    calibrator->installs = [this](std::size_t position, const std::string& path) {
        systemPaths[int(position)] = path;
    };
    float r0 = -1, g0 = -1, b0 = -1;
    // Asking for a colour before the pass builds the tables that must not survive it. Lightness 50
    // is a luminance of ((50 + 16) / 116)^3 = 0.1842, which gamma 2.2 encodes as about 0.46.
    ASSERT_TRUE(computeDisplayColor(50, 0, 0, r0, g0, b0));
    EXPECT_NEAR(r0, std::pow(0.1842f, 1 / 2.2f), 0.02f) << "gamma 2.2";

    ui().loadManagedDisplayProfiles(false);
    ASSERT_EQ(installs(), std::vector<std::string>{"setSystemProfile 0 " + desired + " 1"});
    float r1 = -1, g1 = -1, b1 = -1;
    ASSERT_TRUE(computeDisplayColor(50, 0, 0, r1, g1, b1));
    // With the linear profile the value is 0.1842 itself. Old tables would still give about 0.46,
    // far outside the tolerance of 0.02.
    EXPECT_NEAR(r1, 0.1842f, 0.02f) << "linear";
    EXPECT_NEAR(g1, 0.1842f, 0.02f);
}

TEST_F(ProfileLoading, theViewersCallsTakeTheCalibrationPath)
{
    calibrator->entries = {{true, "Left 1", "", 0, "Other"}};
    installCalibrationUI();
    // The installed services are copied and only the calibrator is exchanged, so the viewer's own
    // calls end in the recording one.
    CalibrationUIServices ui = calibrationUIServices();
    ui.calibrator = calibrator;
    setCalibrationUIServices(ui);
    // The white-point switch and "loadMatchingProfiles" force; both load.
    viewer->loadManagedDisplayProfiles(true, true);
    ASSERT_TRUE(viewer->topLevelActions("loadMatchingProfiles", {}));
    EXPECT_EQ(installs().size(), 2u);
    EXPECT_EQ(calibrator->settings.size(), 2u);
    // The hook and the registered features outlive the fixture, so they are cleared here to keep
    // them from reaching later tests.
    setManagedDisplayProfiles(nullptr);
    clearViewerFeaturesForTest();
}

} // namespace
} // namespace orvane::test
