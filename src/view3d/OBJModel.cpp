/*
 * Loads a text model and its material library into indexed arrays, derives normals and tangents,
 * and draws the result through one display list per group. ReadOBJ runs the same text through two
 * passes: the first counts, makes the groups and reads the materials, the second fills arrays
 * sized from those counts. Vertices, normals, texture coordinates and facet normals are indexed
 * from 1, with entry 0 as padding, while triangles, groups and materials count from 0. The lists
 * hold a copy of the geometry, so BuildDisplayLists must run before drawing and again after the
 * arrays change. createGrid fills the same arrays without a file.
 */
#include "view3d/OBJModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/StreamPrint.h"
#include "view3d/MaterialMaps.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

// The largest model file read. Models of the asset database are a few
// megabytes; a bigger one is not a model of ours, and its counts could ask
// for more memory than the machine has.
constexpr std::size_t kModelFileLimit = std::size_t(256) << 20;
constexpr std::size_t kWordLimit = 1023;

// Which indices the corners of a face carry. One value holds for the whole face, so its triangles
// either all have normals or all lack them, and the same goes for texture coordinates.
enum class FaceFormat { vertex, vertexTexture, vertexNormal, vertexTextureNormal };

// Indices as the file writes them, counted from 1; one that the format lacks stays 0. Nothing
// checks them here: secondPass compares them with the counts before it uses them.
struct Corner {
    long v = 0, t = 0, n = 0;
};

// "1", "1/2", "1//3" or "1/2/3", the whole word; false when it is not.
bool parseCorner(std::string_view word, FaceFormat format, Corner& corner)
{
    std::string_view rest = word;
    const auto slash = [&rest] {
        if (rest.empty() || rest.front() != '/') return false;
        rest.remove_prefix(1);
        return true;
    };
    if (!detail::scanInt(rest, corner.v)) return false;
    switch (format) {
    case FaceFormat::vertex: break;
    case FaceFormat::vertexTexture:
        if (!slash() || !detail::scanInt(rest, corner.t)) return false;
        break;
    case FaceFormat::vertexNormal:
        if (!slash() || !slash() || !detail::scanInt(rest, corner.n)) return false;
        break;
    case FaceFormat::vertexTextureNormal:
        if (!slash() || !detail::scanInt(rest, corner.t) || !slash() || !detail::scanInt(rest, corner.n)) return false;
        break;
    }
    // Leftover text rejects the word. "1/2/3" read as vertexTexture stops with "/3" remaining,
    // which is how readFace can tell the formats apart by trying them.
    return rest.empty();
}

// The corners of a face line (after its "f"): the first word decides the
// format for the whole face, and the face ends at a word of another one.
std::vector<Corner> readFace(std::string_view line, FaceFormat& format)
{
    std::vector<Corner> corners;
    std::string_view first = detail::nextWord(line, kWordLimit);
    // format stays unset on this path. firstPass refuses a face of fewer than three corners, so
    // secondPass does not get as far as reading it.
    if (first.empty()) return corners;
    Corner corner;
    if (first.find("//") != std::string_view::npos)
        format = FaceFormat::vertexNormal;
    else if (parseCorner(first, FaceFormat::vertexTextureNormal, corner))
        format = FaceFormat::vertexTextureNormal;
    else if (parseCorner(first, FaceFormat::vertexTexture, corner))
        format = FaceFormat::vertexTexture;
    else
        format = FaceFormat::vertex;
    for (std::string_view word = first; !word.empty(); word = detail::nextWord(line, kWordLimit)) {
        Corner c;
        // In "1/2 3/4 5" the face ends after two corners, because "5" lacks the texture index that
        // the first word promised.
        if (!parseCorner(word, format, c)) break;
        corners.push_back(c);
    }
    return corners;
}

// A zero or non-finite vector is left as it is instead of being divided, so a caller that needs
// unit length has to test the result or rule such input out.
void normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0 && std::isfinite(length))
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

// out must not be a or b: its first component is written before the inputs are read for the other
// two.
void cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Allows an error of 1e-3 in the squared length, for rounding after normalise. A NaN fails the
// comparison and so counts as not unit.
bool isUnit(const float* v) { return std::abs(dot(v, v) - 1.0f) < 1e-3f; }

// The rest of a line once its first word is taken, for names.
std::string_view afterWord(std::string_view line)
{
    (void)detail::nextWord(line, kWordLimit);
    return line;
}

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

} // namespace

// The list name is made on first use and kept, so building again replaces the contents under the
// same name. A GL context must be current, and end_list has to close what this opens.
void glh::display_list::new_list(GLenum mode)
{
    if (!list) list = glGenLists(1);
    glNewList(list, mode);
}

// Setting the name to 0 makes a second call harmless to GL and lets new_list ask for a fresh name.
void glh::display_list::del()
{
    if (list) glDeleteLists(list, 1);
    list = 0;
}

