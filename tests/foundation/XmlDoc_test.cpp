#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"

using namespace orvane;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

xmlNodePtr rootOf(const myXmlDoc& doc) { return doc.document ? xmlDocGetRootElement(doc.document) : nullptr; }

std::string nameOf(xmlNodePtr node) { return node && node->name ? reinterpret_cast<const char*>(node->name) : ""; }

// libxml2 reports the damage it recovers from on standard error; the tests
// look at their own lines only.
std::string withoutParserNoise(const std::string& text)
{
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find("skipped") == 0 || line.find("checkFree") == 0) kept += line;
        start = end;
    }
    return kept;
}

} // namespace

TEST(XmlDoc, parseAndOwnership)
{
    myXmlDoc empty;
    EXPECT_FALSE(empty.parse("", false));
    EXPECT_EQ(empty.document, nullptr);
    EXPECT_FALSE(empty.parse(nullptr, false));

    myXmlDoc fromText("<a><b/></a>");
    ASSERT_NE(fromText.document, nullptr);
    EXPECT_FALSE(fromText.keepDocument);
    EXPECT_FALSE(fromText.repairTouched);
    EXPECT_FALSE(fromText.isRecovered());
    EXPECT_EQ(nameOf(rootOf(fromText)), "a");
    ASSERT_TRUE(fromText.parse("<c/>", false)) << "a second parse releases the first document";
    EXPECT_EQ(nameOf(rootOf(fromText)), "c");

    xmlDocPtr kept = nullptr;
    {
        myXmlDoc keeper;
        ASSERT_TRUE(keeper.parse("<kept/>", true));
        kept = keeper.document;
    }
    // Still ours to free: a double free here would stop the sanitizer run.
    EXPECT_EQ(nameOf(xmlDocGetRootElement(kept)), "kept");
    xmlFreeDoc(kept);
}

TEST(XmlDoc, damagedDocumentIsRecoveredAndSaysSo)
{
    CaptureStderr();
    myXmlDoc damaged("<list><item name='a'><item name='b'/></list>");
    GetCapturedStderr();
    ASSERT_NE(damaged.document, nullptr);
    EXPECT_TRUE(damaged.isRecovered());
    EXPECT_EQ(nameOf(rootOf(damaged)), "list");
    EXPECT_FALSE(damaged.repairTouched) << "recovery alone is no repair";

    CaptureStderr();
    myXmlDoc garbage("not xml at all");
    GetCapturedStderr();
    EXPECT_EQ(rootOf(garbage), nullptr) << "recovery finds no element in plain text";
    EXPECT_TRUE(!garbage.document || garbage.isRecovered());
}

TEST(XmlDoc, cleanProofXmlText)
{
    myXmlDoc doc("<p name='Caf\xc3\xa9 x' tab='a&#9;b'/>");
    const xmlNodePtr p = rootOf(doc);
    ASSERT_NE(p, nullptr);

    CaptureStderr();
    EXPECT_EQ(cleanProofXmlText(p, "name", "d", false), "Caf\xc3\xa9 x");
    EXPECT_EQ(GetCapturedStderr(), "");

    CaptureStderr();
    EXPECT_EQ(cleanProofXmlText(p, "name", "d", true), "Caf x");
    EXPECT_EQ(GetCapturedStderr(), "skipped illegal character (195) in proof from:Caf\xc3\xa9 x\n"
                                   "skipped illegal character (169) in proof from:Caf\xc3\xa9 x\n");
    CaptureStderr();
    EXPECT_EQ(cleanProofXmlText(p, "tab", "", true), "ab");
    GetCapturedStderr();

    EXPECT_EQ(cleanProofXmlText(p, "missing", "default", true), "default");
    EXPECT_EQ(cleanProofXmlText(nullptr, "name", "default", false), "default");
}

TEST(XmlDoc, elementPassesThroughUntouched)
{
    myXmlDoc doc("<root><child/></root>");
    const xmlNodePtr child = rootOf(doc)->children;
    CaptureStderr();
    EXPECT_EQ(repairPartialXmlElement(child, &doc), child);
    EXPECT_EQ(checkFreeFixElementNode(child, child, &doc), &doc);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(doc.repairTouched);
}

TEST(XmlDoc, elementThatLostItsBracketIsRepaired)
{
    std::vector<std::string> debug;
    setDebugOutput([&](std::string_view text) { debug.emplace_back(text); });

    // The first item's "<" went missing upstream: the parser keeps what
    // follows the "/>" of the element before as text.
    xmlDocPtr document = nullptr;
    {
        myXmlDoc doc("<root><a/>\n/>\nitem name=\"x\" size=\"2\"/></root>");
        document = doc.document;
        const xmlNodePtr text = rootOf(doc)->children->next;
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->type, XML_TEXT_NODE);

        const xmlNodePtr repaired = repairPartialXmlElement(text, &doc);
        ASSERT_NE(repaired, nullptr);
        EXPECT_EQ(nameOf(repaired), "item");
        EXPECT_EQ(cleanProofXmlText(repaired, "name", "", false), "x");
        EXPECT_EQ(cleanProofXmlText(repaired, "size", "", false), "2");
        EXPECT_EQ(repaired->doc, nullptr) << "the copy belongs to no document";
        EXPECT_TRUE(doc.repairTouched);

        CaptureStderr();
        EXPECT_EQ(checkFreeFixElementNode(repaired, text, &doc), &doc);
        EXPECT_EQ(withoutParserNoise(GetCapturedStderr()), "checkFreeFixElementNode...\n");
    }
    setDebugOutput({});
    EXPECT_EQ(debug, (std::vector<std::string>{"BADXML fix attempt-->partial element=item name=\"x\" size=\"2\"/>\n"}));
    // The wrapper left the touched document alone; free it here.
    xmlFreeDoc(document);
}

