#pragma once

// The GLSL colour effects: one program per image kind that turns a tile
// texture into display colours on the graphics card. TileRenderer_GPU keeps
// one per kind, binds it, hands it its lookup textures and parameters as
// uniforms and draws one quad through it. The program files are read from
// the process's support folder (processSupportFolder); what the program
// fixes about them is the uniform interface each effect locates.
//
// Threads: only the thread whose GL context is current makes, binds, feeds
// and destroys an effect; its program belongs to that context.

#include "tiles/GLHelperFuncs.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// Kinds of effect (getEffectType); kind 6 is never used.
enum EffectKind : int {
    kEffectNone = 0,
    kEffectCache = 1,
    kEffectRGB = 2,
    kEffectCMYK = 3,
    kEffectSpotColor = 4,
    kEffectOneChannel = 5,
    kEffectCompare = 7,
    kEffectFX = 8,
};

class shaderEffect {
public:
    virtual ~shaderEffect() = default;
    virtual bool init() = 0;
    virtual int getEffectType() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual bool getLocations() = 0;
    virtual bool addShaderSource(GLenum type, const std::string& file) = 0;
    virtual bool link() = 0;
    virtual bool validate() = 0;
    virtual void setModelView(const float* matrix) = 0;
    virtual void setProjection(const float* matrix) = 0;
    virtual GLint getPositionAttrib() = 0;
    virtual GLint getTexCoordAttrib() = 0;
};

/// One GLSL program: the shaders attached and not yet deleted, and the
/// locations of the attributes Position and TexCoord and the matrices
/// gModelView and gProjection. The effects add their uniform tables.
class shaderEffectGLSL : public shaderEffect {
public:
    shaderEffectGLSL() = default;
    ~shaderEffectGLSL() override;
    shaderEffectGLSL(const shaderEffectGLSL&) = delete;
    shaderEffectGLSL& operator=(const shaderEffectGLSL&) = delete;

    bool init() override { return createProgram(); }
    int getEffectType() override { return kEffectNone; }
    void bind() override;
    void unbind() override;
    /// Position, TexCoord, gModelView, gProjection; false when one is missing.
    bool getLocations() override;
    bool addShaderSource(GLenum type, const std::string& file) override;
    bool link() override;
    bool validate() override;
    void setModelView(const float* matrix) override;
    /// Uploaded transposed, so the programs compute `eye * gProjection`.
    void setProjection(const float* matrix) override;
    GLint getPositionAttrib() override { return myPosition; }
    GLint getTexCoordAttrib() override { return myTexCoord; }
    virtual void reserved() {}

    /// A new program object. False when GL cannot start (no context: the
    /// extension loader fails) or refuses the object.
    bool createProgram();
    /// Reads, compiles and attaches both files (a missing file reads as
    /// empty text and fails to compile).
    bool loadShaders(const std::string& vertexFile, const std::string& fragmentFile);
    std::string getShaderPath(const std::string& file) const;

    GLuint program() const { return myProgram; }
    /// Shaders attached and still to be deleted (link deletes them).
    const std::vector<GLuint>& shaders() const { return myShaders; }

    /// The location an effect's table found for the uniform; -1 when the
    /// program lacks it or the effect does not list it.
    GLint uniformLocation(std::string_view name) const;
    // Setters by uniform name; a missing uniform is ignored, as GL ignores
    // location -1.
    void setInt(std::string_view name, int value) const;
    void setFloat(std::string_view name, float value) const;
    void setVec3(std::string_view name, const float* value) const;
    void setVec4(std::string_view name, const float* value) const;
    void setVec4(std::string_view name, float x, float y, float z, float w) const;
    /// The display transform (m0..m8, R = m0 X + m3 Y + m6 Z) goes up
    /// transposed: the programs compute `xyz * XYZtoRGBmatrix`.
    void setMat3Transposed(std::string_view name, const float* value) const;

protected:
    /// The steps of every effect's init: program, files, link, locations.
    bool build(const char* vertexFile, const char* fragmentFile);
    /// Looks the names up in order; `report` writes "Invalid param" for each
    /// the program lacks.
    void locateUniforms(const char* const* names, int count, bool report);
    bool compileInto(GLuint shader, const std::string& text, const std::string& file);

    GLuint myProgram = 0;
    std::vector<GLuint> myShaders;
    GLint myPosition = -1;
    GLint myTexCoord = -1;
    GLint myModelView = -1;
    GLint myProjection = -1;
    std::vector<std::pair<std::string, GLint>> myUniforms;
};

/// An already rendered tile, with paper and modulation.
class cacheEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectCache; }
    bool getLocations() override;
};

class rgbEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectRGB; }
    bool getLocations() override;
};

class cmykEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectCMYK; }
    bool getLocations() override;
};

/// CMYK or spot-only tiles with spot channels, spectrally.
class spotColorEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectSpotColor; }
    bool getLocations() override;
};

/// One channel shown as gray.
class onechannelEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectOneChannel; }
    bool getLocations() override;
};

/// Two rendered tiles compared.
class compareEffect : public shaderEffectGLSL {
public:
    bool init() override;
    int getEffectType() override { return kEffectCompare; }
    bool getLocations() override;
};

// ---- what the renderer uses around the effects --------------------------------

/// The current GL model-view and projection matrices into the effect.
void readMatrices(shaderEffect& effect);
/// Activates the unit, binds the name as a rectangle texture, enables
/// rectangle texturing; magnification linear when smooth, else nearest.
void bindRectangleTexture(int unit, GLuint texture, bool smooth);
/// The same for a texture object (2D or rectangle), making its name first.
void bindTextureObject(int unit, TextureObject* texture, bool smooth);
/// Identity with tx, ty, tz at 3, 7 and 11.
void makeTranslationMatrix(float* m, float tx, float ty, float tz);

/// The vertex and index buffers of the tile quad. A vertex is x, y, z, s, t.
class tileQuadMesh {
public:
    tileQuadMesh() = default;
    ~tileQuadMesh();
    tileQuadMesh(const tileQuadMesh&) = delete;
    tileQuadMesh& operator=(const tileQuadMesh&) = delete;

    void generateBuffers();
    void upload(const float* vertices, int vertexCount, const std::uint32_t* indices, int indexCount);
    void draw() const;

    GLint vertexBuffer = -1;
    GLint indexBuffer = -1;
    int indexCount = 0;
    GLint positionLocation = -1;
    GLint texCoordLocation = -1;
};

} // namespace orvane