OBJModel::OBJModel(const std::string& path) { loaded = ReadOBJ(path); }

OBJModel::~OBJModel() { clear(); }

// The counts must return to zero together with the arrays, because firstPass adds to them. myPath
// is kept, so it still names the file last read.
void OBJModel::clear()
{
    loaded = false;
    hasTexture = hasBump = hasOtherMaps = false;
    numVertices = numNormals = numTexcoords = numFacetNormals = numTriangles = numMaterials = numGroups = 0;
    vertices.clear();
    normals.clear();
    tangents.clear();
    texcoords.clear();
    facetNormals.clear();
    facetTangents.clear();
    triangles.clear();
    materials.clear();
    groups.clear();
}

// The result is always false, which lets a pass report and fail in one return statement. Clearing
// the half-read model is left to ReadOBJ.
bool OBJModel::refuse(int line, const char* why)
{
    streamPrint(stderr, "ReadOBJ() failed: %s in \"%s\" line %d.\n", why, myPath.c_str(), line);
    return false;
}

// A repeated name returns the existing group, so faces under two "g" lines of the same name end up
// together. Groups are allocated one by one, and a pointer returned here stays valid while the
// vector grows, until clear.
OBJModel::Group* OBJModel::addGroup(std::string_view groupName)
{
    groupName = trimLeft(groupName);
    if (Group* found = findGroup(groupName)) return found;
    auto group = std::make_unique<Group>();
    group->name = std::string(groupName);
    groups.push_back(std::move(group));
    numGroups = int(groups.size());
    return groups.back().get();
}

OBJModel::Group* OBJModel::findGroup(std::string_view groupName)
{
    groupName = trimLeft(groupName);
    for (const auto& group : groups)
        if (group->name == groupName) return group.get();
    return nullptr;
}

OBJModel::Group* OBJModel::defaultGroup() { return addGroup("default"); }

// An unknown name is reported and answered with 0, the first material, so a face with a misspelt
// material still draws. The result alone does not tell a miss from a match at index 0.
int OBJModel::FindMaterial(const std::string& materialName) const
{
    for (int i = 0; i < numMaterials; ++i)
        if (materials[std::size_t(i)].name == materialName) return i;
    streamPrint(stdout, "FindMaterial():  can't find material \"%s\".\n", materialName.c_str());
    return 0;
}

int OBJModel::addMaterial(const std::string& materialName)
{
    if (const int found = FindMaterial(materialName); found != 0) return found;
    Material material;
    material.name = materialName;
    materials.push_back(material);
    numMaterials = int(materials.size());
    return numMaterials - 1;
}

// An index outside the materials is ignored. Only the name changes; the map object that draw binds
// is a separate field.
void OBJModel::setTextureName(int material, const std::string& textureName)
{
    if (material >= 0 && material < numMaterials) materials[std::size_t(material)].textureName = textureName;
}

void OBJModel::setBumpName(int material, const std::string& bumpName)
{
    if (material >= 0 && material < numMaterials) materials[std::size_t(material)].bumpName = bumpName;
}

// Parses into a local table that replaces materials only at the end, so a library that cannot be
// opened leaves the present ones untouched. A successful read replaces the whole table; it does
// not add to it.
bool OBJModel::ReadMTL(const std::string& path)
{
    std::string text;
    if (!detail::readFileText(path, text, kModelFileLimit)) {
        streamPrint(stderr, "ReadMTL() failed: can't open material file \"%s\".\n", path.c_str());
        return false;
    }
    std::vector<Material> read(1);
    // Index 0 is filled before any named material. It collects properties that come before the
    // first "newmtl", and it is what FindMaterial falls back to, so the first named material gets
    // index 1.
    read[0].name = "default_material";
    std::size_t current = 0;
    for (std::string_view rest = text; !rest.empty();) {
        std::string_view line = detail::nextLine(rest);
        const std::string_view word = detail::nextWord(line, kWordLimit);
        if (word.empty()) continue;
        Material& m = read[current];
        if (word.front() == 'K' && word.size() >= 2 && (word[1] == 'a' || word[1] == 'd' || word[1] == 's')) {
            std::array<float, 4>& colour = word[1] == 'a' ? m.ambient : word[1] == 'd' ? m.diffuse : m.specular;
            // Starting from the present colour means that channels missing from the line keep
            // their values. The fourth component is not touched.
            float values[3] = {colour[0], colour[1], colour[2]};
            detail::scanFloats(line, values, 3);
            std::copy_n(values, 3, colour.begin());
        } else if (word.front() == 'N') {
            float value = 0;
            // Rescales a range of 0 to 1000 to GL's shininess range of 0 to 128: 500 becomes 64.
            if (detail::scanFloats(line, &value, 1) == 1) m.shininess = value / 1000.0f * 128.0f;
        } else if (word == "map_Kd" || word == "map_Bump" || word == "map_Ka" || word == "map_Ks") {
            const std::string file(detail::nextWord(line, kWordLimit));
            if (word == "map_Kd") {
                m.textureName = file;
                hasTexture = true;
            } else if (word == "map_Bump") {
                m.bumpName = file;
                hasBump = true;
            } else {
                (word == "map_Ka" ? m.ambientMapName : m.specularMapName) = file;
                hasOtherMaps = true;
            }
        } else if (word.front() == 'n') {
            // Growing the vector may move its elements and leave m dangling, so the new material
            // is reached through current and m is not used again in this turn.
            read.emplace_back();
            current = read.size() - 1;
            read[current].name = std::string(detail::nextWord(line, kWordLimit));
        }
    }
    materials = std::move(read);
    numMaterials = int(current + 1);
    materials.resize(std::size_t(numMaterials));
    return true;
}

