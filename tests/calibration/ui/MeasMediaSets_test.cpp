// The certification sets: the selector's list, the choices, the patches a
// set file gives, the strip and the patch on the proof.

#include <filesystem>
#include <fstream>
#include <set>


#include "MeasPanelFixture.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ColorPickers.h"
#include "ui/renders/BoxRenders.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A set of `rows` patches: CMYK (or RGB only) with a Lab each.
void writeSet(const fs::path& path, int rows, bool rgb)
{
    std::ofstream out(path);
    out << "CGATS.17\nORIGINATOR \"test\"\n";
    // The field count must match the columns written below: the number, three colours and three
    // Lab values make 7, and K makes it 8.
    if (rgb)
        out << "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
    else
        out << "NUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
               "END_DATA_FORMAT\n";
    out << "NUMBER_OF_SETS " << rows << "\nBEGIN_DATA\n";
    // Each value follows from the row's index, so tests can work out what to expect. Row 1 is
    // written as 2, then 5 3 7 1, then 89 -4 9. Row 0 has no ink at all, which makes it the bare
    // paper.
    for (int i = 0; i < rows; ++i) {
        out << i + 1 << " " << (i * 5) % 100 << " " << (i * 3) % 100 << " " << (i * 7) % 100;
        if (!rgb) out << " " << i % 10;
        out << " " << 90 - i << " " << i - 5 << " " << 10 - i << "\n";
    }
    out << "END_DATA\n";
}

// Runs the panel with the real media set functions on two folders of its own, one for shipped sets
// and one for the user's. The file dialog is replaced by an answer the test sets beforehand.
struct MeasMediaSets : testing::Test, MeasPanelFixture {
    MeasMediaSets()
    {
        const fs::path resources = freshDir("resources");
        setViewerResourcesFolder(resources.string());
        shipped = resources / "Verification";
        fs::create_directories(shipped);
        user = userMediaSetsFolder();
        // The user folder is not a fresh one as the resources folder is, so sets left by an
        // earlier test are cleared; they would change the row counts.
        fs::remove_all(user);
        fs::create_directories(user);
        // Starts from the seams already installed and replaces only those under test, so the
        // others keep doing what the base fixture set up.
        MeasPanelSeams seams = installedMeasPanelSeams();
        seams.fillMediaSetsList = fillMediaSetsList;
        seams.chooseMediaSet = chooseMediaSet;
        seams.removePatchStrip = removePatchStrip;
        seams.markStripPatch = markStripPatch;
        seams.showCurrentPatch = showCurrentPatch;
        // Notes the title and the extensions, then hands over the prepared paths. An empty answer
        // counts as a cancelled dialog.
        seams.openFileDialog = [this](const std::string& title, const std::string& extensions,
                                      std::vector<std::string>& chosen) {
            calls.push_back("dialog " + title + "|" + extensions);
            chosen = dialogAnswer;
            return chosen.empty() ? FileChoice::cancelled : FileChoice::chosen;
        };
        setMeasPanelSeams(seams);
        theMeasSettings().certificationMode = true;
        image = std::make_shared<qvlImg>(viewer);
        viewer->selected = image;
    }
    // Puts back the resources folder that was set before the test, since the setting outlives the
    // fixture.
    ~MeasMediaSets() override { setViewerResourcesFolder(keptResources); }
    // Looks the strip up again at each call, because choosing a set replaces or removes it. Gives
    // null without a panel, without the object or when the object is of another type.
    std::shared_ptr<qvlUIObjectColorStrip> strip()
    {
        const auto panel = findMeasPanel(*viewer);
        return panel ? std::dynamic_pointer_cast<qvlUIObjectColorStrip>(panel->getObject("mediaSetStrip")) : nullptr;
    }
    // The selector's rows as text, with a style added after a bar. The name in the session decides
    // whether the removal row is there, so a test sets the name first and then asks.
    std::vector<std::string> labels()
    {
        std::vector<std::string> out;
        for (const mediaSetEntry& e : mediaSetEntries(shipped.string(), user, theMeasSession().mediaSetName))
            out.push_back(e.label + (e.style.empty() ? "" : "|" + e.style));
        return out;
    }
    // Initialised before the constructor's body runs, and so still holds the old folder when the
    // body sets the new one.
    const std::string keptResources = viewerResourcesFolder();
    fs::path shipped;
    std::string user;
    std::vector<std::string> dialogAnswer;
    std::shared_ptr<qvlImg> image;
};

