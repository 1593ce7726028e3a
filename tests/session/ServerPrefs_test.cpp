/*
 * Checks reading the server preferences and writing changes back. A change is kept pending while
 * the current document is fetched from the server; sendServerPrefsUpdate then patches that
 * document and sends it only if something differs. Tests play the server by passing the document
 * in themselves, and often parse what was sent to show that it survives the round trip.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SessionFakes.h"
#include "foundation/Base64.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"

namespace orvane {
namespace {

using test::ScriptRecorder;

std::string sentPrefs(const std::string& script)
{
    const std::string key = "newPrefsXML:'";
    const std::size_t at = script.find(key);
    if (at == std::string::npos) return "<none>";
    const std::size_t end = script.find("',adminSecurityTicket", at);
    return script.substr(at + key.size(), end - at - key.size());
}

TEST(ServerPrefsReader, valuesAndDefaults)
{
    ServerPrefs prefs;
    EXPECT_EQ(prefs.defaultRenderingIntent, 3);
    // Values are read leniently: "300x" gives 300, "none" gives 0, and Flexo/Inkjet is brought to
    // the spelling Flexo/InkJet. Unknown elements are passed over.
    ASSERT_TRUE(parseServerPrefs(prefs, "<xmlPrefs><defaultRenderingIntent>Perceptual</defaultRenderingIntent>"
                                        "<spotChannelWarnings>0</spotChannelWarnings><inkWarning>300x</inkWarning>"
                                        "<calibrationIntervalInDays>none</calibrationIntervalInDays>"
                                        "<defaultPrintProcess>Flexo/Inkjet</defaultPrintProcess>"
                                        "<signoffModel>6.2</signoffModel><revisionLabel>R &amp; D</revisionLabel>"
                                        "<colorSortMap>a:1|b|c:2:3|:4|d:</colorSortMap><unknown>x</unknown></xmlPrefs>"));
    EXPECT_EQ(prefs.defaultRenderingIntent, 2);
    EXPECT_FALSE(prefs.spotChannelWarnings);
    EXPECT_EQ(prefs.inkWarning, 300);
    EXPECT_EQ(prefs.calibrationIntervalInDays, 0);
    EXPECT_EQ(prefs.defaultPrintProcess, "Flexo/InkJet");
    EXPECT_EQ(prefs.signoffModel, "6.2");
    EXPECT_EQ(prefs.revisionLabel, "R & D");
    // An entry needs exactly one colon and a value: "b", "c:2:3" and "d:" are dropped, while ":4"
    // is kept under an empty key.
    EXPECT_EQ(prefs.colorSortMap, (std::map<std::string, std::string>{{"a", "1"}, {"", "4"}}));
    EXPECT_EQ(prefs.printProcesses.size(), 2u);   // the built-ins, also without defaultProcessesV6

    ServerPrefs untouched;
    // Unreadable text still counts as success here: the defaults stay and the built-in processes
    // are filled in.
    ASSERT_TRUE(parseServerPrefs(untouched, "<<<"));
    EXPECT_EQ(untouched.inkWarning, 280);
    EXPECT_EQ(untouched.printProcesses.size(), 2u);
}

TEST(ServerPrefsReader, colourSortMapText)
{
    ServerPrefs prefs;
    EXPECT_EQ(prefs.colorSortMapText(), "");
    prefs.mergeColorSortMapText("b:2|a:1");
    // Merging overwrites a key that exists and keeps the rest. The text comes out in key order,
    // whatever the order of arrival.
    prefs.mergeColorSortMapText("a:9");
    EXPECT_EQ(prefs.colorSortMapText(), "a:9|b:2");
}

// The recorder is a member, so each test gets a fresh one, installed before SetUp runs and removed
// when the test ends.
struct PrefsUpdateTest : ::testing::Test {
    void SetUp() override { resetSessionState(); }
    ScriptRecorder recorder;
};

TEST_F(PrefsUpdateTest, savingAListOrderRewritesTheWholeMap)
{
    getServerPrefs().colorSortMap = {{"papers", "3,1,2"}};
    setColorSortMapPref("colors", "b,a");
    ASSERT_EQ(recorder.count(), 1u);
    // Setting the order sends only a request for the current document; the change itself waits for
    // the reply.
    EXPECT_NE(recorder.last().find("proxy.S_getServerPrefs({adminSecurityTicket:ticket},"), std::string::npos);

    // Plays the server's reply. Of the two map elements one is left, holding the whole map and not
    // just the changed list. Line breaks are dropped but indents stay, so the four spaces before
    // inkWarning are two indents of two.
    const std::string sent = sendServerPrefsUpdate(
        "<xmlPrefs>\n  <colorSortMap/>\n  <inkWarning>280</inkWarning>\n  <colorSortMap/>\n</xmlPrefs>");
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(sentPrefs(recorder.last()),
              "<xmlPrefs>    <inkWarning>280</inkWarning>  <colorSortMap>colors:b,a|papers:3,1,2</colorSortMap></xmlPrefs>");
    EXPECT_NE(sent.find("<inkWarning>280</inkWarning>"), std::string::npos);

    // The same value again: nothing to send.
    recorder.clear();
    sendServerPrefsUpdate("<xmlPrefs><colorSortMap>colors:b,a|papers:3,1,2</colorSortMap></xmlPrefs>");
    EXPECT_EQ(recorder.count(), 0u);
    getServerPrefs().colorSortMap.clear();
}

// A change from another thread goes to the record's owner, in order, and
// reaches the record that is current when the owner runs it; a list order
// the record holds already is not sent again.
TEST_F(PrefsUpdateTest, changesRunWhereTheOwnerRunsThem)
{
    forgetDefaultServerPrefs();
    std::vector<std::function<void()>> handed;
    // With an owner set, changes are only queued as tasks. The queue is a local of this test, so
    // the owner is removed again further down.
    setServerPrefsOwner([&handed](std::function<void()> task) { handed.push_back(std::move(task)); });
    setColorSortMapPref("colors", "b,a");
    changeServerPrefs([](ServerPrefs& prefs) { prefs.inkWarning = 300; });
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_EQ(recorder.count(), 0u) << "nothing is read or sent before the owner runs it";
    EXPECT_EQ(getServerPrefs().inkWarning, 280);
    for (const auto& task : handed) task();
    EXPECT_EQ(getServerPrefs().colorSortMap["colors"], "b,a");
    EXPECT_EQ(getServerPrefs().inkWarning, 300);
    // Only the list order causes a request; the change to inkWarning touches the record alone.
    EXPECT_EQ(recorder.count(), 1u);

    setServerPrefsOwner({});
    setColorSortMapPref("colors", "b,a");
    EXPECT_EQ(recorder.count(), 1u) << "the record holds that order";
    setColorSortMapPref("colors", "a,b");
    EXPECT_EQ(recorder.count(), 2u) << "without an owner, at once";
    forgetDefaultServerPrefs();
}

TEST_F(PrefsUpdateTest, valuesAreEscapedAndOtherElementsKept)
{
    // The two lists run in parallel. The pair with the empty name leaves no trace in the patched
    // document.
    callS_getServerPrefs({"", "revisionLabel"}, {"x", "a<b & 'c'"});
    recorder.clear();
    const std::string patched =
        sendServerPrefsUpdate("<xmlPrefs><revisionLabel>old</revisionLabel><signoffModel>6.2</signoffModel></xmlPrefs>");
    // In element text the ampersand and the angle bracket are escaped, and the apostrophe can stay
    // as it is.
    EXPECT_EQ(patched, "<xmlPrefs><revisionLabel>a&lt;b &amp; 'c'</revisionLabel><signoffModel>6.2</signoffModel></xmlPrefs>");
    ServerPrefs reread;
    parseServerPrefs(reread, patched);
    EXPECT_EQ(reread.revisionLabel, "a<b & 'c'");
    EXPECT_EQ(reread.signoffModel, "6.2");
    ASSERT_EQ(recorder.count(), 1u);

    // No element to patch and no "xmlPrefs" root to add it to: nothing is sent.
    recorder.clear();
    // The text comes back unchanged when nothing could be patched.
    EXPECT_EQ(sendServerPrefsUpdate("<prefs/>"), "<prefs/>");
    EXPECT_EQ(sendServerPrefsUpdate("not xml"), "not xml");
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(PrefsUpdateTest, processesAreSentAsTheirBase64Text)
{
    ServerPrefs& prefs = getServerPrefs();
    // An empty answer still leaves the built-in processes, as the name found in the decoded value
    // below shows.
    prefs.receiveCompanyPrintProcesses("");
    setDefaultProcessesPref();
    std::vector<std::string> names, values;
    getPendingServerPrefChanges(names, values);
    ASSERT_EQ(names, std::vector<std::string>{"defaultProcessesV6"});
    EXPECT_NE(base64Decode(values[0]).find("<process name='Flexo/InkJet'>"), std::string::npos);
    sendServerPrefsUpdate("<xmlPrefs></xmlPrefs>");
    ServerPrefs reread;
    // The curves have to survive encoding, the script and a fresh parse unchanged.
    parseServerPrefs(reread, sentPrefs(recorder.last()));
    EXPECT_EQ(reread.printProcesses.size(), 2u);
    EXPECT_EQ(reread.printProcesses.at(1).curves["All"], prefs.printProcesses.at(1).curves["All"]);
}

} // namespace
} // namespace orvane
