/*
 * Turns bitmaps into GL textures and program files into ARB or GLSL programs, and converts, packs
 * and resamples bitmaps in memory. create_texture_from derives the formats from sample size,
 * channel count and the extension string, then hands the pixels to GL or GLU under a temporary
 * unpack state. Extension lookups go through glDriverString, so an injected string steers the
 * format choice too. The loaders read a file into a string, submit it and keep the driver's
 * message in the program object. GL calls act on current bindings: bind the texture before an
 * upload, and attach the vertex shader before the fragment loader links.
 */
#include "tiles/GLHelperFuncs.h"

#include <GL/glu.h>
#include <Imath/half.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/Path.h"
#include "tiles/PixelAccess.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// Shader files longer than this are cut: the programs were never meant to
// be large, and a runaway file must not become a driver's problem.
constexpr std::size_t kShaderFileLimit = 50000;
// Caps both kinds of driver message: ARB error text is cut to this many characters, and GLSL logs
// are read into a buffer of this size, terminator included.
constexpr std::size_t kLogLimit = 1024;

// Guards both overrides below; they are read and replaced under this lock.
std::mutex theOverrideMutex;
// While unset, the driver's own answer is used.
std::optional<std::string> theExtensionsOverride;
std::optional<std::string> theRendererOverride;

// Reads at most the limit in one call and shrinks the string to the bytes that arrived. An empty
// file counts as success with empty text; false means the file could not be opened.
bool readShaderFile(const std::string& path, std::string& text)
{
    std::FILE* f = fileOpenUtf8(path.c_str(), "r");
    if (!f) return false;
    text.assign(kShaderFileLimit, '\0');
    const std::size_t n = std::fread(text.data(), 1, kShaderFileLimit, f);
    std::fclose(f);
    text.resize(n);
    return true;
}

// The 16-bit integer scale of the pixel accessors, one sample.
float scaledSample(const Bitmap& b, const std::uint8_t* pixel, int s)
{
    // 257 spreads 8 bits over the full 16-bit range: 255 * 257 = 65535, and 200 becomes 51400,
    // whose high byte is 200 again.
    if (b.bitsPerSample == 8) return float(pixel[s]) * 257.0f;
    if (b.bitsPerSample == 16) {
        std::uint16_t w;
        std::memcpy(&w, pixel + 2 * s, 2);
        // A half of 1.0 becomes 65535; values above 1 or below 0 keep going past the range, so the
        // caller has to clamp.
        if (b.isFloat) return float(imath_half_to_float(w)) * 65535.0f;
        return float(w);
    }
    float f;
    std::memcpy(&f, pixel + 4 * s, 4);
    return f;
}

// Needs at least one channel, since the index is channels - 1; counts above four use the RGBA
// entry.
GLenum halfInternal(int channels)
{
    static const GLenum formats[4] = {GL_LUMINANCE16F_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_RGB16F_ARB, GL_RGBA16F_ARB};
    return formats[std::min(channels, 4) - 1];
}

// Picks the 32-bit float format from what the extension string offers, or 0 when none of the three
// extensions is there. One to three channels prefer the NV formats, while four prefer the ATI one:
// a driver naming both gets GL_FLOAT_RGB32_NV for three channels and GL_RGBA32F_ARB for four. The
// string must not be null.
GLenum floatInternal(int channels, const char* extensions)
{
    const bool nv = std::strstr(extensions, "GL_NV_float_buffer") != nullptr;
    const bool ati = std::strstr(extensions, "GL_ATI_texture_float") != nullptr;
    const bool arb = std::strstr(extensions, "GL_ARB_texture_float") != nullptr;
    switch (std::min(channels, 4)) {
    case 1: return nv ? GL_FLOAT_R32_NV : (ati || arb) ? GL_LUMINANCE32F_ARB : 0;
    case 2: return nv ? GL_FLOAT_RG32_NV : (ati || arb) ? GL_LUMINANCE_ALPHA32F_ARB : 0;
    case 3: return nv ? GL_FLOAT_RGB32_NV : (ati || arb) ? GL_RGB32F_ARB : 0;
    default: return ati ? GL_RGBA32F_ARB : nv ? GL_FLOAT_RGBA32_NV : arb ? GL_RGBA32F_ARB : 0;
    }
}

