/*
 * Checks the cube-map and texture loaders by painting small bitmaps of known colours, handing them
 * over directly or through TIFF files, and reading the result back from GL. The loaders are given
 * no texture name, so the fixtures generate and bind a texture first, and both the loader and the
 * read-back work on whatever is bound to the target. Cube tests paint with paintCross and compare
 * with expectFaces, which share one colour table and one shift, so a level or index can be told by
 * its brightness. The later tests cover normal maps, half-float mipmaps, loading by channel count
 * and the drawn environment cube.
 */
#include "tiles/GLHelperFuncs.h"

#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "GLTestSupport.h"
#include "foundation/Folders.h"
#include "support/DebugCapture.h"
#include "tiles/TIFFOutput.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

using RGB = std::array<std::uint8_t, 3>;

// The colour of each face of the test crosses, in the order of the cube's
// face targets (+X, -X, +Y, -Y, +Z, -Z).
const RGB kFaceColour[6] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
// Where each face stands in a vertical cross: column, row.
const int kCrossCell[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
// No face colour has three full channels, so a marker texel can't be taken for a face. It is never
// shifted, so it stays 255 in darkened crosses too.
const RGB kMarker{255, 255, 255};

// A vertical cross of faces of side f at (x, y) of the bitmap, a 4 x 4
// marker in the top-left corner of the -Z face's cell.
void paintCross(Bitmap& b, int x, int y, int f, int colourShift = 0)
{
    // The cross covers 3f x 4f pixels. Only the six cells are written, so whatever lies in the
    // empty corners survives, and the mip chain test relies on that to nest crosses.
    for (int face = 0; face < 6; ++face)
        for (int r = 0; r < f; ++r)
            for (int c = 0; c < f; ++c) {
                std::uint8_t* p = b.pixel(x + kCrossCell[face][0] * f + c, y + kCrossCell[face][1] * f + r);
                // The marker's side follows the face: 16 for f = 256, 4 for f = 64, and 1 for any
                // f below 32. It therefore halves along with the faces of a mip chain.
                const bool marker = face == 5 && r < std::max(f / 16, 1) && c < std::max(f / 16, 1);
                for (int k = 0; k < 3; ++k)
                    p[k] = marker ? kMarker[std::size_t(k)] : std::uint8_t(kFaceColour[face][std::size_t(k)] >> colourShift);
            }
}

// Reads one face of the bound cube texture as tightly packed RGB and returns its side through
// size. A level that doesn't exist reports width 0 and gives an empty vector, so callers must
// check size before they index.
std::vector<std::uint8_t> faceBytes(GLenum face, int level, int& size)
{
    glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &size);
    std::vector<std::uint8_t> bytes(std::size_t(size) * std::size_t(size) * 3);
    // GL pads rows to four bytes by default. The buffer has no room for padding, which a side such
    // as 1 (3 bytes a row) would get.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(face, level, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Row 0 is the first row GL returns, with three bytes a texel. Nothing is range-checked, so x and
// y must be below size.
RGB at(const std::vector<std::uint8_t>& bytes, int size, int x, int y)
{
    const std::uint8_t* p = bytes.data() + (std::size_t(y) * std::size_t(size) + std::size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

// Keeps one cube texture bound for the length of a test. A test that wants a fresh texture must
// store the new name in the member, because TearDown deletes whatever name stands there.
class CubeMaps : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
        folder = fs::path(getTempFolder("cubemaps/"));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glDeleteTextures(1, &texture);
        GLTest::TearDown();
    }
    // A failed write is recorded with EXPECT and the path is returned all the same, since gtest's
    // ASSERT macros can't be used in a function that returns a value.
    std::string save(const std::string& name, const Bitmap& bitmap)
    {
        TIFFOutput out;
        out.path = (folder / name).string();
        EXPECT_TRUE(out.write(bitmap, 1, 72));
        return out.path;
    }
    // Every face of level `level` flat in its colour (shifted), the -Z
    // marker turned into the bottom-right corner.
    void expectFaces(int level, int expectedSize, int colourShift = 0, bool marked = true)
    {
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE("face " + std::to_string(face) + " level " + std::to_string(level));
            int size = 0;
            const auto bytes = faceBytes(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, size);
            // Stops before the samples below index a buffer of another size, or an empty one.
            // ASSERT leaves only this helper, so the calling test still goes on.
            ASSERT_EQ(size, expectedSize);
            RGB colour = kFaceColour[face];
            // The same shift as in paintCross: 200 becomes 100 at shift 1 and 50 at shift 2.
            for (auto& c : colour) c = std::uint8_t(c >> colourShift);
            EXPECT_EQ(at(bytes, size, size / 2, size / 2), colour);
            // The bitmap's top-left marker must come back as the last texel, and the first texel
            // must be plain. Checking both corners catches a face that went up unturned.
            if (face == 5 && marked && size >= 16) {
                EXPECT_EQ(at(bytes, size, size - 1, size - 1), kMarker) << "-Z is turned by 180 degrees";
                EXPECT_EQ(at(bytes, size, 0, 0), colour);
            }
        }
    }
    GLuint texture = 0;
    fs::path folder;
};

