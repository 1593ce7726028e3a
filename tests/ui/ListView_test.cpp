// List views and their rows: markup rows, selection by click and held key,
// the search filter, alphabetical and colour-mark order with the mark strip,
// the visible window, sizing, and rows drawn for real.

#include <gtest/gtest.h>

#include <algorithm>

#include <GL/glew.h>

#include "BoxTestSupport.h"
#include "foundation/Base64.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "support/TempRoot.h"
#include "GoldenImage.h"
#include "ui/layers/Clock.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ImageStrip.h"
#include "ui/lists/ListView.h"
#include "ui/objects/ScrollBar.h"
#include "ui/renders/UIImage.h"
#include "ui/renders/BoxRenders.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

using Texts = std::vector<std::string>;

// The arguments are pasted in without escaping, inside single quotes, so a caller writes an
// apostrophe as &apos; and an ampersand as &amp;. The height goes into both height attributes,
// which keeps the row and its list's idea of a row equal.
std::string row(const std::string& text, const std::string& data, const std::string& extra = "", int height = 20)
{
    const std::string h = std::to_string(height);
    return "<listItem text='" + text + "' data='" + data + "' height='" + h + "' itemsHeight='" + h + "' " + extra +
           "/>";
}

// The members are built in the order they are declared, before the constructor's body runs: the
// folder, the target, the view, then the action receiver, which needs the view's master. The body
// can therefore already write the arrow into the resources.
struct Lists : testing::Test {
    Lists()
    {
        view.master->createUIObjectsLayer(0);
        view.master->setResourcesFolder(resources.string());
        const int w = 16, h = 16;
        std::vector<std::uint8_t> arrow(std::size_t(w * h * 4), 0);
        // The triangle narrows from 12 pixels at y = 4 to 2 at y = 9, and the last two rows of the
        // loop get none. That makes 42 opaque pixels of grey 40, which the icon test counts on.
        for (int y = 4; y < 12; ++y)
            for (int x = y - 2; x < 18 - y; ++x)
                for (int c = 0; c < 4; ++c)
                    arrow[std::size_t((y * w + x) * 4 + c)] = c == 3 ? 255 : 40;
        test::writePng(resources / "assets" / "comboArrow.png", w, h, 4, arrow);
    }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // The held key is state outside the fixture. Resetting it here also covers a test that stopped
    // at a failed assertion with a key still down.
    void TearDown() override { setHeldKeyCode(0); }

