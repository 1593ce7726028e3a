/*
 * Turns pairs of shader files into linked GLSL programs and keeps the locations of their uniforms,
 * so that callers can set values by name. An effect's init runs build, which makes the program,
 * compiles and attaches both files, links, and then looks up locations through the effect's own
 * getLocations. The value setters write to the program GL has in use, so bind must come before
 * them. Failures come back as false with a line in a log or on stderr. The rest binds textures to
 * units, passes on the fixed-function matrices and draws the tile quad from its two buffers,
 * through GL functions that exist once createProgram has started the extension loader.
 */
#include "tiles/shading/ShaderEffect.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "tiles/TileRenderer.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

myLoggerSettings channel(const char* name)
{
    myLoggerSettings settings;
    settings.name = name;
    return settings;
}

const myLogger& shaderLog()
{
    // Made on the first call, not at program start, so it does not depend on the order in which
    // other files' globals are set up.
    static const myLogger log(channel("Shader"));
    return log;
}

const myLogger& glslLog()
{
    static const myLogger log(channel("GLSL"));
    return log;
}

// GL counts the closing NUL in the size it is given, so a link or validation log shows at most
// 1023 characters.
constexpr int kLogLimit = 1024;
constexpr int kCompileLogLimit = 999;

// The uniforms each effect keeps, in the order it keeps their locations.
const char* const kCacheUniforms[] = {"gDecalScale", "gDecalOffset", "gModRect",      "cacheMap",
                                      "modMap",      "paperMap",     "bitSpice",      "whitePointScale"};
// The strings must match the names in the program files exactly. GL gives -1 for a uniform that is
// declared but has no effect on the result, so an "Invalid param" line need not mean a misspelt
// name.
const char* const kRGBUniforms[] = {"gDecalScale",    "gDecalOffset",    "gModRect",       "decalMap",
                                    "modMap",         "paperMap",        "XYZLUT",         "RGB2RGBLUT",
                                    "CMYK2CMYKLUT",   "XYZtoRGBmatrix",  "channelSelector", "bitSpice",
                                    "XYZLutCellSize", "wantsTransferLUT", "wantsGamutCheck", "whitePointScale"};
const char* const kCMYKUniforms[] = {"gDecalScale",      "gDecalOffset",
                                     "gModRect",         "decalMap",
                                     "modMap",           "paperMap",
                                     "XYZLUT",           "XYZLUTDefault",
                                     "RGB2RGBLUT",       "CMYK2CMYKLUT",
                                     "XYZtoRGBmatrix",   "channelSelector",
                                     "cmykChannelOpacity", "bitSpice",
                                     "XYZLutCellSize",   "wantsTransferLUT",
                                     "wantsGamutCheck",  "wantsTotalInkCoverageCheck",
                                     "maxTotalInkCoverage", "whitePointScale"};
const char* const kOneChannelUniforms[] = {"gDecalScale", "gDecalOffset",   "gModRect",        "paperMap",
                                           "decalMap",    "modMap",         "XYZLUT",          "RGB2RGBLUT",
                                           "XYZtoRGBmatrix", "channelSelector", "bitSpice",     "XYZLutCellSize",
                                           "wantsGamutCheck", "inversionWeight"};
// Spectral look-up textures, the spot channel settings and the layout of the tile's planes are all
// set by these names; a setter called with a name that is not in the table does nothing.
const char* const kSpotUniforms[] = {"gDecalScale",          "gDecalOffset",          "decalMap",
                                     "paperMap",             "spotLUT",               "spotLUTDefault",
                                     "spectralWeightsLUT",   "CMYKSpectralLUT",       "CMYKSpectralLUTDefault",
                                     "XYZLUT",               "XYZLUTDefault",         "RGB2RGBLUT",
                                     "CMYK2CMYKLUT",         "Spot2SpotLUT",          "normalizer",
                                     "XYZtoRGBmatrix",       "decalHeight",           "planeSkip",
                                     "spotSetIndex",         "CMYKSpectralLUTCount",  "cmykChannelOpacity",
                                     "spotChannelSelector",  "spotChannelSelector2",  "spotChannelOpacity",
                                     "spotChannelOpacity2",  "CMYKChannelSelector",   "wantsTransferLUT",
                                     "wantsSpotTransferLUT", "wantsGamutCheck",       "wantsTotalInkCoverageCheck",
                                     "maxTotalInkCoverage",  "whitePointScale"};