// Restores the unpack state the upload changed.
struct UnpackState {
    GLint alignment = 4, rowLength = 0;
    UnpackState(int rowPixels)
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        // Alignment 1 stops GL from rounding rows up to a multiple of 4 bytes; a row of 101
        // one-byte pixels would otherwise be read as 104 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    }
    // Runs on every way out of the scope, so an early return in the upload cannot leave the caller
    // with a changed row length or alignment.
    ~UnpackState()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    }
};

} // namespace

GLenum textureBindingTarget(GLenum target)
{
    // The range test works because the six face enums are consecutive, from positive X to negative
    // Z. Texture parameters are set on the cube map as a whole, so a face target would be refused
    // there.
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) return GL_TEXTURE_CUBE_MAP;
    return target;
}

// ---- driver strings ------------------------------------------------------------

const char* glDriverString(GLenum name)
{
    {
        std::lock_guard lock(theOverrideMutex);
        if (name == GL_EXTENSIONS && theExtensionsOverride) return theExtensionsOverride->c_str();
        if (name == GL_RENDERER && theRendererOverride) return theRendererOverride->c_str();
    }
    // Reached when no override is set for this name, and for names other than the two that can be
    // overridden.
    return reinterpret_cast<const char*>(glGetString(name));
}

bool glHasExtension(const char* name)
{
    const char* extensions = glDriverString(GL_EXTENSIONS);
    // A null string (no context) or null name answers false. As a substring search, a name also
    // matches where it is the start of a longer one: GL_EXT_texture is found in GL_EXT_texture3D.
    return extensions && name && std::strstr(extensions, name) != nullptr;
}

void overrideGLDriverStrings(const char* extensions, const char* renderer)
{
    std::lock_guard lock(theOverrideMutex);
    // The text is copied, so the caller's buffers need not outlive the call. Both overrides are
    // replaced together: passing null for one clears it even when the other is being set.
    theExtensionsOverride = extensions ? std::optional<std::string>(extensions) : std::nullopt;
    theRendererOverride = renderer ? std::optional<std::string>(renderer) : std::nullopt;
}

// ---- texture objects -----------------------------------------------------------

namespace {
// One counter for the whole process, atomic because objects may be bound on different threads.
// Deleting a texture does not lower it.
std::atomic<std::uint64_t> theNamesMade{0};
}

// The name is made here and not in the constructor, so an object can be constructed before a
// context is current.
void TextureObject::bind()
{
    if (!texture) {
        glGenTextures(1, &texture);
        ++theNamesMade;
    }
    glBindTexture(target, texture);
}

std::uint64_t TextureObject::namesMade() { return theNamesMade.load(); }

// Zeroing the name makes a repeated call, such as the destructor's after an explicit del, skip GL,
// and lets a later bind make a new name. Width, height and channels keep their old values; bytes
// goes to 0 so the cache accounting no longer counts it.
void TextureObject::del()
{
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
    bytes = 0;
}

// Counts the base level without mipmaps. For 100 x 10 pixels of eight 16-bit channels: 1000 pixels
// * 2 texels * 4 samples * 2 bytes = 16000. Negative sides count as 0, and the 64-bit factors keep
// large bitmaps from overflowing int.
std::uint64_t textureBytesOf(const Bitmap& b)
{
    const std::uint64_t sampleBytes = std::uint64_t(b.bitsPerSample / 8);
    const int spp = b.samplesPerPixel;
    // Three channels are stored as four by the drivers; more than four go
    // up as RGBA texels, four channels a texel.
    const std::uint64_t texels = spp <= 4 ? 1 : std::uint64_t((spp + 3) / 4);
    const std::uint64_t perTexel = spp == 3 ? 4 : spp >= 4 ? 4 : std::uint64_t(spp);
    return std::uint64_t(std::max(b.width, 0)) * std::uint64_t(std::max(b.height, 0)) * texels * perTexel * sampleBytes;
}

// ---- program objects -----------------------------------------------------------

