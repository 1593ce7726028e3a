// The measurement panel's model: the value rows' texts, the patch strip's
// grid, the pointer read-out's reading of the pixel information, the
// instrument made for a sensor name, the run flags and the markup pieces.

#include <gtest/gtest.h>

#include <regex>

#include "../support/VirtualClock.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "calibration/ui/measure/MeasState.h"
#include "calibration/ui/measure/MeasValues.h"
#include "devices/drivers/Instrument.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/XmlDoc.h"
#include "support/ReadsAtExit.h"
#include "support/TempRoot.h"

using namespace orvane;

namespace {

// Gives each test a fresh session and fresh settings, with a device file that decides which
// sensors open. The state is reset at both ends because it lives for the whole process.
struct MeasModel : testing::Test {
    MeasModel()
    {
        resetMeasurementStateForTest();
        // The drivers' device waits pass at once.
        setEngineClock(std::make_shared<test::VirtualClock>());
        // Simulated Spyders; the others have no device.
        test::writeFile(getProgramDataPath("OV/devices.json", true),
                        R"({"instruments": {"DCX": {"backend": "sim"}, "DC": {"backend": "sim"},
                            "i1d3": {"backend": "none"}, "I1": {"backend": "none"}, "I1PRO3": {"backend": "none"}}})");
    }
    ~MeasModel() override
    {
        // The state is reset while the virtual clock is still installed; only then is the clock
        // taken out.
        resetMeasurementStateForTest();
        setEngineClock(nullptr);
    }
};

} // namespace

TEST_F(MeasModel, valueRowsCutToTwoDecimalsAndShowNoDifferenceWithoutReference)
{
    // Cutting drops the digits after the second: 12.345 gives 12.34, and -0.005 gives a plain 0
    // without a minus sign. Whole numbers are shown without decimals. The last argument is the
    // reference, and (100, 0, 0) stands for none.
    const measValueTexts t = measValueRowTexts(12.345f, -0.005f, 3.0f, {100, 0, 0});
    EXPECT_EQ(t.lab, "L (12.34) A (0) B (3)");
    EXPECT_EQ(t.deltaE, "");
    EXPECT_TRUE(t.xyz.starts_with("X (")) << t.xyz;
    // The reference decides, not the colour.
    EXPECT_EQ(measValueRowTexts(50, 0, 0, {100, 0, 0}).deltaE, "");
    // An exact match still shows a difference of 0, which keeps it apart from the empty text of a
    // missing reference.
    EXPECT_EQ(measValueRowTexts(50, 0, 0, {50, 0, 0}).deltaE, "dE: 0");
    EXPECT_EQ(measValueRowTexts(100, 0, 0, {100, 0, 0}).xyz, "X (96.42) Y (100) Z (82.49)");
    const std::string far = measValueRowTexts(60, 10, -20, {50, 0, 0}).deltaE;
    // The point must be third from the end, which means exactly two decimals follow it.
    EXPECT_TRUE(far.starts_with("dE: ") && far.find('.') == far.size() - 3) << far;
    // Numbers past an int's range are cut, not undefined.
    EXPECT_EQ(cutTwoDecimals(-1e30f).front(), '-');
}

