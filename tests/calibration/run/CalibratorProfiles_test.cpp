// The calibrator's display profiles: destination names and folders, custom
// names from the page, the matching-profile test and the reload workers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <lcms2.h>

#include "CalibratorFixture.h"
#include "DisplayProfileFile.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Folders.h"
#include "foundation/ThreadCensus.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

/// A calibrator whose host setting and profile reload the test decides; a
/// reload can be held until the test lets it go.
class ProfilesCalibrator : public AlertingCalibrator {
public:
    using AlertingCalibrator::AlertingCalibrator;
    // Only the location key is answered, and only when lastLocation is set. An empty lastLocation
    // therefore lets the calibrator's own default through.
    std::string settingText(const std::string& key, const std::string& fallback) override
    {
        return key == "/App/LastProfileLocation" && !lastLocation.empty() ? lastLocation : fallback;
    }
    // When held, this runs on the reload worker: it counts itself first, so the test can see that
    // the worker has arrived, and then blocks until the test releases it. When not held, the
    // calibrator's real reload runs.
    bool onReloadProfile(bool useMatching) override
    {
        if (!holdReload) return QVLCalibratorPrivate::onReloadProfile(useMatching);
        ++reloads;
        hold.wait();
        return reloadAnswer;
    }
    // Stands in for the real connection check, so the reload tests need no monitor plug-in.
    bool onCheckCurrentMonitorConnection(bool) override { return monitorAnswers; }

    std::string lastLocation;
    bool holdReload = false;
    bool reloadAnswer = true;
    bool monitorAnswers = true;
    // Atomic because the worker raises it while the test thread polls it.
    std::atomic<int> reloads{0};
    // Must be given a valid future before holdReload is set, since waiting on an empty one is
    // undefined. It is shared so that more than one reload can wait on it, and once released every
    // later wait returns at once.
    std::shared_future<void> hold;
};

/// A display profile, with a calibration record when `record` is set.
fs::path displayProfile(const fs::path& path, bool record)
{
    return test::writeDisplayProfile(path, record ? std::optional<std::string>("Other") : std::nullopt);
}

// Gives each test a ProfilesCalibrator, a single fake display head and an empty colour folder. The
// profile manager, the display backend and the display list are shared by the process, so TearDown
// puts them back.
class CalibratorProfiles : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        // Replaces the calibrator of the base fixture, so the base SetUp has to run first.
        calibrator = std::make_unique<ProfilesCalibrator>("");
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true)}));
        // The list is rebuilt only after the fake backend is in place; otherwise it would still
        // describe the earlier displays.
        getDisplayList().refresh(true);
        fs::remove_all(colorDirectory());
        fs::create_directories(colorDirectory());
    }
    void TearDown() override
    {
        // The calibrator goes first because its destructor joins the reload workers, which could
        // otherwise still be using the profile manager and the display list changed below.
        calibrator.reset();
        profileManager().useLocalProfileFolder = false;
        for (auto& path : profileManager().displayProfilePaths) path.clear();
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
        CalibratorFixture::TearDown();
    }
    // The cast holds because SetUp always installs a ProfilesCalibrator. It must not be used after
    // calibrator.reset().
    ProfilesCalibrator& profiles() { return static_cast<ProfilesCalibrator&>(*calibrator); }
    // parent_path drops the trailing separator, so one is added to match the folders the tests
    // compare with.
    std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string() + "/"; }
    bool colourFolderIsEmpty() { return fs::is_empty(colorDirectory()); }
    // Counts by thread name in the process's own census, so it sees workers of any calibrator, not
    // just the fixture's.
    static long reloadsCounted()
    {
        const std::vector<std::string> running = runningThreadsOfOurs();
        return std::count(running.begin(), running.end(), "profile reload");
    }
};

TEST_F(CalibratorProfiles, defaultNamesCarryTheDisplayNumberOnce)
{
    // The appended number is displayNumber + 1, so 3 gives "LCD 4". A name that already ends in a
    // single digit keeps it, as "LCD 2" does on display 0, but the two digits of "LCD 12" do not
    // count and a 1 is added.
    const struct {
        const char* name;
        std::int32_t displayNumber;
        const char* start;
    } cases[] = {
        {"LCD 2", 0, "LCD 2_D65"},
        {"LCD", 0, "LCD 1_D65"},
        {"LCD", 3, "LCD 4_D65"},
        {"LCD", 12, "LCD 0_D65"}, // clipped: one digit only
        {"LCD 12", 0, "LCD 12 1_D65"},
    };
    for (const auto& c : cases) {
        qvlDisplaySession session(c.displayNumber);
        qvlDisplayEntry entry;
        entry.displayName = c.name;
        entry.displaySession = &session;
        const std::string name = calibrator->defaultProfileName(entry);
        // Finding the text at position 0 makes this a starts-with test; what follows the white
        // point in the name is left open.
        EXPECT_EQ(name.rfind(c.start, 0), 0u) << c.name << " gave " << name;
    }
}

