// Boxes built from their markup: renders reused in order when built again,
// nested buttons made by the UI-objects layer's tag factory, the element
// names each creator takes, actions taken over from images, and markup that
// does not parse.

#include <gtest/gtest.h>

#include "BoxTestSupport.h"
#include "foundation/Base64.h"
#include "foundation/Timers.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/ScrollBar.h"
#include "ui/renders/AnimatedImage.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/ProgressBar.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

// Loads short markup strings into one box and checks the renders, nested objects, scroll bars and
// actions that come out. The fixture gives each case a fresh box on a 300 by 200 view, and cases
// call loadFromMarkup on it, several times in a row. What one load leaves in the box is the
// starting state of the next, so the order of loads within a case matters.
struct Building : testing::Test {
    Building()
    {
        layer = view.master->createUIObjectsLayer(0);
        box = std::make_shared<qvlUIObjectRect>(view.master, nullptr);
        // Set by hand before any load, because the parse-failure message and the document's name
        // are both checked against this id.
        box->mId = "panel";
    }
    ~Building() override { box->release(); }
    // Declared first so that it is built before the constructor body uses view.master, and
    // destroyed after the layer and the box.
    test::MasterFixture view{300, 200};
    std::shared_ptr<qvlUIObjectsLayer> layer;
    std::shared_ptr<qvlUIObjectRect> box;
};

// The unknown element and the checkbox object are here to be passed over: of the two objectXml
// elements only the button becomes a child. The text field inside that button counts for the
// button, so the box itself has two.
const char* kPanel = R"(<root type='panel'>
    <HBox x='0' y='0' width='200' height='100' color='red'/>
    <textField id='first' text='one'/>
    <textField id='second' text='two'/>
    <image id='icon' source64='aWNvbnMvYmFjay5wbmc='/>
    <rect color='blue'/>
    <listItemSeparation/>
    <progressBar value='3'/>
    <objectXml type='button' id='inner'><HBox width='20'/><textField text='nested'/></objectXml>
    <objectXml type='checkbox' id='other'/>
    <unknownThing/>
</root>)";

} // namespace

TEST_F(Building, buildingAgainReusesRendersButAppendsNestedObjects)
{
    EXPECT_TRUE(box->loadFromMarkup(kPanel));
    ASSERT_EQ(box->mTextFields.size(), 2u);
    // Holding the pointer keeps this render alive, so the equality check after the second load
    // cannot be met by a new render at a reused address.
    const auto firstField = box->mTextFields[0];
    const auto progress = box->mBackground;
    ASSERT_NE(std::dynamic_pointer_cast<qvlUIProgressBar>(progress), nullptr);
    EXPECT_EQ(std::static_pointer_cast<qvlUIProgressBar>(progress)->mValue, 3);
    ASSERT_EQ(box->mImages.size(), 1u);
    EXPECT_EQ(box->mImages[0]->source(), "icons/back.png") << "source64 decoded";
    EXPECT_EQ(box->mRects.size(), 1u);
    EXPECT_EQ(box->mSeparators.size(), 1u);
    ASSERT_EQ(box->mChildObjects.size(), 1u);
    EXPECT_EQ(box->mChildObjects[0]->getOwner(), box);
    const auto inner = std::dynamic_pointer_cast<qvlUIObjectButton>(box->mChildObjects[0]);
    ASSERT_NE(inner, nullptr) << "a button, the kind a box asks for";
    EXPECT_EQ(inner->mId, "inner");
    EXPECT_EQ(inner->mTextFields.size(), 1u);
    EXPECT_EQ(box->mColor, (uiColor{1, 0, 0, 1}));
    EXPECT_EQ(box->mMarkupDocument->document->name, std::string("panel")) << "the document bears the box's id";

    EXPECT_TRUE(box->loadFromMarkup(kPanel));
    EXPECT_EQ(box->mTextFields.size(), 2u) << "one render per element";
    EXPECT_EQ(box->mTextFields[0], firstField) << "the same render, read again";
    EXPECT_EQ(box->mBackground, progress);
    EXPECT_EQ(box->mImages.size(), 1u);
    EXPECT_EQ(box->mChildObjects.size(), 2u) << "nested objects are made again";

    // Renders are matched by position, not by id: this field has no id, yet it rewrites render 0,
    // while render 1 still says "two" from the load before.
    EXPECT_TRUE(box->loadFromMarkup("<root><VBox/><textField text='only'/></root>"));
    ASSERT_EQ(box->mTextFields.size(), 2u) << "the surplus stays";
    EXPECT_EQ(box->mTextFields[0]->getText(), "only");
    EXPECT_EQ(box->mTextFields[1]->getText(), "two");
    EXPECT_FALSE(box->mIsHBox);
}