    /// A list of the box attributes and the row elements, placed in the view.
    std::shared_ptr<qvlUIObjectListView> list(const std::string& attributes, const std::string& rows)
    {
        // The markup comes first, then the parent rectangle its expressions are worked out against
        // (top, left, bottom, right: the whole 300 x 240 target), then the update that the tests
        // read the rows after.
        auto made = std::make_shared<qvlUIObjectListView>(view.master, nullptr);
        made->mId = "names";
        made->loadFromMarkup("<root><HBox x='0' y='0' " + attributes + "/>" + rows + "</root>");
        made->setParentRect({0, 0, 240, 300}, true);
        made->updateList();
        return made;
    }
    std::shared_ptr<qvlUIObjectListView> numbered(int count, const std::string& attributes)
    {
        std::string rows;
        for (int i = 0; i < count; ++i)
            rows += row(std::string("row ") + std::to_string(i), std::string("d") + std::to_string(i));
        return list(attributes, rows);
    }
    static Texts labels(const qvlUIObjectListView& l)
    {
        // The texts come from the rows on show, in their present order, not from all the rows of
        // the list. Separations read as "--", which keeps them apart from rows with an empty text.
        Texts out;
        for (const auto& weak : l.mShownRows)
            if (const auto r = weak.lock()) out.push_back(r->isSeparation() ? "--" : r->getText());
        return out;
    }
    static std::vector<int> selected(const qvlUIObjectListView& l)
    {
        // The numbers are places among the rows on show, so the same row can have another number
        // after a search, a sort or a collapsed branch.
        std::vector<int> out;
        for (std::size_t i = 0; i < l.mShownRows.size(); ++i)
            if (const auto r = l.mShownRows[i].lock(); r && r->mSelected) out.push_back(int(i));
        return out;
    }
    Texts posted()
    {
        // Clearing comes before the passes, so the result holds what was still queued when the
        // call was made. Tests also call this and drop the result, to get rid of earlier actions
        // before the step they check.
        received->clear();
        // Click actions come behind "~setNeedsDisplay~": a pass each.
        for (int pass = 0; pass < 3; ++pass)
            view.master->runDelayedActions();
        Texts out;
        for (const std::string& action : *received)
            if (action != "setNeedsDisplay") out.push_back(action);
        return out;
    }
    qvlViewPoint at(double x, double y) const { return qvlViewPoint(float(x), float(y), false, false, view.master); }
    qvlViewPoint middleOf(const qvlUIObjectListView& l, int index) const
    {
        // The point comes from the row's present bounds, so it is worked out anew for each click
        // and not kept across a change of layout.
        const qvlRect r = l.getItem(index)->getBounds(false);
        return at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void draw(qvlUIObjectListView& l)
    {
        target.clear();
        l.draw();
    }
    /// Whether frames go on once the list has settled: the redraw requests
    /// of 20 idle passes, each request drawing the list again.
    bool idleFrameAsksForMore(qvlUIObjectListView& l)
    {
        // The callback draws as a real frame would, so a list whose drawing asks for another frame
        // keeps the count rising. The first draw and five passes let one-off requests run out. The
        // count then restarts, and any frame in the next 20 passes means the list does not come to
        // rest.
        int frames = 0;
        auto owner = std::make_shared<int>(0);
        view.master->setMainThreadEventCallback(owner, [&](const std::shared_ptr<void>&) {
            ++frames;
            draw(l);
        });
        draw(l);
        for (int i = 0; i < 5; ++i)
            view.master->flushDisplayRequest();
        frames = 0;
        for (int i = 0; i < 20; ++i)
            view.master->flushDisplayRequest();
        return frames != 0;
    }

    /// A combo box of the group, its label box 24 high above a list of rows.
    std::shared_ptr<qvlUIObjectComboBox> combo(const std::shared_ptr<qvlUIGroup>& group, double y,
                                               const std::string& rows, const std::string& extra = "")
    {
        auto made = std::make_shared<qvlUIObjectComboBox>(view.master, nullptr);
        made->loadFromMarkup("<root><HBox x='10' y='0' width='200' height='120' color='white' "
                             "overHighlight='white' borderColor='grey' openComboIcon='comboArrow.png' "
                             "changedSelectionAction='chosen' " + extra + "/><textField x='6' y='0' width='100%' "
                             "height='100%' align='left' color='black' fontSize='12' text='Choose'/>" + rows +
                             "</root>");
        // y is the top of the parent rectangle, so it moves the whole combo box down: 120 puts the
        // label box at 120 to 144.
        made->setParentRect({y, 0, 240, 300}, true);
        if (group) group->addObject(made, nullptr);
        made->updateList();
        return made;
    }

    std::filesystem::path resources = test::freshDir("resources");
    // The target and the view have the same size, so a point in the view is also the pixel to read
    // in the target.
    test::GLTarget target{300, 240, {0, 0, 0, 1}};
    test::MasterFixture view{300, 240};
    std::shared_ptr<std::vector<std::string>> received = test::receiveActions(*view.master);
};

TEST_F(Lists, selectionFollowsClicksAndTheHeldKey)
{
    // Eight rows of 20 take 160 of the 200 pixels, so every row is whole and can be clicked.
    auto l = numbered(8, "width='280' height='200' changedSelectionAction='picked'");
    ASSERT_EQ(l->mShownRows.size(), 8u);
    draw(*l);

    EXPECT_TRUE(l->mouseClicked(middleOf(*l, 3), true));
    EXPECT_EQ(selected(*l), std::vector<int>{3});
    EXPECT_EQ(posted(), Texts{"picked(d3)"});
    setHeldKeyCode(16);
    l->selectIndex(5, true);
    EXPECT_EQ(selected(*l), std::vector<int>{5}) << "Shift extends only with multi-selection";
    // This drops what the selection above posted, so that the first step counts only its own
    // action.
    posted();

    l->mMultiSelectionAllowed = true;
    // The steps build on each other: each starts from the selection and the current row that the
    // one before left, so they cannot be reordered or removed singly.
    struct Step {
        int key, index;
        std::vector<int> selected;
        int current;
        bool posts;
    };
    l->selectIndex(2, false);
    // Key 16 selects from the current row to the new one and replaces the old range: from 2 to 5,
    // then from 5 back to 3, which drops row 2. Key 17 switches one row. Taking out row 3 leaves
    // no current row (-1), and adding 7 then keeps it so and posts nothing. After a plain
    // selection of row 1, adding 6 makes 6 current and posts.
    for (const Step& step : {Step{16, 5, {2, 3, 4, 5}, 5, true}, Step{16, 3, {3, 4, 5}, 3, true},
                             Step{17, 3, {4, 5}, -1, false}, Step{17, 7, {4, 5, 7}, -1, false},
                             Step{0, 1, {1}, 1, true}, Step{17, 6, {1, 6}, 6, true}}) {
        setHeldKeyCode(step.key);
        l->selectIndex(step.index, true);
        EXPECT_EQ(selected(*l), step.selected) << "key " << step.key << " on " << step.index;
        EXPECT_EQ(l->mCurrentIndex, step.current) << "key " << step.key << " on " << step.index;
        EXPECT_EQ(posted().size(), step.posts ? 1u : 0u) << "key " << step.key << " on " << step.index;
    }
    setHeldKeyCode(0);

    // The false asks for no action, yet an index of -1 selects row 0 and posts all the same. A
    // known row, as with "d6" below, respects the false.
    l->selectIndex(-1, false);
    EXPECT_EQ(selected(*l), std::vector<int>{0});
    EXPECT_EQ(posted(), Texts{"picked(d0)"}) << "index -1 posts anyway";
    l->selectItemById("nothing", false);
    EXPECT_EQ(posted(), Texts{"picked(d0)"}) << "unknown data: the first row, posted";
    l->selectItemById("d6", false);
    EXPECT_EQ(l->mCurrentIndex, 6);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Lists, inertRowsAndBranchesAreNeverSelected)
{
    // The data "[]" makes Heading inert. Matte and Gloss name their branch by the text of its row,
    // Papers, not by its data.
    auto l = list("width='280' height='200' changedSelectionAction='picked'",
                  row("Heading", "[]") + row("Papers", "p", "branch='true'") + row("Matte", "m", "parentBranch='Papers'") +
                      row("Gloss", "g", "parentBranch='Papers'") + row("Other", "o"));
    draw(*l);
    l->mouseClicked(middleOf(*l, 0), true);
    EXPECT_TRUE(selected(*l).empty());
    EXPECT_TRUE(posted().empty());

    l->mouseClicked(middleOf(*l, 1), true);
    EXPECT_TRUE(posted().empty()) << "a branch row opens and closes, posting nothing";
    EXPECT_TRUE(l->getItem(1)->mBranchCollapsed);
    // The rows on show are compared after a draw. With the branch collapsed, its two children
    // leave the list and Other moves up from place 4 to 2. Papers itself stays at 1, so the next
    // click can still find it there.
    draw(*l);
    EXPECT_EQ(labels(*l), (Texts{"Heading", "Papers", "Other"}));
    EXPECT_EQ(l->getItem(1)->mTextField->mColor, parseColor("light grey"));
    l->mouseClicked(middleOf(*l, 1), true);
    draw(*l);
    EXPECT_EQ(labels(*l), (Texts{"Heading", "Papers", "Matte", "Gloss", "Other"}));
    EXPECT_TRUE(selected(*l).empty());

    // Row 3 is Gloss, a child of Papers, so Papers is the branch that has to be open at the end.
    l->selectIndex(3, false);
    l->updateItemColors("Papers", true);
    l->expandBranchOfSelection();
    EXPECT_FALSE(l->getItem(1)->mBranchCollapsed) << "the selection's branch stays open";
}

TEST_F(Lists, searchMatchesAsciiCaseOnlyAndKeepsTheCurrentRow)
{
    // The last row is a word in UTF-8 with an accented letter at both ends. The two bytes C3 A9
    // are the small letter, and C3 89 is its capital.
    auto l = list("width='280' height='200' changedSelectionAction='picked'",
                  row("xaby", "1") + row("a b", "2") + row("ABBA", "3") + row("\xC3\xA9t\xC3\xA9", "4"));
    l->selectIndex(2, false);
    struct Case {
        const char* search;
        Texts shown;
    };
    // "AB" finds xaby and ABBA but not "a b", as the letters must stand together. The accented
    // capital finds nothing, because only ASCII letters are folded. In the last case the accent
    // matches byte for byte and only the T is folded.
    for (const Case& c : {Case{"AB", {"xaby", "ABBA"}}, Case{"", {"xaby", "a b", "ABBA", "\xC3\xA9t\xC3\xA9"}},
                          Case{"\xC3\x89", {}}, Case{"\xC3\xA9T", {"\xC3\xA9t\xC3\xA9"}}}) {
        // The search text is handed over in Base64, so plain text here would be taken for
        // something else.
        l->setSearchText(base64Encode(c.search));
        l->updateList();
        EXPECT_EQ(labels(*l), c.shown) << c.search;
    }
    l->setSearchText(base64Encode("b"));
    l->updateList();
    ASSERT_TRUE(l->getSelectedItem());
    EXPECT_EQ(l->getSelectedItem()->getData(), "3") << "the current row stays current where it is now";
    // "b" leaves xaby, "a b" and ABBA on show, in that order, so ABBA is at place 2.
    EXPECT_EQ(l->mCurrentIndex, 2);
    // The searches above may have posted selections, which must not be counted with the next one.
    posted();
    l->setSearchText(base64Encode("xa"));
    l->updateList();
    EXPECT_EQ(posted(), Texts{"picked(1)"}) << "the current row went: the first row is selected and posted";

    // A burst of changes before one draw filters once.
    const int runs = l->mFilterRuns;
    for (const char* text : {"a", "ab", "abb", "ab", "a"})
        l->setSearchText(base64Encode(text));
    draw(*l);
    draw(*l);
    EXPECT_EQ(l->mFilterRuns, runs + 1);
}

TEST_F(Lists, alphabeticalOrderSortsTheBlockBetweenItsEnds)
{
    // Only b and A change places in either direction. None, the empty row and c stay at 0, 3 and
    // 4.
    auto l = list("width='280' height='200'", row("None", "0") + row("b", "1") + row("A", "2") + row("", "3") +
                                                  row("c", "4"));
    l->setSortMode("Alpha");
    EXPECT_TRUE(l->mSortAscending);
    draw(*l);
    EXPECT_EQ(labels(*l), (Texts{"None", "A", "b", "", "c"}));
    l->setSortMode("Alpha");
    draw(*l);
    EXPECT_EQ(labels(*l), (Texts{"None", "b", "A", "", "c"})) << "the second click reverses the block";
    // After sorting, a row's index and position have to match its new place: place 1 at a height
    // of 20 gives y = 20. An index left over from the old order would send clicks and posted
    // indices to the wrong row.
    EXPECT_EQ(l->getItem(1)->mIndex, 1);
    EXPECT_EQ(l->getItem(1)->mGeometry.yExpr, "20") << "rows are laid out at their new places";

    // Marked rows sort first; one marked row keeps the order.
    auto marked = list("width='280' height='200'", row("z", "1") + row("y", "2") + row("x", "3"));
    // The row is marked before the sort is asked for, since the marks are part of what the sort
    // looks at.
    marked->getItem(0)->setColorTag("Red");
    marked->setSortMode("Alpha");
    draw(*marked);
    EXPECT_EQ(labels(*marked), (Texts{"z", "y", "x"}));
    marked->getItem(2)->setColorTag("Red");
    marked->getItem(1)->setColorTag("Red");
    // Each request for the mode already set turns the direction round. The one above left it
    // ascending, so the first of these makes it descending and the second ascending again, hence
    // x, y, z.
    marked->setSortMode("Alpha");
    marked->setSortMode("Alpha");
    draw(*marked);
    EXPECT_EQ(labels(*marked), (Texts{"x", "y", "z"}));
}

TEST_F(Lists, colourModesGroupTheMarksWithSeparations)
{
    std::string rows;
    const Texts tags{"Grey", "Green", "Blue", "Grey", "Green", "Blue", "Grey", "Blue", "Grey", "Green", "Grey"};
    // A row's text is its tag and its first place, so the sorted labels show both the grouping and
    // the order inside each group.
    for (std::size_t i = 0; i < tags.size(); ++i)
        rows += row(tags[i] + std::to_string(i), std::to_string(i));
    auto l = list("width='280' height='200'", rows);
    for (std::size_t i = 0; i < tags.size(); ++i)
        l->getItem(int(i))->setColorTag(tags[i]);
    l->selectItemById("4", false);
    // Blue, the chosen colour, comes first, then Green with 3 rows, then Grey with 5. Inside a
    // group the rows keep their first order. Two separations between three groups make 11 + 2 = 13
    // rows on show.
    l->setSortMode("Blue");
    draw(*l);
    EXPECT_EQ(labels(*l), (Texts{"Blue2", "Blue5", "Blue7", "--", "Green1", "Green4", "Green9", "--", "Grey0", "Grey3",
                                 "Grey6", "Grey8", "Grey10"}));
    EXPECT_EQ(l->mGeneratedRows.size(), 2u);
    EXPECT_TRUE(l->getItem(3)->isAutoSeparation());
    // Row 4 has moved to place 5, behind three blue rows, a separation and Green1. The selection
    // therefore has to follow the row and not its index.
    EXPECT_EQ(l->getSelectedItem()->getData(), "4") << "the current row is found again";
    // Asking again arranges the rows again. If the separations made before were not removed first,
    // there would be four.
    l->setSortMode("Blue");
    draw(*l);
    EXPECT_EQ(l->mGeneratedRows.size(), 2u) << "the last arrangement's separations went";

    auto pairs = list("width='280' height='200'", row("g1", "1") + row("g2", "2") + row("y1", "3") + row("y2", "4"));
    for (int i = 0; i < 4; ++i)
        pairs->getItem(i)->setColorTag(i < 2 ? "Green" : "Yellow");
    // No row is marked Red, so no group leads, and the two groups of two rows are ordered by the
    // rule for equal counts alone.
    pairs->setSortMode("Red");
    draw(*pairs);
    EXPECT_EQ(labels(*pairs), (Texts{"y1", "y2", "--", "g1", "g2"})) << "equal counts: the later tag first";
}

TEST_F(Lists, theStripShowsTheMarksOnShow)
{
    // The ids and the images pair up by order. All three images say x = 0, so any distance between
    // them below comes from the list's own placing.
    const std::string strip =
        "<objectXml type='imageStrip'><HBox x='0' y='0' width='200' height='20' imageIds='colorMarkAlpha|"
        "colorMarkGreen|colorMarkBlue' spacing='2'/><imageCollection><image x='0' y='0' width='16' height='16'/>"
        "<image x='0' y='0' width='16' height='16'/><image x='0' y='0' width='16' height='16'/></imageCollection>"
        "</objectXml>";
    auto l = list("width='280' height='200'", strip + row("one", "1") + row("two", "2"));
    ASSERT_TRUE(l->mImageStrip);
    ASSERT_EQ(l->mImageStrip->mImages.size(), 3u);
    const auto shown = [&] {
        std::vector<bool> out;
        for (const auto& image : l->mImageStrip->mImages)
            out.push_back(image->isVisible());
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false})) << "no tag: only the alphabetical image";
    l->getItem(1)->setColorTag("green");
    // The strip follows the tags when the rows are rebuilt, so the new tag is set before this
    // call.
    l->rebuildRows();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false})) << "names match without ASCII case";
    EXPECT_EQ(std::stoi(l->mImageStrip->mImages[1]->mGeometry.xExpr) -
                  std::stoi(l->mImageStrip->mImages[0]->mGeometry.xExpr),
              16 + 2)
        << "side by side, the spacing apart, though no picture has loaded";
    // The search hides "two", the only green row. The strip goes by the rows on show, not by all
    // the rows of the list.
    l->setSearchText(base64Encode("one"));
    l->updateList();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false})) << "a colour no longer on show goes";
}