TEST_F(MeasModel, thePatchStripsGridFollowsTheSetsPatches)
{
    // The arguments are the set's patches, all patches and the width. A cell takes 58 units, so
    // 410 holds 7 columns, and 24 patches need 4 rows. Each cell lists its start down, start
    // across, end down and end across: patch 6 begins at 6 * 58 + 1 = 349 across and ends at 406.
    const auto cells = patchStripCells(24, 24, 410);
    ASSERT_EQ(cells.size(), 24u);
    EXPECT_EQ(cells.front(), (std::array<double, 4>{1, 1, 58, 58}));
    EXPECT_EQ(cells[6], (std::array<double, 4>{1, 6 * 58 + 1, 58, 6 * 58 + 58})) << "7 columns";
    EXPECT_EQ(cells[7][0], 59) << "the second row";
    EXPECT_EQ(cells[23][0], 3 * 58 + 1) << "4 rows";

    // The image's spots start a block 20 units below the set's rows.
    const auto withSpots = patchStripCells(24, 26, 410);
    ASSERT_EQ(withSpots.size(), 26u);
    // The set's four rows end at 232. With the gap of 20 the spots begin at 253 and end at 310,
    // and they start again from the first column.
    EXPECT_EQ(withSpots[24], (std::array<double, 4>{4 * 58 + 21, 1, 4 * 58 + 21 + 57, 58}));
    EXPECT_EQ(withSpots[25][1], 59);

    // A set without patches gives no strip at all.
    EXPECT_TRUE(patchStripCells(0, 3, 410).empty());
    measSession& s = theMeasSession();
    s.mediaSetPath = "/sets/A.cie";
    s.stripWidth = 410;
    // One colour is there all along, so the empty result that follows comes from the reference
    // count alone.
    s.displayRGB = {{10, 20, 30}};
    s.referenceCount = 0;
    EXPECT_EQ(buildPatchStrip(s), "");
    s.referenceCount = 1;
    const std::string strip = buildPatchStrip(s);
    EXPECT_NE(strip.find("color='rgb(10,20,30)'"), std::string::npos) << strip;
    // The patches are still in the session at this point, so it is the empty path alone that
    // suppresses the strip.
    s.mediaSetPath.clear();
    EXPECT_EQ(buildPatchStrip(s), "") << "no set, no strip";
}