TEST_F(MeasMediaSets, theListNamesBothFoldersAndOffersRemovalForAUserSetOnly)
{
    // The same name in both folders must give two rows. The upper-case extension must be accepted
    // and the text file left out.
    writeSet(shipped / "A.cie", 3, false);
    writeSet(fs::path(user) / "B.CIE", 3, false);
    writeSet(fs::path(user) / "A.cie", 3, false);
    std::ofstream(fs::path(user) / "notes.txt") << "x";
    theMeasSession().mediaSetName = "B";
    // Seven rows: None, the shipped A, the user's A and B, a separator, the adding row and the
    // removal row, the last because B is a user set.
    std::vector<std::string> got = labels();
    // Folder order is the listing's: compare the user part as a set.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], translateString("None"));
    EXPECT_EQ(got[1], "A");
    EXPECT_EQ((std::set<std::string>{got[2], got[3]}), (std::set<std::string>{"A", "B"}));
    EXPECT_EQ(got[4], translateString("") + "|listItemSeparation");
    EXPECT_EQ(got[5], translateString("Add Set..."));
    EXPECT_EQ(got[6], translateString("Remove Set..."));
    // A shipped set's name alone offers no removal; an empty name none either.
    for (const std::string name : {"", "Z"}) {
        theMeasSession().mediaSetName = name;
        EXPECT_EQ(labels().size(), 6u) << name;
    }
    // Missing folders give no entries.
    EXPECT_EQ(mediaSetEntries("/nonexistent/a", "/nonexistent/b", "").size(), 3u);
}

TEST_F(MeasMediaSets, choosingASetLoadsItsPatchesAndStripAndNoneKeepsThem)
{
    // The two sizes lie on either side of the limit for a correlation: 22 patches give a count of
    // 21, while 21 patches give 0.
    for (const auto& [rows, correlations] : std::vector<std::pair<int, int>>{{22, 21}, {21, 0}}) {
        const fs::path set = shipped / ("S" + std::to_string(rows) + ".cie");
        writeSet(set, rows, false);
        const auto panel = build();
        ASSERT_TRUE(panel);
        chooseMediaSet(*panel, set.string());
        // A reference to the one session, so it shows the state after each later choice too.
        const measSession& session = theMeasSession();
        EXPECT_EQ(session.mediaSetPath, set.string());
        EXPECT_EQ(session.mediaSetName, "S" + std::to_string(rows));
        ASSERT_EQ(session.targetLab.size(), std::size_t(rows));
        EXPECT_EQ(session.referenceCount, rows);
        EXPECT_EQ(session.correlationCount, correlations);
        // Row 1 of the file: 90 - 1, 1 - 5 and 10 - 1 for Lab, and 5, 3, 7, 1 for the inks.
        EXPECT_EQ(session.targetLab[1], (Triple{89, -4, 9}));
        EXPECT_EQ(session.deviceValues[1], (std::array<float, 4>{5, 3, 7, 1}));
        ASSERT_TRUE(strip());
        EXPECT_EQ(strip()->mSwatches.size(), std::size_t(rows));
        EXPECT_EQ(combo("mediaSetsCombo")->getSelectedItem()->getData(), set.string());
    }
    const auto panel = findMeasPanel(*viewer);
    // None takes the strip away and disables certifying, but the 21 patches of the last pass stay
    // in the session. The size of the target list therefore doesn't tell whether a set is chosen.
    chooseMediaSet(*panel, translateString("None"));
    EXPECT_FALSE(strip());
    EXPECT_FALSE(panel->findButtonById("certifyButton")->isEnabled());
    EXPECT_EQ(theMeasSession().targetLab.size(), 21u);
}

