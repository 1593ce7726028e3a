/*
 * Checks a text buffer with a current position: searching, reading "key = value" records, editing,
 * writing nested elements, and conversion of files and Base64. Searches start at the position and
 * move it, so tests set it back to 0 before looking for something earlier in the text. Setting a
 * new text starts over. The base class is tested through the parser, including its error filter,
 * which turns some errors into 0; position and length therefore tell more than the returned code
 * in those cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ColourTestUtil.h"
#include "colour/UUBase.h"
#include "colour/UUTextParser.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The length is taken from the parser, not from a terminator, so surplus characters would show up.
// A parser without a buffer gives an empty string.
std::string textOf(const UUTextParser& p) { return p.data() ? std::string(p.data(), std::size_t(p.length)) : ""; }

TEST(UUBase, toggleInitAndDefaults)
{
    UUTextParser parser;
    EXPECT_STREQ(parser.className, "UUTextParser");
    // The argument 2 asks without changing, 0 switches off and 3 flips: the results run on, off,
    // off, on, off.
    EXPECT_TRUE(parser.toggle(2));
    EXPECT_FALSE(parser.toggle(0));
    EXPECT_FALSE(parser.toggle(2));
    EXPECT_TRUE(parser.toggle(3));
    EXPECT_FALSE(parser.toggle(3));
    parser.state = 9;
    parser.init(1);  // keeps the base fields
    EXPECT_EQ(parser.state, 9);
    EXPECT_EQ(parser.disabled, 1);
    parser.init(0);
    EXPECT_EQ(parser.state, 2);
    EXPECT_EQ(parser.disabled, 0);
    // The filter drops this error, so the caller sees 0.
    EXPECT_EQ(parser.reportError(kUUERR_memFull), 0);

    std::uint32_t word = 0;
    getSDKCreator(&word);
    EXPECT_EQ(word, test::sig("OV  "));
    getDefaultProfileOptions(&word);
    EXPECT_EQ(word, 0x292u);
    std::string notice;
    getSDKNoticeText(notice);
    EXPECT_FALSE(notice.empty());

    BitDepthScale s;
    setBitDepthScale(s, 8);
    EXPECT_FLOAT_EQ(s.scale[3], 255.0f);
    EXPECT_FLOAT_EQ(s.inverseScale[0], 1.0f / 255.0f);
    setBitDepthScale(s, 16);
    EXPECT_FLOAT_EQ(s.scale[0], 65535.0f);
    // 32-bit samples get a usable scale, not 0 and infinity.
    setBitDepthScale(s, 32);
    // A float cannot hold 4294967295 exactly; both sides round to 4294967296 and compare equal.
    EXPECT_FLOAT_EQ(s.scale[0], 4294967295.0f);
    EXPECT_TRUE(std::isfinite(s.inverseScale[0]));
}

TEST(UUTextParser, keyValueRecords)
{
    UUTextParser p;
    p.setText("whiteTargetY = 1\nblackTargetY = 2\nname = some text\r\nflag = 3\nlast = 9", 0);
    EXPECT_DOUBLE_EQ(p.getDouble("blackTargetY", -1), 2);
    // The key is matched as plain text, even inside a longer word: "TargetY" is first met in
    // "whiteTargetY", hence 1. Keys that end alike need their full name.
    EXPECT_DOUBLE_EQ(p.getDouble("TargetY", -1), 1);  // first occurrence anywhere
    EXPECT_STREQ(p.getString("name", "x"), "some text");
    EXPECT_TRUE(p.getBool("flag", false));
    EXPECT_TRUE(p.getBool("missing", true));
    // A default looks like a real value, so this flag is the way to tell them apart.
    EXPECT_EQ(p.found, 0);
    EXPECT_DOUBLE_EQ(p.getDouble("last", -1), -1);  // no line end: not a record line

    std::string longValue = "k = " + std::string(300, 'v') + "\n";
    p.setText(longValue.c_str(), 0);
    // Values are cut to 255 characters, and the record still counts as found.
    EXPECT_EQ(std::strlen(p.getString("k", "")), 255u);
    EXPECT_EQ(p.found, 1);
    p.setText("list = {a, b}\n", 0);
    EXPECT_STREQ(p.getBraced("list", "none"), "a, b");
    EXPECT_STREQ(p.getBraced("other", "none"), "none");
}

TEST(UUTextParser, searchesAndSpans)
{
    UUTextParser p;
    EXPECT_EQ(p.setPosition(0), 0);  // refused (empty text), dropped by the filter
    EXPECT_EQ(p.position, 0);
    p.setText("<a><b>x</b></a> tail", 0);
    char out[64];
    EXPECT_EQ(p.getElement("b", out, 63), 0);
    EXPECT_STREQ(out, "x");
    p.setPosition(0);
    EXPECT_EQ(p.getBetween("<a>", "missing", out, 63), kUUERR_notFound);
    EXPECT_STREQ(out, "");
    // The opening text was found, so the start is kept: 3, just behind "<a>". It is -1 when even
    // the opening text is absent, as below.
    EXPECT_EQ(p.lastStart, 3);
    p.setPosition(0);
    EXPECT_EQ(p.getBetween("nothere", ">", out, 63), kUUERR_notFound);
    EXPECT_EQ(p.lastStart, -1);

    p.setText("{ { } } }", 0);
    p.setPosition(1);
    // From position 1, the brace at 2 opens a nested pair that the one at 4 closes, so the match
    // is the one at 6.
    char* m = p.findMatching("}", "{");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m - p.data(), 6);
    p.setPosition(8);
    ASSERT_NE(p.findBackward("{"), nullptr);
    // A backward search leaves the position on the start of the match, while a forward one leaves
    // it behind the match.
    EXPECT_EQ(p.position, 2);

    p.setText("ab\nab", 0);
    p.lineStartOnly = 1;
    p.setPosition(1);
    ASSERT_NE(p.find("ab"), nullptr);
    EXPECT_EQ(p.position, 5);
    // The restriction to line starts holds for one search and then clears itself.
    EXPECT_EQ(p.lineStartOnly, 0);
}

TEST(UUTextParser, edits)
{
    UUTextParser p;
    p.setText("aaa", 0);
    EXPECT_EQ(p.replaceAll("a", "b"), 0);
    EXPECT_EQ(textOf(p), "bbb");
    // A replacement holding the searched text is applied once per occurrence.
    p.setText("aaa", 0);
    // The search goes on behind each inserted text. If it looked into the replacement, it would
    // find "a" again and never end.
    EXPECT_EQ(p.replaceAll("a", "aa"), 0);
    EXPECT_EQ(textOf(p), "aaaaaa");
    p.setText("x = 1; y = 2;", 0);
    EXPECT_EQ(p.replaceAll("= ", ":= "), 0);
    EXPECT_EQ(textOf(p), "x := 1; y := 2;");

    p.setText("hello world", 0);
    EXPECT_EQ(p.replace("world", "there"), 0);  // same length: in place
    EXPECT_EQ(textOf(p), "hello there");
    // Without this, the search would start behind the word replaced last and miss "hello".
    p.setPosition(0);
    EXPECT_EQ(p.replace("hello", "hi"), 0);
    EXPECT_EQ(textOf(p), "hi there");
    EXPECT_EQ(p.position, 2);
    EXPECT_EQ(p.replace("absent", "x"), kUUERR_notFound);
    EXPECT_EQ(p.replaceRange(3, 1, "x"), kUUERR_invalidIndex);
    EXPECT_EQ(p.replaceRange(0, 2, nullptr), kUUERR_nilPtr);
    EXPECT_EQ(p.replaceRange(0, 2, "HI"), 0);
    EXPECT_EQ(textOf(p), "HI there");
    EXPECT_EQ(p.replaceSpan(3, 2, "x"), kUUERR_invalid);
    p.setPosition(0);
    // Both markers are replaced along with the text between them, so nothing but "bye" is left.
    EXPECT_EQ(p.replaceBetween("HI", "there", "bye"), 0);
    EXPECT_EQ(textOf(p), "bye");
    p.setPosition(1);
    EXPECT_EQ(p.insert("--", 2), 0);
    EXPECT_EQ(textOf(p), "b--ye");
    // The position moves past the two inserted characters, from 1 to 3, so repeated inserts keep
    // their order.
    EXPECT_EQ(p.position, 3);
    // Null text is ignored whatever length comes with it.
    EXPECT_EQ(p.append(nullptr, 3), 0);
    EXPECT_EQ(p.append("!", 1), 0);
    EXPECT_EQ(textOf(p), "b--ye!");
}

TEST(UUTextParser, writers)
{
    UUTextParser p;
    p.beginDocument();
    p.openElement("a", nullptr);
    p.writeText("x");
    // Closes whatever is still open, so the writer need not count its elements.
    p.closeAll();
    EXPECT_EQ(textOf(p), "<?xml version='1.0' encoding='utf-8' ?>\n\n<a>x\n</a>\n\n");

    p.beginDocument();
    // Nesting stops at 32 levels. Opening a further element returns 0 but writes nothing,
    // attributes included.
    for (int i = 0; i < 33; ++i) p.openElement("e", nullptr);
    EXPECT_EQ(p.depth, 32);
    const auto full = p.length;
    EXPECT_EQ(p.openElement("e", "k='v'"), 0);
    EXPECT_EQ(p.length, full);
    p.closeAll();
    EXPECT_EQ(p.closeElement(), 0);
    const auto closed = p.length;
    // With nothing open, closing adds no text, so a surplus call does no harm to the document.
    p.closeElement();
    EXPECT_EQ(p.length, closed);

    p.clear();
    p.openElement("root", "v='1'");
    p.writeComment("note");
    p.writeString("name = ", "x");
    p.writeInt("count = ", -3);
    p.writeDouble("gamma = ", 2.2);
    // A value other than 0 is written as 1, not as its number 257.
    p.writeBool("on = ", 0x101);
    p.closeElement();
    EXPECT_EQ(textOf(p), "<root v='1'><!-- note -->\nname = x\ncount = -3\ngamma = 2.200000\non = 1\n\n</root>\n");
}

TEST(UUTextParser, filesAndBase64)
{
    const fs::path dir = test::freshDir("parser");
    test::writeFile(dir / "in.txt", "one\r\n\r\ntwo");
    UUTextParser p;
    EXPECT_EQ(p.loadFile((dir / "in.txt").c_str()), 0);
    // Line ends are single "\n" characters in memory and become "\r\n" again on saving, so
    // positions count one character per line end.
    EXPECT_EQ(textOf(p), "one\n\ntwo");
    EXPECT_EQ(p.saveFile((dir / "out.txt").c_str()), 0);
    EXPECT_EQ(test::readFile(dir / "out.txt"), "one\r\n\r\ntwo");
    EXPECT_EQ(p.saveFile((dir / "no/such/out.txt").c_str()), kUUERR_fileNotOpen);
    p.loadFile((dir / "missing.txt").c_str());
    // A failed load leaves an empty text, not the one from before.
    EXPECT_EQ(p.length, 0);

    char* encoded = nullptr;
    std::int64_t n = 0;
    const std::uint8_t one = 'M';
    ASSERT_EQ(p.base64Encode(&one, 1, &encoded, &n), 0);
    // One byte fills two characters and two "=" signs make up the group of four. The count leaves
    // out the terminator.
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(encoded, "TQ==");
    std::uint8_t* decoded = nullptr;
    // The length goes in by value and the same variable receives the result, 4 in and 1 out. Both
    // buffers belong to the caller, who frees them.
    ASSERT_EQ(p.base64Decode(encoded, n, &decoded, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(decoded[0], 'M');
    std::free(encoded);
    std::free(decoded);
    ASSERT_EQ(p.base64Decode("TWFu", 4, &decoded, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), std::size_t(n)), "Man");
    std::free(decoded);
}

} // namespace
} // namespace orvane
