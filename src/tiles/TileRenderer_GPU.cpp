// The GPU renderer's construction, its texture caches, papers and the
// process-wide switches; lookup textures and offscreen renders are in
// GPUTextures.cpp, drawing in GPUDrawing.cpp.

#include "tiles/TileRenderer_GPU.h"

#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "tiles/OSBitmap.h"
#include "tiles/PrinterMaps.h"
#include "tiles/TileRenderer_Hybrid.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

std::atomic<bool> theProgramsDisabled{false};
std::atomic<bool> theForceHybrid{false};
// Constructors write this process-wide value, so the renderer built last decides it for all.
std::atomic<int> theTextureBitDepth{16};
// Every renderer that steps the dithering steps this one counter.
unsigned theBitSpiceCounter = 0;

// A null extension string counts as having none. The constructor relies on this, as it searches
// the same string again after the test.
bool hasRectangleTextures(const char* extensions)
{
    return extensions && (std::strstr(extensions, "GL_ARB_texture_rectangle") ||
                          std::strstr(extensions, "GL_NV_texture_rectangle") ||
                          std::strstr(extensions, "GL_EXT_texture_rectangle"));
}

} // namespace

// A renderer built while this is set ends its constructor with noPrograms true and without the
// default textures.
void setGPUProgramsDisabled(bool disabled) { theProgramsDisabled.store(disabled); }
bool gpuProgramsDisabled() { return theProgramsDisabled.load(); }
// createGLTileRenderer reads this when it chooses the class to build.
void setForceHybridRenderer(bool force) { theForceHybrid.store(force); }
bool forceHybridRenderer() { return theForceHybrid.load(); }
int textureBitDepth() { return theTextureBitDepth.load(); }

const float* identityTransform()
{
    // Being static, the array outlives the call, so callers may keep the pointer and must not free
    // it.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return identity;
}

bool checkGLError(const char* step)
{
    // Reading an error also clears it, so a later check will not report the same one. Errors
    // raised by earlier, unchecked steps turn up here under this step's name.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    const char* text = reinterpret_cast<const char*>(gluErrorString(error));
    // An error code without a text is let through as success.
    if (!text || !*text) return true;
    printDiagnostic("*** Tile Engine: Error after %s: %s\n", step, text);
    return false;
}

// The caller owns the result. It gets either a renderer bound to the display or null, never one
// half set up.
TileRenderer* createGLTileRenderer(std::uint32_t display)
{
    // No context, no renderer: GLEW cannot start without one.
    if (!glGetString(GL_VERSION)) return nullptr;
    // This has to be set before glewInit(), which then loads entry points even where the driver
    // does not list their extension.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return nullptr;
    printDiagnostic("GL_VENDOR: %s; GL_RENDERER: %s; GL_VERSION: %s\n",
                    reinterpret_cast<const char*>(glGetString(GL_VENDOR)), glDriverString(GL_RENDERER),
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    TileRenderer* renderer = nullptr;
    if (forceHybridRenderer())
        renderer = new TileRenderer_Hybrid(true);
    else
        renderer = new TileRenderer_GPU(true);
    // GLEW has loaded every entry point the driver offers, the shader set
    // and multitexture included; whether rectangles are there only decided
    // which set to load.
    if (!renderer->setDisplay(display)) {
        // A renderer that cannot bind its display is destroyed here, while the context it made its
        // textures in is still current.
        delete renderer;
        return nullptr;
    }
    return renderer;
}

// ---- construction --------------------------------------------------------------------

TileRenderer_GPU::TileRenderer_GPU(bool glsl) : useGLSL(glsl)
{
    const char* renderer = glDriverString(GL_RENDERER);
    // Building a std::string from a null pointer is undefined, so a missing name becomes an empty
    // one and simply matches none of the card names below.
    const std::string rendererName = renderer ? renderer : "";
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (useGLSL) {
        noPrograms = false;
        noHalfFloat = true;
        theTextureBitDepth = 16;
        setMaxTextureSize(largest);
    } else {
        GLint instructions = 0;
        // The entry point is null when the driver lacks ARB programs. The count then stays 0 and
        // fails the test for 64 below.
        if (glGetProgramivARB) glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &instructions);
        glGetError(); // a driver without ARB programs leaves an error here
        const char* extensions = glDriverString(GL_EXTENSIONS);
        if (instructions < 64 || !hasRectangleTextures(extensions)) {
            noPrograms = true;
            // Returning here skips the size limit and the default textures, so the other methods
            // must cope with a renderer that has neither.
            return;
        }
        noHalfFloat = std::strstr(extensions, "GL_NV_fragment_program2") == nullptr;
        GLint rectangle = 0;
        glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &rectangle);
        glGetError();
        // The rectangle limit replaces the general one only if the driver reported it; a failed
        // query leaves 0.
        largest = rectangle > 0 ? rectangle : largest;
        theTextureBitDepth = rendererName.find("GeForce") != std::string::npos ? 10 : 16;
        // This card is held to 2048 whatever limit the driver gave.
        if (rendererName.find("GeForce 7300 GT") != std::string::npos) largest = 2048;
        setMaxTextureSize(largest);
    }
    // The switch is checked after both branches, so it also turns off a GLSL renderer that passed
    // everything above.
    if (gpuProgramsDisabled()) {
        noPrograms = true;
        return;
    }

    if (!modulationTextures.find(kDefaultModulationKey)) {
        Bitmap white(1, 1, 4, 8);
        white.fill(255);
        setModulationMap(&white, kDefaultModulationKey);
        // The upload's outcome is judged by looking the key up again. A failure is only logged,
        // and construction goes on.
        if (!modulationTextures.find(kDefaultModulationKey))
            printDiagnostic("*** Tile Engine: Warning: Cannot construct default modulation texture\n");
    }
    Bitmap identity(256, 1, 4, 8);
    // Entry i holds i in all four samples, so the curve hands back what it is given: 128 stays
    // 128.
    for (int i = 0; i < 256; ++i) std::memset(identity.pixel(i, 0), i, 4);
    setCMYK2CMYKLUT(identity);
    Bitmap identityRows(256, 2, 4, 8);
    // Both rows carry the same ramp, so the result does not depend on which row is read.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 256; ++i) std::memset(identityRows.pixel(i, y), i, 4);
    setSpot2SpotLUT(identityRows);
}

