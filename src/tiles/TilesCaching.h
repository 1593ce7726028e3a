#pragma once

// The pre-render pass of one image view: it has every source tile of the
// view's pyramid level downloaded, then colours, a few per frame, the tiles
// whose pre-rendered cache file is missing. The image view owns the pass
// (createTilesCaching) and steps it once per drawn frame.
//
// This is the interface the image view drives. The pass's own work (the
// level check, the downloads, the colourings, its progress overlay) belongs
// to the image documents; until they fill it in, a pass made here only keeps
// its state and reports that it did nothing, so a view's frames go on as
// without one.
//
// Threads: the thread that draws the owning view calls every member.

#include <functional>
#include <memory>
#include <string>

#include "tiles/ImageProvider.h"

namespace orvane {

class qvlLayerMaster;
class QVLImage;

/// The values a pass is made with (copied into it).
struct tilesCachingSettings {
    /// The image document the pass works for; it also downloads the source tiles.
    std::weak_ptr<void> owner;
    /// The folder of the image's source tile pyramid.
    std::string cacheFolder;
    /// The level the pass starts on.
    int level = 0;
    /// The largest tile count of a level before the pass moves to a coarser one; -1 no limit.
    int maxTiles = -1;
    /// Where the progress object is made.
    std::weak_ptr<qvlLayerMaster> layerMaster;
    bool useLayoutProgressRect = true;
};

class tilesCaching {
public:
    virtual ~tilesCaching() = default;

    /// Opens the pass's own reader of the source pyramid.
    virtual void createCacheProvider() {}
    /// Starts the pass; false when the owner has gone.
    virtual bool start() { return false; }
    /// One step; false when the pass has nothing more to do (the view then resets it).
    virtual bool tileCaching(bool /*skipGPUCheck*/) { return false; }
    /// Colours the next few missing tiles: -1 no image, 0 nothing missing, 1 more to do.
    virtual int cacheNextTile() { return -1; }
    /// Draws the pass's progress.
    virtual void drawProgress(bool /*skipLayoutRect*/) {}
    /// Releases the progress object.
    virtual void stop() {}
    /// Not running, counts cleared, the cache provider deleted.
    virtual void reset()
    {
        running = false;
        stop();
        cacheProvider.reset();
    }
    /// Starts over on another level; currentLevel takes it in every case.
    virtual void restart(int level)
    {
        if (level != currentLevel) {
            settings.level = level;
            reset();
            start();
        }
        currentLevel = level;
    }

    tilesCachingSettings settings;
    bool running = false;
    int currentLevel = 0;
    /// The view restarts the pass when its own level changes.
    bool followViewLevel = false;
    int percentDone = 0;
    /// The pass's second reader of the image's source pyramid.
    std::unique_ptr<QVLImageProvider> cacheProvider;
};

/// Makes the pass of a view; the image documents install theirs. The
/// default makes the plain pass above.
using TilesCachingFactory = std::function<std::shared_ptr<tilesCaching>(const tilesCachingSettings& settings)>;
void setTilesCachingFactory(TilesCachingFactory factory);
std::shared_ptr<tilesCaching> makeTilesCaching(const tilesCachingSettings& settings);

} // namespace orvane