const char* const kCompareUniforms[] = {"gDecalScale", "gDecalOffset", "decalMap", "decalBMap",
                                        "mode",        "color",        "isInvertedColorSpace"};

// Extension loader start. A context that cannot give its version string
// (none current) fails here; the effect is then not used, and the process
// goes on.
bool startExtensionLoader()
{
    // glGetString works before the loader has run, which makes it a usable test for a current
    // context.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) return false;
    // Must be set before glewInit: it makes GLEW load entry points even where the driver does not
    // list the extension.
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

const char* baseName(const char* path)
{
    // "/src/tiles/a.cpp" gives "a.cpp"; a path without a slash comes back whole. The result points
    // into the argument, so it lives no longer than that.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

// ---- shaderEffectGLSL ------------------------------------------------------------

shaderEffectGLSL::~shaderEffectGLSL()
{
    // Without a loaded extension set nothing was ever made here.
    if (!glDeleteShader) return;
    // A shader still attached is only marked here; GL frees it once the program below is gone.
    // What is left in the list comes from a build that did not get through link.
    for (GLuint shader : myShaders) glDeleteShader(shader);
    myShaders.clear();
    if (myProgram) glDeleteProgram(myProgram);
}

// The loader has to run first, since glDeleteProgram and glCreateProgram are function pointers it
// fills in. A second call replaces the program, and locations found for the former one do not
// apply to the new one.
bool shaderEffectGLSL::createProgram()
{
    if (!startExtensionLoader()) return false;
    if (myProgram) glDeleteProgram(myProgram);
    myProgram = glCreateProgram();
    if (!myProgram) {
        std::fputs("Error creating shader program\n", stderr);
        return false;
    }
    return true;
}

std::string shaderEffectGLSL::getShaderPath(const std::string& file) const
{
    return processSupportFolder() + "/" + file;
}

// Attaches the shader to myProgram only after it compiled, so the program must exist by now. On
// failure the shader object stays in myShaders, and the caller need not delete it.
bool shaderEffectGLSL::compileInto(GLuint shader, const std::string& text, const std::string& file)
{
    const char* source = text.c_str();
    // With the length given, GL does not look for a closing NUL.
    const GLint length = GLint(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // An empty text (a missing file) is no shader, whatever the compiler
    // makes of it.
    if (compiled && !text.empty()) {
        glAttachShader(myProgram, shader);
        return true;
    }
    // Zeroed, so it is still a valid empty string if GL writes nothing; the test of log[0] below
    // relies on that.
    char log[kCompileLogLimit + 1] = {};
    glGetShaderInfoLog(shader, kCompileLogLimit, nullptr, log);
    if (text.empty() && !log[0]) std::snprintf(log, sizeof log, "empty shader source");
    shaderLog().print("Error compiling '%s': '%s'\n", file.c_str(), log);
    return false;
}

// Both files are read before a shader object is made. A file that cannot be read is not reported
// here: its text stays empty, and compileInto turns that into the error.
bool shaderEffectGLSL::loadShaders(const std::string& vertexFile, const std::string& fragmentFile)
{
    if (!myProgram && !createProgram()) return false;
    std::string vertexText, fragmentText;
    printDiagnostic("reading Vertex Shader: %s\n", vertexFile.c_str());
    readTextFile(getShaderPath(vertexFile), vertexText);
    printDiagnostic("reading Fragment Shader: %s\n", fragmentFile.c_str());
    readTextFile(getShaderPath(fragmentFile), fragmentText);

    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    if (!vertex) {
        std::fprintf(stderr, "Error creating shader type %d\n", int(GL_VERTEX_SHADER));
        return false;
    }
    // Listed before compiling, so a shader that fails to compile is still deleted by the
    // destructor.
    myShaders.push_back(vertex);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    if (!fragment) {
        std::fprintf(stderr, "Error creating shader type %d\n", int(GL_FRAGMENT_SHADER));
        return false;
    }
    myShaders.push_back(fragment);
    // Stops at the first failure: when the vertex shader does not compile, the fragment shader is
    // not tried and its errors are not logged.
    return compileInto(vertex, vertexText, vertexFile) && compileInto(fragment, fragmentText, fragmentFile);
}

// Adds a single stage, for programs put together by hand. The caller then has to call link and
// getLocations, which build does for the effects in this file.
bool shaderEffectGLSL::addShaderSource(GLenum type, const std::string& file)
{
    if (!myProgram && !createProgram()) return false;
    printDiagnostic("adding Shader: %s\n", file.c_str());
    std::string text;
    readTextFile(getShaderPath(file), text);
    const GLuint shader = glCreateShader(type);
    if (!shader) {
        std::fprintf(stderr, "Error creating shader type %d\n", int(type));
        return false;
    }
    myShaders.push_back(shader);
    return compileInto(shader, text, file);
}

bool shaderEffectGLSL::link()
{
    if (!myProgram) return false;
    glLinkProgram(myProgram);
    GLint linked = GL_FALSE;
    glGetProgramiv(myProgram, GL_LINK_STATUS, &linked);
    // Returns before the shaders are deleted; they stay in myShaders until the destructor.
    if (!linked) {
        char log[kLogLimit] = {};
        glGetProgramInfoLog(myProgram, kLogLimit, nullptr, log);
        std::fprintf(stderr, "Error linking shader program: '%s'\n", log);
        return false;
    }
    // The program keeps what it linked.
    for (GLuint shader : myShaders) glDeleteShader(shader);
    // Emptied so that the destructor does not delete the same names again, as GL may have given
    // them to new shaders by then.
    myShaders.clear();
    // The flag may come from an earlier GL call, not just from linking, because GL holds an error
    // until glGetError reads it.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "OpenGL error in %s:%d: 0x%x\n", baseName(__FILE__), __LINE__, unsigned(error));
        return false;
    }
    printDiagnostic("finalized Shader OK\n");
    return true;
}

bool shaderEffectGLSL::validate()
{
    if (!myProgram) return false;
    glValidateProgram(myProgram);
    GLint valid = GL_FALSE;
    glGetProgramiv(myProgram, GL_VALIDATE_STATUS, &valid);
    if (!valid) {
        char log[kLogLimit] = {};
        glGetProgramInfoLog(myProgram, kLogLimit, nullptr, log);
        std::fprintf(stderr, "Invalid shader program: '%s'\n", log);
    }
    return glGetError() == GL_NO_ERROR;
}

// Must come before the setters: glUniform calls take no program and write to the one in use.
void shaderEffectGLSL::bind() { glUseProgram(myProgram); }

void shaderEffectGLSL::unbind() { glUseProgram(0); }

// Locations exist only after a successful link, and a new link may move them. An attribute or
// uniform the shaders do not use gives -1 just like an absent one.
bool shaderEffectGLSL::getLocations()
{
    if (!myProgram) return false;
    myPosition = glGetAttribLocation(myProgram, "Position");
    myTexCoord = glGetAttribLocation(myProgram, "TexCoord");
    myModelView = glGetUniformLocation(myProgram, "gModelView");
    myProjection = glGetUniformLocation(myProgram, "gProjection");
    return myPosition != -1 && myTexCoord != -1 && myModelView != -1 && myProjection != -1;
}

// Taken as it stands, in GL's column order, unlike the projection.
void shaderEffectGLSL::setModelView(const float* matrix)
{
    if (myModelView != -1) glUniformMatrix4fv(myModelView, 1, GL_FALSE, matrix);
}

void shaderEffectGLSL::setProjection(const float* matrix)
{
    // GL_TRUE makes GL read the 16 values row by row. For a matrix in GL's own order that uploads
    // the transpose, and a row vector times the transpose equals the matrix times the column
    // vector.
    if (myProjection != -1) glUniformMatrix4fv(myProjection, 1, GL_TRUE, matrix);
}

// Starts from an empty list, so a repeated call replaces the old locations. Missing names are
// stored too, with -1, which uniformLocation returns for unlisted names as well.
void shaderEffectGLSL::locateUniforms(const char* const* names, int count, bool report)
{
    myUniforms.clear();
    for (int i = 0; i < count; ++i) {
        const GLint location = glGetUniformLocation(myProgram, names[i]);
        if (location == -1 && report) glslLog().printRed("Invalid param %s\n", names[i]);
        myUniforms.emplace_back(names[i], location);
    }
}

GLint shaderEffectGLSL::uniformLocation(std::string_view name) const
{
    // A plain search from the front, comparing strings, on each setter call; the tables are short.
    for (const auto& [uniform, location] : myUniforms)
        if (uniform == name) return location;
    return -1;
}

// Also sets samplers: a map such as decalMap takes the number of its texture unit, not the name of
// the texture.
void shaderEffectGLSL::setInt(std::string_view name, int value) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniform1i(at, value);
}

void shaderEffectGLSL::setFloat(std::string_view name, float value) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniform1f(at, value);
}

