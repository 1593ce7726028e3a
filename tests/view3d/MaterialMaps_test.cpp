/*
 * Builds small map folders on disk and loads them through the bump, mod, texture and 1-D map
 * lists, then checks the returned maps and, for some, reads their texels back from OpenGL. Each
 * list gets its root folder first; a map is then acquired by name, counted for each holder and
 * dropped with the last release. The fixture provides the GL setup and an emptied root, and its
 * two writers supply the images and parameter texts. The parameter readers are tested apart, on
 * plain strings.
 */
#include "view3d/MaterialMaps.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "GLTestSupport.h"
#include "foundation/Folders.h"
#include "support/DebugCapture.h"
#include "tiles/TIFFOutput.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

TEST(MapParameters, texscaleAndBumpscaleKeepDefaultsForWhatIsNotANumber)
{
    const float inf = std::numeric_limits<float>::infinity();
    (void)inf;
    // Two ways to go wrong differ here: a number that is not finite keeps its default and reading
    // goes on, so the 3 in "inf nan 3 1e999" still lands in slot 2. Text that is no number ends
    // the reading, so the 5 in "2 x 5" is never used.
    const struct {
        const char* text;
        std::array<float, 4> expected;
    } rows[] = {
        {"2 2", {2, 2, 0, 0}},
        {"0.5 0.25 0.1 -0.2", {0.5f, 0.25f, 0.1f, -0.2f}},
        {"", {1, 1, 0, 0}},
        {"inf nan 3 1e999", {1, 1, 3, 0}},
        {"2 x 5", {2, 1, 0, 0}},
        {"  +3\n\t4", {3, 4, 0, 0}},
    };
    for (const auto& row : rows) {
        std::array<float, 4> params{1, 1, 0, 0};
        readTexScale(row.text, params);
        EXPECT_EQ(params, row.expected) << '"' << row.text << '"';
    }
    EXPECT_EQ(readBumpScale("0.3"), 0.3f);
    EXPECT_EQ(readBumpScale("nan"), 1.0f);
    EXPECT_EQ(readBumpScale("-inf"), 1.0f);
    EXPECT_EQ(readBumpScale("none"), 1.0f);
}

class MaterialMaps : public GLTest {
protected:
    void SetUp() override
    {
        // The base setup comes first, since the tests load textures and make GL calls of their
        // own.
        GLTest::SetUp();
        root = fs::path(getTempFolder("maps/"));
        // Images left by an earlier test or run would otherwise be found by lookups that expect no
        // file.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Writes a 16 by 8 image of one value, except that the first channel of row 0 climbs by 16 per
    // pixel, from 0 to 240, which still fits a byte.
    void image(const fs::path& relative, int channels, std::uint8_t value)
    {
        fs::create_directories((root / relative).parent_path());
        Bitmap b(16, 8, channels, 8);
        b.colorModel = channels == 1 ? kColorGrey : kColorRGB;
        b.fill(value);
        // A first row of its own, for the 1-D maps.
        for (int x = 0; x < 16; ++x) b.pixel(x, 0)[0] = std::uint8_t(x * 16);
        TIFFOutput out;
        out.path = (root / relative).string();
        ASSERT_TRUE(out.write(b, 1, 72));
    }
    void text(const fs::path& relative, const std::string& content)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << content;
    }
    fs::path root;
};

TEST_F(MaterialMaps, oneMapPerNameCountedByItsHolders)
{
    image("ModMaps/Linen/modmap.tif", 3, 200);
    text("ModMaps/Linen/texscale.txt", "2 2");
    ModMapList list;
    list.setRootFolder(root.string());
    qvlMap* first = list.acquire("Linen");
    ASSERT_TRUE(first);
    qvlMap* second = list.acquire("Linen");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->texParams, (std::array<float, 4>{2, 2, 0, 0}));
    EXPECT_NE(first->textureObject()->texture, 0u);
    // Each acquire needs its own release. After the second one the list no longer knows the map,
    // so the pointers must not be used beyond it.
    list.release("Linen");
    EXPECT_EQ(list.find("Linen"), first) << "one holder left";
    list.release("Linen");
    EXPECT_EQ(list.find("Linen"), nullptr);
    EXPECT_EQ(list.head, nullptr);

    EXPECT_EQ(list.acquire("Absent"), nullptr) << "no file";
    // Unlike "Absent", this file is found and then fails to load; both end in null.
    text("ModMaps/Broken/modmap.tif", "not a tiff");
    test::DebugCapture out;
    EXPECT_EQ(list.acquire("Broken"), nullptr) << "a load that fails";
    EXPECT_EQ(list.head, nullptr) << "the failed map is not kept";
}

