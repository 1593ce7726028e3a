// QVLImage's source profile, substrate tiles and rendering into a file.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/Digest.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "tiles/QVLImage.h"
#include "tiles/SubstrateDownloader.h"
#include "tiles/TIFFOutput.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace {

// Milliseconds slept for each tile of a file render. It is read afresh at each pause, so a change
// also reaches a render in progress; 0 means no pause.
std::atomic<int> theFileTilePause{100};

// The tiles of a file the renderer is given at once: enough for each worker
// of most machines to have one whole.
constexpr std::size_t kFileBatch = 16;

// Guards theDownloaderMaker, which one thread may replace while another copies it.
std::mutex theMakerMutex;
SubstrateDownloaderMaker theDownloaderMaker;

// Missing substrate tiles: the first ones, while fewer than `limit` are under way.
void requestSubstrateTiles(const std::shared_ptr<SubstrateDownloader>& downloader, const std::vector<std::string>& tiles,
                           int limit)
{
    // The count is asked again before each tile, so requests still under way from earlier calls
    // use up the limit too. Tiles past the limit are not remembered here.
    for (const std::string& tile : tiles) {
        if (downloader->requestedCount() >= limit) break;
        downloader->requestTile(tile);
    }
}

// Cuts at the last slash and then at the last dot: "a/b/Coated.v2.icc" gives "Coated.v2". Only '/'
// counts as a separator.
std::string baseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

// The integers between "(" and "," and between "," and ")"; 0 where missing.
void tilePosition(const std::string& name, int& x, int& y)
{
    x = y = 0;
    // Each search starts at the previous hit, so a comma ahead of the bracket is not taken. In
    // "(512,1024)_2" the hits are 0, 4 and 9, which gives x = 512 and y = 1024; the level after
    // the bracket is not read.
    const std::size_t open = name.find('('), comma = name.find(',', open == std::string::npos ? 0 : open);
    const std::size_t close = name.find(')', comma == std::string::npos ? 0 : comma);
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos) return;
    x = std::atoi(name.substr(open + 1, comma - open - 1).c_str());
    y = std::atoi(name.substr(comma + 1, close - comma - 1).c_str());
}

} // namespace

// Builds the key under which a profile's maps are loaded. Profile "p/A.icc" with simulation
// "p/B.icc" and intent 1 gives "A+B_rel". Folder and extension do not enter it.
std::string profileIdentifier(const std::string& profilePath, const std::string& simulationPath, int intent)
{
    std::string id = baseNameOf(profilePath);
    if (!simulationPath.empty()) {
        id += '+';
        id += baseNameOf(simulationPath);
    }
    // Intent 3 adds no suffix; any value other than 0, 1 and 3 counts as saturation.
    if (intent == 0) id += "_percep";
    else if (intent == 1) id += "_rel";
    else if (intent != 3) id += "_sat";
    return id;
}

std::string QVLImage::embeddedProfileFile()
{
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (!provider || !provider->getICCProfile(data, length) || !data || length == 0) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(data), length);
    // Named by the digest: the same profile keeps one file and one profile
    // identifier (its maps are found again), another never meets it.
    const std::string digest = md5Hex(bytes);
    if (digest.empty()) return {};
    const std::string file = getTempFolder("EmbeddedProfiles/") + digest + ".icc";
    std::error_code missing;
    // A file of the right length under this digest is reused without writing. If the size cannot
    // be read, the error code forces the write, and a file of another length is replaced.
    if (std::filesystem::file_size(fileSystemName(file.c_str()), missing) == length && !missing) return file;
    (void)replaceFileAtomically(file, bytes); // a failed write shows as a profile that does not load
    return file;
}

// A profile embedded in the image wins over profileName, which counts only for CMYK images without
// one. The other defaults follow from the number of channels.
bool QVLImage::setProfile(const std::string& profileName, std::int32_t intent)
{
    if (!provider || !renderer) return false;
    std::string path = embeddedProfileFile();
    if (path.empty()) {
        path = renderer->supportFolder + "/";
        if (provider->isCMYK())
            path += profileName.empty() ? std::string("CGATS21_CRPC6.icc") : profileName;
        else if (provider->getSamplesPerPixel() == 3)
            path += "QVL RGB.icc";
        else if (provider->getSamplesPerPixel() == 1)
            path += "QVL Gray.icc";
    }
    return setSimulationProfile(path, {}, intent);
}