namespace glh {

void arb_program::bind()
{
    // A separate flag records whether the name exists; del resets it together with the name, so
    // bind after del generates a fresh one.
    if (!generated) {
        glGenProgramsARB(1, &program);
        generated = true;
    }
    glBindProgramARB(target, program);
}

void arb_program::del()
{
    // GLEW entry points are null until loaded or when the driver lacks them, so the pointer is
    // tested before a destructor may call through it.
    if (generated && glDeleteProgramsARB) glDeleteProgramsARB(1, &program);
    generated = false;
    program = 0;
}

void arb_program::setEnvParameter(GLuint n, float x, float y, float z, float w) const
{
    // Environment parameters belong to the target, not to this program: the value is seen by
    // whichever program is bound there, and this one need not be bound.
    glProgramEnvParameter4fARB(target, n, x, y, z, w);
}

void GPU_program::del()
{
    // Deleting the program also detaches its shaders, which attach_shader has already marked for
    // deletion, so they go with it.
    if (created && handle && glDeleteProgram) glDeleteProgram(handle);
    created = false;
    handle = 0;
}

} // namespace glh

// ---- upload --------------------------------------------------------------------

namespace GLHelperFuncs {

GLenum create_texture_from(const Bitmap& bitmap, GLenum target, std::uint8_t mipmap, int depth)
{
    // Reading the error clears it, so that the check after the upload reports this upload and not
    // something left from earlier calls.
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
        printDiagnostic("*** Warning: GLHelperFuncs::create_texture_from(); pre-existing GL error: %d; cleared\n",
                        int(pending));
    const int bits = bitmap.bitsPerSample;
    // The checks up to here and on the next line come before any texture call, so a refused bitmap
    // leaves the bound texture as it was.
    if (bits != 8 && bits != 16 && bits != 32) return GL_INVALID_VALUE;
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0 || bitmap.samplesPerPixel <= 0) return GL_INVALID_VALUE;
    // Rectangle textures have a single level, so a mipmap request for them becomes a plain upload.
    const bool mip = mipmap && target != GL_TEXTURE_RECTANGLE_ARB;

    const char* extensions = glDriverString(GL_EXTENSIONS);
    if (!extensions) return glGetError();