TEST_F(MaterialMaps, bumpMapsFromPapersFirstAndNoneIsFlat)
{
    // Three candidates for one name. They are removed or outranked in turn: Papers wins over
    // BumpMaps, and within a folder .tif wins over .tiff.
    image("BumpMaps/Grain/bumpmap.tiff", 1, 10);
    image("BumpMaps/Grain/bumpmap.tif", 1, 20);
    image("Papers/Grain/bumpmap.tif", 1, 30);
    BumpMapList list;
    list.setRootFolder(root.string());
    std::string path;
    ASSERT_TRUE(list.locate("Grain", path));
    EXPECT_EQ(path, (root / "Papers/Grain/bumpmap.tif").string());
    fs::remove(root / "Papers/Grain/bumpmap.tif");
    ASSERT_TRUE(list.locate("Grain", path));
    EXPECT_EQ(path, (root / "BumpMaps/Grain/bumpmap.tif").string()) << ".tif before .tiff";

    auto* grain = dynamic_cast<BumpMap*>(list.acquire("Grain"));
    ASSERT_TRUE(grain);
    EXPECT_EQ(grain->bumpScale, 1.0f) << "no bumpscale.txt";
    // The scale text has to exist before the map is acquired, as it is read during the load.
    text("BumpMaps/Grain2/bumpscale.txt", "0.25");
    image("BumpMaps/Grain2/bumpmap.tif", 1, 20);
    EXPECT_EQ(dynamic_cast<BumpMap*>(list.acquire("Grain2"))->bumpScale, 0.25f);

    // "None" still needs a file to be located, and reads none of it.
    EXPECT_EQ(list.acquire("None"), nullptr);
    // Every value here differs from what "None" must yield, so anything read from these files
    // would show: scale 9 instead of 0, texture scale 5 instead of 1, width 16 instead of 64.
    image("Textures/None/bumpmap.tiff", 3, 99);
    text("Textures/None/texscale.txt", "5 5 5 5");
    text("Textures/None/bumpscale.txt", "9");
    // The failed attempt above is not remembered; the same name succeeds once a file exists.
    auto* none = dynamic_cast<BumpMap*>(list.acquire("None"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->bumpScale, 0.0f);
    EXPECT_EQ(none->texParams, (std::array<float, 4>{1, 1, 0, 0}));
    glBindTexture(GL_TEXTURE_2D, none->texture);
    // glGetTexImage writes the whole level, so the buffer must match the 64 by 64 flat map. A row
    // takes 64 * 3 * 2 = 384 bytes, a multiple of GL's default pack alignment of 4, so no padding
    // comes in between.
    std::vector<std::uint16_t> texels(64 * 64 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT, texels.data());
    // Half of 65535 stands for 0 and 65535 for 1, so the texel encodes the normal (0, 0, 1).
    EXPECT_EQ(texels[0], 32767);
    EXPECT_EQ(texels[1], 32767);
    EXPECT_EQ(texels[2], 65535) << "a flat normal map";
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(MaterialMaps, textureAndOneDimensionalMaps)
{
    // The fill of 0 leaves the ramp in row 0 as the only non-zero data; a 1-D map taken from
    // another row would read 0 below.
    image("Special Effects/Rainbow/texture.tiff", 3, 0);
    Tex1DMapList ones;
    ones.setRootFolder(root.string());
    auto* rainbow = dynamic_cast<Tex1DMap*>(ones.acquire("Rainbow"));
    ASSERT_TRUE(rainbow);
    glBindTexture(GL_TEXTURE_1D, rainbow->texture);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 16);
    std::vector<std::uint8_t> row(16 * 4);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    // Red of texel 3: 3 * 16 = 48.
    EXPECT_EQ(row[4 * 3], 48) << "the image's first row";
    EXPECT_EQ(row[4 * 15], 240);
    glBindTexture(GL_TEXTURE_1D, 0);

    TexMapList textures;
    textures.setRootFolder(root.string());
    EXPECT_TRUE(dynamic_cast<TexMap*>(textures.acquire("None"))) << "a white map, no file needed";
    image("labels/front.tif", 3, 77);
    EXPECT_TRUE(textures.acquire("labels/front.tif")) << "a relative name is under the root";
    EXPECT_EQ(textures.acquire("labels/back.tif"), nullptr);
}

} // namespace
} // namespace orvane
