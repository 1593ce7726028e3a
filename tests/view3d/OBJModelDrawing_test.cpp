/*
 * Draws the flat label grid with a texture of four colours and reads the screen back, so that a
 * flipped or mirrored texture coordinate shows up as a wrong colour in a quadrant. The texture is
 * made first, the display lists are built next, and the framebuffer comes last, which is why the
 * texture is bound again before drawing.
 */
#include "view3d/OBJModel.h"

#include "GLTestSupport.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::GLTest;
using OBJDrawing = GLTest;

TEST_F(OBJDrawing, theFlatGridShowsItsLabelsQuadrants)
{
    // Top-left red, top-right green, bottom-left blue, bottom-right white:
    // rows of the bitmap from the top, as labels are exported.
    const std::uint8_t quadrant[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    Bitmap label(2, 2, 3, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) std::copy_n(quadrant[2 * y + x], 3, label.pixel(x, y));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_EQ(GLHelperFuncs::create_texture_from(label, GL_TEXTURE_2D, 0, 16), GLenum(GL_NO_ERROR));
    // Nearest sampling keeps the four texels apart, so the probes can compare exact colours
    // instead of blends.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    OBJModel grid;
    grid.createGrid(30, false, 1.0f, 0.0f);
    test::DebugCapture out;
    grid.texcoordUnit = GL_TEXTURE0;
    grid.BuildDisplayLists(OBJModel::kSmooth | OBJModel::kTexture | OBJModel::kMaterial);
    EXPECT_TRUE(out.has("BuildDisplayLists() warning: smooth render mode requested with no normals defined.\n"))
        << "the grid has no normals: positions and texture coordinates only";
    EXPECT_EQ(grid.numNormals, 0);

    test::Framebuffer target(64, 64);
    ASSERT_TRUE(target.complete());
    glBindTexture(GL_TEXTURE_2D, texture); // the framebuffer's own texture was bound meanwhile
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The grid spans -1 to 1. Halved, it covers pixels 16 to 48 of the 64, which puts the probes
    // at 24 and 40 in the middle of the quadrants and pixel (4, 4) outside the label.
    glScalef(0.5f, 0.5f, 0.5f);
    glEnable(GL_TEXTURE_2D);
    // Replace mode shows the texel as it is, whatever colour the grid's material sets.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    grid.drawLists();
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
    // Read-back rows count from the bottom: y 40 is the upper half.
    const struct {
        int x, y;
        int quadrant;
        const char* where;
    } probes[] = {{24, 40, 0, "upper left"}, {40, 40, 1, "upper right"}, {24, 24, 2, "lower left"}, {40, 24, 3, "lower right"}};
    for (const auto& p : probes) {
        const auto px = target.pixel(p.x, p.y);
        EXPECT_EQ(px[0], quadrant[p.quadrant][0]) << p.where;
        EXPECT_EQ(px[1], quadrant[p.quadrant][1]) << p.where;
        EXPECT_EQ(px[2], quadrant[p.quadrant][2]) << p.where;
    }
    EXPECT_EQ(target.pixel(4, 4)[3], 0) << "nothing outside the label";
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

} // namespace
} // namespace orvane
