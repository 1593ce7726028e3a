#pragma once

// One image as the viewer draws it: a pyramid of levels cut into tiles, read
// from a provider (not owned: the image document keeps it) and coloured and
// drawn by a tile renderer (owned). The image view makes one per view, gives
// it a provider with setProvider and calls draw every frame; draw picks the
// level from the zoom and has each visible tile read, put into the
// renderer's input cache and drawn. The image also gives the renderer its
// source profile, fetches the substrate tiles under its tiles and renders
// itself into a TIFF or JPEG file.
//
// Threads: the thread that owns the view's GL context calls every member;
// nothing is locked (imageLock is there for the image document's use).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Mutex.h"
#include "tiles/Bitmap.h"
#include "tiles/ImageProvider.h"
#include "tiles/TileRenderer.h"

namespace orvane {

class SubstrateDownloader;

/// A provider for the file by the ending of its name (letter case and a dot
/// aside): "tif"/"tiff" the TIFF provider, "zoom"/"tiles" a server tile
/// folder, "png", "psd", "jpg"/"jpeg"; none for anything else or a name of
/// four characters or fewer. The provider is not opened.
std::unique_ptr<QVLImageProvider> createImageProvider(const std::string& name);

/// The tile-cache limits of "cacheDefaults.txt".
struct CacheLimits {
    int tiles = 500;
    int inputMegabytes = 300;
    int outputMegabytes = 300;
};
/// Reads the three keys where the text first names them ("KEY", then the
/// first "=" after it, then a decimal number), keeping a value for a key
/// without one, and raises each to its default at least.
CacheLimits parseCacheDefaults(std::string_view text);
/// At least 1000 tiles and 500 MB each for a display wider than 3800 pixels.
CacheLimits limitsForDisplayWidth(CacheLimits limits, double displayWidth);

/// The key of a renderer's profile maps: the profile's base name, "+" and the
/// simulation profile's base name when there is one, and the intent's
/// suffix ("_percep" 0, "_rel" 1, nothing for 3, "_sat" otherwise).
std::string profileIdentifier(const std::string& profilePath, const std::string& simulationPath, int intent);

/// The channel values of one source pixel, as getPixel fills them.
struct ChannelValues {
    float* values = nullptr;
    int capacity = 0;
};

class QVLImage {
public:
    QVLImage();
    virtual ~QVLImage();
    QVLImage(const QVLImage&) = delete;
    QVLImage& operator=(const QVLImage&) = delete;

    // ---- virtual operations, in slot order ----
    virtual bool renderTileByName(const std::string& name);
    virtual void setViewport(int x, int y, int width, int height);
    /// True when the renderer put the tile on the screen.
    virtual bool drawTileByName(const std::string& name);
    /// Draws the visible tiles; false without a provider or renderer.
    virtual bool draw(int originX, int originY, int scrollX, int scrollY, int viewWidth, int viewHeight, float zoom,
                      bool scrollInImagePixels, bool relativeToScroll, bool drawTiles);
    /// Makes the tile at (x, y) of the current level available to the
    /// renderer; its name, "" when it cannot be read.
    virtual std::string requestTile(int x, int y, QVLImageProvider* source, bool renderNow, bool immediate);
    /// Reads, renders and forgets one tile ("x(%d,%d)_%d").
    virtual std::string renderTileNow(int x, int y, QVLImageProvider* source);
    /// Renders queued tiles: at most four that report work; false when it stopped there.
    virtual bool renderPendingTiles();
    /// renderTileByName for each name, in order, as one call of the
    /// renderer's (renderTiles, no output bitmaps), which may share the
    /// tiles' work: the renderer's answers.
    virtual std::vector<bool> renderTilesByName(const std::vector<std::string>& names);

    // ---- the rest ----
    bool setProvider(const std::string& supportFolder, QVLImageProvider* provider, std::int32_t displayID,
                     const std::string& profileName, std::int32_t intent, bool useGPU);
    bool CreateTileRenderer(const std::string& supportFolder, std::int32_t displayID, bool useGPU,
                            const std::string& profileName, std::int32_t intent);
    /// Reorders the bitmap's channels by channelOrder ("cab": stored 2, 0, 1).
    void applyChannelOrder(Bitmap& bitmap) const;
    /// The source values of one full-size pixel, at the current level.
    bool getPixel(int x, int y, ChannelValues& out);
    void getSimulatedChannelNames(std::vector<std::string>& names);
    bool setupSpotChannels();
    bool isRotated90() const;
    int getDisplayWidth() const { return isRotated90() ? fullHeight : fullWidth; }
    int getDisplayHeight() const { return isRotated90() ? fullWidth : fullHeight; }
    QVLImageProvider* getProvider() const { return provider; }
    TileRenderer* getRenderer() const { return renderer.get(); }
    /// Gives the image a renderer of the caller's (tests, the image document).
    void setRenderer(std::unique_ptr<TileRenderer> r) { renderer = std::move(r); }

