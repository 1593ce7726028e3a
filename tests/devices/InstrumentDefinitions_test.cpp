/*
 * Checks how instrument definitions are read from folders with a manifest and how drivers are made
 * from them. The first tests write small manifests to fresh folders, or read the ones the client
 * ships, and compare the parsed fields and the log. The later tests go on to the shared driver
 * list: enumeration fills it, lookup searches it by shown name, and deletion releases its drivers
 * while outside holders keep theirs. Those tests put simulated Spyder backends in global places,
 * so they set them before making drivers and take them out at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/drivers/SpyderDrivers.h"
#include "calibration/support/VirtualClock.h"
#include "devices/sim/SimBackends.h"
#include "foundation/FolderListing.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Creates the folder if needed and writes its manifest. An existing folder is no error, which lets
// a test call this again to replace a manifest.
void definitionFolder(const fs::path& instruments, const std::string& folder, const std::string& manifest)
{
    fs::create_directories(instruments / folder);
    test::writeFile(instruments / folder / "manifest.txt", manifest);
}

// Made on first use and shared by the tests; its name is the "definitions-->" that starts the
// expected log lines.
const myLogger& log()
{
    static const myLogger channel(myLoggerSettings{"definitions", {}, true, {}, 0});
    return channel;
}

// Sorted, so that the comparisons do not depend on the order in which the folders are listed.
std::vector<std::string> namesOf(const std::vector<instrumentDefinition>& definitions)
{
    std::vector<std::string> names;
    for (const instrumentDefinition& d : definitions) names.push_back(d.name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DefinitionFolders, whichFoldersAndManifestsCount)
{
    // Folders ending in .def and folders without an extension count; .DEF and .txt are passed
    // over, so the extension is case-sensitive. The line "name=a=b" has a second equals sign and
    // is not taken as a value, which leaves two.def without a name.
    const fs::path instruments = test::freshDir("instruments");
    definitionFolder(instruments, "09SpyderX.def", "name=SpyderX\n");
    definitionFolder(instruments, "plain", "name=Plain\r\n");
    definitionFolder(instruments, "x.DEF", "name=Upper\n");
    definitionFolder(instruments, "a.txt", "name=Text\n");
    definitionFolder(instruments, "two.def", "name=a=b\nuiname=Two\n");
    fs::create_directories(instruments / "empty.def");

    test::DebugCapture output;
    const std::vector<instrumentDefinition> found = readInstrumentDefinitions(instruments.string(), log());
    EXPECT_EQ(namesOf(found), (std::vector<std::string>{"Plain", "SpyderX"}));
    const std::string two = (instruments / "two.def" / "manifest.txt").string();
    const std::string empty = (instruments / "empty.def" / "manifest.txt").string();
    EXPECT_TRUE(output.has("definitions-->unable to find 'name' manifest: " + two + "\n"));
    EXPECT_TRUE(output.has("definitions-->unable to parse manifest: " + empty + "\n"));
    // Both messages above contain "manifest: ", so a count of 2 leaves no room for one about x.DEF
    // or a.txt.
    EXPECT_EQ(output.count("manifest: "), 2) << "skipped extensions are not logged";
    for (const instrumentDefinition& d : found) {
        if (d.name == "SpyderX") {
            // The picture path is put together from the folder; no sensor.tif was written here,
            // and the definition is accepted all the same.
            EXPECT_EQ(d.sensorImagePath, (instruments / "09SpyderX.def" / "sensor.tif").string());
        }
    }

    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(readInstrumentDefinitions((instruments / "missing").string(), log()).empty());
}

TEST(DefinitionFolders, manifestValues)
{
    struct Row {
        const char* manifest;
        const char* uiName;
        float x, y;
    };
    // A hotspot needs exactly two parts, else both stay 0. Each part is read as an integer: a
    // leading space is accepted, text gives 0 and a number too large stops at 2147483647. An empty
    // uiname, or one with a second equals sign, falls back to the name; of two valid ones the
    // later wins. Neither the order of the keys nor CRLF line ends matter.
    const Row rows[] = {
        {"name=N\nhotspot=10,20\n", "N", 10, 20},
        {"name=N\nhotspot=1,2,3\n", "N", 0, 0},
        {"name=N\nhotspot=5\n", "N", 0, 0},
        {"name=N\nhotspot= 7, -8\n", "N", 7, -8},
        {"name=N\nhotspot=99999999999,x\n", "N", 2147483647.0f, 0},
        {"name=N\nuiname=\n", "N", 0, 0},
        {"name=N\nuiname=Shown\nuiname=Later\n", "Later", 0, 0},
        {"name=N\nuiname=a=b\n", "N", 0, 0},
        {"uiname=Shown\r\nname=N\r\n", "Shown", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.manifest);
        // Each row starts with an emptied folder, so the one definition found is its own.
        const fs::path instruments = test::freshDir("values");
        definitionFolder(instruments, "d", row.manifest);
        const std::vector<instrumentDefinition> found = readInstrumentDefinitions(instruments.string(), log());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "N");
        EXPECT_EQ(found[0].uiName, row.uiName);
        // The exact comparison holds for the large value too: 2147483647 has no float of its own
        // and becomes 2147483648 on both sides.
        EXPECT_EQ(found[0].hotspotX, row.x);
        EXPECT_EQ(found[0].hotspotY, row.y);
    }
}

TEST(DefinitionFolders, theClientShipsOneForEachPanelSensor)
{
    const fs::path instruments = fs::path(ORVANE_CLIENT_RESOURCES) / "Instruments";
    const std::vector<instrumentDefinition> shipped = readInstrumentDefinitions(instruments.string(), log());
    // The loop looks only from sensors to folders, so it is this count that catches a shipped
    // folder no sensor uses.
    ASSERT_EQ(shipped.size(), panelSensors().size());
    for (const panelSensor& sensor : panelSensors()) {
        SCOPED_TRACE(sensor.sensorName);
        const fs::path picture = instruments / sensor.folder / "sensor.tif";
        // Matched by picture path and not by name, so that the name can be checked on its own
        // below.
        const auto named = std::find_if(shipped.begin(), shipped.end(),
                                        [&](const instrumentDefinition& d) { return d.sensorImagePath == picture.string(); });
        ASSERT_NE(named, shipped.end());
        EXPECT_EQ(named->name, sensor.sensorName);
        const std::string bytes = test::readFile(picture).substr(0, 4);
        // The length is given because the fourth byte is zero and a plain literal would end before
        // it. These four bytes open a little-endian TIFF.
        EXPECT_EQ(bytes, std::string("II*\0", 4)) << "a TIFF picture";
    }
}

TEST(DriverList, enumerationMakesDriversByName)
{
    const fs::path instruments = test::freshDir("enumerated");
    // Four definitions but two drivers: "Eizo Sensor" and the lower-case "spyderx" have no driver
    // under that name. The two that remain share a shown name to test which one a lookup returns.
    definitionFolder(instruments, "09SpyderX.def", "name=SpyderX\nuiname=Twin\nhotspot=10,20\n");
    definitionFolder(instruments, "09SpyderPro.def", "name=SpyderPro\nuiname=Twin\n");
    definitionFolder(instruments, "02EizoSensor.def", "name=Eizo Sensor\n");
    definitionFolder(instruments, "lower.def", "name=spyderx\n");
    auto sim = std::make_shared<SimSpyder>(SimInstrumentSettings{}, true);
    setSpyderXBackend(sim);
    setSpyder24Backend(std::make_shared<SimSpyder>(SimInstrumentSettings{}, SimSpyder::SpyderLibrary::dc24));
    setEngineClock(std::make_shared<test::VirtualClock>());

    test::DebugCapture output;
    const std::vector<std::shared_ptr<instrument>> list = enumerateSupportedInstruments(instruments.string());
    EXPECT_FALSE(output.has("enumerateSupportedInstruments-->")) << "names without a driver are skipped silently";
    ASSERT_EQ(list.size(), 2u);
    // Both are "Twin": the first in listing order is found.
    const std::vector<FolderEntry> listed = listFolder(instruments.string(), nullptr, false);
    // The test assumes no listing order. It lists the folder itself and takes the first name
    // starting with "09Spyder", which has to be the driver that "Twin" finds.
    std::string first;
    for (const FolderEntry& e : listed)
        if (first.empty() && e.at("filename").rfind("09Spyder", 0) == 0) first = e.at("filename");
    const std::shared_ptr<instrument> twin = findInstrumentByName("Twin");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin, list[0]);
    EXPECT_EQ(twin->name(), first == "09SpyderX.def" ? "SpyderX" : "SpyderPro");
    EXPECT_TRUE(dynamic_cast<spyderX*>(list[0].get()) || dynamic_cast<spyderX*>(list[1].get()));
    EXPECT_TRUE(dynamic_cast<spyderPro*>(list[0].get()) || dynamic_cast<spyderPro*>(list[1].get()));
    EXPECT_FALSE(findInstrumentByName("twin")) << "names match byte for byte";
    EXPECT_FALSE(findInstrumentByName("SpyderX")) << "by uiName, not name";

    // A new enumeration drops the list's drivers; a holder keeps its own.
    definitionFolder(instruments, "09SpyderX.def", "name=SpyderX\nuiname=X\n");
    fs::remove_all(instruments / "09SpyderPro.def");
    const std::vector<std::shared_ptr<instrument>> again = enumerateSupportedInstruments(instruments.string());
    ASSERT_EQ(again.size(), 1u);
    // The test still holds the old driver, so its address cannot have been reused and a different
    // pointer proves a new object.
    EXPECT_NE(again[0], twin);
    EXPECT_EQ(twin->uiName(), "Twin");
    EXPECT_FALSE(findInstrumentByName("Twin"));
    EXPECT_EQ(findInstrumentByName("X"), again[0]);

    // Ending the list releases its drivers; one still held stays valid.
    std::shared_ptr<instrument> selected = findInstrumentByName("X");
    // Connected first, so that deleting the list has a connection to shut down.
    ASSERT_TRUE(selected->connect());
    deleteAllInstruments();
    EXPECT_FALSE(findInstrumentByName("X"));
    EXPECT_EQ(selected->uiName(), "X");
    EXPECT_FALSE(selected->takeReading());
    EXPECT_EQ(selected->errorCode(), 8003) << "released: no longer connected";
    // The shutdown is the last call logged, so the reading tried after the release never reached
    // the library.
    EXPECT_EQ(sim->instrument().calls().back(), "DCX_Shutdown()");
    // The backends and the clock are global; left in place, they would carry over into the tests
    // that follow.
    setSpyderXBackend(nullptr);
    setSpyder24Backend(nullptr);
    setEngineClock(nullptr);
}

TEST(DriverList, thePanelMakesItsDriverBySensorName)
{
    auto sim = std::make_shared<SimSpyder>(SimInstrumentSettings{}, true);
    setSpyderXBackend(sim);
    const std::shared_ptr<instrument> driver = makePanelInstrument("SpyderX", "/res");
    ASSERT_TRUE(dynamic_cast<spyderX*>(driver.get()));
    EXPECT_EQ(driver->name(), "SpyderX");
    EXPECT_EQ(driver->uiName(), "SpyderX");
    // The test writes no manifest, yet the hotspot is filled in; the given root only shows up as
    // the start of the picture path.
    EXPECT_EQ(driver->hotspot().x, 250);
    EXPECT_EQ(driver->hotspot().y, 250);
    EXPECT_EQ(driver->sensorImagePath(), "/res/Instruments/09SpyderX.def/sensor.tif");
    // The sensor name must match exactly; one added space gives no driver.
    EXPECT_FALSE(makePanelInstrument("Spyder X", "/res"));
    EXPECT_TRUE(makeInstrumentDriver("SpyderPro"));
    EXPECT_FALSE(makeInstrumentDriver("Eizo Sensor")) << "the EIZO sensor is never made from a definition folder";
    setSpyderXBackend(nullptr);
}