bool QVLImage::setSimulationProfile(const std::string& path, const std::string& simulationPath, std::int32_t intent)
{
    if (!provider || !renderer) return false;
    const std::string id = profileIdentifier(path, simulationPath, intent);
    // Spots count only with more than four channels and a definitions file. The map loader gets
    // the opposite of this flag, and the spot channels are passed on only once the maps have
    // loaded.
    const bool hasSpots = provider->getSamplesPerPixel() > 4 && !spotDefinitionsFile().empty();
    if (!renderer->loadProfileMaps(path, intent, id, !hasSpots, simulationPath)) return false;
    if (renderer->isGLRenderer()) {
        // Tiles already coloured were made with the previous profile, so they must go before the
        // next drawing.
        renderer->flushOutputCache();
        profilePath = path;
    }
    if (hasSpots) passSpotChannels();
    return true;
}

void setSubstrateDownloaderMaker(SubstrateDownloaderMaker maker)
{
    std::lock_guard lock(theMakerMutex);
    theDownloaderMaker = std::move(maker);
}

std::shared_ptr<SubstrateDownloader> makeSubstrateDownloader(const SubstrateFolders& folders)
{
    // The maker is copied under the lock and called after it is released, so a slow maker blocks
    // nobody and one that sets a new maker does not deadlock. Without a maker the result is null.
    SubstrateDownloaderMaker maker;
    {
        std::lock_guard lock(theMakerMutex);
        maker = theDownloaderMaker;
    }
    return maker ? maker(folders) : nullptr;
}

void QVLImage::setSubstrate(const std::string& folder)
{
    substratePath = folder;
    if (renderer) renderer->setSubstrateFolder(folder);
}

void QVLImage::releaseSubstrate()
{
    if (!substrateProvider) return;
    // With both pointers empty, the next loadSubstrateTile call begins again with a new
    // downloader.
    substrateProvider.reset();
    substrateDownloader.reset();
}

std::string QVLImage::substrateLocalFolder(const std::string& folder)
{
    // The folder names where the pyramid is written: a server's text must
    // not lead out of the temporary folder.
    if (!detail::isSafeRelativePath(folder)) {
        detail::tilesLog().warn("substrate folder refused: " + folder);
        return {};
    }
    const myPath parsed(folder);
    std::string rest = parsed.folder;
    const std::size_t separator = rest.find_first_of("/\\");
    rest = separator == std::string::npos ? std::string() : rest.substr(std::min(rest.size(), separator + 2));
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.erase(0, 1);
    std::string local = getTempFolder(rest + parsed.fileName(), false);
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    const std::string temporary = getTempFolder();
    // Normalising works on the text alone, so the folder need not exist yet. It resolves any ".."
    // before the prefix test below, which also refuses the temporary folder itself.
    const std::string normal = std::filesystem::path(local).lexically_normal().string();
    if (parsed.fileName().empty() || normal.compare(0, temporary.size(), temporary) != 0 || normal.size() <= temporary.size()) {
        detail::tilesLog().warn("substrate folder refused: " + folder);
        return {};
    }
    return normal;
}

