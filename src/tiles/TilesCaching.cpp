/*
 * Fills a renderer's tile cache for one pyramid level in small slices, each call of tileCaching()
 * doing one. start() takes the image and renderer from the owner and sets step to 0. Step 0 has
 * the level's missing source tiles downloaded, step 1 colours them a few at a time through the
 * renderer, and step 2 ends the pass. The owner is held weakly and locked at each use, so a pass
 * can outlive it. Passes come from makeTilesCaching(), through a factory that can be replaced.
 */
#include "tiles/TilesCaching.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/Logger.h"
#include "tiles/Bitmap.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFTOFProvider.h"
#include "tiles/TileRenderer.h"

namespace orvane {

namespace {

std::mutex theFactoryMutex;

// Callers hold theFactoryMutex while they read or replace the slot.
TilesCachingFactory& factorySlot()
{
    static TilesCachingFactory factory;
    return factory;
}

// One number of a "x.y.level" entry; false unless the whole text is one.
bool parseNumber(const std::string& text, int& value)
{
    if (text.empty()) return false;
    // strtol sets errno only on failure, so an old value would refuse a good number. The range
    // check below matters where long is wider than int; text such as "12a" fails because the parse
    // stops at the "a".
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    value = int(v);
    return true;
}

bool splitEntry(const std::string& entry, int& x, int& y, int& level)
{
    const std::size_t a = entry.find('.');
    if (a == std::string::npos) return false;
    const std::size_t b = entry.find('.', a + 1);
    if (b == std::string::npos || entry.find('.', b + 1) != std::string::npos) return false;
    return parseNumber(entry.substr(0, a), x) && parseNumber(entry.substr(a + 1, b - a - 1), y) &&
           parseNumber(entry.substr(b + 1), level);
}

// With 30 of 120 tiles left this gives 100 - 3000 / 120 = 75. A total of 0 gives 0 instead of
// dividing by it.
int percentOf(int left, int total) { return total == 0 ? 0 : 100 - left * 100 / total; }

} // namespace

tilesCaching::~tilesCaching() = default;

// A provider already held keeps its level, so a changed settings.level takes effect only after
// reset() has dropped it.
void tilesCaching::createCacheProvider()
{
    if (cacheProvider) return;
    auto provider = std::make_unique<TIFFTOFProvider>();
    // A pyramid that does not open yet (its description still downloading)
    // reports no tiles; the pass then finds nothing to do.
    provider->open(settings.cacheFolder, 0, 0);
    provider->setLevel(settings.level);
    cacheProvider = std::move(provider);
}

bool tilesCaching::start()
{
    const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock();
    if (!owner) return false;
    if (!cacheProvider) createCacheProvider();
    if (!progress) showProgress();
    followViewLevel = true;
    image = owner->getImage();
    renderer = image ? image->getRenderer() : nullptr;
    running = true;
    step = 0;
    levelTileCount = 0;
    cachedTileTotal = 0;
    percentDone = 0;
    if (progress) {
        progress->setShowPercentSign(false);
        progress->setValue(0);
        progress->setEnabled(true);
    }
    return true;
}

void tilesCaching::showProgress()
{
    stop();
    if (const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock()) progress = owner->makeProgress();
    if (progress) progress->setIcon(0, 0, 256, 256);
}

// True asks for another call, false means the pass has ended or cannot go on. A finished step
// still returns true, and the following call takes up the next one.
bool tilesCaching::tileCaching(bool skipGPUCheck)
{
    if (!cacheProvider) return false;
    if (step == 0) {
        if (progress) progress->setShowDownloadIcon(true);
        const int r = prepareLevel();
        if (r == -1) return false;
        if (r == 1) return true;
        step = 1;
        if (!skipGPUCheck && renderer && renderer->usesShaders()) {
            // A shader renderer colours tiles as fast as it reads them: only
            // the level's source tiles were worth fetching.
            static const LogChannel log("tileCaching");
            log.warn("GPU implementation, no GLcachng needed\n");
            step = 2;
        }
        finishStep();
        return true;
    }
    if (step == 1 && renderer && renderer->tileCachingEnabled) {
        if (progress) progress->setShowDownloadIcon(false);
        const int r = cacheNextTile();
        if (r == -1) return false;
        if (r == 1) return true;
        step = 2;
        finishStep();
        return true;
    }
    finishStep();
    return false;
}

void tilesCaching::checkLevel(int& count, int& missing, bool record)
{
    count = 0;
    missing = 0;
    const int spp = cacheProvider->getSamplesPerPixel();
    // Rounds the width up to a multiple of 4, so 1001 becomes 1004 and 1000 stays. cacheNextTile()
    // counts with the same rounding.
    const int w4 = (cacheProvider->getWidth() + 3) / 4 * 4;
    const int h = cacheProvider->getHeight();
    // The descriptor points at this single byte, so nothing may read or write pixels through it.
    const int bps = cacheProvider->getBitsPerSample();
    // Only the geometry is read: a level's worth of pixels is never allocated.
    static std::uint8_t noPixels = 0;
    Bitmap descriptor;
    descriptor.init(w4, h, spp, bps, &noPixels, false);
    cacheProvider->clearMissingTiles();
    cacheProvider->checkLevelTiles(descriptor, count, missing, record);
}

// Returns 1 while source tiles are awaited, 0 when none is missing, and -1 when the pass is given
// up.
int tilesCaching::prepareLevel()
{
    const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock();
    // A null list requests nothing and only reads the outstanding count, so the level is not
    // checked again until the last batch is through.
    if (downloadTile(owner, nullptr, 10) != 0) return 1;

    int count = 0, missing = 0;
    checkLevel(count, missing, true);

    if (count > kMaxCachingTiles && owner &&
        owner->showAlert("Too many tiles to download to be beneficial at this level")) {
        owner->setAutoTile(false);
        // Drops cacheProvider, so nothing after it here may use the provider, and the next
        // tileCaching() returns false at its first line.
        reset();
        followViewLevel = false;
        return -1;
    }

    // A maxTiles of -1 sets no limit. levelTileCount is 0 after start(), so once a count is
    // stored, later calls stay at the level chosen here. The levels tried are only counted; the
    // last check records the missing tiles.
    if (settings.maxTiles != -1 && levelTileCount == 0) {
        while (count > settings.maxTiles && currentLevel <= cacheProvider->getNumLevels() - 1) {
            ++currentLevel;
            cacheProvider->setLevel(currentLevel);
            checkLevel(count, missing, false);
        }
        checkLevel(count, missing, true);
    }

    levelTileCount = count;
    if (missing == 0) return 0;

    if (progress) {
        progress->setShowPercentSign(false);
        progress->setValue(missing);
        progress->setEnabled(true);
    }
    if (owner && owner->hasLayerMaster()) {
        owner->setNeedsDisplay();
        owner->setNeedsDisplayLater();
    }
    if (const std::vector<std::string>* list = cacheProvider->getMissingTiles()) {
        // The provider's list is cleared by the next check: request from a copy.
        const std::vector<std::string> paths = *list;
        downloadTile(owner, &paths, 10);
    }
    return 1;
}

// The limit bounds the outstanding requests, not the new ones: with 7 outstanding and a limit of
// 10, requesting stops once the count reaches 10. Without an owner the answer is 0, which
// prepareLevel() reads as nothing awaited.
int tilesCaching::downloadTile(const std::shared_ptr<TilesCachingOwner>& downloader,
                               const std::vector<std::string>* list, int limit)
{
    if (limit < 1) limit = 4;
    if (!downloader) return 0;
    if (!list) return downloader->requestedCount();
    for (const std::string& path : *list) {
        if (downloader->requestedCount() >= limit) break;
        downloader->requestTile(path);
    }
    if (downloader->hasLayerMaster()) {
        downloader->setNeedsDisplay();
        downloader->setNeedsDisplayLater();
    }
    return downloader->requestedCount();
}

// Works off the renderer's list of missing tiles, and counts the cache afresh only when that list
// is used up. Returns 0 only when such a count finds nothing missing, 1 while there may be more,
// and -1 without an image or renderer.
int tilesCaching::cacheNextTile()
{
    if (!image || !renderer) return -1;
    const int tw = cacheProvider->getTileWidth();
    const int th = cacheProvider->getTileHeight();
    const int w4 = (cacheProvider->getWidth() + 3) / 4 * 4;
    const int h = cacheProvider->getHeight();

    // Other channels, profile or checks give another key folder: what was
    // listed and held belongs to the old one.
    const std::string path = renderer->getTileCacheFileName("(0,0)_0");
    if (path != lastCachePath) {
        renderer->clearMissingTileList();
        renderer->flushAllCaches();
    }
    lastCachePath = path;

    // Needs the pass to be owned by a shared_ptr, as makeTilesCaching() arranges; otherwise
    // shared_from_this() throws.
    const std::shared_ptr<tilesCaching> self = shared_from_this();
    std::vector<std::string>* listed = renderer->missingTileList.empty() ? nullptr : &renderer->missingTileList;
    const int left = parseTileList(self, listed, 4);
    if (left > 0) {
        percentDone = percentOf(left, cachedTileTotal);
        setProgress(left, false, true);
        return 1;
    }

    renderer->clearMissingTileList();
    int total = 0, missing = 0;
    renderer->countCachedTiles(w4, h, tw, th, cacheProvider->getLevel(), total, missing, true);
    cachedTileTotal = total;
    if (missing > 0) {
        percentDone = percentOf(missing, cachedTileTotal);
        setProgress(missing, false, true);
        // Colours a first batch at once from the list just recorded. Even if that empties it, 1 is
        // returned, so the next call counts again and confirms the result.
        parseTileList(self, &renderer->missingTileList, 4);
        return 1;
    }
    percentDone = 100;
    return 0;
}

// Colours up to `limit` tiles from the front of the list and returns how many entries remain.
// Malformed entries, those of another level and unreadable tiles are dropped without using up the
// limit: of 6 entries with the second malformed and a limit of 4, five are removed and 1 is
// returned.
int tilesCaching::parseTileList(const std::shared_ptr<tilesCaching>& pass, std::vector<std::string>* list, int limit)
{
    if (!list || !pass) return 0;
    const int level = pass->cacheProvider ? pass->cacheProvider->getLevel() : -1;
    int done = 0;
    std::size_t gone = 0;
    while (gone < list->size()) {
        const std::string entry = (*list)[gone++];
        int x = 0, y = 0, entryLevel = 0;
        if (!splitEntry(entry, x, y, entryLevel) || entryLevel != level || !pass->image) continue;
        // Read from the pass's own provider, coloured at once (the renderer
        // writes the cache file) and dropped from the input cache.
        const std::string name = pass->image->requestTile(x, y, pass->cacheProvider.get(), true, true);
        if (name.empty()) continue; // unreadable now: the next count lists it again
        if (++done >= limit) break;
    }
    list->erase(list->begin(), list->begin() + std::ptrdiff_t(gone));
    if (const std::shared_ptr<TilesCachingOwner> owner = pass->settings.owner.lock())
        if (owner->hasLayerMaster()) owner->setNeedsDisplayLater();
    return int(list->size());
}

void tilesCaching::setProgress(int value, bool showPercentSign, bool redraw)
{
    if (!progress) return;
    progress->setShowPercentSign(showPercentSign);
    progress->setValue(value);
    progress->setEnabled(true);
    if (redraw && value != 0)
        if (const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock(); owner && owner->hasLayerMaster()) {
            owner->setNeedsDisplay();
            owner->setNeedsDisplayLater();
        }
}

void tilesCaching::finishStep()
{
    if (const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock(); owner && owner->hasLayerMaster()) {
        owner->setNeedsDisplay();
        owner->setNeedsDisplayLater();
    }
}

void tilesCaching::drawProgress(bool skipLayoutRect)
{
    const std::shared_ptr<TilesCachingOwner> owner = settings.owner.lock();
    if (!progress || !owner) return;
    progress->drawPercent(owner->progressRect(!skipLayoutRect && settings.useLayoutProgressRect));
}

// Ends only the progress display; the provider, the counts and `running` stay as they are. A
// second call does nothing.
void tilesCaching::stop()
{
    if (!progress) return;
    progress->release();
    progress.reset();
}

// Keeps the settings, image, renderer and step; start() sets the step back to 0 and makes a new
// provider.
void tilesCaching::reset()
{
    running = false;
    stop();
    levelTileCount = 0;
    cachedTileTotal = 0;
    cacheProvider.reset();
}

// Does nothing for the level already current. Otherwise settings.level must change before start(),
// which opens the new provider at that level, and reset() must come between them, or the old
// provider would be kept.
void tilesCaching::restart(int level)
{
    if (level != currentLevel) {
        settings.level = level;
        if (renderer) renderer->flushAllCaches();
        reset();
        start();
    }
    currentLevel = level;
}

void setTilesCachingFactory(TilesCachingFactory factory)
{
    std::lock_guard lock(theFactoryMutex);
    factorySlot() = std::move(factory);
}

std::shared_ptr<tilesCaching> makeTilesCaching(const tilesCachingSettings& settings)
{
    // The factory is copied under the lock and called outside it, so one that itself sets a
    // factory does not deadlock.
    TilesCachingFactory factory;
    {
        std::lock_guard lock(theFactoryMutex);
        factory = factorySlot();
    }
    std::shared_ptr<tilesCaching> pass = factory ? factory(settings) : std::make_shared<tilesCaching>();
    // Assigned after construction, so a pass's constructor cannot rely on its settings member, and
    // whatever a factory stored there is replaced. A null pass from the factory is handed on as
    // null.
    if (pass) pass->settings = settings;
    return pass;
}

} // namespace orvane