void shaderEffectGLSL::setVec3(std::string_view name, const float* value) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniform3fv(at, 1, value);
}

void shaderEffectGLSL::setVec4(std::string_view name, const float* value) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniform4fv(at, 1, value);
}

void shaderEffectGLSL::setVec4(std::string_view name, float x, float y, float z, float w) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniform4f(at, x, y, z, w);
}

// GL reads the nine values as the rows m0 m1 m2, m3 m4 m5 and m6 m7 m8. A row vector XYZ times
// that gives R = m0 X + m3 Y + m6 Z.
void shaderEffectGLSL::setMat3Transposed(std::string_view name, const float* value) const
{
    if (const GLint at = uniformLocation(name); at != -1) glUniformMatrix3fv(at, 1, GL_TRUE, value);
}

// The order is fixed: attach needs the program, link needs the attached shaders, and locations
// need the link. getLocations is virtual, so the effect's own version runs; its result is dropped.
// After a failure, the objects made so far wait for the destructor.
bool shaderEffectGLSL::build(const char* vertexFile, const char* fragmentFile)
{
    if (!createProgram()) return false;
    if (!loadShaders(vertexFile, fragmentFile)) return false;
    if (!link()) return false;
    // A uniform the program lacks only costs its value, never the effect.
    getLocations();
    return true;
}

