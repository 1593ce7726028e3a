// Display sessions with the monitor plug-ins the client ships: binding, connection and system profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <lcms2.h>

#include "DisplayProfileFile.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/DisplaySession.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "plugins/monitors/MonitorPlugins.h"
#include "plugins/monitors/UUPluginMonitor.h"
#include "plugins/monitors/eizo/EizoMonitor.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Gives the last line that is not empty. In "a\nb\n\n" the last character that is no line break is
// at 2 and the break before it at 1, so the result is the one character from 2, "b". Text without
// a break is returned from its start, and an empty log gives an empty string.
std::string lastLine(const std::string& file)
{
    const std::string text = test::readFile(fs::path(getLogFolder()) / file);
    const auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Runs a session without a calibrator: the plug-ins come from the client's own bundles, and a host
// record takes the calibrator's place. Its callbacks store what the session reports, so a test can
// count exchanges and read delays.
class MonitorBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback and the application code are set before the bundles load, so that both are
        // in place while plug-ins are being accepted.
        manager.setHostCallback(acceptMonitorPlugin);
        manager.setAppCode("*CEYD*");
        manager.loadBundles((fs::path(ORVANE_CLIENT_RESOURCES) / "Monitors").c_str(), &prototype);
        host.monitorManager = &manager;
        host.setMonitorCallbacks = [this](const qvlMonitorCallbacks& record) {
            ++exchanges;
            lastRecord = record;
        };
        host.blockDelay = [this](std::int32_t delay) { delays.push_back(delay); };
        session.host = &host;
        session.displayName = "Panel 1";
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true)}));
        getDisplayList().refresh(true);
    }
    void TearDown() override
    {
        // The current Eizo monitor, the display parameters and the resources path belong to the
        // process, not to the fixture, so they are put back for the next test.
        setCurrentEizoMonitor(nullptr);
        resetDisplayParams();
        setCalibratorResourcesPath("");
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    /// A database whose one model matches every display, of that brand.
    void databaseOfBrand(const std::string& brand)
    {
        const fs::path folder = test::freshDir("resources");
        test::writeFile(folder / "Support" / "DisplayParams.xml",
                        "<displays><brand name=\"" + brand + "\"><model filter=\"*\"><product>"
                        "<parameter name=\"ddc_delay_between_blocks\">35</parameter></product></model></brand></displays>");
        // Drops the parameters held so far and points to the new folder, so that the next lookup
        // uses the brand just written.
        resetDisplayParams();
        setCalibratorResourcesPath(folder.string());
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // session goes while the host and the manager it points to still exist.
    UUPluginMgr manager;
    UUPluginMonitor prototype;
    qvlSessionHost host;
    qvlDisplaySession session{0};
    int exchanges = 0;
    qvlMonitorCallbacks lastRecord{};
    std::vector<std::int32_t> delays;
};

TEST_F(MonitorBindingTest, bindingTheSamePlugInAgainTouchesNothing)
{
    ASSERT_TRUE(session.switchMonitorPlugin("LCD with brightness control"));
    ASSERT_NE(session.monitorPlugin, nullptr);
    EXPECT_EQ(session.monitorPluginUIName, "LCD with brightness control");
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(lastRecord.value120, 10) << "the preset reaches the calibrator";
    EXPECT_EQ(lastLine("loadProfileTest.log").find("the monitor plugin is now selected: LCD with brightness control") !=
                  std::string::npos,
              true);

    // A new binding would disturb these values, so the connection is set by hand and the DDC
    // setting flipped. Both must survive the second call, and no second exchange may reach the
    // host.
    session.connected = true;
    session.ddcEnabled = !session.ddcEnabled;
    const bool ddc = session.ddcEnabled;
    EXPECT_TRUE(session.switchMonitorPlugin("LCD with brightness control"));
    EXPECT_EQ(exchanges, 1);
    EXPECT_TRUE(session.connected);
    EXPECT_EQ(session.ddcEnabled, ddc);
    EXPECT_NE(lastLine("loadProfileTest.log").find("the monitor plugin in already selected"), std::string::npos);
}

TEST_F(MonitorBindingTest, theUINameDecidesWhetherTheDDCDefaultApplies)
{
    ASSERT_TRUE(session.switchMonitorPlugin("LCD with brightness control"));
    const bool ddcDefault = session.monitorPlugin->hasHardwareControl();
    EXPECT_EQ(session.ddcEnabled, ddcDefault);
    // The same UI name bound anew keeps what the user set.
    session.releaseMonitorPlugin();
    session.ddcEnabled = !ddcDefault;
    ASSERT_TRUE(session.switchMonitorPlugin("LCD with brightness control"));
    EXPECT_EQ(session.ddcEnabled, !ddcDefault);
    // Another UI name takes its plug-in's default.
    ASSERT_TRUE(session.switchMonitorPlugin("Native (video LUT only)"));
    // Compared with the new plug-in's own default, since the flipped setting above belonged to the
    // other UI name.
    EXPECT_EQ(session.ddcEnabled, session.monitorPlugin->hasHardwareControl());
}

TEST_F(MonitorBindingTest, anUnknownNameBindsOther)
{
    // An unknown name still succeeds. The session then carries the name "Other", while the log
    // keeps the name that was asked for, so the two can differ.
    ASSERT_TRUE(session.switchMonitorPlugin("No Such Monitor"));
    EXPECT_EQ(session.monitorPluginUIName, "Other");
    EXPECT_NE(lastLine("loadProfileTest.log").find("the monitor plugin is now selected: No Such Monitor"),
              std::string::npos);
}

TEST_F(MonitorBindingTest, withoutAManagerTheCodeStaysAndTheTextGoes)
{
    host.monitorManager = nullptr;
    // Even "Other" needs a manager, so the fallback for unknown names does not help here. The
    // caller gets code 17 with an empty text.
    EXPECT_FALSE(session.switchMonitorPlugin("Other"));
    EXPECT_EQ(host.lastErrorCode, 17);
    EXPECT_TRUE(host.lastErrorText.empty());
    EXPECT_EQ(session.monitorPlugin, nullptr);
    EXPECT_FALSE(session.isMonitorPluginConnected("Other"));
}

TEST_F(MonitorBindingTest, benqBrandsGiveTheBlockDelay)
{
    // The rows fit a case-sensitive match on the beginning "BenQ": "BenQ SW" has it, "benq"
    // differs in case and "Ben" is too short.
    const std::pair<const char*, bool> brands[] = {{"BenQ", true}, {"BenQ SW", true}, {"benq", false}, {"Ben", false}};
    for (const auto& [brand, called] : brands) {
        databaseOfBrand(brand);
        delays.clear();
        // Without the release, the second brand would find "Other" already selected and no delay
        // would be reported.
        session.releaseMonitorPlugin();
        ASSERT_TRUE(session.switchMonitorPlugin("Other")) << brand;
        EXPECT_EQ(delays, called ? std::vector<std::int32_t>{35} : std::vector<std::int32_t>{}) << brand;
    }
}

TEST_F(MonitorBindingTest, connectingHonoursTheProcessAndTheExistingConnection)
{
    // Kind 2 answers true without binding anything, so success here does not mean that a plug-in
    // exists.
    host.requestedProcessKind = 2;
    EXPECT_TRUE(session.connectMonitor(false, false));
    EXPECT_EQ(session.monitorPlugin, nullptr) << "a validation alone needs no plug-in";

    host.requestedProcessKind = 1;
    // The name is enough: connectMonitor() binds the plug-in by it and then tries to connect. The
    // attempt fails with code 19, which leaves the plug-in bound but not connected.
    session.monitorPluginUIName = "Other";
    EXPECT_FALSE(session.connectMonitor(true, false));
    EXPECT_EQ(host.lastErrorCode, 19);
    EXPECT_FALSE(session.connected);
    EXPECT_NE(session.monitorPlugin, nullptr) << "bound on the way";
    EXPECT_FALSE(session.isMonitorPluginConnected("Other"));

    // The same call failed a moment ago, so the true answer shows that an existing connection is
    // accepted as it is and not tried again.
    session.connected = true;
    EXPECT_TRUE(session.connectMonitor(true, false));
    EXPECT_TRUE(session.isMonitorPluginConnected("Other"));
    EXPECT_TRUE(session.monitorFactoryReset(1)) << "no engine: nothing to do";
}

/// An sRGB display profile whose calibration record names `plugin`.
fs::path profileNaming(const fs::path& path, const std::string& plugin) { return test::writeDisplayProfile(path, plugin); }

std::string bytesOf(const fs::path& path) { return test::readFile(path); }

class SystemProfileTest : public MonitorBindingTest {
protected:
    void SetUp() override
    {
        MonitorBindingTest::SetUp();
        // Removes the whole colour folder, so a file found there later was put there by the test
        // itself.
        fs::remove_all(colorDirectory());
        setViewerResourcesFolder((test::tempRoot() / "resources").string());
    }
    void TearDown() override
    {
        // The profile manager is shared by the process, so the local folder option and all paths
        // are reset before the base class restores the displays.
        profileManager().useLocalProfileFolder = false;
        for (auto& path : profileManager().displayProfilePaths) path.clear();
        MonitorBindingTest::TearDown();
    }
};

TEST_F(SystemProfileTest, theRecordsPlugInIsFollowed)
{
    ASSERT_TRUE(session.switchMonitorPlugin("LCD with brightness control"));
    const fs::path same = profileNaming(test::freshDir("p") / "same.icc", "LCD with brightness control");
    // The plug-in named in the profile's record is compared with the selected one. Equal names
    // leave the binding alone and only log it.
    session.setSystemProfile(same.string(), true);
    EXPECT_EQ(session.monitorPluginUIName, "LCD with brightness control");
    EXPECT_NE(lastLine("loadProfileTest.log").find("has same plugin than selected: LCD with brightness control"),
              std::string::npos);

    const fs::path other = profileNaming(test::freshDir("p") / "other.icc", "Other");
    // Here the record names another plug-in, so installing the profile also changes the session's
    // binding to it.
    session.setSystemProfile(other.string(), true);
    EXPECT_EQ(session.monitorPluginUIName, "Other");
    EXPECT_NE(test::readFile(fs::path(getLogFolder()) / "calibrator.log")
                  .find("Monitor profile has a different plugin than selected: Other"),
              std::string::npos);
}

TEST_F(SystemProfileTest, aProfileThatDoesNotOpenInstallsNothing)
{
    // Noted before both attempts, because the display's profile must be the same afterwards.
    const std::string before = getDisplayProfilePath(0);
    const fs::path broken = test::freshDir("broken") / "broken.icc";
    test::writeFile(broken, "not a profile");
    EXPECT_FALSE(session.setSystemProfile(broken.string(), true));
    EXPECT_FALSE(session.setSystemProfile((test::tempRoot() / "missing.icc").string(), true));
    EXPECT_EQ(getDisplayProfilePath(0), before);
    // The folder may be missing or empty; either way no copy of the broken file was left behind.
    EXPECT_TRUE(!fs::exists(colorDirectory()) || fs::is_empty(colorDirectory()));
}

TEST_F(SystemProfileTest, aFinishedProcessInstallsItsProfile)
{
    const fs::path made = profileNaming(test::freshDir("made") / "Calibrated.icc", "Other");
    const std::string bytes = bytesOf(made);
    profileManager().displayProfilePaths[0] = made.string();
    // Only the exact word "Validation" installs nothing. The last row, in lower case, does
    // install, so the comparison depends on case.
    const std::pair<const char*, bool> processes[] = {
        {"Validation", false}, {"Calibration", true}, {"Primaries", true}, {"validation", true}};
    for (const auto& [name, installs] : processes) EXPECT_EQ(session.setSystemProfileAtEnd(name), installs) << name;

    const std::string installed = getDisplayProfilePath(0);
    // For a folder written with a trailing slash, parent_path() just drops the slash: "/a/b/"
    // gives "/a/b", the same as for "/a/b/x.icc".
    EXPECT_EQ(fs::path(installed).parent_path(), fs::path(colorDirectory()).parent_path());
    EXPECT_EQ(bytesOf(installed), bytes);
    auto* fake = dynamic_cast<platform::FakeDisplayBackend*>(&platform::displayBackend());
    ASSERT_NE(fake, nullptr);
    // _ICC_PROFILE is the root window property from which X11 programs read the screen's profile.
    // It must hold the file byte for byte.
    const auto property = fake->getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(property);
    const std::vector<std::uint8_t> published = property.value();
    EXPECT_EQ(std::string(published.begin(), published.end()), bytes);

    // The local folder option and an empty path each prevent the installation. The option is
    // switched off again before the path is cleared, so each is tested alone.
    profileManager().useLocalProfileFolder = true;
    EXPECT_FALSE(session.setSystemProfileAtEnd("Calibration"));
    profileManager().useLocalProfileFolder = false;
    profileManager().displayProfilePaths[0].clear();
    EXPECT_FALSE(session.setSystemProfileAtEnd("Calibration"));
}

TEST(SystemProfileX11, aFinishedCalibrationIsPublishedOnTheScreen)
{
    // Leaves the fake displays and works with the platform's own backend. No fixture cleans up
    // after this test, so it has to undo its changes itself.
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
    const fs::path made = profileNaming(test::freshDir("x11") / "Session.icc", "Other");
    profileManager().displayProfilePaths[0] = made.string();
    qvlDisplaySession session(0);
    EXPECT_TRUE(session.setSystemProfileAtEnd("Calibration"));
    // Cleared before the checks, because a failed ASSERT leaves the test at once and would keep
    // the path for later tests.
    profileManager().displayProfilePaths[0].clear();

    const std::string installed = getDisplayProfilePath(0);
    EXPECT_EQ(bytesOf(installed), bytesOf(made));
    auto& backend = platform::displayBackend();
    const auto published = backend.getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(published);
    EXPECT_EQ(std::string(published.value().begin(), published.value().end()), bytesOf(made));
    // An empty value takes the published profile off the screen again.
    ASSERT_TRUE(backend.setRootProperty("_ICC_PROFILE", {}));
}

TEST(ColourFolder, filePathsAreNormalised)
{
    const std::string folder = colorDirectoryPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.find('\\'), std::string::npos);
    // The folder ends in a slash, so a file name can be appended without adding one.
    EXPECT_EQ(colorFolderFilePath("x.icc"), folder + "x.icc");
}

} // namespace
} // namespace orvane
