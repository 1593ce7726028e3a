// The annotation markup: what a node writes, what a layer reads back, and
// the round trip between them.

#include "AnnotationTestSupport.h"

#include <cmath>

#include <libxml/tree.h>

#include "foundation/TextConv.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::AnnotationFixture;

// Takes ownership of the element: it is freed with its children before the text is returned. Pass
// only a detached element and do not touch it afterwards, since xmlFreeNode does not unlink a node
// from a parent.
std::string dump(xmlNodePtr element)
{
    std::string text;
    xmlBufferPtr buffer = xmlBufferCreate();
    // Level 0 and format 0 add no indentation or line breaks, so the tests can compare whole
    // strings.
    xmlNodeDump(buffer, nullptr, element, 0, 0);
    // The bytes are copied into the string before the buffer that owns them is freed.
    text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    xmlFreeNode(element);
    return text;
}

// toShapeElement() hands over an element that dump() then frees, so the annotation can be written
// again with another call.
std::string shapeOf(const std::shared_ptr<qvlAnnotationBase>& annotation) { return dump(annotation->toShapeElement()); }

/// The markup of the node, without its stamps.
std::string withoutStamps(std::string text)
{
    // The names include the leading blank and the opening quote, so the blank goes with the
    // attribute: id="2" created="T" modified="" leaves just id="2". The search for the closing
    // quote starts right behind the opening one, which makes an empty value work too.
    for (const char* name : {" created=\"", " modified=\""}) {
        const auto at = text.find(name);
        if (at == std::string::npos) continue;
        const auto end = text.find('"', at + std::string(name).size());
        text.erase(at, end - at + 1);
    }
    return text;
}

TEST(AnnotationMarkupWriter, aRectangleDrawnBackwardsIsWrittenOrdered)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    // Set before the shapes are made, as an annotation takes its line colour from the layer on
    // creation. The fraction 0.333 is written as 33%.
    f.layer->mDrawingColour = {1, 0.333f, 0, 1};
    const auto rect = f.layer->createAnnotation("rect", {});
    // The drag runs from the lower right to the upper left. The writer swaps the sides, so left is
    // 100 and right 300.
    rect->startAt(300, 200);
    rect->setEndPoint(100, 50);
    EXPECT_EQ(shapeOf(rect), "<shape type=\"rect\" color=\"rgb(100%,33%,0%)\" left=\"100\" top=\"50\" right=\"300\" "
                             "bottom=\"200\" lineThickness=\"2\"/>");

    // The frame's values are in the order top, left, bottom, right: -3.7 becomes top -3 and 10.9
    // becomes left 10. The cut is towards zero; rounding would give -4 and 11.
    const auto cut = f.layer->createAnnotation("oval", {-3.7, 10.9, 20.2, 30.99});
    EXPECT_EQ(shapeOf(cut), "<shape type=\"oval\" color=\"rgb(100%,33%,0%)\" left=\"10\" top=\"-3\" right=\"30\" "
                            "bottom=\"20\" lineThickness=\"2\"/>")
        << "fractions dropped, not rounded";
    EXPECT_FLOAT_EQ(float(cut->mImageRect.left), 10.9f) << "writing leaves the frame as drawing made it";
}

TEST(AnnotationMarkupWriter, everyPercentageOfAColourReadBackIsWrittenTheSame)
{
    // A percentage is kept as a fraction, and many have no exact binary value: 0.29 times 100
    // comes out just below 29 in double arithmetic, so plain cutting would write 28. Running all
    // 101 values catches such a slip wherever it falls.
    for (int n = 0; n <= 100; ++n) {
        const std::string text = "rgb(" + std::to_string(n) + "%," + std::to_string(n) + "%," + std::to_string(n) + "%)";
        uiColor c{};
        parseAnnotationColor(text, c.red, c.green, c.blue);
        EXPECT_EQ(annotationColorText(c), text);
    }
    // Far past full scale the written value saturates where reading it back
    // still gives it: a second save writes what the first did.
    for (const char* text : {"rgb(10044444444444444444444444444%,0%,100%)", "rgb(-3000000%,250%,9999%)"}) {
        uiColor c{};
        parseAnnotationColor(text, c.red, c.green, c.blue);
        // The first text written cannot equal the input, which is out of range. What has to hold
        // is that reading and writing it once more changes nothing, or a markup would drift with
        // repeated saves.
        const std::string once = annotationColorText(c);
        uiColor again{};
        parseAnnotationColor(once, again.red, again.green, again.blue);
        EXPECT_EQ(annotationColorText(again), once) << text;
    }
    uiColor huge{};
    // Even values at the ends of the int range come out limited to 10000% in either direction.
    parseAnnotationColor("rgb(2147483647%,-2147483647%,0%)", huge.red, huge.green, huge.blue);
    EXPECT_EQ(annotationColorText(huge), "rgb(10000%,-10000%,0%)");
}

