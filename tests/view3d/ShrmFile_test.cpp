// The reflection-map file: its header and codes as written, the order and
// size the reader takes from the header's count and the body's length, and
// the headers and bodies it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempRoot.h"
#include "view3d/ShrmFile.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Reads in binary so that the codes in the body arrive unaltered.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ShrmFile, theHeaderHoldsTheScaledMaximaAndTheCodesTheValuesOverThem)
{
    const fs::path folder = test::freshDir("shrm-write");
    // 2 x 2 pixels of order 0 (red, green, blue): 0, 2, 1 and 0, -2, 0.5 in turn.
    EXPECT_FALSE(writeShrmFile((folder / "a.shrm").string(), {0, 2, 1}, 2, 0, 1.0f)) << "fewer values than pixels";
    // Four pixels of three values, channels together: the largest magnitudes are 0, 2 and 1, which
    // the scale of 1.5 turns into the header's 0, 3 and 1.5.
    const std::vector<double> four{0, 2, 1, 0, -2, 0.5, 0, 2, 1, 0, -2, 0.5};
    ASSERT_TRUE(writeShrmFile((folder / "a.shrm").string(), four, 2, 0, 1.5f));
    const std::string bytes = readBytes(folder / "a.shrm");
    const std::string header = "0.000000 \n3.000000 \n1.500000 \n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    const std::string body = bytes.substr(header.size());
    ASSERT_EQ(body.size(), 4u * 3u * 2u) << "6 bytes a pixel at order 0";
    // Joins two bytes, high one first. The index counts values, so 4 is the green of the second
    // pixel.
    const auto code = [&](std::size_t i) { return unsigned(std::uint8_t(body[2 * i])) << 8 | std::uint8_t(body[2 * i + 1]); };
    EXPECT_EQ(code(0), 0x7FFFu) << "a maximum of 0 writes the middle code";
    EXPECT_EQ(code(1), 0xFFFFu) << "+max";
    EXPECT_EQ(code(2), 0xFFFFu);
    EXPECT_EQ(code(4), 0x0000u) << "-max";
    // (0.5 + 1) x 0.5 x 65535.999 is just under 49152 and is cut to 49151.
    EXPECT_EQ(code(5), unsigned((0.5 + 1) * 0.5 * 65535.999));

    ShrmFace face;
    ASSERT_TRUE(loadShrmFile(face, (folder / "a.shrm").string(), 7));
    EXPECT_EQ(face.res, 2);
    EXPECT_EQ(face.order, 0);
    EXPECT_EQ(face.target, 7);
    EXPECT_NEAR(face.at(0, 0, 1, 0), 3.0, 1e-3) << "values come back times the scale";
    // The second index moves along the row: this is the second pixel, -2 x 1.5 = -3. One code step
    // is about 0.0001 at this scale, well within the tolerance.
    EXPECT_NEAR(face.at(0, 1, 1, 0), -3.0, 1e-3);
    EXPECT_NEAR(face.at(1, 1, 2, 0), 0.75, 1e-3);
}

// One readable file: its header text, the length of its body, and the order and size the reader
// must find. The name also becomes a folder and the test's suffix, so it may hold only letters,
// digits and underscores.
struct ReadCase {
    const char* name;
    std::string header;
    std::size_t bodyBytes;
    int order, res;
};

class ShrmRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ShrmRead, theOrderComesFromTheHeaderAndTheSizeFromTheBody)
{
    const ReadCase c = GetParam();
    const fs::path path = test::freshDir(std::string("shrm-read-") + c.name) / "f.shrm";
    // Only the length of the body matters here, so every byte is the same.
    writeBytes(path, c.header + std::string(c.bodyBytes, '\x80'));
    ShrmFace face;
    ASSERT_TRUE(loadShrmFile(face, path.string(), 0));
    EXPECT_EQ(face.order, c.order);
    EXPECT_EQ(face.res, c.res);
    EXPECT_EQ(face.data.size(), std::size_t(c.res) * std::size_t(c.res) * 3 * std::size_t(face.coefficients()));
}

