// The writer's framing, value forms, ids and text fitting.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "markup/MarkupWriter.h"
#include "ui/text/Fonts.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using MarkupWriter = orvane::test::WriterTest;

// A default box as a group writes it, with the group's two flags.
const char* const kDefaultGroupBox =
    "<root><HBox x='0' y='0' width='100%' height='100%' color='black' borderColor='rgba(0,0,0,0)' "
    "align='absolute'"
    " clip='false' enabled='true' toggle='false' selected='false' opacity='255' shadow='false' shadowSize='0'"
    " spacing='2' isStripBox='true' visible='false' priority='0' renderChildrenOnly='0' "
    "mouseEventsOnInvisible='1'"
    " fadeEffect='0' detectionRectExpanded='1' maskOverPrevious='0' dynamic='0' draggable='false'"
    " positionCentered='0' cornerSize='0' returnTrueIfContainsMouseOnMoveEvent='false'"
    " slightlyTransparentBackground='true'></HBox></root>";

// The box text is full of apostrophes, so it travels inside the content attribute as base64, whose
// alphabet has none.
TEST_F(MarkupWriter, defaultGroupIsOneGroupBoxWithItsBoxInBase64)
{
    uiBuilder builder;
    uiGroupParams group;
    builder.writeGroup(group);
    EXPECT_TRUE(builder.finish());
    EXPECT_EQ(builder.documentText(), "<root><groupBox id='object1' type='strip' content='" +
                                          base64Encode(kDefaultGroupBox) + "'/></root>");
}

TEST_F(MarkupWriter, objectsCarryIdTypeFramingFlagsAndTheirBody)
{
    uiBuilder builder;
    uiGroupParams group;
    // Building the params already drew object1, the id a default group is written with, so the
    // emptied id makes writeGroup draw the second one. The literal ids in this file hold only
    // while the counters start at 1 for each test.
    group.id.clear();
    // Set on the group but written on the object: beginObject64 emits it as '1' below, where an
    // object without a group gets '0'.
    group.needsAutomaticHorizontalAlignment = true;
    // With omitStrip off, the group opens with a strip element of its own, typed by stripType,
    // ahead of the object.
    group.omitStrip = false;
    group.stripType = "rect";
    builder.writeGroup(group);
    EXPECT_EQ(group.id, "object2") << "an empty group id takes the next group id and is stored back";

    uiObjectParams object; // the first object id: object1, as the first group's
    EXPECT_EQ(object.id, "object1");
    object.needsAlignment = false;
    object.enabled = false;
    builder.beginObject64(object);
    // The caller fills the body between begin and end. What is collected here comes out
    // base64-encoded in the content attribute, so the checks further down have to decode it before
    // looking inside.
    builder.objectBody() += builder.beginObjectXml(object, true) + "<child/>" + uiBuilder::endObjectXml();
    builder.endObject64();
    builder.finish();

    const std::string& text = builder.documentText();
    // The spaces around the equals sign after type belong to the strip's exact text, unlike the
    // object's type='rect', so the search string has to keep them.
    const std::size_t strip = text.find("<object64 id='strip1' type = 'rect' content='");
    ASSERT_NE(strip, std::string::npos) << text;
    EXPECT_NE(text.find("'/><object64 id='object1' type='rect' needsAlignment='0'"
                        " needsAutomaticHorizontalAlignment='1' content='"),
              std::string::npos)
        << "the strip closes with '/>, the object's flags are written 1/0";
    // Twenty is the length of the expected ending: 2 for the apostrophe and bracket, 11 for the
    // object64 close and 7 for the root close. Changing the literal means changing the count with
    // it.
    EXPECT_EQ(text.substr(text.size() - 20), "'></object64></root>");

    const std::string body = test::decodedContent(text, "//object64[@id='object1']");
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // body starts with this text. The enabled='false' near its end is object.enabled, handed down
    // to the box.
    EXPECT_EQ(
        body.rfind("<objectXml type='rect' id='object1'><HBox x='0' y='0' width='100%' height='100%'"
                   " color='black' borderColor='rgba(0,0,0,0)' align='absolute' clip='false' enabled='false'",
                   0),
        0u)
        << body;
    // An object's box stops at cornerSize; the two flags that follow it in kDefaultGroupBox are
    // the group's. The child sits after the box's close but inside objectXml.
    EXPECT_NE(body.find("cornerSize='0'></HBox><child/></objectXml>"), std::string::npos) << body;
}