// ---- the effects ------------------------------------------------------------------

bool cacheEffect::init() { return build("cache2024_2.0.vp", "cache2024_fragment_2.0.glsl"); }
// Passes on whether the attributes and matrices were found, and looks up its own uniforms without
// reporting the missing ones.
bool cacheEffect::getLocations()
{
    const bool base = shaderEffectGLSL::getLocations();
    locateUniforms(kCacheUniforms, int(std::size(kCacheUniforms)), false);
    return base;
}

bool rgbEffect::init() { return build("rgb2024_2.0.vp", "rgb2024_fragment_2.0.glsl"); }
// The base call fills in the attribute and matrix locations that drawing needs. Its result is
// ignored, so a missing one shows only as -1.
bool rgbEffect::getLocations()
{
    shaderEffectGLSL::getLocations();
    locateUniforms(kRGBUniforms, int(std::size(kRGBUniforms)), true);
    return true;
}

bool cmykEffect::init() { return build("cmyk2024_2.0.vp", "cmyk2024_fragment_2.0.glsl"); }
bool cmykEffect::getLocations()
{
    shaderEffectGLSL::getLocations();
    locateUniforms(kCMYKUniforms, int(std::size(kCMYKUniforms)), true);
    return true;
}

bool spotColorEffect::init() { return build("spotcolor2024_2.0.vp", "spotcolor2024_fragment_2.0.glsl"); }
// Names the program lacks are written to the GLSL log at each build, but the effect stays usable.
bool spotColorEffect::getLocations()
{
    shaderEffectGLSL::getLocations();
    locateUniforms(kSpotUniforms, int(std::size(kSpotUniforms)), true);
    return true;
}

bool onechannelEffect::init() { return build("onechannel2024_2.0.vp", "onechannel2024_fragment_2.0.glsl"); }
bool onechannelEffect::getLocations()
{
    shaderEffectGLSL::getLocations();
    locateUniforms(kOneChannelUniforms, int(std::size(kOneChannelUniforms)), true);
    return true;
}

bool compareEffect::init() { return build("compare2024_2.0.vp", "compare2024_fragment_2.0.glsl"); }
// Missing names are not reported here; their setters then do nothing.
bool compareEffect::getLocations()
{
    shaderEffectGLSL::getLocations();
    locateUniforms(kCompareUniforms, int(std::size(kCompareUniforms)), false);
    return true;
}