// Works in stages over repeated calls: the first makes the downloader and asks for the
// description, a later one opens the provider, and only calls after that read tiles. Null
// therefore often means "not yet", and the caller has to ask again. A returned bitmap belongs to
// the caller.
Bitmap* QVLImage::loadSubstrateTile(const std::string& tileName, const std::string& folder, int level)
{
    if (folder.empty()) return nullptr;
    const int atLevel = substrateLevel(level);
    if (!substrateProvider && !substrateDownloader) {
        const std::string local = substrateLocalFolder(folder);
        if (local.empty()) return nullptr;
        const std::shared_ptr<SubstrateDownloader> downloader =
            makeSubstrateDownloader({folder, local, renderer ? renderer->supportFolder : std::string()});
        // Nothing has been stored at this point, so the next call tries to make a downloader
        // again.
        if (!downloader) return nullptr;
        const std::string tiles = local + downloader->getTileFolder();
        if (fileAccessUtf8(tiles.c_str(), 0) != 0) createFolder(tiles);
        substrateDownloader = downloader;
        downloader->requestFile(folder + "/ImageProperties.xml");
        return nullptr;
    }
    if (!substrateProvider) {
        substrateFolder = substrateDownloader->downloadFolder();
        substrateProvider = createImageProvider(substrateFolder);
        // The description may not be there yet: the next call tries again.
        if (substrateProvider && !substrateProvider->open(substrateFolder, 2048, 2048)) substrateProvider.reset();
        return nullptr;
    }
    if (!myPath(substrateFolder + "/ImageProperties.xml").isFile()) return nullptr;
    substrateProvider->setLevel(atLevel);
    int x = 0, y = 0;
    tilePosition(tileName, x, y);
    std::unique_ptr<Bitmap> tile = makeTileBitmap(*substrateProvider);
    if (tile && substrateProvider->readTileAt(x, y, *tile)) return tile.release();
    if (const std::vector<std::string>* missing = substrateProvider->getMissingTiles()) {
        requestSubstrateTiles(substrateDownloader, *missing, 10);
        // The whole list is dropped, including tiles the limit left out; those are asked for only
        // after a later read misses them again.
        substrateProvider->clearMissingTiles();
    }
    return nullptr;
}

// Halves while both sides exceed twice their limit, so neither side drops below its limit. 20000 x
// 12000 for 2000 x 2000 goes to 10000 x 6000, then 5000 x 3000, and stops at level 2 because 3000
// is not above 4000. The cap of 30 ends the loop for negative limits and keeps later shifts within
// an int.
int QVLImage::fileRenderLevel(int width, int height, int maxWidth, int maxHeight)
{
    int level = 0;
    while (width > 2 * maxWidth && height > 2 * maxHeight && level < 30) {
        width >>= 1;
        height >>= 1;
        ++level;
    }
    return level;
}

void QVLImage::setFileTilePause(int milliseconds) { theFileTilePause = std::max(0, milliseconds); }

