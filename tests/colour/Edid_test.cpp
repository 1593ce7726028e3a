/*
 * Builds 128-byte EDID blocks in memory and checks what orvane::decodeEDID reports for them.
 * EdidBuilder collects the id, serial and text descriptors, and done() seals the block with its
 * checksum, so a byte changed after that makes the block invalid unless the checksum is changed
 * too. The tests pass the block to decode(), which gathers the return code and the three outputs
 * in one Decoded value. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "colour/Edid.h"

namespace {

using Block = std::array<std::uint8_t, 128>;

/// A valid base block: header, the given id bytes and serial, descriptors as
/// given (tag and 13 text bytes), checksum fixed last.
struct EdidBuilder {
    // Zeroed at the start, so a descriptor slot that is never filled has tag 0 and adds no name.
    // Tests may patch it directly, but before done().
    Block bytes{};
    EdidBuilder()
    {
        const std::uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        std::memcpy(bytes.data(), header, 8);
        bytes[54] = 0x01; // first block a detailed timing, as in real monitors
        bytes[55] = 0x1D;
    }
    EdidBuilder& id(std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11)
    {
        bytes[8] = b8;
        bytes[9] = b9;
        bytes[10] = b10;
        bytes[11] = b11;
        return *this;
    }
    EdidBuilder& serial(std::uint32_t value)
    {
        // Little-endian: 0xF1E2D3C4 puts 0xC4 in byte 12 and 0xF1 in byte 15.
        for (int i = 0; i < 4; ++i) bytes[std::size_t(12 + i)] = std::uint8_t(value >> (8 * i));
        return *this;
    }
    /// Descriptor slot 0-3; `text` of at most 13 bytes, padded with LF and blanks.
    EdidBuilder& text(int slot, std::uint8_t tag, const std::string& text, bool pad = true)
    {
        // Slots are 18 bytes each, starting at 54, 72, 90 and 108. Using slot 0 replaces the
        // timing set by the constructor.
        std::uint8_t* d = bytes.data() + 54 + 18 * slot;
        std::memset(d, 0, 18);
        d[3] = tag;
        // The blanks go in before the text and the line feed last. "DELL U2410" fills d[5] to
        // d[14], the line feed lands in d[15] and two blanks remain.
        std::memset(d + 5, ' ', 13);
        std::memcpy(d + 5, text.data(), std::min<std::size_t>(text.size(), 13));
        if (pad && text.size() < 13) d[5 + text.size()] = 0x0A;
        return *this;
    }
    Block done()
    {
        std::uint8_t sum = 0;
        for (int i = 0; i < 127; ++i) sum = std::uint8_t(sum + bytes[std::size_t(i)]);
        // All 128 bytes must add up to 0 modulo 256. A sum of 0 gives 256, which narrows to 0.
        bytes[127] = std::uint8_t(256 - sum);
        return bytes;
    }
};

struct Decoded {
    int result;
    std::string name;
    std::int32_t vendorProduct, serial;
};

Decoded decode(const Block& block)
{
    char name[128];
    // Filled with a non-zero letter, so an empty name can only come from a terminator that the
    // decoder wrote.
    std::memset(name, 'x', sizeof name);
    Decoded d{};
    d.result = orvane::decodeEDID(block.data(), name, &d.vendorProduct, &d.serial);
    d.name = name;
    return d;
}

} // namespace

TEST(Edid, vendorProductWordAndSerial)
{
    Decoded d = decode(EdidBuilder().id(0x10, 0xAC, 0x74, 0xA0).serial(0xF1E2D3C4).done());
    ASSERT_EQ(d.result, 0);
    // Each byte pair is read low byte first, and the pair from bytes 8 and 9 forms the upper half:
    // 0xAC10, then 0xA074.
    EXPECT_EQ(std::uint32_t(d.vendorProduct), 0xAC10A074u);
    EXPECT_EQ(std::uint32_t(d.serial), 0xF1E2D3C4u) << "the unsigned value, stored bit for bit";
}

TEST(Edid, invalidBlocksClearTheOutputs)
{
    Block badSum = EdidBuilder().id(0x10, 0xAC, 0x74, 0xA0).serial(7).text(1, 0xFC, "U2410").done();
    badSum[127] = std::uint8_t(badSum[127] + 1);
    Block badHeader = EdidBuilder().id(0x10, 0xAC, 0x74, 0xA0).serial(7).text(1, 0xFC, "U2410").done();
    badHeader[7] = 0xFF;
    badHeader[127] = std::uint8_t(badHeader[127] - 0xFF); // checksum still right: only the header is wrong
    for (const Block& block : {badSum, badHeader}) {
        Decoded d = decode(block);
        EXPECT_EQ(d.result, -1);
        EXPECT_EQ(d.name, "");
        EXPECT_EQ(d.vendorProduct, 0);
        EXPECT_EQ(d.serial, 0);
    }
}

TEST(Edid, namesFromTheTextDescriptors)
{
    struct Case {
        const char* why;
        Block block;
        const char* name;
    };
    // Descriptors count in slot order: 0xFE text is kept until a 0xFC name has been seen, while
    // later 0xFC names are still appended.
    const Case cases[] = {
        {"name ends at the line feed, padding dropped", EdidBuilder().text(1, 0xFC, "DELL U2410").done(), "DELL U2410"},
        {"13 characters without a line feed", EdidBuilder().text(1, 0xFC, "ABCDEFGHIJKLM").done(), "ABCDEFGHIJKLM"},
        {"text before the monitor name counts", EdidBuilder().text(1, 0xFE, "ABC").text(2, 0xFC, "XYZ").done(),
         "ABCXYZ"},
        {"text after the monitor name does not", EdidBuilder().text(1, 0xFC, "XYZ").text(2, 0xFE, "ABC").done(),
         "XYZ"},
        {"two monitor names are joined", EdidBuilder().text(1, 0xFC, "PART1").text(2, 0xFC, "PART2").done(),
         "PART1PART2"},
        {"serial text and range limits add nothing",
         EdidBuilder().text(1, 0xFF, "SN123").text(2, 0xFD, "range").text(3, 0xFC, "NAME").done(), "NAME"},
        {"no text descriptors", EdidBuilder().done(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Decoded d = decode(c.block);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.name, c.name);
    }
}

TEST(Edid, aTimingBlockWithTheNameTagIsNoName)
{
    // Byte 72 is the first byte of slot 1, which text() clears, so the patch has to come after
    // text() and before done().
    EdidBuilder builder;
    builder.text(1, 0xFC, "HIDDEN");
    builder.bytes[54 + 18] = 0x01; // bytes 0-2 not all zero: a detailed timing
    Decoded d = decode(builder.done());
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.name, "");
}