    const int channels = bitmap.samplesPerPixel;
    const bool half = bits == 16 && bitmap.isFloat;
    static const GLenum formats[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    // More than four channels also end up as GL_RGBA, which the folding branch below relies on.
    const GLenum format = formats[std::min(channels, 4) - 1];
    GLenum type = GL_UNSIGNED_BYTE;
    GLint internal = 0;
    if (bits == 8) {
        // GL accepts the plain component counts 1 and 2 as internal formats, meaning luminance and
        // luminance with alpha.
        static const GLint eight[4] = {1, 2, GL_RGB8, GL_RGBA8};
        internal = eight[std::min(channels, 4) - 1];
    } else if (bits == 16 && !half) {
        static const GLint sixteen[4] = {GL_LUMINANCE16, GL_LUMINANCE16_ALPHA16, GL_RGB16, GL_RGBA16};
        internal = sixteen[std::min(channels, 4) - 1];
        type = GL_UNSIGNED_SHORT;
    } else if (half) {
        // Without the extension the internal format stays 0 and the driver
        // reports the upload's error.
        if (std::strstr(extensions, "GL_ARB_half_float_pixel")) internal = GLint(halfInternal(channels));
        type = GL_HALF_FLOAT_ARB;
    } else {
        internal = GLint(floatInternal(channels, extensions));
        type = GL_FLOAT;
    }

    // Row stride in whole pixels, for GL_UNPACK_ROW_LENGTH. A one-byte gray bitmap 101 wide with
    // rows of 104 bytes gives 104, and GL then skips the 3 spare pixels.
    const int rowPixels = bitmap.bytesPerPixel ? int(bitmap.rowBytes / bitmap.bytesPerPixel) : bitmap.width;
    const int w = bitmap.width, h = bitmap.height;
    if (channels > 4) {
        // The pixels go to GL unchanged as RGBA texels: n texels a pixel,
        // side by side while the rows allow, then folded into more rows.
        if (channels % 4 != 0) return GL_INVALID_VALUE;
        const int n = channels / 4;
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        // With w no larger than the limit, largest / w is at least 1, so k = 1 is a valid start
        // for the search below.
        if (largest <= 0 || w > largest) return GL_INVALID_VALUE;
        int k = 1;
        while (k * 2 <= largest / w) k *= 2;
        // k is the largest power of two with w * k within the limit. For w = 3000 and a limit of
        // 8192, k is 2. Eight channels (n = 2) then fit side by side at 6000 x h; sixteen (n = 4)
        // fold into 6000 x 2h.
        int texWidth = w * n, texHeight = h;
        if (n > k) {
            // A texture taller than the largest size would upload nothing
            // yet report success; say that it cannot be done.
            if (n / k >= largest / std::max(h, 1) || std::int64_t(h) * (n / k) > largest) return GL_INVALID_VALUE;
            texWidth = w * k;
            texHeight = h * (n / k);
        }
        // Row length 0 makes GL take rows of texWidth texels back to back from the data. This
        // branch uploads level 0 alone, whatever mipmap asked for.
        UnpackState unpack(0);
        glTexImage2D(target, 0, internal, texWidth, texHeight, 0, GL_RGBA, type, bitmap.data);
        return glGetError();
    }

    // 0 tells GL to use the upload width, so the row length is given just for rows with spare
    // pixels at the end.
    UnpackState unpack(rowPixels == w ? 0 : rowPixels);
    // GLU's mipmap builders refuse half floats (GLU_INVALID_ENUM, nothing
    // uploaded, glGetError still 0), and resample floats through their own
    // conversions: those levels come from the driver instead.
    const bool driverMipmaps = mip && (half || bits == 32) && target != GL_TEXTURE_3D;
    if (driverMipmaps) {
        const GLenum bound = textureBindingTarget(target);
        // Must be on before the upload, since storing level 0 is what triggers the driver to build
        // the other levels. It goes on the binding target because a cube face takes no parameters.
        glTexParameteri(bound, GL_GENERATE_MIPMAP, GL_TRUE);
        if (target == GL_TEXTURE_1D)
            glTexImage1D(target, 0, internal, w, 0, format, type, bitmap.data);
        else
            glTexImage2D(target, 0, internal, w, h, 0, format, type, bitmap.data);
        // Read before the parameter is switched back, so the result covers the upload. Switching
        // it off keeps later changes to this texture from rebuilding the levels.
        const GLenum error = glGetError();
        glTexParameteri(bound, GL_GENERATE_MIPMAP, GL_FALSE);
        return error;
    }
    // Stays 0 unless a GLU builder runs; those return 0 on success.
    GLint built = 0;
    if (channels == 1) {
        if (mip)
            built = gluBuild2DMipmaps(target, internal, w, h, format, type, bitmap.data);
        else
            glTexImage2D(target, 0, internal, w, h, 0, format, type, bitmap.data);
    } else if (target == GL_TEXTURE_3D) {
        // The slices lie one below the other in the bitmap: 16 x 256 pixels with depth 16 become a
        // 16 x 16 x 16 texture. A depth of 0 or less counts as one slice. No mipmaps are built
        // here.
        const int slices = std::max(depth, 1);
        glTexImage3D(target, 0, internal, w, h / slices, slices, 0, format, type, bitmap.data);
    } else if (target == GL_TEXTURE_1D) {
        if (mip)
            built = gluBuild1DMipmaps(target, internal, w, format, type, bitmap.data);
        else
            glTexImage1D(target, 0, internal, w, 0, format, type, bitmap.data);
    } else if (mip) {
        built = gluBuild2DMipmaps(target, internal, w, h, format, type, bitmap.data);
    } else {
        glTexImage2D(target, 0, internal, w, h, 0, format, type, bitmap.data);
    }
    // A GL error takes precedence over the GLU code, which is returned when GL itself reports
    // nothing.
    const GLenum error = glGetError();
    // A GLU code (GLU_INVALID_ENUM ...) is an error too; gluErrorString names it.
    if (error == GL_NO_ERROR && built != 0) return GLenum(built);
    return error;
}

// ---- shader files ----------------------------------------------------------------

namespace {

// Submits the text to the program's target and judges the result by the error string and position.
// The program stays bound afterwards, whether it loaded or not.
bool loadArbProgram(glh::arb_program& program, const std::string& text)
{
    program.bind();
    glProgramStringARB(program.target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    const char* error = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // Drivers also leave GL_INVALID_OPERATION behind for a program they refuse.
    GLint position = -1;
    // The position is -1 when the program was accepted. A non-empty error string counts as failure
    // on its own, even with position -1.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const bool failed = (error && *error) || position != -1;
    // Drops the error a refused program leaves, so that the next upload does not report it as
    // pre-existing.
    glGetError();
    if (!failed) {
        program.errorText.clear();
        return true;
    }
    // The driver's string is copied at once, because a later program load replaces it. Without
    // one, the position is the message.
    program.errorText = error && *error ? error : "program refused at position " + std::to_string(position);
    if (program.errorText.size() > kLogLimit) program.errorText.resize(kLogLimit);
    return false;
}

} // namespace

// On failure the program object itself stays, so shaders attached earlier are kept. infoLog is
// written when a compile fails and is not cleared by a success.
bool attach_shader(glh::GPU_program& program, const char* text, int length, GLenum type)
{
    if (!program.created) {
        program.handle = glCreateProgram();
        program.created = program.handle != 0;
        if (!program.created) return false;
    }
    const GLuint shader = glCreateShader(type);
    if (!shader) return false;
    // The length is passed along, so the text needs no terminating zero.
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // GL writes at most 1023 characters and a terminator here; the zero fill leaves an empty
        // string should it write nothing.
        char log[kLogLimit] = {};
        glGetShaderInfoLog(shader, GLsizei(sizeof log), nullptr, log);
        program.infoLog = log;
        glDeleteShader(shader);
        return false;
    }
    glAttachShader(program.handle, shader);
    // It stays alive while attached.
    glDeleteShader(shader);
    return true;
}

// When both programs are given, the GLSL one wins and the ARB one is left alone. This attaches
// without linking; linking is up to load_fragment_shader.
bool load_vertex_shader(const std::string& basePath, glh::vertex_program* arb, glh::GPU_program* glsl)
{
    printDiagnostic("loading VERTEX SHADER:%s\n", basePath.c_str());
    const std::string path = basePath + (glsl ? "_vertex.glsl" : ".vp");
    std::string text;
    if (!readShaderFile(path, text)) return false;
    if (glsl) return attach_shader(*glsl, text.data(), int(text.size()), GL_VERTEX_SHADER);
    if (!arb) return false;
    return loadArbProgram(*arb, text);
}

// The GLSL program takes precedence here too. A false result can mean an unreadable file, a failed
// compile or a failed link; the last two leave their log in infoLog.
bool load_fragment_shader(const std::string& basePath, glh::fragment_program* arb, glh::GPU_program* glsl)
{
    printDiagnostic("loading FRAGMENT SHADER:%s\n", basePath.c_str());
    std::string path;
    if (glsl) {
        path = basePath + "_fragment.glsl";
        printDiagnostic("shader filename: %s; %d\n", path.c_str(), 0);
    } else if (arb) {
        path = basePath + (arb->fpExtension ? ".fp" : ".atifs");
    } else {
        return false;
    }
    printDiagnostic("then trying shader filename: %s\n", path.c_str());
    std::string text;
    if (!readShaderFile(path, text)) {
        printDiagnostic("FAILED loading shader filename: %s\n", path.c_str());
        return false;
    }
    if (!glsl) return loadArbProgram(*arb, text);
    if (!attach_shader(*glsl, text.data(), int(text.size()), GL_FRAGMENT_SHADER)) return false;
    // Links whatever is attached by now, so a vertex shader has to be attached earlier to take
    // part; with none, the program is linked from the fragment shader alone.
    glLinkProgram(glsl->handle);
    GLint linked = GL_FALSE;
    glGetProgramiv(glsl->handle, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[kLogLimit] = {};
        glGetProgramInfoLog(glsl->handle, GLsizei(sizeof log), nullptr, log);
        glsl->infoLog = log;
        return false;
    }
    return true;
}

bool load_vertex_shader(glh::vertex_program& program, const std::string& basePath)
{
    printDiagnostic("loading VERTEX SHADER:%s\n", basePath.c_str());
    std::string text;
    if (!readShaderFile(basePath + "_vertex.glsl", text)) return false;
    return loadArbProgram(program, text);
}

bool load_fragment_shader(glh::fragment_program& program, const std::string& basePath)
{
    // Forces the ".fp" name whatever the flag held before, and leaves it set.
    program.fpExtension = true;
    return load_fragment_shader(basePath, &program, nullptr);
}

bool load_fragment_shader(glh::GPU_program& program, const std::string& basePath)
{
    return load_fragment_shader(basePath, nullptr, &program);
}

} // namespace GLHelperFuncs