// A header row of nine scales, the count of order 2, since (2 + 1) squared is 9.
std::string nine(const char* value)
{
    std::string row;
    for (int i = 0; i < 9; ++i) row += std::string(value) + " ";
    return row + "\n";
}

// Order 2 takes 3 x 9 x 2 = 54 bytes a pixel, so the 53 spare bytes are less than one pixel and
// are ignored. Five scales a row are not a square number: the reader falls back to the four of
// order 1, 24 bytes a pixel, and 2400 bytes give 10 by 10.
INSTANTIATE_TEST_SUITE_P(Files, ShrmRead,
                         ::testing::Values(ReadCase{"order2", nine("1.0") + nine("1.0") + nine("1.0"), 64u * 64u * 3u * 9u * 2u, 2, 64},
                                           ReadCase{"spare", nine("1.0") + nine("1.0") + nine("1.0"), 64u * 64u * 54u + 53u, 2, 64},
                                           ReadCase{"five", "1 2 3 4 5 \n1 2 3 4 5 \n1 2 3 4 5 \n", 10u * 10u * 24u, 1, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShrmFile, codesAreReadHighByteFirstTimesTheirRowsScale)
{
    const fs::path path = test::freshDir("shrm-codes") / "f.shrm";
    // One pixel of order 0; "1.5e-3" ends the green row at its "e", unstored.
    writeBytes(path, std::string("2.0 \n1.5 1.5e-3 \n-4 \n") + std::string("\x80\x00\xFF\xFF\x00\x00", 6));
    ShrmFace face;
    ASSERT_TRUE(loadShrmFile(face, path.string(), 0));
    // A code c is read as (c / 65536 x 2 - 1) times its scale, so 0x8000 is exactly 0, 0xFFFF
    // falls just short of 1, and 0 is -1, which the scale of -4 turns into +4.
    EXPECT_FLOAT_EQ(face.at(0, 0, 0, 0), 0.0f) << "32768 with scale 2";
    EXPECT_NEAR(face.at(0, 0, 1, 0), 1.5 * (65535 / 65536.0 * 2 - 1), 1e-6);
    EXPECT_FLOAT_EQ(face.at(0, 0, 2, 0), 4.0f) << "code 0 of a negative scale";
}

TEST(ShrmFile, noneIsABlackFaceAndBrokenFilesFailWithTheirLine)
{
    ShrmFace face;
    // None is a name the reader knows, not a path: no file is opened and the face is 32 by 32
    // zeros.
    ASSERT_TRUE(loadShrmFile(face, "None", 3));
    EXPECT_EQ(face.res, 32);
    EXPECT_EQ(face.order, 0);
    EXPECT_EQ(face.data, std::vector<float>(32 * 32 * 3, 0.0f));

    const fs::path folder = test::freshDir("shrm-broken");
    // In turn: a third row of 8 scales after two of 9, a header one line short, a first row
    // without a scale, a body one byte short of a single 54-byte pixel, and a scale of fifty
    // digits, far beyond the float limit of about 3.4e38.
    const std::pair<const char*, std::string> broken[] = {
        {"rows", nine("1") + nine("1") + "1 1 1 1 1 1 1 1 \n" + std::string(54, '\0')},
        {"two-lines", "1 \n1 \n"},
        {"empty-row", "\n1 \n1 \n" + std::string(6, '\0')},
        {"short-body", nine("1") + nine("1") + nine("1") + std::string(53, '\0')},
        {"infinite-scale", std::string(50, '6') + " \n1 \n1 \n" + std::string(6, '\0')},
    };
    for (const auto& [name, bytes] : broken) {
        const fs::path path = folder / (std::string(name) + ".shrm");
        writeBytes(path, bytes);
        EXPECT_FALSE(loadShrmFile(face, path.string(), 0)) << name;
    }
    EXPECT_FALSE(loadShrmFile(face, (folder / "missing.shrm").string(), 0));
    // The face was filled by the None load at the start, so an empty vector shows that a failing
    // load clears what it was given.
    EXPECT_TRUE(face.data.empty()) << "nothing of a failed read is kept";
}

} // namespace
} // namespace orvane
