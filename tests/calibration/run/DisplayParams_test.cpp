/*
 * Checks the database of display models and viewing booths: reading it from XML, finding a display
 * by name and resolution, and merging updates into its file. Most tests write a small XML file,
 * load it and compare the entry a lookup gives. The database, its cache of lookups and the current
 * booth are shared by the whole process, and a loaded database stays until it is reset, so the
 * fixture resets them before and after each test. The merge tests work on a file instead and read
 * it back through the same parser, so they also show that what was written can be loaded.
 */
#include "calibration/run/DisplayParams.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/engine/CalibrationRecord.h"
#include "colour/CalibrationStatus.h"
#include "foundation/Logger.h"
#include "plugins/monitors/DDCParams.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using Captured = test::DebugCapture;

// Other tests write to the same logs, so callers search the text for their message and do not
// compare the whole.
std::string logText(const std::string& name) { return test::readFile(fs::path(getLogFolder()) / name); }

// The coordinates are passed as text, so a test decides the exact digits the parser gets.
std::string lamp(const char* type, const char* x, const char* y)
{
    return std::string("<lamp type=\"") + type + "\" code=\"1\"><xyY_x>" + x + "</xyY_x><xyY_y>" + y +
           "</xyY_y></lamp>";
}

std::string parameter(const char* name, const std::string& value)
{
    return std::string("<parameter name=\"") + name + "\">" + value + "</parameter>";
}

// Gives each test an empty database and no current booth. TearDown also clears the resources path,
// which `load` points at a folder of that one test.
class DisplayParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDisplayParams();
        setCurrentBooth(nullptr, nullptr);
    }
    void TearDown() override
    {
        resetDisplayParams();
        setCurrentBooth(nullptr, nullptr);
        setCalibratorResourcesPath("");
    }

    /// Writes <folder>/Support/DisplayParams.xml and loads it.
    fs::path load(const std::string& body)
    {
        const fs::path folder = test::freshDir("resources");
        test::writeFile(folder / "Support" / "DisplayParams.xml", "<?xml version=\"1.0\"?><displays>" + body + "</displays>");
        // The reset has to come before the new path, because a loaded database would keep its old
        // content.
        resetDisplayParams();
        setCalibratorResourcesPath(folder.string());
        return folder;
    }
};

TEST_F(DisplayParamsTest, theLegacyNameReadsTheDatabaseAndBoothsJoinAcrossProducts)
{
    const fs::path folder = load(
        "<brand name=\"B\"><model filter=\"M1\"><product uiname=\"*\">"
        "<viewbooth name=\"Lumisk\" shortname=\"LK\" code=\"3\">" + lamp("D50", "0.3457", "0.3585") + lamp("D65", "0.3127", "0.329") +
        "</viewbooth></product><product uiname=\"*\">"
        "<viewbooth name=\"Lumisk\" shortname=\"LK\" code=\"3\">" + lamp("D93", "0.28", "0.29") + lamp("D50", "0.3", "0.3") +
        "</viewbooth><viewbooth name=\"GTI SOFV-1ex\" shortname=\"GTI\" code=\"4\">" + lamp("D50", "0.3457", "0.3585") +
        "</viewbooth></product></model></brand>");
    // The folder holds only DisplayParams.xml, yet a path ending in the old name DDCParams.txt is
    // accepted.
    ASSERT_TRUE(readDisplayParamsAt((folder / "Support" / "DDCParams.txt").string()));
    EXPECT_EQ(viewboothNames(), (std::vector<std::string>{"Lumisk", "GTI SOFV-1ex"}));
    // Lumisk stands in two products, with D50 and D65 in one and D93 and D50 in the other. The
    // lists are joined in the order of first appearance, and D50 is listed once.
    EXPECT_EQ(lampNamesOfViewbooth("Lumisk"), (std::vector<std::string>{"D50", "D65", "D93"}));
    EXPECT_TRUE(lampNamesOfViewbooth("Nobody").empty());
    EXPECT_TRUE(lampNamesOfViewbooth(nullptr).empty());
    EXPECT_EQ(viewbooths().front().shortName, "LK");
    EXPECT_EQ(viewbooths().front().code, 3);

    // Loaded stays loaded: another path changes nothing until a reset.
    const fs::path other = test::freshDir("other");
    test::writeFile(other / "DisplayParams.xml", "<displays><brand name=\"C\"/></displays>");
    EXPECT_TRUE(readDisplayParamsAt((other / "DisplayParams.xml").string()));
    EXPECT_EQ(viewboothNames().size(), 2u);
    resetDisplayParams();
    EXPECT_TRUE(readDisplayParamsAt((other / "DisplayParams.xml").string()));
    // The second file has a brand without models: it loads, so the call succeeds, but it brings no
    // booth.
    EXPECT_TRUE(viewboothNames().empty());
}

