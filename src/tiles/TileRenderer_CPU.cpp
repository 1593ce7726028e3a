/*
 * Tiles are coloured in three stages. The caller's thread first turns each name into a job holding
 * everything the colouring reads: the input tile, the maps, the channel weights and the output
 * bitmap. The jobs are then shared among workers, whole or as runs of rows, and at last the
 * caller's thread goes through the tiles in order to write cache files and gather results. Set-up
 * must stay on one thread because it writes the renderer's own members, among them the channel
 * mask and the prepared map. The worker count, the colouring mode and the tile counter are atomics
 * shared by the whole process.
 */
#include "tiles/TileRenderer_CPU.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/detail/RowWorkers.h"
#include "tiles/detail/TileColours.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

using detail::Group;
using detail::MapView;
using detail::Prepared;
using detail::Table;
using detail::theColouring;
using detail::TileJob;
using detail::v4;

// Zero means no count was set, and workerCount() then asks the hardware.
std::atomic<int> theWorkers{0};
// Each tile's number, by which its rows' remembered colours are its own.
std::atomic<std::uint64_t> theCalls{0};

} // namespace

// Samples are read from the source and never from the result, so an order such as "ba" swaps two
// channels without one overwriting the other. With "cab" on three channels, channel 0 takes source
// channel 2, channel 1 takes 0 and channel 2 takes 1.
std::unique_ptr<Bitmap> remapChannels(const Bitmap& source, const std::string& order, const std::vector<int>& extra)
{
    const int channels = source.samplesPerPixel + int(extra.size());
    std::unique_ptr<Bitmap> result;
    if (extra.empty()) {
        result = std::make_unique<Bitmap>(source);
        bool identity = true;
        // Only the letters present are compared, so "ab" counts as identity on a four-channel tile
        // too, and the plain copy is returned.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] != char('a' + i)) identity = false;
        if (order.empty() || identity) return result;
    } else {
        // Past 32 channels nothing is remapped and the caller gets a plain copy. The channel mask
        // in setUpTile has 32 bits as well.
        if (channels > 32) return std::make_unique<Bitmap>(source);
        result = std::make_unique<Bitmap>(source.width, source.height, channels, source.bitsPerSample);
        // Channels that no letter fills must read as zero, since the loop below skips them.
        std::memset(result->data, 0, result->byteCount);
        result->colorModel = source.colorModel;
    }
    for (std::size_t i = 0; i < order.size() && int(i) < channels; ++i) {
        const int from = order[i] - 'a';
        if (order[i] == '.' || from < 0 || from >= source.samplesPerPixel) continue;
        result->copyChannel(source, from, int(i));
    }
    return result;
}

TileRenderer_CPU::TileRenderer_CPU() { multichannelInputBits = 8; }

// The returned pointer reaches into myPreparedMap, so it holds only until a call with another map
// refills that vector. Jobs keep this pointer while the workers run.
const float* TileRenderer_CPU::preparedMap(const Bitmap& map, const std::string& key)
{
    // The pool keeps the map alive under its key while this renderer holds
    // it, so key and address name one content.
    char address[32];
    std::snprintf(address, sizeof address, "@%p", static_cast<const void*>(&map));
    const std::string fullKey = key + address;
    if (fullKey == myPreparedKey && !myPreparedMap.empty()) return myPreparedMap.data();
    const std::size_t nodes = std::size_t(map.width) * std::size_t(map.height);
    myPreparedMap.assign(nodes * 4, 0.0f);
    // Maps of 32-bit samples are taken as they are. Others are scaled so that 65535 becomes 1.0.
    const float scale = map.bitsPerSample == 32 ? 1.0f : 1.0f / 65535.0f;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            MapView view = MapView::of(&map);
            float v[4];
            view.load(x, y, 3, v);
            float* out = &myPreparedMap[(std::size_t(y) * std::size_t(map.width) + std::size_t(x)) * 4];
            // The fourth float of a node keeps the zero from assign(), which lets setUpTile read
            // the array as four-lane vectors.
            for (int c = 0; c < 3; ++c) out[c] = v[c] * scale;
        }
    myPreparedKey = fullKey;
    return myPreparedMap.data();
}

