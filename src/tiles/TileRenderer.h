#pragma once

// The tile colour renderer: an image (QVLImage) owns one per image view and
// pushes the raw tiles its provider reads into it; the renderer turns them
// into display colours and hands them back, as pixels (TileRenderer_CPU) or
// as textures (the GPU renderers). This base holds what every renderer
// shares: the least-recently-used input cache, the channel mask, the colour
// set-up of a proof (profile and spectral maps shared through the
// process-wide pools, spot maps, the display's colour context) and the slots
// of the pre-rendered tile cache.
//
// Threads: the thread that owns the image view's GL context calls every
// member; the pools and the display contexts are shared on that thread and
// take no lock. TileRenderer_CPU shares the tiles of a call (or their rows)
// among the process's row workers inside renderTile and renderTiles; they
// only read what was set up and each write tiles or rows of their own.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "spectral/SpectralConversion.h"
#include "tiles/Bitmap.h"

namespace orvane {

class SpotColor;
struct TextureObject; // the GPU renderers' texture record

/// The channel-profile key of the gray single-channel map and the default
/// modulation key.
inline constexpr const char* kSingleChannelKey = "Single";
inline constexpr const char* kDefaultModulationKey = "DefaultModMap";

/// Whether "CPU.txt" in the common application-data folder forces the CPU
/// path (read by readCPUForcingFile).
bool cpuRenderingForced();
void readCPUForcingFile();

/// The colour support folder the last successful setSupportFolder stored,
/// for every renderer of the process ("." until then); the GPU effects read
/// their program files from it.
std::string processSupportFolder();
/// Sets that folder back (a renderer whose own support folder holds other
/// data than the effect programs, the 3D view's, restores it).
void setProcessSupportFolder(const std::string& folder);

/// A path counts as absolute (at least 4 characters, and "." "/" "\" first
/// or a drive letter with ":" and a separator).
bool isAbsoluteDataPath(const std::string& path);

/// One safe file-name component made of a name from an image or a server:
/// separators, "..", control characters and NUL cannot survive.
std::string safeFileNameComponent(const std::string& name);

/// Pixel rows of the colour set-up: up to `count` samples of one pixel as
/// floats (8-bit / 255, 16-bit / 65535, float as is), and back.
void readPixel(float* buffer, int count, int x, int y, const Bitmap& bitmap);
void writePixel(const float* buffer, int count, int x, int y, Bitmap& bitmap);

/// The device-to-XYZ and device-to-spectrum maps record grid points x 256 +
/// channel count in the first aux word; the second keeps a copy.
void setMapDimension(Bitmap& map, int channels, int gridPoints);
int mapDimension(const Bitmap& map);
int keptMapDimension(const Bitmap& map);

class TileRenderer {
public:
    TileRenderer();
    virtual ~TileRenderer();
    TileRenderer(const TileRenderer&) = delete;
    TileRenderer& operator=(const TileRenderer&) = delete;

