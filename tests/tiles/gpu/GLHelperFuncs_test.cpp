/*
 * Checks the bitmap conversions that precede an upload, and then the uploads themselves. The first
 * tests are plain CPU work: half floats to and from other sample types, resizing to powers of two,
 * and packing many channels into RGBA planes. The TextureUpload tests need GL. They bind a fresh
 * texture object, call create_texture_from, and then ask GL for the level's size and internal
 * format instead of trusting the return value alone. The last one draws a quad into a framebuffer
 * and probes the pixels around its edges.
 */
#include "tiles/GLHelperFuncs.h"

#include <Imath/half.h>

#include <cstring>
#include <string>

#include "GLTestSupport.h"

namespace orvane {
namespace {

using test::GLTest;

// Sample s of a pixel as raw 16 bits, whether it holds an integer or a half float. memcpy keeps
// the read valid whatever the alignment of the byte pointer. The bitmap must have 16-bit samples.
std::uint16_t word(const Bitmap& b, int x, int y, int s)
{
    std::uint16_t v;
    std::memcpy(&v, b.pixel(x, y) + 2 * s, 2);
    return v;
}

// One row with one grey pixel a value. The isFloat flag is what tells half floats from 16-bit
// integers, as both have 16 bits a sample.
std::unique_ptr<Bitmap> halfBitmap(std::initializer_list<float> values)
{
    auto b = std::make_unique<Bitmap>(int(values.size()), 1, 1, 16);
    b->isFloat = true;
    int x = 0;
    for (float v : values) {
        const std::uint16_t h = Imath::half(v).bits();
        std::memcpy(b->pixel(x++, 0), &h, 2);
    }
    return b;
}

TEST(HalfFloats, halfToUShortScalesAndSaturatesInPlace)
{
    // 2.0, -1 and NaN are no 16-bit values: they saturate instead of wrapping.
    auto b = halfBitmap({1.0f, 0.5f, 0.0f, 2.0f, -1.0f, std::nanf("")});
    // Kept for the comparison below, since b is empty once it has been moved from.
    Bitmap* before = b.get();
    auto out = halfFloatToUShortBitmap(std::move(b));
    ASSERT_EQ(out.get(), before) << "a half-float bitmap is converted in place";
    EXPECT_FALSE(out->isFloat);
    // 0.5 * 65535 = 32767.5 rounds up to 32768. Values above 1 stop at 65535; negative values and
    // NaN become 0.
    const std::uint16_t expected[] = {65535, 32768, 0, 65535, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(word(*out, x, 0, 0), expected[x]) << "sample " << x;
}

TEST(HalfFloats, otherBitmapsAreCopiedAndRoundTrip)
{
    auto eight = std::make_unique<Bitmap>(3, 1, 1, 8);
    eight->pixel(0, 0)[0] = 255;
    eight->pixel(1, 0)[0] = 128;
    eight->pixel(2, 0)[0] = 0;
    eight->colorModel = kColorRGB;
    auto half = toHalfFloatBitmap(std::move(eight));
    ASSERT_TRUE(half);
    EXPECT_TRUE(half->isFloat);
    EXPECT_EQ(half->bitsPerSample, 16);
    EXPECT_EQ(half->colorModel, kColorRGB);
    EXPECT_FLOAT_EQ(imath_half_to_float(word(*half, 0, 0, 0)), 1.0f);
    // 128 / 255 is about 0.50196. Half floats between 0.5 and 1 lie about 0.0005 apart, so the
    // stored value can't match exactly.
    EXPECT_NEAR(imath_half_to_float(word(*half, 1, 0, 0)), 128.0f / 255.0f, 1e-3);

    auto floats = std::make_unique<Bitmap>(1, 1, 1, 32);
    const float quarter = 0.25f;
    std::memcpy(floats->pixel(0, 0), &quarter, 4);
    Bitmap* given = floats.get();
    auto words = halfFloatToUShortBitmap(std::move(floats));
    EXPECT_NE(words.get(), given) << "a non-half bitmap comes back as a new one";
    EXPECT_EQ(words->bitsPerSample, 16);
    // 0.25 * 65535 = 16383.75, so either neighbouring integer is accepted.
    EXPECT_NEAR(word(*words, 0, 0, 0), 16384, 1);
}

TEST(PowerOfTwo, sidesAndTheNothingToDoCase)
{
    // Sides go down to a power of two, not to the nearest: 100 gives 64 although 128 is closer. A
    // result under 64 is raised, so 40 goes to 32 and then 64. A -1 for bits or channels keeps the
    // source's value.
    struct Row {
        int w, h, bits, channels;
        int wantW, wantH; // 0: null
    } rows[] = {
        {300, 100, -1, -1, 256, 64},
        {64, 64, -1, -1, 0, 0},
        {1000, 40, -1, -1, 512, 64}, // at least 64
        {64, 64, 16, -1, 64, 64},    // same sides, other bits: a copy
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        Bitmap b(r.w, r.h, 4, 8);
        b.fill(200);
        auto out = resizeToPowerOfTwo(b, r.bits, r.channels);
        // A null result means the bitmap can be used as it is, so callers must be ready to go on
        // with the source.
        if (!r.wantW) {
            EXPECT_FALSE(out);
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, r.wantW);
        EXPECT_EQ(out->height, r.wantH);
        // A flat picture stays flat whatever the resampling.
        if (out->bitsPerSample == 8)
            EXPECT_EQ(out->pixel(out->width / 2, out->height / 2)[1], 200);
        else
            EXPECT_EQ(word(*out, 10, 10, 1), 200 * 257);
    }
    Bitmap b(64, 64, 4, 8);
    b.fill(10);
    // The sides already fit, but dropping a channel and inverting still call for a copy: 255 - 10
    // = 245.
    auto inverted = resizeToPowerOfTwo(b, -1, 3, 1, true);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->samplesPerPixel, 3);
    EXPECT_EQ(inverted->pixel(5, 5)[0], 245);
}

TEST(PackChannels, fourAPlaneStackedDown)
{
    Bitmap source(2, 1, 6, 8);
    for (int s = 0; s < 6; ++s) {
        source.pixel(0, 0)[s] = std::uint8_t(10 * (s + 1));
        source.pixel(1, 0)[s] = std::uint8_t(100 + s);
    }
    source.channels = 6;
    // Six channels need two planes of four, so the target must be twice as high as the source.
    // This one has a single row and is refused with null.
    Bitmap wrong(2, 1, 4, 16);
    EXPECT_EQ(packChannelsToRGBA(source, wrong), nullptr);
    Bitmap planes(2, 2, 4, 16);
    ASSERT_EQ(packChannelsToRGBA(source, planes), &planes);
    EXPECT_EQ(word(planes, 0, 0, 0), 10 * 257);
    EXPECT_EQ(word(planes, 0, 0, 3), 40 * 257);
    // Channel 4 is lane 0 of the second plane, which starts one source height (here one row)
    // further down.
    EXPECT_EQ(word(planes, 0, 1, 0), 50 * 257);
    EXPECT_EQ(word(planes, 0, 1, 1), 60 * 257);
    EXPECT_EQ(word(planes, 0, 1, 2), 0) << "lanes past the last channel are empty";
    EXPECT_EQ(word(planes, 1, 1, 1), 105 * 257);
}

// ---- uploads -----------------------------------------------------------------

class TextureUpload : public GLTest {};

// Gives 0 for a level that was never specified, which the tests below use as proof that nothing
// was uploaded.
GLint levelParameter(GLenum target, int level, GLenum name)
{
    GLint v = 0;
    glGetTexLevelParameteriv(target, level, name, &v);
    return v;
}

TEST_F(TextureUpload, internalFormatsBySampleType)
{
    struct Row {
        const char* why;
        int channels, bits;
        bool half;
        GLint internal;
    } rows[] = {
        {"8-bit RGBA", 4, 8, false, GL_RGBA8},
        {"16-bit RGBA", 4, 16, false, GL_RGBA16},
        {"half RGBA", 4, 16, true, GL_RGBA16F_ARB},
        {"float RGBA", 4, 32, false, GL_RGBA32F_ARB},
        {"16-bit RGB", 3, 16, false, GL_RGB16},
        {"16-bit gray", 1, 16, false, GL_LUMINANCE16},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Bitmap b(8, 4, r.channels, r.bits);
        b.isFloat = r.half || r.bits == 32;
        std::memset(b.data, 0, b.byteCount);
        // Marks the first channel of pixel (3, 2) in the integer rows; the RGBA row reads it back
        // below.
        if (r.bits == 16 && !r.half) {
            const std::uint16_t v = 0x1234;
            std::memcpy(b.pixel(3, 2), &v, 2);
        }
        tex_object_2D texture;
        texture.bind();
        EXPECT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_2D, 0), GLenum(0));
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), r.internal);
        if (r.bits == 16 && !r.half && r.channels == 4) {
            const auto texels = test::readTexture(GL_TEXTURE_2D, texture.texture, 8, 4);
            // The low byte matters: squeezed through 8 bits, 0x1234 would come back as 0x1212.
            EXPECT_EQ(texels[(2 * 8 + 3) * 4], 0x1234) << "16-bit samples arrive unchanged";
        }
    }
}

