// The viewer's list actions act on the viewer's own lists. A floating
// widget (on the main loop) has a list of the same group and name and was
// the last to use it; the viewer's actions then come through the viewer's
// router on the viewer thread, first with the widget still open, then after
// it has closed.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Folders.h"
#include "markup/ListActions.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerPrefs.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/text/TextField.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"

#include "markup/WriterTestSupport.h"
#include "ui/OwnerCheckSupport.h"

namespace orvane {
namespace {

/// A view's master on the instance with the group "marks" holding the colour
/// list "inks" (with its search field), as the list writer builds them.
struct ListedView {
    ListedView(const ViewerInstancePtr& instance, const std::string& name)
    {
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, name, 0));
        const auto layer = master->createUIObjectsLayer(0);
        layer->CreateGroup(test::colourListGroupDocument("marks", "inks", {"Cyan", "Magenta", "Gold"}), true, nullptr,
                           nullptr);
        const auto built = layer->getGroup("marks");
        list = built ? std::dynamic_pointer_cast<qvlUIObjectListView>(built->getObject("inks")) : nullptr;
        if (list) list->updateList();
    }
    std::string tag(int row) const { return list->getItem(row)->getColorTag(); }
    void typeSearch(const std::string& text) const
    {
        if (const auto field = list->scrollingBox()->getObjectById("defaultListSearchText")) field->setText(text);
    }

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<qvlUIObjectListView> list;
};

class ViewerListActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        setViewerResourcesFolder("/res");
        std::filesystem::remove(uiActions::sortedListsFilePath());
        getColorSortMap().clear();
        viewer = makeSharedViewer(instance);
        ASSERT_TRUE(viewer);
        // The instance's viewer with a proof's record, which the session's
        // calls reach, as a start wires them: the thread that takes the
        // viewer's master takes the record whose sort map the lists keep.
        instanceViewer.emplace(instance, viewer);
        viewer->setParameters(std::make_shared<ViewerParameters>());
        viewerLists = std::make_unique<ListedView>(instance, "viewerLayoutContainer");
        widgetLists = std::make_unique<ListedView>(instance, "colorsList");
        ASSERT_TRUE(viewerLists->list && widgetLists->list);
        viewer->layerMaster = viewerLists->master;
        viewer->publishLayerMaster();
    }
    void TearDown() override
    {
        setCurrentLayerMaster(nullptr);
        getColorSortMap().clear();
        std::filesystem::remove(uiActions::sortedListsFilePath());
        instanceViewer.reset();
    }

    /// The widget's own list work, on the main loop, as its action handler does it.
    void widgetUsesItsList()
    {
        setCurrentLayerMaster(widgetLists->master);
        EXPECT_TRUE(uiActions().performAction("listItemImageClicked", {"marks", "inks", "0"}));
    }

    /// The action routed as the viewer's master delivers it, on the viewer thread.
    void routeOnTheViewerThread(const std::string& action)
    {
        std::thread drawing([&] {
            viewerLists->master->takeUIThread();
            viewerActionRouter(viewer, action, 0, 0);
            viewerLists->master->giveUIThreadBack();
        });
        drawing.join();
    }

    ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    std::shared_ptr<qvlViewer> viewer;
    std::optional<test::InstanceViewer> instanceViewer;
    std::unique_ptr<ListedView> viewerLists, widgetLists;
};