TEST_F(DisplayParamsTest, elementsWithoutARequiredAttributeAreSkipped)
{
    Captured ddc;
    // Each bad element takes its content with it and leaves its neighbours alone: the brand
    // without a name loses the model LOST, the booth without a code its lamp, while KEPT keeps its
    // density and the booth named Booth.
    load("<brand><model filter=\"LOST\"><product/></model></brand>"
         "<brand name=\"B\"><model><product/></model><model filter=\"KEPT\"><product uiname=\"*\">"
         "<parameter>9</parameter>" + parameter("ppi", "100") +
         "<viewbooth name=\"NoCode\" shortname=\"N\">" + lamp("D50", "0.3", "0.3") + "</viewbooth>"
         "<viewbooth name=\"Booth\" shortname=\"B\" code=\"1\"><lamp code=\"1\"/>" + lamp("D65", "0.3", "0.3") +
         "</viewbooth></product></model></brand>");
    const auto entry = findQuickDDCParamsMatch("KEPT", 0, 0);
    ASSERT_TRUE(entry);
    EXPECT_FLOAT_EQ(entry->density, 100.0f);
    ASSERT_EQ(entry->viewbooths.size(), 1u);
    EXPECT_EQ(entry->viewbooths[0].name, "Booth");
    // The lamp without a type is gone and D65 after it remains.
    ASSERT_EQ(entry->viewbooths[0].lamps.size(), 1u);
    EXPECT_FALSE(findQuickDDCParamsMatch("LOST", 0, 0));
    EXPECT_EQ(viewboothNames(), std::vector<std::string>{"Booth"});
    EXPECT_TRUE(ddc.has("DisplayParams.xml ERROR: missing name attribute for brand"));
    EXPECT_TRUE(ddc.has("DisplayParams.xml ERROR: missing filter attribute for model"));
    EXPECT_TRUE(ddc.has("DisplayParams.xml ERROR: missing code attribute for viewbooth"));
    EXPECT_TRUE(ddc.has("DisplayParams.xml ERROR: missing type attribute for lamp"));
}

TEST_F(DisplayParamsTest, unreadableOrRootlessFilesLeaveTheDatabaseEmpty)
{
    const fs::path folder = test::freshDir("bad");
    EXPECT_FALSE(readDisplayParamsAt((folder / "missing.xml").string()));
    EXPECT_NE(logText("calibrator.log").find("parseDisplayParamsXml error: invalid input xmlDefinition string"),
              std::string::npos);
    test::writeFile(folder / "empty.xml", "   ");
    // A file that exists but holds only blanks fails like one that is not there.
    EXPECT_FALSE(readDisplayParamsAt((folder / "empty.xml").string()));
    EXPECT_FALSE(parseDisplayParamsXml("/Support/DisplayParams.xml"));
    // After the failed reads there is no root at all, and a lookup answers with no entry.
    EXPECT_FALSE(displayParamsRoot());
    EXPECT_FALSE(findQuickDDCParamsMatch("ANY", 0, 0));
}

// Names that belong together share a code, and the Lumisk and LED booths carry a lamp in front of
// theirs. A name not in the list, the empty one included, comes back unchanged.
TEST_F(DisplayParamsTest, boothShortCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GTI SOFV-1ex", "GTI"},       {"JUST Color Communicator2", "JCC"}, {"Florescent Lighting", "JCC"},
        {"JUST LED Lighting D65", "D65_JLD"}, {"Lumisk", "D50_LK"},          {"QVL Color Lumisk", "D50_LK"},
        {"Some Booth", "Some Booth"},  {"", ""},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(boothShortCode(name), code) << name;
}

