// Written documents read back by the objects layer: ids, kinds, alignment
// flags, box attributes, arrangement and what each kind is handed; the
// pop-up menu group; the list actions on a list the reader built.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "session/ServerPrefs.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using Names = std::vector<std::string>;

// Writes documents with uiBuilder, writeContextMenu or colourListGroupDocument, has the fixture's
// layer build groups from them, and checks the built objects against the values written. Written
// markup is also read directly, where base64 content has to be decoded before it can be queried.
// ListActionsOnAGroup goes on from there: it builds a list once per test and drives it through
// uiActions by group and list name. The tests share process-wide state, namely the id counters,
// the sorted-lists file, the current layer master and the colour sort map, so each must leave it
// as it found it.
class WriterRoundTrip : public orvane::test::WriterTest {
protected:
    void SetUp() override
    {
        // The base comes first: it puts the id counters back to 0, and the menu test relies on
        // that for strip1 and strip2.
        WriterTest::SetUp();
        // Removed before the test as well as after it, because a run that broke off may have left
        // a file behind. The result is ignored, since having no file is the normal case.
        std::remove(uiActions::sortedListsFilePath().c_str());
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the global master is cleared while
        // view still exists and cannot outlast it.
        setCurrentLayerMaster(nullptr);
        std::remove(uiActions::sortedListsFilePath().c_str());
        WriterTest::TearDown();
    }
    test::LayerFixture view{800, 600, {"spacer"}};
};

// Keeps the order of children(), so a comparison with a Names list checks the order of the objects
// as well as their ids.
Names childIds(const std::shared_ptr<qvlUIGroup>& group)
{
    Names ids;
    for (const auto& child : group->children())
        ids.push_back(child->mId);
    return ids;
}

// One group with a button, a spacer and a combo box is checked in three stages: the group and its
// children, the markup handed to each kind, and the positions after arranging.
TEST_F(WriterRoundTrip, aWrittenGroupBuildsWithItsIdsKindsAndBoxes)
{
    uiBuilder builder;
    uiGroupParams group;
    group.id = "toolbar";
    group.box.height = "40";
    group.box.width = "300";
    group.box.align = "relative";
    // The gap between neighbours; the arrangement check at the end counts on this 4.
    group.box.spacing = 4;
    group.box.visible = true;
    builder.writeGroup(group);
    // The image is 48 wide and the box written for it 50, which both the width check and the
    // arrangement check below use.
    builder.addImageButton(true, "fit", "", "", "", "fit()", "", "Fit", false, "0", "0", 48, 28, true, false,
                           "", "", 0, 0, 12, "", false, false, 0.4f);
    builder.addSpacer("50", "100%", false);
    uiComboBoxParams combo;
    combo.id = "units";
    combo.width = "70";
    // Labels and data run in parallel: row 1 shows "inch" and carries "1".
    combo.labels = {"mm", "inch"};
    combo.data = {"0", "1"};
    builder.addComboBox(combo);
    builder.finish();

    const auto built = view.layer->CreateGroup(builder.documentText(), true, nullptr, nullptr);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->getName(), "toolbar");
    EXPECT_EQ(view.layer->getGroup("toolbar"), built);
    const Names ids = childIds(built);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], "fit");
    // addSpacer is given no id, so the spacer gets a generated one. Only its prefix is compared;
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(ids[1].rfind("object", 0), 0u);
    EXPECT_EQ(ids[2], "units");
    EXPECT_EQ(Markup(built->mMarkupText).at("//HBox", "height"), "40");
    EXPECT_EQ(Markup(built->mMarkupText).at("//HBox", "slightlyTransparentBackground"), "true");
    EXPECT_EQ(built->children()[0]->mKind, "button");
    EXPECT_EQ(built->children()[2]->mKind, "comboBox");
    for (const auto& child : built->children()) {
        EXPECT_TRUE(child->mInArrangement) << child->mId;
        EXPECT_FALSE(child->mNeedsAutomaticHorizontalAlignment) << child->mId;
    }

    // Each kind is handed the objectXml the writer encoded; buttons are the
    // toolkit's own and read it.
    const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(built->getObject("fit"));
    ASSERT_TRUE(button);
    EXPECT_EQ(Markup(button->mMarkupText).at("/objectXml/HBox", "width"), "50");
    EXPECT_EQ(Markup(button->mMarkupText).at("/objectXml/HBox", "onClick"), "fit()");
    EXPECT_EQ(button->mOnClick, "fit()");
    const auto units = std::dynamic_pointer_cast<qvlUIObjectComboBox>(built->getObject("units"));
    ASSERT_TRUE(units);
    // No text was set on the combo box, so its field shows the first label.
    EXPECT_EQ(Markup(units->mMarkupText).at("/objectXml/textField", "text"), "mm");
    // The rows are brought up to date from the markup before getItem asks for them.
    units->updateList();
    ASSERT_TRUE(units->getItem(1));
    EXPECT_EQ(units->getItem(1)->getText(), "inch");
    EXPECT_EQ(units->getItem(1)->getData(), "1");

    // The row: a relative box puts the children one after another with its spacing.
    built->arrangeChildren();
    // Bounds are read only after arrangeChildren. With the button's left edge at 0 the spacer
    // starts at 50 + 4 = 54.
    const qvlRect fit = button->getBounds(true), spacer = built->children()[1]->getBounds(true);
    EXPECT_DOUBLE_EQ(spacer.left - fit.left, 50 + 4) << "the button box is its image plus two";
}

