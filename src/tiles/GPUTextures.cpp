// The GPU renderer's lookup textures (display, device-to-XYZ, spectral,
// weights, spots, curves, modulation), its input textures, the offscreen
// renders through a framebuffer object and the entry of tiles coloured
// elsewhere.

// GLEW (through the renderer) must come before GLU.
#include "tiles/TileRenderer_GPU.h"

#include <GL/glu.h>
#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// The cast only changes the pointer type: gluErrorString returns a static string of unsigned
// bytes, so nothing here is freed.
const char* errorText(GLenum error) { return reinterpret_cast<const char*>(gluErrorString(error)); }

// Binds, uploads and sets the filters; the GL error of the upload.
GLenum upload(TextureObject& texture, const Bitmap& bitmap, GLint minFilter, GLint magFilter)
{
    // The bind has to come first, because the glTexParameteri calls below act on whatever texture
    // is bound to the target.
    texture.bind();
    const GLenum error = GLHelperFuncs::create_texture_from(bitmap, texture.target, 0, 16);
    // On failure the size, channel and byte fields keep their former values, so an evicted texture
    // handed back to its cache still carries the byte count it had.
    if (error != GL_NO_ERROR) return error;
    texture.width = bitmap.width;
    texture.height = bitmap.height;
    // A channel count of 0 means unset, and the samples per pixel stand in. The two differ for
    // packed inputs, where for example six channels lie in four-sample pixels.
    texture.channels = bitmap.channels > 0 ? bitmap.channels : bitmap.samplesPerPixel;
    texture.bytes = textureBytesOf(bitmap);
    glTexParameteri(texture.target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(texture.target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(texture.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(texture.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return GL_NO_ERROR;
}

// Reads sample s of the pixel starting at p as a float. Integers are normalised, so 255 in 8 bits
// and 65535 in 16 bits both give 1.0, while halves and floats keep their own value. Any depth
// other than 8 or 16 is read as a 32-bit float. The memcpy calls avoid reading through a
// misaligned pointer.
float floatSample(const Bitmap& b, const std::uint8_t* p, int s)
{
    if (b.bitsPerSample == 8) return float(p[s]) / 255.0f;
    if (b.bitsPerSample == 16) {
        std::uint16_t w;
        std::memcpy(&w, p + 2 * s, 2);
        return b.isFloat ? float(imath_half_to_float(w)) : float(w) / 65535.0f;
    }
    float f;
    std::memcpy(&f, p + 4 * s, 4);
    return f;
}

// 16-bit integers of v x scale; values past 16 bits (or NaN) saturate
// instead of wrapping.
std::unique_ptr<Bitmap> toWords(const Bitmap& source, float scale)
{
    auto out = std::make_unique<Bitmap>(source.width, source.height, source.samplesPerPixel, 16);
    out->colorModel = source.colorModel;
    out->channels = source.channels;
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* from = source.pixel(0, y);
        std::uint8_t* to = out->pixel(0, y);
        for (int x = 0; x < source.width; ++x)
            for (int s = 0; s < source.samplesPerPixel; ++s) {
                // Adding 0.5 makes the later truncation round to nearest: 0.5 at scale 65535 gives
                // 32767.5, then 32768. Scale 32767 leaves headroom above 1.0, as 1.0 is stored as
                // 32767 and 2.0 as 65534.
                const float v = floatSample(source, from + std::size_t(x) * source.bytesPerPixel, s) * scale + 0.5f;
                // NaN is turned into 0 before the clamp, which would pass it through unchanged;
                // converting NaN to an integer is undefined.
                const auto w = std::uint16_t(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 65535.0f));
                std::memcpy(to + 2 * (std::size_t(x) * out->samplesPerPixel + s), &w, 2);
            }
    }
    return out;
}

// The conversion takes over the bitmap it is given, so it gets a copy and the source, which may
// belong to a pool, stays intact.
std::unique_ptr<Bitmap> toHalves(const Bitmap& source) { return toHalfFloatBitmap(std::make_unique<Bitmap>(source)); }

std::unique_ptr<Bitmap> toRGBA8(const Bitmap& source)
{
    auto out = std::make_unique<Bitmap>(source.width, source.height, 4, 8);
    // Any sample that convertFrom leaves unwritten, such as the alpha of a three-sample source,
    // then reads as 255, which is opaque.
    std::memset(out->data, 0xFF, out->byteCount);
    out->convertFrom(source, 0);
    out->colorModel = source.colorModel;
    return out;
}

// Refuses an empty image or one with more than four channels and then leaves out untouched.
bool bitmapFromImage(const FloatImage& image, Bitmap& out)
{
    if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4) return false;
    out.init(image.width, image.height, image.channels, 32);
    // Copies the whole vector in one go, so the image must hold exactly width x height x channels
    // floats with no padding between rows.
    std::memcpy(out.data, image.samples.data(), image.samples.size() * sizeof(float));
    return true;
}

} // namespace

