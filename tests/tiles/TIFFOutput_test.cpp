/*
 * Writes bitmaps with TIFFOutput and writeJPEGFile and inspects the files independently: tags
 * through libtiff, the JPEG header through libjpeg. readTags gathers the TIFF tags into plain
 * values that outlive the file handle, and the tests compare these with what the bitmap and the
 * writer's settings call for. TIFFInput is used for ink names, colours, resolution and the
 * profile, which have to survive a round trip. Failure cases check that an existing target stays
 * as it was and that unsuitable bitmaps are refused.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// What readTags found. The initial values stand for tags that are absent, and are also what comes
// back if the file cannot be opened.
struct Tags {
    std::uint16_t photometric = 0, extraCount = 0, sampleFormat = 0, inks = 0;
    bool hasSampleFormat = false;
    std::uint32_t inkBytes = 0, colourCount = 0, rowsPerStrip = 0;
    std::vector<std::uint16_t> colours;
    std::string software;
};

Tags readTags(const fs::path& file)
{
    installTIFFHandlers(); // registers our ink colour tag for this reader too
    Tags tags;
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t) return tags;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    std::uint16_t* extra = nullptr;
    // An absent tag has to count as no extra samples, so the number is set back to zero in case
    // the call touched it.
    if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &tags.extraCount, &extra)) tags.extraCount = 0;
    tags.hasSampleFormat = TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &tags.sampleFormat) != 0;
    TIFFGetField(t, TIFFTAG_NUMBEROFINKS, &tags.inks);
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &tags.rowsPerStrip);
    char* names = nullptr;
    if (TIFFGetField(t, TIFFTAG_INKNAMES, &names) && names) {
        const char* p = names;
        // The names lie one after another, each ended by a zero byte, so one strlen would see the
        // first name alone. The loop steps over as many names as there are inks: "Cyan" takes 5
        // bytes and "Spot 1" takes 7, together 12.
        for (int i = 0; i < tags.inks; ++i) p += std::strlen(p) + 1;
        tags.inkBytes = std::uint32_t(p - names);
    }
    std::uint16_t* values = nullptr;
    // libtiff owns the array and releases it in TIFFClose, so the values are copied while the file
    // is open. The software text is copied for the same reason.
    if (TIFFGetField(t, kInkColorsTag, &tags.colourCount, &values)) tags.colours.assign(values, values + tags.colourCount);
    char* software = nullptr;
    if (TIFFGetField(t, TIFFTAG_SOFTWARE, &software)) tags.software = software;
    TIFFClose(t);
    return tags;
}

TEST(TIFFOutput, tagsFollowTheBitmap)
{
    const fs::path dir = test::freshDir("out");
    struct Row {
        const char* why;
        int samples, bits, model;
        std::uint16_t photometric, extra;
        bool sampleFormat;
    };
    // With 4 samples the colour model decides: RGB leaves one extra sample, CMYK none. The seven
    // samples of the n-colour bitmap all count as inks, and a sample format is written just for
    // floating point.
    const Row rows[] = {
        {"RGB with alpha", 4, 8, kColorRGB, PHOTOMETRIC_RGB, 1, false},
        {"CMYK", 4, 8, kColorCMYK, PHOTOMETRIC_SEPARATED, 0, false},
        {"float RGB", 3, 32, kColorRGB, PHOTOMETRIC_RGB, 0, true},
        {"16-bit grey", 1, 16, kColorGrey, PHOTOMETRIC_MINISBLACK, 0, false},
        {"n-colour", 7, 8, kColorNColor, PHOTOMETRIC_SEPARATED, 0, false},
        {"min is white", 1, 8, kColorMinIsWhite, PHOTOMETRIC_MINISWHITE, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Bitmap b = test::patternBitmap(9, 5, row.samples, row.bits);
        b.colorModel = row.model;
        TIFFOutput out;
        out.path = (dir / "t.tif").string();
        ASSERT_TRUE(out.write(b, 32946, 72.0f));
        // The output is written under this temporary name beside the target, and nothing of it may
        // remain after success.
        EXPECT_FALSE(fs::exists(out.path + ".progress"));
        const Tags tags = readTags(out.path);
        EXPECT_EQ(tags.photometric, row.photometric);
        EXPECT_EQ(tags.extraCount, row.extra);
        EXPECT_EQ(tags.hasSampleFormat, row.sampleFormat);
        EXPECT_EQ(tags.rowsPerStrip, 5u) << "one strip";
        EXPECT_EQ(tags.software, "QVL TIFF tiler");
        EXPECT_EQ(test::libtiffPixels(out.path), test::bitmapBytes(b));
    }
}

TEST(TIFFOutput, inksAndProfile)
{
    const fs::path dir = test::freshDir("inks");
    const std::vector<std::string> inks{"Cyan", "Spot 1"};
    const std::vector<std::string> colours{"cmyk(100,0,0,0)", "cmyk(0,50,0,12.5)"};
    test::writeFile(dir / "p.icc", std::string(200, 'P'));
    Bitmap b = test::patternBitmap(4, 4, 2, 8);
    TIFFOutput out;
    out.path = (dir / "inks.tif").string();
    out.inkNames = &inks;
    out.inkColors = &colours;
    out.iccProfilePath = (dir / "p.icc").string();
    ASSERT_TRUE(out.write(b, 5, 300.0f));
    const Tags tags = readTags(out.path);
    EXPECT_EQ(tags.inks, 2);
    EXPECT_EQ(tags.inkBytes, 12u) << "names with their terminators";
    // Four values per ink, each a percentage times 255: 100 gives 25500 and 50 gives 12750. For
    // 12.5 the product is 3187.5, and the fraction is dropped.
    EXPECT_EQ(tags.colours, (std::vector<std::uint16_t>{25500, 0, 0, 0, 0, 12750, 0, 3187}));

    TIFFInput in(out.path);
    ASSERT_TRUE(in.open());
    in.readHeader();
    EXPECT_EQ(in.getChannelNames(), inks);
    EXPECT_EQ(in.getChannelColors()[0], "cmyk(100,0,0,0)");
    EXPECT_FLOAT_EQ(in.resolution, 300.0f);
    const std::uint8_t* icc = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(in.getICCProfile(icc, length));
    EXPECT_EQ(length, 200u);
    in.close();
    // The pointer from the first call is not used after close; the profile is requested again.
    ASSERT_TRUE(in.getICCProfile(icc, length)) << "a closed reader reads its own copy";
    EXPECT_EQ(icc[199], 'P');
}

TEST(TIFFOutput, aFailedWriteLeavesTheTargetAlone)
{
    const fs::path dir = test::freshDir("fail");
    const fs::path target = dir / "keep.tif";
    test::writeFile(target, "former");
    // A directory occupies the temporary name, so opening it for writing fails before the target
    // is touched.
    fs::create_directory(target.string() + ".progress"); // the temporary file cannot be opened
    TIFFOutput out;
    out.path = target.string();
    EXPECT_FALSE(out.write(test::patternBitmap(3, 3, 3, 8), 1, 72.0f));
    EXPECT_EQ(test::readFile(target), "former");
    EXPECT_THROW(out.close(), TIFFOutputException);
}

TEST(JPEGOutput, densityAndSampleCounts)
{
    const fs::path dir = test::freshDir("jpeg");
    const fs::path file = dir / "a.jpg";
    ASSERT_TRUE(writeJPEGFile(file.string(), test::patternBitmap(16, 8, 3, 8), 100, 72.9f));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(f);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.density_unit, 1);
    // The density is stored as a whole number, and 72.9 is cut to 72, not rounded. Unit 1 means
    // dots per inch.
    EXPECT_EQ(cinfo.X_density, 72);
    EXPECT_EQ(cinfo.image_width, 16u);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);

    // Two and five samples per pixel are refused. The last case has a usable single-sample bitmap
    // and fails because its folder does not exist.
    EXPECT_FALSE(writeJPEGFile((dir / "b.jpg").string(), test::patternBitmap(4, 4, 2, 8), 100, 72));
    EXPECT_FALSE(writeJPEGFile((dir / "c.jpg").string(), test::patternBitmap(4, 4, 5, 8), 100, 72));
    EXPECT_FALSE(writeJPEGFile((dir / "no/such/d.jpg").string(), test::patternBitmap(4, 4, 1, 8), 100, 72));
}

} // namespace
