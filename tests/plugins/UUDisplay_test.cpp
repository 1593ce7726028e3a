/*
 * Checks the display object that ties a screen to its folders, its Settings record and the data
 * file of the last run. Each fixture test gets a fake 1920 x 1200 head and an empty data folder.
 * Selecting the display fills size, resolution and identity and builds the folder paths, which the
 * record and profile tests then use, so most of them call selectDisplay first. Later changes to
 * target fields reach the paths only through buildFolders. The last test covers the identity hash
 * by itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PluginTestSupport.h"
#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/UUDisplay.h"

using namespace orvane;
using platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

class DisplayObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::DisplayHead head = FakeDisplayBackend::head(41, 0, 0, 1920, 1200, true, "DP-3");
        head.outputs[0].mmWidth = 508; // 20 inches wide
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{head});
        platform::setDisplayBackend(fake);
        getDisplayList().refresh(true);
        data = test::freshDir("Displays");
        display.setDataFolder(data.c_str());
    }
    void TearDown() override
    {
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // Usable only after selectDisplay, which fills in the identity that names the file.
    std::string identityFile() const { return (data / (std::to_string(display.identity) + ".txt")).string(); }

    std::shared_ptr<FakeDisplayBackend> fake;
    fs::path data;
    UUDisplay display;
};

} // namespace

TEST_F(DisplayObject, selectingADisplayMeasuresItAndBuildsItsFolders)
{
    ASSERT_EQ(display.selectDisplay(0), 0);
    EXPECT_EQ(display.selected, 1);
    // 508 mm / 25.4 is 20 inches, and 1920 / 20 is 96.
    EXPECT_DOUBLE_EQ(display.dpi[0], 96.0) << "1920 pixels over 20 inches";
    // The rectangle is top, left, bottom, right, so index 3 holds the width and index 2 the height
    // of a display at the origin.
    EXPECT_EQ(display.rect[3], 1920);
    EXPECT_EQ(display.rect[2], 1200);
    DisplayDevice adapter, monitor;
    ASSERT_TRUE(getDisplayDevice(0, adapter, monitor));
    // The identity comes from the monitor's device id, not the adapter's.
    EXPECT_EQ(display.identity, displayIdentity(monitor.deviceId));
    EXPECT_EQ(display.displayIDHash(), display.identity);
    // The target folder is named after luminance, white and size, so each target keeps its own
    // files. Settings lies one level up and is shared by the display's targets.
    EXPECT_EQ(display.targetFolder, data.string() + "/Legacy Display 1/Max_D65_1920x1200/");
    EXPECT_EQ(display.settingsPath, data.string() + "/Legacy Display 1/Settings");

    // With the flag at 0 the luminance itself replaces "Max" in the folder name, and index 4 turns
    // D65 into D50.
    display.useMaxLuminance = 0;
    display.luminance = 140;
    display.illuminantIndex = 4;
    display.buildFolders();
    EXPECT_EQ(display.targetFolder, data.string() + "/Legacy Display 1/140_D50_1920x1200/");
    EXPECT_EQ(display.profilePath(), display.targetFolder + "Profile.icm");
    EXPECT_EQ(display.gamutCheckPath(), display.targetFolder + "GamutCheck.icc");
}

TEST_F(DisplayObject, theIdentityFileNamesTheFolder)
{
    ASSERT_EQ(display.selectDisplay(0), 0);
    // The file holds two lines, each ended by a carriage return: the chosen name, then the default
    // name to fall back on.
    test::writeFile(identityFile(), "Studio Left\rLegacy Display 1\r");
    display.buildFolders();
    EXPECT_EQ(display.displayFolder, data.string() + "/Studio Left/");

    test::writeFile(identityFile(), "../../elsewhere\rLegacy Display 1\r");
    // The name found earlier is emptied so that buildFolders takes it from the file again.
    display.displayFolderName.clear();
    display.buildFolders();
    EXPECT_EQ(display.displayFolder, data.string() + "/Legacy Display 1/") << "a path is no folder name";

    EXPECT_EQ(display.renameDisplay("Proof Room"), 0);
    // Renaming rewrites the first line only; the default name must survive as the fallback.
    EXPECT_EQ(test::readFile(identityFile()), "Proof Room\rLegacy Display 1\r");
    EXPECT_EQ(display.displayFolder, data.string() + "/Proof Room/");
    EXPECT_TRUE(fs::is_directory(display.targetFolder));
    EXPECT_FALSE(fs::exists(data / "Legacy Display 1")) << "the old folder was renamed";
    for (const char* bad : {"../up", "a/b", "", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(display.renameDisplay(bad), kUUERR_invalidName);
    }
    // The refused names must leave the folder as the last good rename set it.
    EXPECT_EQ(display.displayFolder, data.string() + "/Proof Room/");
}

TEST_F(DisplayObject, theSettingsRecordKeepsItsFlagAndTextApart)
{
    ASSERT_EQ(display.selectDisplay(0), 0);
    EXPECT_EQ(display.record.newRecord, 1);
    // Selecting the display alone has not written a Settings file; setRecordText creates it.
    EXPECT_EQ(display.loadRecord(nullptr), kUUERR_notFound);
    EXPECT_EQ(display.setRecordText("calibrated by Ann"), 0);
    UUDisplayRecord read{};
    ASSERT_EQ(display.loadRecord(&read), 0);
    EXPECT_EQ(read.newRecord, 1) << "the text does not write over the flag";
    EXPECT_STREQ(read.text, "calibrated by Ann");
    EXPECT_EQ(fs::file_size(display.settingsPath), 704u);

    // A file of the old layout: a 32-bit flag at 320, the text from 322.
    std::string old(704, '\0');
    // The text starts inside the upper half of the 32-bit flag. Read whole on a little-endian
    // machine, the flag would be 0x6C6F0001, as "ol" fills its upper bytes, so the loader must
    // still return 1 and the full text.
    old[320] = 1;
    std::memcpy(&old[322], "old text", 8);
    const double luminance = 118.5;
    std::memcpy(&old[264], &luminance, sizeof luminance);
    test::writeFile(display.settingsPath, old);
    ASSERT_EQ(display.loadRecord(&read), 0);
    EXPECT_EQ(read.newRecord, 1);
    EXPECT_STREQ(read.text, "old text");
    EXPECT_EQ(read.luminance, 118.5);
    // Too short to reach the luminance at byte 264. The load succeeds and gives 0 there, not the
    // 118.5 still in read from the load before.
    test::writeFile(display.settingsPath, std::string(10, '\x01'));
    ASSERT_EQ(display.loadRecord(&read), 0) << "a short file";
    EXPECT_EQ(read.luminance, 0.0);
}

TEST_F(DisplayObject, userResolutionAndSizeAreKeptInTheRecord)
{
    ASSERT_EQ(display.selectDisplay(0), 0);
    // The result tells whether anything changed: 0 for no, 1 for yes. Passing 0 as a value means
    // the measured one.
    EXPECT_EQ(display.setDpi(0, 0), 0) << "the measured resolution was in use already";
    EXPECT_EQ(display.setDpi(110, 110), 1);
    EXPECT_EQ(display.dpi[0], 110);
    EXPECT_EQ(display.setPixelSize(1600, 0), 1);
    EXPECT_EQ(display.rect[3], 1600);
    EXPECT_EQ(display.rect[2], 1200) << "0 keeps the measured height";

    // A second object on the same data folder shows that the values went to disk and not just into
    // the first object.
    UUDisplay again;
    again.setDataFolder(data.c_str());
    ASSERT_EQ(again.selectDisplay(0), 0);
    EXPECT_EQ(again.dpi[0], 110) << "read back from Settings";
    EXPECT_EQ(again.rect[3], 1600);
    // The measured resolution is kept beside the user's, which is how setDpi(0, 0) can bring 96
    // back.
    EXPECT_EQ(again.defaultDpi[0], 96.0);
    EXPECT_EQ(again.setDpi(0, 0), 1);
    EXPECT_EQ(again.dpi[0], 96.0);
}

TEST_F(DisplayObject, serialText)
{
    struct Row {
        const char* overrideText;
        const char* serial;
        const char* shown;
    };
    // An override wins even over an unknown serial, eight zeros read as "Unknown", and an empty
    // serial stays empty.
    const Row rows[] = {
        {nullptr, "00000000", "Unknown"},
        {nullptr, "16843009", "16843009"},
        {nullptr, "", ""},
        {"AB-12", "00000000", "AB-12"},
    };
    for (const Row& row : rows) {
        display.setSerialOverride(row.overrideText);
        display.serialNumber = row.serial;
        EXPECT_EQ(display.serialText(), row.shown);
    }
}

TEST_F(DisplayObject, theDataFileOfTheLastRun)
{
    struct Row {
        const char* why;
        const char* text;
        DisplayDataProcess process;
        double calibrationDate, profileDate, certificationDate;
    };
    // "Certify Profile" also contains "Profile", so certify must be recognised first. It sets both
    // the profile and the certification date, while a date without a process sets none.
    const Row rows[] = {
        {"certify first", "Process: Certify Profile\nDate_Time: 45000.5\n", DisplayDataProcess::certify, 0, 45000.5,
         45000.5},
        {"profile", "Process: Profile\nDate_Time: 44000\n", DisplayDataProcess::profile, 0, 44000, 0},
        {"calibrate, CR LF", "Process: Calibrate\r\nDate_Time: 43000\r\n", DisplayDataProcess::calibrate, 43000, 0, 0},
        {"no process", "Date_Time: 43000\n", DisplayDataProcess::none, 0, 0, 0},
    };
    const fs::path file = test::freshDir("ovd3") / "OVD3.txt";
    // The files below name no illuminant, so the 4 expected in each record must come from the
    // display object.
    display.illuminantIndex = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        test::writeFile(file, row.text);
        UUDisplayRecord read{};
        DisplayDataProcess process{};
        ASSERT_EQ(display.readDataFile(file.c_str(), read, &process), 0);
        EXPECT_EQ(process, row.process);
        EXPECT_EQ(read.calibrationDate, row.calibrationDate);
        EXPECT_EQ(read.profileDate, row.profileDate);
        EXPECT_EQ(read.certificationDate, row.certificationDate);
        EXPECT_EQ(read.illuminantIndex, 4);
    }
    // One line has no blank after the colon, and Luminance appears twice, the second time
    // unreadable, so the first value must hold.
    test::writeFile(file, "Process: Calibrate\nLuminance: 119.5\nMax_Delta_E: 2.25\nAvg_Delta_E:0.75\n"
                          "WhitePointx: 0.3127\nWhitePointy: 0.329\nLuminance: nonsense\n");
    UUDisplayRecord read{};
    ASSERT_EQ(display.readDataFile(file.c_str(), read), 0);
    EXPECT_EQ(read.luminance, 119.5) << "an unreadable number keeps the value";
    EXPECT_EQ(read.maximumDeltaE, 2.25);
    EXPECT_EQ(read.averageDeltaE, 0.75);
    EXPECT_EQ(read.whitePoint[0], 0.3127);
    EXPECT_EQ(read.whitePoint[1], 0.329);

    std::string many;
    // The luminance stands on the 36th line, past the limit of 32. The record still holds 119.5
    // from above, so the 0 also shows that each read starts afresh.
    for (int i = 0; i < 40; ++i) many += i == 35 ? "Luminance: 80\n" : "x\n";
    test::writeFile(file, many);
    ASSERT_EQ(display.readDataFile(file.c_str(), read), 0);
    EXPECT_EQ(read.luminance, 0.0) << "only 32 lines are read";
    EXPECT_EQ(display.readDataFile((file.string() + ".missing").c_str(), read), kUUERR_notFound);
}

TEST_F(DisplayObject, refreshRecordFollowsTheTargetFolder)
{
    ASSERT_EQ(display.selectDisplay(0), 0);
    test::writeFile(display.targetFolder + "OVD3.txt", "Process: Calibrate\nDate_Time: 45100\nLuminance: 121\n");
    display.refreshRecord();
    EXPECT_EQ(display.record.calibrationDate, 0.0) << "no profile: the dates are cleared";
    // Three letters are no real profile; it is enough that the file exists.
    test::writeFile(display.profilePath(), "icc");
    display.refreshRecord();
    EXPECT_EQ(display.record.calibrationDate, 45100);
    // For a calibration readDataFile leaves the profile date at 0, so it is refreshRecord that
    // fills it in here.
    EXPECT_EQ(display.record.profileDate, 45100);
    EXPECT_EQ(display.record.luminance, 121);
    test::writeFile(display.targetFolder + "OVD3.txt", "Process: Certify\nDate_Time: 45200\n");
    display.refreshRecord();
    EXPECT_EQ(display.record.certificationDate, 45200);
    EXPECT_EQ(display.record.calibrationDate, 45100) << "a certification only adds its date";
    // refreshRecord also saves, so the new date must be found in the Settings file.
    UUDisplayRecord stored{};
    ASSERT_EQ(display.loadRecord(&stored), 0);
    EXPECT_EQ(stored.certificationDate, 45200);
}

TEST_F(DisplayObject, worldsNamesAndFiles)
{
    std::uint16_t colours[4] = {};
    // No display has been selected and no transform built in this test, so the calls that need
    // them must return their errors.
    EXPECT_EQ(display.transformColors(colours, 1), kUUERR_invalidColorWorld);
    std::string name;
    display.illuminantName(6, name);
    EXPECT_EQ(name, "D65");
    display.illuminantName(42, name);
    // An index outside the table gives a name as well, not an error.
    EXPECT_EQ(name, "Unknown");
    std::string path;
    EXPECT_EQ(display.systemProfileName(path), kUUERR_invalidDisplay);
    EXPECT_EQ(display.openSystemProfile(), nullptr);

    const fs::path lookup = test::freshDir("lookup");
    test::writeFile(lookup / "a.txt", "x");
    display.setLookupFolder(lookup.c_str());
    EXPECT_EQ(display.resolveFile("a.txt"), (lookup / "a.txt").string());
    // A file that is not found gives an empty string, not a path that fails later.
    EXPECT_EQ(display.resolveFile("b.txt"), "");
}

TEST(DisplayIdentity, weighsTheDeviceIdBytesDownFrom128)
{
    EXPECT_EQ(displayIdentity(""), 0u);
    EXPECT_EQ(displayIdentity("A"), 65u * 128);
    // The first byte weighs 128 and each later one 1 less: 65 * 128 + 66 * 127 = 16702.
    EXPECT_EQ(displayIdentity("AB"), 65u * 128 + 66u * 127);
    // With 200 bytes of value 1 the sum is 128 + 127 + ... + 1 = 8256, and the other 72 bytes add
    // nothing.
    EXPECT_EQ(displayIdentity(std::string(200, '\x01')), 128u * 129 / 2) << "only the first 128 bytes count";
    // 0xff counts as -1, so the sum is -128, which wraps to 4294967168 in the unsigned result.
    EXPECT_EQ(displayIdentity("\xff"), std::uint32_t(-128)) << "bytes are signed";
}
