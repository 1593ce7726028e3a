/*
 * Checks how ink names are read from a profile's colorant tags and how an image's channels are
 * then put into the profile's ink order. The helpers build tags byte by byte, with the stored
 * counts given apart from the real entries, so that a test can make the two disagree. Reading
 * gives an empty result for a malformed tag but an empty list for a valid tag with no entries. The
 * names read are the kind of list that the ordering takes as its second argument.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentFakes.h"
#include "documents/ProfileColorants.h"

namespace orvane {
namespace {

constexpr std::uint32_t kNcl2 = 0x6E636C32, kClrt = 0x636C7274;

// Most significant byte first: the shift runs 24, 16, 8, 0, so 5 is stored as 00 00 00 05. The
// vector must already reach at + 4.
void putBE32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

// A name field is 32 bytes. A shorter name ends at the zeros already in the buffer, a longer one
// is cut and has no terminator.
void putName(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& name)
{
    std::memcpy(bytes.data() + at, name.data(), std::min<std::size_t>(name.size(), 32));
}

// namedColor2Type: head, flags, count, device count, prefix, suffix, then
// entries of a root name, three PCS words and `device` device words.
std::vector<std::uint8_t> namedColours(const std::string& prefix, const std::vector<std::string>& roots,
                                       const std::string& suffix, std::uint32_t device, std::uint32_t count)
{
    // 32 bytes of name, 6 for three 16-bit PCS words, then 2 per device word: 6 device words give
    // 50.
    const std::size_t stride = 38 + 2 * device;
    std::vector<std::uint8_t> tag(84 + roots.size() * stride, 0);
    std::memcpy(tag.data(), "ncl2", 4);
    putBE32(tag, 12, count);
    putBE32(tag, 16, device);
    putName(tag, 20, prefix);
    putName(tag, 52, suffix);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        putName(tag, 84 + i * stride, roots[i]);
        // With zeros here, a reader using a wrong stride could take the words for an empty name;
        // 0x41 would show up as letters.
        std::memset(tag.data() + 84 + i * stride + 32, 0x41, stride - 32); // non-zero words
    }
    return tag;
}

TEST(ProfileColorants, namesComeFromTheTagsEntries)
{
    // What stands up to the last dot or slash is dropped, so "a.b/c.Green" gives "Green".
    const auto table = test::colorantTableTag({"Cyan", "Library.PANTONE 185 C", "Inks/Orange", "a.b/c.Green", "Black"}, 5);
    EXPECT_EQ(readColorantNames(kClrt, table.data(), table.size()),
              (std::vector<std::string>{"Cyan", "PANTONE 185 C", "Orange", "Green", "Black"}));

    const auto named = namedColours("PMS ", {"185", "Reflex Blue"}, " C", 6, 2);
    EXPECT_EQ(readColorantNames(kNcl2, named.data(), named.size()),
              (std::vector<std::string>{"PMS 185 C", "PMS Reflex Blue C"}));

    const auto empty = test::colorantTableTag({}, 0);
    const auto none = readColorantNames(kClrt, empty.data(), empty.size());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty()) << "a count of 0 keeps the default names";
}

// The counts and strides come from the file: they used to be read past the
// end of the tag.
TEST(ProfileColorants, countsThatOverrunTheTagAreRefused)
{
    struct Row {
        const char* why;
        std::uint32_t signature;
        std::vector<std::uint8_t> tag;
    };
    // Two real entries under a stored count of 3, so only the last one lies outside the tag.
    std::vector<std::uint8_t> shortTable = test::colorantTableTag({"Cyan", "Magenta"}, 3);
    std::vector<std::uint8_t> hugeCount = test::colorantTableTag({"Cyan"}, 0xFFFFFFFFu);
    std::vector<std::uint8_t> wideStride = namedColours("", {"A", "B"}, "", 15, 2);
    // In 32-bit arithmetic 38 + 2 * 0xFFFFFFFF wraps to 36, a stride with which both entries would
    // seem to fit; the size has to be worked out in a wider type or checked first.
    putBE32(wideStride, 16, 0xFFFFFFFFu); // device words no tag can hold
    const Row rows[] = {
        {"one entry more than the tag", kClrt, shortTable},
        {"a count beyond any tag", kClrt, hugeCount},
        {"a device count beyond any tag", kNcl2, wideStride},
        {"named colours cut in their head", kNcl2, std::vector<std::uint8_t>(83, 0)},
        {"colorant table cut in its head", kClrt, std::vector<std::uint8_t>(11, 0)},
        {"not a colorant tag", 0x64657363, test::colorantTableTag({"Cyan"}, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(readColorantNames(row.signature, row.tag.data(), row.tag.size()).has_value());
    }
    EXPECT_FALSE(readColorantNames(kClrt, nullptr, 0).has_value());
}

TEST(ProfileColorants, channelsAreOrderedByTheProfilesColorants)
{
    struct Row {
        const char* why;
        std::vector<std::string> channels, colorants;
        // One letter per colorant, naming the channel that carries it, with 'a' for channel 0.
        // With Black first among the channels, Cyan is channel 1 and the text starts with 'b'. A
        // colorant without a channel takes the next letter after the channels: of five channels
        // Green is 'e', and Violet gets 'f'.
        std::string order;
        bool identity;
        std::vector<std::string> names;
        std::vector<std::int32_t> unmatched;
    };
    const Row rows[] = {
        {"identity", {"Cyan", "Magenta", "Yellow", "Black", "Orange"}, {"Cyan", "Magenta", "Yellow", "Black", "Orange"},
         "abcde", true, {"Cyan", "Magenta", "Yellow", "Black", "Orange"}, {}},
        {"letter case aside", {"CYAN", "magenta", "Yellow", "Black", "orange", "Green"},
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "GREEN"}, "abcdef", true,
         {"CYAN", "magenta", "Yellow", "Black", "orange", "Green"}, {}},
        {"another order", {"Black", "Cyan", "Magenta", "Yellow", "Orange"},
         {"Cyan", "Magenta", "Yellow", "Black", "Orange"}, "bcdae", false,
         {"Cyan", "Magenta", "Yellow", "Black", "Orange"}, {}},
        {"a colorant no channel carries", {"Cyan", "Magenta", "Yellow", "Black", "Green"},
         {"Cyan", "Magenta", "Yellow", "Black", "Violet", "Green"}, "abcdfe", false,
         {"Cyan", "Magenta", "Yellow", "Black", "unused (Violet)", "Green"}, {4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const ChannelOrder order = orderChannelsByColorants(row.channels, row.colorants);
        EXPECT_EQ(order.orderText, row.order);
        EXPECT_EQ(order.identity, row.identity);
        EXPECT_EQ(order.names, row.names);
        EXPECT_EQ(order.unmatchedColorants, row.unmatched);
        // The list follows the colorants, so it is longer than the channels when one is unmatched.
        EXPECT_EQ(order.indexList.size(), row.colorants.size());
    }
    EXPECT_EQ(defaultColorantNames(8),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Color5", "Color6", "Color7", "Color8"}));
    EXPECT_EQ(defaultColorantNames(5).size(), 5u);
    EXPECT_TRUE(equalsIgnoreCase("Reflex Blue", "REFLEX blue"));
    EXPECT_FALSE(equalsIgnoreCase("Blue", "Blue "));
}

} // namespace
} // namespace orvane
