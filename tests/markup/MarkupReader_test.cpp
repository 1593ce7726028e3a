// Group documents into groups and objects: the shapes the reader accepts,
// the tag factory and registered kinds, duplicate ids, and damaged or hostile
// markup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "foundation/Base64.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "support/DebugCapture.h"
#include "ui/objects/UIObjectRect.h"

using namespace orvane;
using test::groupDocument;
using test::Object64;
using test::objectMarkup;
using test::RecordingObject;

namespace {

// Feeds small markup strings to a real layer and checks the groups and objects that come out.
// CreateGroup takes a whole group document, while createGroup, addObject and createObjectFromXml
// make one item from its parts. The kinds the fixture registers build RecordingObjects, which keep
// what their loader was given, so a test can compare it with what it wrote. gtest makes a new
// fixture for every test, so registrations and groups do not carry over. Within one test the layer
// keeps its groups until release, and a repeated id meets the earlier group.
struct Reader : testing::Test, test::LayerFixture {
    // Keeps the order of children() and any repeated id, so comparing the result with a list
    // checks count, order and identity in one step.
    std::vector<std::string> childIds(const std::shared_ptr<qvlUIGroup>& group) const
    {
        std::vector<std::string> ids;
        for (const auto& child : group->children()) ids.push_back(child->mId);
        return ids;
    }
};

// Valid group markup that gives a visible result: blue loads as the colour 0, 0, 1, 1, which tells
// it apart from the red boxes used elsewhere.
const std::string kBlueBox = "<root><HBox color='blue' x='0' y='0' width='300' height='40'/></root>";

} // namespace

// The two boxes differ in id and colour, so a mix of the first box's id with the second box's
// markup would show. The note element between them must be passed over without ending the walk
// through the document.
TEST_F(Reader, aGroupDocumentBuildsTheLastGroupBoxWithItsObjectsInOrder)
{
    const std::string document = "<root><groupBox id='first' type='strip' content='" +
                                 base64Encode("<root><HBox color='red'/></root>") +
                                 "'/><object64 type='widget' id='a' content='" + base64Encode(objectMarkup("width='50'")) +
                                 "'/><note>ignored</note><groupBox id='second' type='strip' content='" +
                                 base64Encode(kBlueBox) + "'/><object64 type='widget' id='b' content='" +
                                 base64Encode(objectMarkup("width='70'")) + "'/></root>";
    const auto group = layer->CreateGroup(document, true, nullptr, {});
    ASSERT_TRUE(group);
    EXPECT_EQ(layer->groups().size(), 1u) << "one group";
    EXPECT_EQ(group->mId, "second");
    EXPECT_EQ(group->mType, "strip");
    EXPECT_EQ(group->mColor, (uiColor{0, 0, 1, 1})) << "the second box's markup";
    EXPECT_EQ(childIds(group), (std::vector<std::string>{"a", "b"})) << "objects of both places, in document order";
    // Comparing with a list of one string also proves that the loader ran exactly once.
    EXPECT_EQ(child(group, "b")->loaded, (std::vector<std::string>{objectMarkup("width='70'")}))
        << "the decoded content goes to the object's loader unread";
    EXPECT_EQ(child(group, "a")->mKind, "widget");
    EXPECT_EQ(child(group, "a")->getLayer(), layer);
    EXPECT_TRUE(layer->objects().empty()) << "objects of a group leave the layer's own list";
    EXPECT_EQ(group->getAlpha(), 255);
    // A RecordingObject starts with displayed at -1, so 255 can only come from a setDisplayed call
    // made while the group was being built.
    EXPECT_EQ(child(group, "a")->displayed, 255) << "the children have the group's alpha";
}