// Counts what the arrays must hold and creates the groups and materials that secondPass looks up.
// It adds to the member counts, so the model must have been cleared. On false the model is half
// counted, and ReadOBJ clears it.
bool OBJModel::firstPass(std::string_view text)
{
    Group* group = nullptr;
    int lineNumber = 0;
    for (std::string_view rest = text; !rest.empty();) {
        std::string_view line = detail::nextLine(rest);
        ++lineNumber;
        const std::string_view whole = line;
        const std::string_view word = detail::nextWord(line, kWordLimit);
        if (word.empty()) continue;
        switch (word.front()) {
        case '#':
        case 'u': break;
        case 'g':
        case 'o': group = addGroup(afterWord(whole)); break;
        case 'm': {
            const std::string library(detail::nextWord(line, kWordLimit));
            // The result is not checked: a model whose library is missing still loads, with the
            // default material made below.
            if (!library.empty()) ReadMTL(folder + "/" + library);
            break;
        }
        case 'v':
            if (word == "v") {
                ++numVertices;
                if (group) {
                    // firstVertex counts from 0, unlike the indices in faces: if eight vertices
                    // came earlier, the group's first one raises numVertices to 9 and is stored as
                    // 8. Vertices before any group line belong to no group.
                    if (group->vertexCount == 0) group->firstVertex = numVertices - 1;
                    ++group->vertexCount;
                }
            } else if (word == "vn") {
                ++numNormals;
            } else if (word == "vt") {
                ++numTexcoords;
                if (group) {
                    if (group->texcoordCount == 0) group->firstTexcoord = numTexcoords - 1;
                    ++group->texcoordCount;
                }
            } else {
                // The second pass must not run on what this pass left unread.
                streamPrint(stdout, "FirstPass(): Unknown token \"%s\".\n", std::string(word).c_str());
                return false;
            }
            break;
        case 'f': {
            FaceFormat format;
            const std::vector<Corner> corners = readFace(line, format);
            if (corners.size() < 3) return refuse(lineNumber, "a face of fewer than three vertices");
            if (!group) group = defaultGroup();
            // A face is split into a fan, which takes two triangles fewer than it has corners: a
            // pentagon gives 3. secondPass must split the same way for the counts to hold.
            const int made = int(corners.size()) - 2;
            // The limit is reduced by made instead of adding to numTriangles, so the test itself
            // cannot overflow. At 2^28 triangles the corners number 805306368, which still fits
            // the int arithmetic used for indices.
            if (numTriangles > (1 << 28) - made) return refuse(lineNumber, "too many triangles");
            numTriangles += made;
            group->numTriangles += made;
            break;
        }
        default: break;
        }
    }
    // Later code clamps a group's material into the table, which needs at least one entry.
    if (numMaterials == 0) {
        materials.assign(1, Material{});
        materials[0].name = "default_material";
        numMaterials = 1;
    }
    // The count has served to reserve space. It starts again from zero because secondPass counts
    // each triangle as it stores it; without the reset the totals would double.
    for (const auto& g : groups) {
        g->triangles.reserve(std::size_t(g->numTriangles));
        g->numTriangles = 0;
    }
    return true;
}