TEST_F(Lists, markupRowsAlternateAndKeepServerNamesAsText)
{
    // The entities are decoded once, when the markup is parsed. The apostrophes become part of the
    // label and do not end the attribute, so the onClick inside stays text. Decoding twice, or
    // pasting the decoded text back into markup, would turn it into a real attribute.
    const std::string name = "a&apos; onClick=&apos;evil()&apos; b&lt;&amp;";
    auto l = list("width='280' height='200'", row(name, "x&apos;1") + row("two", "2") + row("three", "3"));
    ASSERT_EQ(l->mShownRows.size(), 3u);
    EXPECT_EQ(l->getItem(0)->getText(), "a' onClick='evil()' b<&") << "one row with that label";
    EXPECT_EQ(l->getItem(0)->getData(), "x'1");
    EXPECT_TRUE(l->getItem(0)->mOnClick.empty()) << "no action added";
    EXPECT_EQ(l->getItem(0)->mColor, parseColor("grey"));
    EXPECT_EQ(l->getItem(1)->mColor, parseColor("dark grey"));
    EXPECT_EQ(l->getItem(2)->mColor, parseColor("grey"));

    // Markup read again over rows nothing cleared lays the rows out again.
    auto& rows = l->mRows;
    // Setting the count back to 0 makes the reader start again at the first row while the three
    // rows still exist. The element is accepted, but it neither adds a row nor changes the first
    // label.
    l->mRowsRead = 0;
    const test::Markup again(row("other", "9"));
    EXPECT_TRUE(l->readListItem(again.element()));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->getText(), "a' onClick='evil()' b<&");

    // A "listItem64" that does not decode to a document is no row.
    const test::Markup broken("<listItem64 content='" + base64Encode("<<<") + "'/>");
    EXPECT_FALSE(l->readListItem64(broken.element()));

    std::string id;
    Texts texts, tags;
    l->getItem(1)->setColorTag("Red");
    // Only marked rows are collected, and the texts and tags stay in step: entry 0 of both belongs
    // to "two".
    l->collectColorTags(id, texts, tags);
    EXPECT_EQ(id, "names");
    EXPECT_EQ(texts, Texts{"two"});
    EXPECT_EQ(tags, Texts{"Red"});
}