    // ---- virtual operations, in the order every renderer fills them ----
    virtual bool setDisplay(std::uint32_t display);
    virtual Bitmap* getDisplayLUT();
    virtual void touchInputTile(const std::string& name);
    virtual void unbindTextures() {}
    virtual bool isGPUOptionSet() { return false; }
    virtual bool selectPaperTexture(std::string) { return false; }
    virtual bool loadPaperTexture(std::string, int) { return false; }
    virtual void clearPaperTextures() {}
    virtual void setSubstrateFolder(std::string) {}
    virtual bool usesShaders() { return false; }
    virtual void setOutputCacheLimits(std::uint32_t tiles, std::uint64_t bytes);
    virtual void setInputCacheLimits(std::uint32_t tiles, std::uint64_t bytes);
    virtual bool hasOutputTile(const std::string&) { return false; }
    virtual bool hasInputTile(const std::string& name);
    /// The tile is shown straight from its input: renderTile has nothing to
    /// make for it, so it never waits to be coloured.
    virtual bool drawsTileFromInput(const std::string&) { return false; }
    /// The cached copy; the use order is left alone.
    virtual Bitmap* getInputTile(const std::string& name);
    virtual std::uint32_t getInputTextureID(const std::string&) { return 0; }
    virtual TextureObject* getInputTexture(const std::string&) { return nullptr; }
    virtual std::uint32_t getOutputTextureID(const std::string&) { return 0; }
    virtual TextureObject* getOutputTexture(const std::string&) { return nullptr; }
    virtual void flushInputCache();
    virtual void flushOutputCache() {}
    /// The display context's tables were made again: copies of them go too.
    virtual void displayTablesChanged() {}
    virtual void flushAllCaches();
    virtual void unusedSlot() {}
    virtual bool deleteLRUInputCache();
    virtual bool deleteLRUOutputCache() { return false; }
    virtual bool deleteLRUTile();
    virtual bool removeInputTile(const std::string& name);
    virtual bool removeOutputTile(const std::string&) { return false; }
    virtual std::uint64_t getCacheBytes(std::uint64_t* input, std::uint64_t* output);
    virtual void setSpotDefinitionsChanged(bool changed) { spotDefinitionsChanged = changed; }
    virtual void clearSharedSpectralTables();
    virtual bool setDataFile(const std::string& path);
    virtual bool setSupportFolder(const std::string& folder);
    virtual bool loadProfileMaps(const std::string& profilePath, int intent, const std::string& profileID,
                                 bool noSpectral, const std::string& secondProfilePath);
    virtual bool setupSpotColors(const std::string& spotDefinitionsFile, const std::vector<std::string>& spotNames,
                                 bool idealWhite);
    virtual bool setSingleChannelProfile(const std::string& grayProfile);
    virtual void clearSingleChannelState();
    virtual bool setCMYK2CMYKLUT(const Bitmap& lut);
    virtual bool setSpot2SpotLUT(const Bitmap& lut);
    virtual bool setModulationMap(const Bitmap* bitmap, const char* key);
    virtual void advanceBitSpice(bool) {}
    virtual bool setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name);
    /// Colours the cached input tile into *out (allocated by the caller).
    virtual bool renderTile(const std::string& name, Bitmap** out, bool flag) = 0;
    /// Several tiles, each as renderTile(names[i], outs[i] (none where null
    /// or missing), false) makes it: the same results, files and messages,
    /// in order, and renderTile's answers. This base calls renderTile once
    /// a name; a renderer that can share the tiles' work overrides both.
    virtual std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs);
    virtual bool isGLRenderer() { return false; }
    /// Draws the tile with the effect of its kind; labFlag reaches the
    /// programs, displayList 1000 draws the tile quad.
    virtual bool drawTile(const std::string&, bool, int) { return false; }
    virtual void deleteSpectralTiff();
    virtual void countCachedTiles(int levelWidth, int levelHeight, int tileWidth, int tileHeight, int level,
                                  int& count, int& missing, bool list);

    // ---- the rest of the interface ----
    SpotColor* initSpotColorContext(std::uint32_t display);
    /// At a frame's start, on the drawing thread: a display profile
    /// installed since comes into the display's tables, and tiles coloured
    /// with the old ones go. True when the tables changed.
    bool followDisplayProfile();
    void setChannelMask(std::uint32_t mask);
    void setVisibleChannels(const std::vector<int>& channels);
    bool isChannelSelected(int n) const { return n >= 0 && n < 32 && (channelMask >> n & 1u); }
    bool isChannelShown(int n) const
    {
        return n >= 0 && n < 32 && (availableChannels >> n & 1u) && (effectiveChannelMask >> n & 1u);
    }
    bool setFolderIfExists(const std::string& folder);
    using OverlayFunction = std::function<void(void* context, TileRenderer& renderer, const std::string& tile)>;
    void setOverlayCallback(std::shared_ptr<void> context, OverlayFunction function);
    /// The second source's texture of a tile (a rectangle texture name), 0 for none.
    using TileFetch = std::function<std::uint32_t(const std::string& tile)>;
    bool setSecondSource(TileFetch callback, std::shared_ptr<void> image, const void* callbackIdentity);
    void setChannelOrder(const std::string& order);
    bool buildSpotSpectralTiff(const std::string& spotDefinitionsFile, const std::string& inkName, int blockIndex);
    bool getProfileWhite(float& r, float& g, float& b);
    static bool getProfileDimensions(const std::string& profilePath, int intent, std::uint32_t& colorSpace,
                                     int& channelCount, int& gridPoints);

    /// Key of this renderer's maps in XYZ_BitmapPool and
    /// CMYK2Spectral_BitmapPool: the profile identifier with the profile's
    /// MD5, so a same-named other profile never meets these maps.
    const std::string& profileMapKey() const { return myMapKey; }
    /// Key of the gray single-channel map in XYZ_BitmapPool.
    const std::string& singleChannelKey() const { return mySingleKey; }
    /// The cached profile map file (workFolder/<profileID>.tif) and its MD5 sidecar.
    std::string profileMapFile() const;

    // ---- the pre-rendered tile cache (tileCacheFolder/<key>/tile_x(x,y)_level.tif) ----
    /// The cache path of a tile, creating missing folders; empty without a
    /// cache folder or for the unkeyed built-in profile.
    std::string getTileCacheFileName(const std::string& name);
    /// Writes the coloured tile while the cache is on.
    void writeTileCacheFile(const std::string& name, const Bitmap& bitmap);
    /// The tile's cache file into a new bitmap (*bitmap deleted and replaced).
    bool loadTileChannels(const std::string& name, Bitmap** bitmap);
    /// Sets and creates the cache folder; the cache goes off when it cannot be made.
    void createGLTilesCacheFolder(std::string folder);
    void clearMissingTileList() { missingTileList.clear(); }
    /// The key folder's name: channels, profile, checks.
    std::string tileCacheKey() const;
    /// What else the cached colours depend on (display, source profile,
    /// white point, paper, channel weights).
    std::string tileCacheFingerprint();

    // ---- state (see the class comment for who writes what) ----
    std::map<std::string, std::unique_ptr<Bitmap>> inputTiles;
    std::list<std::string> inputLRU; ///< front = most recently used
    std::uint32_t maxOutputTiles = 1;
    std::uint32_t maxInputTiles = 1;
    std::uint64_t maxInputBytes = ~std::uint64_t(0);
    std::uint64_t maxOutputBytes = ~std::uint64_t(0);
    std::uint64_t inputBytes = 0;
    std::uint64_t outputBytes = 0;
    std::string workFolder;
    std::string supportFolder = ".";
    std::string dataFile;
    std::string profileID;

    std::int32_t mapKind = 0;
    float paperSpectrum[32] = {};
    float solidSpectrum[32] = {};
    std::unique_ptr<SpectralWeightsRecord> spectralConversion;

    SpotColor* spotColor = nullptr;
    /// The tables' version this renderer's own copies (the GPU look-up texture) hold.
    std::uint64_t displayTablesVersion = 0;
    std::unique_ptr<Bitmap> spotSpectralMap;
    std::unique_ptr<Bitmap> referenceSpotSpectralMap;
    std::uint32_t channelMask = 0xFFFFFFFFu;
    std::uint32_t savedChannelMask = 0;
    std::uint32_t effectiveChannelMask = 0;
    std::uint32_t availableChannels = 0;
    bool buildMaskSuffix = false;
    std::string maskSuffix;
    bool singleChannelLoaded = false;
    bool singleChannelShown = false;
    bool gamutCheckEnabled = false;
    bool smoothMagnification = true;
    bool totalInkCheckEnabled = false;
    float totalInkLimit = 0.0f;
    std::int32_t multichannelInputBits = 16;
    std::string modulationMapKey;
    std::int32_t rendererViewportWidth = 0;
    std::int32_t rendererViewportHeight = 0;
    bool spotDefinitionsChanged = false;
    std::int32_t viewRectWidth = 0;
    std::int32_t viewRectHeight = 0;
    std::int32_t compareMode = 0;
    TileFetch secondSourceCallback;
    const void* secondSourceIdentity = nullptr;
    std::shared_ptr<void> secondSourceImage;
    float effectColors[5][4] = {};
    std::unique_ptr<Bitmap> cmyk2cmykLUT;
    std::unique_ptr<Bitmap> spot2spotLUT;
    std::int32_t imageChannelCount = 4;
    OverlayFunction overlayCallback;
    std::shared_ptr<void> overlayContext;
    float fileRenderScale = 0.0f;
    float fileRenderSize = 0.0f;
    std::int32_t fileTileX = 0;
    std::int32_t fileTileY = 0;
    std::string savedChannelOrder;
    std::string channelOrder;
    std::vector<int> profileChannelIndices;
    std::string tileCacheFolder;
    std::vector<std::string> missingTileList;
    bool tileCachingEnabled = false;
    float whitePointScale[4] = {1, 1, 1, 1};
    /// The other white point's two simulation blocks and value as the image
    /// view hands them in, and the weight they are applied with.
    std::vector<float> simulatedWhitePoints[2];
    float simulatedWhitePointValue = 0.0f;
    float whitePointSimulationWeight = 0.0f;
    std::vector<std::string> channelNames;
    std::vector<std::string> profileChannelNames;
    std::vector<float> channelWeights;
    float tileScreenX = 0;
    float tileScreenY = 0;
    float tileDrawWidth = 256;
    float tileDrawHeight = 256;
    float drawViewWidth = 256;
    float drawViewHeight = 256;

protected:
    void releaseProfileMaps();

private:
    void dropInputTile(std::list<std::string>::iterator position);

    void checkTileCacheFingerprint(const std::string& folder);
    std::string myFingerprintDisplay;       ///< the display tables last digested
    std::string myFingerprintDisplayDigest; ///< and their digest
    std::string myMapKey;        ///< pool key of the held maps ("" for none)
    bool myHoldsXYZ = false;     ///< a reference of myMapKey in XYZ_BitmapPool is ours
    bool myHoldsSpectral = false;///< and in CMYK2Spectral_BitmapPool
    std::string mySingleKey;
    int mySingleReferences = 0;  ///< references of mySingleKey that are ours
};

} // namespace orvane