TEST_F(CalibratorProfiles, aRunsNamesShareOneStampWithoutColons)
{
    addDisplay("LCD");
    calibrator->setUseProfileNameText(true);
    const std::string first = calibrator->profileDestinationPath();
    std::smatch stamp;
    // The stamp is a UTC time with dots in place of the colons, which not every file system
    // accepts in a name.
    ASSERT_TRUE(std::regex_search(first, stamp, std::regex(R"(_(\d{4}-\d\d-\d\dT\d\d\.\d\d\.\d\dZ)\.icc$)"))) << first;
    EXPECT_EQ(first.find(':'), std::string::npos);
    // Stamps have whole seconds, so waiting 1.1 seconds makes sure a stamp made anew would differ.
    // Without the wait, the two equalities below would hold even if the stamp were not shared, and
    // the later inequality could fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(calibrator->defaultProfileName(*calibrator->currentDisplayEntry()), fs::path(first).stem().string());
    EXPECT_EQ(calibrator->profileDestinationPath(), first);

    calibrator->clearProfileNameText();
    EXPECT_NE(calibrator->profileDestinationPath(), first) << "a cleared stamp is made anew";
    calibrator->setUseProfileNameText(false);
    EXPECT_FALSE(std::regex_search(calibrator->profileDestinationPath(), std::regex(R"(Z\.icc$)")));
}

TEST_F(CalibratorProfiles, theDestinationFolderFollowsTheLocationSetting)
{
    EXPECT_EQ(calibrator->profileDestinationPath(), "") << "no display";
    qvlDisplaySession& session = addDisplay("LCD");
    // The number picks the profile folder that the last row expects.
    session.displayNumber = 2;
    const fs::path elsewhere = freshDir("chosen");
    const std::string colour = colorDirectoryPath();
    // A location is used only if the folder exists; an empty one, "?" and a missing folder all
    // lead to the colour folder. A trailing slash is not doubled. With the local switch on, the
    // display's own profile folder is used instead.
    const struct {
        std::string location;
        bool local;
        std::string folder;
    } cases[] = {
        {"", false, colour},  // the calibrator's default "?"
        {"?", false, colour},
        {(tempRoot() / "missing").string(), false, colour},
        {elsewhere.string(), false, elsewhere.string() + "/"},
        {elsewhere.string() + "/", false, elsewhere.string() + "/"},
        {"?", true, profileManager().getProfileFolder(2) + "/"},
    };
    for (const auto& c : cases) {
        // Both inputs are read again on every call, so one calibrator serves all the rows.
        profiles().lastLocation = c.location;
        profileManager().useLocalProfileFolder = c.local;
        const std::string path = calibrator->profileDestinationPath();
        EXPECT_EQ(folderOf(path), c.folder) << c.location << (c.local ? " local" : "");
        // profileDestinationPath works the path out and also stores it; destinationProfilePath
        // returns the stored one.
        EXPECT_EQ(calibrator->destinationProfilePath(), path);
        EXPECT_EQ(fs::path(path).extension(), ".icc");
        EXPECT_TRUE(fs::is_directory(c.folder));
    }
}

TEST_F(CalibratorProfiles, customNamesFromThePageStayOneFileOfTheColourFolder)
{
    EXPECT_FALSE(calibrator->setCustomProfileName("Proof.icc")) << "no display";
    EXPECT_FALSE(calibrator->setCustomValidationProfileName("Proof.icc")) << "no display";
    addDisplay("LCD");
    // Both kinds of slash are refused on every platform, as are the empty name and the dot names,
    // so a name cannot lead out of the folder. A refusal leaves the stored names and paths empty.
    for (const char* bad : {"../x", "", "..", ".", "a/b", "a\\b", "/etc/x.icc", "..\\..\\x"}) {
        EXPECT_FALSE(calibrator->setCustomProfileName(bad)) << bad;
        EXPECT_FALSE(calibrator->setCustomValidationProfileName(bad)) << bad;
    }
    EXPECT_EQ(calibrator->customProfileName(), "");
    EXPECT_EQ(calibrator->destinationProfilePath(), "");
    EXPECT_EQ(calibrator->validationProfilePath(), "");

    // A colon is allowed: the name is kept as the page gave it, and only the file name has it
    // replaced by a dash.
    ASSERT_TRUE(calibrator->setCustomProfileName("My: Proof.icc"));
    EXPECT_EQ(calibrator->customProfileName(), "My: Proof.icc");
    const std::string custom = calibrator->destinationProfilePath();
    EXPECT_EQ(custom, colorFolderFilePath("My- Proof.icc"));
    EXPECT_EQ(calibrator->profileDestinationPath(), custom) << "a custom destination stays";
    EXPECT_TRUE(colourFolderIsEmpty()) << "naming writes nothing";

    ASSERT_TRUE(calibrator->setCustomValidationProfileName("Check.icc"));
    EXPECT_EQ(calibrator->validationProfilePath(), colorFolderFilePath("Check.icc"));
    // The same name set again now leads to the local folder of display 0 instead of the colour
    // folder.
    profileManager().useLocalProfileFolder = true;
    ASSERT_TRUE(calibrator->setCustomValidationProfileName("Check.icc"));
    EXPECT_EQ(calibrator->validationProfilePath(), profileManager().getProfileFolder(0) + "/Check.icc");
}