TileRenderer_CPU::~TileRenderer_CPU() = default;

// Negative counts become 0, which returns the choice to the hardware.
void TileRenderer_CPU::setWorkerCount(int workers) { theWorkers.store(std::max(0, workers)); }

void TileRenderer_CPU::setColouring(Colouring colouring) { theColouring.store(colouring); }

int TileRenderer_CPU::workerCount()
{
    const int set = theWorkers.load();
    // hardware_concurrency() may return 0 when the count is unknown, so at least one worker is
    // assured.
    return set > 0 ? set : std::max(1, int(std::thread::hardware_concurrency()));
}

// The job's Prepared part mostly borrows: it points into the job's own bitmaps, the pools, the
// display table and this renderer's members. All of these must stay in place until the job's rows
// are coloured.
bool TileRenderer_CPU::setUpTile(const std::string& name, Bitmap* callers, detail::TileJob& job)
{
    Bitmap* source = getInputTile(name);
    const Bitmap* xyzMap = XYZ_BitmapPool().find(profileMapKey());
    Bitmap* lut = getDisplayLUT();
    if (!source || !spotColor || !lut || !xyzMap) return false;
    // Without a caller's bitmap (an immediate colouring for the file cache)
    // the tile is coloured into one of our own.
    std::unique_ptr<Bitmap>& own = job.own;
    if (!callers) {
        // A planar tile stacks its channels in planes of four, one below the other. Six channels
        // make (6 + 3) / 4 = 2 planes, so a bitmap 1024 rows high yields an output of 512 rows.
        const bool planar = source->channels != source->samplesPerPixel && source->channels > 0;
        const int planeHeight = planar ? source->height / ((source->channels + 3) / 4) : source->height;
        own = std::make_unique<Bitmap>(source->width, planeHeight, 4, 8);
    }
    Bitmap& out = own ? *own : *callers;
    const DisplayTransform* display = spotColor->getDisplayTransform(nullptr);
    if (!display) return false;

    // Process-named extra channels and the profile's own leading channels.
    std::vector<int> processNamed;
    for (std::size_t i = 4; i < channelNames.size(); ++i) {
        const std::string& n = channelNames[i];
        if (n == "Cyan" || n == "Magenta" || n == "Yellow" || n == "Black") processNamed.push_back(int(i) - 4);
    }
    // D counts the profile's channels from the first name that differs from the tile's, to the
    // end. Six profile names against channel names that agree on the first four only give D = 2;
    // full agreement gives 0.
    int D = 0;
    for (std::size_t i = 0; i < profileChannelNames.size(); ++i)
        if (i >= channelNames.size() || channelNames[i] != profileChannelNames[i]) {
            D = int(profileChannelNames.size() - i);
            break;
        }

    channelOrder = savedChannelOrder;
    std::unique_ptr<Bitmap>& remapped = job.remapped;
    if (!savedChannelOrder.empty()) {
        std::vector<int> extra;
        // One entry is added per letter beyond the source's samples. Six letters over a
        // four-sample tile give {4, 5} and so a six-channel copy; remapChannels uses only the
        // number of entries.
        for (int s = source->samplesPerPixel; s < int(savedChannelOrder.size()); ++s) extra.push_back(s);
        remapped = remapChannels(*source, channelOrder, extra);
    }
    const Bitmap& tile = remapped ? *remapped : *source;
    // Four samples give the mask 0xF. The case of 32 is split off because shifting a 32-bit value
    // by 32 is undefined in C++.
    availableChannels = tile.samplesPerPixel >= 32 ? 0xFFFFFFFFu : (1u << tile.samplesPerPixel) - 1u;

    Prepared& p = job.p;
    p.tile = &tile;
    p.spp = tile.samplesPerPixel;
    p.integerTile = tile.bitsPerSample != 32;
    p.out = &out;
    p.planar = tile.channels != tile.samplesPerPixel && tile.channels > 0;
    const int planes = p.planar ? (tile.channels + 3) / 4 : 1;
    p.planeHeight = tile.height / planes;

    if (singleChannelShown) {
        // The lowest shown channel wins, and -1 remains when none is shown, which leaves the
        // weights untouched.
        int j = -1;
        for (int c = 0; c < 32; ++c)
            if (isChannelShown(c)) {
                j = c;
                break;
            }
        // A channel the tile does not have shows as full value everywhere. The bitmap is filled
        // here and the job marked done, so no worker sees it and colourTiles writes no cache file
        // for it.
        if (j >= tile.channels) {
            std::memset(out.data, (1 << std::min(out.bitsPerSample, 8)) - 1, out.byteCount);
            job.done = true;
            return true;
        }
        // Channel 6, for example, becomes weight lane 2 of group 1.
        if (j >= 0) {
            p.w[j % 4] = 1.0f;
            p.processGroup = j / 4;
        }
        p.gray = true;
        p.invertGray = mapKind == 4 || mapKind == 5 || mapKind == 7 || mapKind == 8;
    } else {
        // Kind 6 gets no weights here because its ink groups, built further down, start at channel
        // 0 and already cover the first four channels.
        for (int k = 0; k < 4; ++k) p.w[k] = (mapKind != 6 && isChannelShown(k)) ? 1.0f : 0.0f;
    }

    if (out.width != tile.width || out.height != p.planeHeight || (out.samplesPerPixel != 3 && out.samplesPerPixel != 4))
        return false;

    const bool lutKinds = mapKind == 2 || (mapKind >= 4 && mapKind <= 8);
    if (cmyk2cmykLUT && lutKinds) p.cmykLut = MapView::of(cmyk2cmykLUT.get());
    const bool spectralKinds = mapKind == 5 || mapKind == 6 || mapKind == 8;
    if (spot2spotLUT && spectralKinds) p.spotLut = MapView::of(spot2spotLUT.get());
    if (spotSpectralMap) p.spot = Table::of(spotSpectralMap.get());
    if (const Bitmap* spectral = CMYK2Spectral_BitmapPool().find(profileMapKey())) {
        p.spectral = Table::of(spectral);
        p.bandWidth = spectral->width / 8;
    }
    // The table is read below as packed 16-bit words, four to an entry, so any other layout is
    // refused.
    if (lut->bitsPerSample != 16 || lut->samplesPerPixel != 4 || lut->width < 2) return false;
    p.lut = reinterpret_cast<const std::uint16_t*>(lut->data);
    p.lutWidth = lut->width;
    std::copy(display->xyzToRGB, display->xyzToRGB + 9, p.m);
    for (int c = 0; c < 3; ++c) p.column[c] = v4{p.m[3 * c], p.m[3 * c + 1], p.m[3 * c + 2], 0};
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 8; ++l) p.wideColumn[c][l] = p.column[c][l % 4];
    // The zeros keep p.weights pointing at readable memory when there is no weight image. They are
    // static because the job keeps the pointer after this call returns.
    static const float kNoWeights[128] = {};
    p.weights = kNoWeights;
    if (spectralConversion && spectralConversion->weightImage && spectralConversion->weightImage->width >= 32) {
        p.weights = spectralConversion->weightImage->pixel(0, 0);
        std::copy(spectralConversion->norm, spectralConversion->norm + 3, p.norm);
    }

    const Bitmap* map = xyzMap;
    std::string mapKey = profileMapKey();
    if (!singleChannelShown) {
        switch (mapKind) {
        case 1: p.N = xyzMap->width; break;
        case 2:
        case 4:
        // For these kinds the map's width is N squared: a width of 81 gives N = 9. Rounding
        // absorbs a root that comes out just under the whole number.
        case 5: p.N = int(std::lround(std::sqrt(double(xyzMap->width)))); break;
        case 6: p.N = 1; break;
        default: p.N = std::max(1, mapDimension(*xyzMap) >> 8); break;
        }
    } else if (mapKind == 1) {
        p.N = xyzMap->width;
    } else {
        map = XYZ_BitmapPool().peek(singleChannelKey(), true);
        if (map) XYZ_BitmapPool().release(singleChannelKey());
        if (!map) return false;
        p.N = map->width;
        // The key changes with the map, so going from the proof's map to the gray one makes
        // preparedMap convert again.
        mapKey = singleChannelKey();
    }
    if (p.N < 1 || !map->data) return false;
    p.map.data = reinterpret_cast<const v4*>(preparedMap(*map, mapKey));
    p.map.width = map->width;
    p.map.height = map->height;
    p.map.stride = map->width;
    if (map->bitsPerSample == 16 && map->samplesPerPixel == 4 && map->bytesPerPixel == 8) {
        p.words = map->data;
        p.wordRowBytes = std::int64_t(map->rowBytes);
    }
    p.separated = tile.colorModel == kColorCMYK || tile.colorModel == kColorNColor;
    p.gamut = gamutCheckEnabled;
    p.spectralKind = spectralKinds;
    p.profileInkKind = mapKind == 7 || mapKind == 8;

    if (!singleChannelShown && (mapKind == 5 || mapKind == 6 || mapKind == 7 || mapKind == 8)) {
        const int F = mapKind == 6 ? 0 : 4;
        // Counting from channel 0, six channels need 1 + 5 / 4 = 2 groups. Counting from channel
        // 4, they need 5 / 4 = 1, and four channels need none.
        const int count = mapKind == 6 ? 1 + (tile.channels - 1) / 4 : (tile.channels - 1) / 4;
        for (int g = 0; g < count && g < 8; ++g) {
            Group grp;
            grp.sourceGroup = F / 4 + g;
            for (int k = 0; k < 4; ++k) {
                const int channel = F + 4 * g + k;
                grp.weight[k] = isChannelShown(channel) ? 1.0f : 0.0f;
                if (grp.weight[k] != 0.0f) grp.active = true;
                const int number = 4 + 4 * g + k;
                grp.profileLane[k] = profileChannelIndices.size() > 4 &&
                                     std::find(profileChannelIndices.begin() + 4, profileChannelIndices.end(), number) !=
                                         profileChannelIndices.end();
                const int e = 4 * g + k;
                // Lanes of the first D extra channels and of those named after process inks are
                // left out of the curves.
                grp.curveLane[k] = !(e < D || std::find(processNamed.begin(), processNamed.end(), e) != processNamed.end());
            }
            // A group without a row of its own borrows the one before it, and -1 means no row.
            // With two rows, groups 0 to 3 get 0, 1, 1 and -1.
            if (p.spotLut) grp.curveRow = g < p.spotLut.height ? g : (g > 0 && g - 1 < p.spotLut.height ? g - 1 : -1);
            p.anyActive = p.anyActive || grp.active;
            p.groups.push_back(grp);
        }
    }

    // The increment is atomic, so tiles set up at once by different renderers still get different
    // numbers.
    p.call = ++theCalls;
    job.lookUps = theColouring.load() != Colouring::pixelByPixel;
    return true;
}