// Rows set from their texts, ids and tags are the rows the same collection's
// markup gives: the same on show, and drawn to the same pixels, though only
// the rows drawn are built.
TEST_F(Lists, rowsSetDirectlyAreTheRowsOfTheirCollectionMarkup)
{
    // The three lists run side by side, one entry a row. They mix swatches, a separation, a mark,
    // an untagged row, empty texts and ids, and a swatch tag without a colour, so each kind of row
    // is compared on both paths.
    const Texts labels = {"Orange", "a' onClick='evil()' b<&", "", "Marked", "Plain", "Grey swatch"};
    const Texts ids = {"Orange", "x'1", "", "m", "", "g"};
    const Texts tags = {"swatchTag:rgb(100%,50%,0%)", "swatchTag:rgb(0%,0%,100%)", "listItemSeparation",
                        "colorTag:Red", "", "swatchTag:"};
    Texts manyLabels, manyIds, manyTags;
    // Forty rows of 20 make 800 pixels in a view of 200, so most of them lie below the window. The
    // number added to each label keeps the labels apart although the six patterns repeat.
    for (int i = 0; i < 40; ++i) {
        manyLabels.push_back(labels[std::size_t(i) % labels.size()] + std::to_string(i));
        manyIds.push_back(ids[std::size_t(i) % ids.size()]);
        manyTags.push_back(tags[std::size_t(i) % tags.size()]);
    }
    // The cases hold references, so the vectors they name have to outlive the loop, and oneTag is
    // a named variable for that reason.
    struct Case {
        const char* name;
        const Texts &labels, &ids, &tags;
    };
    const Texts oneTag = {"swatchTag:rgb(0%,100%,0%)"};
    for (const Case& c : {Case{"mixed rows", labels, ids, tags}, Case{"one tag for all", labels, ids, oneTag},
                          Case{"more rows than shown", manyLabels, manyIds, manyTags}}) {
        SCOPED_TRACE(c.name);
        // Both lists start empty with the same attributes, so any difference later comes from the
        // way they were filled.
        auto fromMarkup = list("width='280' height='200' itemColor='grey' itemColorAlt='dark grey'", "");
        auto direct = list("width='280' height='200' itemColor='grey' itemColorAlt='dark grey'", "");
        fromMarkup->setText(uiBuilder().listItemCollection(c.labels, c.ids, c.tags, "100%", 20, "grey", "dark grey",
                                                           "white", 12));
        direct->setRows(c.labels, c.ids, c.tags, "100%", 20, "grey", "dark grey", "white", 12);
        // The size assertion leaves only this lambda, not the test. It keeps getItem from running
        // past the shorter list, while the later comparisons still run.
        const auto same = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(direct->mShownRows.size(), fromMarkup->mShownRows.size());
            EXPECT_EQ(Lists::labels(*direct), Lists::labels(*fromMarkup));
            for (int i = 0; i < int(direct->mShownRows.size()); ++i) {
                const auto a = direct->getItem(i), b = fromMarkup->getItem(i);
                EXPECT_EQ(a->getData(), b->getData()) << i;
                EXPECT_EQ(a->getColorTag(), b->getColorTag()) << i;
                EXPECT_EQ(a->mSelected, b->mSelected) << i;
                EXPECT_EQ(a->mGeometry.yExpr, b->mGeometry.yExpr) << i;
            }
            EXPECT_EQ(selected(*direct), selected(*fromMarkup));
        };
        same("before drawing");
        EXPECT_EQ(direct->getItem(0)->getBounds(false), fromMarkup->getItem(0)->getBounds(false));
        // The count is taken after all the reads above, so it also shows that reading a row's
        // data, tag, place and selection does not build it. With 40 rows the tag list holds 7
        // separations, at places 2, 8 and so on to 38, so at most 8 rows may be built.
        int built = 0;
        for (const auto& row : direct->mRows) built += !row->mDeferred;
        EXPECT_LE(built, 1 + int(std::count(c.tags.begin(), c.tags.end(), "listItemSeparation")))
            << "nothing but the first row is built before it is drawn";

        fromMarkup->selectIndex(1, false);
        direct->selectIndex(1, false);
        draw(*fromMarkup);
        // Both lists draw into the one target, and each draw clears it, so the first picture is
        // copied before the second list is drawn.
        const std::vector<std::uint8_t> markupPixels = target.pixels();
        draw(*direct);
        EXPECT_EQ(target.pixels(), markupPixels) << "drawn alike";
        same("drawn");

        // A refill takes the rows that were never built again: none keeps
        // its selection, data or mark.
        const int last = int(direct->mShownRows.size()) - 1;
        fromMarkup->selectIndex(last, false);
        direct->selectIndex(last, false);
        // The reversed lists put other contents at nearly every place, so a row that kept
        // something from before would differ from its partner.
        const Texts otherLabels(c.labels.rbegin(), c.labels.rend()), otherIds(c.ids.rbegin(), c.ids.rend()),
            otherTags(c.tags.rbegin(), c.tags.rend());
        fromMarkup->setText(uiBuilder().listItemCollection(otherLabels, otherIds, otherTags, "100%", 20, "grey",
                                                           "dark grey", "white", 12));
        direct->setRows(otherLabels, otherIds, otherTags, "100%", 20, "grey", "dark grey", "white", 12);
        same("refilled");
        draw(*fromMarkup);
        const std::vector<std::uint8_t> refilledPixels = target.pixels();
        draw(*direct);
        EXPECT_EQ(target.pixels(), refilledPixels) << "refilled rows drawn alike";
        for (int i = 0; i < int(direct->mShownRows.size()); ++i) {
            const auto a = direct->getItem(i), b = fromMarkup->getItem(i);
            // A row that is still deferred has no parts to compare, so each one is built here
            // first. The colours are read only when both swatches exist, and the line before
            // reports the case where just one does.
            direct->realizeRow(a);
            EXPECT_EQ(bool(a->mColorSwatch), bool(b->mColorSwatch)) << i;
            if (a->mColorSwatch && b->mColorSwatch) {
                EXPECT_EQ(a->mColorSwatch->mColor, b->mColorSwatch->mColor) << i;
            }
            EXPECT_EQ(bool(a->mImage), bool(b->mImage)) << i;
            EXPECT_EQ(a->getBounds(false), b->getBounds(false)) << i;
        }
        // Building the remaining rows must not change what they said before, so the same
        // comparison runs once more.
        same("all built");
    }
}