// ---- bitmap conversions --------------------------------------------------------

std::unique_ptr<Bitmap> toHalfFloatBitmap(std::unique_ptr<Bitmap> bitmap)
{
    // Null passes straight through, so conversions can be chained without a test between them.
    if (!bitmap) return nullptr;
    const Bitmap& b = *bitmap;
    auto result = std::make_unique<Bitmap>(b.width, b.height, b.samplesPerPixel, 16);
    result->isFloat = true;
    result->colorModel = b.colorModel;
    result->channels = b.channels;
    // Integers are scaled to 0..1, so 255 in 8 bits and 65535 in 16 bits both become 1.0.
    // Floating-point sources keep their values and are not clamped.
    const float scale = b.bitsPerSample == 8 ? 1.0f / 255.0f : b.bitsPerSample == 16 && !b.isFloat ? 1.0f / 65535.0f : 1.0f;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* from = b.pixel(0, y);
        std::uint8_t* to = result->pixel(0, y);
        for (int i = 0; i < b.width * b.samplesPerPixel; ++i) {
            float v;
            if (b.bitsPerSample == 8) {
                v = float(from[i]) * scale;
            } else if (b.bitsPerSample == 16) {
                std::uint16_t w;
                std::memcpy(&w, from + 2 * i, 2);
                v = b.isFloat ? float(imath_half_to_float(w)) : float(w) * scale;
            } else {
                std::memcpy(&v, from + 4 * i, 4);
            }
            // Finite values too large for a half, from 65520 up, become infinity. The bits are
            // stored with memcpy because the row is addressed as bytes.
            const std::uint16_t h = Imath::half(v).bits();
            std::memcpy(to + 2 * i, &h, 2);
        }
    }
    return result;
}