TEST_F(TextureUpload, halfFloatsNeedTheirExtension)
{
    auto half = toHalfFloatBitmap(std::make_unique<Bitmap>(4, 4, 4, 8));
    tex_object_2D texture;
    texture.bind();
    // The list names the float textures but leaves out GL_ARB_half_float_pixel, so only the
    // half-float upload loses its support.
    overrideGLDriverStrings("GL_ARB_texture_rectangle GL_ARB_texture_float", nullptr);
    EXPECT_NE(GLHelperFuncs::create_texture_from(*half, GL_TEXTURE_2D, 0), GLenum(0))
        << "without GL_ARB_half_float_pixel the driver refuses the upload";
    // Two nulls end the override. The same bitmap then goes up, which shows that the extension
    // list alone caused the refusal.
    overrideGLDriverStrings(nullptr, nullptr);
    EXPECT_EQ(GLHelperFuncs::create_texture_from(*half, GL_TEXTURE_2D, 0), GLenum(0));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F_ARB);
}

TEST_F(TextureUpload, refusedSampleSizesMakeNoGLCall)
{
    Bitmap b(4, 4, 3, 8);
    // Only the header field changes; the buffer still holds 8-bit samples. It is set back at the
    // end, so the header matches the buffer again when b is destroyed.
    b.bitsPerSample = 24;
    tex_object_2D texture;
    texture.bind();
    EXPECT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_2D, 0), GLenum(GL_INVALID_VALUE));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 0) << "nothing was uploaded";
    // GL_INVALID_VALUE above is the function's own return value. A clear error flag shows that it
    // didn't come from a failed GL call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    b.bitsPerSample = 8;
}

