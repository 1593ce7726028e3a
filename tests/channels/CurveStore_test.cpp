// Storing, reloading and resetting the curves of the current proof image's
// process, and what reaches the rendered image.
#include <gtest/gtest.h>

#include "ChannelsFixture.h"
#include "channels/PrintProcessRendering.h"
#include "ui/lists/ListView.h"
#include "ui/text/TextField.h"

namespace orvane {
namespace {

// Checks the rules by which a channel's curve is kept, inherited or dropped, and when a change
// reaches the renderer. An empty text means that a channel has no curve of its own: ordinary
// channels then follow "All", while spot channels follow "Spots" first and "All" after it. The
// fixture opens the editor on one of two images that share a process, so storing, reloading and
// resetting can be checked on the process, in the dialog and in the curves each view receives.
const std::vector<std::string> kCmykSpot = {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C"};

// storeChannelCurve takes a curve as two parallel arrays, so this and ys() split a list of points
// while keeping its order.
std::vector<float> xs(const std::vector<CurvePoint>& p)
{
    std::vector<float> v;
    for (const auto& q : p) v.push_back(q.x);
    return v;
}
std::vector<float> ys(const std::vector<CurvePoint>& p)
{
    std::vector<float> v;
    for (const auto& q : p) v.push_back(q.y);
    return v;
}

struct CurveStore : testing::Test, test::ChannelsFixture {
    void SetUp() override
    {
        // "All" differs from the default curve and has three points instead of eighteen, so a test
        // can tell a loaded curve from a default one.
        addStored(test::processOf("Demo", {{"All", test::curveText(bent)}}));
        image = addImage(11, kCmykSpot, true, "Demo");
        // Both images name the same process but each has its own curves, which is why a change has
        // to be carried from one to the other.
        other = addImage(12, kCmykSpot, true, "Demo");
        select(image);
        buildInfoPanel();
        // Opening the editor loads the stored curves into the current image's process, so it comes
        // after the process is stored and the image selected.
        editor().openCurveEditor(false);
    }
    std::vector<CurvePoint> bent = {{10, 5}, {50, 40}, {100, 100}};
    std::shared_ptr<qvlImg> image, other;
};

TEST_F(CurveStore, aChannelEqualToItsParentFollowsItAgain)
{
    PrintProcess& process = proof(11).printProcess;
    const std::string all = process.curves["All"];
    ASSERT_EQ(all, test::curveText(bent)) << "opening loaded the stored curves";

    // "C" equal to "All" is emptied, another "C" kept.
    EXPECT_TRUE(storeChannelCurve(*viewer, proof(11), "C", xs(bent), ys(bent)));
    EXPECT_EQ(process.curves["C"], "");
    const std::vector<CurvePoint> own = {{0, 0}, {50, 70}, {100, 100}};
    EXPECT_TRUE(storeChannelCurve(*viewer, proof(11), "C", xs(own), ys(own)));
    EXPECT_EQ(process.curves["C"], test::curveText(own));

    // A spot curve is compared with "Spots", not "All".
    process.curves["Spots"] = test::curveText(own);
    EXPECT_TRUE(storeChannelCurve(*viewer, proof(11), "PANTONE 185 C", xs(own), ys(own)));
    EXPECT_EQ(process.curves["PANTONE 185 C"], "");
    EXPECT_TRUE(storeChannelCurve(*viewer, proof(11), "PANTONE 185 C", xs(bent), ys(bent)));
    EXPECT_EQ(process.curves["PANTONE 185 C"], test::curveText(bent));
}

TEST_F(CurveStore, anyCurveOfTwoPointsOrMoreIsStoredAndNamelessProcessesNone)
{
    PrintProcess& process = proof(11).printProcess;
    // Five points, not the default eighteen: stored as edited.
    const std::vector<CurvePoint> five = {{0, 0}, {25, 10}, {50, 30}, {75, 60}, {100, 100}};
    EXPECT_TRUE(storeChannelCurve(*viewer, proof(11), "M", xs(five), ys(five)));
    EXPECT_EQ(process.curves["M"], test::curveText(five));

    EXPECT_FALSE(storeChannelCurve(*viewer, proof(11), "M", {50}, {50})) << "a single point is no curve";
    // Two x values with one y value do not pair up into points. Like the single point above, this
    // is refused and the curve stored before stays as it was.
    EXPECT_FALSE(storeChannelCurve(*viewer, proof(11), "M", {0, 100}, {0}));
    EXPECT_EQ(process.curves["M"], test::curveText(five));

    // The name ties a process to its stored entry and to other images, so without one the call
    // fails and "All" keeps its earlier curve.
    process.name.clear();
    EXPECT_FALSE(storeChannelCurve(*viewer, proof(11), "All", xs(five), ys(five)));
    EXPECT_NE(process.curves["All"], test::curveText(five));
}

TEST_F(CurveStore, bothImagesOfTheProcessGetTheCurveOnlyTheCurrentIsRendered)
{
    const auto dialog = this->dialog();
    ASSERT_TRUE(dialog);
    // Both records are emptied so that whatever they hold afterwards comes from applyChanges() and
    // not from opening the editor.
    views[0]->curves.clear();
    views[1]->curves.clear();
    // The middle point goes from (50,40) to (50,20), so the stored text must differ from the
    // loaded one.
    dialog->mValues[1] = 20;
    dialog->applyChanges(true);
    const std::string stored = proof(11).printProcess.curves["All"];
    EXPECT_NE(stored, test::curveText(bent));
    EXPECT_EQ(proof(12).printProcess.curves["All"], stored);
    EXPECT_FALSE(views[0]->curves.empty()) << "the current image re-renders";
    EXPECT_TRUE(views[1]->curves.empty()) << "the other waits for its own";
    EXPECT_FALSE(dialog->mPendingRender);
    EXPECT_FALSE(dialog->mImageUntouched);

    // A third image of another process keeps its curves.
    addImage(13, kCmykSpot, true, "Other");
    dialog->mValues[1] = 25;
    // With false the curve is still stored but the rendering is left pending; the call with true
    // above left nothing pending.
    dialog->applyChanges(false);
    EXPECT_EQ(proof(13).printProcess.curves["All"], "");
    EXPECT_TRUE(dialog->mPendingRender);
}

TEST_F(CurveStore, resetProcessWithAutoApplyOffReachesTheImageOnlyAtApply)
{
    const auto dialog = this->dialog();
    // Automatic applying starts switched on, so a single toggle turns it off.
    route("toggleAutoApplyFlexoCurve()");
    ASSERT_FALSE(dialog->mAutoApply);
    // "C" gets a curve of its own first, so that finding it empty afterwards shows that the reset
    // covers the channels and not just "All".
    proof(11).printProcess.curves["C"] = test::curveText({{0, 0}, {50, 80}, {100, 100}});
    views[0]->curves.clear();

    route("linearizeFlexoCurve()");
    PrintProcess& process = proof(11).printProcess;
    EXPECT_EQ(process.curves["All"], curvePointsToText(defaultCurvePoints()));
    EXPECT_EQ(process.curves["C"], "");
    // The dialog's arrays are replaced too, from the three loaded points to the eighteen default
    // ones, although nothing has been rendered yet.
    EXPECT_EQ(dialog->mValues.size(), 18u);
    EXPECT_TRUE(views[0]->curves.empty()) << "not rendered yet";
    EXPECT_TRUE(dialog->mPendingRender);

    route("applyFlexoCurve()");
    EXPECT_FALSE(views[0]->curves.empty());
    EXPECT_FALSE(dialog->mPendingRender);
}

TEST_F(CurveStore, reloadingEmptiesKeysThatEqualTheirParent)
{
    // These edits go to the stored process in the preferences; the image's own curves are emptied
    // below, so what comes back has to come from there.
    prefs().findPrintProcess("Demo")->curves["C"] = test::curveText(bent);
    prefs().findPrintProcess("Demo")->curves["K"] = test::curveText({{0, 0}, {50, 60}, {100, 100}});
    PrintProcess& process = proof(11).printProcess;
    process.curves.clear();
    // "*" reloads every key. "C" has the same text as "All" and comes back empty, while "K"
    // differs at 50 percent and is kept.
    editor().reloadProcessCurves(process, "*");
    EXPECT_EQ(process.curves["All"], test::curveText(bent));
    EXPECT_EQ(process.curves["C"], "") << "same text as All";
    EXPECT_EQ(process.curves["K"], test::curveText({{0, 0}, {50, 60}, {100, 100}}));

    // One key: a spot without a curve under an empty "Spots" gets the image's
    // own "All" as it is now.
    process.curves["All"] = test::curveText({{0, 0}, {100, 90}});
    editor().reloadProcessCurves(process, "PANTONE 185 C");
    EXPECT_EQ(process.curves["PANTONE 185 C"], test::curveText({{0, 0}, {100, 90}}));
}

TEST_F(CurveStore, resettingAChannelFollowsItsParentAndGreysIt)
{
    const auto dialog = this->dialog();
    route("flexoEditorChannelsSelectionChanged(C)");
    ASSERT_EQ(dialog->mChannelName, "C");
    // "C" still shows the inherited curve, whose middle value is 40. Changing it to 70 makes it
    // differ from "All", so it is stored as the channel's own.
    dialog->mValues[1] = 70;
    dialog->applyChanges(true);
    ASSERT_NE(proof(11).printProcess.curves["C"], "");

    route("flexoResetChannelPressed(C)");
    EXPECT_EQ(proof(11).printProcess.curves["C"], "");
    // The values are back to 5, 40 and 100, read from "All", while the selection stays on "C".
    EXPECT_EQ(dialog->mValues, ys(bent)) << "the editor shows the inherited curve";
    EXPECT_EQ(dialog->mChannelName, "C");
    const auto list = dialog->channelList();
    for (const auto& row : list->mRows) {
        if (row->getData() == "C") {
            // The grey text marks a channel that follows its parent, so the list must be
            // recoloured by the reset as well.
            EXPECT_FLOAT_EQ(row->mTextField->mColor.red, 0.6f);
        }
    }
}

TEST_F(CurveStore, spotChannelsFollowSpotsThenAll)
{
    PrintProcess& process = proof(11).printProcess;
    // Replaces the whole set, so neither "Spots" nor the spot channel has a curve and "All" is the
    // last one left to follow.
    process.curves = {{"All", test::curveText({{0, 0}, {100, 50}})}};
    const auto entries = processTransferCurves(*image, process);
    ASSERT_EQ(entries.size(), 5u);
    // Entries come in the image's channel order, so index 4 is the spot colour. It has no primary
    // number and is addressed through extra instead.
    EXPECT_EQ(entries[4].primary, -1);
    EXPECT_EQ(entries[4].extra, 5);
    EXPECT_NEAR(entries[4].curve[255], entries[0].curve[255], 1e-4) << "spot follows All while Spots is empty";

    process.curves["Spots"] = test::curveText({{0, 0}, {100, 100}});
    const auto withSpots = processTransferCurves(*image, process);
    // Position 200 of 255 is about 78 percent. "Spots" gives it back as roughly 200 and "All"
    // halves it to roughly 100, so a margin of 50 separates the two clearly.
    EXPECT_GT(withSpots[4].curve[200], withSpots[0].curve[200] + 50);
    EXPECT_EQ(withSpots[0].primary, 1);

    // A process without curves gives every channel the identity back.
    process.curves.clear();
    // Entries are returned even without curves, one for each channel with input equal to output,
    // so 255 stays 255.
    const auto none = processTransferCurves(*image, process);
    ASSERT_EQ(none.size(), 5u);
    EXPECT_FLOAT_EQ(none[2].curve[255], 255.0f);
}

} // namespace
} // namespace orvane
