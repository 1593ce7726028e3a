#pragma once

// The tile renderer on the graphics card. It keeps the input tiles as
// rectangle textures (tiles of five or more channels as planes of four
// stacked down), turns the colour set-up into lookup textures, renders
// tiles through the GLSL colour effect of the image's kind into output
// textures (offscreen, through a framebuffer object) and draws them. On
// contexts without GLSL it falls back to ARB vertex programs with GLSL or
// ARB fragment programs read from the support folder; without either it
// only draws tiles rendered elsewhere (the hybrid's), as plain textures.
//
// Threads: the thread whose GL context is current when the renderer is
// made, and only it: textures, programs and effects belong to that
// context. The dithering counter is shared by every renderer of that thread.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "tiles/GLHelperFuncs.h"
#include "tiles/SharedPools.h"
#include "tiles/TileRenderer.h"
#include "tiles/shading/ShaderEffect.h"

namespace orvane {

/// Set by the image document before it makes a renderer for an image of
/// more than 12 samples a pixel or with CPU rendering forced: every GPU
/// renderer made while set runs without programs.
void setGPUProgramsDisabled(bool disabled);
bool gpuProgramsDisabled();
/// Set while the image document sets up an image of more than four
/// channels: createGLTileRenderer makes a TileRenderer_Hybrid.
void setForceHybridRenderer(bool force);
bool forceHybridRenderer();
/// The process-wide texture bit depth of colorimetric maps: 16 (GLSL), or
/// 10 on fallback renderers of "GeForce" cards (maps go up as half floats).
int textureBitDepth();

/// A renderer for the display of the current GL context: a
/// TileRenderer_Hybrid while forceHybridRenderer is set, else a
/// TileRenderer_GPU; null without a context or when the display's colour
/// context cannot be made.
TileRenderer* createGLTileRenderer(std::uint32_t display);

/// True without a pending GL error, or for an error GLU has no text for;
/// otherwise prints "*** Tile Engine: Error after <step>: <text>".
bool checkGLError(const char* step);

/// A 4 x 4 identity, made once.
const float* identityTransform();

class TileRenderer_GPU : public virtual TileRenderer {
public:
    /// Needs the current GL context: the driver's strings and limits decide
    /// the path (GLSL, fallback programs, or none).
    explicit TileRenderer_GPU(bool useGLSL);
    ~TileRenderer_GPU() override;

    /// "GPU", or "CPU-V10,MM" when no programs may be used.
    virtual std::string getName();

    bool setDisplay(std::uint32_t display) override;
    void displayTablesChanged() override { createRGB2RGBTexture(); }
    void touchInputTile(const std::string& name) override;
    void unbindTextures() override;
    bool isGPUOptionSet() override { return useGLSL; }
    bool selectPaperTexture(std::string name) override;
    /// Reads the paper image file and keeps it as the paper of that name.
    bool loadPaperTexture(std::string file, int) override;
    /// The paper of that name from a bitmap; it becomes the current paper.
    bool loadPaperTexture(const std::string& name, const Bitmap& bitmap);
    void clearPaperTextures() override;
    void setSubstrateFolder(std::string folder) override { substrateFolder = std::move(folder); }
    bool usesShaders() override { return true; }
    void setOutputCacheLimits(std::uint32_t tiles, std::uint64_t bytes) override;
    void setInputCacheLimits(std::uint32_t tiles, std::uint64_t bytes) override;
    bool hasOutputTile(const std::string& name) override;
    bool hasInputTile(const std::string& name) override;
    /// An input texture that needs no offscreen render (see renderTile).
    bool drawsTileFromInput(const std::string& name) override;
    std::uint32_t getInputTextureID(const std::string& name) override;
    TextureObject* getInputTexture(const std::string& name) override;
    std::uint32_t getOutputTextureID(const std::string& name) override;
    TextureObject* getOutputTexture(const std::string& name) override;
    void flushInputCache() override;
    void flushOutputCache() override;
    void flushAllCaches() override;
    bool deleteLRUInputCache() override;
    bool deleteLRUOutputCache() override;
    bool deleteLRUTile() override;
    bool removeInputTile(const std::string& name) override;
    bool removeOutputTile(const std::string& name) override;
    void clearSharedSpectralTables() override;
    bool loadProfileMaps(const std::string& profilePath, int intent, const std::string& profileID, bool noSpectral,
                         const std::string& secondProfilePath) override;
    bool setupSpotColors(const std::string& spotDefinitionsFile, const std::vector<std::string>& spotNames,
                         bool idealWhite) override;
    bool setSingleChannelProfile(const std::string& grayProfile) override;
    bool setCMYK2CMYKLUT(const Bitmap& lut) override;
    bool setSpot2SpotLUT(const Bitmap& lut) override;
    bool setModulationMap(const Bitmap* bitmap, const char* key) override;
    /// Steps the dithering offset (0, 1/768, 2/768); true stops it at 0.
    void advanceBitSpice(bool stop) override;
    bool setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name) override;
    /// Renders the tile offscreen into an output texture (cached under the
    /// name and maskSuffix), or into `*readBack` when one is given. False
    /// when nothing needs rendering (the tile is drawn from its input).
    bool renderTile(const std::string& name, Bitmap** readBack, bool flag) override;
    bool isGLRenderer() override { return true; }
    bool drawTile(const std::string& name, bool labFlag, int displayList) override
    {
        return drawTileWithEffect(name, labFlag, displayList, false);
    }