TEST_F(Lists, aClickOnARowsImagePostsItsActionWithTheRowIndex)
{
    auto l = list("width='280' height='200'", row("one", "1", "image='yes'") + row("two", "2", "image='yes'"));
    ASSERT_TRUE(l->getItem(1)->mImage);
    // The image's absolute rectangle is read after a draw, when the row has its place.
    draw(*l);
    const qvlRect image = l->getItem(1)->mImage->getGeometry()->absoluteRect;
    const qvlViewPoint press = at((image.left + image.right) / 2, (image.top + image.bottom) / 2);
    posted();
    // The false speaks only of the row's own action. The click still posts the image's action,
    // with the row's index as its last argument, and still selects the row.
    EXPECT_FALSE(l->getItem(1)->mouseClicked(press, true)) << "the row's own onClick does not run";
    const Texts actions = posted();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].find("listItemImageClicked("), std::string::npos) << actions[0];
    EXPECT_NE(actions[0].find(",1)"), std::string::npos) << actions[0];
    EXPECT_EQ(selected(*l), std::vector<int>{1});
}

TEST_F(Lists, onlyTheVisibleWindowIsLaidOutAndDrawn)
{
    struct Case {
        int rows;
        double height, view;
        int scrollY, first, count;
    };
    // The first row is the scroll offset over the height, rounded down: 390 / 20 gives 19. The
    // count is 200 / 20 + 2 = 12, cut to the rows there are. At 5000 the first row would be 250,
    // so it is held at 99 with one row left. A height of 0 cannot be divided by and gives all the
    // rows.
    for (const Case& c : {Case{100, 20, 200, 0, 0, 12}, Case{100, 20, 200, 390, 19, 12}, Case{100, 20, 200, 5000, 99, 1},
                          Case{5, 20, 200, 0, 0, 5}, Case{100, 0, 200, 390, 0, 100}, Case{0, 20, 200, 0, 0, 0}}) {
        const VisibleRows w = visibleRowWindow(c.rows, c.height, c.view, c.scrollY);
        EXPECT_EQ(w.first, c.first) << c.rows << " rows of " << c.height << " at " << c.scrollY;
        EXPECT_EQ(w.count, c.count) << c.rows << " rows of " << c.height << " at " << c.scrollY;
    }

    // At 190 high the view ends in the middle of row 9, which runs from 180 to 200. Row 8 ends at
    // 180 and is whole.
    auto l = numbered(100, "width='280' height='190'");
    draw(*l);
    int drawn = 0;
    for (const auto& weak : l->mShownRows)
        drawn += weak.lock()->isVisible();
    EXPECT_EQ(drawn, 11) << "190 / 20 + 2";
    EXPECT_TRUE(l->getItem(9)->mClipped) << "10 px of it are cut off";
    EXPECT_FALSE(l->getItem(8)->mClipped);

    bool held = false;
    l->mHoldHandler = [&](const std::shared_ptr<void>&, const qvlUIObjectListView::Row&, const qvlViewPoint&) {
        held = true;
    };
    test::FakeTimerClock clock;
    // y = 185 lies in the part of row 9 that can be seen, so the click does land on that row.
    l->getItem(9)->mouseClicked(at(100, 185), true);
    l->getItem(8)->mouseClicked(middleOf(*l, 8), true);
    clock.advance(2000);
    EXPECT_TRUE(held) << "the whole row starts a hold";
    held = false;
    // Row 9 is now pressed alone, with the flag cleared, so the hold seen above must have come
    // from row 8.
    l->getItem(9)->mouseClicked(at(100, 185), true);
    clock.advance(2000);
    EXPECT_FALSE(held) << "a clipped row starts none";
}

