// The sign-offs panel drawn for real on Mesa's software rasteriser and read
// back: opened from the header's status tab, it keeps the header and every
// panel's tab (the tab once took the whole column away), lists the current
// image's sign-offs with their decisions in their colours, and its
// information tab leads out of it again.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "ViewerObjectSupport.h"
#include "panels/InfoPanel.h"
#include "panels/SignoffsPanel.h"
#include "session/ProofImage.h"
#include "ui/renders/BoxRenders.h"
#include "viewer/ActionRouter.h"

namespace orvane {
namespace {

// Opens the sign-offs panel through the action router, draws it into an off-screen target of this
// size and checks objects, field texts and pixels. The fixture registers the information and
// sign-offs features and gives the current image three sign-offs: one valid, one withdrawn and one
// deleted. Pixels can be read only after draw(). A click merely collects the actions it posted,
// and the test has to route them itself before the viewer changes panel.
constexpr int kW = 800, kH = 600;

// Sets only what all sign-offs share; names and the void and deleted flags are left to the caller.
// The unique_ptr is later moved into the image's list, which then owns the sign-off.
std::unique_ptr<qvlProofSignoff> signoff(int id, const std::string& markup)
{
    auto made = std::make_unique<qvlProofSignoff>();
    made->NoteID = id;
    made->markupXML = markup;
    made->modDate = "2026-12-03T09:30:00Z";
    return made;
}

struct SignoffsPanelDrawing : testing::Test, test::ViewerFixture {
    // The target is cleared to black, so places where nothing was drawn cannot count as light
    // pixels.
    SignoffsPanelDrawing() : target(kW, kH, {0, 0, 0, 1}) {}
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no pixel is read without a
        // context.
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running on a display of its own?";
        // The real resources are needed because the tests look for the tabs' pictures in the drawn
        // pixels.
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        viewer->config.panelLocked = true;
        // Starts on the information panel, so that selecting the sign-offs is a visible change.
        viewer->config.panelSelected = "infos";
        viewer->proofParameters()->permissions.CanEditSourceProfile = true;
        // Registered as well because the last step of the first test leaves for this panel.
        const auto info = std::make_shared<InfoPanelFeature>(viewer);
        viewer->addFeaturePart(
            {std::make_shared<InfoPanelFeaturesPort>(info), std::make_shared<InfoPanelPanelsPort>(info)});
        feature = std::make_shared<SignoffsPanelFeature>(viewer);
        // This part has no features port, only the panels port.
        viewer->addFeaturePart({nullptr, std::make_shared<SignoffsPanelsPort>(feature)});