// Needs the arrays already sized from firstPass's counts. Both passes split the same text in the
// same way, so v, n and t cannot run past those counts, and a group named here already exists.
bool OBJModel::secondPass(std::string_view text)
{
    Group* group = nullptr;
    int v = 0, n = 0, t = 0, lineNumber = 0;
    for (std::string_view rest = text; !rest.empty();) {
        std::string_view line = detail::nextLine(rest);
        ++lineNumber;
        const std::string_view whole = line;
        const std::string_view word = detail::nextWord(line, kWordLimit);
        if (word.empty()) continue;
        switch (word.front()) {
        case 'g':
        case 'o': group = findGroup(afterWord(whole)); break;
        case 'u': {
            // The last usemtl of a group names the group's material.
            Group* target = group ? group : findGroup("default");
            const std::string materialName(detail::nextWord(line, kWordLimit));
            if (target) target->material = FindMaterial(materialName);
            break;
        }
        case 'v':
            if (word == "v") {
                // The counter moves before the write, so the first vertex lands in floats 3 to 5
                // and a face's index 1 finds it without any adjustment.
                ++v;
                detail::scanFloats(line, &vertices[std::size_t(3 * v)], 3);
            } else if (word == "vn") {
                ++n;
                detail::scanFloats(line, &normals[std::size_t(3 * n)], 3);
            } else if (word == "vt") {
                ++t;
                detail::scanFloats(line, &texcoords[std::size_t(2 * t)], 2);
            }
            break;
        case 'f': {
            FaceFormat format;
            const std::vector<Corner> corners = readFace(line, format);
            if (!group) group = defaultGroup();
            const bool withNormals = format == FaceFormat::vertexNormal || format == FaceFormat::vertexTextureNormal;
            const bool withTexcoords = format == FaceFormat::vertexTexture || format == FaceFormat::vertexTextureNormal;
            // The whole face is checked before any triangle is made from it. Zero and negative
            // indices are refused along with those that are too large, which also makes the later
            // narrowing from long to int lossless.
            for (const Corner& c : corners) {
                if (c.v < 1 || c.v > numVertices) return refuse(lineNumber, "a vertex index outside the vertices");
                if (withNormals && (c.n < 1 || c.n > numNormals))
                    return refuse(lineNumber, "a normal index outside the normals");
                if (withTexcoords && (c.t < 1 || c.t > numTexcoords))
                    return refuse(lineNumber, "a texture index outside the texture coordinates");
            }
            // Every triangle starts at corner 0 and takes corners k - 1 and k. A quad gives 0, 1,
            // 2 for k = 2 and 0, 2, 3 for k = 3, which covers the face properly when it is convex.
            for (std::size_t k = 2; k < corners.size(); ++k) {
                Triangle triangle;
                for (int i = 0; i < 3; ++i) {
                    const Corner& c = corners[i == 0 ? 0 : k - 2 + std::size_t(i)];
                    triangle.vindices[std::size_t(i)] = int(c.v);
                    triangle.nindices[std::size_t(i)] = withNormals ? int(c.n) : 0;
                    triangle.tindices[std::size_t(i)] = withTexcoords ? int(c.t) : 0;
                }
                triangle.hasNormals = withNormals;
                triangle.hasTexcoords = withTexcoords;
                // The size before the push is the index the triangle is about to get, so this line
                // has to come before triangles.push_back.
                group->triangles.push_back(int(triangles.size()));
                ++group->numTriangles;
                triangles.push_back(triangle);
            }
            break;
        }
        default: break;
        }
    }
    return true;
}

// A file that cannot be read leaves the model already held as it was, because clear comes after
// the read. Any later failure leaves the model empty with loaded false. Tangents and facet normals
// are not made here.
bool OBJModel::ReadOBJ(const std::string& path)
{
    std::string text;
    // One byte more than the limit is asked for, so that the size test below can tell a file
    // exactly at the limit from a larger one.
    if (!detail::readFileText(path, text, kModelFileLimit + 1)) {
        streamPrint(stderr, "ReadOBJ() failed: can't open data file \"%s\".\n", path.c_str());
        return false;
    }
    clear();
    myPath = path;
    const std::size_t slash = path.rfind('/');
    // A bare file name's library sits beside it, in the working folder.
    folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (text.size() > kModelFileLimit) {
        refuse(0, "a file larger than a model");
        clear();
        return false;
    }
    if (!firstPass(text)) {
        clear();
        return false;
    }
    // The extra entry is the padding for index 0: eight vertices take 27 floats. Normals and
    // texture coordinates stay empty when the file has none.
    vertices.assign(std::size_t(numVertices + 1) * 3, 0.0f);
    if (numNormals) normals.assign(std::size_t(numNormals + 1) * 3, 0.0f);
    if (numTexcoords) texcoords.assign(std::size_t(numTexcoords + 1) * 2, 0.0f);
    triangles.reserve(std::size_t(numTriangles));
    if (!secondPass(text)) {
        clear();
        return false;
    }
    loaded = true;
    return true;
}