TEST_F(DisplayParamsTest, filtersTryTheLongestPatternAndTheExactPassFirst)
{
    // The shorter pattern AB10* stands before AB100 on purpose: taking the first match in file
    // order would give the wrong model for the query AB100.
    load("<brand name=\"B\">"
         "<model filter=\"AB10*\"><product uiname=\"Short *\"/></model>"
         "<model filter=\"AB100\"><product uiname=\"Pro *\">" + parameter("ddc", "2") + "</product></model>"
         "<model filter=\"AB1*\"><product uiname=\"Shorter *\"/></model>"
         "<model filter=\"X24\"><product uiname=\"*\"/></model>"
         "</brand>");
    struct Case {
        const char* query;
        const char* filter;
        const char* recognized;
    };
    // AB105 fits both AB10* and AB1* and takes the longer. The entry's filter loses its star,
    // while the star in the uiname is replaced by the whole query, so "Short *" becomes "Short
    // AB105". A trailing number, as in "AB100 2", does not hinder the match and stays in the
    // recognised name.
    const Case cases[] = {
        {"AB100", "AB100", "Pro AB100"},
        {"AB105", "AB10", "Short AB105"},
        {"AB100 2", "AB100", "Pro AB100 2"},
        {"AB1", "AB1", "Shorter AB1"},
        {"X24", "X24", "X24"},
    };
    for (const Case& c : cases) {
        const auto entry = findQuickDDCParamsMatch(c.query, 0, 0);
        if (!c.recognized) {
            EXPECT_FALSE(entry) << c.query;
            continue;
        }
        ASSERT_TRUE(entry) << c.query;
        EXPECT_EQ(entry->filter, c.filter) << c.query;
        EXPECT_EQ(entry->recognizedName, c.recognized) << c.query;
    }
    EXPECT_EQ(findQuickDDCParamsMatch("AB100", 0, 0)->ddc, 2);
    EXPECT_EQ(findDisplayParamsEntry("X24", 0, 0, false)->displayName, "X24");
    // A ui name match counts only outside the exact pass.
    EXPECT_FALSE(findDisplayParamsEntry("Pro AB100", 0, 0, true));
    // "Pro AB100" fits no filter; it is found through the uiname "Pro *" of the model AB100.
    EXPECT_EQ(findDisplayParamsEntry("Pro AB100", 0, 0, false)->filter, "AB100");
}

// Both products belong to one model, so the name alone cannot tell them apart.
TEST_F(DisplayParamsTest, theResolutionChoosesAmongProductsOfAModel)
{
    load("<brand name=\"B\"><model filter=\"Z9\">"
         "<product uiname=\"A\">" + parameter("resolution_width", "1920") + parameter("resolution_height", "1080") + "</product>"
         "<product uiname=\"B\">" + parameter("resolution_width", "2560") + parameter("resolution_height", "1440") + "</product>"
         "</model></brand>");
    // Width and height are swapped here, as on a display turned upright, and 1440 x 2560 still
    // finds the 2560 x 1440 product.
    EXPECT_EQ(findDisplayParamsEntry("Z9", 1440, 2560, true)->uiName, "B");
    EXPECT_EQ(findDisplayParamsEntry("Z9", 1920, 1080, true)->uiName, "A");
    // A size that fits neither product gives B, whereas no size at all, 0 and 0, gives the first
    // one, A.
    EXPECT_EQ(findDisplayParamsEntry("Z9", 800, 600, true)->uiName, "B");
    EXPECT_EQ(findDisplayParamsEntry("Z9", 0, 0, true)->uiName, "A");
}