TEST(AnnotationMarkupWriter, theMeasuresModeFollowsItsLine)
{
    const struct {
        bool line;
        int axis;
        const char* mode;
    } cases[] = {{false, 0, "area"}, {false, 2, "area"}, {true, 0, "diagonal"}, {true, 1, "horizontal"}, {true, 2, "vertical"}};
    for (const auto& c : cases) {
        AnnotationFixture f;
        f.layer->addNode("1");
        const auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {1, 2, 3, 4}));
        // The fields are set directly, without a drag. With mLineMode off the axis has no say,
        // which is why axis 2 still writes "area"; with it on, 0, 1 and 2 pick diagonal,
        // horizontal and vertical.
        m->mLineMode = c.line;
        m->mAxis = c.axis;
        // The searched text runs to the closing "/>", so it also pins mode as the last attribute,
        // right after the thickness.
        EXPECT_NE(shapeOf(m).find("lineThickness=\"2\" mode=\"" + std::string(c.mode) + "\"/>"), std::string::npos)
            << c.mode;
    }
}

// A stroke of n points gives n - 1 lines, and no line joins one stroke to the next: the two
// strokes of three give four lines, with none from 2 0 to 9 9. A lone point leaves nothing in the
// markup.
TEST(AnnotationMarkupWriter, aPenWritesOneLinePerSegmentCutToTwoDecimals)
{
    const struct {
        const char* why;
        std::vector<qvlAnnotationPencil::Stroke> strokes;
        std::vector<std::string> lines;
    } cases[] = {
        {"five points, four segments", {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
         {"0 0 1 1", "1 1 2 2", "2 2 3 3", "3 3 4 4"}},
        {"one point, none", {{{5, 5}}}, {}},
        {"two strokes of three, the first's first", {{{0, 0}, {1, 0}, {2, 0}}, {{9, 9}, {8, 9}, {7, 9}}},
         {"0 0 1 0", "1 0 2 0", "9 9 8 9", "8 9 7 9"}},
        {"cut, not rounded; tiny negatives are 0; six digits", {{{12.345f, -0.005f}, {1234567, 0.999f}}},
         {"12.34 0 1.23457e+06 0.99"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnnotationFixture f;
        f.layer->addNode("1");
        const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->createAnnotation("pen", {}));
        ASSERT_TRUE(pen);
        pen->mStrokes = c.strokes;
        // The element is kept here rather than dumped at once, because the lines are read from its
        // children first. The dump() at the end of the loop frees it and so has to stay last.
        xmlNodePtr shape = pen->toShapeElement();
        std::vector<std::string> lines;
        for (xmlNodePtr line = shape->children; line; line = line->next) {
            std::string values;
            for (const char* name : {"x1", "y1", "x2", "y2"}) {
                xmlChar* v = xmlGetProp(line, reinterpret_cast<const xmlChar*>(name));
                // xmlGetProp returns a copy that the caller must release with xmlFree, so the text
                // is taken into values first. The blank is put only between values, giving "0 0 1
                // 1".
                values += joinText({values.empty() ? "" : " ", reinterpret_cast<const char*>(v)});
                xmlFree(v);
            }
            lines.push_back(values);
        }
        EXPECT_EQ(lines, c.lines);
        // rfind with position 0 matches only at the very start, which makes this a prefix check.
        // It stops before the tag's end, since a pen without lines closes differently from one
        // with children.
        EXPECT_EQ(dump(shape).rfind("<shape type=\"pen\" color=\"rgb(0%,0%,0%)\" lineThickness=\"2\"", 0), 0u);
    }
}

TEST(AnnotationMarkupWriter, theNodesIdAndStampsComeLast)
{
    AnnotationFixture f;
    // The id and stamps sit between foo and bar on purpose. The attributes the layer does not use
    // itself keep their order and move in front, and the text child keeps its place before the
    // shape.
    ASSERT_TRUE(f.layer->loadMarkup("<markup foo=\"1\" id=\"3\" created=\"2020-01-02T03:04:05Z\" modified=\"x\" bar=\"2\">"
                                    "<text>note</text><shape type=\"bitmap\" color=\"black\" x=\"1\" y=\"2\"/></markup>",
                                    std::nullopt));
    const auto node = f.layer->findNode("3");
    ASSERT_TRUE(node);
    // Overwrites the "x" that was read, so the output shows that the stamp is written from the
    // field and not from the stored attribute.
    node->mModified = "2021-01-01T00:00:00Z";
    EXPECT_EQ(dump(node->toMarkup()),
              "<markup foo=\"1\" bar=\"2\" id=\"3\" created=\"2020-01-02T03:04:05Z\" modified=\"2021-01-01T00:00:00Z\">"
              "<text>note</text><shape type=\"bitmap\" color=\"rgb(0%,0%,0%)\" x=\"1\" y=\"2\"/></markup>");
}

// The expected text is the writer's own form, so it can differ from the input: named colours turn
// into percentages, a missing colour into black, and the thickness is the annotation's own 2
// whatever was stored.
TEST(AnnotationMarkupReader, shapesComeBackAsTheyWereWritten)
{
    const struct {
        const char* why;
        const char* shape;
        const char* written;
    } cases[] = {
        {"a pin", "<shape type=\"bitmap\" color=\"rgb(100%,50%,0%)\" x=\"40\" y=\"60\"/>",
         "<shape type=\"bitmap\" color=\"rgb(100%,50%,0%)\" x=\"40\" y=\"60\"/>"},
        {"a densitometer", "<shape type=\"densitometer\" color=\"blue\" x=\"-5\" y=\"7\"/>",
         "<shape type=\"densitometer\" color=\"rgb(0%,0%,100%)\" x=\"-5\" y=\"7\"/>"},
        {"the stored thickness gives way", "<shape type=\"rect\" color=\"green\" left=\"1\" top=\"2\" right=\"3\" "
                                           "bottom=\"4\" lineThickness=\"9\"/>",
         "<shape type=\"rect\" color=\"rgb(0%,100%,0%)\" left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" lineThickness=\"2\"/>"},
        {"a line measure", "<shape type=\"measure\" color=\"white\" left=\"10\" top=\"20\" right=\"30\" bottom=\"40\" "
                           "lineThickness=\"2\" mode=\"vertical\"/>",
         "<shape type=\"measure\" color=\"rgb(100%,100%,100%)\" left=\"10\" top=\"20\" right=\"30\" bottom=\"40\" "
         "lineThickness=\"2\" mode=\"vertical\"/>"},
        {"an unknown mode stays an area", "<shape type=\"measure\" left=\"0\" top=\"0\" right=\"5\" bottom=\"5\" "
                                          "mode=\"sideways\"/>",
         "<shape type=\"measure\" color=\"rgb(0%,0%,0%)\" left=\"0\" top=\"0\" right=\"5\" bottom=\"5\" "
         "lineThickness=\"2\" mode=\"area\"/>"},
        {"decimals are cut, no number reads 0, no right no width",
         "<shape type=\"oval\" left=\"7.9\" top=\"abc\" bottom=\"12\"/>",
         "<shape type=\"oval\" color=\"rgb(0%,0%,0%)\" left=\"7\" top=\"0\" right=\"7\" bottom=\"12\" lineThickness=\"2\"/>"},
        // atoi would overflow on server text; it saturates here.
        {"numbers past the int range saturate",
         "<shape type=\"rect\" left=\"-99999999999\" top=\"0\" right=\"99999999999\" bottom=\"1\"/>",
         "<shape type=\"rect\" color=\"rgb(0%,0%,0%)\" left=\"-2147483648\" top=\"0\" right=\"2147483647\" bottom=\"1\" "
         "lineThickness=\"2\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnnotationFixture f;
        // The shape is wrapped in a markup element because a shape as the root is not read.
        EXPECT_TRUE(f.layer->loadMarkup(std::string("<markup id=\"5\">") + c.shape + "</markup>", std::nullopt));
        const auto node = f.layer->findNode("5");
        ASSERT_TRUE(node);
        // Exactly one item, checked with ASSERT because the next line takes the first.
        ASSERT_EQ(node->mItems.size(), 1u);
        EXPECT_EQ(shapeOf(node->mItems[0]), c.written);
    }
}

// The markup holds only the four sides of the frame, not where the drag began. A line read back
// therefore runs from left, top to right, bottom, here from 10, 20 to 110, 120.
TEST(AnnotationMarkupReader, aLineMeasureComesBackFromTheTopLeft)
{
    AnnotationFixture f;
    f.layer->loadMarkup("<markup id=\"1\"><shape type=\"measure\" left=\"10\" top=\"20\" right=\"110\" bottom=\"120\" "
                        "mode=\"diagonal\"/></markup>",
                        std::nullopt);
    const auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->findNode("1")->mItems.at(0));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->mLineMode);
    EXPECT_EQ((std::array{m->mX1, m->mY1, m->mX2, m->mY2}), (std::array{10.f, 20.f, 110.f, 120.f}));
}

// The colour carries over from shape to shape inside the markup. Even a shape of unknown kind
// passes its colour on, though it adds no item itself.
TEST(AnnotationMarkupReader, aShapeWithoutColourTakesTheOneBefore)
{
    AnnotationFixture f;
    // The notice about the unknown colour goes to stderr, so the capture must start before the
    // load; GetCapturedStderr() ends it.
    testing::internal::CaptureStderr();
    f.layer->loadMarkup("<markup id=\"1\"><shape type=\"rect\" color=\"rgb(0%,0%,100%)\" left=\"0\" top=\"0\" right=\"5\" "
                        "bottom=\"5\"/><shape type=\"oval\" left=\"0\" top=\"0\" right=\"5\" bottom=\"5\"/>"
                        "<shape type=\"nothing\" color=\"yellow\"/><shape type=\"rect\" left=\"0\" right=\"1\"/>"
                        "<shape type=\"rect\" color=\"plaid\"/></markup>",
                        std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto& items = f.layer->findNode("1")->mItems;
    // Five shapes are read and the third is skipped, so from there on the indexes are one lower:
    // items[2] is the fourth shape and items[3] the fifth.
    ASSERT_EQ(items.size(), 4u) << "an unknown kind is skipped";
    EXPECT_EQ(items[1]->mLineColour, (uiColor{0, 0, 1, 1})) << "the colour before";
    EXPECT_EQ(items[2]->mLineColour, (uiColor{1, 1, 0, 1})) << "the skipped shape's colour stays";
    EXPECT_EQ(items[3]->mLineColour, (uiColor{0, 0, 0, 1})) << "an unknown colour is black";
    EXPECT_NE(log.find("Unknown annotation color format, default to black: plaid\n"), std::string::npos) << log;
}

TEST(AnnotationMarkupReader, nodesComeFromTheRootOrItsMarkupChildren)
{
    AnnotationFixture f;
    test::DebugCapture debug;
    // The root is no markup itself, so its children are looked at. The element called other is
    // passed over without ending the search.
    EXPECT_TRUE(f.layer->loadMarkup("<root><markup id=\"3\"/><other/><markup id=\"4\"/></root>", std::nullopt));
    EXPECT_TRUE(f.layer->findNode("3"));
    EXPECT_TRUE(f.layer->findNode("4"));
    EXPECT_EQ(debug.count("notif:created\n"), 2);

    // Without an id the next free number, or the note's id when one is set.
    f.layer->loadMarkup("<markup/>", std::nullopt);
    EXPECT_TRUE(f.layer->findNode("5"));
    f.layer->mNoteId = "77";
    f.layer->loadMarkup("<markup id=\"\"/>", std::nullopt);
    EXPECT_TRUE(f.layer->findNode("77")) << "an empty id counts as none";

    // What does not parse reads nothing, and still answers true.
    const std::size_t nodes = f.layer->mNodes.size();
    // The last text is well-formed, but its root is no markup and has no markup child. As all four
    // answer true, the return value does not tell whether anything was read; only the node count
    // does.
    for (const char* text : {"", "not xml at all", "<", "<shape type=\"rect\"/>"})
        EXPECT_TRUE(f.layer->loadMarkup(text, std::nullopt)) << text;
    EXPECT_EQ(f.layer->mNodes.size(), nodes);
}

// The second load finds node 9 and appends to it. Shapes are not compared with those already
// there, so a reload that is meant to replace has to clear the node first.
TEST(AnnotationMarkupReader, readingTwiceAddsTheShapesTwiceToOneNode)
{
    AnnotationFixture f;
    const std::string text = "<markup id=\"9\"><shape type=\"rect\" left=\"0\" top=\"0\" right=\"5\" bottom=\"5\"/></markup>";
    f.layer->loadMarkup(text, std::nullopt);
    f.layer->loadMarkup(text, std::nullopt);
    EXPECT_EQ(f.layer->mNodes.size(), 1u);
    EXPECT_EQ(f.layer->findNode("9")->mItems.size(), 2u);
}

TEST(AnnotationMarkupReader, aMergeKeepsTheNodesShapesAndAddsTheIncomingParts)
{
    AnnotationFixture f;
    f.layer->loadMarkup("<markup id=\"2\" a=\"1\"><text>one</text><shape type=\"rect\" left=\"0\" top=\"0\" right=\"5\" "
                        "bottom=\"5\"/></markup>",
                        std::nullopt);
    // The first load created the node and sent its event; without this the check for a silent
    // merge would fail.
    f.events.clear();
    // The second argument names the node to merge into, and the incoming id "other" is ignored.
    // Attribute a takes the new value 2, b is added, and the oval joins the rectangle.
    f.layer->loadMarkup("<markup id=\"other\" a=\"2\" b=\"3\"><text>two</text><shape type=\"oval\" left=\"0\" top=\"0\" "
                        "right=\"5\" bottom=\"5\"/></markup>",
                        std::string("2"));
    const auto node = f.layer->findNode("2");
    ASSERT_TRUE(node);
    EXPECT_TRUE(f.events.empty()) << "a merge sends no event";
    EXPECT_EQ(node->mItems.size(), 2u);
    EXPECT_FALSE(node->mModified.empty());
    // Both stamps hold the time of the run, so they are cut out before comparing. The text is then
    // taken only up to the first shape, which leaves the attributes and the text children.
    const std::string written = withoutStamps(dump(node->toMarkup()));
    EXPECT_EQ(written.substr(0, written.find("<shape")),
              "<markup a=\"2\" b=\"3\" id=\"2\"><text>one</text><text>two</text>")
        << "attributes replaced at the end, children accumulate";
}

TEST(AnnotationMarkupReader, aMarkupReadAndWrittenAgainKeepsItsCreationStamp)
{
    AnnotationFixture f;
    f.layer->loadMarkup("<markup id=\"8\" created=\"2019-05-06T07:08:09Z\"/>", std::nullopt);
    EXPECT_EQ(f.layer->findNode("8")->mCreated, "2019-05-06T07:08:09Z");
    f.layer->loadMarkup("<markup id=\"9\"/>", std::nullopt);
    // The time of reading is not known in advance, so the length is compared, and the check below
    // makes sure that node 8's stamp was not reused.
    EXPECT_EQ(f.layer->findNode("9")->mCreated.size(), std::string("2019-05-06T07:08:09Z").size())
        << "without one, the time of reading";
    EXPECT_NE(f.layer->findNode("9")->mCreated, "2019-05-06T07:08:09Z");
}

// A segment continues the stroke when its start and the last end are equal after cutting both to
// whole numbers: 3.2, 4.7 cuts to 3, 4 and joins, while 1.5, 2.5 after 20, 5 begins a new stroke.
TEST(AnnotationMarkupReader, aPensSegmentsJoinWhereTheyMeetInWholeNumbers)
{
    AnnotationFixture f;
    f.layer->loadMarkup("<markup id=\"1\"><shape type=\"pen\" color=\"rgb(100%,0%,0%)\">"
                        "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\"/><line x1=\"10\" y1=\"10\" x2=\"20\" y2=\"5\"/>"
                        "<line x1=\"1.5\" y1=\"2.5\" x2=\"3\" y2=\"4\"/><line x1=\"3.2\" y1=\"4.7\" x2=\"6\" y2=\"6\"/>"
                        "<line x1=\"nan\" y1=\"0\" x2=\"1\" y2=\"1\"/><line x1=\"0\" y1=\"0\" x2=\"1e300\" y2=\"1\"/>"
                        "<line x1=\"5\" y1=\"inf\"/>"
                        "<line x1=\"50\" y1=\"60\"/></shape></markup>",
                        std::nullopt);
    // The cast also yields null when mPending is empty, so the ASSERT covers both a missing pen
    // and an annotation of another kind.
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->mPending);
    ASSERT_TRUE(pen) << "the pen read stays pending";
    using Stroke = qvlAnnotationPencil::Stroke;
    // The segments with nan, 1e300 and inf leave no trace here, neither as points nor as empty
    // strokes. 1e300 is finite as a double but far beyond what a float can hold.
    const std::vector<Stroke> expected = {
        {},                                  // the stroke begun before the first segment
        {{0, 0}, {10, 10}, {20, 5}},         // whole numbers join
        {{1.5f, 2.5f}, {3, 4}, {6, 6}},      // a start that cuts to the last end joins, its own start lost
        {{50, 60}, {50, 60}},                // missing ends repeat the start
    };
    // Values that are no finite number are left out: NaN points made NaN
    // frames and vertices.
    EXPECT_EQ(pen->mStrokes, expected);
    EXPECT_EQ(pen->mLineColour, (uiColor{1, 0, 0, 1}));
    // One non-finite point would spread into the frame, so the frame is checked besides the
    // strokes.
    EXPECT_TRUE(std::isfinite(pen->mImageRect.right));
}

TEST(AnnotationMarkupRoundTrip, aNodeWrittenAndReadAgainWritesTheSame)
{
    AnnotationFixture f;
    // The text is already in the writer's form, with id and stamps last, colours in percent,
    // thickness 2 and at most two decimals, so an exact match is possible. The empty modified
    // shows that a plain load does not stamp the node, and the two pen lines meet at 3, 4, so they
    // are joined on reading and split again on writing.
    const std::string text =
        "<markup note=\"n\" id=\"12\" created=\"2020-01-01T00:00:00Z\" modified=\"\"><text>hello &amp; bye</text>"
        "<shape type=\"rect\" color=\"rgb(100%,0%,100%)\" left=\"512\" top=\"768\" right=\"1536\" bottom=\"1536\" "
        "lineThickness=\"2\"/><shape type=\"bitmap\" color=\"rgb(100%,50%,0%)\" x=\"1000\" y=\"1100\"/>"
        "<shape type=\"pen\" color=\"rgb(0%,0%,100%)\" lineThickness=\"2\"><line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>"
        "<line x1=\"3\" y1=\"4\" x2=\"5.5\" y2=\"6.25\"/></shape>"
        "<shape type=\"measure\" color=\"rgb(100%,100%,100%)\" left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" "
        "lineThickness=\"2\" mode=\"horizontal\"/></markup>";
    f.layer->loadMarkup(text, std::nullopt);
    EXPECT_EQ(f.layer->nodeMarkup("12"), text);
    EXPECT_EQ(dump(f.layer->findNode("12")->toMarkup()), text) << "the element says the same as the text";
    // An unknown id gives no value at all rather than an empty string.
    EXPECT_EQ(f.layer->nodeMarkup("13"), std::nullopt);
}

} // namespace
} // namespace orvane