// ---- lookup textures ----------------------------------------------------------------

bool TileRenderer_GPU::createRGB2RGBTexture()
{
    // False means there is no display table. An upload error is logged and the result is still
    // true, unlike in createCMYK2XYZTexture.
    Bitmap* lut = getDisplayLUT();
    if (!lut) return false;
    std::unique_ptr<Bitmap> converted;
    if (lut->bitsPerSample != 8) converted = toRGBA8(*lut);
    const Bitmap& source = converted ? *converted : *lut;
    displayTexture = std::make_unique<tex_object_2D>();
    // GL_NEAREST makes a lookup return a stored entry as it is, with no blending of neighbours by
    // the hardware.
    if (const GLenum error = upload(*displayTexture, source, GL_NEAREST, GL_NEAREST); error != GL_NO_ERROR)
        printDiagnostic("*** RGB2RGB texture creation: Problem creating texture: %s\n", errorText(error));
    return true;
}

bool TileRenderer_GPU::createCMYK2XYZTexture()
{
    // The bitmap must already be in the pool under the current key, which is why loadProfileMaps
    // runs the base class load before calling this.
    const Bitmap* map = XYZ_BitmapPool().find(profileMapKey());
    if (!map) return false;
    // A texture already stored under the key is kept, so loading the same profile again uploads
    // nothing.
    if (xyzTextures.find(profileMapKey())) return true;
    std::unique_ptr<Bitmap> converted;
    // A texture depth of 10 selects half floats here. A 16-bit map therefore differs from it and
    // goes through toHalves, while at depth 16 the same map is uploaded unconverted.
    if (map->bitsPerSample != textureBitDepth()) {
        converted = textureBitDepth() == 10 ? toHalves(*map)
                                           : halfFloatToUShortBitmap(std::make_unique<Bitmap>(*map));
    }
    auto texture = std::make_unique<tex_object_rectangle>();
    if (const GLenum error = upload(*texture, converted ? *converted : *map, GL_LINEAR, GL_LINEAR);
        error != GL_NO_ERROR) {
        printDiagnostic("*** CMYK -> XYZ texture creation: Problem creating texture: %s\n", errorText(error));
        return false;
    }
    // Stored only after a good upload, so the early return above cannot find a texture whose
    // creation failed.
    xyzTextures.insert(texture, profileMapKey());
    return true;
}

bool TileRenderer_GPU::loadProfileMaps(const std::string& profilePath, int intent, const std::string& id,
                                       bool noSpectral, const std::string& secondProfilePath)
{
    // Comes first because the steps below look up profileMapKey() in the pools and read
    // spectralConversion.
    if (!TileRenderer::loadProfileMaps(profilePath, intent, id, noSpectral, secondProfilePath)) return false;
    if (!createCMYK2XYZTexture()) return false;
    const Bitmap* planes = CMYK2Spectral_BitmapPool().find(profileMapKey());
    // Missing spectral planes are no error: the step is skipped and the load can still succeed
    // with the XYZ texture alone.
    if (planes && !spectralTextures.find(profileMapKey())) {
        // Without half floats the planes become 16-bit integers in which 1.0 is 65535; values
        // above 1.0 are cut off there.
        std::unique_ptr<Bitmap> converted = noHalfFloat ? toWords(*planes, 65535.0f) : toHalves(*planes);
        auto texture = std::make_unique<tex_object_rectangle>();
        // Kind 6 is sampled without interpolation, the other kinds with the hardware's linear
        // filter.
        const GLint filter = mapKind == 6 ? GL_NEAREST : GL_LINEAR;
        if (const GLenum error = upload(*texture, *converted, filter, filter); error != GL_NO_ERROR) {
            printDiagnostic("*** CMYK -> Spectral texture creation: Problem creating texture: %s\n", errorText(error));
            return false;
        }
        spectralTextures.insert(texture, profileMapKey());
    }
    if (spectralConversion && spectralConversion->weightImage) {
        Bitmap weights;
        // The weights are uploaded as 32-bit floats. An image that bitmapFromImage refuses leaves
        // the weights texture as it was, and the load goes on.
        if (bitmapFromImage(*spectralConversion->weightImage, weights)) {
            // The same weights again go into the texture already made.
            if (!spectralWeightsTexture) spectralWeightsTexture = std::make_unique<tex_object_rectangle>();
            if (const GLenum error = upload(*spectralWeightsTexture, weights, GL_NEAREST, GL_NEAREST);
                error != GL_NO_ERROR)
                printDiagnostic("*** spectral weights texture creation: Problem creating texture: %s\n",
                                errorText(error));
        }
    }
    return true;
}

