/*
 * Drives viewerConfig mostly against real files in a folder and checks both directions: what
 * load() makes of viewer.cfg, viewer.xml and the layout file, and what save() leaves on disk. A
 * typical test puts a file, loads a new record, then looks at its members, at the saved bytes or
 * at a second record that loads the result. Load has to come before save, because a record that
 * was not loaded writes nothing. Later tests let two records share one viewer.cfg to settle whose
 * calibration section survives, and the last ones make the writes fail and compare the folder with
 * its state before.
 */
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ConfigFolder.h"
#include "support/DebugCapture.h"
#include "support/FileSizeLimit.h"
#include "viewer/ViewerConfig.h"

namespace orvane {
namespace {

using test::ConfigFolderTest;

// The file a record with the initial values writes, key by key in order.
const char kInitialFile[] = "desktop:displays=0\r\n"
                            "viewerState:wasFullScreen=0\r\n"
                            "viewerState:lastFloatingLeft=0\r\n"
                            "viewerState:lastFloatingTop=0\r\n"
                            "viewerState:lastFloatingRight=0\r\n"
                            "viewerState:lastFloatingBottom=0\r\n"
                            "viewerState:panelSelected=infos\r\n"
                            "viewerState:panelLocked=1\r\n"
                            "viewerState:toolbarLocked=1\r\n"
                            "viewerState:navigationObjectEnabled=1\r\n"
                            "viewerState:thumbnailsBarEnabled=1\r\n"
                            "viewerState:tilesDownloadProgressEnabled=1\r\n"
                            "viewerState:imgHighlightEnabled=1\r\n"
                            "viewerState:imgBackgroundWhitePoint=1\r\n"
                            "viewerState:autoNotesRefresh=0\r\n"
                            "viewerState:uvOn=1\r\n"
                            "calibration:lastSelectedDisplayIndex=0\r\n"
                            "calibration:lastDisplayPlugin=\r\n"
                            "calibration:lastSensorPlugin=\r\n"
                            "calibration:showReport=1\r\n"
                            "calibration:recalibrate=0\r\n"
                            "calibration:maskOver=1\r\n"
                            "calibration:eizoSelfEnabled=0\r\n"
                            "calibration:eizoSelfIlluminant=D50\r\n"
                            "calibration:eizoSelfLuminance=160\r\n"
                            "calibration:eizoSelfScheduleDay=Daily\r\n"
                            "calibration:eizoSelfScheduleTime=Midnight\r\n"
                            "calibration:ignoreSelfCalibrationOption=0\r\n"
                            "calibration:metamerismTargets=\r\n"
                            "calibration:unmanagedDisplays=\r\n"
                            "calibration:lastCorrelationFactor=0.6\r\n";

// The value of one key in a saved file.
std::string savedValue(const std::string& file, const std::string& key)
{
    // Finds the first place where the key and "=" stand together, so callers pass the full
    // "section:name" key; a bare name would also match inside a longer one.
    const std::size_t at = file.find(key + "=");
    // A marker of its own keeps an absent key apart from a key saved with an empty value, which
    // returns "".
    if (at == std::string::npos) return "(missing)";
    const std::size_t start = at + key.size() + 1;
    // The value ends at the CR LF. On a last line without one, find gives npos and substr cuts the
    // oversized count at the end of the text.
    return file.substr(start, file.find("\r\n", start) - start);
}

TEST_F(ConfigFolderTest, aRecordLoadedWithNoFilesSavesEveryKeyInOrderAndNothingBeforeALoad)
{
    test::DebugCapture debug;
    viewerConfig config;
    // Nothing has been loaded yet, so this save must only log its refusal and leave the folder
    // empty.
    config.save(false, false);
    EXPECT_TRUE(debug.has("SAVE 0\n"));
    EXPECT_TRUE(debug.has("Don't save a config unless it was loaded first\n"));
    EXPECT_TRUE(snapshot().empty());

    config.load(false, true);
    EXPECT_TRUE(config.loaded);
    EXPECT_TRUE(debug.has("LOAD 1\n"));
    EXPECT_TRUE(snapshot().empty()) << "load writes nothing";
    config.save(false, false);
    // Comparing the whole text pins the key order, the CR LF endings and the initial values at
    // once; a new or moved key has to be entered in kInitialFile too.
    EXPECT_EQ(bytes("viewer.cfg"), kInitialFile);
    EXPECT_EQ(snapshot().size(), 1u) << "no layout file without the layout flag";
}

// A record has two sets of fallbacks. Its initial values hold while there is no file to read, and
// the per-key defaults apply once viewer.cfg is read but lacks a key. The lock flags differ
// between them: 1 initially, false for a missing key.
TEST_F(ConfigFolderTest, anEmptyFileGivesTheDefaultsOfMissingKeysNotTheInitialValues)
{
    put("viewer.cfg", "");
    viewerConfig config;
    // Both members are moved off their defaults before the load, so finding 160 and display 0
    // afterwards proves that load() assigned them and did not merely leave them alone.
    config.eizoSelfCalibration.eizoSelfLuminance = 300;
    config.displays = {4, 5};
    config.load(false, false);
    EXPECT_FALSE(config.panelLocked);
    EXPECT_FALSE(config.toolbarLocked);
    EXPECT_EQ(config.panelSelected, "infos");
    EXPECT_EQ(config.displays, std::vector<std::int32_t>{0});
    EXPECT_EQ(config.eizoSelfCalibration.eizoSelfLuminance, 160);
    // The file stores wasFullScreen, the inverse of this member, so a missing key read as 0 means
    // floating.
    EXPECT_TRUE(config.floating);
    EXPECT_FLOAT_EQ(config.lastCorrelationFactor, 0.6f);
}

TEST_F(ConfigFolderTest, linesReadAsTheirKeysSay)
{
    // One case of the table: a complete viewer.cfg text and the check to run on a record that has
    // loaded it.
    struct Row {
        const char* why;
        const char* file;
        std::function<void(const viewerConfig&)> check;
    };
    const Row rows[] = {
        {"an empty panel name is the information panel", "viewerState:panelSelected=\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.panelSelected, "infos"); }},
        {"a line without a section does not count", "panelSelected=notes\n",
         [](const viewerConfig& c) {
             EXPECT_EQ(c.panelSelected, "infos");
             // The line is dropped before it reaches the table of keys, so getText and its
             // siblings could not find it either.
             EXPECT_TRUE(c.keyValues.empty());
         }},
        {"a flag is the number 1, not the word", "viewerState:panelLocked=true\nviewerState:toolbarLocked= 1\n",
         [](const viewerConfig& c) {
             EXPECT_FALSE(c.panelLocked);
             // The blank in "= 1" is skipped when the number is read, while "true" in the line
             // before has no leading number and counts as 0.
             EXPECT_TRUE(c.toolbarLocked);
         }},
        {"the value is all after the first =", "calibration:lastSensorPlugin=a=b:c\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.lastSensorPlugin, "a=b:c"); }},
        {"display indices", "desktop:displays=2,0\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.displays, (std::vector<std::int32_t>{2, 0})); }},
        {"no index read gives display 0", "desktop:displays=x\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.displays, std::vector<std::int32_t>{0}); }},
        {"an index is the leading number, not every digit", "desktop:displays=2.5,-1x7\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.displays, (std::vector<std::int32_t>{2, -1})); }},
        {"numbers past int saturate", "calibration:eizoSelfLuminance=99999999999\n"
                                      "calibration:lastSelectedDisplayIndex=-99999999999\n",
         [](const viewerConfig& c) {
             // 99999999999 is beyond 2147483647, the largest 32-bit value, and is held at that
             // limit; the negative index stops at the lowest one in the same way.
             EXPECT_EQ(c.eizoSelfCalibration.eizoSelfLuminance, std::numeric_limits<std::int32_t>::max());
             EXPECT_EQ(c.lastSelectedDisplayIndex, std::numeric_limits<std::int32_t>::min());
         }},
        {"a real as atof reads it, whatever follows", "calibration:lastCorrelationFactor= 0.75abc\n",
         [](const viewerConfig& c) { EXPECT_FLOAT_EQ(c.lastCorrelationFactor, 0.75f); }},
        {"reals beyond float stay within it, and inf is no number",
         "calibration:lastCorrelationFactor=-1e400\ncalibration:metamerismTargets=u#d:1e-400,inf,3e38\n",
         [](const viewerConfig& c) {
             // -1e400 does not fit a float and ends at the lowest finite value, not at minus
             // infinity.
             EXPECT_EQ(c.lastCorrelationFactor, -std::numeric_limits<float>::max());
             ASSERT_EQ(c.metamerismTargets.size(), 1u);
             // 1e-400 is too small even for a double and becomes 0. The next gain is 0 because the
             // word inf is not taken as a number, and 3e38 stays since it is just below the
             // largest float.
             EXPECT_EQ(c.metamerismTargets[0].whiteGains[0], 0.0f);
             EXPECT_EQ(c.metamerismTargets[0].whiteGains[1], 0.0f);
             EXPECT_EQ(c.metamerismTargets[0].whiteGains[2], 3e38f);
         }},
        {"an edge past 30000 wraps as a 16-bit value", "viewerState:lastFloatingLeft=65000\n"
                                                       "viewerState:lastFloatingRight=30000\n"
                                                       "viewerState:lastFloatingBottom=65535\n",
         [](const viewerConfig& c) {
             // 65000 is above 30000 and fits 16 bits, so it is read as signed: 65000 - 65536 =
             // -536. In the same way 65535 gives -1, while 30000 itself is still taken as it
             // stands.
             EXPECT_EQ(c.lastFloatingLeft, -536.0);
             EXPECT_EQ(c.lastFloatingRight, 30000.0);
             EXPECT_EQ(c.lastFloatingBottom, -1.0);
         }},
        {"an edge no 16-bit value holds is kept as written", "viewerState:lastFloatingLeft=65536\n"
                                                             "viewerState:lastFloatingTop=77777777777\n",
         [](const viewerConfig& c) {
             // 65536 is one past the largest 16-bit value, so no wrap applies to it. The top edge
             // is cut to the 32-bit maximum first and is not wrapped either.
             EXPECT_EQ(c.lastFloatingLeft, 65536.0);
             EXPECT_EQ(c.lastFloatingTop, double(std::numeric_limits<std::int32_t>::max()));
         }},
        {"full screen is stored inverted", "viewerState:wasFullScreen=1\n",
         [](const viewerConfig& c) { EXPECT_FALSE(c.isFloating()); }},
        {"a later line wins, CR LF or LF alike", "viewerState:uvOn=1\r\nviewerState:uvOn=0\r\n"
                                                 "calibration:eizoSelfIlluminant=D65\r\n",
         [](const viewerConfig& c) {
             EXPECT_FALSE(c.uvOn);
             // This comparison would fail if the CR of a CR LF ending stayed attached to the
             // value.
             EXPECT_EQ(c.eizoSelfCalibration.eizoSelfIlluminant, "D65");
         }},
        {"targets: a missing or short piece keeps the initial values",
         "calibration:metamerismTargets=ann#Monitor:250,251,252:99,0.5,-1:1|bob#Monitor:255,255\n",
         [](const viewerConfig& c) {
             // Entries are separated by "|". Within one, "user#display", the three gains, the
             // three Lab numbers and the correction flag are separated by ":", and the numbers by
             // commas.
             ASSERT_EQ(c.metamerismTargets.size(), 2u);
             const displayConfigEntry& ann = c.metamerismTargets[0];
             EXPECT_EQ(ann.userName, "ann");
             EXPECT_EQ(ann.displayName, "Monitor");
             EXPECT_EQ(ann.whiteGains[2], 252.0f);
             EXPECT_EQ(ann.whiteLab[1], 0.5f);
             EXPECT_EQ(ann.whiteLab[2], -1.0f);
             EXPECT_TRUE(ann.correctionEnabled);
             const displayConfigEntry& bob = c.metamerismTargets[1];
             EXPECT_EQ(bob.userName, "bob");
             // The row gives bob only two gains, so the third shows the rule: a short list leaves
             // 255 in place and does not turn into 0.
             for (float gain : bob.whiteGains) EXPECT_EQ(gain, 255.0f);
             EXPECT_EQ(bob.whiteLab[0], 100.0f);
             EXPECT_EQ(bob.whiteLab[1], 0.0f);
             EXPECT_FALSE(bob.correctionEnabled);
         }},
        {"a target without a user", "calibration:metamerismTargets=Monitor:1,2,3\n",
         [](const viewerConfig& c) {
             // Without a "#" the whole first piece is the display name and the user stays empty.
             ASSERT_EQ(c.metamerismTargets.size(), 1u);
             EXPECT_EQ(c.metamerismTargets[0].userName, "");
             EXPECT_EQ(c.metamerismTargets[0].displayName, "Monitor");
             EXPECT_EQ(c.metamerismTargets[0].whiteGains[0], 1.0f);
         }},
        {"unmanaged names: an empty one between two bars, none after the last",
         "calibration:unmanagedDisplays=A||B|\n",
         [](const viewerConfig& c) { EXPECT_EQ(c.unmanagedDisplays, (std::vector<std::string>{"A", "", "B"})); }},
        {"keys nobody reads stay in the table", "other:thing=5\nother:flag=true\nother:real=-2.5e1x\n",
         [](const viewerConfig& c) {
             // The getters read the raw table by full key, and their second argument is returned
             // only when the key is absent.
             EXPECT_EQ(c.getInt("other:thing", 0), 5);
             EXPECT_EQ(c.getText("other:thing", ""), "5");
             // The key exists, so the fallback true is not used, and the word "true" is not the
             // number 1.
             EXPECT_FALSE(c.getBool("other:flag", true));
             // From "-2.5e1x" the float reader takes -2.5e1 = -25 and stops at the x; the integer
             // reader below stops at the point and gives -2.
             EXPECT_FLOAT_EQ(c.getFloat("other:real", 0), -25.0f);
             EXPECT_EQ(c.getInt("other:real", 0), -2);
             EXPECT_EQ(c.getText("other:none", "d"), "d");
             EXPECT_TRUE(c.getBool("other:none", true));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        put("viewer.cfg", row.file);
        // A new record for each row keeps one row's values from showing up in the next, and put()
        // replaces the file the previous row used.
        viewerConfig config;
        config.load(false, false);
        row.check(config);
    }
}

TEST_F(ConfigFolderTest, windowEdgesAreWrittenAsTheIntegersTheyRead)
{
    put("viewer.cfg", "viewerState:lastFloatingLeft=65000\nother:thing=5\n");
    viewerConfig config;
    config.load(false, false);
    // These three values cannot be written as they are. 1e12 is cut to 2147483647, a NaN becomes
    // 0, and -99.9 loses its fraction toward zero, giving -99.
    config.lastFloatingTop = 1e12;
    config.lastFloatingRight = std::nan("");
    config.lastFloatingBottom = -99.9;
    config.save(false, false);
    const std::string file = bytes("viewer.cfg");
    // The wrap happened while loading, so the file now holds the corrected edge and no longer
    // 65000.
    EXPECT_EQ(savedValue(file, "viewerState:lastFloatingLeft"), "-536");
    EXPECT_EQ(savedValue(file, "viewerState:lastFloatingTop"), "2147483647");
    EXPECT_EQ(savedValue(file, "viewerState:lastFloatingRight"), "0");
    EXPECT_EQ(savedValue(file, "viewerState:lastFloatingBottom"), "-99");
    EXPECT_EQ(file.find("other:thing"), std::string::npos) << "only the listed keys are written";

    // What was written reads back as written: the wrap must not move an edge
    // again at every save.
    viewerConfig again;
    again.load(false, false);
    again.save(false, false);
    // -536 lies below the range that wraps and 2147483647 above it, so a second load and save
    // changes neither.
    EXPECT_EQ(bytes("viewer.cfg"), file);
}

TEST_F(ConfigFolderTest, namesWithTheListsSeparatorsSurviveASaveAndALoad)
{
    // Already in the exact form save() writes, which lets the test expect this text unchanged at
    // the front of the saved list.
    const char* older = "ann#Monitor:250,251,252:99,0.5,-1:1|bob#Monitor:255,255,255:100,0,0:0";
    put("viewer.cfg", std::string("calibration:metamerismTargets=") + older + "\ncalibration:unmanagedDisplays=A|B\n");
    viewerConfig config;
    config.load(false, false);
    config.setDisplayEntry({"a#b", "X:1|2", {1, 2, 3}, {50, 5, -5}, true});
    // Only the names are set, so the saved entry ends with the initial gains 255,255,255, the Lab
    // values 100,0,0 and correction 0.
    displayConfigEntry plain;
    plain.userName = "c,d";
    plain.displayName = "100%";
    config.setDisplayEntry(plain);
    config.unmanagedDisplays.push_back("C:D|E,F%");
    config.save(false, false);

    const std::string file = bytes("viewer.cfg");
    // Names without separators are written as older versions wrote them.
    EXPECT_EQ(savedValue(file, "calibration:metamerismTargets"),
              std::string(older) + "|a%23b#X%3A1%7C2:1,2,3:50,5,-5:1|c%2Cd#100%25:255,255,255:100,0,0:0");
    EXPECT_EQ(savedValue(file, "calibration:unmanagedDisplays"), "A|B|C%3AD%7CE%2CF%25");

    viewerConfig again;
    again.load(false, false);
    ASSERT_EQ(again.metamerismTargets.size(), 4u);
    // Lookups use the plain names; the escapes exist only in the file.
    const displayConfigEntry* odd = again.findDisplay("a#b", "X:1|2");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->whiteLab[2], -5.0f);
    EXPECT_TRUE(odd->correctionEnabled);
    EXPECT_NE(again.findDisplay("c,d", "100%"), nullptr);
    EXPECT_EQ(again.unmanagedDisplays, (std::vector<std::string>{"A", "B", "C:D|E,F%"}));

    // A "%" of an older file that is no escape of ours stays as it is.
    put("viewer.cfg", "calibration:unmanagedDisplays=50%|%41%2\n");
    // The same record is loaded a second time, and its list is replaced, not extended. %41 is a
    // well-formed hex code but stands for no separator, and %2 is cut short, so both stay text.
    again.load(false, false);
    EXPECT_EQ(again.unmanagedDisplays, (std::vector<std::string>{"50%", "%41%2"}));
}

TEST_F(ConfigFolderTest, aTextWithALineBreakCannotAddLinesOfItsOwn)
{
    viewerConfig config;
    config.load(false, false);
    // The line break in the middle would start a second line in viewer.cfg that looks like a
    // setting of its own.
    config.lastSensorPlugin = "i1\ncalibration:eizoSelfLuminance=5\r";
    config.save(false, false);
    viewerConfig again;
    again.load(false, false);
    EXPECT_EQ(again.eizoSelfCalibration.eizoSelfLuminance, 160);
    // The value comes back as one line: the LF has turned into a space and the CR at the end is
    // gone.
    EXPECT_EQ(again.lastSensorPlugin, "i1 calibration:eizoSelfLuminance=5");
}

// Works on the record alone, without a folder. A target is identified by its user and by the
// display name after normalising, and both setDisplayEntry and findDisplay apply that normalising.
TEST(ViewerConfigDisplays, targetsAreFoundByUserAndNormalisedDisplayName)
{
    viewerConfig config;
    config.setDisplayEntry({"ann", "Monitor 2", {250, 251, 252}, {99, 0.5f, -1}, true});
    ASSERT_EQ(config.metamerismTargets.size(), 1u);
    EXPECT_EQ(config.metamerismTargets[0].displayName, "Monitor");

    EXPECT_NE(config.findDisplay("ann", "Monitor 2"), nullptr);
    EXPECT_NE(config.findDisplay("ann", "Monitor"), nullptr);
    EXPECT_EQ(config.findDisplay("bob", "Monitor"), nullptr);
    // These names mark the limits of what is cut: a space and one digit from 1 to 9 at the very
    // end. A 0, two digits, a digit without the space and a digit followed by a letter all stay.
    for (const char* kept : {"Monitor 0", "Monitor 12", "Monitor2", "A 5x"}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(viewerConfig::normalizeDisplayName(kept), kept);
        EXPECT_EQ(config.findDisplay("ann", kept), nullptr);
    }
    // Cutting here would leave an empty name, so the text is kept whole.
    EXPECT_EQ(viewerConfig::normalizeDisplayName(" 9"), " 9");
    EXPECT_EQ(viewerConfig::normalizeDisplayName("X 9"), "X");

    // Another display number of the same model is the same target.
    config.setDisplayEntry({"ann", "Monitor 3", {1, 1, 1}, {50, 0, 0}, false});
    // "Monitor 3" normalises to "Monitor" like the first entry, so the new values replace it and
    // the list does not grow.
    ASSERT_EQ(config.metamerismTargets.size(), 1u);
    EXPECT_EQ(config.metamerismTargets[0].whiteGains[0], 1.0f);
    EXPECT_FALSE(config.metamerismTargets[0].correctionEnabled);
    displayConfigEntry bob;
    bob.userName = "bob";
    bob.displayName = "Monitor";
    config.setDisplayEntry(bob);
    // The same display under another user is a separate target and is appended.
    EXPECT_EQ(config.metamerismTargets.size(), 2u);
}

TEST(ViewerConfigDisplays, everyDisplayIsManagedWhileNoDisplayIsChosen)
{
    viewerConfig config;
    config.unmanagedDisplays = {"Left", "right"};
    // A new record starts with display 0 chosen, so the list of unmanaged names is in force here.
    EXPECT_FALSE(config.isDisplayManaged("Left"));
    EXPECT_TRUE(config.isDisplayManaged("left")) << "names compare exactly";
    EXPECT_TRUE(config.isDisplayManaged("Centre"));
    // With no display chosen the unmanaged list is ignored, and even "Left" counts as managed.
    config.displays.clear();
    EXPECT_TRUE(config.isDisplayManaged("Left"));
    EXPECT_TRUE(config.isDisplayManaged("Centre"));
    EXPECT_TRUE(viewerConfig::stringListContains(config.unmanagedDisplays, "right"));
    // The list is searched for whole strings; a beginning of an entry is no match.
    EXPECT_FALSE(viewerConfig::stringListContains(config.unmanagedDisplays, "righ"));
}

// Two records stand for two windows that share viewer.cfg. The first argument of save() asks it to
// take the calibration section from the file before writing; the second asks for the layout file
// as well.
TEST_F(ConfigFolderTest, aRefreshingSaveKeepsTheCalibrationTheOtherCopyWrote)
{
    viewerConfig viewer;
    viewer.load(false, false);
    viewer.save(false, false);

    viewerConfig widget;
    widget.load(false, false);
    widget.eizoSelfCalibration.eizoSelfLuminance = 120;
    widget.save(false, false);

    viewer.panelSelected = "notes";
    viewer.lastSensorPlugin = "mine";
    // The viewer loaded before the widget wrote 120 and still holds 160. Without the refresh this
    // save would put 160 back.
    viewer.save(true, false);
    std::string file = bytes("viewer.cfg");
    EXPECT_EQ(savedValue(file, "calibration:eizoSelfLuminance"), "120");
    EXPECT_EQ(savedValue(file, "calibration:lastSensorPlugin"), "") << "the whole section comes from the file";
    EXPECT_EQ(savedValue(file, "viewerState:panelSelected"), "notes") << "the rest is this copy's";
    // The refresh also updates the record in memory, so the viewer goes on with the widget's
    // value.
    EXPECT_EQ(viewer.eizoSelfCalibration.eizoSelfLuminance, 120);

    // Without the refresh the last writer wins.
    widget.eizoSelfCalibration.eizoSelfLuminance = 90;
    widget.save(false, false);
    viewer.eizoSelfCalibration.eizoSelfLuminance = 200;
    // No refresh this time, so the viewer's 200 overwrites the 90 the widget has just saved.
    viewer.save(false, false);
    EXPECT_EQ(savedValue(bytes("viewer.cfg"), "calibration:eizoSelfLuminance"), "200");
}

// Moving up from viewer.xml: the first save refreshes the calibration while
// only viewer.xml and the layout file exist.
TEST_F(ConfigFolderTest, theFirstSaveAfterViewerXmlKeepsTheSessionsPositions)
{
    put("viewer.xml", "<viewer><calibration lastSensorPlugin='xmlSensor' eizoSelfLuminance='140'/>"
                      "<viewerState panelSelected='notes'/></viewer>");
    // The name is built from the record's layoutServerKey and layoutProofId: "srv" and 9 give
    // "layout.srv .9.xml".
    put("layout.srv .9.xml", "<root><layout><imagePos proofImageID='7' x='1' y='1'/></layout></root>");
    viewerConfig config;
    config.layoutServerKey = "srv";
    config.layoutProofId = 9;
    config.load(false, true);
    ASSERT_EQ(config.imagePositions.size(), 1u);
    EXPECT_EQ(config.lastSensorPlugin, "xmlSensor");

    auto moved = newImagePosition();
    moved->proofImageID = 7;
    moved->x = 50;
    // The entry for image 7 takes the place of the one loaded from the layout file, which is why
    // one position is still expected after the save.
    config.setImagePosition(std::move(moved));
    config.panelSelected = "fx";
    // The refresh may bring back calibration only. If it read the layout file again, x would
    // return from 50 to 1 before being written.
    config.save(true, true);

    ASSERT_EQ(config.imagePositions.size(), 1u);
    EXPECT_EQ(config.imagePositions[0]->x, 50.0f) << "the open viewer keeps its own position";
    EXPECT_NE(bytes("layout.srv .9.xml").find("x=\"50\""), std::string::npos);
    const std::string file = bytes("viewer.cfg");
    // Once viewer.cfg exists it is read in place of viewer.xml, so the calibration has to be
    // carried over in this first save.
    EXPECT_EQ(savedValue(file, "calibration:lastSensorPlugin"), "xmlSensor");
    EXPECT_EQ(savedValue(file, "calibration:eizoSelfLuminance"), "140");
    EXPECT_EQ(savedValue(file, "viewerState:panelSelected"), "fx");
}

TEST_F(ConfigFolderTest, aRefreshWithoutAReadableFileKeepsTheRecordsCalibration)
{
    // A folder with the file's name makes viewer.cfg exist without being readable as a file.
    std::filesystem::create_directories(file("viewer.cfg"));
    viewerConfig config;
    config.keyValues["calibration:showReport"] = "1";
    config.load(false, false);
    EXPECT_TRUE(config.keyValues.empty()) << "an unreadable file empties the table only";
    // Still the initial value. An empty but readable file would have set it to false.
    EXPECT_TRUE(config.panelLocked);
    config.eizoSelfCalibration.eizoSelfLuminance = 99;
    // The refresh finds nothing to read, so it has to leave 99 alone instead of falling back to
    // the default of 160.
    config.save(true, false);
    EXPECT_EQ(config.eizoSelfCalibration.eizoSelfLuminance, 99);
    EXPECT_TRUE(std::filesystem::is_directory(file("viewer.cfg"))) << "a folder is not replaced";
}

// The copy kept for the end writes, from another thread and later, what the
// proof's close writes from the record: the record's own settings and
// layout, and the calibration section viewer.cfg holds as it is written.
TEST_F(ConfigFolderTest, theEndsCopyWritesWhatTheRecordsRefreshingSaveWrites)
{
    viewerConfig viewer;
    viewer.layoutServerKey = "srv";
    viewer.layoutProofId = 9;
    viewer.load(false, true);
    auto moved = newImagePosition();
    moved->proofImageID = 7;
    moved->x = 50;
    viewer.setImagePosition(std::move(moved));
    viewer.panelSelected = "notes";
    viewer.lastSensorPlugin = "the viewer's";
    // Takes the same two flags as save() but returns the contents to write, without touching the
    // folder.
    const std::optional<viewerConfigFiles> copy = viewer.composeFiles(true, true);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(snapshot().empty()) << "composing wrote a file";

    // The displays widget's copy writes its calibration section meanwhile.
    viewerConfig widget;
    widget.load(false, false);
    widget.eizoSelfCalibration.eizoSelfLuminance = 120;
    widget.save(false, false);
    // The copy carries all that the write needs, so the thread does not use the record. Joining at
    // once keeps the reference to copy valid and the files complete before they are read.
    std::thread([&copy] { writeViewerConfigFiles(*copy); }).join();
    const std::map<std::string, std::string> byTheCopy = snapshot();
    const std::string file = byTheCopy.at("viewer.cfg");
    // The widget saved after the copy was composed, so 120 can only come from merging the
    // calibration when the files are written.
    EXPECT_EQ(savedValue(file, "calibration:eizoSelfLuminance"), "120");
    EXPECT_EQ(savedValue(file, "calibration:lastSensorPlugin"), "") << "the whole section comes from the file";
    EXPECT_EQ(savedValue(file, "viewerState:panelSelected"), "notes") << "the rest is the record's";
    EXPECT_NE(byTheCopy.at("layout.srv .9.xml").find("x=\"50\""), std::string::npos);

    viewer.save(true, true);
    EXPECT_EQ(snapshot(), byTheCopy);

    viewerConfig unloaded;
    EXPECT_FALSE(unloaded.composeFiles(true, true)) << "nothing is kept of a record that was never loaded";
}

TEST_F(ConfigFolderTest, viewerXmlIsReadWhenViewerCfgIsMissing)
{
    put("viewer.xml", "<anyRoot>"
                      "<desktop displays='5'/><desktop displays='1,2'/>"
                      "<viewerState wasFullScreen='true' lastFloatingLeft='65000' lastFloatingTop='-20.5'"
                      " panelSelected='' panelLocked='1' uvOn='0'/>"
                      "<calibration eizoSelfLuminance='200' showReport='TRUE' lastCorrelationFactor='0.75'"
                      " lastDisplayPlugin='Sch&#xF6;n' unmanagedDisplays='A|B%7CC'"
                      " metamerismTargets='ann#Monitor:250,251,252:99,0.5,-1:1'/>"
                      "</anyRoot>");
    // A record with an empty server key and proof id 0 gives this name, blank included.
    put("layout. .0.xml", "<root><layoutState imagesSynchEnabled='false'/></root>");
    viewerConfig config;
    config.load(false, false);
    EXPECT_EQ(config.displays, (std::vector<std::int32_t>{1, 2})) << "a repeated element is applied again";
    // In viewer.xml the words count: 'true' is accepted as well as '1', but 'TRUE' is not, as
    // showReport shows below. viewer.cfg accepts only the number.
    EXPECT_FALSE(config.floating);
    EXPECT_EQ(config.lastFloatingLeft, 65000.0) << "viewer.xml's edges are kept uncorrected";
    EXPECT_EQ(config.lastFloatingTop, -20.5);
    EXPECT_EQ(config.panelSelected, "infos");
    EXPECT_TRUE(config.panelLocked);
    EXPECT_FALSE(config.toolbarLocked) << "a missing attribute gives the key's default";
    EXPECT_FALSE(config.uvOn);
    EXPECT_EQ(config.eizoSelfCalibration.eizoSelfLuminance, 200);
    EXPECT_FALSE(config.showReport);
    EXPECT_FLOAT_EQ(config.lastCorrelationFactor, 0.75f);
    EXPECT_EQ(config.lastDisplayPlugin, "Sch\xC3\xB6n") << "UTF-8 stays";
    // The list is split at the bars first and the escapes are resolved afterwards, so %7C ends up
    // inside the second name.
    EXPECT_EQ(config.unmanagedDisplays, (std::vector<std::string>{"A", "B|C"}));
    ASSERT_EQ(config.metamerismTargets.size(), 1u);
    EXPECT_EQ(config.metamerismTargets[0].whiteGains[1], 251.0f);
    EXPECT_FALSE(config.imagesSynchEnabled) << "the layout file is read after viewer.xml";
    EXPECT_FALSE(std::filesystem::exists(file("viewer.cfg"))) << "load writes nothing";
}

TEST_F(ConfigFolderTest, viewerXmlLeavesWhatItDoesNotHold)
{
    put("layout. .0.xml", "<root><layoutState imagesSynchEnabled='false'/></root>");
    struct Row {
        const char* why;
        const char* xml; // null: no viewer.xml
        // Whether the layout file, which switches imagesSynchEnabled off, is still expected to be
        // read.
        bool layoutRead;
    };
    const Row rows[] = {
        {"an element missing keeps its members", "<v><desktop displays='3'/></v>", true},
        {"no file at all still reads the layout", nullptr, true},
        {"a file that does not parse gives nothing, not even the layout", "not xml", false},
        {"an empty file does not parse", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::filesystem::remove(file("viewer.xml"));
        if (row.xml) put("viewer.xml", row.xml);
        viewerConfig config;
        config.lastSensorPlugin = "mine";
        // A viewerState element without this attribute would set it to false, so true survives
        // only where the element is not applied at all.
        config.toolbarLocked = true;
        config.load(false, false);
        EXPECT_EQ(config.lastSensorPlugin, "mine");
        EXPECT_TRUE(config.toolbarLocked);
        EXPECT_EQ(config.imagesSynchEnabled, !row.layoutRead);
        // Even a file that does not parse counts as loaded, which means a later save is not
        // refused.
        EXPECT_TRUE(config.loaded);
    }
}

// SetUp saves a valid pair of files and keeps their bytes, saveChanges() then tries to replace
// them under a condition the test has set up, and the test compares the folder with the kept
// bytes.
class FailingWrite : public ConfigFolderTest {
protected:
    void SetUp() override
    {
        viewerConfig config;
        config.layoutServerKey = "srv";
        config.layoutProofId = 3;
        config.load(false, false);
        for (int id = 1; id <= 3; ++id) {
            auto entry = newImagePosition();
            entry->proofImageID = id;
            config.setImagePosition(std::move(entry));
        }
        config.save(false, true);
        myBefore = snapshot();
        // Both files must exist here, otherwise the comparison after the failed save would prove
        // little.
        ASSERT_EQ(myBefore.size(), 2u);
    }

    // A session that changed everything saves over the files; both writes
    // are tried, fail and are logged.
    void saveChanges()
    {
        test::DebugCapture debug;
        viewerConfig config;
        config.layoutServerKey = "srv";
        config.layoutProofId = 3;
        config.load(false, true);
        config.panelSelected = "notes";
        config.lastSensorPlugin = std::string(5000, 's');
        // 27 entries with urls of 200 characters make 5400 characters of layout, so a small size
        // limit strikes in the middle of the write.
        for (int id = 4; id <= 30; ++id) {
            auto entry = newImagePosition();
            entry->proofImageID = id;
            entry->url = std::string(200, 'u');
            config.setImagePosition(std::move(entry));
        }
        config.save(true, true);
        EXPECT_EQ(config.panelSelected, "notes") << "the record keeps its values";
        EXPECT_TRUE(debug.has("viewer.cfg")) << debug.text();
        // Finding this name as well shows that the failed viewer.cfg did not stop the layout from
        // being tried.
        EXPECT_TRUE(debug.has("layout.srv .3.xml")) << debug.text();
    }

    std::map<std::string, std::string> myBefore;
};

TEST_F(FailingWrite, aDiskThatFillsHalfWayLeavesBothFilesWhole)
{
    {
        // The limit holds only inside this block and is lifted before the folder is compared.
        test::ScopedFileSizeLimit full(1000);
        saveChanges();
    }
    // The comparison covers names as well as bytes, so a half-written file left beside the two
    // would fail it too.
    EXPECT_EQ(snapshot(), myBefore);
}

TEST_F(FailingWrite, aReadOnlyFolderLeavesBothFilesWhole)
{
    // Mode 0555 still allows listing and reading the folder, but creating, renaming or removing an
    // entry in it is refused.
    ASSERT_EQ(::chmod(configs().c_str(), 0555), 0);
    {
        // Permission bits do not hold back a process running as root, so the save has to run
        // without those rights for the mode to matter.
        test::ScopedUnprivileged user(root());
        saveChanges();
    }
    ::chmod(configs().c_str(), 0755);
    EXPECT_EQ(snapshot(), myBefore);
}

} // namespace
} // namespace orvane