std::unique_ptr<Bitmap> halfFloatToUShortBitmap(std::unique_ptr<Bitmap> bitmap)
{
    if (!bitmap) return nullptr;
    Bitmap& b = *bitmap;
    // A half and a 16-bit integer have the same size, so each sample can be overwritten where it
    // lies and the same bitmap is handed back.
    if (b.bitsPerSample == 16 && b.isFloat) {
        for (int y = 0; y < b.height; ++y) {
            std::uint8_t* row = b.pixel(0, y);
            for (int i = 0; i < b.width * b.samplesPerPixel; ++i) {
                std::uint16_t h;
                std::memcpy(&h, row + 2 * i, 2);
                const float f = imath_half_to_float(h);
                // Values outside 0..1 (or NaN) saturate instead of wrapping.
                const float scaled = std::clamp(f * 65535.0f + 0.5f, 0.0f, 65535.0f);
                // std::clamp passes NaN through, and converting NaN to an integer is undefined,
                // hence the separate test that stores 0. For normal values the added 0.5 rounds:
                // 0.5 gives 32768, while 1.0 gives 65535.5 and is clamped to 65535.
                const auto w = std::uint16_t(std::isnan(f) ? 0.0f : scaled);
                std::memcpy(row + 2 * i, &w, 2);
            }
        }
        // Changed after the loops, once the samples really are integers; readers pick their
        // decoding by this flag.
        b.isFloat = false;
        return bitmap;
    }
    auto result = std::make_unique<Bitmap>(b.width, b.height, b.samplesPerPixel, 16);
    result->copyFrom(b);
    result->isFloat = false;
    result->colorModel = b.colorModel;
    result->channels = b.channels;
    return result;
}

