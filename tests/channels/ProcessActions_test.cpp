// Choosing, creating, renaming, deleting, cancelling and saving print
// processes through the information panel's router, as the combo, its menu
// and the editor's buttons post them.
#include <gtest/gtest.h>

#include <map>

#include "ChannelsFixture.h"
#include "channels/curves/SplineEditorMarkup.h"
#include "foundation/Base64.h"
#include "session/ServerPrefs.h"
#include "support/DebugCapture.h"
#include "ui/lists/ComboBox.h"
#include "ui/text/TextField.h"

namespace orvane {
namespace {

// Four process inks and one spot. The tests address the inks by the short keys "C", "M", "Y" and
// "K", and the spot by its full name.
const std::vector<std::string> kCmykSpot = {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C"};

// Starts each test with three stored processes, image 31 selected on the second of them, and the
// information panel built. Tests then act through route() and compare three places that can differ
// while the editor is open: the image's own process (proof), the stored list (prefs) and the row
// chosen in the combo.
struct ProcessActions : testing::Test, test::ChannelsFixture {
    void SetUp() override
    {
        // These names use up the numbers 1 to 3, which is why new and duplicated processes are
        // expected as "Process #4". Only "All" gets a curve; the tests read a channel without one
        // as an empty string.
        for (const char* name : {"Process #1", "Process #2", "Process #3"})
            addStored(test::processOf(name, {{"All", test::curveText({{0, 0}, {50, 40}, {100, 100}})}}));
        image = addImage(31, kCmykSpot, true, "Process #2");
        select(image);
        panel = buildInfoPanel();
        ASSERT_TRUE(panel);
    }
    std::shared_ptr<qvlUIObjectComboBox> combo() { return panel->printProcessesCombo(); }
    std::string selectedProcess()
    {
        // A combo with no selection yields a text that matches no process, so the comparison fails
        // readably instead of dereferencing a null row.
        const auto row = combo()->getSelectedItem();
        return row ? row->getData() : "<none>";
    }
    std::vector<std::string> comboIds()
    {
        std::vector<std::string> ids;
        // Separators become "-", so comparing the list also checks where the groups are divided.
        for (const auto& row : combo()->mRows) ids.push_back(row->isSeparation() ? "-" : row->getData());
        return ids;
    }
    void rename(const std::string& typed)
    {
        // Needs the editor to be open, since dialog() is dereferenced. The text goes straight into
        // the field, then the action that ends a rename is posted.
        const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(dialog()->getObject("renameEditBox"));
        std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("renameEdit"))->setText(typed);
        route("renameFlexoProcessDone()");
    }
    std::shared_ptr<qvlImg> image;
    std::shared_ptr<qvlInfoPanel> panel;
};

TEST_F(ProcessActions, theComboListsTheProcessesWithTheDefaultAndTheEditorsEntries)
{
    EXPECT_EQ(comboIds(), (std::vector<std::string>{"_ProjectDefault_", "-", "Process #1", "Process #2", "Process #3",
                                                    "-", "Edit Process...", "New Process..."}));
    EXPECT_EQ(combo()->mRows.front()->getText(), "Offset/Gravure (Default)");
    EXPECT_EQ(selectedProcess(), "Process #2");
    EXPECT_TRUE(combo()->isEnabled());

    // Without the right the list ends with the processes and the combo is shut.
    viewer->proofParameters()->permissions.CanEditSourceProfile = false;
    // The combo is filled again after the right is withdrawn, and the checks read the refilled
    // rows. A shut combo still names the image's process through its disabled text.
    editor().fillPrintProcessesCombo();
    EXPECT_EQ(comboIds().back(), "Process #3");
    EXPECT_FALSE(combo()->isEnabled());
    EXPECT_EQ(combo()->mDisabledText, "Process #2");
}

TEST_F(ProcessActions, aNewProcessTakesTheFirstFreeNumberAndOpensTheEditorToBeNamed)
{
    // Fixes the process that is current before the new one is made: its curves are the ones
    // copied, and its name is the one cancel returns to.
    route("printProcessesCombo.changedTo(Process #2)");
    route("printProcessesCombo.changedTo(New Process...)");
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(editor().newProcess);
    EXPECT_EQ(proof(31).printProcess.name, "Process #4");
    ASSERT_TRUE(prefs().findPrintProcess("Process #4"));
    EXPECT_EQ(prefs().findPrintProcess("Process #4")->curves["All"], prefs().findPrintProcess("Process #2")->curves["All"]);
    EXPECT_TRUE(dialog()->mBoxOpen) << "the rename box is open";
    EXPECT_TRUE(dialog()->getObject("renameEditBox")->isVisible());
    EXPECT_FALSE(combo()->isEnabled()) << "while the editor is open";
    EXPECT_FALSE(panel->getObject("infoDoneButton")->isVisible());

    // Named by the rules: trimmed, / \ : % ` ; , ' as "_", inner spaces kept.
    rename(" a/b:c ;x ");
    // Traced: " a/b:c ;x " is trimmed to "a/b:c ;x", then "/", ":" and ";" each become "_", while
    // the space before ";" stays.
    EXPECT_EQ(proof(31).printProcess.name, "a_b_c _x");
    EXPECT_TRUE(prefs().findPrintProcess("a_b_c _x"));
    EXPECT_FALSE(prefs().findPrintProcess("Process #4"));
    EXPECT_FALSE(dialog()->mBoxOpen);
    EXPECT_EQ(dialog()->mTitle, "Process: `a_b_c _x`, Channel: `All`");

    // Cancel takes the new process away and gives the image its old one back.
    route("cancelFlexoProcessEdit()");
    // The entry must go under its present name: the process was made as "Process #4" but has been
    // renamed since, so removal by the first name would leave "a_b_c _x" stored.
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(prefs().findPrintProcess("a_b_c _x"));
    EXPECT_EQ(proof(31).printProcess.name, "Process #2");
    EXPECT_EQ(selectedProcess(), "Process #2");
    EXPECT_TRUE(combo()->isEnabled());
}

TEST_F(ProcessActions, aTakenOrBlankNameIsRefused)
{
    route("printProcessesCombo.changedTo(Edit Process...)");
    route("renameFlexoProcessStart()");
    rename("Process #3");
    EXPECT_NE(std::find(log.begin(), log.end(), "alert Orvane|Process name already in use !|280x140|-1,-1|OK|"),
              log.end());
    EXPECT_EQ(proof(31).printProcess.name, "Process #2");
    EXPECT_TRUE(dialog()->mBoxOpen) << "the box stays for another try";
    // Taken after the first alert, so that an unchanged size shows the blank name added nothing to
    // the log.
    const std::size_t alerts = log.size();
    rename("   ");
    EXPECT_EQ(log.size(), alerts) << "a blank name is refused without a word";
    // The image is still on "Process #2" because both earlier names were refused. The check for
    // taken names therefore has to pass over the process being edited.
    rename("Process #2");
    EXPECT_FALSE(dialog()->mBoxOpen) << "its own name is no clash";
}

TEST_F(ProcessActions, aRenameKeepsTheUnsavedCurvesOfEveryChannelUntilSaveOrCancel)
{
    // The same points as the curve given in SetUp, so this text stands for "not edited" in the
    // comparisons below.
    const std::string stored = test::curveText({{0, 0}, {50, 40}, {100, 100}});
    // "All", "C" and "PANTONE 185 C" edited (each applied as it is drawn), "M" on screen.
    const auto editThenRename = [&](const std::string& name) {
        route("printProcessesCombo.changedTo(Edit Process...)");
        ASSERT_TRUE(dialog());
        // "M" comes last and stays on screen. The other three are left by switching channel, so
        // their edits survive only if they are kept outside the displayed values.
        for (const char* key : {"All", "C", "PANTONE 185 C", "M"}) {
            route(std::string("flexoEditorChannelsSelectionChanged(") + key + ")");
            // The value follows from the key's length: "All" gives 13, "C" and "M" give 11,
            // "PANTONE 185 C" gives 23. All differ from the stored 40.
            dialog()->mValues[1] = 10 + float(std::string(key).size());
            dialog()->applyChanges(false);
        }
        route("renameFlexoProcessStart()");
        rename(name);
        EXPECT_EQ(proof(31).printProcess.name, name);
    };
    // The lambda runs at once and takes its snapshot after the rename. Edits lost by renaming
    // would show up here as the stored curve for "All" or as empty text for the other channels.
    const std::map<std::string, std::string> edited = [&] {
        editThenRename("Label Press");
        std::map<std::string, std::string> curves;
        for (const char* key : {"All", "C", "PANTONE 185 C", "M"}) curves[key] = proof(31).printProcess.curves[key];
        return curves;
    }();
    for (const auto& [key, curve] : edited) {
        EXPECT_NE(curve, stored) << key << " was edited before the rename";
        EXPECT_NE(curve, "") << key;
    }
    EXPECT_EQ(dialog()->mChannelName, "M");
    EXPECT_FLOAT_EQ(dialog()->mValues[1], 11.0f) << "the curve on screen";
    ASSERT_TRUE(prefs().findPrintProcess("Label Press"));
    // The rename reaches the stored list at once, but the curves do not: the entry has the new
    // name with the old "All" curve and still nothing for "C".
    EXPECT_EQ(prefs().findPrintProcess("Label Press")->curves["All"], stored) << "stored as it was until SAVE";
    EXPECT_EQ(prefs().findPrintProcess("Label Press")->curves["C"], "");

    // SAVE stores the edits under the new name.
    route("uploadFlexoProcess2Server()");
    for (const auto& [key, curve] : edited)
        EXPECT_EQ(prefs().findPrintProcess("Label Press")->curves[key], curve) << key;

    // CANCEL after a rename goes back to the old name and the stored curves.
    addStored(test::processOf("Process #9", {{"All", stored}}));
    // A fresh process with a known curve, because "Label Press" now has the edits stored and could
    // not show a return to the unedited state.
    route("printProcessesCombo.changedTo(Process #9)");
    editThenRename("Label Press 2");
    route("cancelFlexoProcessEdit()");
    EXPECT_FALSE(dialog());
    EXPECT_EQ(proof(31).printProcess.name, "Process #9");
    EXPECT_EQ(proof(31).printProcess.curves["All"], stored);
    EXPECT_EQ(proof(31).printProcess.curves["C"], "");
    EXPECT_EQ(prefs().findPrintProcess("Process #9")->curves["All"], stored);
}

TEST_F(ProcessActions, aDefaultProcessCancelledToReturnsToTheDefault)
{
    // A stored process with the same name as the default makes the name alone ambiguous; isDefault
    // is what tells the two apart.
    addStored(test::processOf("Offset/Gravure"));
    route("printProcessesCombo.changedTo(_ProjectDefault_)");
    EXPECT_TRUE(proof(31).printProcess.isDefault);
    EXPECT_EQ(proof(31).printProcess.name, "Offset/Gravure");
    route("printProcessesCombo.changedTo(New Process...)");
    // The combo's id for the default is remembered, not the name "Offset/Gravure", which would
    // also fit the stored process.
    EXPECT_EQ(editor().previousProcessName, "_ProjectDefault_");
    route("cancelFlexoProcessEdit()");
    EXPECT_TRUE(proof(31).printProcess.isDefault) << "the default, not a process named Default";
    EXPECT_EQ(proof(31).printProcess.name, "Offset/Gravure");
}

TEST_F(ProcessActions, theMenuNamesReachTheirOperationsWhole)
{
    // The name contains parentheses and a comma, the characters that delimit an action's
    // arguments. Its curve ends at 80, so a copy of it can't be mistaken for one of the SetUp
    // processes.
    addStored(test::processOf("A (b), c", {{"All", test::curveText({{0, 0}, {100, 80}})}}));
    editor().fillPrintProcessesCombo();

    // The right-button menu of a reserved process only duplicates.
    combo()->selectItemById("_ProjectDefault_", false);
    editor().buildProcessesContextMenu(combo(), true, 100, 100);
    ASSERT_TRUE(uiLayer()->mCurrentGroup);
    EXPECT_EQ(uiLayer()->mCurrentGroup->getName(), "processesContextMenu");
    // The reserved process's menu serves as the baseline; the ordinary process must offer more
    // entries than this.
    const std::size_t entries = uiLayer()->mCurrentGroup->children().size();
    combo()->selectItemById("A (b), c", false);
    editor().buildProcessesContextMenu(combo(), true, 100, 100);
    EXPECT_GT(uiLayer()->mCurrentGroup->children().size(), entries) << "Edit Process and Delete Process besides";
    editor().buildProcessesContextMenu(combo(), false, 0, 0);
    EXPECT_FALSE(uiLayer()->mCurrentGroup) << "a left press closes the menu";

    // Base64 uses no parentheses or commas, so the encoded name passes through the router as one
    // plain argument.
    const std::string code = base64Encode("A (b), c");
    route("duplicateFlexoProcess(" + code + ")");
    EXPECT_EQ(proof(31).printProcess.name, "Process #4");
    EXPECT_EQ(prefs().findPrintProcess("Process #4")->curves["All"], test::curveText({{0, 0}, {100, 80}}));
    route("cancelFlexoProcessEdit()");

    // Editing from the menu also makes the process the image's own, and the combo's selection
    // follows.
    route("editFlexoProcess(" + code + ")");
    EXPECT_EQ(proof(31).printProcess.name, "A (b), c");
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(editor().newProcess);
    EXPECT_EQ(selectedProcess(), "A (b), c");
    route("commitFileInfo()");
    EXPECT_FALSE(dialog());

    route("deleteFlexoProcess(" + code + ")");
    EXPECT_FALSE(prefs().findPrintProcess("A (b), c"));
    EXPECT_TRUE(proof(31).printProcess.isDefault) << "the image's process went: the default instead";
    // The scripts are not cleared in this test, so a count of one also means that the duplicate,
    // cancel and edit steps above did not ask to store the list.
    EXPECT_EQ(scriptsHolding("S_getServerPrefs"), 1) << "the list is stored";

    // Chosen from the combo a name with parentheses and commas stays whole.
    addStored(test::processOf("Gloss (x), y"));
    route("printProcessesCombo.changedTo(Gloss (x), y)");
    EXPECT_EQ(proof(31).printProcess.name, "Gloss (x), y");
}

TEST_F(ProcessActions, saveStoresTheListAndTheImagesProcessAndClosesTheEditor)
{
    route("printProcessesCombo.changedTo(Edit Process...)");
    ASSERT_TRUE(dialog());
    dialog()->mValues[1] = 10;
    dialog()->applyChanges(false);
    // Drops what was sent earlier, so the counts below belong to the save alone.
    scripts.clear();
    route("uploadFlexoProcess2Server()");
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(combo()->isEnabled());
    EXPECT_EQ(prefs().findPrintProcess("Process #2")->curves["All"], proof(31).printProcess.curves["All"]);
    // Saving the list takes two steps: the current preferences are asked for first, and the update
    // goes out only when the answer arrives, which the end of this test plays.
    EXPECT_EQ(scriptsHolding("S_getServerPrefs"), 1);
    ASSERT_EQ(scriptsHolding("updateProofImage('"), 1);
    for (const std::string& s : scripts)
        if (s.find("updateProofImage('") != std::string::npos) {
            // Cuts out the text between the first and last quote. In updateProofImage('QUJD') the
            // quotes are at 17 and 22, so 4 characters are taken from position 18.
            const std::string b64 = s.substr(s.find('\'') + 1, s.rfind('\'') - s.find('\'') - 1);
            EXPECT_NE(base64Decode(b64).find("name='printProcesses'"), std::string::npos);
        }
    // The page's answer: the preferences with the new list, sent once.
    (void)sendServerPrefsUpdate("<xmlPrefs><defaultProcessesV6>old</defaultProcessesV6></xmlPrefs>");
    EXPECT_EQ(scriptsHolding("S_updateServerPrefs"), 1);
    EXPECT_EQ(scriptsHolding("defaultProcessesV6"), 1);
}

TEST_F(ProcessActions, theRouterWantsItsArguments)
{
    // Calls infoAction directly to see its return value. Each name gets its own capture, so
    // exactly one message is counted per action.
    for (const char* name : {"editFlexoProcessPercentageStart", "flexoEditorChannelsSelectionChanged",
                             "printProcessesCombo.changedTo", "duplicateFlexoProcess", "sourceProfilesCombo.changedTo"}) {
        test::DebugCapture debug;
        EXPECT_FALSE(parts.features->infoAction(name, {})) << name;
        EXPECT_EQ(debug.count("missing arguments\n"), 1) << name;
    }
    // Action names are matched whole: a longer name starting with a known one is refused, while
    // "applyFlexoCurve" is accepted without arguments.
    EXPECT_FALSE(parts.features->infoAction("applyFlexoCurveNow", {}));
    EXPECT_TRUE(parts.features->infoAction("applyFlexoCurve", {}));
}

TEST_F(ProcessActions, spotNamesWithCommasAndParenthesesSelectTheirChannel)
{
    const auto spot = addImage(32, {"Cyan", "Magenta", "Yellow", "Black", "Gold (metal), 871"}, true, "Process #2");
    select(spot);
    route("printProcessesCombo.changedTo(Edit Process...)");
    // Sent unencoded. Ending the argument at the first ")" would leave "Gold (metal", and
    // splitting at the comma "Gold (metal)"; neither is the channel's name.
    route("flexoEditorChannelsSelectionChanged(Gold (metal), 871)");
    EXPECT_EQ(dialog()->mChannelName, "Gold (metal), 871");
    route("flexoResetChannelPressed(Gold (metal), 871)");
    EXPECT_EQ(dialog()->mChannelName, "Gold (metal), 871");
}

TEST_F(ProcessActions, theChannelListShowsProcessChannelsOfRealCmykOnly)
{
    const std::vector<std::string> real = splineEditorChannelLabels(*viewer);
    EXPECT_EQ(real, (std::vector<std::string>{"All channels", "Cyan", "Magenta", "Yellow", "Black", "Spot Colors",
                                              "PANTONE 185 C"}));
    // Ids match the labels by position: inks shrink to their letter, "Spot Colors" becomes
    // "Spots", and a spot keeps its name.
    EXPECT_EQ(channelItemIds(real),
              (std::vector<std::string>{"All", "C", "M", "Y", "K", "Spots", "PANTONE 185 C"}));
    // Without real CMYK the four ink rows go, while "All channels" and the spot rows stay.
    image->isRealCMYK = false;
    EXPECT_EQ(splineEditorChannelLabels(*viewer),
              (std::vector<std::string>{"All channels", "Spot Colors", "PANTONE 185 C"}));
    const auto plain = addImage(33, {"Cyan", "Magenta", "Yellow", "Black"}, true);
    select(plain);
    // "All channels" plus four inks makes five; the "Spot Colors" heading is left out along with
    // the spots.
    EXPECT_EQ(splineEditorChannelLabels(*viewer).size(), 5u) << "no spot row without spots";
}

TEST_F(ProcessActions, theSourceProfileComboSetsTheImagesProfile)
{
    auto profile = std::make_unique<ProofProfile>();
    profile->Name = "ISO Coated";
    profile->ProfileID = 12;
    // Ownership passes to the parameters and leaves the local pointer null, so the checks below
    // use literal values. The combos are filled only afterwards, to include this profile.
    viewer->proofParameters()->profiles.push_back(std::move(profile));
    parts.info->fillProfileCombos();
    const auto source = panel->sourceProfilesCombo();
    ASSERT_EQ(source->mRows.size(), 1u);
    // The action carries the profile's id, not its name. The same id becomes the file name in the
    // image's profile URL: 12 gives "12.icc".
    route("sourceProfilesCombo.changedTo(12)");
    EXPECT_EQ(proof(31).srcProfID, 12);
    EXPECT_EQ(image->sourceProfileURL, "http://server/Profiles/12.icc");

    viewer->proofParameters()->permissions.CanEditSourceProfile = false;
    parts.info->fillProfileCombos();
    EXPECT_FALSE(source->isEnabled());
    EXPECT_EQ(source->mDisabledText, "ISO Coated");
}

} // namespace
} // namespace orvane
