/*
 * Pins down the text edits made to an image's XML description: reading and replacing attribute
 * values, turning slashes in values into underscores, and switching between three RGB samples and
 * four CMYK ones. The edits work on the string and not on a parsed tree, so whatever lies outside
 * the changed values has to stay byte for byte. One test hands a rewritten description to libxml2
 * to show that it still parses. The sample switches edit their argument in place and report
 * whether they changed it.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "documents/ImagePropertiesText.h"

namespace orvane {
namespace {

TEST(ImagePropertiesText, attributesAreFoundByTheirWholeName)
{
    struct Row {
        const char* why;
        const char* text;
        const char* key;
        const char* value;
    };
    // A missing key, an unclosed quote and an empty value all give an empty string, so callers
    // cannot tell them apart. A key counts only as a whole name, so a search for CHANNELNAMES has
    // to pass over SIMULATED_CHANNELNAMES, and a key with nothing before it is found too.
    const Row rows[] = {
        {"plain", "<I SPP=\"3\" BPS=\"8\"/>", "SPP", "3"},
        {"the first occurrence counts", "<I SPP=\"3\" SPP=\"4\"/>", "SPP", "3"},
        {"missing key", "<I BPS=\"8\"/>", "SPP", ""},
        {"no closing quote", "<I SPP=\"3", "SPP", ""},
        {"empty value", "<I CHANNELNAMES=\"\" SPP=\"4\"/>", "CHANNELNAMES", ""},
        {"not inside a longer name", "<I SIMULATED_CHANNELNAMES=\"Spot\" CHANNELNAMES=\"Cyan\"/>", "CHANNELNAMES",
         "Cyan"},
        {"single quotes", "<I SPP='3'/>", "SPP", "3"},
        {"key at the very start", "SPP=\"03\"", "SPP", "03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(getAttributeValue(row.text, row.key), row.value);
    }
    EXPECT_EQ(setAttributeValue("<I A=\"1\" SPP=\"3\"/>", "SPP", "4"), "<I A=\"1\" SPP=\"4\"/>");
    EXPECT_EQ(setAttributeValue("<I A=\"1\"/>", "SPP", "4"), "<I A=\"1\"/>") << "a missing key changes nothing";
    // Replacing follows the same whole-name rule as reading. A plain text search would have
    // changed the simulated names.
    EXPECT_EQ(setAttributeValue("<I SIMULATED_CHANNELNAMES=\"S\" CHANNELNAMES=\"C\"/>", "CHANNELNAMES", "X"),
              "<I SIMULATED_CHANNELNAMES=\"S\" CHANNELNAMES=\"X\"/>");
}

// A description with an end tag or a "/>" before its last five characters
// lost them to the old rewrite, failed to parse, and was deleted and asked
// for again for ever.
TEST(ImagePropertiesText, slashesChangeInsideValuesOnlySoTheDescriptionStillParses)
{
    // Has a slash in every kind of place: a comment, values in double and in single quotes, a
    // self-closing tag and an end tag. Only those within quotes may change.
    const std::string description =
        "<?xml version=\"1.0\"?>\n<!-- made by a/b -->\n<IMAGE_PROPERTIES WIDTH=\"10\" CHANNELNAMES=\"Cyan,PMS 1/2\" "
        "PROFILENAME='Press A/B'>\n  <NOTE TEXT=\"x/y\"/>\n</IMAGE_PROPERTIES>\n";
    const std::string rewritten = rewriteAttributeSlashes(description);
    EXPECT_EQ(rewritten,
              "<?xml version=\"1.0\"?>\n<!-- made by a/b -->\n<IMAGE_PROPERTIES WIDTH=\"10\" CHANNELNAMES=\"Cyan,PMS 1_2\" "
              "PROFILENAME='Press A_B'>\n  <NOTE TEXT=\"x_y\"/>\n</IMAGE_PROPERTIES>\n");
    xmlDocPtr doc = xmlReadMemory(rewritten.data(), int(rewritten.size()), "ImageProperties.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr);
    // Freeing a null document is harmless in libxml2, so this line can follow a check that does
    // not stop the test.
    xmlFreeDoc(doc);
    EXPECT_EQ(rewriteAttributeSlashes("<A B=\"//\"/>"), "<A B=\"__\"/>");
    EXPECT_EQ(rewriteAttributeSlashes(""), "");
}

TEST(ImagePropertiesText, theSpotDefinitionsKeepTheirLastFiveCharacters)
{
    // This rewrite ignores quotes and goes by position. Of the eleven characters the first six,
    // "a/b/c/", are changed and the last five, "d/e/f", are kept.
    EXPECT_EQ(rewriteSlashesBeforeEnd("a/b/c/d/e/f"), "a_b_c_d/e/f");
    EXPECT_EQ(rewriteSlashesBeforeEnd("/////"), "/////") << "five characters or fewer stay";
    EXPECT_EQ(rewriteSlashesBeforeEnd("//////"), "_/////");
}

TEST(ImagePropertiesText, theCMYKTileSetRewritesExactlyFourAttributes)
{
    // Commas inside a colour are written as (comma), because a plain comma separates one channel's
    // colour from the next.
    std::string text = "<IMAGE_PROPERTIES WIDTH=\"9\" SPP=\"3\" ISCMYK=\"0\" SIMULATED_CHANNELNAMES=\"\" "
                       "CHANNELNAMES=\"Red,Green,Blue\" CHANNELCOLORS=\"rgb(1(comma)0(comma)0)\" DPI=\"300\"/>";
    // Changes SPP, ISCMYK, CHANNELNAMES and CHANNELCOLORS. The simulated names, the width and the
    // resolution stay as they were.
    EXPECT_TRUE(describeCMYKTiles(text));
    EXPECT_EQ(text, "<IMAGE_PROPERTIES WIDTH=\"9\" SPP=\"4\" ISCMYK=\"1\" SIMULATED_CHANNELNAMES=\"\" "
                    "CHANNELNAMES=\"Cyan,Magenta,Yellow,Black\" CHANNELCOLORS=\"cmyk(100(comma)0(comma)0(comma)0),"
                    "cmyk(0(comma)100(comma)0(comma)0),cmyk(0(comma)0(comma)100(comma)0),"
                    "cmyk(0(comma)0(comma)0(comma)100)\" DPI=\"300\"/>");
    // Back to three samples, with no names or colours.
    EXPECT_TRUE(describeRGBTiles(text));
    // The way back does not restore the first text: the names Red, Green and Blue and their
    // colours are gone, and both attributes are left empty.
    EXPECT_EQ(text, "<IMAGE_PROPERTIES WIDTH=\"9\" SPP=\"3\" ISCMYK=\"0\" SIMULATED_CHANNELNAMES=\"\" "
                    "CHANNELNAMES=\"\" CHANNELCOLORS=\"\" DPI=\"300\"/>");

    struct Row {
        const char* why;
        const char* text;
        bool (*edit)(std::string&);
    };
    // In these cases the edit must return false and leave the text alone. With three samples
    // already present even the channel name "R" survives, so describeRGBTiles does not empty the
    // names regardless.
    const Row unchanged[] = {
        {"SPP 4 is no three-sample description", "<I SPP=\"4\" ISCMYK=\"1\"/>", describeCMYKTiles},
        {"SPP 03 is not three", "<I SPP=\"03\"/>", describeCMYKTiles},
        {"three samples already", "<I SPP=\"3\" CHANNELNAMES=\"R\"/>", describeRGBTiles},
        {"none of the attributes", "<I WIDTH=\"9\"/>", describeRGBTiles},
    };
    for (const Row& row : unchanged) {
        SCOPED_TRACE(row.why);
        std::string edited = row.text;
        EXPECT_FALSE(row.edit(edited));
        EXPECT_EQ(edited, row.text);
    }
}

} // namespace
} // namespace orvane