TileRenderer_GPU::~TileRenderer_GPU()
{
    // The pools are this renderer's own; the keys go with them.
    modulationTextures.release(kDefaultModulationKey);
    spectralTextures.release(profileMapKey());
    xyzTextures.release(profileMapKey());
    // Virtual calls in a destructor no longer reach a derived class. Naming the class makes plain
    // which version runs, here and in the flushes below.
    TileRenderer_GPU::clearSharedSpectralTables();
    spotTexture.reset();
    referenceSpotTexture.reset();
    displayTexture.reset();
    spectralWeightsTexture.reset();
    cmyk2cmykTexture.reset();
    spot2spotTexture.reset();
    TileRenderer_GPU::flushInputCache();
    TileRenderer_GPU::flushOutputCache();
    for (FallbackPrograms& kind : fallback) kind = {};
    clearPaperTextures();
    // The value 100000 marks that no framebuffer was made. The function pointer is tested too,
    // because it is null where the extension was not loaded.
    if (framebuffer != 100000 && glDeleteFramebuffersEXT) glDeleteFramebuffersEXT(1, &framebuffer);
    framebuffer = 100000;
    // The current effect is cleared before the two holders below let go of theirs.
    currentEffect = nullptr;
    kindEffect.reset();
    cachedEffect.reset();
    quadMesh.reset();
    modulationTextures.clear();
    paperTextures.clear();
}

std::string TileRenderer_GPU::getName() { return noPrograms ? "CPU-V10,MM" : "GPU"; }

bool TileRenderer_GPU::setDisplay(std::uint32_t display)
{
    // The base binds first, and the texture is made only if that worked; its failure is passed on
    // unchanged.
    const bool bound = TileRenderer::setDisplay(display);
    if (bound) createRGB2RGBTexture();
    return bound;
}

void TileRenderer_GPU::advanceBitSpice(bool stop)
{
    // Stopping returns the offset to 0, while successive steps from there give 1/768, 2/768, 0 and
    // so on. The counter is a plain integer, unlike the atomic switches, so calls must not overlap
    // between threads.
    theBitSpiceCounter = stop ? 0 : theBitSpiceCounter + 1;
    // A third and two thirds of one 8-bit step.
    bitSpice = float(theBitSpiceCounter % 3) * (1.0f / 768.0f);
    wideOffscreen = !stop;
}