TEST_F(MarkupWriter, anObjectWithoutAGroupIsNotAutomaticallyAligned)
{
    uiBuilder builder;
    uiObjectParams object;
    builder.beginObject64(object);
    builder.endObject64();
    builder.finish();
    // With no body the content attribute is still written, as an empty string.
    EXPECT_EQ(builder.documentText(),
              "<object64 id='object1' type='rect' needsAlignment='1' needsAutomaticHorizontalAlignment='0'"
              " content=''></object64></root>")
        << "finish without writeGroup has no opening root";
}

TEST_F(MarkupWriter, beginningAgainDropsTheUnfinishedObject)
{
    uiBuilder builder;
    uiObjectParams first, second;
    builder.beginObject64(first);
    builder.objectBody() += "lost";
    builder.beginObject64(second);
    builder.endObject64();
    builder.finish();
    // The closing apostrophe makes this a search for the whole id: object1 alone would also be
    // found in object10.
    EXPECT_EQ(builder.documentText().find(first.id + "'"), std::string::npos);
    // A body is stored encoded, so the plain word would be missing even if it had survived. The
    // search is for its encoded form, bG9zdA==.
    EXPECT_EQ(builder.documentText().find(base64Encode("lost")), std::string::npos);
}

TEST_F(MarkupWriter, emptyTextsWriteNoAttributeWhileFlagsAndNumbersAlwaysDo)
{
    uiRectParams rect;
    // These three emptied texts are the ones missing from the list below, which leaves 24 of the
    // 27 attributes a default box writes.
    rect.color.clear();
    rect.align.clear();
    rect.x.clear();
    const Markup box("<HBox" + uiBuilder::writeRectAttributes(rect) + "/>");
    ASSERT_TRUE(box.parsed());
    // Vectors compare element by element, so the order counts as well as the names.
    EXPECT_EQ(box.attributeNames("/HBox"), (std::vector<std::string>{"y",
                                                                     "width",
                                                                     "height",
                                                                     "borderColor",
                                                                     "clip",
                                                                     "enabled",
                                                                     "toggle",
                                                                     "selected",
                                                                     "opacity",
                                                                     "shadow",
                                                                     "shadowSize",
                                                                     "spacing",
                                                                     "isStripBox",
                                                                     "visible",
                                                                     "priority",
                                                                     "renderChildrenOnly",
                                                                     "mouseEventsOnInvisible",
                                                                     "fadeEffect",
                                                                     "detectionRectExpanded",
                                                                     "maskOverPrevious",
                                                                     "dynamic",
                                                                     "draggable",
                                                                     "positionCentered",
                                                                     "cornerSize"}));
}

// The reason labels the row in a failure message; the value is what has to survive the trip
// through the markup.
struct ValueRow {
    const char* why;
    std::string value;
};

// Server names and user texts with everything that could end an attribute.
const ValueRow kHostileValues[] = {
    {"apostrophe", "Client's proof"},
    {"quote and angle brackets", "a \"b\" <c> d"},
    {"ampersand and an entity look-alike", "R&D &amp; more"},
    {"an attempt to add an attribute", "x' onClick='exitViewer()"},
    {"line break and tab", "two\nlines\tand tab"},
};

