/*
 * Checks how a profile becomes the system profile of a display: SetSystemProfile copies the file
 * into the colour directory, stores the association, publishes the bytes as a root window property
 * and loads the profile's vcgt curves into the gamma ramp. Most tests run on a fake backend with
 * two displays, and the last uses the default one. The backend, the display list and the profile
 * manager are shared by the whole process, so the fixture sets them up and restores them around
 * each of its tests.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

using namespace orvane;
using platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector and no failure, so comparisons should have
// known, non-empty bytes on one side.
std::vector<std::uint8_t> bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A 'vcgt' table tag: channels x entries of 16-bit big-endian values.
std::vector<std::uint8_t> vcgtTable(int channels, int entries, int (*value)(int channel, int i))
{
    // The header is 18 bytes: signature, reserved word, form, channel count, entry count and bytes
    // per entry. A table of 3 x 256 entries makes 18 + 1536 = 1554 bytes. The form at bytes 8 to
    // 11 stays 0, which means a table.
    std::vector<std::uint8_t> tag(18 + std::size_t(channels * entries * 2), 0);
    std::memcpy(tag.data(), "vcgt", 4);
    tag[13] = std::uint8_t(channels);
    // The entry count is big-endian: 1024 gives the bytes 4 and 0.
    tag[14] = std::uint8_t(entries >> 8);
    tag[15] = std::uint8_t(entries);
    tag[17] = 2;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < entries; ++i) {
            int v = value(c, i);
            // Channels follow one another as whole blocks. With 256 entries, channel 1 starts at
            // 18 + 2 x 256 = 530.
            tag[std::size_t(18 + 2 * (c * entries + i))] = std::uint8_t(v >> 8);
            tag[std::size_t(19 + 2 * (c * entries + i))] = std::uint8_t(v);
        }
    return tag;
}

// Each channel has its own shape, so swapped or repeated channels are noticed: the first rises to
// 255 x 257 = 65535, the second falls from there to 0, and the third rises only to 255 x 128 =
// 32640.
int testCurve(int c, int i)
{
    return c == 0 ? i * 257 : c == 1 ? 65535 - i * 257 : i * 128;
}

/// An sRGB display profile, with the raw 'vcgt' tag when given.
fs::path writeProfile(const fs::path& path, const std::vector<std::uint8_t>& vcgt = {})
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    // The bytes go in raw, without lcms2's own encoding of this tag, which is what lets tests
    // write truncated or unsupported tables.
    if (!vcgt.empty()) cmsWriteRawTag(profile, cmsTagSignature(0x76636774), vcgt.data(), cmsUInt32Number(vcgt.size()));
    // SetUp deletes the colour directory, so a profile written straight into it needs the folder
    // made again.
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    return path;
}

// The ramp expected after loading testCurve. With 256 entries the values are compared one to one,
// without any resampling.
std::vector<std::uint16_t> channelOf(int c, int entries = 256)
{
    std::vector<std::uint16_t> out;
    for (int i = 0; i < entries; ++i) out.push_back(std::uint16_t(testCurve(c, i)));
    return out;
}

// Success is expected for a display without a profile as well, since the lookup then falls back to
// the default path.
std::string systemPath(int display)
{
    char buffer[260];
    EXPECT_EQ(lcms_GetSystemProfilePath(display, buffer), 0);
    return buffer;
}

class SystemProfileFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Displays 0 and 1 in the tests are the heads with ids 11 and 12. Profile calls take the
        // index, while getGammaRamp takes the id.
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true, "DP-1"),
            FakeDisplayBackend::head(12, 1920, 0, 1280, 1024, false, "DP-2")});
        platform::setDisplayBackend(fake);
        // The refresh has to follow the change of backend, or the list would still describe the
        // displays of the previous one.
        getDisplayList().refresh(true);
        colourDir = colorDirectory();
        // Removes copies and associations left by an earlier test, which would otherwise change
        // the names chosen and the files deleted.
        fs::remove_all(colourDir);
        setViewerResourcesFolder((test::tempRoot() / "resources").string());
    }
    void TearDown() override
    {
        // One test switches local folder mode on. Resetting it here also works when that test
        // stops early at a failed ASSERT.
        profileManager().useLocalProfileFolder = false;
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    std::shared_ptr<FakeDisplayBackend> fake;
    // Ends with a slash, so tests may append a file name directly.
    std::string colourDir;
};

} // namespace

TEST_F(SystemProfileFake, installsACopyAndPublishesIt)
{
    auto caller = writeProfile(test::freshDir("x") / "p.icc", vcgtTable(3, 256, testCurve));
    const auto callerBytes = bytesOf(caller);
    ASSERT_EQ(SetSystemProfile(1, caller.string().c_str(), false), 0);

    // The copy's suffix is the display index plus one, so display 1 gets _2. The root property
    // uses the index itself: _ICC_PROFILE_1 here, and plain _ICC_PROFILE for display 0.
    const fs::path installed = fs::path(colourDir) / "p_2.icc";
    EXPECT_EQ(bytesOf(installed), callerBytes);
    EXPECT_EQ(bytesOf(caller), callerBytes) << "the caller's file keeps its name and bytes";
    EXPECT_EQ(systemPath(1), installed.string());
    EXPECT_EQ(profileManager().getSystemProfilePath(1), installed.string()) << "the manager asks through its services";
    EXPECT_EQ(getDisplayProfilePath(1), installed.string());
    EXPECT_EQ(systemPath(0), defaultDisplayProfilePath()) << "the other display has no profile yet";
    EXPECT_EQ(fake->getRootProperty("_ICC_PROFILE_1").value(), callerBytes);
    EXPECT_FALSE(fake->getRootProperty("_ICC_PROFILE"));
    EXPECT_EQ(fake->getGammaRamp(12)->green, channelOf(1));

    // A new store object reads the association back from disk, so this proves that it was saved
    // and not just held in memory.
    DisplayProfileStore store(colourDir);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.associated("XRANDR\\DP-2"), "p_2.icc");
    EXPECT_TRUE(store.isInstalledHere("p_2.icc"));
}

TEST_F(SystemProfileFake, replacesOnlyWhatItInstalled)
{
    // A profile someone else put in the colour directory, associated by hand.
    auto foreign = writeProfile(fs::path(colourDir) / "vendor.icc");
    DisplayProfileStore store(colourDir);
    // Associated but not marked as installed here. That mark decides whether a later install may
    // delete the file.
    store.associate("XRANDR\\DP-1", "vendor.icc");
    ASSERT_TRUE(store.save());

    auto first = writeProfile(test::freshDir("a") / "cal.icc", vcgtTable(3, 256, testCurve));
    ASSERT_EQ(SetSystemProfile(0, first.string().c_str(), false), 0);
    EXPECT_TRUE(fs::exists(foreign)) << "a profile the program did not install is never deleted";

    auto second = writeProfile(test::freshDir("b") / "next.icc", vcgtTable(3, 256, testCurve));
    // cal_1.icc was installed by the previous call, so replacing it removes it. vendor.icc,
    // without the mark, survived the same step.
    ASSERT_EQ(SetSystemProfile(0, second.string().c_str(), false), 0);
    EXPECT_FALSE(fs::exists(fs::path(colourDir) / "cal_1.icc")) << "the program's previous install is removed";
    EXPECT_TRUE(fs::exists(fs::path(colourDir) / "next_1.icc"));

    // A foreign file with the name the copy would take stays, the copy moves aside.
    auto squatter = writeProfile(fs::path(colourDir) / "third_1.icc");
    const auto squatterBytes = bytesOf(squatter);
    auto third = writeProfile(test::freshDir("c") / "third.icc", vcgtTable(3, 256, testCurve));
    ASSERT_EQ(SetSystemProfile(0, third.string().c_str(), false), 0);
    EXPECT_EQ(bytesOf(squatter), squatterBytes);
    // third_1.icc is taken, so the copy gets a further number instead of replacing that file.
    EXPECT_EQ(systemPath(0), colourDir + "third_1-2.icc");

    // A name that would write a record of its own into the store is refused.
    auto forged = writeProfile(test::freshDir("d") / "a\ninstalled\tvendor.icc\nz.icc", vcgtTable(3, 256, testCurve));
    EXPECT_EQ(SetSystemProfile(0, forged.string().c_str(), false), 1);
    ASSERT_TRUE(store.load());
    // With a forged installed mark, vendor.icc would count as the program's own file and could be
    // deleted by a later install.
    EXPECT_FALSE(store.isInstalledHere("vendor.icc"));
    // The refused call leaves the earlier association in force.
    EXPECT_EQ(systemPath(0), colourDir + "third_1-2.icc");
}

TEST_F(SystemProfileFake, aProfileInsideTheColourDirectoryIsUsedInPlace)
{
    auto inside = writeProfile(fs::path(colourDir) / "mine.icm", vcgtTable(3, 256, testCurve));
    ASSERT_EQ(SetSystemProfile(0, inside.string().c_str(), false), 0);
    // The path has no _1 suffix, because a file already in the directory is associated directly
    // and not copied.
    EXPECT_EQ(systemPath(0), inside.string());
    auto next = writeProfile(test::freshDir("n") / "n.icc", vcgtTable(3, 256, testCurve));
    ASSERT_EQ(SetSystemProfile(0, next.string().c_str(), false), 0);
    EXPECT_TRUE(fs::exists(inside)) << "it was not installed by the program, so it stays";
}

TEST_F(SystemProfileFake, failuresAreReported)
{
    auto good = writeProfile(test::freshDir("f") / "g.icc", vcgtTable(3, 256, testCurve));
    EXPECT_EQ(SetSystemProfile(5, good.string().c_str(), false), 1) << "no such display";
    EXPECT_EQ(SetSystemProfile(0, "", false), 1);
    EXPECT_EQ(SetSystemProfile(0, (test::tempRoot() / "noextension").string().c_str(), false), 1);
    EXPECT_EQ(SetSystemProfile(0, (test::tempRoot() / "missing.icc").string().c_str(), false), 1);
    // A copy that fails is a failure even when an earlier install of that name is in place.
    ASSERT_EQ(SetSystemProfile(0, good.string().c_str(), false), 0);
    const auto installedBytes = bytesOf(fs::path(colourDir) / "g_1.icc");
    // The new folder holds no g.icc, but g_1.icc from the earlier install still exists. Finding
    // that file must not be taken for a successful copy.
    EXPECT_EQ(SetSystemProfile(0, (test::freshDir("gone") / "g.icc").string().c_str(), false), 1);
    EXPECT_EQ(bytesOf(fs::path(colourDir) / "g_1.icc"), installedBytes);
    // When the association cannot be stored (a full disk; a profile already in
    // the colour directory needs no copy), the profile it still names stays on disk.
    auto other = writeProfile(fs::path(colourDir) / "o.icc", vcgtTable(3, 256, testCurve));
    {
        // Files cannot grow past 8 bytes while this object lives, so saving the store fails. The
        // inner block ends the limit before the checks below and the later installs.
        test::ScopedFileSizeLimit full(8);
        EXPECT_EQ(SetSystemProfile(0, other.string().c_str(), false), 1);
    }
    EXPECT_EQ(bytesOf(fs::path(colourDir) / "g_1.icc"), installedBytes);
    // The old association still counts, so its file had to be kept: deleting it before the new
    // association is saved would leave the display pointing at nothing.
    EXPECT_EQ(systemPath(0), colourDir + "g_1.icc");
    // This stays on for the rest of the test, so the checks that need working gamma writes come
    // before it. SetUp makes a new fake for the next test.
    fake->failGammaWrites(true);
    EXPECT_EQ(SetSystemProfile(0, good.string().c_str(), false), 1) << "a refused gamma table is a failure";
    // 768 values are three channels of 256 entries. Display 0 exists and its write is refused;
    // display 7 in the next line does not exist.
    EXPECT_NE(setDisplayGammaRamp(0, std::vector<std::uint16_t>(768, 0).data()), 0);
    EXPECT_EQ(setDisplayGammaRamp(7, std::vector<std::uint16_t>(768, 0).data()), 1);
}

TEST_F(SystemProfileFake, vcgtTablesLoadOrAreRefused)
{
    auto dir = test::freshDir("v");
    struct Case {
        const char* why;
        std::vector<std::uint8_t> vcgt;
        int result;
        bool writes;
    };
    auto shortTable = vcgtTable(3, 256, testCurve);
    // 200 bytes leave (200 - 18) / 2 = 91 values, while the header still promises 3 x 256. The
    // table is refused as a whole and not loaded in part.
    shortTable.resize(200); // claims 256 entries, holds a few
    auto hundred = vcgtTable(3, 256, testCurve);
    hundred.resize(100);
    auto formula = vcgtTable(3, 256, testCurve);
    // Byte 11 is the low byte of the form field, and 1 there selects the formula form, which the
    // loader does not accept.
    formula[11] = 1;
    const Case cases[] = {
        {"no tag: nothing to load", {}, 0, false},
        {"100 bytes", hundred, 1, false},
        {"fewer entries than it claims", shortTable, 1, false},
        {"the formula form", formula, 1, false},
        {"a 1024-entry table", vcgtTable(3, 1024, [](int, int i) { return i * 64; }), 0, true},
        {"one channel for all three", vcgtTable(1, 256, testCurve), 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto path = writeProfile(dir / (std::string("p") + std::to_string(n++) + ".icc"), c.vcgt);
        const int before = fake->gammaWrites();
        EXPECT_EQ(openProfileVcgt(0, path.string().c_str()), c.result);
        // Counting writes shows that a refused table leaves the gamma ramp alone and that an
        // accepted one is loaded in a single write.
        EXPECT_EQ(fake->gammaWrites() - before, c.writes ? 1 : 0);
    }
    // This reads the ramp left by the last case, so the single-channel case has to stay at the end
    // of the list.
    EXPECT_EQ(fake->getGammaRamp(11)->blue, channelOf(0)) << "the single channel went to blue too";
    EXPECT_EQ(openProfileVcgt(0, (dir / "none.icc").string().c_str()), 1) << "a profile that does not open";
}

TEST_F(SystemProfileFake, localFolderModeOnlyLoadsTheCurves)
{
    ProfileManager& manager = profileManager();
    manager.useLocalProfileFolder = true;
    auto stored = writeProfile(test::freshDir("l") / "local.icc", vcgtTable(3, 256, testCurve));
    manager.displayProfilePaths[0] = stored.string();
    manager.displayProfilePaths[1] = (test::tempRoot() / "gone.icc").string();
    // In local folder mode the lookup reads displayProfilePaths and not the association store.
    // Only the first two slots are set here.
    EXPECT_EQ(systemPath(0), stored.string());
    EXPECT_EQ(systemPath(9), stored.string()) << "numbers beyond 7 use the first slot";
    EXPECT_EQ(systemPath(1), defaultDisplayProfilePath()) << "a stored path whose file is gone";
    EXPECT_EQ(defaultDisplayProfilePath(), (test::tempRoot() / "resources").string() +
                                               "/Support/Profiles/DefaultDisplayProfile.icm");

    // The call succeeds and loads the curves of display 1, head 12, but copies and publishes
    // nothing.
    EXPECT_EQ(SetSystemProfile(1, stored.string().c_str(), false), 0);
    EXPECT_EQ(fake->getGammaRamp(12)->red, channelOf(0));
    EXPECT_FALSE(fake->getRootProperty("_ICC_PROFILE_1")) << "nothing is installed";
    // The mode also moves the colour directory itself to the manager's own folder.
    EXPECT_EQ(colorDirectory(), manager.getProfileFolder(-1) + "/");
}

// The viewer's drawing thread asks for the colour folder (its read-out's
// display profile) while a widget on the main loop starts the calibrator,
// which says whether the folder is the local one: a plain flag there was a
// data race (ThreadSanitizer's threaded tests show one).
TEST_F(SystemProfileFake, theColourFolderIsAskedWhileAnotherThreadSwitchesItsMode)
{
    ProfileManager& manager = profileManager();
    // Both permitted answers are worked out before the other thread starts, so they do not depend
    // on the flag while it changes. The slash is added where needed because colorDirectory ends
    // with one.
    const std::string local = manager.getProfileFolder(-1) + "/";
    const std::string system = getSystemColorDirectory() + (getSystemColorDirectory().ends_with('/') ? "" : "/");
    std::atomic<bool> done = false;
    std::thread switching([&] {
        for (bool on = true; !done; on = !on) manager.useLocalProfileFolder = on;
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string folder = colorDirectory();
        // Either folder is correct at any moment; only something else, such as a mixture of the
        // two, is a failure.
        if (folder != local && folder != system) ADD_FAILURE() << folder;
    }
    done = true;
    // The thread uses done and manager by reference, so it must end before they go out of scope.
    // It leaves the flag in either state, and TearDown sets it back to false.
    switching.join();
}

TEST(SystemProfileX11, installsOnTheVirtualScreenAndLoadsItsGammaTable)
{
    // This test has no fixture, so it selects the default backend itself and refreshes the list to
    // match, which makes it independent of the tests before it.
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
    auto caller = writeProfile(test::freshDir("x11") / "p.icc", vcgtTable(3, 256, testCurve));
    ASSERT_EQ(SetSystemProfile(0, caller.string().c_str(), false), 0);

    const fs::path installed = fs::path(getSystemColorDirectory()) / "p_1.icc";
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_TRUE(fs::exists(caller));
    auto& backend = platform::displayBackend();
    EXPECT_EQ(backend.getRootProperty("_ICC_PROFILE").value(), bytesOf(installed));
    DisplayDevice adapter, monitor;
    // The ramp is looked up by head, and on a real server the head id is not known in advance, so
    // it is taken from display 0.
    ASSERT_TRUE(getDisplayDevice(0, adapter, monitor));
    auto ramp = backend.getGammaRamp(adapter.head);
    ASSERT_TRUE(ramp);
    EXPECT_EQ(ramp->red, channelOf(0));
    EXPECT_EQ(ramp->green, channelOf(1));
    EXPECT_EQ(ramp->blue, channelOf(2));
    // The property lives on the X server and would outlast this process, so it is emptied at the
    // end.
    ASSERT_TRUE(backend.setRootProperty("_ICC_PROFILE", {}));
}