// One awkward string goes in as group name, label and data, and has to come back unchanged at each
// level: the built row, the combo box's field and the row's own encoded document.
TEST_F(WriterRoundTrip, serverNamesBuildAsTheirText)
{
    // Holds both kinds of quote, angle brackets and an ampersand. Written without escaping, it
    // would end its attribute early and add an onClick to the element.
    const std::string hostile = "Client's <gold> & \"silver\"' onClick='exitViewer()";
    uiBuilder builder;
    uiGroupParams group;
    group.id = "widgets";
    builder.writeGroup(group);
    uiComboBoxParams combo;
    combo.id = "spots";
    combo.groupName = hostile;
    combo.labels = {hostile};
    combo.data = {hostile};
    builder.addComboBox(combo);
    builder.finish();
    const auto built = view.layer->CreateGroup(builder.documentText(), true, nullptr, nullptr);
    ASSERT_TRUE(built);
    const auto spots = std::dynamic_pointer_cast<qvlUIObjectComboBox>(built->getObject("spots"));
    ASSERT_TRUE(spots);
    spots->updateList();
    ASSERT_EQ(spots->mShownRows.size(), 1u) << "one row";
    EXPECT_EQ(spots->getItem(0)->getText(), hostile);
    EXPECT_EQ(spots->getItem(0)->getData(), hostile);
    EXPECT_TRUE(spots->getItem(0)->mOnClick.empty());
    EXPECT_EQ(spots->getText(true), hostile);
    const Markup handed(spots->mMarkupText);
    ASSERT_TRUE(handed.parsed());
    EXPECT_EQ(handed.at("/objectXml/textField", "text"), hostile);
    EXPECT_EQ(handed.at("/objectXml/textField", "onClick"), "<none>");
    // A row is a base64 document inside the combo box's markup, so it needs decoding and a parse
    // of its own.
    const Markup row(base64Decode(handed.at("//listItem64", "content")));
    EXPECT_EQ(row.at("//textField", "text"), hostile);
    EXPECT_EQ(row.at("//HBox", "data"), hostile);
    EXPECT_EQ(row.at("//HBox", "onClick"), "<none>");
}

