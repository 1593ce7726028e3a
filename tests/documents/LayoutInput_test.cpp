// The images layout's mouse, keys and selection, its linked views and the
// drop of a dragged thumbnail.

#include <algorithm>

#include <gtest/gtest.h>

#include "DrawingFakes.h"
#include "LayoutFakes.h"
#include "markup/UIObjectsLayer.h"
#include "ui/UiStartup.h"
#include "ui/layers/Factories.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/ViewerConfig.h"

namespace orvane {
namespace {

// Answers the layout's questions from plain fields, so a test changes linking, the current panel
// or the 3D view by assigning to them, even between two events.
class InputLayout : public test::TestLayout {
public:
    viewerConfig config;
    std::string panel = "channels";
    // The layout-wide half of the 3D state; the linking test also sets fxOn and an objectView on
    // the image itself.
    bool fx = false;

    const viewerConfig* getViewerConfig() override { return &config; }
    bool linkingOn() override { return config.imagesSynchEnabled; }
    void closeLayoutSelection() override { calls.push_back("closeLayoutSelection"); }
    void refreshNotesPanel() override { calls.push_back("refreshNotesPanel"); }
    void togglePanel(const std::string& name, bool open) override
    {
        calls.push_back("togglePanel " + name + (open ? " 1" : " 0"));
    }
    std::string currentPanelName() override { return panel; }
    bool fxViewOn() override { return fx; }
    void buildImageContextMenu(const std::shared_ptr<qvlImg>&, int, int) override { calls.push_back("buildImageContextMenu"); }
    void resetChannelSelections() override { calls.push_back("resetChannelSelections"); }
    void selectImageById(const std::string& id) override
    {
        // Walks a snapshot, so a selection that changes the list cannot upset the loop. An unknown
        // id selects nothing.
        for (const auto& image : imagesSnapshot())
            if (image && image->idText == id) selectImage(image);
    }
    // Counts exact matches, for tests where a second identical call matters and called() would not
    // show it.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

/// A UI-objects layer that takes every event.
class TakingLayer : public qvlUIObjectsLayer {
public:
    using qvlUIObjectsLayer::qvlUIObjectsLayer;
    // Returning true reports the event as taken, which is what should keep it from the images
    // below.
    bool mouseMoved(const qvlViewPoint&) override { return true; }
    bool mouseButton(bool, const qvlViewPoint&) override { return true; }
    bool rightMouseDown(bool, const qvlViewPoint&) override { return true; }
};

/// A view that moves its centre when panned.
class PanningView : public test::DrawingView {
public:
    void pan(double dx, double dy) override
    {
        // The base class records the pan in pans; the centre is moved here so that linked views
        // have a changed position to follow. pan(30, 0) takes the centre 30 to the left, whatever
        // the zoom.
        DrawingView::pan(dx, dy);
        centerX -= dx;
        centerY += dy;
    }
};

class LayoutInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        layout->layoutArea = {0, 0, 200, 600};
        layout->buildLayoutContainer();
        // The lines below use the master, so a missing one ends the set-up here, and GoogleTest
        // then skips the test body.
        ASSERT_TRUE(layout->layerMaster);
        layout->layerMaster->setLayerRect(layout->layoutArea);
        // Set by hand, because these tests send events without rendering a frame first.
        layout->getViewport()->windowRect = layout->layoutArea;
        // Actions are queued only for a master that has a receiver (the viewer).
        layout->layerMaster->setActionCallback(std::static_pointer_cast<LayoutDownloads>(layout),
                                               [](const std::shared_ptr<void>&, const char*, int, int) {});
    }
    void TearDown() override
    {
        // Images are detached while the layout and the views' sources still exist, as the
        // fixture's members are destroyed after this.
        for (const auto& image : layout->imagesSnapshot())
            if (image) image->detach();
        // The factories are global, so they are emptied to keep one test's layers out of the next.
        setToolkitFactories({});
    }
    /// An image set up in cell `column` of one row (200 px a cell), bound to its master.
    std::shared_ptr<qvlImg> add(int column)
    {
        auto image = makeSharedImg(layout);
        auto view = std::make_shared<PanningView>();
        // The view is given a reference, so the fixture owns the provider. Each sits behind its
        // own pointer and keeps its address when the list grows.
        view->holdImage(*sources.emplace_back(std::make_unique<test::PatternProvider>(400, 400, 64, 1)));
        views.push_back(view);
        image->imageView = view;
        // Column 1 gets id 11, which is the number to expect in the queued selection action.
        image->setProofImageId(10 + column);
        image->windowHandle = 1;
        image->row = 0;
        image->column = column;
        image->cellIndex = column;
        // Starts the image in the state that the loopback test waits for, so no frames are needed
        // to set it up.
        image->setupState = 14;
        {
            // The braces end the lock right after the insertion, before the image's own methods
            // are called.
            LayoutDownloads::PositionsGuard lock(*layout);
            layout->images.push_back(image);
        }
        image->enableOverdraw();
        // The order is top, left, bottom, right: column 1 covers x 200 to 400 over the full height
        // of 200.
        image->setImageRect(0, 200.0 * column, 200, 200.0 * (column + 1));
        return image;
    }
    std::vector<std::string> actions() { return layout->layerMaster->delayedActions(); }
    void runActions()
    {
        // The loop runs over a returned copy, so a selection may queue further actions without
        // disturbing it. Those are then dropped by the clear below, as are actions with another
        // prefix.
        for (const auto& action : actions()) {
            const std::string prefix = "selectImgById(";
            // For "selectImgById(11)" the prefix takes 14 of 17 characters; 17 - 14 - 1 leaves the
            // 2 characters "11" without the closing bracket.
            if (action.rfind(prefix, 0) == 0)
                layout->selectImageById(action.substr(prefix.size(), action.size() - prefix.size() - 1));
        }
        layout->layerMaster->clearDelayedActions();
    }