TEST_F(DisplayParamsTest, anEntryTakesEveryParameterAndNothingOfThePreviousProduct)
{
    // The values also try the spellings: "YES" and "1" count as true, "no" as false, and the
    // blanks around " 4 " do not spoil the number. The parameter with an unknown name is passed
    // over.
    load("<brand name=\"Maker\"><model filter=\"P1\"><product uiname=\"*\">" + parameter("ddc", "3") +
         parameter("gains", "YES") + parameter("lum_lut", "1") + parameter("rgb_lut", "no") + parameter("delay", "40") +
         parameter("ddc_delay", "50") + parameter("delay_between_blocks", "7") + parameter("brightness_max", "120") +
         parameter("gain_start", "80") + parameter("gain_end", "90") + parameter("dpi", "108.5") +
         parameter("sensor_position_landscape", "top") + parameter("sensor_position_portrait", "left") +
         parameter("calibration_mode", " 4 ") + parameter("unknown", "x") +
         "</product></model><model filter=\"P2\"><product/></model></brand>");
    const auto full = findQuickDDCParamsMatch("P1", 0, 0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->brand, "Maker");
    EXPECT_EQ(full->ddc, 3);
    EXPECT_TRUE(full->gains);
    EXPECT_TRUE(full->lumLut);
    EXPECT_FALSE(full->rgbLut);
    EXPECT_EQ(full->ddcDelay, 50);
    EXPECT_EQ(full->ddcDelayBetweenBlocks, 7);
    EXPECT_EQ(full->brightnessMax, 120);
    EXPECT_EQ(full->gainStart, 80);
    EXPECT_EQ(full->gainEnd, 90);
    EXPECT_FLOAT_EQ(full->density, 108.5f);
    EXPECT_EQ(full->sensorPositionLandscape, "top");
    EXPECT_EQ(full->sensorPositionPortrait, "left");
    EXPECT_EQ(full->calibrationMode, 4);

    // P2 is looked up right after P1 and sets no parameter, so a value left over from P1 would
    // show here. Instead it has the defaults: -1 for the delay and the calibration mode, 100 for
    // the brightness.
    const auto bare = findQuickDDCParamsMatch("P2", 0, 0);
    ASSERT_TRUE(bare);
    // A product without a uiname is treated as if it had "*", the display's own name.
    EXPECT_EQ(bare->uiName, "*");
    EXPECT_EQ(bare->ddc, 0);
    EXPECT_EQ(bare->ddcDelay, -1);
    EXPECT_EQ(bare->brightnessMax, 100);
    EXPECT_EQ(bare->calibrationMode, -1);
    EXPECT_TRUE(bare->sensorPositionLandscape.empty());
}