// The menu is first written and examined as text, then built twice through the layer to see that a
// second one with the same id takes the place of the first.
TEST_F(WriterRoundTrip, popUpMenusReplaceTheOpenOne)
{
    contextMenuParams menu;
    menu.id = "imageContextMenu";
    menu.box.width = "270";
    menu.items = {contextMenuItem("fitItem", "Fit", "zoomFit()", true, false),
                  contextMenuItem("closeItem", "Close", "close()", true, false),
                  contextMenuItem("cloneItem", "Clone", "", false, false)};

    // This call already uses up strip1, which is why the menu built further down starts with
    // strip2.
    const std::string text = writeContextMenu(menu);
    const Markup doc(text);
    EXPECT_EQ(Markup(base64Decode(doc.at("/root/groupBox", "content"))).at("//HBox", "height"), "81");
    EXPECT_EQ(Markup(base64Decode(doc.at("/root/groupBox", "content")))
                  .at("//HBox", "returnTrueIfContainsMouseOnMoveEvent"),
              "true");
    EXPECT_EQ(doc.all("/root/object64", "id"), (Names{"strip1", "fitItem", "closeItem", "cloneItem"}));
    // XPath counts from 1: object64[1] is the strip, and position() > 1 leaves the three item
    // rows.
    const Markup strip(base64Decode(doc.at("/root/object64[1]", "content")));
    EXPECT_EQ(strip.at("//HBox", "color"), getThemeColor(3));
    EXPECT_EQ(strip.at("//HBox", "shadowSize"), "12");
    Names rowsY, separators;
    for (const std::string& content : doc.all("/root/object64[position() > 1]", "content")) {
        const Markup row(base64Decode(content));
        rowsY.push_back(row.at("/objectXml/HBox", "y"));
        separators.push_back(std::to_string(row.count("//listItemSeparation")));
    }
    // Rows start at 1 and are 26 apart: 1, 1 + 26 = 27, 27 + 26 = 53.
    EXPECT_EQ(rowsY, (Names{"1", "27", "53"}));
    EXPECT_EQ(separators, (Names{"1", "1", "0"})) << "only the last row has no separation";
    EXPECT_EQ(doc.all("/root/object64[position() > 1]", "needsAutomaticHorizontalAlignment"), Names(3, "1"));

    ASSERT_TRUE(view.layer->createWidgetGroup(menu));
    const auto first = view.layer->mCurrentGroup;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), "imageContextMenu");
    const Names ids = childIds(first);
    EXPECT_EQ(ids, (Names{"strip2", "fitItem", "closeItem", "cloneItem"})) << "each strip takes a fresh id";
    // The strip is left out of the automatic alignment that the item rows ask for.
    EXPECT_FALSE(first->children()[0]->mNeedsAutomaticHorizontalAlignment);
    EXPECT_TRUE(first->children()[1]->mNeedsAutomaticHorizontalAlignment);

    ASSERT_TRUE(view.layer->createWidgetGroup(menu));
    // first still holds the old group, so its address cannot be reused and different pointers do
    // mean a different group.
    EXPECT_NE(view.layer->mCurrentGroup, first);
    std::size_t menus = 0;
    for (const auto& group : view.layer->groups())
        menus += group->getName() == "imageContextMenu";
    EXPECT_EQ(menus, 1u) << "the open pop-up went first";
}

// The list actions on a colour list the toolkit built from the writer's markup.
class ListActionsOnAGroup : public WriterRoundTrip {
protected:
    void SetUp() override
    {
        // The base clears the sorted-lists file before the list is built, so no order saved
        // earlier can affect it.
        WriterRoundTrip::SetUp();
        // A fatal failure in SetUp returns at once and keeps the test body from running, so the
        // lookup below is reached only with a built group.
        ASSERT_TRUE(view.layer->CreateGroup(test::colourListGroupDocument("channels", "spots", {"Cyan", "Magenta", "Gold"}),
                                            true, nullptr, nullptr));
        this->list =
            std::dynamic_pointer_cast<qvlUIObjectListView>(view.layer->getGroup("channels")->getObject("spots"));
        ASSERT_TRUE(this->list);
        this->list->updateList();
        ASSERT_EQ(this->list->mShownRows.size(), 3u);
        setViewerResourcesFolder("/res");
        // The actions are given nothing but group and list names, so the current master has to be
        // set before a test performs one.
        setCurrentLayerMaster(view.master);
    }
    // Asks the list for the row each time, so the tag is the current one even after an action has
    // changed the rows.
    std::string tag(int row) const { return list->getItem(row)->getColorTag(); }
    std::shared_ptr<qvlUIObjectListView> list;
    uiActions actions;
};

// Covers both targets of a picked colour: the selected rows if there are some, otherwise the row
// with the marker.
TEST_F(ListActionsOnAGroup, pickingAColourMarksTheSelectedRowsAndSavesTheList)
{
    EXPECT_EQ(tag(0), "grey") << "a colour list starts on the grey mark";
    list->getItem(0)->setSelected(true);
    list->getItem(2)->setSelected(true);
    // The marker sits on row 1, which is not selected. Row 1 staying grey shows that the selection
    // takes precedence.
    list->toggleIndex(1);
    EXPECT_TRUE(actions.performAction("listItemColorPicked", {"channels", "spots", "255", "0", "0"}));
    EXPECT_EQ(tag(0), "Red");
    EXPECT_EQ(tag(1), "grey");
    EXPECT_EQ(tag(2), "Red");
    EXPECT_EQ(list->getItem(0)->mImage->source(), "/res/assets/toolbar/colorMarkRed.png");
    EXPECT_EQ(list->markerRow(), -1) << "the picker closes";
    Names tags;
    // tags starts empty and is filled by the call, one entry per label with the prefix
    // "colorTag:", so the values come from what was saved and not from the rows.
    actions.applyLocalSortOrder("spots", {"Cyan", "Magenta", "Gold"}, tags);
    EXPECT_EQ(tags, (Names{"colorTag:Red", "colorTag:grey", "colorTag:Red"})) << "the file was rewritten";

    list->deselectAll();
    // The marker went back to -1 with the first pick, so it is set on row 1 again.
    list->toggleIndex(1);
    actions.performAction("listItemColorPicked", {"channels", "spots", "0", "0", "255"});
    EXPECT_EQ(tag(1), "Blue") << "without a selection the marked row";
    // The result is true even though no list has that name, so true does not mean that a row was
    // changed.
    EXPECT_TRUE(actions.performAction("listItemColorPicked", {"channels", "nothing", "1", "2", "3"}));
    EXPECT_EQ(tag(0), "Red") << "no such list: no effect";
}