    std::shared_ptr<InputLayout> layout = std::make_shared<InputLayout>();
    std::vector<std::unique_ptr<test::PatternProvider>> sources;
    std::vector<std::shared_ptr<PanningView>> views;
};

TEST_F(LayoutInput, aClickOnAUIObjectNeverReachesTheImages)
{
    ToolkitFactories factories;
    factories.uiObjectsLayer = [](const std::shared_ptr<qvlLayerMaster>& master) {
        return std::make_shared<TakingLayer>(master);
    };
    // Must be set before the layer is created. It is emptied straight afterwards, so just this one
    // layer is a TakingLayer.
    setToolkitFactories(factories);
    layout->layerMaster->createUIObjectsLayer(1);
    setToolkitFactories({});
    const auto first = add(0);
    layout->selectImage(first);
    layout->calls.clear();
    layout->getViewport()->rect = layout->layoutArea; // as a frame leaves it
    // The point lies inside the selected image's cell, so the press and the move after it could
    // start a drag if the layer let them through.
    layout->onMouseEvent(0, 50, 50, 0, 0);
    layout->onMouseEvent(2, 60, 60, 0, 0);
    EXPECT_FALSE(first->dragging);
    EXPECT_TRUE(views[0]->pans.empty());
    EXPECT_FALSE(layout->called("closeLayoutSelection"));
}

TEST_F(LayoutInput, aPressNoObjectTakesClosesTheSelectionAndSelectsOnTheNextPass)
{
    const auto first = add(0), second = add(1);
    layout->selectImage(first);
    layout->calls.clear();
    // x 250 falls in the second cell. Types 0 and 4 both count as presses, hence the two calls
    // expected of each hook.
    for (int type : {0, 4}) layout->onMouseEvent(type, 250, 50, 0, 0);
    EXPECT_EQ(layout->count("closeLayoutSelection"), 2);
    EXPECT_EQ(layout->count("refreshNotesPanel"), 2);
    layout->onMouseEvent(2, 250, 50, 0, 0);
    EXPECT_EQ(layout->count("closeLayoutSelection"), 2) << "a move is no press";

    EXPECT_EQ(layout->getSelected(), first) << "not before the idle pass";
    // Two presses were sent, so the test looks at the front of the queue and does not fix its
    // length.
    EXPECT_EQ(actions().front(), "selectImgById(11)");
    runActions();
    EXPECT_EQ(layout->getSelected(), second);
}

TEST_F(LayoutInput, selectingTheSelectedImageDoesNotReopenThePanel)
{
    const auto first = add(0);
    add(1);
    // Drops what adding the images recorded, so the counts below start from zero.
    layout->calls.clear();
    layout->selectImage(first);
    EXPECT_EQ(layout->count("togglePanel channels 1"), 1);
    EXPECT_EQ(layout->count("resetChannelSelections"), 1);
    layout->selectImage(first);
    // Still 1 after the second call: the total is unchanged, so selecting the same image again
    // added nothing.
    EXPECT_EQ(layout->count("togglePanel channels 1"), 1);
    EXPECT_EQ(layout->count("resetChannelSelections"), 1);
}

TEST_F(LayoutInput, withLinkingOnPanningOneImageMovesTheOthers)
{
    layout->config.imagesSynchEnabled = true;
    const auto first = add(0), second = add(1), third = add(2);
    // The zooms differ from the first view's 2.0, so the check below shows that the zoom is
    // carried over along with the centre.
    views[1]->zoom = views[2]->zoom = 0.5f;
    views[0]->zoom = 2.0f;
    layout->selectImage(first);
    layout->onMouseEvent(0, 100, 100, 0, 0);
    layout->onMouseEvent(2, 110, 90, 0, 0);
    layout->onMouseEvent(1, 110, 90, 0, 0);
    // Press, move and release give a single pan, which comes from the move.
    ASSERT_EQ(views[0]->pans.size(), 1u);
    for (int i : {1, 2}) {
        // Equal centres are right here because the sources are all 400 x 400; images of different
        // sizes would need scaling.
        EXPECT_DOUBLE_EQ(views[i]->centerX, views[0]->centerX) << i;
        EXPECT_DOUBLE_EQ(views[i]->centerY, views[0]->centerY) << i;
        EXPECT_FLOAT_EQ(views[i]->zoom, 2.0f) << i;
    }

    // An image in its 3D view keeps its own.
    layout->fx = true;
    third->fxOn = true;
    third->objectView = std::make_shared<test::ObjectViewStub>();
    // Read after the first drag, which had already moved this view, so the comparison covers the
    // second drag alone.
    const double kept = views[2]->centerX;
    layout->onMouseEvent(0, 100, 100, 0, 0);
    layout->onMouseEvent(2, 130, 100, 0, 0);
    EXPECT_DOUBLE_EQ(views[1]->centerX, views[0]->centerX);
    EXPECT_DOUBLE_EQ(views[2]->centerX, kept);
    // Has no effect at run time; it counts as a use of the variable, which is otherwise only
    // named.
    static_cast<void>(second);
}

TEST_F(LayoutInput, theLinkedViewStateNeedsLinkingAndTwoImages)
{
    const auto first = add(0);
    layout->selectImage(first);
    layout->config.imagesSynchEnabled = true;
    EXPECT_FALSE(layout->getLinkedViewState().valid) << "one image";
    // A scale of -1 accompanies the invalid state.
    EXPECT_FLOAT_EQ(layout->getLinkedViewState().scale, -1.0f);
    add(1);
    views[0]->zoom = 0.5f; // 400 x 400 in 200 x 200: fitted
    // Away from the image's middle at 200, so the 120 found below must come from this view and not
    // from a default.
    views[0]->centerX = 120;
    const auto state = layout->getLinkedViewState();
    EXPECT_TRUE(state.valid);
    EXPECT_TRUE(state.fitted);
    EXPECT_FLOAT_EQ(state.centerX, 120);
    EXPECT_EQ(state.referenceWidth, 400);
    // Both images are still there, so the state turns invalid through the linking switch alone.
    layout->config.imagesSynchEnabled = false;
    EXPECT_FALSE(layout->getLinkedViewState().valid);
}

TEST_F(LayoutInput, committingADropOpensTheURLInTheTargetsCellAndSelectsIt)
{
    // Without a marked image the call returns null, even with a usable URL.
    EXPECT_FALSE(layout->commitDropTarget("Images/9.tiles", 3)) << "no target";
    const auto first = add(0), second = add(1);
    layout->selectImage(first);
    second->dropTarget = true;
    const auto opened = layout->commitDropTarget("Images/9.tiles", 3);
    ASSERT_TRUE(opened);
    // The drop puts a new image object into cell 1 instead of reloading the old one, which leaves
    // the layout. Code holding the old pointer has to fetch the new one.
    EXPECT_NE(opened, second);
    EXPECT_FALSE(second->dropTarget);
    EXPECT_EQ(opened->cellIndex, 1);
    EXPECT_EQ(opened->proofIndex, 3);
    EXPECT_EQ(layout->getSelected(), opened);
    EXPECT_FALSE(layout->containsImage(second));
}

} // namespace
} // namespace orvane