bool TileRenderer_CPU::renderTile(const std::string& name, Bitmap** out, bool)
{
    return colourTiles({name}, {out ? *out : nullptr}, nullptr).front();
}

std::vector<bool> TileRenderer_CPU::renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs)
{
    return colourTiles(names, outs, nullptr);
}

// An outs list shorter than names counts as null for the rest, so those tiles are coloured into
// bitmaps their jobs own.
std::vector<bool> TileRenderer_CPU::colourTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs,
                                                const AroundEachTile* around)
{
    const std::size_t count = names.size();
    std::vector<bool> coloured(count, false);
    // Set up on this thread, in order, as calls one after another would.
    // What a set-up reads of this renderer is the same for every tile; what
    // it leaves that a tile's end reads (the channels the tile has, in the
    // cache file's name) is kept for that end.
    std::vector<std::unique_ptr<detail::TileJob>> jobs;
    std::vector<int> jobOf(count, -1);
    std::vector<std::uint32_t> channels(count);
    for (std::size_t i = 0; i < count; ++i) {
        Bitmap* out = i < outs.size() ? outs[i] : nullptr;
        if (!around || !around->before || around->before(i, out)) {
            auto job = std::make_unique<detail::TileJob>();
            if (setUpTile(names[i], out, *job)) {
                if (job->done) {
                    coloured[i] = true;
                } else {
                    // Tiles left out, refused or already finished have no job, so tile and job
                    // numbers can differ and jobOf links them.
                    jobOf[i] = int(jobs.size());
                    jobs.push_back(std::move(job));
                }
            }
        }
        channels[i] = availableChannels;
    }
    shareAmongWorkers(jobs);
    const std::uint32_t last = availableChannels;
    for (std::size_t i = 0; i < count; ++i) {
        availableChannels = channels[i];
        if (jobOf[i] >= 0) {
            const detail::TileJob& job = *jobs[std::size_t(jobOf[i])];
            // Failure shows only once the rows have been worked on, so it is read here, after the
            // workers are done, and not at set-up.
            if (job.p.failed.load()) {
                printDiagnostic("!!!!!!!!!!!!!!!!!!SpectralLUTS empty, probably Hybrid mode on multichannel tif image. We "
                                "do not fully support this type of multichannel yet.............\n");
            } else {
                writeTileCacheFile(names[i], *job.p.out);
                coloured[i] = true;
            }
        }
        if (around && around->after) around->after(i, coloured[i]);
    }
    // The mask ends as the last set-up left it, whatever the loop put in for the individual tiles.
    availableChannels = last;
    return coloured;
}