Bitmap* packChannelsToRGBA(const Bitmap& source, Bitmap& destination)
{
    // A positive channel count can narrow what is packed, but it never reaches past the samples a
    // pixel has.
    const int c = source.channels > 0 ? std::min(source.channels, source.samplesPerPixel) : source.samplesPerPixel;
    if (c < 5) return nullptr;
    // Rounded up: six channels make two groups, the second holding channels 4 and 5 and two zero
    // lanes.
    const int groups = (c + 3) / 4;
    // The caller allocates the destination, and the returned pointer is that same bitmap, so no
    // ownership passes.
    if (destination.samplesPerPixel != 4 || destination.width != source.width ||
        destination.height != source.height * groups || !destination.data || !source.data)
        return nullptr;
    const int bits = destination.bitsPerSample;
    for (int g = 0; g < groups; ++g)
        for (int y = 0; y < source.height; ++y) {
            const std::uint8_t* from = source.pixel(0, y);
            std::uint8_t* to = destination.pixel(0, g * source.height + y);
            for (int x = 0; x < source.width; ++x) {
                const std::uint8_t* p = from + std::size_t(x) * source.bytesPerPixel;
                for (int k = 0; k < 4; ++k) {
                    const int s = 4 * g + k;
                    // Lanes past the last channel are empty ink.
                    const float v = s < c ? scaledSample(source, p, s) : 0.0f;
                    const long r = std::lround(std::clamp(v, 0.0f, 65535.0f));
                    if (bits == 8) {
                        // Taking the high byte undoes the factor 257 exactly, so 8-bit sources
                        // reach an 8-bit destination unchanged.
                        to[4 * x + k] = std::uint8_t(r >> 8);
                    } else if (bits == 16) {
                        const auto w = std::uint16_t(r);
                        std::memcpy(to + 2 * (4 * x + k), &w, 2);
                    } else {
                        const float f = float(r) / 65535.0f;
                        std::memcpy(to + 4 * (4 * x + k), &f, 4);
                    }
                }
            }
        }
    // Records the real channel count, which four samples per pixel and the padded height no longer
    // tell.
    destination.channels = c;
    return &destination;
}

// Null also comes back for an empty bitmap or arguments out of range, not just when the source
// already fits. The source is left untouched.
std::unique_ptr<Bitmap> resizeToPowerOfTwo(const Bitmap& bitmap, int bits, int channels, int firstChannel, bool invert)
{
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0) return nullptr;
    if (bits == -1) bits = bitmap.bitsPerSample;
    if (channels == -1) channels = bitmap.samplesPerPixel;
    if (bits != 8 && bits != 16 && bits != 32) return nullptr;
    if (channels < 1 || channels > 32 || firstChannel < 0 || firstChannel >= bitmap.samplesPerPixel) return nullptr;
    // Doubles while the doubled side still fits: 1000 ends at 512 and 1024 stays 1024. Starting at
    // 64 means smaller sides are enlarged.
    int newW = 64, newH = 64;
    while (newW <= bitmap.width / 2) newW *= 2;
    while (newH <= bitmap.height / 2) newH *= 2;
    if (newW == bitmap.width && newH == bitmap.height && channels == bitmap.samplesPerPixel &&
        bits == bitmap.bitsPerSample && firstChannel == 0)
        return nullptr;

    auto result = std::make_unique<Bitmap>(newW, newH, channels, bits);
    result->colorModel = bitmap.colorModel;
    if (newW == bitmap.width && newH == bitmap.height && bits == 8 && bitmap.bitsPerSample == 8) {
        // Stops at the source's last sample: asking for 4 channels from channel 2 of a 4-sample
        // bitmap copies 2.
        const int n = std::min(channels, bitmap.samplesPerPixel - firstChannel);
        for (int y = 0; y < newH; ++y)
            for (int x = 0; x < newW; ++x) {
                const std::uint8_t* from = bitmap.pixel(x, y) + firstChannel;
                std::uint8_t* to = result->pixel(x, y);
                for (int k = 0; k < n; ++k) to[k] = invert ? std::uint8_t(255 - from[k]) : from[k];
            }
        return result;
    }
    // The white value that inversion subtracts from, on the scale the accessor delivers: 1.0 for
    // 32-bit sources, 65535 for the others.
    const float maxValue = bitmap.bitsPerSample == 32 ? 1.0f : 65535.0f;
    // The bilinear accessor moves four channels at a time.
    for (int group = 0; group * 4 < channels; ++group) {
        const int from = firstChannel + 4 * group;
        if (from >= bitmap.samplesPerPixel) break;
        // The last group may be short: six channels go as 4 and then 2. It is bounded by what was
        // asked for and by what the source has left.
        const int n = std::min({4, channels - 4 * group, bitmap.samplesPerPixel - from});
        PixelAccessBilinear source(bitmap, from);
        source.setChannelCount(n);
        PixelAccessNearestNeighbor target(*result, 4 * group);
        target.setChannelCount(n);
        float v[4];
        for (int j = 0; j < newH; ++j)
            for (int i = 0; i < newW; ++i) {
                source.sample(float(i) * float(bitmap.width) / float(newW) + 0.5f,
                              float(j) * float(bitmap.height) / float(newH) + 0.5f, v);
                if (invert)
                    for (int k = 0; k < n; ++k) v[k] = maxValue - v[k];
                target.setPixelFloat(i, j, v);
            }
    }
    return result;
}

