#include <string>

#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "foundation/Digest.h"

using namespace orvane;

TEST(Base64, encodesWithPadding)
{
    EXPECT_EQ(base64Encode(""), "");
    EXPECT_EQ(base64Encode("a"), "YQ==");
    EXPECT_EQ(base64Encode("ab"), "YWI=");
    EXPECT_EQ(base64Encode("abc"), "YWJj");
    EXPECT_EQ(base64Encode(std::string("\xFF\xFE\x00", 3)), "//4A");
}

TEST(Base64, decodesLeniently)
{
    const std::pair<std::string, std::string> rows[] = {
        {"YWI=", "ab"},
        {"YW\nJj", "abc"},                 // line ends are skipped
        {"YWJ", ""},                       // the incomplete group is dropped
        {"YW\x80\xFFJj", "abc"},           // so are bytes above 0x7F
        {"YQ==YWJj", "a"},                 // a "=" in third place ends decoding
        {"YWI=YWJj", "ab"},                // and in fourth place
        {"YWJjYQ", "abc"},
        {"", ""},
        // Padding where a group starts gives no byte (it gave 0xFF).
        {"Zm9vYmFy====", "foobar"},
        {"Zm9vYmFy=", "foobar"},
        {"Zm9vYmFy====Zm9v", "foobar"},
        {"Zm9vY===", "foo"},               // one letter is no byte either
        {"Zm9vYg==", "foob"},
    };
    for (const auto& [text, bytes] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Digest, md5Hex)
{
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e"); // RFC 1321 test suite
    EXPECT_EQ(md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}