TEST_F(CalibratorProfiles, aMatchingProfileIsTheDisplaysSystemProfileByFileName)
{
    EXPECT_FALSE(calibrator->matchingProfileExists());
    EXPECT_EQ(calibrator->lastErrorCode(), 13);
    addDisplay("LCD");
    // Asking for the path also fixes the destination that matchingProfileExists looks for. No file
    // exists there until the test writes one.
    const fs::path destination = calibrator->profileDestinationPath();
    EXPECT_FALSE(calibrator->matchingProfileExists()) << "nothing built yet";

    displayProfile(destination, true);
    const fs::path other = displayProfile(freshDir("other") / "Other.icc", true);
    ASSERT_EQ(SetSystemProfile(0, other.string().c_str(), false), 0);
    // The destination file exists by now, so its presence alone is not enough: the display must be
    // using it as well.
    EXPECT_FALSE(calibrator->matchingProfileExists()) << "the display has another profile";

    ASSERT_EQ(SetSystemProfile(0, destination.string().c_str(), false), 0);
    // Only file names are compared, so the installed profile may lie in another folder than the
    // destination.
    ASSERT_EQ(fs::path(getDisplayProfilePath(0)).filename(), destination.filename());
    EXPECT_TRUE(calibrator->matchingProfileExists());
}

TEST_F(CalibratorProfiles, aSystemProfileIsValidWithItsCalibrationRecord)
{
    // An index outside the list counts as valid, whether negative or too large, so only a listed
    // display can be reported as lacking a good profile. Index 0 is outside here because no
    // display has been added.
    EXPECT_TRUE(calibrator->isValidSystemProfile(0)) << "past the list";
    addDisplay("LCD");
    EXPECT_TRUE(calibrator->isValidSystemProfile(1));
    EXPECT_TRUE(calibrator->isValidSystemProfile(-1));

    const fs::path plain = displayProfile(freshDir("plain") / "Plain.icc", false);
    const fs::path recorded = displayProfile(freshDir("recorded") / "Recorded.icc", true);
    EXPECT_FALSE(calibrator->profileHasCalibrationRecord(plain.string()));
    EXPECT_TRUE(calibrator->profileHasCalibrationRecord(recorded.string()));
    // A file that cannot be opened is answered with false, the same as a profile without the
    // record.
    EXPECT_FALSE(calibrator->profileHasCalibrationRecord((tempRoot() / "missing.icc").string()));

    ASSERT_EQ(SetSystemProfile(0, plain.string().c_str(), false), 0);
    EXPECT_FALSE(calibrator->isValidSystemProfile(0));
    ASSERT_EQ(SetSystemProfile(0, recorded.string().c_str(), false), 0);
    EXPECT_TRUE(calibrator->isValidSystemProfile(0));
    fs::remove(getDisplayProfilePath(0));
    EXPECT_FALSE(calibrator->isValidSystemProfile(0)) << "the file has gone";
}

TEST_F(CalibratorProfiles, aReloadRefusesWithoutADisplayOrWhileASetUpRuns)
{
    EXPECT_FALSE(calibrator->reloadDisplayProfileNow(false));
    EXPECT_EQ(calibrator->lastErrorCode(), 13);
    addDisplay("LCD");
    calibrator->setSetupStep(3);
    EXPECT_FALSE(calibrator->reloadDisplayProfileNow(false)) << "busy";
    // The step has to be back at 0, or the next refusal would still be the busy one instead of the
    // monitor's.
    calibrator->setSetupStep(0);
    // No reload is held here, so the real onReloadProfile runs and leaves early on this answer.
    // The log line tells this refusal apart from the other two.
    profiles().monitorAnswers = false;
    EXPECT_FALSE(calibrator->reloadDisplayProfileNow(true));
    EXPECT_NE(readFile(fs::path(getLogFolder()) / "loadProfileTest.log").rfind("Leaving onReloadProfile: no valid plugin"),
              std::string::npos);
}