bool TileRenderer_GPU::setupSpotColors(const std::string& spotDefinitionsFile, const std::vector<std::string>& spotNames,
                                       bool idealWhite)
{
    if (!TileRenderer::setupSpotColors(spotDefinitionsFile, spotNames, idealWhite)) return false;
    // The flag picks the bitmap here and the matching texture below, so the reference spots and
    // the normal spots never overwrite each other.
    std::unique_ptr<Bitmap>& source = idealWhite ? referenceSpotSpectralMap : spotSpectralMap;
    if (!source) return false;
    // The texture becomes the only copy of the spot data.
    std::unique_ptr<Bitmap> converted = noHalfFloat ? toWords(*source, 32767.0f) : toHalves(*source);
    // Releases the CPU bitmap before the upload is tried. The converted copy goes at return, so
    // another upload needs the base class setup to run again.
    source.reset();
    std::unique_ptr<TextureObject>& texture = idealWhite ? referenceSpotTexture : spotTexture;
    // Any earlier texture is destroyed at this point, even if the upload then fails.
    texture = std::make_unique<tex_object_rectangle>();
    if (const GLenum error = upload(*texture, *converted, GL_LINEAR, GL_LINEAR); error != GL_NO_ERROR) {
        printDiagnostic("*** Spot texture creation: Problem creating texture: %s\n", errorText(error));
        // Leaves a null pointer rather than a texture without contents.
        texture.reset();
        return false;
    }
    return true;
}

// The effects sample a curve table at fixed heights: the process curves at
// its middle, the spot curves at a quarter and three quarters. The texture
// holds only the rows they mean, so a table of more rows (the documents'
// primary table has eight, its curves in the first) reads the right ones.
static std::unique_ptr<Bitmap> firstRows(const Bitmap& lut, int rows)
{
    // A table with fewer rows than asked for keeps what it has. With all eight rows kept, a
    // nearest lookup at height 0.5 would land on row 4 instead of row 0; with two rows, 0.25 and
    // 0.75 hit the centres of rows 0 and 1.
    auto out = std::make_unique<Bitmap>(lut.width, std::min(rows, lut.height), lut.samplesPerPixel, lut.bitsPerSample);
    // The constructor is given only size and depth, so the colour model, channel count and float
    // flag are carried over by hand.
    out->colorModel = lut.colorModel;
    out->channels = lut.channels;
    out->isFloat = lut.isFloat;
    (void)out->blit(0, 0, lut, 0, 0, out->width, out->height);
    return out;
}

bool TileRenderer_GPU::setCMYK2CMYKLUT(const Bitmap& lut)
{
    // The base class receives the full table; only the texture is cut down to its first row.
    TileRenderer::setCMYK2CMYKLUT(lut);
    cmyk2cmykTexture = std::make_unique<tex_object_2D>();
    // The bitmap from firstRows is a temporary that lives until upload has returned, which is long
    // enough because GL copies the pixels. Nearest filtering keeps neighbouring curve entries
    // apart.
    if (const GLenum error = upload(*cmyk2cmykTexture, *firstRows(lut, 1), GL_NEAREST, GL_NEAREST);
        error != GL_NO_ERROR)
        printDiagnostic("*** CMYK2CMYKLUT texture creation: Problem creating texture: %s\n", errorText(error));
    return true;
}

