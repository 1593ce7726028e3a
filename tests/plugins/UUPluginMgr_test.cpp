/*
 * Runs manifest reading and the plug-in manager against bundle folders that the tests write to
 * disk. The Manifest tests mostly go through readManifestText, which writes one bundle, reads it
 * with a UUPluginMonitor and returns the status with a copy of the data block. The UUPluginMgr
 * tests write a folder of bundles, set host callback and application code, load the folder and
 * then check which plug-ins are listed, in what order and under which index.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PluginTestSupport.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"
#include "plugins/monitors/UUPluginMonitor.h"

using namespace orvane;
using orvane::test::TraceCapture;
namespace fs = std::filesystem;

namespace {

// The data block after reading one manifest text with the application code.
struct ManifestRead {
    // Starts at a value other than 0, so a status that was never stored cannot pass for success.
    int status = -1;
    UUPluginData data{};
};

// The default code *ALL* gets past any AppCodes line, so tests that are not about the filter need
// not pass one.
ManifestRead readManifestText(const std::string& text, const char* appCode = "*ALL*")
{
    const fs::path bundle = test::writeBundle(test::freshDir("manifest"), "X.bundle", text.c_str());
    UUPluginMonitor plugin;
    // The trailing slash matters: image and executable paths are the bundle path with the manifest
    // value put straight behind it.
    plugin.setBundlePath((bundle.string() + "/").c_str());
    ManifestRead read;
    read.status = plugin.readManifest(appCode);
    // Copied before the plug-in goes out of scope. The copy is bytewise, so the texts and numbers
    // stay usable, but a pointer in the block may refer to something that ended with the plug-in
    // and must not be followed.
    std::memcpy(static_cast<void*>(&read.data), plugin.data, sizeof read.data);
    return read;
}

// Callback and application code are set before loadBundles because they take part in deciding
// which bundles are listed. A failing ASSERT ends just this helper; the calling test goes on,
// which is why the tests check count() themselves.
void loadMonitors(UUPluginMgr& manager, const fs::path& folder)
{
    UUPluginMonitor prototype;
    manager.setHostCallback(acceptMonitorPlugin);
    manager.setAppCode("*CEYD*");
    ASSERT_EQ(manager.loadBundles(folder.string().c_str(), &prototype), 0);
}

} // namespace

TEST(Manifest, keysAreFoundAsPlainTextFromTheStart)
{
    struct Row {
        const char* why;
        std::string text;
        const char* name;
        const char* uiName;
    };
    // Keys are searched as plain text, not line by line. In the second row "Name = " is first met
    // at offset 2 of "UIName = Foo", so Name becomes Foo and the real Name line is never reached.
    // A value counts once a CR or LF ends it, so "Name = Bar" at the very end of the text is as
    // good as absent.
    const Row rows[] = {
        {"both keys", "Name = Bar\nUIName = Foo\n", "Bar", "Foo"},
        {"UIName first: \"Name = \" is found inside it", "UIName = Foo\nName = Bar\n", "Foo", "Foo"},
        {"no UIName: the Name", "Name = Bar\n", "Bar", "Bar"},
        {"an unterminated last line is absent", "UIName = Foo\nName = Bar", "Foo", "Foo"},
        {"nothing terminated", "Name = Bar", "", ""},
        {"CR lines", "Name = Bar\rUIName = Foo\r", "Bar", "Foo"},
        {"CR LF lines", "Name = Bar\r\nUIName = Foo\r\n", "Bar", "Foo"},
        {"the first occurrence wins", "Name = One\nName = Two\n", "One", "One"},
        {"at most 255 characters", "Name = " + std::string(300, 'n') + "\n", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const ManifestRead read = readManifestText(row.text);
        EXPECT_EQ(read.status, 0);
        // A null name marks the long row: 300 characters go in and 255 come out.
        if (!row.name) {
            EXPECT_EQ(std::string(read.data.name), std::string(255, 'n'));
            continue;
        }
        EXPECT_STREQ(read.data.name, row.name);
        EXPECT_STREQ(read.data.uiName, row.uiName);
    }
}

TEST(Manifest, numbersPathsAndTheirDefaults)
{
    // With nothing but a Name, both delays are 50 and the image path stays empty instead of
    // becoming the bare bundle folder.
    const ManifestRead plain = readManifestText("Name = A\n");
    EXPECT_EQ(plain.data.delay, 50);
    EXPECT_EQ(plain.data.delayPortrait, 50);
    EXPECT_EQ(plain.data.automatic, 0);
    EXPECT_EQ(plain.data.hotSpotX, 0);
    EXPECT_STREQ(plain.data.imagePath, "");

    const ManifestRead delayed = readManifestText("Name = A\nDelay = 75\nAutomatic = 2\n");
    EXPECT_EQ(delayed.data.delayPortrait, 75) << "DelayPortrait takes the Delay";
    EXPECT_EQ(delayed.data.automatic, 0) << "only 1 sets Automatic";

    const ManifestRead full = readManifestText(
        "Name = A\nTop View Image = top.png\nImage = side.png\nHot Spot = 12,-3\nDelay = 10\nDelayPortrait = 20\n"
        "Automatic = 1\nLoadCalibration = LCD (CCFL)\nLoadCalibrationFile = cal.edr\nWIN/Executable = a.dll\n");
    const std::string folder = full.data.bundlePath;
    // The first match wins, so the Top View Image line supplies both paths here. With the Image
    // line written before it, imagePath would end in side.png.
    EXPECT_EQ(std::string(full.data.imagePath), folder + "top.png")
        << "\"Image = \" is found inside \"Top View Image = \"";
    EXPECT_EQ(std::string(full.data.topViewImagePath), folder + "top.png");
    EXPECT_EQ(full.data.hotSpotX, 12);
    EXPECT_EQ(full.data.hotSpotY, -3);
    EXPECT_EQ(full.data.delay, 10);
    EXPECT_EQ(full.data.delayPortrait, 20);
    EXPECT_EQ(full.data.automatic, 1);
    EXPECT_STREQ(full.data.loadCalibration, "LCD (CCFL)");
    EXPECT_EQ(std::string(full.data.loadCalibrationFile), folder + "cal.edr");
    EXPECT_EQ(std::string(full.data.executablePath), folder + "a.dll");

    // A delay past the int range becomes the largest 32-bit value, and a Hot Spot without a number
    // reads as 0.
    const ManifestRead huge = readManifestText("Name = A\nDelay = 99999999999999\nHot Spot = x\n");
    EXPECT_EQ(huge.data.delay, 2147483647) << "saturated, not undefined";
    EXPECT_EQ(huge.data.hotSpotX, 0);
}

TEST(Manifest, theApplicationCodeFilter)
{
    TraceCapture trace;
    struct Row {
        const char* appCode;
        const char* appCodes;  // null: no AppCodes line
        int status;
    };
    // The code is looked for anywhere inside the AppCodes value, so x*CEYD*y lets *CEYD* in. An
    // empty value, a missing line and *ALL* on either side let the plug-in in as well; what
    // remains is a code that does not occur in the list, as *CEYD* in ABC.
    const Row rows[] = {
        {"*CEYD*", "*ALL*", 0},         {"*CEYD*", "x*CEYD*y", 0}, {"*CEYD*", "", 0},
        {"*CEYD*", nullptr, 0},         {"*CEYD*", "ABC", kPluginRefused},
        {"*ALL*", "ABC", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.appCode) + " / " + (row.appCodes ? row.appCodes : "(none)"));
        std::string text = "Name = Bar\n";
        if (row.appCodes) text += std::string("AppCodes = ") + row.appCodes + "\n";
        EXPECT_EQ(readManifestText(text, row.appCode).status, row.status);
    }
    // The capture spans the loop above, including its refused row. The plug-in below meets the
    // same refusal with the flag set and does trace it.
    EXPECT_FALSE(trace.saw("not in")) << "no trace without the bundle's trace flag";

    const fs::path bundle = test::writeBundle(test::freshDir("traced"), "X.bundle", "Name = Bar\nAppCodes = ABC\n");
    UUPluginMonitor plugin;
    plugin.setTraceFlag(1);
    plugin.setBundlePath((bundle.string() + "/").c_str());
    EXPECT_EQ(plugin.readManifest("*CEYD*"), kPluginRefused);
    EXPECT_TRUE(trace.saw("<*CEYD*> not in <ABC>, plugin <Bar> skipped."));
}

TEST(Manifest, aBundleWithoutManifestCannotBeRead)
{
    UUPluginMonitor plugin;
    // The folder itself exists, so the failure comes from the manifest that is not in it.
    plugin.setBundlePath((test::freshDir("empty").string() + "/").c_str());
    EXPECT_EQ(plugin.readManifest("*ALL*"), kUUERR_fileNotOpen);
}

TEST(UUPluginMgr, listsTheBundlesThatSetUp)
{
    // Six entries go in and one is listed. GenericCRT fails its set-up, Refused fails on its
    // application code, NoManifest cannot be read and readme is a plain file. The Name in 08DDC
    // loads from other folders in these tests, so it is the folder name that keeps this one out.
    const fs::path folder = test::freshDir("Monitors");
    test::writeBundle(folder, "Generic_LCD.bundle", "Name = Generic_LCD\nUIName = Generic LCD\nAppCodes = *CEYD*\n");
    test::writeBundle(folder, "GenericCRT.bundle", "Name = GenericCRT\n");
    test::writeBundle(folder, "08DDC.bundle", "Name = Native\n");
    test::writeBundle(folder, "Refused.bundle", "Name = Native\nAppCodes = ABC\n");
    test::writeBundle(folder, "NoManifest.bundle", nullptr);
    test::writeFile(folder / "readme", "Name = Native\n");
    UUPluginMgr manager;
    loadMonitors(manager, folder);
    ASSERT_EQ(manager.count(), 1);
    UUPlugin_Common* generic = manager.pluginAt(0);
    // loadBundles numbers the plug-ins as it lists them, without a call to sortByName.
    EXPECT_EQ(generic->index, 0);
    EXPECT_EQ(manager.findByName("Generic_LCD"), generic);
    EXPECT_EQ(manager.findByUIName("Generic LCD"), generic);
    EXPECT_EQ(manager.findByName("Generic LCD"), nullptr) << "names are matched exactly";
    EXPECT_EQ(manager.findByName(""), nullptr);
    EXPECT_EQ(manager.findByName(nullptr), nullptr);
    EXPECT_EQ(manager.findByUIName(""), nullptr);
    EXPECT_EQ(manager.pluginAt(-1), nullptr);
    EXPECT_EQ(manager.pluginAt(manager.count()), nullptr);
    EXPECT_STREQ(generic->data->implementationObject->className, "UUPluginMonitor_GenericLCD");

    manager.clear();
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(manager.pluginAt(0), nullptr);
    // The first load after clear lists one plug-in and the second adds the same bundle again.
    // Loading does not look for duplicates, so both entries have the same name.
    loadMonitors(manager, folder);
    loadMonitors(manager, folder);
    EXPECT_EQ(manager.count(), 2) << "loading again appends";
}

TEST(UUPluginMgr, theListEndsAt128)
{
    const fs::path folder = test::freshDir("Many");
    // One bundle more than the list holds. The helper expects status 0, so what does not fit is
    // left out without an error, and the last valid index is 127.
    for (int i = 0; i < 129; ++i)
        test::writeBundle(folder, std::string("G").append(std::to_string(i)).append(".bundle"),
                          "Name = Native\n");
    UUPluginMgr manager;
    loadMonitors(manager, folder);
    EXPECT_EQ(manager.count(), 128);
    EXPECT_EQ(manager.pluginAt(127)->index, 127);
    loadMonitors(manager, folder);
    EXPECT_EQ(manager.count(), 128) << "a full list takes no more";
}

TEST(UUPluginMgr, sortByNameRenumbersAndTraces)
{
    const fs::path folder = test::freshDir("Sorted");
    // Folder order and name order differ on purpose: by folder the result would be Apple_LCD,
    // Native, LCD_Brightness. The expected order can therefore come from the Name alone. This
    // bundle also has an executable, whose full path shows up in the traced list.
    test::writeBundle(folder, "b.bundle", "Name = Native\nWIN/Executable = n.dll\n");
    test::writeBundle(folder, "a.bundle", "Name = Apple_LCD\n");
    test::writeBundle(folder, "c.bundle", "Name = LCD_Brightness\n");
    TraceCapture trace;
    UUPluginMgr manager;
    manager.setTraceFlag(1);
    loadMonitors(manager, folder);
    ASSERT_EQ(manager.count(), 3);
    ASSERT_EQ(manager.sortByName(), 0);
    const char* expected[] = {"Apple_LCD", "LCD_Brightness", "Native"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(manager.pluginAt(i)->data->name, expected[i]);
        EXPECT_EQ(manager.pluginAt(i)->index, i);
    }
    EXPECT_TRUE(trace.saw("Found 3 Plugins:"));
    EXPECT_TRUE(trace.saw("2) Native (" + (folder / "b.bundle").string() + "/n.dll)"));
}

TEST(UUPluginMgr, instrumentBundlesTakeTheirClassFromTheFolderName)
{
    const fs::path folder = test::freshDir("Instruments");
    // The folder name picks the proxy class, the Name the implementation.
    test::writeBundle(folder, "i1Display Pro.bundle", "Name = VirtualSensor\nUIName = i1Display Pro\n");
    test::writeBundle(folder, "i1Studio.bundle", "Name = ManualSensor\nUIName = i1Studio\n");
    test::writeBundle(folder, "SpyderX.bundle", "Name = SpyderX\n");
    test::writeBundle(folder, "EizoSwingSensor.bundle", "Name = EizoSwingSensor\n");
    test::writeBundle(folder, "EyeOneDisplay.bundle", "Name = ManualSensor\n"); // skipped by name
    test::writeBundle(folder, "Unknown.bundle", "Name = ManualSensor\n");       // no class for it
    test::writeBundle(folder, "i1Pro 2.txt", "Name = ManualSensor\n");          // not a bundle
    UUPluginMgr manager;
    manager.setHostCallback(acceptInstrumentPlugin);
    manager.setAppCode("*CEYD*");
    // No prototype is passed here, unlike with loadBundles, since the class differs from bundle to
    // bundle.
    ASSERT_EQ(manager.loadInstrumentBundles(folder.string().c_str()), 0);
    ASSERT_EQ(manager.count(), 4);
    UUPlugin_Common* eizo = manager.findByName("EizoSwingSensor");
    ASSERT_NE(eizo, nullptr);
    EXPECT_STREQ(eizo->data->implementationObject->className, "UUPluginInstrument_EizoSwingSensor");
    UUPlugin_Common* spyder = manager.findByName("SpyderX");
    ASSERT_NE(spyder, nullptr);
    EXPECT_STREQ(spyder->data->implementationObject->className, "UUPluginInstrument_SpyderX");
    UUPlugin_Common* display = manager.findByName("VirtualSensor");
    ASSERT_NE(display, nullptr);
    // The manifest says "i1Display Pro"; loading replaces that with the longer listed name.
    EXPECT_STREQ(display->data->uiName, "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro");
    EXPECT_STREQ(manager.findByName("ManualSensor")->data->uiName,
                 "X-rite i1 Studio / Calibrite ColorChecker Studio");
    // Instrument bundles stay at -1 after loading, so index must not be used as a list position
    // until sortByName has run.
    EXPECT_EQ(display->index, -1) << "sortByName numbers instrument bundles";
    EXPECT_EQ(listedInstrumentName("i1Display Pro Plus"),
              "X-rite i1 Display Pro Plus / Calibrite ColorChecker Display Plus");
    EXPECT_EQ(listedInstrumentName("i1Display Pro "), "i1Display Pro ") << "only the exact names";
}