// ---- utilities ----------------------------------------------------------------------

void readMatrices(shaderEffect& effect)
{
    // Reads the fixed-function matrix stacks, which need a context that still has them. The effect
    // must be bound, as both setters write to the program in use.
    float modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    effect.setModelView(modelView);
    effect.setProjection(projection);
}

namespace {

// Units past the fixed-function ones take no enable (drivers may refuse it).
bool fixedFunctionUnit(int unit)
{
    // Asked once and kept for the life of the process, so the first call needs a current context.
    // If GL refuses the query, n stays 0 and no unit is enabled.
    static const GLint units = [] {
        GLint n = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
        return n;
    }();
    return unit < units;
}

} // namespace

// Leaves this unit active on return, so later texture calls act on it until another is chosen.
void bindRectangleTexture(int unit, GLuint texture, bool smooth)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    if (fixedFunctionUnit(unit)) glEnable(GL_TEXTURE_RECTANGLE_ARB);
    // The filter belongs to the texture, not to the unit: binding the same texture elsewhere with
    // another smooth value changes it here too.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

void bindTextureObject(int unit, TextureObject* texture, bool smooth)
{
    // Returns before switching units, so the unit keeps the texture it had.
    if (!texture) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    // Has to come before glTexParameteri, which changes whichever texture is bound to the target.
    texture->bind();
    if (fixedFunctionUnit(unit)) glEnable(texture->target);
    glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

void makeTranslationMatrix(float* m, float tx, float ty, float tz)
{
    // Indices 0, 5, 10 and 15 are the diagonal. The offsets go to the end of the first three rows;
    // in GL's column order they would be at 12, 13 and 14.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m[3] = tx;
    m[7] = ty;
    m[11] = tz;
}

tileQuadMesh::~tileQuadMesh()
{
    // The pointer is null until the extension loader has run, and without it there can be no
    // buffers to delete.
    if (!glDeleteBuffers) return;
    if (vertexBuffer != -1) {
        const GLuint name = GLuint(vertexBuffer);
        glDeleteBuffers(1, &name);
    }
    if (indexBuffer != -1) {
        const GLuint name = GLuint(indexBuffer);
        glDeleteBuffers(1, &name);
    }
}

// Needs the loader to have run. Call it once per mesh, because new names overwrite the old ones
// without deleting their buffers.
void tileQuadMesh::generateBuffers()
{
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    vertexBuffer = GLint(names[0]);
    indexBuffer = GLint(names[1]);
}

// Does nothing before generateBuffers. GL copies the data, so the caller may free its arrays
// afterwards. A quad of four vertices takes 4 x 5 x 4 = 80 bytes, and its four indices take 16.
void tileQuadMesh::upload(const float* vertices, int vertexCount, const std::uint32_t* indices, int count)
{
    if (vertexBuffer == -1 || indexBuffer == -1) return;
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(vertexBuffer));
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * 5 * sizeof(float), vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(indexBuffer));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count) * sizeof(std::uint32_t), indices, GL_STATIC_DRAW);
    // Unbound so that later calls that pass plain memory pointers are not read as offsets into
    // these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexCount = count;
}

void tileQuadMesh::draw() const
{
    // The two attribute locations have to be stored from outside, as no method of this class sets
    // them; while either is -1, nothing is drawn.
    if (vertexBuffer == -1 || indexBuffer == -1 || positionLocation < 0 || texCoordLocation < 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(vertexBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(indexBuffer));
    glEnableVertexAttribArray(GLuint(positionLocation));
    glEnableVertexAttribArray(GLuint(texCoordLocation));
    // The stride of 20 bytes is five floats. The position fills bytes 0 to 11, so s and t start at
    // 12. The pointers are offsets into the vertex buffer bound above, which must therefore be
    // bound first.
    glVertexAttribPointer(GLuint(positionLocation), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glVertexAttribPointer(GLuint(texCoordLocation), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    // Takes four indices a quad, read from the bound index buffer from its start. GL_QUADS exists
    // only in contexts that keep the older drawing modes.
    glDrawElements(GL_QUADS, indexCount, GL_UNSIGNED_INT, nullptr);
    glDisableVertexAttribArray(GLuint(positionLocation));
    glDisableVertexAttribArray(GLuint(texCoordLocation));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace orvane
