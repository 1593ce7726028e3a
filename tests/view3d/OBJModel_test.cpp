/*
 * Checks the OBJ and MTL reader, the normals it computes and the label grid it generates, mostly
 * through small files written into a temporary folder. Loading happens in the constructor or in
 * ReadOBJ, so a test starts capturing debug output before it makes the model whose messages it
 * wants. The model's vertex, normal and texture coordinate arrays count from 1, as OBJ indices do,
 * and entry n of a three-number array starts at 3 * n. Triangles, groups and materials count from
 * 0.
 */
#include "view3d/OBJModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/Folders.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

fs::path folder()
{
    // The static initialiser creates the folder on the first call, and later calls return the same
    // path. The files of these tests thus share one folder, and a name written twice is
    // overwritten.
    static const fs::path made = [] {
        const fs::path f = fs::path(getTempFolder("objmodel/"));
        fs::create_directories(f);
        return f;
    }();
    return made;
}

std::string write(const std::string& name, const std::string& text)
{
    const fs::path path = folder() / name;
    // Binary mode keeps the CR LF endings of one case as they are written. The unnamed stream is
    // closed at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Four corners, vertices 1 to 4, counterclockwise seen from +Z. They take up the first four lines
// of a file, which matters where a message names a line.
const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

struct Case {
    const char* why;
    std::string obj;
    std::string mtl; // written as "case.mtl" when not empty
    std::function<void(const OBJModel&, const test::DebugCapture&)> check;
};

TEST(OBJModel, readsTheSubsetItKnows)
{
    const Case cases[] = {
        {"a quad is a fan of two triangles", std::string(kSquare) + "g a\nf 1 2 3 4\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numTriangles, 2);
             // The fan starts at the first vertex of the face: 1 2 3 4 becomes (1, 2, 3) and (1,
             // 3, 4), so the winding of the quad is kept in both triangles.
             EXPECT_EQ(m.triangles[0].vindices, (std::array<int, 3>{1, 2, 3}));
             EXPECT_EQ(m.triangles[1].vindices, (std::array<int, 3>{1, 3, 4}));
             EXPECT_FALSE(m.triangles[0].hasNormals);
             EXPECT_FALSE(m.triangles[0].hasTexcoords);
         }},
        {"v//n sets only hasNormals", std::string(kSquare) + "vn 0 0 1\ng a\nf 1//1 2//1 3//1\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numTriangles, 1);
             EXPECT_TRUE(m.triangles[0].hasNormals);
             EXPECT_FALSE(m.triangles[0].hasTexcoords);
             EXPECT_EQ(m.triangles[0].nindices, (std::array<int, 3>{1, 1, 1}));
         }},
        {"v/t sets only hasTexcoords", std::string(kSquare) + "vt 0 0\nvt 1 0\nvt 1 1\ng a\nf 1/1 2/2 3/3\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numTriangles, 1);
             EXPECT_FALSE(m.triangles[0].hasNormals);
             EXPECT_TRUE(m.triangles[0].hasTexcoords);
             EXPECT_EQ(m.triangles[0].tindices, (std::array<int, 3>{1, 2, 3}));
             // Entry 2 of the two-number array starts at index 4, which is the 1 of "vt 1 0".
             EXPECT_EQ(m.texcoords[2 * 2], 1.0f);
         }},
        {"v/t/n, CR LF lines", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvt 0 0\r\nvn 0 0 1\r\ng a\r\nf 1/1/1 2/1/1 3/1/1\r\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numTriangles, 1);
             EXPECT_TRUE(m.triangles[0].hasNormals && m.triangles[0].hasTexcoords);
             ASSERT_EQ(m.numGroups, 1);
             EXPECT_EQ(m.groups[0]->name, "a");
         }},
        {"an unknown material names the default one", std::string(kSquare) + "g a\nusemtl nothing\nf 1 2 3\n", "",
         [](const OBJModel& m, const test::DebugCapture& out) {
             EXPECT_TRUE(out.has("FindMaterial():  can't find material \"nothing\".\n"));
             EXPECT_EQ(m.groups[0]->material, 0);
             EXPECT_EQ(m.materials[0].name, "default_material");
         }},
        {"materials of the library: Ns 1000 is 128, the last usemtl wins",
         std::string("mtllib case.mtl\n") + kSquare + "g a\nusemtl red\nusemtl shiny\nf 1 2 3\n",
         "newmtl red\nKd 1 0 0\nnewmtl shiny\nNs 1000\nKs 0.5 0.5 0.5\nmap_Kd label.tif\n",
         [](const OBJModel& m, const test::DebugCapture&) {
             // Three materials come from a library of two, because the default one takes index 0
             // and "red" and "shiny" follow as 1 and 2. The 128 that Ns 1000 becomes is the
             // highest shininess fixed-function GL accepts.
             ASSERT_EQ(m.numMaterials, 3);
             EXPECT_EQ(m.materials[1].diffuse, (std::array<float, 4>{1, 0, 0, 1}));
             EXPECT_FLOAT_EQ(m.materials[2].shininess, 128.0f);
             EXPECT_EQ(m.materials[2].specular[0], 0.5f);
             EXPECT_EQ(m.materials[2].textureName, "label.tif");
             EXPECT_TRUE(m.hasTexture);
             EXPECT_EQ(m.groups[0]->material, 2);
         }},
        {"two groups of one name are one group", std::string(kSquare) + "g a\nf 1 2 3\ng b\nf 1 3 4\ng a\nf 2 3 4\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numGroups, 2);
             // Triangles are numbered over the whole file, not per group: the first and third face
             // belong to "a", so it lists 0 and 2.
             EXPECT_EQ(m.groups[0]->triangles, (std::vector<int>{0, 2}));
             EXPECT_EQ(m.groups[1]->triangles, (std::vector<int>{1}));
         }},
        {"faces before any group go to a default group", std::string(kSquare) + "f 1 2 3\ng b\nf 1 3 4\n", "",
         [](const OBJModel& m, const test::DebugCapture&) {
             ASSERT_EQ(m.numGroups, 2);
             EXPECT_EQ(m.groups[0]->name, "default");
             EXPECT_EQ(m.groups[0]->numTriangles, 1);
         }},
        {"a missing library leaves the default material", std::string("mtllib none.mtl\n") + kSquare + "g a\nf 1 2 3\n",
         "",
         [](const OBJModel& m, const test::DebugCapture& out) {
             EXPECT_TRUE(out.has("ReadMTL() failed: can't open material file"));
             EXPECT_EQ(m.numMaterials, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The library has to be on disk before the model is constructed, since the constructor
        // follows the "mtllib" line.
        if (!c.mtl.empty()) write("case.mtl", c.mtl);
        const std::string path = write("case.obj", c.obj);
        test::DebugCapture out;
        OBJModel model(path);
        ASSERT_TRUE(model.loaded);
        // An ASSERT that fails inside the check returns from that lambda only, so the library is
        // still removed and cannot be picked up by a later case.
        c.check(model, out);
        fs::remove(folder() / "case.mtl");
    }
}

TEST(OBJModel, refusesIndicesAndWordsItCannotTrust)
{
    // Each of these would read or write outside the arrays, or run the
    // second pass over a first pass that stopped early.
    const struct {
        const char* why;
        std::string obj;
        const char* message;
    } cases[] = {
        {"index 0", std::string(kSquare) + "g a\nf 0 1 2\n", "line 6"},
        {"a negative index", std::string(kSquare) + "g a\nf -1 -2 -3\n", "outside the vertices"},
        {"beyond the vertices", std::string(kSquare) + "g a\nf 1 2 5\n", "outside the vertices"},
        {"beyond the normals", std::string(kSquare) + "vn 0 0 1\ng a\nf 1//1 2//2 3//1\n", "outside the normals"},
        {"beyond the texture coordinates", std::string(kSquare) + "vt 0 0\ng a\nf 1/1 2/9 3/1\n",
         "outside the texture"},
        {"a face of two vertices", std::string(kSquare) + "g a\nf 1 2\n", "fewer than three"},
        {"a vp line", std::string(kSquare) + "vp 0.5\ng a\nf 1 2 3\n", "FirstPass(): Unknown token \"vp\"."},
        {"a word longer than a buffer", std::string(kSquare) + "g a\nf 1 2 " + std::string(5000, '7') + "\n",
         "outside the vertices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = write("bad.obj", c.obj);
        test::DebugCapture out;
        OBJModel model;
        EXPECT_FALSE(model.ReadOBJ(path));
        EXPECT_FALSE(model.loaded);
        EXPECT_EQ(model.numTriangles, 0) << "nothing half read is kept";
        EXPECT_TRUE(out.has(c.message)) << out.text();
        // The message for an unknown token carries no path, so the check that the file is named
        // leaves that case out. Searching back from position 0 tests for a prefix.
        if (std::string(c.message).rfind("FirstPass", 0) != 0) {
            EXPECT_TRUE(out.has(path)) << "the file is named";
        }
    }
    test::DebugCapture out;
    OBJModel model;
    EXPECT_FALSE(model.ReadOBJ((folder() / "absent.obj").string()));
    EXPECT_TRUE(out.has("ReadOBJ() failed: can't open data file"));
}

TEST(OBJModel, normalsWithoutTextureCoordinatesAreTheEdgeCrossProduct)
{
    // No "vt", and a triangle with collinear texture coordinates: both once
    // divided by a zero determinant into NaN normals.
    const std::string path = write("frames.obj", std::string(kSquare) +
                                                     "vt 0 0\nvt 0.5 0.5\nvt 1 1\ng a\nf 1 2 3\nf 1/1 3/2 4/3\n");
    // The second face takes its texture coordinates from (0, 0), (0.5, 0.5) and (1, 1). The
    // determinant of the two differences is 0.5 * 1 - 1 * 0.5 = 0, so no tangent frame can be
    // solved from them and the normal has to come from the edges.
    OBJModel model(path);
    ASSERT_TRUE(model.loaded);
    model.VertexNormals(180);
    ASSERT_EQ(model.numFacetNormals, 2);
    for (int f = 1; f <= 2; ++f) {
        EXPECT_FLOAT_EQ(model.facetNormals[std::size_t(3 * f + 2)], 1.0f) << "facet " << f;
        EXPECT_FLOAT_EQ(model.facetNormals[std::size_t(3 * f)], 0.0f);
    }
    // Entry 0 is unused, so the loop runs from 1 to `numNormals` inclusive.
    for (int n = 1; n <= model.numNormals; ++n)
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(model.normals[std::size_t(3 * n + c)]));
    EXPECT_FLOAT_EQ(model.normals[std::size_t(3 * model.triangles[0].nindices[0] + 2)], 1.0f);
}

TEST(OBJModel, vertexNormalsAverageWithinTheAngleOnly)
{
    // A roof: two faces at 90 degrees along the edge 1-2.
    const std::string path = write("roof.obj", "v 0 0 0\nv 0 1 0\nv 1 0 1\nv -1 0 1\ng a\nf 1 2 3\nf 2 1 4\n");
    // The faces' edge products are (1, 0, -1) and (-1, 0, -1). Their dot product is 0, so the
    // normals stand at 90 degrees: inside a limit of 180, outside one of 30.
    OBJModel model(path);
    ASSERT_TRUE(model.loaded);
    model.VertexNormals(180);
    const auto normalAt = [&](int triangle, int corner) {
        const int n = model.triangles[std::size_t(triangle)].nindices[std::size_t(corner)];
        return std::array<float, 3>{model.normals[std::size_t(3 * n)], model.normals[std::size_t(3 * n + 1)],
                                    model.normals[std::size_t(3 * n + 2)]};
    };
    // Corner 0 of the first triangle and corner 1 of the second are both vertex 1.
    EXPECT_EQ(normalAt(0, 0), normalAt(1, 1)) << "vertex 1 is shared and smoothed within 180 degrees";
    model.VertexNormals(30);
    EXPECT_NE(normalAt(0, 0), normalAt(1, 1)) << "not within 30 degrees: each keeps its facet normal";
    // The second call replaces the normals of the first. Vertices 1 and 2 now have one normal for
    // each of their two faces, vertices 3 and 4 a single one: 2 + 2 + 1 + 1 = 6.
    EXPECT_EQ(model.numNormals, 6);
}

TEST(OBJModel, theLabelGrid)
{
    test::DebugCapture out;
    OBJModel grid;
    grid.createGrid(30, false, 1.0f, 0.0f);
    EXPECT_TRUE(grid.loaded);
    // 30 cells a side need 31 points, so there are 31 * 31 = 961 vertices and 30 * 30 * 2 = 1800
    // triangles. Vertices run row by row from the top, so the point below vertex 1 is vertex 32.
    EXPECT_EQ(grid.numVertices, 961);
    EXPECT_EQ(grid.numTriangles, 1800);
    EXPECT_TRUE(out.has("CREATE GRID with_scale=1.000000"));
    for (int v = 1; v <= grid.numVertices; ++v) {
        const float* p = &grid.vertices[std::size_t(3 * v)];
        ASSERT_LE(std::abs(p[0]), 1.0f + 1e-6f);
        ASSERT_LE(std::abs(p[1]), 1.0f + 1e-6f);
        ASSERT_EQ(p[2], 0.0f) << "flat";
    }
    EXPECT_FLOAT_EQ(grid.vertices[3 * 1], -1.0f) << "column 0 at the left";
    EXPECT_FLOAT_EQ(grid.vertices[3 * 1 + 1], 1.0f) << "row 0 at the top";
    EXPECT_EQ(grid.triangles[0].vindices, (std::array<int, 3>{1, 32, 33}));
    EXPECT_EQ(grid.triangles[1].vindices, (std::array<int, 3>{1, 33, 2}));
    ASSERT_EQ(grid.numMaterials, 1);
    EXPECT_EQ(grid.materials[0].name, "Default");
    EXPECT_EQ(grid.materials[0].shininess, 8.0f);

    for (const float depth : {1.0f, 0.5f}) {
        OBJModel bent;
        bent.createGrid(30, true, depth, 1.0f);
        // Half the circumference of a circle of radius 2 / pi is 2, the width of the flat grid, so
        // bending does not stretch the label. Depth scales z alone, which the check undoes by
        // dividing before it compares with the radius.
        const double r = 2.0 / 3.14159265358979;
        for (int v = 1; v <= bent.numVertices; ++v) {
            const float* p = &bent.vertices[std::size_t(3 * v)];
            ASSERT_NEAR(p[0] * p[0] + (p[2] / depth) * (p[2] / depth), r * r, 1e-5) << "on the half cylinder";
            ASSERT_GE(p[2], 0.0f);
        }
        EXPECT_EQ(bent.triangles[0].vindices, (std::array<int, 3>{33, 32, 1})) << "flipped";
    }
}

TEST(OBJModel, groupMaterialsAreCopiesNamedByUse)
{
    const std::string mtl = write("shared.mtl", "newmtl glass\nKd 0 0 1\nmap_Kd glass.tif\n");
    (void)mtl;
    const std::string path =
        write("shared.obj", std::string("mtllib shared.mtl\n") + kSquare + "g a\nusemtl glass\nf 1 2 3\ng b\nusemtl glass\nf 1 3 4\n");
    OBJModel model(path);
    ASSERT_TRUE(model.loaded);
    // Both groups used the one library material. Afterwards each has a record of its own and the
    // default material is no longer in the list, hence two records, with the second group pointing
    // at index 1.
    model.makeGroupMaterials();
    ASSERT_EQ(model.numMaterials, 2);
    EXPECT_EQ(model.materials[0].name, "glass");
    EXPECT_EQ(model.materials[1].name, "glass_2");
    EXPECT_EQ(model.materials[0].textureName, "") << "the first record's file names are emptied";
    EXPECT_EQ(model.materials[1].textureName, "glass.tif");
    EXPECT_EQ(model.groups[1]->material, 1);
}

#ifdef ORVANE_BUNNY_OBJ
// Compiled only when the build defines the path of the bunny mesh. Both counts belong to that
// particular mesh and would have to change with it.
TEST(OBJModel, glmarksBunnyReadsWithFiniteNormals)
{
    OBJModel bunny(ORVANE_BUNNY_OBJ);
    ASSERT_TRUE(bunny.loaded);
    EXPECT_EQ(bunny.numTriangles, 69666);
    EXPECT_EQ(bunny.numVertices, 34835);
    bunny.VertexNormals(180);
    for (int n = 1; n <= bunny.numNormals; ++n)
        ASSERT_TRUE(std::isfinite(bunny.normals[std::size_t(3 * n)])) << "entry " << n;
}
#endif

} // namespace
} // namespace orvane