bool TileRenderer_GPU::setSingleChannelProfile(const std::string& grayProfile)
{
    // The base keeps the proof's own maps around the gray load; the load
    // (this renderer's) makes the gray XYZ texture too.
    if (!TileRenderer::setSingleChannelProfile(grayProfile)) return false;
    xyzTextures.peek(singleChannelKey(), true);
    return true;
}

void TileRenderer_GPU::unbindTextures()
{
    if (noPrograms) return;
    for (FallbackPrograms& kind : fallback) {
        // Programs are disabled while their objects still exist, since the assignment below drops
        // them.
        if (kind.vertex) kind.vertex->disable();
        if (kind.fragment) kind.fragment->disable();
        // Loaded again when next needed.
        kind = {};
    }
    // Without GLSL the record of failed kinds goes along with the programs; with GLSL it is kept.
    if (!useGLSL) myFailedKinds = {};
}

// ---- caches --------------------------------------------------------------------------------

bool TileRenderer_GPU::dropLRU(TextureCache& cache, std::uint64_t& bytes, const char* endMessage)
{
    if (cache.lru.empty()) return false;
    // A cache keeps each key in both the map and the list, with the most recently used at the
    // front, so the back is the next to go.
    auto it = cache.textures.find(cache.lru.back());
    // If the two ever disagree, false is returned, which ends the flush loops instead of letting
    // them spin on the same key.
    if (it == cache.textures.end()) {
        printDiagnostic("%s", endMessage);
        return false;
    }
    // The counter is unsigned, so no more than its current value is taken off: with 100 counted
    // and a texture of 120 it becomes 0 and does not wrap to a huge number.
    bytes -= std::min(bytes, it->second->bytes);
    cache.textures.erase(it);
    cache.lru.pop_back();
    return true;
}

bool TileRenderer_GPU::removeTexture(TextureCache& cache, std::uint64_t& bytes, const std::string& key)
{
    auto it = cache.textures.find(key);
    if (it == cache.textures.end()) return false;
    bytes -= std::min(bytes, it->second->bytes);
    cache.textures.erase(it);
    cache.lru.remove(key);
    return true;
}

void TileRenderer_GPU::storeTexture(TextureCache& cache, std::uint64_t& bytes, const std::string& key,
                                    std::unique_ptr<TextureObject> texture)
{
    // An older texture under the same key goes first, otherwise its bytes would stay counted and
    // the key would stand in the list twice.
    removeTexture(cache, bytes, key);
    // The size must be read before the move below empties the pointer.
    bytes += texture->bytes;
    cache.textures[key] = std::move(texture);
    cache.lru.push_front(key);
}

std::unique_ptr<TextureObject> TileRenderer_GPU::takeLRUWhenFull(TextureCache& cache, std::uint64_t& bytes,
                                                                 std::uint32_t maxTiles, std::uint64_t maxBytes,
                                                                 std::string* key)
{
    // The count is full on reaching its limit, which leaves room for the tile about to be added,
    // while bytes must exceed theirs. With a limit of 10, the tenth texture already makes the next
    // call take one.
    if (cache.lru.empty() || (cache.textures.size() < maxTiles && bytes <= maxBytes)) return nullptr;
    auto it = cache.textures.find(cache.lru.back());
    if (it == cache.textures.end()) return nullptr;
    // Key and texture are both taken out before the erase, which destroys the entry they sit in.
    // The caller then owns the texture and can return it under this key with putBack.
    if (key) *key = it->first;
    std::unique_ptr<TextureObject> taken = std::move(it->second);
    bytes -= std::min(bytes, taken->bytes);
    cache.textures.erase(it);
    cache.lru.pop_back();
    return taken;
}

void TileRenderer_GPU::putBack(TextureCache& cache, std::uint64_t& bytes, const std::string& key,
                               std::unique_ptr<TextureObject> texture)
{
    // A texture that is not accepted is freed on return, since it was passed by value. A newer one
    // already under the key is kept.
    if (key.empty() || !texture || cache.textures.count(key)) return;
    bytes += texture->bytes;
    cache.textures[key] = std::move(texture);
    // It goes to the back, where takeLRUWhenFull found it, so it is again the first to be dropped.
    cache.lru.push_back(key);
}