TEST_F(Lists, boundsShrinkToTheRowsAndTheScrollRangeFollows)
{
    // Three rows of 24 need 72, less than the 200 the markup allows, so the bounds take the
    // smaller height.
    auto three = list("width='280' height='200'", row("a", "1", "", 24) + row("b", "2", "", 24) + row("c", "3", "", 24));
    EXPECT_EQ(three->getBounds(false).height(), 72);

    auto l = numbered(100, "width='280' height='200'");
    const test::Markup bar("<scrollBar orientation='vertical' x='100%-16' y='0' width='16' height='100%'/>");
    l->createChild(bar.element());
    ASSERT_TRUE(l->mVerticalScrollBar);
    draw(*l);
    // The rows take 100 * 20 = 2000 pixels. The range is what does not fit, 2000 - 200 = 1800, and
    // the visible share is 200 / 2000 = 0.1.
    EXPECT_EQ(l->mScrollRangeY, 1800);
    EXPECT_NEAR(l->mVerticalScrollBar->mVisibleRatio, 0.1, 1e-6);
    // The bar's value is a share of its own maximum, so half of it means half the range: 900
    // pixels, or 45 rows of 20. The list takes the new value up in the next draw.
    l->mVerticalScrollBar->mValue = 0.5f * l->mVerticalScrollBar->mMaxValue;
    draw(*l);
    EXPECT_EQ(l->mRowScrollY, 900);
    EXPECT_FALSE(l->getItem(44)->isVisible());
    EXPECT_TRUE(l->getItem(45)->isVisible());
    EXPECT_NEAR(l->getItem(45)->getBounds(false).top, 0, 1) << "row 45 at the top";
    l->scrollToStart();
    draw(*l);
    EXPECT_TRUE(l->getItem(0)->isVisible());
    EXPECT_FALSE(idleFrameAsksForMore(*l)) << "an idle list redraws nothing";
}