TEST_F(MeasMediaSets, aSetLargeEnoughToCorrelateOffersTheCorrelation)
{
    const fs::path set = shipped / "Big.cie";
    writeSet(set, 22, false);
    const auto panel = build();
    // The correlation is started by a delayed action, which the test reads back from this layer
    // master.
    viewer->layerMaster = master;
    viewer->publishLayerMaster();
    chooseMediaSet(*panel, set.string());
    std::vector<std::string> got = labels();
    // None, Big, the separator, the adding row and the correlation. The set is a shipped one, so
    // there is no removal row.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4], translateString("Correlate Instrument..."));
    // Drops what building the panel and choosing the set may have queued, as the list is compared
    // as a whole below.
    master->clearDelayedActions();
    // The row is a command and not a set. It queues the action, and the selector must go back to
    // the set that was chosen before.
    chooseMediaSet(*panel, translateString("Correlate Instrument..."));
    EXPECT_EQ(master->delayedActions(), (std::vector<std::string>{"correlateMeasPanel(true, false)"}));
    EXPECT_EQ(theMeasSession().mediaSetPath, set.string()) << "the set stays chosen";
    EXPECT_EQ(combo("mediaSetsCombo")->getSelectedItem()->getData(), set.string());
    // With the count at zero the row goes away, although the set is still chosen.
    theMeasSession().correlationCount = 0;
    EXPECT_EQ(labels().size(), 4u);
}

TEST_F(MeasMediaSets, anRgbSetShowsBlackAndAnUnreadableSetChangesOnlyThePath)
{
    writeSet(shipped / "R.cie", 4, true);
    const auto panel = build();
    chooseMediaSet(*panel, (shipped / "R.cie").string());
    const measSession& session = theMeasSession();
    ASSERT_EQ(session.displayRGB.size(), 4u);
    // A set without K gets -1 in the fourth place, which keeps it apart from a CMYK patch with K
    // 0. Its patches are shown as black.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(session.deviceValues[i][3], -1.0f);
        EXPECT_EQ(session.displayRGB[i], (Triple{0, 0, 0})) << i;
    }
    std::ofstream(shipped / "bad.cie") << "not a set";
    // The path and the name follow the choice even when the file can't be read, while the four
    // patches and the strip of the set before stay.
    chooseMediaSet(*panel, (shipped / "bad.cie").string());
    EXPECT_EQ(session.mediaSetName, "bad");
    EXPECT_EQ(session.targetLab.size(), 4u);
    EXPECT_TRUE(strip());
}

TEST_F(MeasMediaSets, thePaperPatchShowsThePaperNotBlack)
{
    // The profiles are put into the resources folder before the set is chosen, because the
    // patches' display colours are worked out at that moment.
    const ConvertingProfiles profiles(shipped.parent_path());
    ASSERT_TRUE(profiles.saved);
    writeSet(shipped / "P.cie", 3, false); // patch 0 is C, M, Y, K 0
    const auto panel = build();
    chooseMediaSet(*panel, (shipped / "P.cie").string());
    const measSession& session = theMeasSession();
    ASSERT_EQ(session.displayRGB.size(), 3u);
    // Paper is near white in all three channels. A failed conversion would give black here, as the
    // RGB set does.
    for (float v : session.displayRGB[0]) EXPECT_GT(v, 200.0f) << "paper";
    // Row 2 has light inks, so its red must lie below the paper's but still above 100. The two
    // bounds together rule out both plain paper and black.
    const Triple& inked = session.displayRGB[2]; // 10 6 14 2
    EXPECT_LT(inked[0], session.displayRGB[0][0]);
    EXPECT_GT(inked[0], 100.0f);
}