void TileRenderer_GPU::touchInputTile(const std::string& name)
{
    TileRenderer::touchInputTile(name);
    auto front = [](TextureCache& cache, const std::string& key) {
        auto it = std::find(cache.lru.begin(), cache.lru.end(), key);
        // Splicing moves the list node itself without copying the key. A name not in the cache is
        // ignored.
        if (it != cache.lru.end()) cache.lru.splice(cache.lru.begin(), cache.lru, it);
    };
    front(inputTextures, name);
    front(outputTextures, name + maskSuffix);
}

void TileRenderer_GPU::setOutputCacheLimits(std::uint32_t tiles, std::uint64_t bytes)
{
    // The base call comes first because the loop compares against the limits it stores.
    TileRenderer::setOutputCacheLimits(tiles, bytes);
    while (!outputTextures.lru.empty() && (outputTextures.textures.size() > maxOutputTiles || outputBytes > maxOutputBytes))
        if (!deleteLRUOutputCache()) break;
}

void TileRenderer_GPU::setInputCacheLimits(std::uint32_t tiles, std::uint64_t bytes)
{
    TileRenderer::setInputCacheLimits(tiles, bytes);
    while (!inputTextures.lru.empty() && (inputTextures.textures.size() > maxInputTiles || inputBytes > maxInputBytes))
        if (!deleteLRUInputCache()) break;
}

bool TileRenderer_GPU::hasOutputTile(const std::string& name)
{
    // Outputs are filed under the name plus the current suffix. After the suffix changes, earlier
    // outputs are no longer found, though they still take up room until dropped.
    return outputTextures.textures.count(name + maskSuffix) != 0;
}

bool TileRenderer_GPU::hasInputTile(const std::string& name) { return inputTextures.textures.count(name) != 0; }

TextureObject* TileRenderer_GPU::getInputTexture(const std::string& name)
{
    auto it = inputTextures.textures.find(name);
    // The cache keeps ownership, so the pointer is good only until the entry is replaced or
    // dropped.
    return it == inputTextures.textures.end() ? nullptr : it->second.get();
}

std::uint32_t TileRenderer_GPU::getInputTextureID(const std::string& name)
{
    TextureObject* texture = getInputTexture(name);
    // GL never uses 0 as the name of a generated texture, so it can stand for "not cached".
    return texture ? texture->texture : 0;
}

TextureObject* TileRenderer_GPU::getOutputTexture(const std::string& name)
{
    auto it = outputTextures.textures.find(name + maskSuffix);
    return it == outputTextures.textures.end() ? nullptr : it->second.get();
}

std::uint32_t TileRenderer_GPU::getOutputTextureID(const std::string& name)
{
    TextureObject* texture = getOutputTexture(name);
    return texture ? texture->texture : 0;
}

bool TileRenderer_GPU::deleteLRUInputCache()
{
    // The hybrid keeps its input tiles on the CPU side: a flush must empty
    // that cache too, so either drop counts.
    const bool dropped = TileRenderer::deleteLRUInputCache();
    if (inputTextures.lru.empty()) return dropped;
    // dropLRU comes before the || so that it runs even when the base has already dropped a tile.
    return dropLRU(inputTextures, inputBytes, "*****deleteLRUInputCache  END reached!") || dropped;
}

bool TileRenderer_GPU::deleteLRUOutputCache()
{
    if (outputTextures.lru.empty()) return false;
    return dropLRU(outputTextures, outputBytes, "*****deleteLRUOutputCache  END reached!");
}

// Output tiles are given up only once there is no input tile left to drop.
bool TileRenderer_GPU::deleteLRUTile() { return deleteLRUInputCache() || deleteLRUOutputCache(); }

void TileRenderer_GPU::flushInputCache()
{
    while (TileRenderer_GPU::deleteLRUInputCache()) {
    }
}

void TileRenderer_GPU::flushOutputCache()
{
    while (TileRenderer_GPU::deleteLRUOutputCache()) {
    }
}

void TileRenderer_GPU::flushAllCaches()
{
    flushInputCache();
    flushOutputCache();
}

bool TileRenderer_GPU::removeInputTile(const std::string& name)
{
    // All three removals run before their results are joined; chaining the calls with || would
    // stop at the first success and leave the others cached.
    const bool copy = TileRenderer::removeInputTile(name);
    const bool texture = removeTexture(inputTextures, inputBytes, name);
    const bool output = removeOutputTile(name);
    return output || texture || copy;
}