TEST_F(MeasModel, thePixelInformationGivesTheInkedChannelsLab)
{
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // The name is all that stands before the equals sign, with its spaces and numbers, as the Lab
    // values are later read from it.
    EXPECT_EQ(parsePixelInfoLines("Cyan=0\nSpot 300 C 43 -5 -58=40\n"),
              (Lines{{"Cyan", "0"}, {"Spot 300 C 43 -5 -58", "40"}}));
    EXPECT_EQ(parsePixelInfoLines("A=1\nB=\nC=3\n"), (Lines{{"A", "1"}})) << "an empty value ends the reading";
    // A line without an equals sign ends the reading too, but what was read before it is kept. A
    // last line without a line break still counts.
    EXPECT_EQ(parsePixelInfoLines("A=1\nno equals"), (Lines{{"A", "1"}}));
    EXPECT_EQ(parsePixelInfoLines("A=7"), (Lines{{"A", "7"}}));
    EXPECT_TRUE(parsePixelInfoLines("").empty());
    EXPECT_TRUE(parsePixelInfoLines("=").empty());

    // Channels with their amounts, and the Lab expected. Only a channel with ink counts, and only
    // if it is the single one. Its Lab is the last three numbers of the name, so in "Spot 300 C 43
    // -5 -58" the 300 is passed over. Spaces, commas and bars all separate the numbers. Two inked
    // channels, no ink, a name without numbers or an L of 0, 200 or -129 give nothing.
    struct Case {
        Lines channels;
        std::optional<std::array<float, 3>> lab;
    };
    const Case cases[] = {
        {{{"Cyan", "0"}, {"Spot 300 C 43 -5 -58", "40"}}, std::array<float, 3>{43, -5, -58}},
        {{{"Red,50,70,60", "12"}}, std::array<float, 3>{50, 70, 60}},
        {{{"Blue|32.5|20|-60", "3"}}, std::array<float, 3>{32.5f, 20, -60}},
        {{{"Spot 50 10 -20", "40"}, {"Spot 60 10 -20", "10"}}, std::nullopt},
        {{{"Spot 0 10 20", "40"}}, std::nullopt},
        {{{"Spot 200 0 0", "40"}}, std::nullopt},
        {{{"Spot -129 0 0", "40"}}, std::nullopt},
        {{{"Orange", "40"}}, std::nullopt},
        {{{"Cyan", "0"}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(expectedLabOfInkedChannel(c.channels), c.lab) << c.channels.front().first;
}

TEST_F(MeasModel, aSensorNameMakesItsDriverWithPictureAndHotSpot)
{
    measSettings& settings = theMeasSettings();
    settings.currentSensorName = "SpyderX";
    EXPECT_TRUE(createSelectedInstrument("/res")) << "the simulated SpyderX opens";
    ASSERT_TRUE(settings.currentInstrument);
    EXPECT_EQ(settings.currentInstrument->name(), "SpyderX");
    EXPECT_EQ(settings.currentInstrument->uiName(), "SpyderX");
    // The picture's path is put together from the resources folder passed in and the sensor's own
    // subfolder.
    EXPECT_EQ(settings.currentInstrument->sensorImagePath(), "/res/Instruments/09SpyderX.def/sensor.tif");
    EXPECT_EQ(settings.currentInstrument->hotspot().x, 250.0f);
    EXPECT_EQ(settings.currentInstrument->hotspot().y, 250.0f);

    // Twice: the first driver is let go, one stays.
    const std::weak_ptr<instrument> first = settings.currentInstrument;
    EXPECT_TRUE(createSelectedInstrument("/res"));
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(settings.currentInstrument);

    // Names must match exactly: another case, a trailing space and an empty name are all refused.
    for (const char* name : {"i1Pro 2", "spyderx", "SpyderX ", ""}) {
        const std::weak_ptr<instrument> before = settings.currentInstrument;
        settings.currentSensorName = name;
        EXPECT_FALSE(createSelectedInstrument("/res")) << name;
        // Compares the objects themselves, so a new driver of the same kind would not pass for the
        // old one.
        EXPECT_EQ(settings.currentInstrument, before.lock()) << "the previous driver stays: " << name;
    }
    // A driver that does not open stays, unopened.
    settings.currentSensorName = "i1Display Pro";
    // This sensor has no device here. The result is false, as for an unknown name, but the driver
    // in the settings has been replaced. A caller can't tell from the result alone whether the
    // previous driver is still in place.
    EXPECT_FALSE(createSelectedInstrument("/res"));
    ASSERT_TRUE(settings.currentInstrument);
    EXPECT_EQ(settings.currentInstrument->name(), "i1Display Pro");
    EXPECT_TRUE(isPanelSensorName("Eizo Sensor"));
    EXPECT_FALSE(isPanelSensorName("i1Pro 2"));
}

TEST_F(MeasModel, aRunBeginsAndEndsWithItsFlags)
{
    measSession& s = theMeasSession();
    // Results and a prompt flag left from an earlier run, so that the start has something to
    // clear.
    s.deltaE = {1, 2};
    s.measuredXYZList = {{1, 2, 3}};
    s.sensorPromptShown = true;
    s.beginRun(false);
    EXPECT_EQ(s.step, 0);
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(s.stopped);
    EXPECT_TRUE(s.deltaE.empty() && s.measuredXYZList.empty());
    EXPECT_TRUE(s.sensorPromptShown) << "kept while keepSensorPrompt";
    // Without the wish to keep it, the flag is cleared at the start of a run, so the prompt can
    // come up again.
    s.keepSensorPrompt = false;
    s.beginRun(false);
    EXPECT_FALSE(s.sensorPromptShown);
    s.sensorPromptShown = true;
    s.keepSensorPrompt = true;
    // A correlation clears the flag although keeping it is switched on again here.
    s.beginRun(true);
    EXPECT_TRUE(s.correlating);
    EXPECT_FALSE(s.sensorPromptShown) << "a correlation always prompts";
    // The end clears the correlation flag as well; otherwise the next run would start out as one.
    s.markEnded();
    EXPECT_TRUE(s.stopped && !s.running && !s.correlating);
}

TEST_F(MeasModel, thePanelDocumentCarriesItsPiecesInOrder)
{
    EXPECT_EQ(measLabInfoDocument(),
              "<root><VBox visible='true' x='0' y='81' width='100%' height='40' clip='false' "
              "color='rgba(20%,20%,20%,100%)' fadeEffect='false'/><textField id='lab' x='10' y='18' width='300' "
              "height='22' align='left' color='white' fontSize='13' text='Lab: '/></root>");

    measPanelPieces pieces;
    pieces.sensor = buildSensorSection("20", "165", "meas");
    // The channel name tries to close its attribute and add another. It must come out as plain
    // text in the row.
    pieces.spot = buildSpotSection("100%-220", "165", {{5, "x' onClick='y", {255, 128, 0}}}, "meas");
    pieces.certify = buildCertifySection("20", "325", "meas");
    pieces.backgroundColor = "rgb(1,2,3)";
    myXmlDoc doc;
    ASSERT_TRUE(doc.parse(measPanelDocument(pieces), false));
    std::vector<std::string> ids;
    std::string spotCombo;
    for (xmlNodePtr node = xmlDocGetRootElement(doc.document)->children; node; node = node->next) {
        // Text between the elements is a node of its own in libxml2 and has no attributes, so it
        // is skipped.
        if (node->type != XML_ELEMENT_NODE) continue;
        // xmlGetProp hands out a copy that the caller must free, or null when the attribute is
        // absent. That is why both strings are released at the end of each pass and only the spot
        // selector's content is decoded.
        xmlChar* id = xmlGetProp(node, BAD_CAST "id");
        xmlChar* content = xmlGetProp(node, BAD_CAST "content");
        ids.push_back(reinterpret_cast<const char*>(id));
        if (ids.back() == "spotColorsCombo") spotCombo = base64Decode(reinterpret_cast<const char*>(content));
        xmlFree(id);
        xmlFree(content);
    }
    // Two elements come before the listed objects and are not among the 16, so the document must
    // hold 18 in exactly this order.
    std::vector<std::string> expected{"meas", "MeasTypeRadio"};
    for (const std::string& id : measPanelObjectIds()) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(measPanelObjectIds().size(), 16u);

    // A channel name stays one row's text, whatever quotes it holds.
    myXmlDoc combo;
    // The decoded list must itself be well-formed XML, which an unescaped quote in a name could
    // break.
    ASSERT_TRUE(combo.parse(spotCombo, false)) << spotCombo;
    std::vector<std::string> rows;
    // The rows are encoded a second time inside the list. Base64 contains no quotes, so the text
    // up to the next quote is one whole row.
    const std::regex row("listItem64 content='([^']*)'");
    for (auto it = std::sregex_iterator(spotCombo.begin(), spotCombo.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back(base64Decode((*it)[1].str()));
    ASSERT_EQ(rows.size(), 3u) << "None, the spot, SHOW PROOF";
    // The quotes appear in escaped form inside the text attribute, so no onClick attribute comes
    // into being.
    EXPECT_NE(rows[1].find("text='x&apos; onClick=&apos;y'"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("color='rgb(255,128,0)'"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("data='SHOW PROOF'"), std::string::npos) << rows[2];
}

TEST(MeasStateDeathTest, outlivesTheProcessExit)
{
    // The panel's session and settings are the viewer's UI thread's, and
    // that thread is detached: the exit must not destroy them under it (nor
    // release a kept panel of its UI on the exiting thread).
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the state not yet made
    // Long enough not to fit inside the string object itself, so a destroyed state would leave its
    // buffer released and the comparison would have something to notice.
    const std::string path = "/a/media/set/path/long/enough/to/live/on/the/heap.txt";
    const auto setUp = [&] {
        theMeasSession().mediaSetPath = path;
        theMeasSettings().currentSensorName = path;
    };
    // Holds its own copy of the path, because it runs while the process is exiting and should not
    // lean on this function's variables.
    const auto read = [path] {
        return theMeasSession().mediaSetPath == path && theMeasSettings().currentSensorName == path;
    };
    // The statement runs in a child process, and the test passes only if that child ends with exit
    // code 0.
    EXPECT_EXIT(test::readWhileExiting(setUp, read), ::testing::ExitedWithCode(0), "");
}