    // ---- own operations -----------------------------------------------------------
    bool createRGB2RGBTexture();
    bool createCMYK2XYZTexture();
    /// Renders through the overlay path used while an image is rendered
    /// into a file (nothing without an overlay callback).
    bool renderTileOffscreen(const std::string& name, Bitmap* bitmap, bool flag);
    /// Whether the input tile is drawn through an offscreen render (read
    /// back, compared, dithered wide, beyond four channels, or a map the
    /// effects cannot draw directly) rather than straight from its texture.
    bool rendersOffscreen(const TextureObject& input, bool readBack) const;
    /// A tile coloured elsewhere enters the output cache as a texture.
    bool setBitmapToDisplay(const Bitmap& bitmap, const std::string& name);
    bool createEffect(int kind);
    bool drawTileWithEffect(const std::string& name, bool labFlag, int displayList, bool offscreen);
    bool loadSubstrateTexture(const std::string& path);

    // ---- state --------------------------------------------------------------------
    using TextureTable = SharedPool<tex_object_rectangle>;
    TextureTable spectralTextures; ///< per profile map key
    TextureTable xyzTextures;      ///< per profile map key (and the "Single" key)
    TextureTable modulationTextures;
    std::unique_ptr<TextureObject> spotTexture;
    std::unique_ptr<TextureObject> referenceSpotTexture;
    std::unique_ptr<TextureObject> displayTexture;
    std::unique_ptr<TextureObject> spectralWeightsTexture;
    std::unique_ptr<TextureObject> cmyk2cmykTexture;
    std::unique_ptr<TextureObject> spot2spotTexture;
    TextureObject* currentPaperTexture = nullptr; ///< one of paperTextures, or substrateTexture
    std::unique_ptr<TextureObject> substrateTexture;
    std::string substrateFolder;
    std::map<std::string, std::unique_ptr<TextureObject>> paperTextures;

    struct TextureCache {
        std::map<std::string, std::unique_ptr<TextureObject>> textures;
        std::list<std::string> lru; ///< front = most recently used
    };
    TextureCache inputTextures;
    TextureCache outputTextures;

    struct FallbackPrograms {
        std::unique_ptr<glh::vertex_program> vertex;
        std::unique_ptr<glh::fragment_program> fragment;
        std::unique_ptr<glh::GPU_program> shaderObject;
    };
    std::array<FallbackPrograms, 8> fallback;

    bool noHalfFloat = false;
    int currentEffectKind = 0;
    GLuint framebuffer = 100000; ///< 100000: none
    bool wideOffscreen = false;
    float bitSpice = 0.0f;
    bool useGLSL = false;
    bool noPrograms = false;
    shaderEffectGLSL* currentEffect = nullptr;
    std::unique_ptr<shaderEffectGLSL> kindEffect;
    std::unique_ptr<shaderEffectGLSL> cachedEffect; ///< the cache effect (kind 1)
    std::unique_ptr<tileQuadMesh> quadMesh;

protected:
    /// Drops the least recently used texture of a cache; false when empty.
    bool dropLRU(TextureCache& cache, std::uint64_t& bytes, const char* endMessage);
    bool removeTexture(TextureCache& cache, std::uint64_t& bytes, const std::string& key);
    /// Stores a texture under the key at the front of the cache (replacing
    /// what the key held).
    void storeTexture(TextureCache& cache, std::uint64_t& bytes, const std::string& key,
                      std::unique_ptr<TextureObject> texture);
    /// The least recently used texture taken out of the cache when it is full.
    std::unique_ptr<TextureObject> takeLRUWhenFull(TextureCache& cache, std::uint64_t& bytes, std::uint32_t maxTiles,
                                                   std::uint64_t maxBytes, std::string* key = nullptr);

    /// Puts an evicted texture back at the least recently used end (an
    /// upload or render into it failed, so it still holds its tile).
    void putBack(TextureCache& cache, std::uint64_t& bytes, const std::string& key,
                 std::unique_ptr<TextureObject> texture);

private:
    /// Draws the tile into the texture through a framebuffer object (and reads it back).
    bool renderInto(TextureObject& target, const std::string& name, Bitmap* readBack, bool flag);
    bool ensurePaper();
    bool drawGLSL(int kind, TextureObject* tile, TextureObject* rendered, GLuint secondTexture, bool offscreen,
                  bool labFlag);
    bool drawFallback(int kind, TextureObject* tile, TextureObject* rendered, GLuint secondTexture, bool offscreen,
                      bool labFlag, int displayList);
    void tileGeometry(bool offscreen, float* vertices) const;
    /// The lowest shown channel j, and the selector with 1 in lane j mod 4
    /// when the tile holds channel j.
    int shownChannel(const TextureObject& tile, float* selector) const;
    /// Prints which map a kind lacks; false then.
    bool haveRequiredMaps(int kind, TextureObject* tile, TextureObject* xyz, TextureObject* spectral);
    /// The modulation texture of a draw and its rectangle (gModRect).
    TextureObject* modulationFor(bool offscreen, float* rect);

    std::array<bool, 8> myFailedKinds{};
    std::unique_ptr<TextureObject> myNeutralPaper; ///< white: the paper of offscreen renders
};

} // namespace orvane