TEST(XmlDoc, textThatIsNoElementGivesNull)
{
    {
        myXmlDoc doc("<root>\n<a/>\n   <b/>x</root>");
        const xmlNodePtr lineFeed = rootOf(doc)->children;
        ASSERT_EQ(lineFeed->type, XML_TEXT_NODE);
        EXPECT_EQ(repairPartialXmlElement(lineFeed, &doc), nullptr);
        EXPECT_FALSE(doc.repairTouched) << "a lone line feed is skipped without an attempt";

        const xmlNodePtr oneChar = rootOf(doc)->last;
        ASSERT_EQ(oneChar->type, XML_TEXT_NODE);
        EXPECT_EQ(repairPartialXmlElement(oneChar, &doc), nullptr);
        EXPECT_FALSE(doc.repairTouched);

        const xmlNodePtr indent = rootOf(doc)->children->next->next;
        ASSERT_EQ(indent->type, XML_TEXT_NODE);
        EXPECT_EQ(repairPartialXmlElement(indent, &doc), nullptr);
        EXPECT_FALSE(doc.repairTouched) << "indentation is no element, so no attempt";
    } // the wrapper frees its document: nothing was repaired

    // Text that is tried and fails is logged, and leaves the document to the wrapper.
    std::vector<std::string> debug;
    setDebugOutput([&](std::string_view text) { debug.emplace_back(text); });
    {
        myXmlDoc doc("<root><a/>12 apples</root>");
        const xmlNodePtr text = rootOf(doc)->last;
        ASSERT_EQ(text->type, XML_TEXT_NODE);
        CaptureStderr();
        EXPECT_EQ(repairPartialXmlElement(text, &doc), nullptr);
        GetCapturedStderr();
        EXPECT_FALSE(doc.repairTouched);
    }
    setDebugOutput({});
    EXPECT_EQ(debug, (std::vector<std::string>{"BADXML fix attempt-->partial element=12 apples\n"}));

    xmlNodePtr comment = xmlNewComment(reinterpret_cast<const xmlChar*>("c"));
    EXPECT_EQ(repairPartialXmlElement(comment, nullptr), nullptr);
    xmlFreeNode(comment);
    EXPECT_EQ(repairPartialXmlElement(nullptr, nullptr), nullptr);
}

TEST(XmlDoc, escapesAndReferencesRoundTrip)
{
    const std::string value = "a&b <c> 'd' \"e\"\n\tf\r";
    EXPECT_EQ(escapeAttribute(value), "a&amp;b &lt;c&gt; &apos;d&apos; &quot;e&quot;&#10;&#9;f&#13;");
    EXPECT_EQ(escapeText(value), "a&amp;b &lt;c&gt; 'd' \"e\"\n\tf\r");
    EXPECT_EQ(unescapeXml(escapeAttribute(value)), value);
    EXPECT_EQ(unescapeXml(escapeText(value)), value);
}

TEST(XmlDoc, controlCharactersXmlCannotHoldAreLeftOutSoTheDocumentStillReads)
{
    const std::string name = std::string("Sensor\x11 ") + '\0' + "One\x1f\xef\xbf\xbf\xef\xbf\xbe\xed\xa0\x80";
    EXPECT_EQ(escapeAttribute(name), "Sensor One");
    EXPECT_EQ(escapeText(name), "Sensor One");
    EXPECT_EQ(escapeText("\xef\xbf\xbd \xe2\x82\xac"), "\xef\xbf\xbd \xe2\x82\xac") << "U+FFFD and the euro stay";
    const std::string markup = "<root><item text='" + escapeAttribute(name) + "'/></root>";
    xmlDocPtr read = xmlReadMemory(markup.data(), int(markup.size()), nullptr, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(read, nullptr);
    xmlFreeDoc(read);
}

// A name with a byte that is no UTF-8 (a Windows-1252 dash, a cut sequence)
// is escaped as the reader reads it: the value read back from the markup is
// the unescaped escape, so a list's row data matches the name it was given.
TEST(XmlDoc, bytesThatAreNoUtf8AreEscapedAsTheReaderReadsThem)
{
    struct Case {
        const char *name, *escaped;
    } cases[] = {
        {"proofin\x96)", "proofin\xEF\xBF\xBD)"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF overlong", "\xEF\xBF\xBD\xEF\xBF\xBD overlong"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC"}, // UTF-8 stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeAttribute(c.name), c.escaped) << c.name;
        EXPECT_EQ(escapeText(c.name), c.escaped) << c.name;
        const myXmlDoc doc("<a v='" + escapeAttribute(c.name) + "'/>");
        xmlNodePtr root = rootOf(doc);
        ASSERT_NE(root, nullptr) << c.name;
        xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>("v"));
        EXPECT_EQ(reinterpret_cast<const char*>(value), unescapeXml(escapeAttribute(c.name))) << c.name;
        xmlFree(value);
    }
}