TEST_F(CubeMaps, aPlainCrossGivesSixExactFaces)
{
    // Three faces by four of side 256, so the faces need no scaling and the colours can be
    // compared exactly.
    Bitmap cross(768, 1024, 3, 8);
    cross.fill(0);
    paintCross(cross, 0, 0, 256);
    EXPECT_TRUE(GLHelperFuncs::init_cubemap_from_cross_image(cross, 0, -1));
    expectFaces(0, 256);
}

TEST_F(CubeMaps, mipChainIndexedAndSixFileCubes)
{
    // A mip chain: each level's cross nested into the notch of the one before.
    Bitmap chain(256, 256, 3, 8);
    chain.fill(0);
    // The cross at (x, x) leaves the 2f x 2f square from (x + 2f, x + 2f) empty, and the next one
    // needs only 1.5f x 2f of it. x runs 0, 128, 192, 224 and so on while f runs 64, 32, 16, 8
    // down to 1. The step must advance x before it halves f, as it uses the old side.
    int x = 0, f = 64;
    for (int level = 0; f > 0; ++level, x += 2 * f, f /= 2) paintCross(chain, x, x, f, level);
    // Index -1 takes the nested crosses as mip levels, where an index of 0 or more picks a single
    // cross.
    EXPECT_TRUE(GLHelperFuncs::init_cubemap_from_cross_image(chain, 0, -1));
    expectFaces(0, 64);
    // Darker by one shift, so this level must come from its own cross. Level 0 scaled down would
    // still show 200.
    expectFaces(1, 32, 1);
    expectFaces(2, 16, 2);

    // Index 1 of the same image: the second, nested cross alone.
    glDeleteTextures(1, &texture);
    // A new name starts without the levels of the chain just uploaded.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    EXPECT_TRUE(GLHelperFuncs::init_cubemap_from_cross_image(chain, 0, 1));
    expectFaces(0, 32, 1);

    // Crosses side by side (lower than wide): index 2 is the third.
    Bitmap row(3 * 32 * 3, 4 * 32, 3, 8);
    row.fill(0);
    for (int i = 0; i < 3; ++i) paintCross(row, i * 96, 0, 32, i);
    EXPECT_TRUE(GLHelperFuncs::init_cubemap_from_cross_image(row, 0, 2));
    expectFaces(0, 32, 2);

    // Six face files beside a path that is no image.
    const char* suffixes[6] = {"_posx", "_negx", "_posy", "_negy", "_posz", "_negz"};
    for (int face = 0; face < 6; ++face) {
        Bitmap b(16, 16, 3, 8);
        for (int y = 0; y < 16; ++y)
            for (int xx = 0; xx < 16; ++xx) std::memcpy(b.pixel(xx, y), kFaceColour[face].data(), 3);
        save(std::string("faces") + suffixes[face] + ".tiff", b);
    }
    EXPECT_TRUE(GLHelperFuncs::load_cubemap_faces((folder / "faces").string(), 1, -1));
    // These files carry no marker, hence the false. The filter checked next shows that the 1
    // passed to the loader asked for mipmaps.
    expectFaces(0, 16, 0, false);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    // Five of the six files remain, and a partial set has to fail as a whole.
    fs::remove(folder / "faces_negz.tiff");
    EXPECT_FALSE(GLHelperFuncs::load_cubemap_faces((folder / "faces").string(), 0, -1)) << "a face file missing";
}