// Writes the file only when every tile could be read. Both count pointers may be null, and the
// early returns leave their targets untouched.
bool QVLImage::renderIntoFile(const std::string& path, int maxWidth, int maxHeight, int* tileCount, int* failedCount)
{
    if (!provider) return false;
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const bool tiff = extension == ".tif" || extension == ".tiff";
    // The comparison is case-sensitive, and an unsupported extension is turned away before any
    // tile is read.
    if (!tiff && extension != ".jpg" && extension != ".jpeg") return false;
    if (!renderer || fullWidth <= 0 || fullHeight <= 0) return false;

    int level = fileRenderLevel(fullWidth, fullHeight, maxWidth, maxHeight);
    int W = fullWidth >> level, H = fullHeight >> level;
    renderer->fileRenderSize = float(W) / 8.0f;
    if (!provider->setLevel(level)) {
        // The provider has fewer levels than wanted: step back to its last one, doubling the size
        // each time. A width of 2500 at level 3 becomes 10000 when the last level is 1.
        const int last = std::max(0, provider->getNumLevels() - 1);
        for (; level > last; --level) {
            W *= 2;
            H *= 2;
        }
        provider->setLevel(last);
    }
    Bitmap output(W, H, 3, 8);
    output.fill(0);
    output.colorModel = kColorRGB;
    renderer->fileRenderScale = std::min(float(W) / float(fullWidth), float(H) / float(fullHeight));

    const int tw = provider->getTileWidth(), th = provider->getTileHeight();
    const int LW = provider->getWidth(), LH = provider->getHeight();
    // Tile sizes are divisors just below and the steps of the tile loops, so zero would crash or
    // never end.
    if (tw <= 0 || th <= 0) return false;
    provider->clearMissingTiles();
    // Rounds up in both directions: 1000 x 700 pixels in tiles of 256 make 4 columns and 3 rows,
    // 12 tiles.
    if (tileCount) *tileCount = ((LH + th - 1) / th) * ((LW + tw - 1) / tw);
    Bitmap rgb(tw, th, 3, 8);
    // Once this is above zero no further tile is coloured, but reading goes on, so the count
    // covers the whole image.
    int failed = 0;
    const auto readIfMissing = [&](const std::string& name, int x, int y) {
        if (renderer->hasInputTile(name)) return true;
        const std::unique_ptr<Bitmap> tile = makeTileBitmap(*provider);
        if (!tile || !provider->readTileAt(x, y, *tile)) return false;
        applyChannelOrder(*tile);
        renderer->setBitmapForTileWithID(*tile, name);
        return true;
    };
    // The pause lets the viewer's other work in between the tiles.
    const auto pauseFor = [](std::size_t tiles) {
        if (const int pause = theFileTilePause.load(); pause > 0 && tiles > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause) * tiles);
    };
    // The tiles read go to the renderer in batches, whose work it may share
    // among its workers; one at a time while an overlay is drawn into each,
    // which finds the tile's place in the renderer.
    struct Queued {
        std::string name;
        int x, y;
    };
    const std::size_t most = renderer->overlayCallback ? 1 : kFileBatch;
    std::vector<Queued> batch;
    std::vector<Bitmap> outputs;
    // Drops the fourth channel by way of the one shared rgb bitmap, so tiles must be placed one
    // after another.
    const auto place = [&](const Queued& tile, const Bitmap& rgba) {
        for (int row = 0; row < th; ++row) {
            const std::uint8_t* from = rgba.pixel(0, row);
            std::uint8_t* to = rgb.pixel(0, row);
            for (int col = 0; col < tw; ++col, from += 4, to += 3) std::memcpy(to, from, 3);
        }
        output.blit(tile.x, tile.y, rgb, 0, 0, tw, th);
    };
    const auto colourBatch = [&] {
        if (batch.empty()) return;
        while (outputs.size() < batch.size()) outputs.emplace_back(tw, th, 4, 8);
        // A later tile's read may have pushed one of the batch out of a full
        // input cache: the batch then goes one tile at a time, each read
        // again where it is missing, as without batches.
        bool whole = true;
        for (const Queued& tile : batch) whole = whole && renderer->hasInputTile(tile.name);
        if (whole) {
            std::vector<std::string> names;
            // Pointers into outputs are taken only now that it has its full size; growing the
            // vector would invalidate them.
            std::vector<Bitmap*> outs;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                outputs[i].fill(0);
                names.push_back(batch[i].name);
                outs.push_back(&outputs[i]);
            }
            renderer->renderTiles(names, outs);
            for (std::size_t i = 0; i < batch.size(); ++i) place(batch[i], outputs[i]);
        } else {
            for (const Queued& tile : batch) {
                if (!readIfMissing(tile.name, tile.x, tile.y)) {
                    ++failed;
                    continue;
                }
                // A failure means no file will be written, so the remaining tiles are only read,
                // to be counted if they fail.
                if (failed != 0) continue;
                outputs[0].fill(0);
                Bitmap* out = &outputs[0];
                renderer->renderTile(tile.name, &out, false);
                place(tile, outputs[0]);
            }
        }
        // The pause grows with the batch: 16 tiles at 100 ms sleep 1.6 seconds in one go.
        pauseFor(batch.size());
        batch.clear();
    };
    for (int y = 0; y < LH; y += th) {
        for (int x = 0; x < LW; x += tw) {
            char name[64];
            std::snprintf(name, sizeof name, "(%d,%d)_%d", x, y, provider->getLevel());
            renderer->fileTileX = x;
            renderer->fileTileY = y;
            if (!readIfMissing(name, x, y)) {
                // What was read before it is coloured as before the failure.
                colourBatch();
                // Counted after colourBatch, whose one-by-one path stops colouring as soon as
                // failed is above zero.
                ++failed;
                continue;
            }
            if (failed != 0) {
                pauseFor(1);
                continue;
            }
            batch.push_back({name, x, y});
            if (batch.size() >= most) colourBatch();
        }
    }
    // Colours the last, partly filled batch: of 20 tiles, 16 went in the loop and 4 remain. It may
    // still add failures, so the count is handed out afterwards.
    colourBatch();
    if (failedCount) *failedCount = failed;
    if (failed != 0) return false;
    // Divided by the reduction, so the picture keeps its physical size: 300 at level 2 becomes 75.
    const float resolution = provider->getResolution() / float(1 << level);
    if (tiff) {
        TIFFOutput out;
        out.path = path;
        out.inkNames = provider->getChannelNames();
        return out.write(output, 5, resolution);
    }
    return writeJPEGFile(path, output, 100, resolution);
}

} // namespace orvane