TEST(XmlDoc, referencesThatNameNoCharacterBecomeTheReplacementCharacter)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#xE9;&#x20AC;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999;", "\xEF\xBF\xBD"},
        // What is no reference stays as written.
        {"&nbsp; &#; &#x; &#12a; & &amp", "&nbsp; &#; &#x; &#12a; & &amp"},
    };
    for (const Case& c : cases) EXPECT_EQ(unescapeXml(c.text), c.expected) << c.text;
}

// Bytes that are no UTF-8 come out of the read as U+FFFD, in attributes and
// text alike, so what is read is what a save writes and a second read gives
// back (libxml2 kept them as they were, and its serializer wrote "re\xC1ct"
// as "re&#x63;t": a value that changed on its way through).
TEST(XmlDoc, bytesThatAreNoUtf8ReadAsTheReplacementCharacter)
{
    struct Case {
        const char *markup, *attribute, *text;
    } cases[] = {
        {"<a v=\"re\xC1" "ct\">x</a>", "re\xEF\xBF\xBD" "ct", "x"},
        {"<a v=\"ok\">caf\xE9 \xFF</a>", "ok", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"<a v=\"\xC3\xA9\">\xE2\x82\xAC</a>", "\xC3\xA9", "\xE2\x82\xAC"}, // UTF-8 stays
    };
    for (const Case& c : cases) {
        const myXmlDoc doc(c.markup);
        xmlNodePtr root = rootOf(doc);
        ASSERT_NE(root, nullptr) << c.markup;
        xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>("v"));
        xmlChar* content = xmlNodeGetContent(root);
        EXPECT_STREQ(reinterpret_cast<const char*>(value), c.attribute) << c.markup;
        EXPECT_STREQ(reinterpret_cast<const char*>(content), c.text) << c.markup;
        xmlFree(value);
        xmlFree(content);
        xmlChar* saved = nullptr;
        int length = 0;
        xmlDocDumpMemory(doc.document, &saved, &length);
        const std::string once(reinterpret_cast<const char*>(saved), std::size_t(length));
        xmlFree(saved);
        const myXmlDoc again(once);
        xmlDocDumpMemory(again.document, &saved, &length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved), std::size_t(length)), once) << c.markup;
        xmlFree(saved);
    }
}

namespace {

// A markup walker's pass over every element: each child goes through the
// repair, elements are used and released as the walkers do.
int walkAll(xmlNodePtr element, myXmlDoc& doc)
{
    int elements = 1;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        const xmlNodePtr use = repairPartialXmlElement(child, &doc);
        if (!use) continue;
        if (use == child) elements += walkAll(use, doc);
        checkFreeFixElementNode(use, child, &doc);
    }
    return elements;
}

} // namespace

// Markup as libxml2's own formatter indents it (a dialog of groups and
// buttons, attributes only, as the program's markup is): the walk reaches
// every element, logs no repair and leaves the document to the wrapper,
// which frees it (the leak check sees one that stays).
TEST(XmlDoc, indentedMarkupIsNoRepair)
{
    std::string text;
    {
        xmlDocPtr built = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        const xmlNodePtr dialog = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("dialog"));
        xmlDocSetRootElement(built, dialog);
        for (int g = 0; g < 4; ++g) {
            const xmlNodePtr group = xmlNewChild(dialog, nullptr, reinterpret_cast<const xmlChar*>("group"), nullptr);
            xmlNewProp(group, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>("g"));
            for (int b = 0; b < 5; ++b) {
                const xmlNodePtr button =
                    xmlNewChild(group, nullptr, reinterpret_cast<const xmlChar*>("button"), nullptr);
                xmlNewProp(button, reinterpret_cast<const xmlChar*>("label"), reinterpret_cast<const xmlChar*>("OK"));
            }
        }
        xmlChar* dumped = nullptr;
        int size = 0;
        xmlDocDumpFormatMemory(built, &dumped, &size, 1);
        text.assign(reinterpret_cast<const char*>(dumped), std::size_t(size));
        xmlFree(dumped);
        xmlFreeDoc(built);
    }
    ASSERT_NE(text.find("\n    <button"), std::string::npos) << text;

    std::vector<std::string> debug;
    setDebugOutput([&](std::string_view line) { debug.emplace_back(line); });
    {
        myXmlDoc doc(text);
        ASSERT_NE(rootOf(doc), nullptr);
        EXPECT_FALSE(doc.isRecovered());
        EXPECT_EQ(walkAll(rootOf(doc), doc), 25);
        EXPECT_FALSE(doc.repairTouched);
    }
    setDebugOutput({});
    EXPECT_TRUE(debug.empty()) << debug.front();
}