TEST_F(CalibratorProfiles, aMatchingReloadLoadsTheDestinationWhenItExists)
{
    addDisplay("LCD");
    const fs::path system = displayProfile(freshDir("system") / "System.icc", true);
    ASSERT_EQ(SetSystemProfile(0, system.string().c_str(), false), 0);
    // The path is read back from the system because the installed profile need not have the path
    // it was set from.
    const std::string installed = getDisplayProfilePath(0);
    const fs::path log = fs::path(getLogFolder()) / "loadProfileTest.log";
    // Takes the path from the last such entry in the log, because earlier reloads leave theirs in
    // the same file. The path is the text between the key and the next " \n", and with no entry
    // the result is empty.
    const auto loadedPath = [&] {
        const std::string text = readFile(log);
        const std::string key = "------in setSystemProfile for: ";
        const auto at = text.rfind(key);
        return at == std::string::npos ? std::string() : text.substr(at + key.size(), text.find(" \n", at) - at - key.size());
    };
    // No engine is attached, so the load itself fails: the path it was given is what counts.
    (void)calibrator->reloadDisplayProfileNow(true);
    EXPECT_EQ(loadedPath(), installed) << "no destination profile yet";
    const std::string destination = calibrator->profileDestinationPath();
    displayProfile(destination, true);
    (void)calibrator->reloadDisplayProfileNow(true);
    EXPECT_EQ(loadedPath(), destination);
    (void)calibrator->reloadDisplayProfileNow(false);
    // The destination file still exists, but a reload that does not ask for the matching profile
    // goes to the installed one.
    EXPECT_EQ(loadedPath(), installed);
}

TEST_F(CalibratorProfiles, oneReloadWorkerRunsAtATime)
{
    addDisplay("LCD");
    std::promise<void> release;
    profiles().hold = release.get_future().share();
    profiles().holdReload = true;

    // Two requests at once start one worker.
    std::atomic<int> started{0};
    // The worker is held inside its reload, so it cannot finish between the two requests and let
    // both of them start one.
    std::thread a([&] { started += calibrator->reloadDisplayProfile(false) ? 1 : 0; });
    std::thread b([&] { started += calibrator->reloadDisplayProfile(false) ? 1 : 0; });
    a.join();
    b.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_FALSE(calibrator->reloadDisplayProfile(true));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "busy");
    // Worker 0 reloads the current display and worker 1 reloads all displays.
    EXPECT_TRUE(calibrator->reloadWorkerRunning(0));
    // Waits up to 500 × 10 ms = 5 seconds for the worker to enter its reload. The limit makes a
    // stuck worker fail the test instead of hanging it.
    for (int i = 0; i < 500 && profiles().reloads.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(reloadsCounted(), 1) << "the census counts the worker";

    release.set_value();
    for (int i = 0; i < 500 && calibrator->reloadWorkerRunning(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // An assertion that stops the test, since the next request would be refused while this worker
    // still counts as running.
    ASSERT_FALSE(calibrator->reloadWorkerRunning(0));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loaded");
    EXPECT_EQ(profiles().reloads.load(), 1);

    // A finished worker makes room for the next; a failed reload says so.
    profiles().reloadAnswer = false;
    // The hold was released above and stays so, which lets this worker run straight through.
    ASSERT_TRUE(calibrator->reloadDisplayProfile(false));
    for (int i = 0; i < 500 && calibrator->reloadWorkerRunning(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "error");

    // The all-displays worker goes through every display and comes back to the current one.
    addDisplay("Side", false);
    profiles().reloadAnswer = true;
    ASSERT_TRUE(calibrator->reloadAllDisplayProfiles(false));
    for (int i = 0; i < 500 && calibrator->reloadWorkerRunning(1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calibrator->loadedProfileStatus(), "loaded");
    // One reload from the first worker, one from the failed one and two from the pass over both
    // displays make 4.
    EXPECT_EQ(profiles().reloads.load(), 4);
    EXPECT_EQ(calibrator->currentDisplayIndex(), 0);
    // Their owner joins them as it goes.
    calibrator.reset();
    // No polling is needed: the destructor returns only after the workers have been joined, so
    // none can be left in the census.
    EXPECT_EQ(reloadsCounted(), 0);
}

} // namespace
} // namespace orvane::test