TEST_F(DisplayParamsTest, repeatLookupsComeFromTheCache)
{
    load("<brand name=\"B\"><model filter=\"CG*\"><product uiname=\"ColorEdge *\"/></model></brand>");
    Captured ddc;
    ASSERT_TRUE(findQuickDDCParamsMatch("CG279X", 0, 0));
    // A cached and a searched answer look the same, so the number of search passes is what tells
    // them apart.
    const std::uint64_t passes = displayParamsSearchPasses();
    const auto again = findQuickDDCParamsMatch("CG279X", 0, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(displayParamsSearchPasses(), passes);
    EXPECT_TRUE(ddc.has("Found Display in findQuickDDCParamsMatch: \"CG279X\" is recognized as: \"CG*\""));
    // The recognised name finds the cached element too.
    EXPECT_TRUE(findQuickDDCParamsMatch("ColorEdge CG279X", 0, 0));
    EXPECT_EQ(displayParamsSearchPasses(), passes);
    resetDisplayParams();
    ASSERT_TRUE(findQuickDDCParamsMatch("CG279X", 0, 0));
    // The reset drops the cache together with the database, so the same name has to be searched
    // again.
    EXPECT_GT(displayParamsSearchPasses(), passes);
}

TEST_F(DisplayParamsTest, theCurrentBoothLampReachesCachedEntriesAndTheRecords)
{
    load("<brand name=\"B\"><model filter=\"BOOTHY\"><product uiname=\"*\">"
         "<viewbooth name=\"Lumisk\" shortname=\"LK\" code=\"1\">" + lamp("D65", "0.31271", "0.32902") +
         lamp("D50", "0.34567", "0.35851") + "</viewbooth></product></model></brand>");
    // Makes the database answer the lookups that go through shared hooks, such as the one taking a
    // string further down. The empty functions at the end of the test take those hooks out again.
    installDisplayParamsDatabase();
    // With no current booth the lamp coordinates of an entry are zero.
    ASSERT_EQ(findQuickDDCParamsMatch("BOOTHY", 0, 0)->lampX, 0);

    setCurrentBooth("Lumisk", "D50");
    // Counted after the booth is set, since that call has already looked the entry up again; the
    // lookup below then adds no pass.
    const std::uint64_t passes = displayParamsSearchPasses();
    auto entry = findQuickDDCParamsMatch("BOOTHY", 0, 0);
    EXPECT_EQ(displayParamsSearchPasses(), passes); // looked up again by setCurrentBooth
    // Coordinates are kept as whole ten-thousandths with the rest cut off: 0.34567 becomes 3456
    // and 0.35851 becomes 3585. The expected value uses the same float arithmetic as a guard
    // against a difference in rounding.
    EXPECT_EQ(entry->lampX, std::int32_t(0.34567f * 10000.0f));
    EXPECT_EQ(entry->lampY, std::int32_t(0.35851f * 10000.0f));
    EXPECT_EQ(currentBoothName(), "Lumisk");
    EXPECT_EQ(currentBoothLampName(), "D50");

    setCurrentBooth("Lumisk", nullptr); // the first lamp
    // D65 stands first in the file, so its 0.31271 gives 3127.
    EXPECT_EQ(findQuickDDCParamsMatch("BOOTHY", 0, 0)->lampX, std::int32_t(0.31271f * 10000.0f));
    // A lamp that is named but not in the booth gives zero and does not fall back to the first
    // lamp; only a lamp left out does.
    setCurrentBooth("Lumisk", "D93");
    EXPECT_EQ(findQuickDDCParamsMatch("BOOTHY", 0, 0)->lampX, 0);
    // The booth factory names the booth model and no lamp.
    setCurrentViewBooth("Lumisk", std::nullopt);
    EXPECT_EQ(currentBoothName(), "Lumisk");
    EXPECT_EQ(currentBoothLampName(), "");
    EXPECT_EQ(findQuickDDCParamsMatch("BOOTHY", 0, 0)->lampX, std::int32_t(0.31271f * 10000.0f));
    EXPECT_EQ(displayParamsBoothNames("Florescent Lighting"), "JCC");
    // The overload that takes just a name gives a different record, with `name` and `delay`, and
    // has no entry for "Default".
    ASSERT_TRUE(findQuickDDCParamsMatch(std::string("BOOTHY")));
    EXPECT_EQ(findQuickDDCParamsMatch(std::string("BOOTHY"))->name, "BOOTHY");
    EXPECT_EQ(findQuickDDCParamsMatch(std::string("BOOTHY"))->delay, -1);
    EXPECT_FALSE(findQuickDDCParamsMatch(std::string("Default")));

    setBoothTargetFlag(true);
    EXPECT_TRUE(boothTargetFlag());
    setBoothTargetFlag(false);
    setBoothTargetSource({});
    setDisplayParamsBoothNames({});
    setDisplayParamsLookup({});
    setDisplayNameRecognizer({});
    setDDCParamsLookup({});
    setCurrentViewBoothHook({});
}

TEST(DisplayNames, sanitisingAndNumbering)
{
    EXPECT_EQ(sanitizeDisplayName("a/b:c"), "a-b-c");
    // Letters, digits and blanks stay, and each of the 23 other characters becomes its own dash,
    // so the length of the name does not change.
    EXPECT_EQ(sanitizeDisplayName("Az 09 \\\"?';[]{}|+=*&^%$!`~><,"), "Az 09 " + std::string(23, '-'));
    std::string name = "Panel";
    // The number must be a single digit. 12 is out of range, so 0 is appended and the clipping is
    // logged; the name still gets a number.
    appendDisplayNumber(name, 12);
    EXPECT_EQ(name, "Panel 0");
    EXPECT_NE(test::readFile(fs::path(getLogFolder()) / "error.log")
                  .find("Index added to displayName clipped to 0 because not between 0 and 9: display=Panel, index=12"),
              std::string::npos);
    name = "Panel";
    appendDisplayNumber(name, 3);
    EXPECT_EQ(name, "Panel 3");
}

TEST_F(DisplayParamsTest, theShippedDatabaseKnowsTheSupportedModels)
{
    resetDisplayParams();
    // Reads the database from the engine's data folder and not one made up by the test, so an edit
    // there that drops one of these models or booths is noticed here.
    ASSERT_TRUE(readDisplayParamsAt(std::string(ORVANE_ENGINE_DATA) + "/DisplayParams.xml"));
    for (const char* name : {"CG279X", "SW271C", "PA271Q", "Simulated 1"}) EXPECT_TRUE(findQuickDDCParamsMatch(name, 0, 0)) << name;
    for (const char* booth : {"JUST Color Communicator2", "Lumisk"})
        EXPECT_EQ(lampNamesOfViewbooth(booth), (std::vector<std::string>{"D50", "D65"})) << booth;
}

// ---- the update merge ------------------------------------------------------

struct MergeTest : DisplayParamsTest {
    // An initialiser of the fixture, so every test gets a fresh folder. The file itself does not
    // exist until a test or the merge writes it.
    fs::path target = test::freshDir("merge") / "displayParams.xml";

    static std::string product(const char* ui, int w, int h, const std::string& extra)
    {
        return std::string("<product uiname=\"") + ui + "\">" + parameter("resolution_width", std::to_string(w)) +
               parameter("resolution_height", std::to_string(h)) + extra + "</product>";
    }
    // The root is named `adjustments` and not `displays`; the reader takes both, as `reread`
    // relies on.
    static std::string update(const std::string& products, const char* filter = "M1", const char* brand = "B")
    {
        return std::string("<adjustments><brand name=\"") + brand + "\"><model filter=\"" + filter + "\">" + products +
               "</model></brand></adjustments>";
    }
    /// The merged file, read back through the database reader.
    displayParamsNode reread()
    {
        // Without the reset the parser would keep the database loaded before and the test would
        // not see the merged file.
        resetDisplayParams();
        EXPECT_TRUE(parseDisplayParamsXml(target.string()));
        return displayParamsRoot().value_or(displayParamsNode{});
    }
};

TEST_F(MergeTest, aMissingFileNeedsTheSaveFlag)
{
    // The last argument is the save flag. Without it a file that is not there is an error; with it
    // the update itself becomes the new file.
    EXPECT_FALSE(updateDisplayParamsXml(target.string(), update(product("U", 1, 2, "")), false, false));
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParamsXml error: missing file: " + target.string()),
              std::string::npos);
    ASSERT_TRUE(updateDisplayParamsXml(target.string(), update(product("U", 1, 2, "")), false, true));
    EXPECT_NE(test::readFile(target).find("<adjustments>"), std::string::npos);
    EXPECT_EQ(reread().children.size(), 1u);
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParamsXml update: added new brand B"), std::string::npos);
}

