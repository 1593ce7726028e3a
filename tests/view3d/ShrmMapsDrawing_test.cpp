// Reflection maps uploaded and drawn: a built cube map's faces sampled
// through GL in their directions equal the faces rendered on the CPU, the
// lat-long map draws from a 2-D texture of its own, and "None" is black.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "GLTestSupport.h"
#include "ShTestSupport.h"
#include "view3d/SHRMManager.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// A light of a constant term and a gradient along z.
void writeGradientLight(const fs::path& folder)
{
    fs::create_directories(folder);
    std::FILE* out = std::fopen((folder / "AngularMap.lsh").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "1\n0 0  %9.6f %9.6f %9.6f\n1 -1   0.0 0.0 0.0\n1 0   %9.6f %9.6f %9.6f\n1 1   0.0 0.0 0.0\n", 1.0,
                 0.8, 0.6, 0.5, 0.4, 0.3);
    std::fclose(out);
}

/// The colour a 4 x 4 framebuffer shows of a texture drawn over it with
/// texture coordinate (s, t, r) everywhere.
std::vector<std::uint16_t> drawn(GLenum target, GLuint texture, float s, float t, float r)
{
    test::Framebuffer fb(4, 4);
    EXPECT_TRUE(fb.complete());
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(target);
    glBindTexture(target, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
        glTexCoord3f(s, t, r);
        glVertex2f(x, y);
    }
    glEnd();
    glBindTexture(target, 0);
    glDisable(target);
    return fb.pixel(2, 2);
}

class ShrmMapsDrawing : public test::GLTest {
protected:
    void SetUp() override
    {
        test::GLTest::SetUp();
        root = test::freshDir("shrm-drawing");
        fs::create_directories(root / "Cache");
        fs::create_directories(root / "SHRMs");
        ASSERT_TRUE(writeZonalRotationTable((root / "Cache/dphongmat.out").string()));
        writeGradientLight(root / "Environments/Sky");
    }
    fs::path root;
};

TEST_F(ShrmMapsDrawing, aBuiltCubeMapDrawsEachFaceAsTheCpuRenderedIt)
{
    SHRMManagerBase builder(root.string());
    builder.m_sEnvironment = "Sky";
    auto* map = dynamic_cast<SHRMCubeMap*>(builder.shrmMaps.acquire("Phong4_Sky"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->texture, 0u);
    EXPECT_TRUE(map->update(kIdentity, false)) << "display order 0 without force: nothing to do";
    EXPECT_EQ(map->texture, 0u) << "and nothing uploaded";
    ASSERT_TRUE(map->update(kIdentity, true));
    ASSERT_NE(map->texture, 0u);

    const struct {
        int face;
        float s, t, r;
    } directions[] = {{0, 1, 0, 0}, {1, -1, 0, 0}, {2, 0, 1, 0}, {3, 0, -1, 0}, {4, 0, 0, 1}, {5, 0, 0, -1}};
    for (const auto& d : directions) {
        const std::uint8_t* cpu = map->faces[std::size_t(d.face)].image->pixel(64, 64);
        const std::vector<std::uint16_t> gpu = drawn(GL_TEXTURE_CUBE_MAP, map->texture, d.s, d.t, d.r);
        SCOPED_TRACE(d.face);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(gpu[std::size_t(c)]), int(cpu[c]), 1);
    }
    // The gradient: the face towards +z is the bright one.
    EXPECT_GT(map->faces[4].image->pixel(64, 64)[0], map->faces[5].image->pixel(64, 64)[0] + 10);

    // Selector 1 keeps band 1 only, which a Phong map (order 0) has not.
    builder.m_nDisplayParam = 1;
    ASSERT_TRUE(map->update(kIdentity, true));
    EXPECT_EQ(drawn(GL_TEXTURE_CUBE_MAP, map->texture, 0, 0, 1)[0], 0);
    builder.m_nDisplayParam = -1;
}

TEST_F(ShrmMapsDrawing, theLatLongMapHasATwoDimensionalTextureAndNoneIsBlack)
{
    SHRMManagerBase builder(root.string());
    builder.m_sEnvironment = "Sky";
    builder.shrmMaps.latLong = true;
    auto* latLong = dynamic_cast<SHRMLongLatMap*>(builder.shrmMaps.acquire("Phong4_Sky"));
    ASSERT_NE(latLong, nullptr);
    ASSERT_TRUE(latLong->update(kIdentity, true));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_NE(latLong->texture, 0u);
    EXPECT_EQ(latLong->target, GLenum(GL_TEXTURE_2D));
    std::unique_ptr<Bitmap> image = latLong->copyBitmap();
    ASSERT_TRUE(image);
    // Row 10 of 100 (near +z) against row 90 (near -z), drawn at their texel centres.
    for (const int row : {10, 90}) {
        const std::vector<std::uint16_t> gpu = drawn(GL_TEXTURE_2D, latLong->texture, 50.5f / 100, (row + 0.5f) / 100, 0);
        EXPECT_NEAR(int(gpu[0]), int(image->pixel(50, row)[0]), 2) << row;
    }
    EXPECT_GT(image->pixel(50, 10)[0], image->pixel(50, 90)[0] + 10);

    builder.shrmMaps.latLong = false;
    auto* none = dynamic_cast<SHRMCubeMap*>(builder.shrmMaps.acquire("None"));
    ASSERT_NE(none, nullptr);
    ASSERT_TRUE(none->update(kIdentity, true));
    for (const SHRMFace& face : none->faces) {
        ASSERT_EQ(face.res, 32);
        EXPECT_EQ(face.image->pixel(5, 7)[0], 0);
        EXPECT_EQ(face.image->pixel(5, 7)[3], 255);
    }
    const std::vector<std::uint16_t> black = drawn(GL_TEXTURE_CUBE_MAP, none->texture, 0.3f, -1, 0.2f);
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(black[3], 255);
}

} // namespace
} // namespace orvane