bool TileRenderer_GPU::setSpot2SpotLUT(const Bitmap& lut)
{
    TileRenderer::setSpot2SpotLUT(lut);
    spot2spotTexture = std::make_unique<tex_object_2D>();
    // Two rows are kept here, one for each of the two heights at which the spot curves are
    // sampled.
    if (const GLenum error = upload(*spot2spotTexture, *firstRows(lut, 2), GL_NEAREST, GL_NEAREST);
        error != GL_NO_ERROR)
        printDiagnostic("*** Spot2Spot texture creation: Problem creating texture: %s\n", errorText(error));
    return true;
}

bool TileRenderer_GPU::setModulationMap(const Bitmap* bitmap, const char* key)
{
    // A map needs at least three samples per pixel to become a texture; a null or narrower bitmap
    // counts as no map.
    const bool usable = bitmap && bitmap->samplesPerPixel > 2;
    // With neither a usable map nor a key, the current map is being dropped. This runs before the
    // base class call, while modulationMapKey still names that map. The texture of the default key
    // is left in place.
    if (!usable && !key && !modulationMapKey.empty() && modulationMapKey != kDefaultModulationKey)
        modulationTextures.release(modulationMapKey);
    if (!TileRenderer::setModulationMap(bitmap, key)) return false;
    // The base class has accepted the change and there are no pixels to upload.
    if (!usable) return true;
    // The upload reads the pooled bitmap under the key now in force, not the caller's pointer.
    const Bitmap* pooled = ModulationMapPool().find(modulationMapKey);
    if (!pooled) return false;
    std::unique_ptr<Bitmap> converted;
    if (pooled->bitsPerSample != 8) converted = toRGBA8(*pooled);
    auto texture = std::make_unique<tex_object_rectangle>();
    if (const GLenum error = upload(*texture, converted ? *converted : *pooled, GL_NEAREST, GL_NEAREST);
        error != GL_NO_ERROR) {
        printDiagnostic("*** Modulation texture creation: Problem creating texture: %s\n", errorText(error));
        return false;
    }
    // One texture per key: a new map of a key replaces the old texture.
    while (modulationTextures.find(modulationMapKey)) modulationTextures.release(modulationMapKey);
    modulationTextures.insert(texture, modulationMapKey);
    return true;
}

// Drops only the textures. With the entries gone, the next loadProfileMaps finds no texture for
// its key and uploads from the pooled bitmaps again.
void TileRenderer_GPU::clearSharedSpectralTables()
{
    spectralTextures.clear();
    xyzTextures.clear();
}

// ---- input textures ------------------------------------------------------------------

bool TileRenderer_GPU::setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name)
{
    // A name that already has an input tile is refused, not replaced.
    if (hasInputTile(name) || !bitmap.data || bitmap.width <= 0 || bitmap.height <= 0) return false;
    const int channels = bitmap.channels > 0 ? bitmap.channels : bitmap.samplesPerPixel;
    std::unique_ptr<Bitmap> converted;
    int planes = 1;
    // Up to four samples fit one RGBA texel, so the bitmap goes up as a single plane. Wider pixels
    // are split into planes of four channels stacked vertically.
    if (bitmap.samplesPerPixel < 5) {
        // Depth 10 counts as 8 here. The larger of source and texture depth wins: an 8-bit bitmap
        // becomes 16-bit at depth 16, and a 16-bit one stays 16-bit at depth 10.
        const int depth = textureBitDepth() == 10 ? 8 : textureBitDepth();
        const int bits = channels >= 5 ? multichannelInputBits : std::max(bitmap.bitsPerSample, depth);
        converted = std::make_unique<Bitmap>(bitmap.width, bitmap.height, std::max(4, bitmap.samplesPerPixel), bits);
        // Samples the conversion does not fill read as 0, where toRGBA8 would leave them at 255.
        std::memset(converted->data, 0, converted->byteCount);
        converted->convertFrom(bitmap, 0);
    } else {
        // Rounds up to whole planes: six channels need two, nine need three. A 100 x 50 bitmap of
        // six channels becomes a 100 x 100 RGBA bitmap.
        planes = (channels + 3) / 4;
        converted = std::make_unique<Bitmap>(bitmap.width, bitmap.height * planes, 4, 16);
        if (!packChannelsToRGBA(bitmap, *converted)) return false;
    }
    // Records the logical channel count, since samplesPerPixel is now that of the packed pixels.
    converted->channels = channels;
    converted->colorModel = bitmap.colorModel;

    std::string evictedKey;
    // Gives the evicted texture when the cache is at its limit, otherwise null. The evicted object
    // is reused for the new tile, and its old key is kept in case the upload fails.
    std::unique_ptr<TextureObject> texture =
        takeLRUWhenFull(inputTextures, inputBytes, maxInputTiles, maxInputBytes, &evictedKey);
    if (!texture) texture = std::make_unique<tex_object_rectangle>();
    texture->bind();
    if (const GLenum error = GLHelperFuncs::create_texture_from(*converted, GL_TEXTURE_RECTANGLE_ARB, 0, 16);
        error != GL_NO_ERROR) {
        printDiagnostic("*** TileRenderer_GPU::setBitmapForTileWithID(): Problem creating texture: %s\n",
                        errorText(error));
        // Hands the texture back under the key it was evicted from.
        putBack(inputTextures, inputBytes, evictedKey, std::move(texture));
        return false;
    }
    texture->width = converted->width;
    // The height of one plane, not of the stack: 100 rows in two planes are recorded as 50.
    // Offscreen targets take their size from it.
    texture->height = converted->height / planes;
    texture->channels = channels;
    // What the texture really holds: 16-bit RGBA texels, one plane per four channels.
    texture->bytes = textureBytesOf(*converted);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    storeTexture(inputTextures, inputBytes, name, std::move(texture));
    // Narrows the mask to the channels this tile has: six channels keep bits 0 to 5 (63). It can
    // only clear bits, so the tile with the fewest channels, from five up, decides. A shift by 32
    // would be undefined, hence the upper bound.
    if (channels >= 5 && channels < 32) availableChannels &= (1u << channels) - 1u;
    return true;
}

