#pragma once

// OpenGL helpers of the tile renderers (and of the 3D view and the UI
// toolkit's images): bitmaps to textures in the internal format their
// samples call for, half-float conversions, power-of-two resampling, the
// helper quads, ARB and GLSL program files, and the texture and program
// objects that hold GL names.
//
// Threads: everything here works on the GL context current on the calling
// thread and belongs to it; the objects delete their names on that thread.
// The texture functions upload into the texture the caller bound.

// GLEW must come before any other GL header.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tiles/Bitmap.h"

namespace orvane {

// ---- driver strings ------------------------------------------------------------

/// glGetString, through the test seam below: GL_EXTENSIONS and GL_RENDERER
/// answer the injected text while one is set. Null without a context.
const char* glDriverString(GLenum name);
/// Whether the extension string holds the name (a substring, as the
/// renderers have always searched it).
bool glHasExtension(const char* name);
/// Lets tests reach the paths of drivers this machine lacks: a non-null text
/// stands in for the driver's GL_EXTENSIONS (or GL_RENDERER) answer; null
/// gives the driver's own back.
void overrideGLDriverStrings(const char* extensions, const char* renderer);

// ---- texture objects (the glh kit's) ---------------------------------------

/// A texture name with its target and what it holds. The name is made on the
/// first bind and deleted with the object; the GL thread owns it.
struct TextureObject {
    explicit TextureObject(GLenum target) : target(target) {}
    ~TextureObject() { del(); }
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    /// Makes the name when there is none and binds it to the target.
    void bind();
    void del();
    /// Texture names the objects of this thread's context have made so far.
    static std::uint64_t namesMade();

    GLuint texture = 0;
    GLenum target;
    int width = 0;
    int height = 0;
    int channels = 0;
    /// Bytes of texture memory it holds, as uploaded (cache accounting).
    std::uint64_t bytes = 0;
};

struct tex_object_2D : TextureObject {
    tex_object_2D() : TextureObject(GL_TEXTURE_2D) {}
};
struct tex_object_rectangle : TextureObject {
    tex_object_rectangle() : TextureObject(GL_TEXTURE_RECTANGLE_ARB) {}
};
struct tex_object_cube_map : TextureObject {
    tex_object_cube_map() : TextureObject(GL_TEXTURE_CUBE_MAP) {}
};
struct tex_object_1D : TextureObject {
    tex_object_1D() : TextureObject(GL_TEXTURE_1D) {}
};

/// The target a texture is bound to for an upload target: GL_TEXTURE_CUBE_MAP
/// for its faces, the target itself otherwise.
GLenum textureBindingTarget(GLenum target);

/// Bytes of texture memory a bitmap takes once uploaded: more than four
/// channels pack into RGBA texels, three channels count as four.
std::uint64_t textureBytesOf(const Bitmap& bitmap);

// ---- program objects (the glh kit's) ---------------------------------------

namespace glh {

/// An ARB vertex or fragment program: its name is generated on first load.
class arb_program {
public:
    explicit arb_program(GLenum target) : target(target) {}
    ~arb_program() { del(); }
    arb_program(const arb_program&) = delete;
    arb_program& operator=(const arb_program&) = delete;

    void bind();
    void enable() { glEnable(target); }
    void disable() { glDisable(target); }
    void del();
    /// Sets program environment parameter n of the target.
    void setEnvParameter(GLuint n, float x, float y, float z, float w) const;

    GLenum target;
    GLuint program = 0;
    bool generated = false;
    std::string errorText; ///< the driver's error string of the last failed load
};

class vertex_program : public arb_program {
public:
    vertex_program() : arb_program(GL_VERTEX_PROGRAM_ARB) {}
};

class fragment_program : public arb_program {
public:
    fragment_program() : arb_program(GL_FRAGMENT_PROGRAM_ARB) {}
    bool fpExtension = true; ///< the file is ".fp" (set) or ".atifs"
};

/// A GLSL program object made of shader files.
class GPU_program {
public:
    GPU_program() = default;
    ~GPU_program() { del(); }
    GPU_program(const GPU_program&) = delete;
    GPU_program& operator=(const GPU_program&) = delete;

    void use() const { glUseProgram(handle); }
    static void unuse() { glUseProgram(0); }
    void del();
    GLint uniformLocation(const char* name) const { return handle ? glGetUniformLocation(handle, name) : -1; }