TEST_F(CubeMaps, theImageShapeDecidesPanoramaOrCross)
{
    // The side of the resulting face tells which reading was chosen. A 1024 x 1024 image gives
    // 1024 / 4 = 256 as a cross, while the panorama rule would give 512. "Above" is strict in that
    // rule: 60 / 4 = 15 gives 16, but 64 / 4 = 16 gives 32.
    const struct {
        int width, height;
        int faceSize;
    } shapes[] = {
        {2048, 1024, 512}, // a panorama
        {2049, 1024, 512}, // a panorama with one extra column
        {1024, 1024, 256}, // a cross (the mip chain's levels)
        {120, 60, 16},     // panoramas' faces: the smallest power of two above height / 4
        {128, 64, 32},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        Bitmap image(s.width, s.height, 3, 8);
        image.fill(90);
        // Only the square shape is painted as a cross. The panoramas stay flat grey, since just
        // their face size is checked.
        if (s.width == s.height) paintCross(image, 0, 0, s.width / 4);
        const std::string path = save("shape.tif", image);
        EXPECT_TRUE(GLHelperFuncs::load_cubemap_faces(path, 0, -1));
        GLint size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 0, GL_TEXTURE_WIDTH, &size);
        EXPECT_EQ(size, s.faceSize);
    }
}

TEST_F(CubeMaps, aPanoramasFacesSampleItsDirections)
{
    // A smooth float panorama of the direction itself: red = (1 + X) / 2,
    // green = (1 + Y) / 2 (Y towards the bottom), blue = (1 + Z) / 2, each
    // over 0.45454544 so the float scale brings it back.
    const int W = 512, H = 256;
    Bitmap pano(W, H, 3, 32);
    constexpr double kPi = 3.14159265359;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Angles are taken at pixel centres. Longitude runs from -pi at the left edge to pi at
            // the right, latitude from -pi / 2 at the top to pi / 2 at the bottom, so the middle
            // of the image looks along +Z and its top along -Y.
            const double lambda = (x + 0.5) / W * 2 * kPi - kPi, phi = (y + 0.5) / H * kPi - kPi / 2;
            const double dir[3] = {std::cos(phi) * std::sin(lambda), std::sin(phi), std::cos(phi) * std::cos(lambda)};
            float v[3];
            for (int k = 0; k < 3; ++k) v[k] = float((1 + dir[k]) / 2 / 0.45454544);
            std::memcpy(pano.pixel(x, y), v, sizeof v);
        }
    EXPECT_TRUE(GLHelperFuncs::init_cubemap_from_latlong_image(pano, 0));
    // The face side for a height of 256: 256 / 4 = 64, and the next power of two above it is 128.
    // The buffer below is sized from this number, so it has to change along with W and H.
    const int a = 128;
    for (int face = 0; face < 6; ++face) {
        const GLenum target = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        std::vector<std::uint16_t> texels(std::size_t(a) * a * 4);
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_SHORT, texels.data());
        double worst = 0;
        // Starts four texels in from the border and steps by 9, which gives 14 x 14 samples a face
        // (4, 13, up to 121).
        for (int r = 4; r < a - 4; r += 9)
            for (int j = 4; j < a - 4; j += 9) {
                // Texel centres mapped to -1..1 across the face; j = 4 gives -1 + 9 / 128, about
                // -0.93.
                const double s = -1.0 + (2.0 * j + 1.0) / a, t = -1.0 + (2.0 * r + 1.0) / a;
                double d[3];
                // The inverse of GL's cube-map face layout with Y negated, because Y points down
                // in this panorama. That is why the +Y target (case 2) holds direction Y = -1, the
                // top of the image.
                switch (face) {
                case 0: d[0] = 1, d[1] = t, d[2] = -s; break;
                case 1: d[0] = -1, d[1] = t, d[2] = s; break;
                case 2: d[0] = s, d[1] = -1, d[2] = t; break;
                case 3: d[0] = s, d[1] = 1, d[2] = -t; break;
                case 4: d[0] = s, d[1] = t, d[2] = 1; break;
                default: d[0] = -s, d[1] = t, d[2] = -1; break;
                }
                // d lies on the cube's surface, with a length between 1 and the square root of 3.
                // The panorama stores unit directions, so it must be normalised before comparing.
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int k = 0; k < 3; ++k) {
                    const double expected = (1 + d[k] / length) / 2;
                    const double got = texels[(std::size_t(r) * a + std::size_t(j)) * 4 + std::size_t(k)] / 65535.0;
                    worst = std::max(worst, std::abs(got - expected));
                }
            }
        // One step of an 8-bit channel. The faces are read as 16-bit values so that the read-back
        // doesn't use up this tolerance itself.
        EXPECT_LE(worst, 1.0 / 255) << "face " << face;
    }
}