// ---- offscreen renders -----------------------------------------------------------------

namespace {

// Each text ends in its own newline because renderInto prints it through a bare "%s".
const char* framebufferStatusText(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: return "Framebuffer incomplete, incomplete attachment\n";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT: return "Framebuffer incomplete, missing attachment\n";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "Framebuffer incomplete, attached images must have same dimensions\n";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: return "Framebuffer incomplete, attached images must have same format\n";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: return "Framebuffer incomplete, missing draw buffer\n";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: return "Framebuffer incomplete, missing read buffer\n";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: return "Unsupported framebuffer format\n";
    default: return "Framebuffer incomplete, unknown status\n";
    }
}

// An empty RGBA texture of the size to render into.
std::unique_ptr<TextureObject> offscreenTarget(int width, int height, int bits)
{
    // The zeros matter because renderInto does not clear: where nothing gets drawn, the target
    // stays transparent black.
    Bitmap empty(width, height, 4, bits);
    std::memset(empty.data, 0, empty.byteCount);
    auto texture = std::make_unique<tex_object_rectangle>();
    if (upload(*texture, empty, GL_LINEAR, GL_LINEAR) != GL_NO_ERROR) return nullptr;
    return texture;
}

// Reads from the framebuffer bound at the time, so renderInto calls it before binding the previous
// one again.
void readPixels(Bitmap& out, int width, int height)
{
    const GLenum format = out.samplesPerPixel == 4 ? GL_RGBA : GL_RGB;
    const GLenum type = out.bitsPerSample == 32 ? GL_FLOAT : out.bitsPerSample == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    // The caller's pack settings are saved here and restored after the read, as they are global GL
    // state.
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, hence the division: 800 bytes per row at 8 bytes per
    // pixel give 100. With alignment 1, GL adds no padding of its own.
    glPixelStorei(GL_PACK_ROW_LENGTH, out.bytesPerPixel ? GLint(out.rowBytes / out.bytesPerPixel) : 0);
    glReadPixels(0, 0, width, height, format, type, out.data);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
}

// A read-back bitmap must hold the tile: a smaller one would be written past.
bool readBackFits(const Bitmap* b, int width, int height)
{
    // The width must match exactly, but extra rows are allowed and stay untouched. The sample
    // counts and depths accepted are those readPixels has a format and type for.
    return b && b->data && b->width == width && b->height >= height && (b->samplesPerPixel == 3 || b->samplesPerPixel == 4) &&
           (b->bitsPerSample == 8 || b->bitsPerSample == 16 || b->bitsPerSample == 32);
}

} // namespace