// ---- quads ---------------------------------------------------------------------

namespace {

// One textured quad from (left, bottom) to (right, top), texture
// coordinates (0, 0) at the first corner, normal (0, 0, 1).
void drawQuad(float left, float bottom, float right, float top)
{
    // Each row is x, y, s, t. With left < right and bottom < top the corners run
    // counter-clockwise, which is GL's default front face.
    const float corners[4][4] = {{left, bottom, 0, 0}, {right, bottom, 1, 0}, {right, top, 1, 1}, {left, top, 0, 1}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        // Normal and texture coordinate have to precede glVertex3f, which takes the current values
        // along with the position.
        glNormal3f(0, 0, 1);
        glTexCoord2f(c[2], c[3]);
        glVertex3f(c[0], c[1], 0);
    }
    glEnd();
}

} // namespace

void drawTexturedQuad(float x0, float y0, float x1, float y1, float width, float height)
{
    if (width == 0.0f || height == 0.0f) return;
    // Maps pixels to -1..1 and turns y upward. In an 800 x 600 view, x = 200 gives -0.5 and y =
    // 150 gives 2 * 450 / 600 - 1 = 0.5. The current matrices must leave these coordinates as they
    // are for the quad to land on those pixels.
    const float X0 = 2.0f * x0 / width - 1.0f, X1 = 2.0f * x1 / width - 1.0f;
    const float Y0 = 2.0f * (height - y0) / height - 1.0f, Y1 = 2.0f * (height - y1) / height - 1.0f;
    // y1 is the lower edge in window terms, so its converted value is passed as the bottom.
    drawQuad(X0, Y1, X1, Y0);
}

void drawFullScreenQuad() { drawQuad(-1, -1, 1, 1); }

void drawEnvironmentCube()
{
    // Five vertical edges, top corner then bottom corner. The fifth repeats the first to close the
    // strip, giving the four side faces.
    static const GLint sides[10][3] = {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, -1}, {1, 1, 1},
                                       {1, -1, 1},  {-1, 1, 1},   {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}};
    // The first four corners are the top face (y = 1), the last four the bottom face (y = -1).
    static const GLint caps[8][3] = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1},   {-1, 1, 1},
                                     {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};
    glBegin(GL_QUAD_STRIP);
    for (const auto& v : sides) {
        glTexCoord3iv(v);
        glVertex3iv(v);
    }
    glEnd();
    glBegin(GL_QUADS);
    for (const auto& v : caps) {
        glTexCoord3iv(v);
        glVertex3iv(v);
    }
    glEnd();
}

} // namespace orvane
