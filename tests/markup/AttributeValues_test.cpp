/*
 * Drives the readers of lengths, colours, action strings and XML attributes, and the converters
 * between UTF-8 and wide text, with short literal inputs, and compares the results with fixed
 * values. The length and colour cases sit in tables that expectLengths and expectColours walk.
 * Both walkers run twice, in their own tests and again under a locale with a decimal comma, so
 * they must not depend on state left by an earlier run. The remaining tests hold their own inputs,
 * parsing small documents with libxml where a node is needed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "UITestSupport.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "support/CommaLocale.h"

using namespace orvane;

namespace {

// One call of parseFloatExpression. The reference is the length that 100% stands for, so "50%-90"
// against 400 is 200 - 90 = 110.
struct LengthRow {
    const char* why;
    const char* text;
    float reference;
    float expected;
};

// Lengths as panels write them: a percentage of the parent, then signed terms.
const LengthRow kFloatLengths[] = {
    {"percentage minus a term", "50%-90", 400, 110},
    {"whole reference plus", "100%+8", 400, 408},
    {"whole reference", "100%", 400, 400},
    {"plain number", "30", 400, 30},
    {"blank separates terms", "10 20", 0, 30},
    {"minus", "5-3", 0, 2},
    {"doubled minus reads as one", "5--3", 0, 2},
    {"leading signs", "--5", 0, -5},
    {"mixed signs stay negative", "-+5", 0, -5},
    {"unit rejects the term", "5px", 0, 0},
    {"exponent rejects the term", "1e3", 0, 0},
    {"letters", "abc", 0, 0},
    {"the percentage still counts", "50%px", 200, 100},
    {"ten terms at most", "1 1 1 1 1 1 1 1 1 1 1", 0, 10},
    {"f suffix", "1.5f", 0, 1.5f},
    {"percent of full plus terms that add", "100%-20+4", 100, 84},
    {"blank before a term adds it", "100%-20 4", 100, 84},
    {"percentage before atof junk", "x%+3", 100, 3},
    {"infinite percentage is refused", "inf%", 100, 0},
    {"huge term stays finite", "999999999999999999999999999999999999999999", 0, 3.4028235e38f},
};

// The whole-number counterpart: fractions are cut toward zero and results outside the int range
// stop at INT_MIN or INT_MAX.
struct IntRow {
    const char* why;
    const char* text;
    int reference;
    int expected;
};

// Truncation shows in the negative row: -50% of 3 is -1.5, which must give -1 where rounding down
// would give -2. In the last row each term fits an int and just their sum does not.
const IntRow kIntLengths[] = {
    {"f suffix cut", "1.5f", 0, 1},
    {"truncated decimals", "2.7", 0, 2},
    {"integer percentage", "33%", 100, 33},
    {"negative percentage truncates toward zero", "-50%", 3, -1},
    {"percentage and terms", "50%-90", 400, 110},
    {"percentage product beyond int saturates", "99999999999%", 100, INT_MAX},
    {"reference times percentage beyond int", "2147483647%", 2147483647, INT_MAX},
    {"negative product saturates", "-2147483647%", 2147483647, INT_MIN},
    {"term beyond int saturates", "99999999999", 0, INT_MAX},
    {"terms that overflow when added saturate", "2147483647 2147483647", 0, INT_MAX},
};

void expectLengths()
{
    // The default passed is -1, which no float row expects, so refused text has to come out as 0
    // and cannot pass by falling back on the default.
    for (const LengthRow& row : kFloatLengths) {
        SCOPED_TRACE(row.why);
        EXPECT_FLOAT_EQ(parseFloatExpression(row.text, -1, row.reference), row.expected);
    }
    for (const IntRow& row : kIntLengths) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(parseIntExpression(row.text, -1, row.reference), row.expected);
    }
    // The default comes back as it is for empty or null text; the reference of 100 plays no part.
    EXPECT_EQ(parseFloatExpression("", 7, 100), 7.0f) << "empty gives the default";
    EXPECT_EQ(parseFloatExpression(nullptr, 7, 100), 7.0f);
    EXPECT_EQ(parseIntExpression(nullptr, 7, 100), 7);
}

// Refused text yields 0,0,0,0, and so does the valid "rgba(0%,0%,0%,0%)". The message flag is what
// tells the two apart.
struct ColourRow {
    const char* text;
    uiColor expected;
    bool message;
};

// Plain numbers are divided by 255 and percentages by 100, but an alpha of 80 after three
// percentages reads as 0.8, while 128 after three plain numbers is 128/255. Values above the range
// are kept: 300 gives 300/255. A missing closing bracket or a surplus component is accepted; too
// few components, capitals or a blank before the bracket are refused.
const ColourRow kColours[] = {
    {"grey", {0.5f, 0.5f, 0.5f, 1}, false},
    {"light gray", {0.8f, 0.8f, 0.8f, 1}, false},
    {"orange", {1, 0.5f, 0, 1}, false},
    {"Grey", {0, 0, 0, 0}, true},
    {"", {0, 0, 0, 0}, true},
    {"rgb(50%,0%,100%)", {0.5f, 0, 1, 1}, false},
    {"rgba(20%,20%,20%,80)", {0.2f, 0.2f, 0.2f, 0.8f}, false},
    {"rgba(20%,20%,20%,100%)", {0.2f, 0.2f, 0.2f, 1}, false},
    {"rgba(0%,0%,0%,0%)", {0, 0, 0, 0}, false},
    {"rgb(255,128,0)", {1, 128.0f / 255, 0, 1}, false},
    {"rgba(0,0,0,128)", {0, 0, 0, 128.0f / 255}, false},
    {"rgb(10,20,30", {10.0f / 255, 20.0f / 255, 30.0f / 255, 1}, false},
    {"rgb(10, 20, 30)", {10.0f / 255, 20.0f / 255, 30.0f / 255, 1}, false},
    {"rgb (10,20,30)", {0, 0, 0, 0}, true},
    {"rgba(20%,20%,20%)", {0, 0, 0, 0}, true},
    {"rgb(50%,0%,100%,20%)", {0.5f, 0, 1, 1}, false},
    {"RGB(1,2,3)", {0, 0, 0, 0}, true},
    {"rgb(300,0,0)", {300.0f / 255, 0, 0, 1}, false},
    // Not colours: a NaN or infinite component would poison every blend.
    {"rgb(nan,0,0)", {0, 0, 0, 0}, true},
    {"rgba(0,0,0,inf)", {0, 0, 0, 0}, true},
    {"rgb(1e39%,0%,0%)", {0, 0, 0, 0}, true},
    {"rgb(--5,0,0)", {0, 0, 0, 0}, true},
};

void expectColours()
{
    for (const ColourRow& row : kColours) {
        SCOPED_TRACE(row.text);
        // The capture encloses the parse alone and is ended in the same pass, because gtest allows
        // one stderr capture at a time and each row must see just its own output.
        testing::internal::CaptureStderr();
        const uiColor colour = parseColor(row.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(colour.red, row.expected.red);
        EXPECT_FLOAT_EQ(colour.green, row.expected.green);
        EXPECT_FLOAT_EQ(colour.blue, row.expected.blue);
        EXPECT_FLOAT_EQ(colour.alpha, row.expected.alpha);
        // The whole line is compared, including the offending text and the line break; an accepted
        // colour must print nothing.
        if (row.message)
            EXPECT_EQ(err, std::string("Unknown annotation color format, default to black: ") + row.text + "\n");
        else
            EXPECT_EQ(err, "");
    }
}

// The node belongs to the libxml tree of doc, so doc has to outlive it.
xmlNodePtr firstElement(myXmlDoc& doc) { return xmlDocGetRootElement(doc.document); }

} // namespace

TEST(AttributeValues, lengthExpressions) { expectLengths(); }

TEST(AttributeValues, termReaderReportsWhatItConsumed)
{
    // Starts at -1 so that a count left unwritten cannot look like a real one. The first text
    // consumes two blanks and the five characters of -12.5, which makes 7.
    int consumed = -1;
    EXPECT_FLOAT_EQ(parseExpressionTerm("  -12.5+3", consumed, true), -12.5f);
    EXPECT_EQ(consumed, 7) << "blanks and signs count, the stopping + does not";
    // With the last argument false the fraction is dropped.
    EXPECT_FLOAT_EQ(parseExpressionTerm("12.5", consumed, false), 12.0f);
    EXPECT_EQ(parseExpressionTerm("5px", consumed, true), 0.0f);
    // A count of 0 marks text that gave no term; the value 0 alone could also be a term that was
    // read.
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(parseExpressionTerm("  ", consumed, true), 0.0f);
    EXPECT_EQ(consumed, 0);
}

TEST(AttributeValues, scaledLengthsMultiplyTermsNotPercentages)
{
    {
        // The block ends the life of the 150 percent scale before the 125 percent one is made.
        test::PinnedUIScale scale(150);
        ASSERT_FLOAT_EQ(ui::uiScale(), 1.5f);
        EXPECT_EQ(parseScaledIntExpression("10", 0, 0), 15);
        // 50% of 100 stays 50 because the reference is not scaled, and 10 becomes 15, so the sum
        // is 65.
        EXPECT_EQ(parseScaledIntExpression("50%+10", 0, 100), 65);
        // The default is scaled like a term: 4 * 1.5 = 6.
        EXPECT_FLOAT_EQ(parseScaledFloatExpression("", 4, 0), 6.0f);
        // 200 from the percentage less 10 * 1.5 gives 185.
        EXPECT_FLOAT_EQ(parseScaledFloatExpression("50%-10", 0, 400), 185.0f);
    }
    test::PinnedUIScale scale(125);
    EXPECT_EQ(parseScaledIntExpression(nullptr, 3, 0), 4) << "3.75 + 0.49, truncated";
}

TEST(AttributeValues, colours) { expectColours(); }

TEST(AttributeValues, colourTextWriter)
{
    EXPECT_EQ(writeColorRGBA(0.2f, 0.2f, 0.2f, 1), "rgba(51,51,51,255)");
    // Components are cut, not rounded: 0.5 * 255 = 127.5 is written as 127.
    EXPECT_EQ(writeColorRGBA(1, 0.5f, 0, 1), "rgba(255,127,0,255)");
    // NaN is written as 0, while the huge values stop at the int limits.
    EXPECT_EQ(writeColorRGBA(NAN, 1e30f, -1e30f, 0), "rgba(0,2147483647,-2147483648,0)")
        << "components with no integer saturate";
    // The round trip loses the cut fraction: 127/255 is about 0.498, hence a tolerance of one
    // step.
    const uiColor back = parseColor(writeColorRGBA(1, 0.5f, 0, 1));
    EXPECT_NEAR(back.green, 0.5f, 1.0f / 255);
    float r = 0, g = 0, b = 0;
    // The three outputs carry no alpha, and an alpha of 0 in the text leaves them as they are.
    parseAnnotationColor("rgba(255,0,255,0)", r, g, b);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({1, 0, 1}));
}

TEST(AttributeValues, actionStrings)
{
    EXPECT_EQ(getActionName("showPannelFrame4(infos)"), "showPannelFrame4");
    EXPECT_EQ(getActionName("togglePanel"), "togglePanel");
    // A bracket at the very start leaves no name before it, so the text comes back whole;
    // splitActionArguments finds no arguments in such text either.
    EXPECT_EQ(getActionName("(a)b"), "(a)b");
    using List = std::vector<std::string>;
    // The first closing bracket belongs to x(y) and does not end the list.
    EXPECT_EQ(splitActionArguments("a(x(y),z)"), List({"x(y)", "z"}));
    // Blanks around an argument are trimmed, and a colour written with commas arrives as three
    // arguments.
    EXPECT_EQ(splitActionArguments("listItemColorPicked(grp, list , 255,0,0)"), List({"grp", "list", "255", "0", "0"}));
    EXPECT_EQ(splitActionArguments("a(b,,c)"), List({"b", "", "c"}));
    // A trailing comma adds no empty argument, although two commas in a row do. Likewise empty
    // brackets give no argument, but blanks between them give one empty one.
    EXPECT_EQ(splitActionArguments("f(a,)"), List({"a"}));
    EXPECT_EQ(splitActionArguments("f()"), List());
    EXPECT_EQ(splitActionArguments("f(   )"), List({""}));
    EXPECT_EQ(splitActionArguments("a"), List());
    EXPECT_EQ(splitActionArguments("(x)"), List());
    EXPECT_EQ(splitActionArguments("f(a,b"), List({"a", "b"})) << "no ')': the whole rest";
}

TEST(AttributeValues, attributeReaders)
{
    // The attribute c is present but empty, so the readers can be checked for telling empty from
    // missing.
    myXmlDoc doc("<root a='1' b='True' c='' w='50%-10' s='rgb(255,0,0)' t='x&amp;y'/>");
    xmlNodePtr e = firstElement(doc);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(readBoolAttribute(e, "a", false));
    // The default is true here, so a result of false shows that unrecognised text does not fall
    // back on it.
    EXPECT_FALSE(readBoolAttribute(e, "b", true)) << "case-sensitive";
    EXPECT_FALSE(readBoolAttribute(e, "c", true));
    EXPECT_TRUE(readBoolAttribute(e, "missing", true));
    // 50% of 100 less 10.
    EXPECT_FLOAT_EQ(readFloatAttribute(e, "w", 0, 100), 40.0f);
    EXPECT_EQ(readIntAttribute(e, "missing", 9, 100), 9);
    EXPECT_EQ(readColorAttribute(e, "s", {}), (uiColor{1, 0, 0, 1}));
    EXPECT_EQ(readColorAttribute(e, "missing", {0, 1, 0, 1}), (uiColor{0, 1, 0, 1}));
    // The empty colour prints the fallback message; the capture keeps it out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(readColorAttribute(e, "c", {0, 1, 0, 1}), (uiColor{})) << "present but empty: no default";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readTextAttribute(e, "t", "d"), "x&y");
    EXPECT_EQ(readTextAttribute(e, "missing", "d"), "d");
    EXPECT_EQ(readTextAttribute(nullptr, "t", "d"), "d");
}

TEST(AttributeValues, elementContent)
{
    // There are no blanks between the elements: libxml would keep them as text nodes, and the
    // steps through next would land on those.
    myXmlDoc doc("<root><count>42x</count><flag>1</flag><name>a b</name><empty/></root>");
    xmlNodePtr count = firstElement(doc)->children;
    xmlNodePtr flag = count->next;
    xmlNodePtr name = flag->next;
    xmlNodePtr empty = name->next;
    int n = 0;
    bool f = false;
    std::string text = "kept";
    // The element's name must match the one asked for, and flag is not count.
    EXPECT_FALSE(getNodeIntContent(n, flag, "count"));
    EXPECT_TRUE(getNodeIntContent(n, count, "count"));
    // Leading digits are enough here, unlike in a length expression, where a unit rejects the
    // term.
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(getNodeBoolContent(f, flag, "flag"));
    EXPECT_TRUE(f);
    EXPECT_TRUE(getNodeTextContent(text, name, "name"));
    EXPECT_EQ(text, "a b");
    EXPECT_TRUE(getNodeTextContent(text, empty, "empty"));
    EXPECT_EQ(text, "") << "an empty element has empty content";
    EXPECT_FALSE(getNodeTextContent(text, nullptr, "name"));
}

TEST(AttributeValues, rootAttributeGoesOnTheFirstBox)
{
    // The element x comes first but is no box, so the attribute has to pass over it and land on
    // the HBox alone.
    std::u16string markup = u"<root><x/><HBox id='h'/><VBox id='v'/></root>";
    setRootAttribute(markup, u"capitalizeLabel", u"true");
    const std::string text = wideToUtf8String(markup);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    // The markup is written out again from the parsed tree, which is why the single quotes come
    // back double.
    EXPECT_NE(text.find("<HBox id=\"h\" capitalizeLabel=\"true\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<VBox id=\"v\"/>"), std::string::npos) << text;

    std::u16string value = u"<root><VBox/></root>";
    setRootAttribute(value, u"label", u"Gr\u00fcn & <blau>");
    myXmlDoc parsed(wideToUtf8String(value));
    xmlNodePtr box = xmlDocGetRootElement(parsed.document)->children;
    EXPECT_EQ(readTextAttribute(box, "label", ""), "Gr\xc3\xbcn & <blau>") << "escaped on the way out, intact on reading";

    // No box under the root, a box that is itself the root, and text that does not parse. The
    // first carries an XML declaration, which would be gone if the text had been written out
    // again.
    for (std::u16string unchanged : {std::u16string(u"<?xml version='1.0'?><root><x/></root>"),
                                     std::u16string(u"<HBox/>"), std::u16string(u"not markup")}) {
        const std::u16string before = unchanged;
        setRootAttribute(unchanged, u"a", u"b");
        EXPECT_EQ(unchanged, before);
    }
}

TEST(AttributeValues, conversionsReplaceWhatDoesNotConvert)
{
    EXPECT_EQ(utf8ToWideString("a\xc3\xa9"), u"a\u00e9");
    // The literal is split because b is a hex digit and would otherwise join the escape. The byte
    // 0xff cannot occur in UTF-8 and becomes U+FFFD.
    EXPECT_EQ(utf8ToWideString("a\xff" "b"), u"a\ufffdb");
    // The length is given so that the NUL and the text after it really reach the function.
    EXPECT_EQ(utf8ToWideString(std::string("ab\0cd", 5)), u"ab") << "text after a NUL is lost";
    EXPECT_EQ(utf8ToWideString(""), u"");
    // Half a surrogate pair has no UTF-8 form and becomes the three bytes of U+FFFD; the full pair
    // in the next check becomes one sequence of four bytes.
    EXPECT_EQ(wideToUtf8String(u"\xd800x"), "\xef\xbf\xbdx");
    EXPECT_EQ(wideToUtf8String(u"\U0001F600"), "\xf0\x9f\x98\x80");
}

TEST(AttributeValues, commaDecimalLocaleChangesNothing)
{
    test::CommaLocale locale;
    // Without an active comma locale the checks below would pass and prove nothing. Under one, C
    // functions such as strtod stop at the dot in "1.5".
    ASSERT_TRUE(test::CommaLocale::active()) << "no comma locale could be made (localedef, de_DE)";
    expectLengths();
    expectColours();
    EXPECT_EQ(writeColorRGBA(0.2f, 0.2f, 0.2f, 1), "rgba(51,51,51,255)");
}