// Draws one tile into target through a temporary framebuffer object, with the overlay on top, and
// optionally reads the pixels back. Returns whether the tile itself was drawn; the overlay does
// not affect the result. The GL state changed on the way is put back before returning.
bool TileRenderer_GPU::renderInto(TextureObject& target, const std::string& name, Bitmap* readBack, bool flag)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    // The value 100000 marks that no framebuffer object exists; it is set again after the deletion
    // below.
    if (framebuffer == 100000) glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target.target, target.texture, 0);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    bool drawn = false;
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {
        GLint viewport[4];
        // Saved by hand because the attribute bits pushed below do not include the viewport.
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Blending, depth and scissor of the view must not touch the tile.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        // No clear: the quad covers the target, and a target taken from the
        // cache keeps its tile should the draw fail.
        glViewport(0, 0, target.width, target.height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // A failed draw does not skip the overlay, which renderTileOffscreen depends on for tiles
        // without an input texture.
        drawn = drawTileWithEffect(name, false, 1000, true);
        if (overlayCallback) {
            // The overlay draws in the tile's pixels, y down.
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // Bottom and top are swapped compared with the projection above, which turns the y
            // axis over for the callback.
            glOrtho(-1, 1, 1, -1, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(identityTransform());
            overlayCallback(overlayContext.get(), *this, name);
        }
        // Each matrix stack was pushed once and is popped once, so the overlay's changes to either
        // matrix end here.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // The target is still attached and bound at this point. Nothing is read after a failed
        // draw, so the caller's bitmap keeps its contents.
        if (drawn && readBack) {
            readPixels(*readBack, target.width, target.height);
            checkGLError("glReadPixels");
            // The flag chooses between two colour model codes: false gives 2, true gives 4.
            readBack->colorModel = int(flag) * 2 + 2;
        }
    } else {
        printDiagnostic("%s", framebufferStatusText(status));
    }
    // Whatever the caller drew into stays bound for it.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    // Deleting the framebuffer object leaves the attached texture and its pixels alone, so the
    // target can go on into the cache.
    glDeleteFramebuffersEXT(1, &framebuffer);
    framebuffer = 100000;
    return drawn;
}

// Decides between drawing a tile straight from its input texture and rendering it first. Both
// renderTile and drawsTileFromInput ask here, so their answers stay in step.
bool TileRenderer_GPU::rendersOffscreen(const TextureObject& input, bool readBack) const
{
    // The value 15 covers channels one to four. A mask above it has a fifth or later channel
    // switched on, for example 16 for the fifth alone.
    const bool beyondFour = !singleChannelShown && input.channels > 4 && (availableChannels & effectiveChannelMask) > 15;
    return wideOffscreen || readBack || compareMode != 0 || beyondFour || mapKind == 6 || mapKind == 7;
}

// Lets a caller tell a tile that needs no offscreen render from a failure, since renderTile
// returns false for both.
bool TileRenderer_GPU::drawsTileFromInput(const std::string& name)
{
    const TextureObject* input = getInputTexture(name);
    return input && !rendersOffscreen(*input, false);
}

bool TileRenderer_GPU::renderTile(const std::string& name, Bitmap** readBackAddress, bool flag)
{
    TextureObject* input = getInputTexture(name);
    if (!input) return false;
    // The caller's address may be null, and so may the bitmap it points to; either means that the
    // result goes into the output cache.
    Bitmap* readBack = readBackAddress ? *readBackAddress : nullptr;
    if (!rendersOffscreen(*input, readBack != nullptr)) return false;
    // A cached result is used as it is, but a read-back always renders again.
    if (!readBack && hasOutputTile(name)) return true;
    if (readBack && !readBackFits(readBack, input->width, input->height)) return false;

    const int bits = wideOffscreen || (readBack && readBack->bitsPerSample == 16) ? 16 : 8;
    // Widened before multiplying so that large tiles do not overflow an int. A 256 x 256 tile
    // takes 262144 bytes at 8 bits and 524288 at 16, which is how the reuse test below tells the
    // depths apart.
    const std::uint64_t bytes = std::uint64_t(input->width) * std::uint64_t(input->height) * 4 * std::uint64_t(bits / 8);
    // A tile read back is not kept, so it pushes no cached one out.
    std::string evictedKey;
    std::unique_ptr<TextureObject> evicted;
    if (!readBack) evicted = takeLRUWhenFull(outputTextures, outputBytes, maxOutputTiles, maxOutputBytes, &evictedKey);
    // Drawn over when it has the tile's size and format, else a new one.
    const bool reusable = evicted && evicted->width == input->width && evicted->height == input->height &&
                          evicted->target == GLenum(GL_TEXTURE_RECTANGLE_ARB) && evicted->bytes == bytes;
    // When reused, evicted becomes null and target owns the texture. Otherwise evicted still holds
    // the old one, which the failure paths put back and a success destroys at return.
    std::unique_ptr<TextureObject> target = reusable ? std::move(evicted) : offscreenTarget(input->width, input->height, bits);
    if (!target) {
        printDiagnostic("*** Offscreen texture creation: Problem creating texture: %s\n", errorText(glGetError()));
        putBack(outputTextures, outputBytes, evictedKey, std::move(evicted));
        return false;
    }
    if (!renderInto(*target, name, readBack, flag)) {
        // A failed render leaves the output cache as it was: nothing was
        // drawn into the evicted texture, so it goes back.
        putBack(outputTextures, outputBytes, evictedKey, reusable ? std::move(target) : std::move(evicted));
        return false;
    }
    // The suffix is part of the key, so renders made under different suffixes are cached side by
    // side.
    if (!readBack) storeTexture(outputTextures, outputBytes, name + maskSuffix, std::move(target));
    return true;
}

bool TileRenderer_GPU::renderTileOffscreen(const std::string& name, Bitmap* bitmap, bool flag)
{
    // This render exists for the overlay, so without a callback there is nothing to do and that
    // counts as success.
    if (!overlayCallback) return true;
    Bitmap* input = getInputTile(name);
    if (!input) return false;
    // Channel and sample counts that differ mark stacked planes. Six channels in four-sample
    // pixels make two planes, so 200 stored rows are a tile of 100.
    const int planes = input->channels != input->samplesPerPixel && input->channels > 0 ? (input->channels + 3) / 4 : 1;
    const int width = input->width, height = input->height / planes;
    if (bitmap && !readBackFits(bitmap, width, height)) return false;
    // The target lives only for this call and does not enter the output cache; the caller's bitmap
    // is the way to get the pixels out.
    std::unique_ptr<TextureObject> target = offscreenTarget(width, height, bitmap && bitmap->bitsPerSample == 16 ? 16 : 8);
    if (!target) {
        printDiagnostic("*** Offscreen texture creation: Problem creating texture: %s\n", errorText(glGetError()));
        return false;
    }
    // The tile itself may have no input texture here (the hybrid's): the
    // overlay is what this render is for.
    renderInto(*target, name, bitmap, flag);
    return true;
}

bool TileRenderer_GPU::setBitmapToDisplay(const Bitmap& bitmap, const std::string& name)
{
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0) return false;
    const std::string key = name + maskSuffix;
    // The tile's own older texture goes first: it is replaced, not counted twice.
    removeTexture(outputTextures, outputBytes, key);
    std::string evictedKey;
    std::unique_ptr<TextureObject> texture =
        takeLRUWhenFull(outputTextures, outputBytes, maxOutputTiles, maxOutputBytes, &evictedKey);
    if (!texture) {
        // The plain 2D target is used when there are no shader programs; otherwise output tiles
        // are rectangle textures like the inputs.
        if (noPrograms)
            texture = std::make_unique<tex_object_2D>();
        else
            texture = std::make_unique<tex_object_rectangle>();
    }
    std::unique_ptr<Bitmap> resized;
    // Tests the texture's own target, since an evicted one may be of either kind. Rectangle
    // textures take any size, but a 2D one needs powers of two unless the extension is present.
    if (texture->target == GLenum(GL_TEXTURE_2D) && bitmap.width > 4 && !glHasExtension("GL_ARB_texture_non_power_of_two"))
        resized = resizeToPowerOfTwo(bitmap, -1, -1, 0, false);
    const Bitmap& source = resized ? *resized : bitmap;
    if (const GLenum error = upload(*texture, source, GL_LINEAR, GL_LINEAR); error != GL_NO_ERROR) {
        printDiagnostic("*** TileRenderer_GPU::setBitmapToDisplay(): Problem creating texture: %s. Size: (%d, %d); spp: "
                        "%d; bps: %d.\n",
                        errorText(error), source.width, source.height, source.samplesPerPixel, source.bitsPerSample);
        // The entry evicted for this tile goes back under its old key, but the tile's own earlier
        // texture was removed above and stays gone.
        putBack(outputTextures, outputBytes, evictedKey, std::move(texture));
        return false;
    }
    storeTexture(outputTextures, outputBytes, key, std::move(texture));
    return true;
}

} // namespace orvane