TEST_F(Building, scrollBarsByTheirExactOrientation)
{
    // Neither bar gives an orientation, and both land in the single horizontal slot, so the later
    // one wins.
    box->loadFromMarkup("<root><HBox width='200' height='100'/>"
                        "<scrollBar id='a' y='90' height='10'/><scrollBar id='b' y='90' height='10'/></root>");
    ASSERT_NE(box->mHorizontalScrollBar, nullptr);
    EXPECT_EQ(box->mHorizontalScrollBar->mId, "b") << "the second replaces the first";
    EXPECT_EQ(box->mVerticalScrollBar, nullptr);

    // The capital H is the point here: the comparison is case-sensitive, and the bar goes to the
    // vertical slot.
    box->loadFromMarkup("<root><HBox/><scrollBar id='c' orientation='Horizontal' sticky='true'/></root>");
    ASSERT_NE(box->mVerticalScrollBar, nullptr) << "only \"horizontal\" itself is horizontal";
    EXPECT_EQ(box->mVerticalScrollBar->mId, "c");
    EXPECT_TRUE(box->mVerticalScrollBar->mSticky);
    EXPECT_TRUE(box->mVerticalScrollBar->isInRect());
}

TEST_F(Building, imagesHandTheirActionsToTheBox)
{
    // The box's own onClick gives way to the first image's, since that image sets transferAction.
    // The second image does not set it, so "kept()" never reaches the box.
    box->loadFromMarkup("<root><HBox onClick='own()'/>"
                        "<image transferAction='true' onClick='go(?*)' onHold='hold()' holdTriggerDelay='0.2'/>"
                        "<image onRelease='kept()'/>"
                        "<animatedImage transferAction='true' onRelease='done()'/></root>");
    EXPECT_EQ(box->mOnClick, "go(?*)");
    EXPECT_EQ(box->mOnHold, "hold()");
    EXPECT_FLOAT_EQ(box->mHoldTriggerDelay, 0.2f);
    EXPECT_FLOAT_EQ(box->mHoldTimer->delay(), 0.2f) << "the hold timer takes the delay";
    EXPECT_EQ(box->mOnRelease, "done()") << "from the animated image; the plain one keeps its own";
    ASSERT_EQ(box->mImages.size(), 3u);
    // Plain and animated images share one list in document order, which puts the animated one at
    // index 2.
    EXPECT_NE(std::dynamic_pointer_cast<qvlUIAnimatedImage>(box->mImages[2]), nullptr);
    const qvlViewPoint anywhere(5, 5, false, false, view.master);
    EXPECT_FALSE(box->mImages[0]->mouseLeftButton(true, anywhere)) << "the box takes its clicks";
}

TEST_F(Building, markupThatDoesNotParseLeavesAnEmptyBox)
{
    test::DebugCapture log;
    // The return value does not tell a failed parse from a good one; the log line does.
    EXPECT_TRUE(box->loadFromMarkup("")) << "still true";
    EXPECT_TRUE(log.has("failed parsing for panel\n")) << log.text();
    EXPECT_TRUE(box->mTextFields.empty());
    EXPECT_EQ(box->mOpacity, 255);

    // Indentation is no cut-off element: nothing is repaired or kept.
    log.clear();
    // The log was cleared first so that only this load's messages are searched.
    box->loadFromMarkup("<root>\n  <HBox/>\n  \t<textField text='x'/>\n</root>");
    EXPECT_FALSE(log.has("partial element=")) << log.text();
    EXPECT_FALSE(box->mMarkupDocument->repairTouched);

    // An element whose "<" went is still read.
    box->loadFromMarkup("<root><HBox/>textField text='cut' id='cut'/></root>");
    ASSERT_EQ(box->mTextFields.size(), 1u);
    // The text is the telling check: the field from the previous load would already make the count
    // 1, but it said "x".
    EXPECT_EQ(box->mTextFields[0]->getText(), "cut");

    auto orphan = std::make_shared<qvlUIObjectRect>(nullptr, nullptr);
    EXPECT_TRUE(orphan->loadFromMarkup("<root><HBox width='7'/><textField/></root>"));
    EXPECT_TRUE(orphan->mTextFields.empty()) << "no master: no renders";
    // The width is kept as the text of its expression, hence the string "7" and not a number.
    EXPECT_EQ(orphan->mGeometry.widthExpr, "7") << "the box's own attributes are read";
}