TEST_F(CubeMaps, aCubeWhoseFacesDoNotGoUpIsNoEnvironment)
{
    // A float cross on a driver without float textures: every face is refused.
    Bitmap cross(48, 64, 3, 32);
    std::memset(cross.data, 0, std::size_t(cross.byteCount));
    const std::string path = save("floats.tif", cross);
    overrideGLDriverStrings("GL_ARB_texture_cube_map", nullptr);
    test::DebugCapture out;
    EXPECT_FALSE(GLHelperFuncs::load_cubemap_faces(path, 0, -1));
    EXPECT_TRUE(out.has("Problem creating cubemap texture"));
    // glGetError hands back one flag a call, so it is called until none is left. Otherwise errors
    // from the refused uploads could show up in a later check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The 2D counterpart of CubeMaps: one texture stays bound to GL_TEXTURE_2D, and successive loads
// in a test respecify that same texture.
class TextureFiles : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        folder = fs::path(getTempFolder("texfiles/"));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        GLTest::TearDown();
    }
    GLuint texture = 0;
    fs::path folder;
};

TEST_F(TextureFiles, aFlatHeightMapIsTheUpNormal)
{
    Bitmap height(8, 6, 1, 8);
    height.fill(77);
    GLHelperFuncs::create_normalmap_texture(height, 0);
    std::vector<std::uint16_t> texels(8 * 6 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT, texels.data());
    for (std::size_t i = 0; i < texels.size(); i += 3) {
        // The normal (0, 0, 1) stored as (n + 1) / 2 * 65535: a zero component gives 32767.5, cut
        // to 32767, and the 1 gives 65535.
        ASSERT_EQ(texels[i], 32767);
        ASSERT_EQ(texels[i + 1], 32767);
        ASSERT_EQ(texels[i + 2], 65535);
    }
    // A ramp along x tilts the normal against x, the borders copy their neighbours.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) height.pixel(x, y)[0] = std::uint8_t(x * 30);
    GLHelperFuncs::create_normalmap_texture(height, 1);
    // GLU's builder scales level 0 to powers of two (8 x 6 goes up as 8 x 8):
    // the read-back takes the size GL holds, or it writes past the buffer.
    GLint width = 0, rows = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &rows);
    ASSERT_EQ(width, 8);
    ASSERT_GE(rows, 3);
    texels.assign(std::size_t(width) * std::size_t(rows) * 3, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT, texels.data());
    // Texel (3, 2) lies between heights 60 and 120. The surface rises with x, so the normal leans
    // to negative x and its red falls below the middle value.
    EXPECT_LT(texels[(2 * 8 + 3) * 3], 32767);
    // Column 0 has no left neighbour, so its normal is that of column 1.
    EXPECT_EQ(texels[(2 * 8 + 0) * 3], texels[(2 * 8 + 1) * 3]);
    GLint levels = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels);
    EXPECT_GT(levels, 0) << "mipmapped";
}

TEST_F(TextureFiles, halfFloatMipmapsAreBuilt)
{
    // GLU's builders refuse half floats and upload nothing while the call
    // still reports success: level 1 must hold the mean.
    Bitmap half(4, 4, 4, 16);
    half.isFloat = true;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) {
                // Colour and alpha differ, so a builder that mixes up channels is caught as well.
                // The picture is flat, so the mean at level 1 equals the input.
                const std::uint16_t h = Imath::half(c == 3 ? 1.0f : 0.5f).bits();
                std::memcpy(half.pixel(x, y) + 2 * c, &h, 2);
            }
    ASSERT_EQ(GLHelperFuncs::create_texture_from(half, GL_TEXTURE_2D, 1, 16), GLenum(GL_NO_ERROR));
    GLint width = 0, internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(internal, GL_RGBA16F_ARB);
    float level1[2 * 2 * 4];
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_FLOAT, level1);
    EXPECT_FLOAT_EQ(level1[0], 0.5f);
    EXPECT_FLOAT_EQ(level1[3], 1.0f);
}