// Gives each triangle one normal and one tangent. With usable texture coordinates the normal is
// the cross product of the two texture directions, so its side follows the mapping and not the
// winding; otherwise it comes from the edges.
void OBJModel::FacetNormals()
{
    facetNormals.assign(std::size_t(numTriangles + 1) * 3, 0.0f);
    facetTangents.assign(std::size_t(numTriangles + 1) * 3, 0.0f);
    for (int i = 0; i < numTriangles; ++i) {
        Triangle& tri = triangles[std::size_t(i)];
        // Facet entries count from 1 like the file's indices, so triangle 0 uses floats 3 to 5.
        // Code that reads facetNormals through findex depends on this method having run.
        tri.findex = i + 1;
        const float* a = &vertices[std::size_t(3 * tri.vindices[0])];
        const float* b = &vertices[std::size_t(3 * tri.vindices[1])];
        const float* c = &vertices[std::size_t(3 * tri.vindices[2])];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float* N = &facetNormals[std::size_t(3 * tri.findex)];
        float* T = &facetTangents[std::size_t(3 * tri.findex)];
        bool mapped = false;
        if (tri.hasTexcoords && numTexcoords > 0) {
            const float* ta = &texcoords[std::size_t(2 * tri.tindices[0])];
            const float* tb = &texcoords[std::size_t(2 * tri.tindices[1])];
            const float* tc = &texcoords[std::size_t(2 * tri.tindices[2])];
            const float du1 = tb[0] - ta[0], dv1 = tb[1] - ta[1], du2 = tc[0] - ta[0], dv2 = tc[1] - ta[1];
            // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B. With edges (1,0,0) and
            // (0,1,0) and texture steps (1,0) and (0,1), det is 1, T is (1,0,0), B is (0,1,0) and
            // N is (0,0,1). A det near zero means that the coordinates lie on a line.
            const float det = dv2 * du1 - du2 * dv1;
            if (std::abs(det) > 1e-12f) {
                const float r = 1.0f / det;
                float B[3];
                for (int k = 0; k < 3; ++k) {
                    T[k] = (e1[k] * dv2 - e2[k] * dv1) * r;
                    B[k] = (e2[k] * du1 - e1[k] * du2) * r;
                }
                normalise(T);
                normalise(B);
                cross(T, B, N);
                // normalise leaves a bad vector alone, so the lengths show whether it worked. N is
                // measured before it is normalised, since a tiny product means that T and B are
                // nearly parallel.
                mapped = isUnit(T) && isUnit(B) && dot(N, N) > 1e-12f;
                normalise(N);
            }
        }
        if (!mapped) {
            // No texture mapping to take a frame from (no "vt", or collinear
            // coordinates): the geometric normal, the first edge as tangent.
            cross(e1, e2, N);
            std::copy_n(e1, 3, T);
            // A triangle without area has no normal of its own, so a fixed one stands in; the same
            // is done below for a first edge of zero length.
            if (dot(N, N) <= 0 || !std::isfinite(dot(N, N))) {
                N[0] = N[1] = 0, N[2] = 1;
            }
            if (dot(T, T) <= 0 || !std::isfinite(dot(T, T))) {
                T[0] = 1, T[1] = T[2] = 0;
            }
            normalise(N);
            normalise(T);
        }
    }
    // The matching count is how VertexNormals sees that the facet normals exist and need no
    // recalculation.
    numFacetNormals = numTriangles;
}