TEST_F(ListActionsOnAGroup, stripSearchAndMarkerActionsReachTheList)
{
    // Opens the marker so that the check for -1 after the strip click has something to close.
    list->toggleIndex(0);
    EXPECT_TRUE(actions.performAction("imageClickedFromImageStrip", {"channels", "spots", "Alpha"}));
    EXPECT_EQ(list->mSortMode, "Alpha");
    EXPECT_TRUE(list->mSortAscending);
    EXPECT_EQ(list->markerRow(), -1);

    EXPECT_TRUE(actions.performAction("listItemImageClicked", {"channels", "spots", "2"}));
    // The list has rows 0 to 2. Row 7 is still accepted as an action but leaves the marker where
    // it was.
    EXPECT_TRUE(actions.performAction("listItemImageClicked", {"channels", "spots", "7"}));
    EXPECT_EQ(list->markerRow(), 2) << "no row 7";

    ASSERT_TRUE(list->mSearchBox);
    const auto field = list->scrollingBox()->getObjectById("defaultListSearchText");
    ASSERT_TRUE(field);
    field->setText("gol");
    // Unlike the strip and marker actions, this one returns false although it takes effect.
    EXPECT_FALSE(actions.performAction("searchFilterList", {"defaultListSearch", "channels", "spots"}));
    EXPECT_EQ(list->mSearchText, "gol");
    // The filter shows in the rows after updateList. "gol" matches "Gold" whatever the case, and
    // row numbers then count the shown rows only, so Gold is row 0.
    list->updateList();
    ASSERT_EQ(list->mShownRows.size(), 1u);
    EXPECT_EQ(list->getItem(0)->getText(), "Gold");
    // The field still holds "gol"; the search text becomes empty because the action names another
    // search box.
    EXPECT_FALSE(actions.performAction("searchFilterList", {"otherSearch", "channels", "spots"}));
    EXPECT_EQ(list->mSearchText, "");

    // The list id exists but the group does not, so an action must match on both.
    EXPECT_TRUE(actions.performAction("imageClickedFromImageStrip", {"elsewhere", "spots", "Red"}));
    EXPECT_EQ(list->mSortMode, "Alpha") << "no such group";
}

TEST_F(ListActionsOnAGroup, clearingGivesTheTaggedRowsTheServersMarksBack)
{
    list->getItem(0)->setColorTag("red");
    list->getItem(2)->setColorTag("green");
    // Saves the local tags first, so there is a stored order for the clear action to drop.
    actions.saveListOrder(view.layer->getGroup("channels"), "spots");
    // The server's entry is base64 text with labels before the bar and their tags after it, each
    // separated by line breaks: Cyan is blue and Gold is yellow.
    getColorSortMap()["spots"] = base64Encode("Cyan\nGold|blue\nyellow");
    EXPECT_TRUE(actions.performAction("clearLocalSortedList", {"channels", "spots"}));
    EXPECT_EQ(tag(0), "Blue");
    // A new colour list marks its rows "grey" in lower case, so the capital letter shows that this
    // row was written by the restore.
    EXPECT_EQ(tag(1), "Grey") << "the k-th tagged row takes the k-th restored tag";
    // The map is global. Emptying it sets up the case below and keeps the entry away from other
    // tests.
    getColorSortMap().clear();

    // Without a server entry the rows keep the marks they have.
    actions.clearLocalSortedList("channels", "spots");
    EXPECT_EQ(tag(0), "Blue");
}

} // namespace