void TileRenderer_CPU::shareAmongWorkers(std::vector<std::unique_ptr<detail::TileJob>>& jobs)
{
    const int tiles = int(jobs.size()), workers = workerCount();
    if (tiles == 0) return;
    // Whole tiles when each worker has one: each prepares its tile's
    // look-ups in tables of its thread's own. Fewer tiles are cut into
    // runs of rows as well, a few a worker, which wait for look-ups made
    // once a tile, a step before.
    int rows = 1;
    for (const auto& job : jobs) rows = std::max(rows, job->p.planeHeight);
    // The aim is about four pieces a worker, rounded up: 3 tiles on 8 workers give (32 + 2) / 3 =
    // 11 parts each, 33 pieces in all. No tile is cut into more parts than the tallest one has
    // rows.
    const int parts = tiles >= workers ? 1 : std::min(rows, (4 * workers + tiles - 1) / tiles);
    if (parts == 1) {
        detail::runPieces(tiles, workers, [&jobs](int t) {
            // A thread's next tile overwrites these tables, so preparing and colouring a tile must
            // stay together in one piece.
            thread_local detail::TileTables tables;
            detail::TileJob& job = *jobs[std::size_t(t)];
            prepareLookUps(job, tables);
            colourRows(job, 0, job.p.planeHeight);
        });
        return;
    }
    while (myTables.size() < jobs.size()) myTables.push_back(std::make_unique<detail::TileTables>());
    // This pass has to finish for all tiles before the next starts, because rows of one tile may
    // be coloured by several threads reading the same tables.
    detail::runPieces(tiles, workers, [&](int t) { prepareLookUps(*jobs[std::size_t(t)], *myTables[std::size_t(t)]); });
    detail::runPieces(tiles * parts, workers, [&jobs, parts](int piece) {
        detail::TileJob& job = *jobs[std::size_t(piece / parts)];
        const int height = job.p.planeHeight, part = piece % parts;
        // Each part ends where the next begins, so no row is missed or coloured twice: 10 rows in
        // 4 parts split at 0, 2, 5, 7 and 10.
        const int first = int(long(height) * part / parts), end = int(long(height) * (part + 1) / parts);
        // The part count follows the tallest tile, so a shorter one can have empty parts.
        if (first < end) colourRows(job, first, end);
    });
}

} // namespace orvane