// angle is in degrees and is compared as a cosine: 60 gives a limit of 0.5, so facets at right
// angles, with a dot product of 0, are not blended. Every corner gets a new normal index, so
// normals read from the file are replaced.
void OBJModel::VertexNormals(float angle)
{
    if (numFacetNormals != numTriangles || facetNormals.empty()) FacetNormals();
    const float limit = std::cos(angle * 3.14159265358979f / 180.0f);
    // The triangles of each vertex, each with the corner that is the vertex.
    std::vector<int> starts(std::size_t(numVertices + 2), 0);
    // Counts go one slot ahead, so that after the running sum vertex v owns uses[starts[v]] up to
    // uses[starts[v + 1]]. Triangles (1,2,3) and (1,3,4) turn starts into 0, 0, 2, 3, 5, 6: vertex
    // 3 owns entries 3 and 4.
    for (const Triangle& tri : triangles)
        for (const int v : tri.vindices) ++starts[std::size_t(v) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<std::pair<int, int>> uses(std::size_t(starts.back()));
    // A second set of positions moves forward as uses is filled, because starts is still needed
    // unchanged to find each vertex's range.
    std::vector<int> fill(starts.begin(), starts.end() - 1);
    for (int i = 0; i < numTriangles; ++i)
        for (int corner = 0; corner < 3; ++corner) {
            const int v = triangles[std::size_t(i)].vindices[std::size_t(corner)];
            uses[std::size_t(fill[std::size_t(v)]++)] = {i, corner};
        }

    // Both begin with one padding entry, so the first addEntry returns 1. They grow together,
    // which lets one index serve the normal and the tangent.
    std::vector<float> newNormals(3, 0.0f), newTangents(3, 0.0f);
    newNormals.reserve(std::size_t(numTriangles) * 9 + 3);
    newTangents.reserve(std::size_t(numTriangles) * 9 + 3);
    const auto addEntry = [&](const float* normal, const float* tangent) {
        newNormals.insert(newNormals.end(), normal, normal + 3);
        newTangents.insert(newTangents.end(), tangent, tangent + 3);
        return int(newNormals.size() / 3) - 1;
    };
    std::vector<char> averaged;
    for (int k = 1; k <= numVertices; ++k) {
        const int begin = starts[std::size_t(k)], end = starts[std::size_t(k) + 1];
        if (begin == end) {
            streamPrint(stderr, "VertexNormals(): vertex w/o a triangle\n");
            continue;
        }
        // From the last triangle in file order to the first.
        const Triangle& reference = triangles[std::size_t(uses[std::size_t(end - 1)].first)];
        // Facets are compared with this one only, not with each other, so the choice of reference
        // decides which of them are blended.
        const float* referenceNormal = &facetNormals[std::size_t(3 * reference.findex)];
        float sumN[3] = {0, 0, 0}, sumT[3] = {0, 0, 0};
        averaged.assign(std::size_t(end - begin), 0);
        bool any = false;
        for (int u = end - 1; u >= begin; --u) {
            const Triangle& tri = triangles[std::size_t(uses[std::size_t(u)].first)];
            const float* fn = &facetNormals[std::size_t(3 * tri.findex)];
            // The comparison is strict. At 180 degrees the limit is -1, and a facet that points
            // exactly opposite the reference still stays out.
            if (dot(fn, referenceNormal) > limit) {
                const float* ft = &facetTangents[std::size_t(3 * tri.findex)];
                for (int c = 0; c < 3; ++c) sumN[c] += fn[c], sumT[c] += ft[c];
                averaged[std::size_t(u - begin)] = 1;
                any = true;
            }
        }
        if (any) {
            // Opposing facets can cancel to zero, which has no direction, so the reference normal
            // is used instead.
            if (dot(sumN, sumN) <= 0) std::copy_n(referenceNormal, 3, sumN);
            normalise(sumN);
            normalise(sumT);
            const int entry = addEntry(sumN, sumT);
            for (int u = begin; u < end; ++u)
                if (averaged[std::size_t(u - begin)])
                    triangles[std::size_t(uses[std::size_t(u)].first)].nindices[std::size_t(uses[std::size_t(u)].second)] =
                        entry;
        }
        // Corners beyond the angle keep their facet's own normal, which makes a hard edge. For
        // three perpendicular triangles at a vertex and 60 degrees, the reference is averaged
        // alone and the other two get entries here, three in all.
        for (int u = begin; u < end; ++u) {
            if (averaged[std::size_t(u - begin)]) continue;
            Triangle& tri = triangles[std::size_t(uses[std::size_t(u)].first)];
            tri.nindices[std::size_t(uses[std::size_t(u)].second)] =
                addEntry(&facetNormals[std::size_t(3 * tri.findex)], &facetTangents[std::size_t(3 * tri.findex)]);
        }
    }
    normals = std::move(newNormals);
    tangents = std::move(newTangents);
    // The padding entry is not counted, which keeps numNormals the highest valid index.
    numNormals = int(normals.size() / 3) - 1;
    for (Triangle& tri : triangles) tri.hasNormals = true;
}

// Compiles one list per group. A mode whose data is missing is dropped with a warning, and smooth
// wins over flat. GL copies the values while compiling, so later changes to the arrays show only
// after another call. A GL context must be current.
void OBJModel::BuildDisplayLists(int modes)
{
    bool flat = modes & kFlat, smooth = modes & kSmooth, texture = modes & kTexture, colour = modes & kColour,
         material = modes & kMaterial;
    if (flat && numFacetNormals == 0) {
        streamPrint(stdout, "BuildDisplayLists() warning: flat render mode requested with no facet normals defined.\n");
        flat = false;
    }
    // Normals must exist before smooth is accepted, although they are recomputed below, so a model
    // read without "vn" lines needs VertexNormals first.
    if (smooth && numNormals == 0) {
        streamPrint(stdout, "BuildDisplayLists() warning: smooth render mode requested with no normals defined.\n");
        smooth = false;
    }
    if (texture && numTexcoords == 0) {
        streamPrint(stdout,
                    "BuildDisplayLists() warning: texture render mode requested with no texture coordinates defined.\n");
        texture = false;
    }
    if (flat && smooth) {
        streamPrint(stdout, "BuildDisplayLists() warning: flat render mode requested and smooth render mode "
                            "requested (using smooth).\n");
        flat = false;
    }
    if (colour && numMaterials == 0) {
        streamPrint(stdout, "BuildDisplayLists() warning: color render mode requested with no materials defined.\n");
        colour = false;
    }
    if (material && numMaterials == 0) {
        streamPrint(stdout, "BuildDisplayLists() warning: material render mode requested with no materials defined.\n");
        material = false;
    }
    if (colour && material)
        streamPrint(stdout,
                    "BuildDisplayLists() warning: color and material render mode requested using only material mode.\n");
    // FacetNormals is called outright because VertexNormals would reuse an old set whose count
    // still matches, even if the vertices had moved. The new normals replace those from the file.
    if (smooth) {
        FacetNormals();
        VertexNormals(180);
    }
    // Generic attribute 8 + n goes with texture unit n, so GL_TEXTURE2 gives attribute 10.
    const GLuint texcoordAttribute = 8 + GLuint(texcoordUnit - GL_TEXTURE0);
    for (const auto& group : groups) {
        group->displayList->new_list(GL_COMPILE);
        glBegin(GL_TRIANGLES);
        for (const int index : group->triangles) {
            const Triangle& tri = triangles[std::size_t(index)];
            if (flat) {
                const float* fn = &facetNormals[std::size_t(3 * tri.findex)];
                glNormal3fv(fn);
                glVertexAttrib3fvARB(2, fn);
                glVertexAttrib3fvARB(1, &facetTangents[std::size_t(3 * tri.findex)]);
            }
            for (int corner = 0; corner < 3; ++corner) {
                if (smooth) {
                    const std::size_t n = std::size_t(3 * tri.nindices[std::size_t(corner)]);
                    glNormal3fv(&normals[n]);
                    glVertexAttrib3fvARB(2, &normals[n]);
                    glVertexAttrib3fvARB(1, &tangents[n]);
                }
                if (texture) {
                    const float* uv = &texcoords[std::size_t(2 * tri.tindices[std::size_t(corner)])];
                    glMultiTexCoord2fvARB(texcoordUnit, uv);
                    glVertexAttrib2fvARB(texcoordAttribute, uv);
                }
                // The position comes last, because glVertex emits the vertex with whatever normal,
                // tangent and coordinates are current at that moment.
                glVertex3fv(&vertices[std::size_t(3 * tri.vindices[std::size_t(corner)])]);
            }
        }
        glEnd();
        glh::display_list::end_list();
    }
}

// Draws each group's compiled list with its maps bound, so BuildDisplayLists must have run. A unit
// of 0 turns that kind of map off, and a fragmentProgramTarget of 0 leaves fragment programs
// alone.
void OBJModel::draw(GLenum fragmentProgramTarget)
{
    if (numMaterials == 0) return;
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    for (const auto& group : groups) {
        const Material& material = materials[std::size_t(std::clamp(group->material, 0, numMaterials - 1))];
        // A group whose material has no map of its own borrows the one of material 0, and the same
        // goes for the bump map.
        qvlMap* textureMap = material.textureMap ? material.textureMap : diffuseUnit ? materials[0].textureMap : nullptr;
        BumpMap* bumpMap = material.bumpMap ? material.bumpMap : normalMapUnit ? materials[0].bumpMap : nullptr;
        TextureObject* diffuse = textureMap && diffuseUnit ? textureMap->textureObject() : nullptr;
        TextureObject* bump = bumpMap && normalMapUnit ? bumpMap->textureObject() : nullptr;
        if (diffuse) {
            glActiveTexture(diffuseUnit);
            diffuse->bind();
            glEnable(diffuse->target);
            const auto& p = textureMap->texParams;
            // The map's scale is multiplied by the model's and its offset added to the model's.
            // texParams {2, 2, 0.5, 0} with texScale {3, 1} and texOffset {0.25, 0} sends (6, 2)
            // and then (0.75, 0).
            glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 55, p[0] * texScale[0], p[1] * texScale[1], 1, 0);
            glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 56, p[2] + texOffset[0], p[3] + texOffset[1], 1, 0);
        }
        if (bump) {
            glActiveTexture(normalMapUnit);
            bump->bind();
            glEnable(bump->target);
            const auto& p = bumpMap->texParams;
            glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 57, p[0] * texScale[0], p[1] * texScale[1], 1, 0);
            glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 58, p[2] + texOffset[0], p[3] + texOffset[1], 1, 0);
            glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 51, bumpMap->bumpScale, 0, 0, 0);
        }
        if (fragmentProgramTarget) glEnable(fragmentProgramTarget);
        group->displayList->call_list();
        if (fragmentProgramTarget) glDisable(fragmentProgramTarget);
        // Texture targets are enabled per unit, so each unit is made active again before it is
        // disabled. Otherwise a following group without a map would be drawn with this one's.
        if (diffuse) {
            glActiveTexture(diffuseUnit);
            glDisable(diffuse->target);
        }
        if (bump) {
            glActiveTexture(normalMapUnit);
            glDisable(bump->target);
        }
    }
    // The loop changes the active unit, so the caller's own is put back.
    glActiveTexture(GLenum(activeUnit));
}