TEST_F(MergeTest, badDefinitionsAndTargetsFailWithoutWriting)
{
    test::writeFile(target, "<adjustments/>");
    EXPECT_FALSE(updateDisplayParamsXml(target.string(), "", false, true));
    EXPECT_FALSE(updateDisplayParamsXml(target.string(), "   ", false, true));
    // Now the definition is well formed and the target is blank. The blank file counts as
    // corrupted and is not replaced, although the save flag is set.
    test::writeFile(target, " ");
    EXPECT_FALSE(updateDisplayParamsXml(target.string(), update(""), false, true));
    EXPECT_NE(logText("calibrator.log").find("corrupted whitePointUpdates.xml file"), std::string::npos);
    EXPECT_EQ(test::readFile(target), " ");
}

TEST_F(MergeTest, productsMergeByUiNameAndResolution)
{
    const std::string booth = "<viewbooth name=\"Lumisk\" shortname=\"LK\" code=\"1\">" + lamp("D50", "0.3", "0.3") + "</viewbooth>";
    // The starting point: one product with a density of 92, ddc 1 and a booth with the lamp D50.
    test::writeFile(target, update(product("Pro *", 1920, 1080, parameter("ppi", "92") + parameter("ddc", "1") + booth)));

    // Same uiname, another resolution: a new product.
    ASSERT_TRUE(updateDisplayParamsXml(target.string(), update(product("Pro *", 2560, 1440, "")), false, true));
    // Same product: the given value wins, the omitted one stays, lamps join.
    const std::string newLamp = "<viewbooth name=\"Lumisk\" shortname=\"LK\" code=\"1\">" + lamp("D65", "0.31", "0.32") + "</viewbooth>";
    ASSERT_TRUE(updateDisplayParamsXml(target.string(), update(product("Pro *", 1920, 1080, parameter("ddc", "2") + newLamp)),
                                       false, true));
    const displayParamsNode root = reread();
    const displayParamsNode& model = root.children.at(0).children.at(0);
    // Two products, since the one of 2560 x 1440 was added beside the first and the second update
    // changed the first in place.
    ASSERT_EQ(model.children.size(), 2u);
    const auto first = findQuickDDCParamsMatch("M1", 1920, 1080);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->resolutionWidth, 1920);
    // The ddc of 2 comes from the update, while the density of 92 was not part of it and survives.
    EXPECT_EQ(first->ddc, 2);
    EXPECT_FLOAT_EQ(first->density, 92.0f);
    ASSERT_EQ(first->viewbooths.size(), 1u);
    ASSERT_EQ(first->viewbooths[0].lamps.size(), 2u);
    // The booth is matched by name and not added twice. The lamp from the update stands before the
    // one already there.
    EXPECT_EQ(first->viewbooths[0].lamps[0].type, "D65");
    EXPECT_EQ(first->viewbooths[0].lamps[1].type, "D50");
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParamsXml update: added new product Pro * 2560x1440"),
              std::string::npos);
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParamsXml update: replaced existing product Pro * 1920x1080"),
              std::string::npos);
}