TEST_F(MarkupWriter, everyValueIsEscapedAndReadsBackUnchanged)
{
    for (const ValueRow& row : kHostileValues) {
        SCOPED_TRACE(row.why);
        // The same value goes in as an id and as a colour, so both the objectXml element and the
        // box inside it are tried.
        uiObjectParams object;
        object.id = row.value;
        object.type = "rect";
        object.color = row.value;
        uiBuilder builder;
        std::string text = builder.beginObjectXml(object, true) + uiBuilder::endObjectXml();
        // Parsing undoes the escaping, so the checks compare with the raw value. A conforming XML
        // parser turns a raw line break or tab in an attribute into a space, so the last row comes
        // back only if those are written as character references.
        const Markup doc(text);
        ASSERT_TRUE(doc.parsed()) << text;
        EXPECT_EQ(doc.at("/objectXml", "id"), row.value);
        EXPECT_EQ(doc.at("//HBox", "color"), row.value);
        // 27 is the full set of a default box: the 24 names listed in the test above plus x, color
        // and align. An onClick slipped in through the colour would make it 28.
        EXPECT_EQ(doc.attributeNames("//HBox").size(), 27u) << "no attribute was added";
        std::string element;
        // The writer appends with a leading space, so the result can follow an element name
        // directly.
        uiBuilder::writeStringAttribute(element, "text", row.value);
        EXPECT_EQ(Markup("<e" + element + "/>").at("/e", "text"), row.value);
    }
    // Reading back cannot tell one spelling of an apostrophe from another; this pins the entity
    // that is written.
    std::string apostrophe;
    uiBuilder::writeStringAttribute(apostrophe, "text", "it's");
    EXPECT_EQ(apostrophe, " text='it&apos;s'");
}

TEST_F(MarkupWriter, integersAreDecimalAndRealsKeepSixDigits)
{
    std::string out;
    uiBuilder::writeIntAttribute(out, "range", 10000);
    uiBuilder::writeIntAttribute(out, "count", 1234567);
    uiBuilder::writeIntAttribute(out, "low", -200000);
    // 0.4f widens to about 0.400000006, which six significant digits bring back to 0.4. The same
    // rule turns 1234567 into 1.23457e+06, while the integer writer keeps its seven digits.
    uiBuilder::writeFloatAttribute(out, "delay", 0.4f);
    uiBuilder::writeFloatAttribute(out, "step", 1234567.0f);
    uiBuilder::writeFloatAttribute(out, "whole", 255.0);
    uiBuilder::writeBoolAttribute(out, "flag", false);
    EXPECT_EQ(out, " range='10000' count='1234567' low='-200000' delay='0.4' step='1.23457e+06' whole='255'"
                   " flag='false'");

    uiRectParams rect;
    rect.priority = 1234567; // read back by the length reader, which takes no exponent
    EXPECT_NE(uiBuilder::writeRectAttributes(rect).find(" priority='1234567'"), std::string::npos);
}

TEST_F(MarkupWriter, elementsNameTheirTypeAndCloseOnRequest)
{
    uiObjectParams object;
    object.type = "rect";
    // The params took object1 when they were built, so the emptied id is filled with object2.
    object.id.clear();
    uiBuilder builder;
    const std::string open = builder.writeElement(object, false);
    EXPECT_EQ(open.rfind("<rect id='object2' x='0'", 0), 0u) << open;
    const std::string closed = builder.writeElement(object, true);
    EXPECT_EQ(closed.substr(closed.size() - 8), "></rect>");
    EXPECT_EQ(uiBuilder::writeHBox(uiRectParams(), true).substr(0, 12), "<HBox x='0' ");
}

TEST_F(MarkupWriter, idsStayUniqueAcrossThreads)
{
    constexpr int kThreads = 4, kEach = 2000;
    // The four lists exist before the first thread starts and each thread touches its own, so the
    // id counter is what the threads share.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(makeObjectId());
        });
    for (std::thread& thread : threads)
        thread.join();
    // A set drops repeats, so a single id handed out twice leaves fewer than 8000.
    std::set<std::string> all;
    for (const auto& list : made)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(makeGroupObjectId(), "object1") << "group ids count apart";
    EXPECT_EQ(makeStripId(), "strip1");
}

// --- text fitting ----------------------------------------------------------------

int fittingWidth(const std::string& text)
{
    const qvlFont* font = getCachedFont(11, false, false);
    // The font's advance plus one for each character, cut to a whole number. size counts bytes, so
    // this suits ASCII text.
    return int(font->advance(text) + float(text.size()));
}

