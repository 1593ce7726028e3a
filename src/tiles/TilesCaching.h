#pragma once

// The pre-render pass of one image view: it has every source tile of the
// view's pyramid level downloaded, then colours, four per frame, the tiles
// whose pre-rendered cache file is missing, so that large multichannel
// proofs are read back from disk instead of being coloured again. The image
// view owns the pass (createTilesCaching) and steps it once per drawn frame.
//
// The pass sees its image document through TilesCachingOwner: the document
// downloads the source tiles, holds the view's tiled image, shows the alert
// and makes the progress overlay.
//
// Threads: the thread that draws the owning view calls every member; the
// owner's request count is read without a lock (deliveries run on the main
// thread and only lower it).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"

namespace orvane {

class QVLImage;
class TileRenderer;

/// The progress overlay of a pass: a large icon, an optional download icon
/// and the number of tiles still to do.
class TilesCachingProgress {
public:
    virtual ~TilesCachingProgress() = default;
    virtual void setIcon(double top, double left, double bottom, double right) = 0;
    virtual void setShowDownloadIcon(bool show) = 0;
    virtual void setShowPercentSign(bool show) = 0;
    virtual void setValue(int value) = 0;
    virtual void setEnabled(bool enabled) = 0;
    /// Draws into the rectangle (top, left, bottom, right, window pixels).
    virtual void drawPercent(const std::array<double, 4>& rect) = 0;
    /// Takes the overlay out of its layer.
    virtual void release() = 0;
};

/// The image document a pass works for (and whose downloader fetches the
/// source tiles).
class TilesCachingOwner {
public:
    virtual ~TilesCachingOwner() = default;
    /// Source-tile requests under way.
    virtual int requestedCount() = 0;
    /// Asks for one source tile by its local path; one already asked for adds nothing.
    virtual void requestTile(const std::string& localPath) = 0;
    /// Whether the document has a layer master to redraw through.
    virtual bool hasLayerMaster() = 0;
    /// The layer master's redraw now and on its next idle pass.
    virtual void setNeedsDisplay() = 0;
    virtual void setNeedsDisplayLater() = 0;
    /// The layout's alert; false when the document has no layout.
    virtual bool showAlert(const std::string& message) = 0;
    virtual void setAutoTile(bool on) = 0;
    /// The tiled image of the document's image view; null without one.
    virtual QVLImage* getImage() = 0;
    /// A progress overlay on the document's layer master; null without one.
    virtual std::shared_ptr<TilesCachingProgress> makeProgress() = 0;
    /// Where the progress is drawn: the image's rectangle, or the layout's
    /// thumbnails bar when useLayoutRect and the layout has one.
    virtual std::array<double, 4> progressRect(bool useLayoutRect) = 0;
};

/// The values a pass is made with (copied into it).
struct tilesCachingSettings {
    /// The image document the pass works for; it also downloads the source tiles.
    std::weak_ptr<TilesCachingOwner> owner;
    /// The folder of the image's source tile pyramid.
    std::string cacheFolder;
    /// The level the pass starts on.
    int level = 0;
    /// The largest tile count of a level before the pass moves to a coarser one; -1 no limit.
    int maxTiles = -1;
    /// The layout may move the progress to its thumbnails bar.
    bool useLayoutProgressRect = true;
};

/// A level with more source tiles than this is not pre-rendered.
inline constexpr int kMaxCachingTiles = 3000;

class tilesCaching : public std::enable_shared_from_this<tilesCaching> {
public:
    virtual ~tilesCaching();

    /// Opens the pass's own reader of the source pyramid (once).
    virtual void createCacheProvider();
    /// Starts the pass at step 0; false when the owner has gone.
    virtual bool start();
    /// One step; false when the pass has nothing more to do (the view then resets it).
    virtual bool tileCaching(bool skipGPUCheck);
    /// -1 abandoned, 0 the level's source tiles are all here, 1 waiting.
    virtual int prepareLevel();
    /// Colours the next few missing tiles: -1 no image, 0 nothing missing, 1 more to do.
    virtual int cacheNextTile();
    virtual void setProgress(int value, bool showPercentSign, bool redraw);
    virtual void finishStep();
    /// Draws the pass's progress.
    virtual void drawProgress(bool skipLayoutRect);
    virtual void showProgress();
    /// Releases the progress object.
    virtual void stop();
    /// Not running, counts cleared, the cache provider deleted.
    virtual void reset();
    /// Starts over on another level; currentLevel takes it in every case.
    virtual void restart(int level);

    /// Colours listed tiles ("x.y.level") from the front, at most limit;
    /// the entries gone through leave the list. Answers the entries left.
    static int parseTileList(const std::shared_ptr<tilesCaching>& pass, std::vector<std::string>* list, int limit);
    /// Requests listed source tiles until limit are under way (limit below 1
    /// means 4); without a list only counts. Answers the requests under way.
    static int downloadTile(const std::shared_ptr<TilesCachingOwner>& downloader,
                            const std::vector<std::string>* list, int limit);

    tilesCachingSettings settings;
    /// 0 prepare the level, 1 colour its tiles, 2 finished.
    int step = 0;
    bool running = false;
    /// The pass's second reader of the image's source pyramid.
    std::unique_ptr<QVLImageProvider> cacheProvider;
    QVLImage* image = nullptr;
    TileRenderer* renderer = nullptr;
    /// Tiles of the level as prepareLevel counted them; 0 not yet prepared.
    int levelTileCount = 0;
    int cachedTileTotal = 0;
    /// Share of the level's tiles with a cache file.
    int percentDone = 0;
    int currentLevel = 0;
    std::shared_ptr<TilesCachingProgress> progress;
    /// The cache path of tile "(0,0)_0" the last cacheNextTile saw.
    std::string lastCachePath;
    /// The view restarts the pass when its own level changes.
    bool followViewLevel = false;

private:
    /// The level's tile count and missing source tiles on a bitmap that only describes it.
    void checkLevel(int& count, int& missing, bool record);
};

/// Makes the pass of a view; tests install their own. The default makes
/// the pass above.
using TilesCachingFactory = std::function<std::shared_ptr<tilesCaching>(const tilesCachingSettings& settings)>;
void setTilesCachingFactory(TilesCachingFactory factory);
std::shared_ptr<tilesCaching> makeTilesCaching(const tilesCachingSettings& settings);

} // namespace orvane