TEST_F(Lists, aSelectedRowIsDrawnNavyAndAnInertRowKeepsItsFill)
{
    auto l = list("width='280' height='200' itemColor='rgb(40,40,40)' itemColorAlt='rgb(80,80,80)'",
                  row("one", "1") + row("two", "[]") + row("three", "3"));
    // The flag is set on the rows directly, without a click, because a click would not select the
    // inert row. Its selection must then make no difference to how it is drawn.
    l->getItem(0)->setSelected(true);
    l->getItem(1)->setSelected(true);
    draw(*l);
    const auto near = [](std::array<int, 4> p, std::array<int, 3> want) {
        return std::abs(p[0] - want[0]) <= 1 && std::abs(p[1] - want[1]) <= 1 && std::abs(p[2] - want[2]) <= 1;
    };
    // The points lie at mid-height of the three rows of 20, and x = 200 is to the right of the
    // short labels, so only the fill is read.
    const auto p0 = target.pixel(200, 10);
    const auto p1 = target.pixel(200, 30);
    const auto p2 = target.pixel(200, 50);
    EXPECT_TRUE(near(p0, {0, 0, 128})) << p0[0] << "," << p0[1] << "," << p0[2];
    EXPECT_TRUE(near(p1, {40, 40, 40})) << p1[0] << "," << p1[1] << "," << p1[2];
    EXPECT_TRUE(near(p2, {80, 80, 80})) << p2[0] << "," << p2[1] << "," << p2[2];
    target.savePng(test::freshDir("lists") / "rows.png");
}

TEST_F(Lists, aListWithItsScrollBarMatchesItsPicture)
{
    auto l = numbered(30, "width='200' height='150' itemColor='rgb(50,50,60)' itemColorAlt='rgb(70,70,80)'");
    const test::Markup bar("<scrollBar orientation='vertical' x='100%-12' y='0' width='12' height='100%' "
                           "barColor='rgb(90,90,90)' thumbColor='rgb(200,200,200)'/>");
    l->createChild(bar.element());
    l->selectIndex(2, false);
    l->mVerticalScrollBar->mValue = 0.25f * l->mVerticalScrollBar->mMaxValue;
    draw(*l);
    // Each draw clears the target, so the picture compared is that of the second frame alone.
    draw(*l);
    const std::string problem = test::compareWithGolden(target, 300, 240, "list-with-scroll-bar");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(Lists, comboBoxesOpenOneAtATimeAndCloseOnAChoice)
{
    // The ids are counted across all combo boxes, starting at 100. Without the reset, the numbers
    // expected below would depend on which tests ran before.
    resetComboIdCounter();
    auto group = std::make_shared<qvlUIGroup>(view.master);
    auto first = combo(group, 0, row("Coated", "c") + row("Uncoated", "u") + row("Newsprint", "n"));
    auto second = combo(group, 120, row("A", "a"));
    ASSERT_TRUE(first->mIcon) << "the icon comes from the resources' assets";
    const qvlRect box = first->labelBox();
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 24);
    // The markup's height of 120 counts only while the list is open. Bounds that kept it would
    // cover whatever lies below a closed box.
    EXPECT_EQ(first->getBounds(false).height(), 25 - 1) << "closed: the label box only";

    const qvlViewPoint label = at(100, 12);
    EXPECT_TRUE(first->mouseLeftButton(true, label));
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(first->mId, "namedCombo100");
    // The group remembers the id of its one open box. That is how opening the second can close the
    // first, and closing the last one empties it again.
    EXPECT_EQ(group->mOpenObjectId, "namedCombo100");
    EXPECT_TRUE(second->mouseLeftButton(true, at(100, 132)));
    EXPECT_EQ(second->mId, "namedCombo101");
    EXPECT_FALSE(first->isOpen()) << "opening the second closed the first";
    second->closeList();
    EXPECT_EQ(group->mOpenObjectId, "");

    first->openList();
    draw(*first);
    const std::string problem = test::compareWithGolden(target, 300, 240, "open-combo-box");
    EXPECT_TRUE(problem.empty()) << problem;
    posted();
    EXPECT_TRUE(first->mouseLeftButton(true, middleOf(*first, 1)));
    EXPECT_FALSE(first->isOpen()) << "a list without marker closes after a row click";
    EXPECT_EQ(posted(), Texts{"chosen(u)"});
    // The label takes the text of the new row when the box is drawn, so it is read after this.
    draw(*first);
    EXPECT_EQ(first->getText(true), "Uncoated") << "the label follows the selected row";
    EXPECT_FALSE(first->mouseLeftButton(true, at(100, 100))) << "closed: the list area is not the combo's";
}