TEST_F(MarkupWriter, measuringTreatsControlCharactersAsXI)
{
    const qvlFont* font = getCachedFont(12, false, false);
    ASSERT_NE(font, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    EXPECT_EQ(measureTextWidth(font, nullptr, true), 0.0f);
    EXPECT_EQ(measureTextWidth(nullptr, u"abc", true), 0.0f);
    EXPECT_EQ(measureTextWidthUtf8(font, nullptr, true), 0.0f);
    // The flag asks for the replacement: the tab counts as two letters, so a, tab, b is as wide as
    // aXIb measured without it.
    EXPECT_FLOAT_EQ(measureTextWidth(font, u"a\tb", true), measureTextWidth(font, u"aXIb", false));
    EXPECT_FLOAT_EQ(measureTextWidth(font, u"Proof", false), font->advance("Proof"));
    EXPECT_FLOAT_EQ(measureTextWidthUtf8(font, "Proof", false), font->advance("Proof"));
    EXPECT_GT(measureTextWidthUtf8(font, "caf\xc3\xa9", false), measureTextWidthUtf8(font, "caf", false));
    EXPECT_EQ(replaceControlCharacters(u"a\nb\x1f"), u"aXIbXI");
}

TEST_F(MarkupWriter, truncationKeepsWhatFitsBesideTheSuffix)
{
    ASSERT_NE(getCachedFont(11, false, false), nullptr);
    // Forty equal letters make the result countable: half the width holds 20 of them, and a 21st
    // would no longer fit beside the suffix.
    const std::string name(40, 'n');
    const int width = fittingWidth(name);
    ASSERT_EQ(width % 2, 0) << "pick a text of even width";
    // Room for half the text once the suffix is placed.
    const int maximum = width / 2 + fittingWidth("...");
    EXPECT_EQ(truncateTextToWidth(11, name, nullptr, "...", maximum), std::string(20, 'n') + "...");
    EXPECT_EQ(truncateTextToWidth(11, name, nullptr, "...", width), name)
        << "a text that fits gains no suffix";
    // Without a suffix nothing is reserved, so being one short costs one letter: 40 become 39.
    EXPECT_EQ(truncateTextToWidth(11, name, nullptr, nullptr, width - 1).size(), 39u);
    // The suffix needs at least 3, one for each of its dots, before their advance is added. It is
    // returned whole even though it exceeds the limit of 2.
    EXPECT_EQ(truncateTextToWidth(11, name, nullptr, "...", 2), "...") << "no room left keeps none of it";
    EXPECT_EQ(truncateTextToWidth(11, "", nullptr, "...", 0), "");
}

TEST_F(MarkupWriter, wideTruncationNeverSplitsACharacter)
{
    ASSERT_NE(getCachedFont(11, false, false), nullptr);
    EXPECT_EQ(truncateTextToWidth(11, "\xc3\xa9t\xc3\xa9\tx", nullptr, "...", 1000), "\xc3\xa9t\xc3\xa9XIx")
        << "non-ASCII text comes back with control characters replaced, even when it fits";
    // Letters outside the basic plane are surrogate pairs in UTF-16.
    std::string text;
    // Each round adds one plain letter and one pair, 36 UTF-16 units in the end, so a cut counted
    // in units could land inside a pair.
    for (int i = 0; i < 12; ++i)
        text += "a\xf0\x9d\x90\x80"; // MATHEMATICAL BOLD CAPITAL A
    // Steps of 3 move the cut through the text, so that some limits run out in the middle of a
    // pair.
    for (int maximum = 0; maximum < 400; maximum += 3) {
        const std::string cut = truncateTextToWidth(11, text, nullptr, "...", maximum);
        EXPECT_EQ(cut.find("\xef\xbf\xbd"), std::string::npos) << "a half pair became U+FFFD at " << maximum;
        EXPECT_EQ(wideToUtf8(utf8ToUtf16(cut)), cut) << maximum;
    }
}

} // namespace