// The flags are attributes of the object64 element, not of the box inside its content. Left out,
// needsAlignment reads as true and needsAutomaticHorizontalAlignment as false. Both 1 and true
// switch a flag on; any other word need not: yes gives false for needsAlignment even though its
// default is true.
TEST_F(Reader, alignmentFlagsOfObjects)
{
    struct Row {
        const char* attributes;
        bool needsAlignment, automatic;
    } rows[] = {
        {"", true, false},
        {"needsAlignment='1'", true, false},
        {"needsAlignment='true'", true, false},
        {"needsAlignment='0' needsAutomaticHorizontalAlignment='true'", false, true},
        {"needsAlignment='yes' needsAutomaticHorizontalAlignment='1'", false, true},
    };
    std::vector<Object64> objects;
    // The id carries the row index, so the fourth row becomes o3 and the second loop can find its
    // object again without relying on child order.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        objects.push_back(
            {"widget", std::string("o") + std::to_string(i), objectMarkup(""), rows[i].attributes});
    const auto group = layer->CreateGroup(groupDocument("strip", "g", kBlueBox, objects), true, nullptr, {});
    ASSERT_TRUE(group);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].attributes);
        const auto object = group->getObject(std::string("o") + std::to_string(i));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->mInArrangement, rows[i].needsAlignment);
        EXPECT_EQ(object->mNeedsAutomaticHorizontalAlignment, rows[i].automatic);
    }
}

// Two rejected entries stand before and between accepted ones, so the test also shows that an
// unknown name does not stop the objects after it from being made.
TEST_F(Reader, elementNamesAreMatchedExactly)
{
    const auto group = layer->CreateGroup(groupDocument("strip", "g", kBlueBox,
                                                        {{"Rect", "capital", objectMarkup("")},
                                                         {"rect", "box", objectMarkup("")},
                                                         {"unknownKind", "unknown", objectMarkup("")},
                                                         {"widget", "known", objectMarkup("")}}),
                                          true, nullptr, {});
    ASSERT_TRUE(group);
    EXPECT_EQ(childIds(group), (std::vector<std::string>{"box", "known"})) << "unknown names are skipped";
    // The fixture registers no kind called rect, so this object comes from the built-in classes.
    // The cast alone would not prove that, because RecordingObject derives from the same class.
    EXPECT_TRUE(std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject("box"))) << "the toolkit's box";
    EXPECT_FALSE(layer->createObject("Rect"));
    // The trailing space counts as part of the name; nothing is trimmed before the lookup.
    EXPECT_FALSE(layer->createObject("rect "));
    EXPECT_FALSE(layer->addObject("unknownKind", "x", objectMarkup(""), nullptr, true));
    EXPECT_TRUE(layer->objects().empty());
}

// The later checks pick documents by position: rows[2] is the one without a type and rows[3] the
// one with panelKind. Keep those positions when adding rows.
TEST_F(Reader, documentsThatGiveNoGroup)
{
    master->setNeedsDisplay();
    struct Row {
        const char* why;
        std::string document;
    } rows[] = {
        {"no markup at all", ""},
        {"not markup", "just text"},
        {"no type", "<root><groupBox id='g' content='" + base64Encode(kBlueBox) + "'/></root>"},
        {"an unregistered kind", groupDocument("panelKind", "g", kBlueBox)},
        {"strip is case-sensitive", groupDocument("Strip", "g", kBlueBox)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(layer->CreateGroup(row.document, true, nullptr, {}));
    }
    // The loop never releases the layer, so one check here covers all five rows: a failed document
    // leaves neither a group nor a stray object behind.
    EXPECT_TRUE(layer->groups().empty());
    EXPECT_TRUE(layer->objects().empty());

    // A missing type is looked up as the empty name, so the document refused above succeeds once
    // that name has a factory.
    layer->registerGroupType("", [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<qvlUIGroup>(m); });
    EXPECT_TRUE(layer->CreateGroup(rows[2].document, true, nullptr, {})) << "a kind of the empty name was registered";
    // Both remaining documents use the id g. Without this release the group just made would be
    // found by its id before the kind is looked at, and the next expectation would fail.
    layer->release();
    layer->registerGroupType("panelKind", nullptr);
    EXPECT_FALSE(layer->CreateGroup(rows[3].document, true, nullptr, {})) << "a kind without a factory";
}

// Neither a missing id nor missing content prevents the group from being made; only the type is
// needed. The object likewise needs no more than its type.
TEST_F(Reader, missingContentAndIdsKeepTheDefaults)
{
    const auto group = layer->CreateGroup("<root><groupBox type='strip'/><object64 type='widget'/></root>", true,
                                          nullptr, {});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->mId, "");
    EXPECT_FALSE(group->mDocument) << "an empty content does not parse";
    EXPECT_FALSE(group->isVisible());
    // Fatal on purpose, since the next check indexes the first child.
    ASSERT_EQ(group->children().size(), 1u) << "the object is made all the same";
    EXPECT_EQ(group->children()[0]->mId, "");
    EXPECT_EQ(layer->getGroup(""), group) << "the empty id finds it";
}