// Replays the geometry alone, with whatever textures, programs and state the caller has set.
void OBJModel::drawLists() const
{
    for (const auto& group : groups) group->displayList->call_list();
}

// Builds a sheet of n by n cells, flat at bend 0 and curved towards a half cylinder at 1. It makes
// no normals, so FacetNormals or VertexNormals has to follow before a lit list can be built.
void OBJModel::createGrid(int n, bool flip, float depth, float bend)
{
    clear();
    // n is a divisor below, so at least one cell is made.
    n = std::max(n, 1);
    curvature = bend;
    Group* group = addGroup("Box01");
    const int material = addMaterial("Default");
    Material& m = materials[std::size_t(material)];
    m.diffuse = {0.7f, 0.7f, 0.7f, 0.7f};
    m.ambient = {0.1f, 0.1f, 0.1f, 0.1f};
    m.specular = {0.7f, 0.7f, 0.7f, 0.7f};
    m.emissive = {0.5f, 0.5f, 0.5f, 0.5f};
    m.shininess = 8.0f;
    group->material = material;

    numVertices = numTexcoords = (n + 1) * (n + 1);
    numTriangles = 2 * n * n;
    constexpr double kPi = 3.141592653589793;
    // Narrows the sheet as it bends: s is 1 at bend 0 and 2/pi, about 0.637, at 1. With bend and
    // depth 1 the section is a half circle of that radius, whose arc of length 2 equals the flat
    // width.
    const float s = float(2.0 * std::abs(bend) / kPi + 1.0 - std::abs(bend));
    streamPrint(nullptr, "CREATE GRID with_scale=%f\n", double(s));
    vertices.assign(std::size_t(numVertices + 1) * 3, 0.0f);
    texcoords.assign(std::size_t(numTexcoords + 1) * 2, 0.0f);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const std::size_t index = std::size_t(1 + i * (n + 1) + j);
            // Equal steps of angle crowd the columns towards the sides: for n = 4 the second one
            // lies at -0.707 times s. The texture coordinate uses the same cosine, 0.146 there, so
            // it stays in proportion to x.
            const double theta = j * kPi / n;
            float* v = &vertices[3 * index];
            v[0] = float(-std::cos(theta) * s);
            v[1] = float(1.0 - 2.0 * i / n);
            v[2] = float(std::sin(theta) * bend * 0.63661975f * depth);
            float* t = &texcoords[2 * index];
            t[0] = std::clamp(float((1.0 - std::cos(theta)) / 2.0), 0.0f, 1.0f);
            t[1] = std::clamp(float(double(i) / n), 0.0f, 1.0f);
        }
    triangles.reserve(std::size_t(numTriangles));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The cell's top-left vertex, counted from 1, with the next row n + 1 further on. For
            // n = 2 the first cell gives triangles 1, 4, 5 and 1, 5, 2.
            const int v = 1 + r * (n + 1) + c;
            std::array<int, 3> cells[2] = {{v, v + n + 1, v + n + 2}, {v, v + n + 2, v + 1}};
            for (auto& corners : cells) {
                // Exchanging two corners reverses the winding. Positions and texture coordinates
                // share these indices, so each vertex keeps its own coordinates.
                if (flip) std::swap(corners[0], corners[2]);
                Triangle tri;
                tri.vindices = corners;
                tri.tindices = corners;
                tri.hasTexcoords = true;
                group->triangles.push_back(int(triangles.size()));
                triangles.push_back(tri);
            }
        }
    group->numTriangles = numTriangles;
    loaded = true;
    // Replaces the materials table, so the reference m above must not be used after this call.
    makeGroupMaterials();
}