        ProofImage& image = addProofImage(101, 3264, 2448);
        image.name = "Cover.tif";
        image.xmlSignoffStatus = "<totalSignoffStatus status='Approved' statusV62='Approved'/>";
        // The comment uses escaped characters, so the text expected in the row, "<ok> & 'signed'",
        // shows that they are decoded exactly once.
        auto approved =
            signoff(5001, "<signoff><comments>Matches the press sheet &lt;ok&gt; &amp; &apos;signed&apos;"
                          "</comments><status signee='ann' name='Approved' color='0x2e9e4f'/></signoff>");
        approved->firstName = "Ann";
        approved->lastName = "O'Neil <QA>";
        approved->Username = "ann";
        // Withdrawn both in the markup and by the flag. Its red differs clearly from the grey
        // expected for its mark, and it has no first or last name, so the signee has to come from
        // elsewhere.
        auto withdrawn = signoff(5002, "<signoff void='true'><status signee='bob' name='Rejected' "
                                       "color='0xd03030'/></signoff>");
        withdrawn->isVoid = true;
        withdrawn->Username = "bob";
        auto deleted =
            signoff(5003, "<signoff><status signee='cy' name='Approved' color='0x2e9e4f'/></signoff>");
        // Apart from the signee its decision equals the approved one, so the flag is what keeps it
        // out of the list.
        deleted->deleted = true;
        // The order of the list gives the rows their numbers: signoff1 is the approved one,
        // signoff2 the withdrawn one.
        image.signoffs.push_back(std::move(approved));
        image.signoffs.push_back(std::move(withdrawn));
        image.signoffs.push_back(std::move(deleted));
        viewer->currentProofImage = &image;
    }
    void draw()
    {
        for (int frame = 0; frame < 3; ++frame) {
            // Each frame begins on a cleared target, so the pixels read afterwards belong to the
            // last frame alone.
            target.clear();
            uiLayer()->draw();
        }
    }
    qvlViewPoint at(double x, double y) const
    {
        return qvlViewPoint(float(x), float(y), false, false, master);
    }
    /// A press and release as a pointer gives them; the actions they posted.
    std::vector<std::string> click(const qvlRect& box)
    {
        const double x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
        // Emptied first, so the result holds the actions of this click only.
        posted.clear();
        uiLayer()->mouseMoved(at(x, y));
        uiLayer()->mouseButton(true, at(x, y));
        uiLayer()->mouseButton(false, at(x, y));
        // The delayed actions have to run before posted is read, or the click would seem to have
        // done nothing.
        for (int pass = 0; pass < 3; ++pass)
            master->runDelayedActions();
        return posted;
    }
    std::array<int, 3> pixel(double x, double y) const
    {
        // Coordinates are cut to whole pixels, and only red, green and blue are kept.
        const auto p = target.pixel(int(x), int(y));
        return {p[0], p[1], p[2]};
    }
    /// Pixels of the box lighter than the header's dark grey: a tab's picture.
    int lightPixels(const qvlRect& box) const
    {
        int light = 0;
        // Right and bottom edges are left out, so boxes that touch share no pixel.
        for (int y = int(box.top); y < int(box.bottom); ++y)
            for (int x = int(box.left); x < int(box.right); ++x) {
                const std::array<int, 3> p = pixel(x, y);
                // Compares the sum of the three channels with 450: 151, 151, 151 counts and 150,
                // 150, 150 does not.
                light += p[0] + p[1] + p[2] > 3 * 150;
            }
        return light;
    }
    std::string fieldText(const std::shared_ptr<qvlUIObject>& row, const std::string& id)
    {
        // A null row, another kind of object or an unknown id all end in the "<no field ...>"
        // text, so a comparison fails with a readable message instead of a crash.
        const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(row);
        const auto field =
            rect ? std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id)) : nullptr;
        return field ? field->getText() : "<no field " + id + ">";
    }

    test::GLTarget target;
    std::shared_ptr<SignoffsPanelFeature> feature;
};