bool TileRenderer_GPU::removeOutputTile(const std::string& name)
{
    return removeTexture(outputTextures, outputBytes, name + maskSuffix);
}

// ---- papers ------------------------------------------------------------------------------

bool TileRenderer_GPU::loadPaperTexture(const std::string& name, const Bitmap& bitmap)
{
    auto texture = std::make_unique<tex_object_2D>();
    // GL uploads go to the bound texture, so binding must come before the pixels are sent and the
    // parameters set.
    texture->bind();
    const GLenum error = GLHelperFuncs::create_texture_from(bitmap, GL_TEXTURE_2D, 0, 16);
    if (error != GL_NO_ERROR) {
        printDiagnostic("unable to load paper texture: %s\n", reinterpret_cast<const char*>(gluErrorString(error)));
        // With no paper selected, ensurePaper falls back to the substrate. A texture stored
        // earlier under this name stays in the map.
        currentPaperTexture = nullptr;
        return false;
    }
    texture->width = bitmap.width;
    texture->height = bitmap.height;
    texture->channels = bitmap.channels > 0 ? bitmap.channels : bitmap.samplesPerPixel;
    texture->bytes = textureBytesOf(bitmap);
    // GL's default minifying filter expects mipmaps, and a texture with only its base level would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The plain pointer is taken before the move. Storing under a name already in use frees the
    // older texture, but the selection already names the new one.
    currentPaperTexture = texture.get();
    paperTextures[name] = std::move(texture);
    return true;
}

bool TileRenderer_GPU::loadPaperTexture(std::string file, int)
{
    std::shared_ptr<Bitmap> picture = loadBitmapFile(file);
    if (!picture) return false;
    // The file path becomes the key, so selectPaperTexture must be given the same path.
    return loadPaperTexture(file, *picture);
}

bool TileRenderer_GPU::selectPaperTexture(std::string name)
{
    // An unknown name leaves no paper selected, and ensurePaper then supplies the substrate.
    currentPaperTexture = nullptr;
    auto it = paperTextures.find(name);
    if (it == paperTextures.end()) return false;
    currentPaperTexture = it->second.get();
    return true;
}

void TileRenderer_GPU::clearPaperTextures()
{
    paperTextures.clear();
    substrateTexture.reset();
    // The selection may point at a paper or at the substrate, and both are gone by now.
    currentPaperTexture = nullptr;
}

bool TileRenderer_GPU::loadSubstrateTexture(const std::string& path)
{
    std::shared_ptr<Bitmap> picture = loadBitmapFile(path);
    // A file that cannot be read leaves the present substrate in place, whereas a failed upload
    // below drops it.
    if (!picture) return false;
    auto texture = std::make_unique<tex_object_2D>();
    texture->bind();
    const GLenum error = GLHelperFuncs::create_texture_from(*picture, GL_TEXTURE_2D, 0, 16);
    if (error != GL_NO_ERROR) {
        printDiagnostic("unable to load paper texture: %s\n", reinterpret_cast<const char*>(gluErrorString(error)));
        substrateTexture.reset();
        return false;
    }
    texture->width = picture->width;
    texture->height = picture->height;
    texture->channels = picture->samplesPerPixel;
    texture->bytes = textureBytesOf(*picture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    substrateTexture = std::move(texture);
    return true;
}

// The choice runs from the selected paper to the substrate already loaded, then to the support
// folder's file, and last to a white texel. The result is kept, so later calls return at once.
bool TileRenderer_GPU::ensurePaper()
{
    if (currentPaperTexture) return true;
    if (!substrateTexture && !loadSubstrateTexture(supportFolder + "/nosubstrate.tif")) {
        // Without its file the paper is plain white rather than black (an
        // unbound paper would darken every effect to nothing).
        Bitmap white(1, 1, 4, 8);
        white.fill(255);
        auto texture = std::make_unique<tex_object_2D>();
        texture->bind();
        if (GLHelperFuncs::create_texture_from(white, GL_TEXTURE_2D, 0, 16) != GL_NO_ERROR) return false;
        texture->width = texture->height = 1;
        texture->channels = 4;
        texture->bytes = 4;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        substrateTexture = std::move(texture);
    }
    // The selection only borrows the substrate, which substrateTexture goes on owning.
    currentPaperTexture = substrateTexture.get();
    return currentPaperTexture != nullptr;
}

} // namespace orvane