struct Row {
    const char* what;
    /// The viewer's action in each round (0: the widget open, 1: closed).
    std::function<std::string(int round)> action;
    /// What the action changes, read from a list.
    std::function<std::string(const ListedView&)> state;
    std::function<std::string(int round)> expected;
    std::function<void(ListedView&, int round)> before = [](ListedView&, int) {};
    /// False where the state is the server's, not one list's.
    bool ofTheList = true;
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"a colour mark picked for the selected row",
         [](int round) { return round ? "listItemColorPicked(marks,inks,0,0,255)" : "listItemColorPicked(marks,inks,255,0,0)"; },
         [](const ListedView& v) { return v.tag(1); }, [](int round) { return round ? "Blue" : "Red"; },
         [](ListedView& v, int) {
             v.list->deselectAll();
             v.list->getItem(1)->setSelected(true);
         }},
        {"the colour marker opened on a row",
         [](int round) { return "listItemImageClicked(marks,inks," + std::to_string(round + 1) + ")"; },
         [](const ListedView& v) { return std::to_string(v.list->markerRow()); },
         [](int round) { return std::to_string(round + 1); }},
        {"the mark strip's filter",
         [](int round) { return round ? "imageClickedFromImageStrip(marks,inks,Red)" : "imageClickedFromImageStrip(marks,inks,Alpha)"; },
         [](const ListedView& v) { return v.list->mSortMode; }, [](int round) { return round ? "Red" : "Alpha"; }},
        {"the search row's text",
         [](int) { return "searchFilterList(defaultListSearch,marks,inks)"; },
         [](const ListedView& v) { return v.list->mSearchText; }, [](int round) { return round ? "mag" : "gol"; },
         [](ListedView& v, int round) { v.typeSearch(round ? "mag" : "gol"); }},
        {"the saved marks uploaded to the server",
         [](int) { return "uploadSortedList(marks,inks)"; },
         [](const ListedView&) {
             const SortedListsMap& server = getColorSortMap();
             const auto it = server.find("inks");
             return it == server.end() ? std::string("<not sent>") : it->second;
         },
         [](int round) { return encodeListEntry({"Cyan"}, {round ? "Blue" : "Red"}); },
         [](ListedView&, int round) {
             getColorSortMap().clear();
             uiActions().writeSortedListsFile("inks", {"Cyan"}, {round ? "Blue" : "Red"});
         },
         false},
    };
    return table;
}

TEST_F(ViewerListActions, eachActsOnTheViewersOwnListWhileAWidgetsWasTheLastUsed)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "the widget has closed" : "the widget is open");
        if (round == 1) {
            instance->removeImageView(widgetLists->view);
            widgetLists.reset();
        }
        for (const Row& row : rows()) {
            SCOPED_TRACE(row.what);
            if (widgetLists) {
                widgetUsesItsList();
                row.before(*widgetLists, round);
            }
            row.before(*viewerLists, round);
            const std::string widgetBefore = widgetLists ? row.state(*widgetLists) : std::string();
            routeOnTheViewerThread(row.action(round));
            EXPECT_EQ(row.state(*viewerLists), row.expected(round)) << "the viewer's list";
            if (widgetLists && row.ofTheList) {
                EXPECT_EQ(row.state(*widgetLists), widgetBefore) << "the widget's list is left alone";
            }
        }
    }
}

// The widget's list work goes on while the viewer's actions run: each thread
// acts on its own view's list.
TEST_F(ViewerListActions, aWidgetsListWorkAtTheSameTimeStaysOnTheWidgetsList)
{
    std::thread drawing([&] {
        viewerLists->master->takeUIThread();
        for (int i = 0; i < 50; ++i)
            viewerActionRouter(viewer, "listItemImageClicked(marks,inks," + std::to_string(i % 3) + ")", 0, 0);
        viewerLists->master->giveUIThreadBack();
    });
    for (int i = 0; i < 50; ++i) {
        setCurrentLayerMaster(widgetLists->master);
        uiActions().performAction("imageClickedFromImageStrip", {"marks", "inks", "Alpha"});
    }
    drawing.join();
    EXPECT_EQ(viewerLists->list->markerRow(), 49 % 3);
    EXPECT_EQ(viewerLists->list->mSortMode, "grey") << "the widget's filter stayed on the widget's list";
    EXPECT_EQ(widgetLists->list->mSortMode, "Alpha");
    EXPECT_EQ(widgetLists->list->markerRow(), -1);
}

} // namespace
} // namespace orvane