TEST_F(TextureUpload, mipmapsNeverOnRectangles)
{
    Bitmap b(64, 32, 4, 8);
    b.fill(7);
    tex_object_rectangle rectangle;
    rectangle.bind();
    EXPECT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_RECTANGLE_ARB, 1), GLenum(0));
    EXPECT_EQ(levelParameter(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH), 64);
    // Rectangle textures have no level but 0, so the request for mipmaps has to be ignored here
    // and not reported as an error.
    EXPECT_EQ(levelParameter(GL_TEXTURE_RECTANGLE_ARB, 1, GL_TEXTURE_WIDTH), 0);
    tex_object_2D plain;
    plain.bind();
    EXPECT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_2D, 1), GLenum(0));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 32) << "a 2D texture gets its mipmaps";
}

TEST_F(TextureUpload, manyChannelsGoAsTexelsOrAreRefused)
{
    Bitmap b(8, 2, 8, 16);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int s = 0; s < 8; ++s) {
                // The value names its channel and column: 4001 is channel 4 of pixel 1.
                const std::uint16_t v = std::uint16_t(1000 * s + x);
                std::memcpy(b.pixel(x, y) + 2 * s, &v, 2);
            }
    tex_object_2D texture;
    texture.bind();
    ASSERT_EQ(GLHelperFuncs::create_texture_from(b, GL_TEXTURE_2D, 0), GLenum(0));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 16) << "two texels a pixel, side by side";
    const auto texels = test::readTexture(GL_TEXTURE_2D, texture.texture, 16, 2);
    // Pixel x fills texels 2x and 2x + 1, so texel 3 is the second one of pixel 1 and its red is
    // channel 4.
    EXPECT_EQ(texels[3 * 4 + 0], 4000 + 1) << "the second texel of pixel 1 holds channels 4 to 7";

    // Rows beyond the largest texture: the header alone, the pixels are never read.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    std::uint8_t none[64] = {};
    Bitmap tall;
    // Eight channels take two texels a pixel, so this width would need twice the largest texture.
    // The 64 bytes only give the header a data pointer.
    tall.init(largest, largest, 8, 8, none, false);
    EXPECT_EQ(GLHelperFuncs::create_texture_from(tall, GL_TEXTURE_2D, 0), GLenum(GL_INVALID_VALUE));
}

TEST_F(TextureUpload, texturedQuadCoversItsWindowRectangle)
{
    test::Framebuffer target(64, 64);
    ASSERT_TRUE(target.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // Window pixels, y down: rows 16..40 from the top are GL rows 24..48.
    drawTexturedQuad(8, 16, 24, 40, 64, 64);
    // GL counts rows from the bottom, so window row y is GL row 63 - y. The probes sit right at
    // the edges: column 8 and row 16 belong to the quad, while row 40 and column 24 are the first
    // ones outside it.
    const auto inside = target.pixel(8, 63 - 16);
    const auto below = target.pixel(8, 63 - 40);
    const auto right = target.pixel(24, 40);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(below[0], 0);
    EXPECT_EQ(right[0], 0);
    drawTexturedQuad(0, 0, 64, 64, 0, 64); // an empty view draws nothing
    // This pixel lies outside the first quad, so it would turn white if the second call drew
    // anything over the full window.
    EXPECT_EQ(target.pixel(60, 2)[0], 0);
}

} // namespace
} // namespace orvane