TEST_F(MeasMediaSets, addCopiesTheChosenFileAndRemoveDeletesOnlyAUserSet)
{
    const fs::path outside = freshDir("elsewhere");
    writeSet(outside / "W.cie", 3, false);
    std::ofstream(outside / "W.xml") << "<x/>";
    const auto panel = build();
    // Both kinds of file must arrive in the user folder under their own names.
    for (const std::string file : {"W.cie", "W.xml"}) {
        dialogAnswer = {(outside / file).string()};
        chooseMediaSet(*panel, translateString("Add Set..."));
        EXPECT_TRUE(fs::exists(fs::path(user) / file)) << file;
    }
    // None, W, the separator and the adding row. That there is no fifth also shows that adding a
    // set does not choose it, since a chosen user set would bring the removal row.
    EXPECT_EQ(labels().size(), 4u); // the .xml is kept but not listed
    // Several paths or a missing file add nothing.
    dialogAnswer = {(outside / "W.cie").string(), (outside / "W.xml").string()};
    // Removes the copy made above, so that a file found afterwards could only come from the new
    // choice.
    fs::remove(fs::path(user) / "W.cie");
    chooseMediaSet(*panel, translateString("Add Set..."));
    EXPECT_FALSE(fs::exists(fs::path(user) / "W.cie"));

    // A shipped set, or one outside the user folder, is never deleted.
    writeSet(shipped / "K.cie", 3, false);
    // Both files are chosen by their full path before the removal is asked for, so it is the
    // file's folder that protects them and not a missing choice.
    for (const fs::path& kept : {shipped / "K.cie", outside / "W.cie"}) {
        chooseMediaSet(*panel, kept.string());
        chooseMediaSet(*panel, translateString("Remove Set..."));
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    // A user set is removed and the selector falls back to None.
    writeSet(fs::path(user) / "U.cie", 3, false);
    chooseMediaSet(*panel, (fs::path(user) / "U.cie").string());
    ASSERT_TRUE(strip());
    chooseMediaSet(*panel, translateString("Remove Set..."));
    // The selector reports its fall-back to None as the user's choice.
    posted.clear();
    // Several passes, since an action that runs may queue another one for the next pass.
    for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), "mediaSetCombo.changedTo(" + translateString("None") + ")");
    // The fixture only records posted messages, so the test delivers this one itself. The path and
    // the strip are checked after it, as the choice of None is what resets them.
    action("mediaSetCombo.changedTo", {translateString("None")});
    EXPECT_FALSE(fs::exists(fs::path(user) / "U.cie"));
    EXPECT_EQ(theMeasSession().mediaSetPath, translateString("None"));
    EXPECT_FALSE(strip());
}

TEST_F(MeasMediaSets, theDeletionRuleTakesOnlyRegularFilesDirectlyInTheFolder)
{
    const fs::path inner = fs::path(user) / "sub";
    fs::create_directories(inner);
    writeSet(inner / "X.cie", 1, false);
    writeSet(fs::path(user) / "Y.cie", 1, false);
    // A link to a folder, named like a set. It lies directly in the user folder but is not a
    // regular file, so it must be refused.
    fs::create_symlink(shipped, fs::path(user) / "link.cie");
    // The third path climbs out of the user folder and comes back in by its name, Verification, so
    // it ends at Y.cie and counts as inside: the resolved place decides and not the spelling. The
    // fourth climbs out and stays out. The folder itself and an empty path are no files in it.
    const std::vector<std::pair<std::string, bool>> cases{
        {(fs::path(user) / "Y.cie").string(), true},
        {(inner / "X.cie").string(), false},
        {(inner / ".." / ".." / "Verification" / "Y.cie").string(), true},
        {user + "/sub/../../x", false},
        {(fs::path(user) / "link.cie").string(), false},
        {user, false},
        {"", false},
    };
    for (const auto& [path, inside] : cases) EXPECT_EQ(isFileDirectlyInside(path, user), inside) << path;
}

TEST_F(MeasMediaSets, markingAPatchMovesTheCursorAndShowsItDuringARun)
{
    writeSet(shipped / "M.cie", 5, false);
    const auto panel = build();
    chooseMediaSet(*panel, (shipped / "M.cie").string());
    ASSERT_TRUE(strip());
    markStripPatch(*panel, 3, true);
    EXPECT_EQ(strip()->mSelectedIndex, 3);
    EXPECT_TRUE(strip()->mUseAlternateCursor);
    // Outside a run, marking moves only the cursor in the strip.
    EXPECT_FALSE(viewer->colorReadoutSet()); // no run: nothing shown
    measSession& session = theMeasSession();
    session.running = true;
    session.stopped = false;
    session.step = 2;
    // Patch 2 has the Lab values 90 - 2, 2 - 5 and 10 - 2, which the viewer must now show.
    markStripPatch(*panel, 2, false);
    EXPECT_EQ(viewer->colorPatchLab(), (std::array<float, 3>{88, -3, 8}));
    // With 3 of the 5 patches displayed, swatch 2 is fully opaque and swatch 4 gets the opacity
    // passed in.
    setStripPatchesDisplayed(*panel, 3, 32);
    EXPECT_EQ(strip()->mSwatches[2]->mOpacity, 255);
    EXPECT_EQ(strip()->mSwatches[4]->mOpacity, 32);
    // Nine is more than the strip's five swatches, so the call must not reach past their end.
    setStripPatchesDisplayed(*panel, 9, 0); // past the end: nothing
}

} // namespace
} // namespace orvane::test