// M1 loses one of its two products, M2 and M3 their only one. M1 therefore stays with "Two", M2
// goes, and brand C goes with M3, its last model.
TEST_F(MergeTest, removingTheLastProductRemovesModelAndBrand)
{
    test::writeFile(target, "<adjustments><brand name=\"B\"><model filter=\"M1\">" + product("One", 1, 1, "") +
                                product("Two", 2, 2, "") + "</model><model filter=\"M2\">" + product("Three", 3, 3, "") +
                                "</model></brand><brand name=\"C\"><model filter=\"M3\">" + product("Four", 4, 4, "") +
                                "</model></brand></adjustments>");
    // A resolution of 0, 0 takes the first product of that uiname.
    ASSERT_TRUE(updateDisplayParamsXml(target.string(), "<a><brand name=\"B\"><model filter=\"M1\"><product uiname=\"One\"/>"
                                                        "</model><model filter=\"M2\"><product uiname=\"Three\"/></model>"
                                                        "</brand><brand name=\"C\"><model filter=\"M3\"><product uiname=\"Four\"/>"
                                                        "</model></brand></a>",
                                       true, true));
    // The request gave no resolution, so the 3x3 in the message is that of the product found in
    // the file.
    EXPECT_NE(logText("calibrator.log").find("updateDisplayParamsXml update: removed existing product Three 3x3"),
              std::string::npos);
    const displayParamsNode root = reread();
    ASSERT_EQ(root.children.size(), 1u);
    const displayParamsNode& brand = root.children[0];
    EXPECT_EQ(*brand.attribute("name"), "B");
    ASSERT_EQ(brand.children.size(), 1u);
    // Only "One" was named for M1, so its sibling must come through the removal untouched.
    ASSERT_EQ(brand.children[0].children.size(), 1u);
    EXPECT_EQ(*brand.children[0].children[0].attribute("uiname"), "Two");
}

} // namespace
} // namespace orvane