    GLuint handle = 0;
    bool created = false;
    std::string infoLog; ///< the last compile or link log (at most 1024 characters)
};

} // namespace glh

// ---- texture upload and bitmap conversions ---------------------------------

namespace GLHelperFuncs {

/// Uploads the bitmap into the texture bound to `target`, in the internal
/// format its channels and sample type call for. `mipmap` builds mipmaps
/// (never on rectangle textures); `depth` is the slice count of 3-D targets.
/// 0 on success, else an OpenGL error code: GL_INVALID_VALUE for samples of
/// other than 8, 16 or 32 bits, or a bitmap of more channels than the
/// largest texture can hold.
GLenum create_texture_from(const Bitmap& bitmap, GLenum target, std::uint8_t mipmap, int depth = 16);

/// Shader files. A GLSL program gets its vertex shader first (compiled and
/// attached from base + "_vertex.glsl"), then its fragment shader (base +
/// "_fragment.glsl", which links it). Without one the ARB program loads from
/// base + ".vp", or base + ".fp" (".atifs"). At most 50000 bytes are read.
bool load_vertex_shader(const std::string& basePath, glh::vertex_program* arb, glh::GPU_program* glsl);
bool load_fragment_shader(const std::string& basePath, glh::fragment_program* arb, glh::GPU_program* glsl);
/// The tile renderer's fallback programs, which keep their ARB vertex
/// programs in base + "_vertex.glsl": that ARB program; a fragment program
/// from base + ".fp"; a fragment-only GLSL program from base +
/// "_fragment.glsl", linked, its link log kept as the error text.
bool load_vertex_shader(glh::vertex_program& program, const std::string& basePath);
bool load_fragment_shader(glh::fragment_program& program, const std::string& basePath);
bool load_fragment_shader(glh::GPU_program& program, const std::string& basePath);
/// Compiles one shader from text and attaches it (the program object is
/// made on first use); the log goes to the program's infoLog on failure.
bool attach_shader(glh::GPU_program& program, const char* text, int length, GLenum type);

// ---- cube maps and texture files (GLCubeMaps.cpp) ----
// Each uploads into the texture the caller bound; messages go to standard
// error. Image files are TIFFs, read whole.

/// The six faces of a vertical cross (3 x 4 faces) into the bound cube map:
/// a plain cross once; otherwise, with index -1, the nested crosses of a
/// mipmap chain level by level (8-bit), or with index i >= 0 cross i alone
/// (side by side, or nested and halving). -Z is turned by 180 degrees.
/// False when a face did not go up.
bool init_cubemap_from_cross_image(const Bitmap& cross, std::uint8_t mipmap, int crossIndex);
/// A latitude-longitude panorama resampled into six faces of the smallest
/// power of two above height / 4 (at least 16). False when a face did not go up.
bool init_cubemap_from_latlong_image(const Bitmap& panorama, std::uint8_t mipmap);
/// The image at path as a panorama (width 2h or 2h + 1) or a cross, else the
/// six files path + "_posx.tiff" ... "_negz.tiff"; then the cube map's
/// filters and clamping. False when the image or a face could not be had.
bool load_cubemap_faces(const std::string& path, std::uint8_t mipmap, int crossIndex);
/// The bitmap into the bound 2-D texture, linear filters, clamped.
bool load_intensitymap(const Bitmap& bitmap, std::uint8_t mipmap);
/// A one-channel image becomes a normal map, a three-channel one a texture;
/// repeating, linear (mipmapped) filters.
bool load_texmap_from_image(const std::string& path, std::uint8_t mipmap);
/// Any image of up to four channels, widened to four, on the target (half
/// floats on targets other than 2-D); the filters are set, the wrap is not.
bool load_texmap(const std::string& path, std::uint8_t mipmap, GLenum target);
/// A normal map (RGB16) from an 8-bit one-channel height map into the bound
/// 2-D texture; maps narrower or lower than 3 pixels stay flat.
void create_normalmap_texture(const Bitmap& heightMap, std::uint8_t mipmap);

} // namespace GLHelperFuncs

/// A new bitmap of the same size and channels holding half floats (16 bits,
/// isFloat set, kind tag copied). The given one is consumed.
std::unique_ptr<Bitmap> toHalfFloatBitmap(std::unique_ptr<Bitmap> bitmap);
/// A half-float bitmap becomes 16-bit integers (value x 65535) in place; any
/// other is copied with conversion into a new 16-bit bitmap.
std::unique_ptr<Bitmap> halfFloatToUShortBitmap(std::unique_ptr<Bitmap> bitmap);
/// The channels of a bitmap of five or more packed four at a time into a
/// 4-sample bitmap as wide and (channels + 3) / 4 times as high: channels
/// 4i..4i+3 of pixel (x, y) go to pixel (x, i x height + y). Null when the
/// destination does not have that shape (or the source fewer than five).
Bitmap* packChannelsToRGBA(const Bitmap& source, Bitmap& destination);
/// A resampled copy with power-of-two sides of at least 64 (the largest
/// power of two not above each side); bits and channels -1 keep the
/// source's. Null when nothing would change.
std::unique_ptr<Bitmap> resizeToPowerOfTwo(const Bitmap& bitmap, int bits = -1, int channels = -1,
                                           int firstChannel = 0, bool invert = false);

/// One textured quad in window pixels (y down) of a width x height view,
/// texture coordinates (0, 0) at (x0, y1); nothing for an empty view.
void drawTexturedQuad(float x0, float y0, float x1, float y1, float width, float height);
/// One textured quad over -1..1 with texture coordinates 0..1.
void drawFullScreenQuad();
/// The cube of corners +-1 with 3-D texture coordinates equal to the
/// positions: the background of an environment cube map.
void drawEnvironmentCube();

} // namespace orvane