// A second document with a known id gives back the same group. Its markup replaces the old colour,
// but its objects are appended: old stays and new follows it.
TEST_F(Reader, anExistingGroupIsReusedAndReloaded)
{
    const auto first =
        layer->CreateGroup(groupDocument("strip", "panel", kBlueBox, {{"widget", "old", objectMarkup("")}}), true,
                           nullptr, {});
    const auto again = layer->CreateGroup(
        groupDocument("strip", "panel", "<root><HBox color='red'/></root>", {{"widget", "new", objectMarkup("")}}),
        true, nullptr, {});
    EXPECT_EQ(first, again);
    EXPECT_EQ(layer->groups().size(), 1u);
    EXPECT_EQ(childIds(again), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(again->mColor, (uiColor{1, 0, 0, 1})) << "loaded with the new markup";
    // No factory exists for otherKind, so a result here proves that the id is searched first and
    // that the kind does not matter for a group already present.
    EXPECT_EQ(layer->createGroup("otherKind", "panel", kBlueBox, true), first) << "found by id before the kind";

    // With the last argument false the layer does not list the group, yet the group still knows
    // its layer.
    const auto loose = layer->createGroup("strip", "loose", kBlueBox, false);
    ASSERT_TRUE(loose);
    EXPECT_EQ(layer->getGroup("loose"), nullptr) << "not added to the layer";
    EXPECT_EQ(loose->getLayer(), layer);
}

// Adding a second object under a used id replaces the first in the layer's list. The test's own
// pointer keeps the first one alive, so its release count can still be read.
TEST_F(Reader, aLayerObjectIdMadeTwiceLeavesOneObject)
{
    const auto first = std::dynamic_pointer_cast<RecordingObject>(
        layer->addObject("widget", "tool", objectMarkup(""), nullptr, true));
    // Capture starts after the first add and ends right after the second, so the exact comparison
    // shows that the message appears once and belongs to the duplicate.
    testing::internal::CaptureStderr();
    const auto second = layer->addObject("widget", "tool", objectMarkup(""), nullptr, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ALREADY: tool\n");
    ASSERT_EQ(layer->objects().size(), 1u);
    EXPECT_EQ(layer->objects()[0], second);
    EXPECT_EQ(first->releases, 1) << "the older one is released";
    EXPECT_EQ(layer->findObject("tool"), second);

    const auto parent = layer->addObject("widget", "parent", objectMarkup(""), nullptr, true);
    const auto attached = layer->addObject("widget", "attached", objectMarkup(""), parent, true);
    EXPECT_EQ(attached->getOwner(), parent);
    EXPECT_EQ(parent->mAttachedObjects, (std::vector<std::shared_ptr<qvlUIObject>>{attached}));
    // The last argument decides about the lists, not about ownership: the owner is set either way,
    // but neither the parent's attached objects nor the layer's search gets to know this object.
    const auto aside = layer->addObject("widget", "aside", objectMarkup(""), parent, false);
    EXPECT_EQ(aside->getOwner(), parent);
    EXPECT_EQ(parent->mAttachedObjects.size(), 1u) << "kept out of both lists";
    EXPECT_FALSE(layer->findObject("aside"));
}

// Makes objects from elements of a document that is already parsed. The refused elements each
// break one condition: hbox has the right type but the wrong name, button the right name but
// another type, and untyped has no type.
TEST_F(Reader, objectsBuiltInPlace)
{
    // The elements are written without spaces between them, because libxml2 would turn the gaps
    // into text nodes and the next pointers below would land on those. The nodes belong to doc,
    // which must outlive their use.
    myXmlDoc doc("<doc><HBox type='widget'/><objectXml type='button' id='b'/><root type='widget' id='w'/>"
                 "<objectXml id='none'/></doc>");
    const xmlNodePtr hbox = xmlDocGetRootElement(doc.document)->children;
    const xmlNodePtr button = hbox->next;
    const xmlNodePtr widget = button->next;
    const xmlNodePtr untyped = widget->next;

    EXPECT_FALSE(layer->createObjectFromXml(hbox, "widget", nullptr, true)) << "only root and objectXml";
    EXPECT_FALSE(layer->createObjectFromXml(button, "rect", nullptr, true)) << "the type must be the one asked for";
    EXPECT_FALSE(layer->createObjectFromXml(untyped, "widget", nullptr, true)) << "a missing type reads as empty";
    EXPECT_FALSE(layer->createObjectFromXml(nullptr, "widget", nullptr, true));

    // Made with the last argument false, so the parent is not in the layer's list; it can still
    // own the object and receive it as an attached one.
    const auto parent = layer->addObject("widget", "box", objectMarkup(""), nullptr, false);
    const auto made =
        std::dynamic_pointer_cast<RecordingObject>(layer->createObjectFromXml(widget, "widget", parent, true));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->mId, "w");
    // An object built in place skips loadFromMarkup; buildChildren gets the element itself, once,
    // and here records its name.
    EXPECT_EQ(made->built, (std::vector<std::string>{"root"})) << "the element goes to the child builder";
    EXPECT_TRUE(made->loaded.empty()) << "no document of its own";
    EXPECT_EQ(made->getOwner(), parent);
    EXPECT_EQ(layer->findObject("w"), made);
    EXPECT_EQ(parent->mAttachedObjects.size(), 1u);
}

// Separate counters show which factory ran. The factories hold references to these locals, so none
// of them may be called after the test body ends.
TEST_F(Reader, registeringAKindAgainReplacesItsFactory)
{
    int firstMade = 0, secondMade = 0;
    layer->registerObjectType("thumb", [&](const std::shared_ptr<qvlLayerMaster>& m) {
        ++firstMade;
        return std::make_shared<RecordingObject>(m, nullptr);
    });
    layer->registerObjectType("thumb", [&](const std::shared_ptr<qvlLayerMaster>& m) {
        ++secondMade;
        return std::make_shared<RecordingObject>(m, nullptr);
    });
    ASSERT_TRUE(layer->createObject("thumb"));
    EXPECT_EQ(firstMade, 0);
    EXPECT_EQ(secondMade, 1);

    // Registering a built-in name is accepted but has no effect on createObject: the counter stays
    // at zero and the result is not a RecordingObject.
    layer->registerObjectType("rect", [&](const std::shared_ptr<qvlLayerMaster>& m) {
        ++firstMade;
        return std::make_shared<RecordingObject>(m, nullptr);
    });
    const auto box = layer->createObject("rect");
    EXPECT_FALSE(std::dynamic_pointer_cast<RecordingObject>(box)) << "the toolkit's classes come first";
    EXPECT_EQ(firstMade, 0);

    // The empty factory replaces the second one instead of being ignored, so the name that worked
    // above now gives null.
    layer->registerObjectType("thumb", nullptr);
    EXPECT_FALSE(layer->createObject("thumb")) << "an entry without a factory ends the search";
}

// The layer outlives its master here because the fixture holds its own pointer to it. Everything
// that would create or handle something must then return an empty result or false.
TEST_F(Reader, aMasterThatHasGoneMakesNothing)
{
    const std::string document = groupDocument("strip", "g", kBlueBox, {{"widget", "a", objectMarkup("")}});
    // Dropping the fixture's pointer and removing the view come first, and the fatal check below
    // confirms that the master is really gone; otherwise the later expectations would test
    // nothing. The points are then built directly, since the fixture's helper at() would pass the
    // master along.
    master.reset();
    instance->removeImageView(view);
    ASSERT_FALSE(layer->getLayerMaster());
    EXPECT_FALSE(layer->CreateGroup(document, true, nullptr, {}));
    EXPECT_FALSE(layer->createGroup("strip", "g", kBlueBox, true));
    EXPECT_FALSE(layer->addObject("widget", "a", objectMarkup(""), nullptr, true));
    EXPECT_FALSE(layer->createObject("rect"));
    EXPECT_FALSE(layer->createNavigation("title"));
    EXPECT_FALSE(layer->mouseButton(true, qvlViewPoint()));
    EXPECT_FALSE(layer->mouseMoved(qvlViewPoint()));
    // There is no result to check; the call just has to return without a master.
    layer->draw();
    EXPECT_TRUE(layer->groups().empty());
}

// Damage costs as little as possible: every row still yields a group, and an object whose content
// cannot be read is kept as a child.
TEST_F(Reader, damagedAndHostileMarkup)
{
    test::DebugCapture log;
    // The first document's cut at 150 characters is exact: root tag and group box take 140, and
    // the next ten are the start of the object64 element, before its type and id. So the group is
    // complete and has no child. Changing the blue box's markup moves that point. The binary
    // content is built with an explicit length of 3, because its first byte is zero and would
    // otherwise end the string.
    struct Row {
        const char* why;
        std::string document;
        bool group;
        std::vector<std::string> children;
    } rows[] = {
        {"cut off after an object", groupDocument("strip", "g", kBlueBox, {{"widget", "a", objectMarkup("")}}).substr(0, 150),
         true, {}},
        {"garbage in the contents", "<root><groupBox type='strip' content='!!%%\x01\x02==AAA'/><object64 type='widget' "
                                    "id='x' content='////'/></root>",
         true, {"x"}},
        {"nested content that is no markup",
         groupDocument("strip", "g", "<<<>>>&&&", {{"widget", "a", std::string("\0\xff\xfe", 3)}}), true, {"a"}},
        {"a deeply nested box", groupDocument("strip", "g", std::string(5000, '<')), true, {}},
        {"an element that lost its opening bracket",
         "<root><groupBox type='strip' content='" + base64Encode(kBlueBox) +
             "'/>object64 type='widget' id='repaired' content=''/></root>",
         true, {"repaired"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Several rows reuse the id g. Without the release the fourth row would get the third
        // row's group back, still holding the child a, where no children are expected. Registered
        // kinds survive the release, as the following rows rely on them.
        layer->release();
        const auto group = layer->CreateGroup(row.document, true, nullptr, {});
        EXPECT_EQ(bool(group), row.group);
        if (group) {
            EXPECT_EQ(childIds(group), row.children);
            // Layout, scroll bars and mouse handling run on whatever was built, so a group made
            // from unreadable markup must also cope with being used.
            group->arrangeChildren();
            group->updateScrollBars();
            group->mouseMoved(at(10, 10));
        }
    }
    // Comes from the last row, where the object's name and attributes stand as plain text after
    // the group box and still become the child repaired.
    EXPECT_TRUE(log.has("partial element=object64")) << "the cut element is repaired";

    // Indentation between the elements is no element that lost its bracket.
    log.clear();
    // The line breaks and spaces sit where the repaired text stood in the last row, but hold no
    // element name. The log was cleared first, since the message from that row would make the
    // final check fail.
    const auto indented = layer->CreateGroup("<root>\n    <groupBox type='strip' id='i' content='" +
                                                 base64Encode("<root>\n  <HBox width='10'/>\n</root>") +
                                                 "'/>\n    <object64 type='widget' id='a'/>\n</root>\n",
                                             true, nullptr, {});
    ASSERT_TRUE(indented);
    EXPECT_EQ(childIds(indented), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(log.has("partial element")) << log.text();
}