TEST_F(Lists, theComboIconShowsItsPressedPictureOnlyWhileOpen)
{
    // The pressed arrow: the plain one's shape in red.
    const int w = 16, h = 16;
    // The picture starts transparent. The loops cover the same 42 pixels as the plain arrow, so
    // only the colour tells the two apart.
    std::vector<std::uint8_t> lit(std::size_t(w * h * 4), 0);
    for (int y = 4; y < 12; ++y)
        for (int x = y - 2; x < 18 - y; ++x) {
            std::uint8_t* p = &lit[std::size_t((y * w + x) * 4)];
            p[0] = 255, p[3] = 255;
        }
    test::writePng(resources / "assets" / "comboArrowLit.png", w, h, 4, lit);

    // Arrow pixels of the label band: grey (the plain arrow) and red (lit).
    const auto arrowInk = [&] {
        const std::vector<std::uint8_t> pixels = target.pixels();
        std::array<int, 2> count{0, 0};
        for (int y = 0; y < 24; ++y)
            for (int x = 150; x < 300; ++x) {
                const std::uint8_t* p = &pixels[std::size_t((y * 300 + x) * 4)];
                if (std::abs(p[0] - 40) < 12 && std::abs(p[1] - 40) < 12 && std::abs(p[2] - 40) < 12) ++count[0];
                if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++count[1];
            }
        return count;
    };
    for (const char* kind : {"comboBox", "dropDown"}) {
        SCOPED_TRACE(kind);
        std::shared_ptr<qvlUIObjectComboBox> box =
            std::string(kind) == "dropDown" ? std::make_shared<qvlUIObjectDropdown>(view.master, nullptr)
                                            : std::make_shared<qvlUIObjectComboBox>(view.master, nullptr);
        box->loadFromMarkup("<root><HBox x='10' y='0' width='200' height='120' color='white' "
                            "openComboIcon='comboArrow.png' openComboIconDown='comboArrowLit.png'/>" +
                            row("Coated", "c") + "</root>");
        box->setParentRect({0, 0, 240, 300}, true);
        box->updateList();
        ASSERT_TRUE(box->mIcon);

        // Closed, open, closed again: the plain arrow, the pressed one in its place, the plain one.
        for (const bool open : {false, true, false}) {
            // The first pass closes a box that was never opened, which must leave the plain arrow
            // as it is.
            if (open)
                box->openList();
            else
                box->closeList();
            // Without this the arrow from the state before would still be in the target and could
            // be counted with the new one.
            target.clear();
            box->draw();
            const std::array<int, 2> ink = arrowInk();
            // An arrow has 42 pixels in its file, and more than 20 must be found, which leaves
            // room for blended edges. The other arrow must be gone entirely, as one drawn over the
            // other would leave some of its pixels.
            EXPECT_GT(ink[open ? 1 : 0], 20) << "open " << open;
            EXPECT_EQ(ink[open ? 0 : 1], 0) << "open " << open;
            if (std::string(kind) == "comboBox")
                (void)target.savePng(test::screenshotPath(open ? "combo-icon-open.png" : "combo-icon-closed.png"));
        }
    }
}

TEST_F(Lists, comboLabelsColoursAndDisabledText)
{
    auto box = combo(nullptr, 0, row("Coated", "c") + row("Uncoated", "u"));
    box->selectIndex(1, false);
    box->setLabelSubstitute("", "never");
    draw(*box);
    EXPECT_EQ(box->getText(false), "Uncoated") << "an empty substitute never substitutes";
    // The substitute replaces the label only when the row's text equals its first argument, and
    // the row itself stays selected.
    box->setLabelSubstitute("Uncoated", "Plain paper");
    draw(*box);
    EXPECT_EQ(box->getText(false), "Plain paper");
    EXPECT_FALSE(idleFrameAsksForMore(*box));
    box->setDisabledText("No papers");
    box->setEnabled(false);
    draw(*box);
    EXPECT_EQ(box->getText(false), "No papers");
    EXPECT_FALSE(idleFrameAsksForMore(*box)) << "an idle disabled combo redraws nothing";
    box->openList();
    EXPECT_FALSE(idleFrameAsksForMore(*box)) << "nor an open one";
    box->closeList();
    // The box is closed and enabled again before its colours are read, as those checks are about
    // the hover alone.
    box->setEnabled(true);

    uiColor fill, border;
    view.master->handleMouseEvent(2, 100, 12); // the pointer moves there
    // The pointer is moved in the view and the box is told as well, so both agree on where it is.
    // y = 12 is inside the 24 high label box, and y = 200 below is outside the whole combo box.
    box->mouseMoved(at(100, 12));
    box->getStateColors(fill, border);
    // The markup gives white for both the fill and the hover. Left alone, a hover would not show,
    // so the white goes down from 1.0 to 0.8 while the alpha stays.
    EXPECT_FLOAT_EQ(fill.red, 0.8f) << "a hover colour equal to the fill is darkened";
    EXPECT_FLOAT_EQ(fill.alpha, 1.0f);
    EXPECT_EQ(border, parseColor("grey"));
    view.master->handleMouseEvent(2, 100, 200);
    box->mouseMoved(at(100, 200));
    box->getStateColors(fill, border);
    EXPECT_FLOAT_EQ(fill.red, 1.0f);

    // No markup is loaded here, so this is the value a dropdown starts with.
    auto dropdown = std::make_shared<qvlUIObjectDropdown>(view.master, nullptr);
    EXPECT_FALSE(dropdown->mDrawFrame);
}

} // namespace