    // Profiles, substrate and rendering into a file.
    /// An empty name is a missing one.
    bool setProfile(const std::string& profileName, std::int32_t intent);
    /// An empty simulation path: none.
    bool setSimulationProfile(const std::string& profilePath, const std::string& simulationPath, std::int32_t intent);
    void setSubstrate(const std::string& folder);
    /// The substrate tile under an image tile (the caller owns it), or none
    /// until the substrate's description, pyramid and tile are there.
    Bitmap* loadSubstrateTile(const std::string& tileName, const std::string& folder, int level);
    void releaseSubstrate();
    bool renderIntoFile(const std::string& path, int maxWidth, int maxHeight, int* tileCount, int* failedCount);

    /// A tile bitmap of the source's tile size and format, cleared (an edge
    /// read fills only what lies inside the level), with its colour model.
    static std::unique_ptr<Bitmap> makeTileBitmap(QVLImageProvider& source);
    /// The level renderIntoFile uses for a size limit: halved while both
    /// sides stay above twice the limit.
    static int fileRenderLevel(int width, int height, int maxWidth, int maxHeight);
    /// The local folder of a substrate pyramid below the temporary folder;
    /// "" for a folder text that would lead elsewhere.
    static std::string substrateLocalFolder(const std::string& folder);
    /// The substrate level under an image level.
    static int substrateLevel(int level) { return level > 0 ? level - 1 : 0; }
    /// The pause after every exported tile (tests make it 0).
    static void setFileTilePause(int milliseconds);

    // ---- state ----
    QVLImageProvider* provider = nullptr;
    std::unique_ptr<TileRenderer> renderer;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    /// The tiles the last draw found waiting to be coloured; one the
    /// renderer shows from its input never waits.
    std::vector<std::string> pendingTiles;
    /// The tiles the last draw put on the screen.
    std::int32_t tilesDrawn = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float pivotX = 0, pivotY = 0;
    float viewWidth = 0, viewHeight = 0;
    std::int32_t channelCount = 4;
    std::string channelOrder;
    std::vector<std::string> channelNames;
    std::int32_t solidChannel = -1;
    std::string substratePath;
    std::unique_ptr<QVLImageProvider> substrateProvider;
    /// Made by the installed maker (SubstrateDownloader.h) at the first
    /// substrate tile asked for.
    std::shared_ptr<SubstrateDownloader> substrateDownloader;
    std::string substrateFolder;
    std::string profilePath;
    std::unique_ptr<Bitmap> pixelCache;
    int pixelCacheX = -1, pixelCacheY = -1, pixelCacheLevel = -1;
    float frameColor[4] = {0, 0, 0, 0};
    myMutex imageLock;

private:
    struct Format {
        int samples = 0, bits = 0, tileWidth = 0, tileHeight = 0;
        bool cmyk = false;
        bool operator==(const Format&) const = default;
    };
    bool readTileInto(QVLImageProvider& source, int x, int y, Bitmap& bitmap, bool solid) const;
    /// The embedded profile in a temporary file named by its digest, "" without one.
    std::string embeddedProfileFile();
    /// The provider's spot definitions file when it names channels and the file reads, else "".
    std::string spotDefinitionsFile() const;
    /// The spot channels (from the fifth on) and the channel count to the renderer.
    void passSpotChannels();
    /// The renderer for the format: hybrid or GPU (see CreateTileRenderer).
    TileRenderer* makeRenderer(std::uint32_t display, bool useGPU);
    /// Hands a substrate tile to the renderer as the tile's paper.
    bool loadPaperTile(const std::string& name, const Bitmap& paper);

    bool myHasFormat = false;
    Format myFormat;
};

/// A projection of -1..1 and an identity modelview, for image views.
bool setupOrthoProjection();

} // namespace orvane
