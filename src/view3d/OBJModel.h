#pragma once

// The triangle mesh the 3D view maps a proof onto: read from a subset of
// Wavefront OBJ with its MTL library, or built as the curved label grid;
// per-face tangent frames, smoothed vertex normals and tangents, and one
// display list per group.
//
// Arrays are 1-based as OBJ indices are: entry 0 exists and stays zero.
// Files are outside input: every index is checked against the counts, words
// and reads are bounded, and a file the reader refuses leaves the model
// empty (loaded false) with one line naming file and line.
//
// Ownership: the object view owns its models; a group's display list is
// deleted with it. Threads: the GL thread for the display lists and
// drawing; reading touches no GL. Messages go to standard error or output.

#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class qvlMap;
class BumpMap;

namespace glh {

/// A display-list name made on first use, deleted with the object.
class display_list {
public:
    display_list() = default;
    ~display_list() { del(); }
    display_list(const display_list&) = delete;
    display_list& operator=(const display_list&) = delete;

    void new_list(GLenum mode);
    static void end_list() { glEndList(); }
    void call_list() const
    {
        if (list) glCallList(list);
    }
    void del();
    GLuint list = 0;
};

} // namespace glh

class OBJModel {
public:
    enum Mode { kFlat = 1, kSmooth = 2, kTexture = 4, kColour = 8, kMaterial = 16 };

    struct Triangle {
        std::array<int, 3> vindices{0, 0, 0};
        std::array<int, 3> nindices{0, 0, 0};
        std::array<int, 3> tindices{0, 0, 0};
        int findex = 0;
        bool hasNormals = false;
        bool hasTexcoords = false;
    };

    struct Material {
        std::string name;
        std::string textureName; ///< map_Kd
        std::string bumpName;    ///< map_Bump
        std::string ambientMapName;
        std::string specularMapName;
        qvlMap* textureMap = nullptr; ///< not owned
        BumpMap* bumpMap = nullptr;   ///< not owned
        std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};
        std::array<float, 4> ambient{0.2f, 0.2f, 0.2f, 1.0f};
        std::array<float, 4> specular{0, 0, 0, 1.0f};
        std::array<float, 4> emissive{0, 0, 0, 1.0f};
        float shininess = 65.0f;
        int useCount = 0;
    };

    struct Group {
        std::unique_ptr<glh::display_list> displayList = std::make_unique<glh::display_list>();
        std::string name;
        int firstVertex = 0, vertexCount = 0;
        int firstTexcoord = 0, texcoordCount = 0;
        int numTriangles = 0;
        std::vector<int> triangles;
        int material = 0;
    };

    OBJModel() = default;
    /// An empty model, then loaded = ReadOBJ(path).
    explicit OBJModel(const std::string& path);
    ~OBJModel();
    OBJModel(const OBJModel&) = delete;
    OBJModel& operator=(const OBJModel&) = delete;

    /// False, the model empty, when the file cannot be opened or is refused.
    bool ReadOBJ(const std::string& path);
    /// The label grid: (n + 1)^2 vertices, 2n^2 triangles in group "Box01",
    /// bent on a cylinder by `curvature`, its bulge `depth` times deep.
    void createGrid(int n, bool flip, float depth, float curvature);
    void clear();

    /// Modes of the Mode bits; those the model cannot give are dropped
    /// with a warning. Smooth computes the frames and the vertex normals.
    void BuildDisplayLists(int modes);
    /// Every group with its material's maps on diffuseUnit and
    /// normalMapUnit, the fragment program's target enabled around each list.
    void draw(GLenum fragmentProgramTarget = 0);
    void drawLists() const;
    void setTextureName(int material, const std::string& textureName);
    void setBumpName(int material, const std::string& bumpName);

    Group* addGroup(std::string_view groupName);
    Group* findGroup(std::string_view groupName);
    int addMaterial(const std::string& materialName);
    /// The index of the material of that name; 0, with a message, when none.
    int FindMaterial(const std::string& materialName) const;
    /// Per-triangle tangent, bitangent and normal from the texture mapping;
    /// the edge cross product where the mapping gives none.
    void FacetNormals();
    /// Smoothed normals and tangents of the triangles around each vertex
    /// whose facets lie within `angle` degrees of the last one's.
    void VertexNormals(float angle);
    void makeGroupMaterials();
    bool ReadMTL(const std::string& path);

    bool loaded = false;
    bool hasTexture = false, hasBump = false, hasOtherMaps = false;
    GLenum texcoordUnit = GL_TEXTURE0;
    GLenum diffuseUnit = 0, normalMapUnit = 0;
    std::array<float, 2> texScale{1.0f, 1.0f};
    std::array<float, 2> texOffset{0.0f, 0.0f};
    std::string folder;

    int numVertices = 0;
    std::vector<float> vertices; ///< 3 a vertex, from index 1
    int numNormals = 0;
    std::vector<float> normals, tangents;
    int numTexcoords = 0;
    std::vector<float> texcoords; ///< 2 a coordinate, from index 1
    int numFacetNormals = 0;
    std::vector<float> facetNormals, facetTangents;
    int numTriangles = 0;
    std::vector<Triangle> triangles;
    int numMaterials = 0;
    std::vector<Material> materials;
    int numGroups = 0;
    std::vector<std::unique_ptr<Group>> groups; ///< in the order of first appearance
    float curvature = 0.5f;

private:
    bool firstPass(std::string_view text);
    bool secondPass(std::string_view text);
    bool refuse(int line, const char* why);
    Group* defaultGroup();

    std::string myPath;
};

} // namespace orvane