// Gives each group a material of its own, with material i belonging to group i, so that changing
// one group's look leaves the others alone. Materials that no group uses are dropped.
void OBJModel::makeGroupMaterials()
{
    if (groups.empty()) return;
    std::vector<Material> perGroup;
    perGroup.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Group& group = *groups[i];
        Material record;
        if (numMaterials > 0) {
            Material& source = materials[std::size_t(std::clamp(group.material, 0, numMaterials - 1))];
            record = source;
            // The first group to use a material keeps its name and later ones get a number: three
            // groups sharing "steel" end with "steel", "steel_2" and "steel_3".
            if (source.useCount != 0) record.name = source.name + "_" + std::to_string(source.useCount + 1);
            ++source.useCount;
        } else {
            record.name = "material" + std::to_string(i);
        }
        // The old index has been used by now, and source lookups go to the old table until the
        // loop ends, so the new index can be stored at once.
        group.material = int(i);
        perGroup.push_back(record);
    }
    materials = std::move(perGroup);
    numMaterials = int(materials.size());
    Material& first = materials[0];
    // Only the file names are emptied; map objects copied into the record stay, and draw can still
    // fall back on them.
    first.textureName.clear();
    first.bumpName.clear();
    first.ambientMapName.clear();
    first.specularMapName.clear();
}

} // namespace orvane