// Follows one visit to the panel: opening it, checking header, rows, marks and summary, then
// leaving by a click on the information tab.
TEST_F(SignoffsPanelDrawing, theStatusTabOpensThePanelWithItsHeaderAndTabsAndItsSignoffs)
{
    viewerActionRouter(viewer, "togglePanel(signoffs)", 0, 0);
    const std::shared_ptr<qvlSignoffsListPanel> panel = feature->getSignoffsPanel();
    ASSERT_TRUE(panel) << "the tab builds the panel";
    EXPECT_EQ(viewer->config.panelSelected, "signoffs");
    ASSERT_TRUE(panel->header);
    EXPECT_FALSE(viewer->findUIGroup("infos"));
    draw();
    (void)target.savePng(test::screenshotPath("signoffs-panel.png"));

    // Every panel's tab is in the header and drawn, the open one framed.
    for (const char* tab : {"infos", "channels", "meas", "notes", "signoffs"}) {
        SCOPED_TRACE(tab);
        const auto button = panel->header->getObject(tab);
        ASSERT_TRUE(button);
        // The header's own grey is below the light limit, so a tab without its picture would stay
        // near 0.
        EXPECT_GT(lightPixels(button->getBounds(true)), 20) << "the tab's picture is drawn";
    }
    const auto frame = panel->header->getObject("signoffsFrame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());

    // Two rows: the deleted sign-off is left out.
    const auto first = panel->getObject("signoff1");
    const auto second = panel->getObject("signoff2");
    ASSERT_TRUE(first && second);
    // Rows are numbered by what is shown, so three sign-offs with one deleted give no third row.
    EXPECT_FALSE(panel->getObject("signoff3"));
    EXPECT_EQ(fieldText(first, "status"), "Approved");
    EXPECT_EQ(fieldText(first, "signee"), "Ann O'Neil <QA>") << "the names stay text";
    EXPECT_EQ(fieldText(first, "comment"), "Matches the press sheet <ok> & 'signed'");
    EXPECT_EQ(fieldText(second, "status"), "Rejected (void)");
    EXPECT_EQ(fieldText(second, "signee"), "bob") << "no names: the decision's signee";
    // This sign-off has no comments element, and its row then has no comment field at all, not an
    // empty one.
    EXPECT_EQ(fieldText(second, "comment"), "<no field comment>");
    const qvlRect a = first->getBounds(true), b = second->getBounds(true);
    EXPECT_GE(b.top, a.bottom) << "the rows do not overlap";
    EXPECT_GE(a.top, panel->header->getRect().bottom) << "below the header";
    // The rows end 10 before the right edge of the view: 800 - 10 = 790.
    EXPECT_EQ(a.right, kW - 10);

    // The marks in the decisions' colours; a withdrawn one grey whatever it says.
    const struct {
        std::shared_ptr<qvlUIObject> row;
        std::array<int, 3> colour;
    } marks[] = {{first, {0x2e, 0x9e, 0x4f}}, {second, {178, 178, 178}}};
    for (const auto& mark : marks) {
        const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(mark.row);
        const auto render = rect ? rect->findRenderById("mark") : nullptr;
        ASSERT_TRUE(render);
        const qvlRect box = render->mGeometry.absoluteRect;
        // Samples the middle of the mark, away from its edges, where the colour may be mixed with
        // the background.
        const std::array<int, 3> seen = pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[std::size_t(c)], mark.colour[std::size_t(c)], 3)
                << mark.row->mId << " channel " << c;
    }
    const auto summary = panel->header->getObject("signoffSummary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(fieldText(summary, "text"), "Sign-off status: Approved");

    // The information tab leads out again.
    const std::vector<std::string> actions = click(panel->header->getObject("infos")->getBounds(true));
    // Searched for rather than compared as a whole, as the click may post other actions too.
    EXPECT_NE(std::find(actions.begin(), actions.end(), "togglePanel(infos)"), actions.end())
        << testing::PrintToString(actions);
    // Nothing has changed panel yet; routing the collected actions does, and the checks below
    // depend on it.
    for (const std::string& action : actions)
        viewerActionRouter(viewer, action, 0, 0);
    EXPECT_EQ(viewer->config.panelSelected, "infos");
    EXPECT_TRUE(viewer->findUIGroup("infos"));
    // Leaving discards the panel, so the feature no longer returns one.
    EXPECT_FALSE(feature->getSignoffsPanel());
}

TEST_F(SignoffsPanelDrawing, anImageWithoutSignoffsSaysSo)
{
    // Both the list and the status are emptied before the panel is opened, because it is built
    // from the image as it is at that moment.
    viewer->currentProofImage->signoffs.clear();
    viewer->currentProofImage->xmlSignoffStatus.clear();
    viewerActionRouter(viewer, "togglePanel(signoffs)", 0, 0);
    const std::shared_ptr<qvlSignoffsListPanel> panel = feature->getSignoffsPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->getObject("signoff1"));
    const auto none = panel->getObject("noSignoffs");
    // A single text object stands in place of the rows.
    ASSERT_TRUE(none);
    EXPECT_EQ(fieldText(none, "text"), "No sign-offs on this image");
    // With an empty status the header says None.
    EXPECT_EQ(fieldText(panel->header->getObject("signoffSummary"), "text"), "Sign-off status: None");
    draw();
    // The way to the information panel must be drawn even when there is nothing to list.
    EXPECT_GT(lightPixels(panel->header->getObject("infos")->getBounds(true)), 20);
}

} // namespace
} // namespace orvane
