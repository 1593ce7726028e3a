#include <gtest/gtest.h>

#include <filesystem>

#include "devices/drivers/InstrumentDefinitions.h"
#include "foundation/FolderListing.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

void definitionFolder(const fs::path& instruments, const std::string& folder, const std::string& manifest)
{
    fs::create_directories(instruments / folder);
    test::writeFile(instruments / folder / "manifest.txt", manifest);
}

const myLogger& log()
{
    static const myLogger channel(myLoggerSettings{"definitions", {}, true, {}, 0});
    return channel;
}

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
    EXPECT_EQ(output.count("manifest: "), 2) << "skipped extensions are not logged";
    for (const instrumentDefinition& d : found) {
        if (d.name == "SpyderX") {
            EXPECT_EQ(d.sensorImagePath, (instruments / "09SpyderX.def" / "sensor.tif").string());
        }
    }

    EXPECT_TRUE(readInstrumentDefinitions((instruments / "missing").string(), log()).empty());
}

TEST(DefinitionFolders, manifestValues)
{
    struct Row {
        const char* manifest;
        const char* uiName;
        float x, y;
    };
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
        const fs::path instruments = test::freshDir("values");
        definitionFolder(instruments, "d", row.manifest);
        const std::vector<instrumentDefinition> found = readInstrumentDefinitions(instruments.string(), log());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "N");
        EXPECT_EQ(found[0].uiName, row.uiName);
        EXPECT_EQ(found[0].hotspotX, row.x);
        EXPECT_EQ(found[0].hotspotY, row.y);
    }
}

TEST(DefinitionFolders, theClientShipsOneForEachPanelSensor)
{
    const fs::path instruments = fs::path(ORVANE_CLIENT_RESOURCES) / "Instruments";
    const std::vector<instrumentDefinition> shipped = readInstrumentDefinitions(instruments.string(), log());
    ASSERT_EQ(shipped.size(), panelSensors().size());
    for (const panelSensor& sensor : panelSensors()) {
        SCOPED_TRACE(sensor.sensorName);
        const fs::path picture = instruments / sensor.folder / "sensor.tif";
        const auto named = std::find_if(shipped.begin(), shipped.end(),
                                        [&](const instrumentDefinition& d) { return d.sensorImagePath == picture.string(); });
        ASSERT_NE(named, shipped.end());
        EXPECT_EQ(named->name, sensor.sensorName);
        const std::string bytes = test::readFile(picture).substr(0, 4);
        EXPECT_EQ(bytes, std::string("II*\0", 4)) << "a TIFF picture";
    }
}