TEST_F(TextureFiles, imagesBecomeTexturesByTheirChannels)
{
    const auto save = [&](const std::string& name, int channels, std::uint8_t value) {
        Bitmap b(8, 4, channels, 8);
        // The two-channel file is labelled RGB as well; the loader is expected to refuse it by its
        // channel count.
        b.colorModel = channels == 1 ? kColorGrey : kColorRGB;
        b.fill(value);
        TIFFOutput out;
        out.path = (folder / name).string();
        EXPECT_TRUE(out.write(b, 1, 72));
        return out.path;
    };
    test::DebugCapture out;
    EXPECT_TRUE(GLHelperFuncs::load_texmap_from_image(save("rgb.tif", 3, 100), 1));
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    const std::string grey = save("grey.tif", 1, 100);
    EXPECT_TRUE(GLHelperFuncs::load_texmap_from_image(grey, 0)) << "a height map";
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // Three channels from a one-channel file show that it went through the normal-map path and
    // wasn't uploaded as grey.
    EXPECT_EQ(internal, GL_RGB16);
    EXPECT_FALSE(GLHelperFuncs::load_texmap_from_image(save("two.tif", 2, 100), 0));
    EXPECT_TRUE(out.has("Unsupported number of channels in image"));
    EXPECT_FALSE(GLHelperFuncs::load_texmap_from_image((folder / "none.tif").string(), 0));

    // load_texmap widens to four channels; the 1-D target takes half floats.
    EXPECT_TRUE(GLHelperFuncs::load_texmap(grey, 0, GL_TEXTURE_2D));
    std::vector<std::uint8_t> texels(8 * 4 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The grey value lands in the first channel only, and green stays 0.
    EXPECT_EQ(texels[0], 100);
    EXPECT_EQ(texels[1], 0);
    GLuint one = 0;
    glGenTextures(1, &one);
    glBindTexture(GL_TEXTURE_1D, one);
    EXPECT_TRUE(GLHelperFuncs::load_texmap(grey, 1, GL_TEXTURE_1D));
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_RGBA16F_ARB);
    GLint level2 = 0;
    // The image is 8 wide, so the levels are 8, 4 and 2 texels.
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 2, GL_TEXTURE_WIDTH, &level2);
    EXPECT_EQ(level2, 2) << "half-float levels of a 1-D texture";
    glBindTexture(GL_TEXTURE_1D, 0);
    glDeleteTextures(1, &one);
    EXPECT_FALSE(GLHelperFuncs::load_texmap((folder / "none.tif").string(), 0, GL_TEXTURE_2D));
    EXPECT_TRUE(out.has("Error loading image"));

    Bitmap flat(4, 4, 4, 8);
    flat.fill(127);
    EXPECT_TRUE(GLHelperFuncs::load_intensitymap(flat, 0));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(CubeMaps, theEnvironmentCubeShowsTheFaceAhead)
{
    Bitmap cross(48, 64, 3, 8);
    paintCross(cross, 0, 0, 16);
    ASSERT_TRUE(GLHelperFuncs::init_cubemap_from_cross_image(cross, 0, -1));
    // Nearest filtering returns a single texel unblended and needs no mip levels, so the drawn
    // colour can be compared exactly.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    test::Framebuffer target(32, 32);
    ASSERT_TRUE(target.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near plane 0.1 with sides of 0.1 gives a 90 degree view along -Z; geometry nearer than 0.1
    // or farther than 10 is clipped.
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_CUBE_MAP);
    glColor4f(1, 1, 1, 1);
    drawEnvironmentCube();
    glDisable(GL_TEXTURE_CUBE_MAP);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const std::vector<std::uint16_t> centre = target.pixel(16, 16);
    // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces. The centre of the view hits the middle of the face, well away from
    // the marker's corner.
    EXPECT_EQ((RGB{std::uint8_t(centre[0]), std::uint8_t(centre[1]), std::uint8_t(centre[2])}), kFaceColour[5])
        << "looking down -Z";
}

} // namespace
} // namespace orvane
