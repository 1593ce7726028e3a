/*
 * Draws one tiled, multi-level image through a tile renderer and reads single source pixels from
 * it. setProvider comes first: it stores the provider, keeps or builds the renderer and measures
 * the full size. draw then picks a level and sends each visible tile through requestTile, which
 * fills the renderer's input cache and renders the tile or queues it in pendingTiles;
 * renderPendingTiles works on that queue in small portions. Names made from position and level
 * identify a tile in both caches. getPixel goes around the renderer and keeps one source tile of
 * its own, at whatever level the shared provider is on.
 */
#include "tiles/QVLImage.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "tiles/ProviderTable.h"
#include "tiles/TIFFTOFProvider.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The sizes are compared first because the subtraction is unsigned and would wrap for a text
// shorter than the ending. No dot is asked for, so "scan_tif" ends with "tif" too.
bool endsWith(const std::string& text, std::string_view ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::unique_ptr<QVLImageProvider> makeFromTable(FileKind kind)
{
    for (const ProviderEntry& entry : providerEntries())
        if (entry.kind == kind) return entry.make();
    return nullptr;
}

int colorModelForSamples(int samples)
{
    if (samples == 4) return kColorCMYK;
    if (samples >= 5) return kColorNColor;
    if (samples == 1) return kColorGrey;
    return kColorRGB;
}

// Bitmap's own swapChannels and fillChannel work on bytes, which is right
// for 8-bit tiles only: a 16-bit tile in another channel order would get the
// bytes of its samples exchanged. These move whole samples.
int sampleBytes(const Bitmap& bitmap) { return std::max(1, bitmap.bitsPerSample / 8); }

// Exchanges two channels in place. An index outside the bitmap makes it a no-op, so order letters
// beyond the tile's samples change nothing. With 16-bit samples n is 2, and channel 2 starts at
// byte 4 of each pixel.
void swapSamples(Bitmap& bitmap, int a, int b)
{
    if (!bitmap.data || a < 0 || b < 0 || a >= bitmap.samplesPerPixel || b >= bitmap.samplesPerPixel || a == b)
        return;
    const int n = sampleBytes(bitmap);
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* p = bitmap.pixel(0, y);
        for (int x = 0; x < bitmap.width; ++x, p += bitmap.bytesPerPixel)
            std::swap_ranges(p + a * n, p + a * n + n, p + b * n);
    }
}

// The channel at full strength: all ones for integer samples, 1.0 for float.
void fillSample(Bitmap& bitmap, int channel, bool full)
{
    if (!bitmap.data || channel < 0 || channel >= bitmap.samplesPerPixel) return;
    const int n = sampleBytes(bitmap);
    std::uint8_t value[4] = {};
    if (full) {
        // All bits set would be a NaN when read as a 32-bit float, so 32-bit samples get the bytes
        // of 1.0 whether or not isFloat is set.
        if (bitmap.isFloat || bitmap.bitsPerSample == 32) {
            const float one = 1.0f;
            std::memcpy(value, &one, sizeof one);
        } else {
            std::memset(value, 0xFF, sizeof value);
        }
    }
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* p = bitmap.pixel(0, y) + channel * n;
        for (int x = 0; x < bitmap.width; ++x, p += bitmap.bytesPerPixel) std::memcpy(p, value, std::size_t(n));
    }
}

std::string tileNameFor(const char* prefix, int x, int y, int level)
{
    // The longest result, a one-letter prefix with three 11-character numbers, takes 38
    // characters, so 64 is enough. Position 512, 256 at level 1 gives "(512,256)_1".
    char name[64];
    std::snprintf(name, sizeof name, "%s(%d,%d)_%d", prefix, x, y, level);
    return name;
}

// A decimal integer right after `from`, leading blanks skipped; false when
// there is none. Saturates where the C library's reading would overflow.
bool readNumberAfter(std::string_view text, std::size_t from, int& value)
{
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    bool negative = false;
    if (from < text.size() && (text[from] == '+' || text[from] == '-')) negative = text[from++] == '-';
    if (from >= text.size() || !std::isdigit(static_cast<unsigned char>(text[from]))) return false;
    long long v = 0;
    while (from < text.size() && std::isdigit(static_cast<unsigned char>(text[from]))) {
        // Capping at INT_MAX + 1 on every digit keeps v * 10 far from overflow however long the
        // number is, and still lets -2147483648 through. A positive 2147483648 comes down to
        // INT_MAX in the clamp below.
        v = std::min<long long>(v * 10 + (text[from] - '0'), INT_MAX + 1LL);
        ++from;
    }
    if (negative) v = -v;
    value = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

void readLimit(std::string_view text, std::string_view key, int& value)
{
    // Each way out without a number leaves value as it was, which is how a missing key keeps its
    // default.
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return;
    const std::size_t equals = text.find('=', at + key.size());
    if (equals == std::string_view::npos) return;
    readNumberAfter(text, equals + 1, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Provider factory and cache limits

std::unique_ptr<QVLImageProvider> createImageProvider(const std::string& name)
{
    if (name.size() <= 4) return nullptr;
    const std::string lower = lowerCase(name);
    if (endsWith(lower, "tif") || endsWith(lower, "tiff")) return makeFromTable(FileKind::tiff);
    if (endsWith(lower, "zoom") || endsWith(lower, "tiles")) return std::make_unique<TIFFTOFProvider>();
    if (endsWith(lower, "png")) return makeFromTable(FileKind::png);
    if (endsWith(lower, "psd")) return makeFromTable(FileKind::psd);
    if (endsWith(lower, "jpg") || endsWith(lower, "jpeg")) return makeFromTable(FileKind::jpeg);
    return nullptr;
}

CacheLimits parseCacheDefaults(std::string_view text)
{
    CacheLimits limits;
    readLimit(text, "MAX_TILES_TO_CACHE", limits.tiles);
    readLimit(text, "MAX_MB_TO_INPUT_CACHE", limits.inputMegabytes);
    readLimit(text, "MAX_MB_TO_OUTPUT_CACHE", limits.outputMegabytes);
    // A fresh CacheLimits holds the defaults and serves as the floor: 200 tiles in the text end as
    // 500, while 800 stay 800.
    const CacheLimits least;
    limits.tiles = std::max(limits.tiles, least.tiles);
    limits.inputMegabytes = std::max(limits.inputMegabytes, least.inputMegabytes);
    limits.outputMegabytes = std::max(limits.outputMegabytes, least.outputMegabytes);
    return limits;
}

CacheLimits limitsForDisplayWidth(CacheLimits limits, double displayWidth)
{
    // Taking the larger value keeps a higher limit from the file: 2000 tiles stay 2000, 600 become
    // 1000. A width of exactly 3800 changes nothing.
    if (displayWidth > 3800) {
        limits.tiles = std::max(limits.tiles, 1000);
        limits.inputMegabytes = std::max(limits.inputMegabytes, 500);
        limits.outputMegabytes = std::max(limits.outputMegabytes, 500);
    }
    return limits;
}

// ---------------------------------------------------------------------------
// QVLImage

QVLImage::QVLImage() = default;

// The provider is left alone because it is not owned. The renderer and the cached bitmap are
// destroyed with their members after this body, so they still exist while releaseSubstrate runs.
QVLImage::~QVLImage()
{
    std::fputs("FREEING QVLImage\n", stderr);
    releaseSubstrate();
}

bool QVLImage::renderTileByName(const std::string& name)
{
    return renderer && renderer->renderTile(name, nullptr, false);
}

std::vector<bool> QVLImage::renderTilesByName(const std::vector<std::string>& names)
{
    // One false per name, so a caller can pair answers with names by index even without a
    // renderer.
    if (!renderer) return std::vector<bool>(names.size(), false);
    return renderer->renderTiles(names, {});
}

void QVLImage::setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

// The angle is cut to whole degrees first: 180.5 counts as 180 and answers false. Any whole angle
// that is no multiple of 180 answers true, 45 as well as 90.
bool QVLImage::isRotated90() const { return int(rotation) % 180 != 0; }

std::unique_ptr<Bitmap> QVLImage::makeTileBitmap(QVLImageProvider& source)
{
    const int w = source.getTileWidth(), h = source.getTileHeight();
    const int samples = source.getSamplesPerPixel(), bits = source.getBitsPerSample();
    // A source without a tile size, or one whose byte count comes back as 0, gives null before
    // anything is allocated; callers have to check for it.
    if (w <= 0 || h <= 0 || bitmapBytesFor(w, h, samples, bits) == 0) return nullptr;
    auto bitmap = std::make_unique<Bitmap>(w, h, samples, bits);
    // Edge tiles are read only where they lie inside the level: what is left
    // must be empty, not what the allocator had there.
    bitmap->fill(0);
    bitmap->colorModel = colorModelForSamples(samples);
    return bitmap;
}

// Sorts the letters into alphabetical order and repeats each exchange on the samples. With "cab",
// position 0 wants sample 2: samples 0 1 2 become 2 1 0 and the letters "acb". Position 1 then
// trades with 2, giving samples 2 0 1 and "abc". It works in place, so running it twice on one
// bitmap reorders it twice.
void QVLImage::applyChannelOrder(Bitmap& bitmap) const
{
    if (channelOrder.empty()) return;
    std::string s = channelOrder;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const int a = s[i] - 'a';
        // A letter that equals its position is already in place; lower ones, and characters before
        // 'a', are passed over.
        if (a <= int(i)) continue;
        // If the letter for this position does not come later, the text is no permutation and the
        // position keeps its sample.
        const std::size_t j = s.find(char('a' + int(i)), i + 1);
        if (j == std::string::npos) continue;
        swapSamples(bitmap, a, int(i));
        // The exchange moved the sample of channel i to channel a, so the letter that asked for i
        // must now point to a.
        s[j] = char('a' + a);
        s[i] = char('a' + int(i));
    }
}

bool QVLImage::readTileInto(QVLImageProvider& source, int x, int y, Bitmap& bitmap, bool solid) const
{
    // Solid mode does not touch the source: solidChannel is filled and the other channels are
    // zero. The channel order still applies afterwards, so with "cab" and solidChannel 2 the full
    // channel ends up as channel 0.
    if (solid && solidChannel != -1) {
        for (int c = 0; c < bitmap.samplesPerPixel; ++c) fillSample(bitmap, c, c == solidChannel);
    } else if (!source.readTileAt(x, y, bitmap)) {
        return false;
    }
    applyChannelOrder(bitmap);
    return true;
}

// Does only what the caches leave to do: a tile in the output cache skips reading and rendering,
// one in the input cache skips just the read. A tile without output is then rendered at once, or
// queued unless the renderer can draw it straight from its input.
std::string QVLImage::requestTile(int x, int y, QVLImageProvider* source, bool renderNow, bool immediate)
{
    if (immediate) return renderTileNow(x, y, source);
    if (!source || !renderer) return {};
    const std::string name = tileNameFor("", x, y, source->getLevel());
    if (!renderer->hasOutputTile(name)) {
        if (!renderer->hasInputTile(name)) {
            const std::unique_ptr<Bitmap> tile = makeTileBitmap(*source);
            if (!tile || !readTileInto(*source, x, y, *tile, true)) return {};
            renderer->setBitmapForTileWithID(*tile, name);
        }
        if (renderNow)
            renderTileByName(name);
        else if (!renderer->drawsTileFromInput(name))
            pendingTiles.push_back(name);
    }
    // Paper is optional: while no substrate tile can be had, the name is still returned and draw
    // goes on with the tile. Only a paper that was loaded and then refused by loadPaperTile gives
    // an empty name.
    if (!substratePath.empty() && !renderer->selectPaperTexture(name)) {
        const std::unique_ptr<Bitmap> paper(loadSubstrateTile(name, substratePath, source->getLevel()));
        if (paper && !loadPaperTile(name, *paper)) return {};
    }
    return name;
}

// The "x" keeps this name apart from the one requestTile uses for the same place, so removing the
// input at the end cannot take away a tile that draw relies on. Passing false for solid reads the
// real samples even while solidChannel is set.
std::string QVLImage::renderTileNow(int x, int y, QVLImageProvider* source)
{
    if (!source || !renderer) return {};
    const std::string name = tileNameFor("x", x, y, source->getLevel());
    const std::unique_ptr<Bitmap> tile = makeTileBitmap(*source);
    if (!tile || !readTileInto(*source, x, y, *tile, false)) return {};
    renderer->setBitmapForTileWithID(*tile, name);
    renderer->renderTile(name, nullptr, false);
    renderer->removeInputTile(name);
    return name;
}

// With seven names queued, the first batch takes four. If two of them report work, the next batch
// takes two; if both do, the count reaches 4 and the seventh name is dropped unasked. False can
// also come back with nothing left over, when exactly four were queued and all reported work.
bool QVLImage::renderPendingTiles()
{
    // At most four tiles that report work. The names go in batches of as
    // many as may still report it before the fourth, so a batch never
    // reaches past it: the names and order tried one at a time, the work
    // of a batch's tiles shared.
    constexpr int kMostWorked = 4;
    bool completed = true;
    int worked = 0;
    for (std::size_t next = 0; completed && next < pendingTiles.size();) {
        const std::size_t take = std::min(pendingTiles.size() - next, std::size_t(kMostWorked - worked));
        const std::vector<std::string> batch(pendingTiles.begin() + std::ptrdiff_t(next),
                                             pendingTiles.begin() + std::ptrdiff_t(next + take));
        next += take;
        const std::vector<bool> answers = renderTilesByName(batch);
        for (std::size_t i = 0; i < take && i < answers.size(); ++i)
            if (answers[i]) ++worked;
        completed = worked < kMostWorked;
    }
    // The names not reached are asked for again by the next draw.
    pendingTiles.clear();
    return completed;
}

// Scroll, spans and tile positions are in pixels of the chosen level, and z turns them into screen
// pixels. Setting the level changes what the provider reports, so tile size, width and height must
// be read after it. A return added between glPushMatrix and glPopMatrix would leave a matrix on
// the stack with every frame.
bool QVLImage::draw(int originX, int originY, int scrollX, int scrollY, int viewW, int viewH, float zoom,
                    bool scrollInImagePixels, bool relativeToScroll, bool drawTiles)
{
    if (!provider || !renderer) return false;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    renderer->rendererViewportWidth = viewportWidth;
    renderer->rendererViewportHeight = viewportHeight;

    // The floor keeps 1 / z finite for a zoom of zero or less and bounds the level below: 1 /
    // 0.001 gives level 9.
    float z = std::max(zoom, 0.001f);
    float ratio = 1.0f;
    // Zoom 0.3 gives log2(3.33), about 1.74, and so level 1. If the full width is 4096 and that
    // level is 2048 wide, ratio is 2 and z becomes 0.6, the scale for the level's own pixels. With
    // a single level z stays the plain zoom.
    if (provider->getNumLevels() >= 2) {
        // floor(log2(1 / z)), as the float logarithm times 1 / ln 2 truncates.
        const int level = z > 0.5f ? 0 : int(double(std::log(1.0f / z)) * 1.4426950408889634);
        if (level != provider->getLevel()) provider->setLevel(level);
        if (provider->getWidth() > 0) ratio = float(fullWidth) / float(provider->getWidth());
        z = ratio * z;
    }
    const int tw = provider->getTileWidth(), th = provider->getTileHeight();
    // ratio is 0 when fullWidth is 0. Leaving here keeps the divisions and remainders below from a
    // zero divisor.
    if (tw <= 0 || th <= 0 || !(ratio > 0.0f)) return false;
    // Whole pixels per drawn tile, so neighbouring tiles meet without a seam.
    z = std::ceil(float(tw) * z) / float(tw);

    const float scale = scrollInImagePixels ? 1.0f / ratio : ratio;
    const int sx = int(float(scrollX) * scale), sy = int(float(scrollY) * scale);
    const int W = provider->getWidth(), H = provider->getHeight();
    // The spans are the view's size in level pixels plus two tiles, which covers tiles only partly
    // in view.
    const int spanX = int(float(viewW) / z + float(2 * tw));
    const int spanY = int(float(viewH) / z + float(2 * th));
    // For a sideways image the first column and the first row both start earlier, by one pixel
    // less than two tiles.
    const int margin = int(rotation) % 180 != 0 ? 1 - 2 * tw : 0;
    const int firstX = std::max(0, (sx + margin) - ((sx + margin) % tw));
    // row counts from the image's upper edge and bottom from its lower edge, so the loop raises
    // one and lowers the other. With H 1000, 256-pixel tiles, a view 600 high, z 1 and no scroll
    // or rotation, spanY is 1112, r is -112, row 0 and bottom 744. The rows 0, 256, 512 and 768
    // then have bottoms 744, 488, 232 and -24; the last is negative because 1000 is no multiple of
    // 256.
    const int r = margin + H - spanY - sy;
    int row = r - (r % th);
    int bottom = std::max(0, H - row - th);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // OpenGL applies these calls to a vertex from last to first: shift by the pivot, turn, shift
    // back, scale, then flip y.
    glScalef(1, -1, 1);
    glScalef(scaleX, scaleY, 1);
    glTranslatef(-pivotX, -pivotY, 0);
    glRotatef(rotation, 0, 0, 1);
    glTranslatef(pivotX, pivotY, 0);

    // This is a whole number after the rounding of z: 256 * 0.6 is 153.6, so the tile is drawn 154
    // wide.
    renderer->tileDrawWidth = float(tw) * z;
    renderer->tileDrawHeight = float(th) * z;
    renderer->drawViewWidth = float(viewW);
    renderer->drawViewHeight = float(viewH);
    viewWidth = float(viewW);
    viewHeight = float(viewH);

    provider->clearMissingTiles();
    // Must be emptied before the loop, where requestTile fills it with the names of this frame.
    pendingTiles.clear();
    tilesDrawn = 0;
    // In a compare mode tiles are rendered during the draw itself, so none is queued.
    const bool renderNow = renderer->compareMode != 0;
    int rowBase = bottom - (relativeToScroll ? sy : 0);
    while (bottom > sy - spanY) {
        const float screenY = std::floor(float(rowBase) * z);
        for (int x = firstX; x < spanX + sx; x += tw) {
            // Leaves only the current row: rows outside the image pass without a tile while the
            // outer loop moves on, and an x past the width ends its row.
            if (x < 0 || row < 0 || x >= W || row >= H) break;
            const std::string name = requestTile(x, row, provider, renderNow, false);
            if (name.empty()) continue;
            renderer->tileScreenX = std::floor(float(x - (relativeToScroll ? sx : 0)) * z) + float(std::max(0, originX));
            renderer->tileScreenY = float(std::max(0, originY)) + screenY;
            glEnable(GL_SCISSOR_TEST);
            // With drawTiles false the tiles are still requested, and so read and queued, but none
            // is shown or counted.
            if (drawTiles && drawTileByName(name)) ++tilesDrawn;
            glDisable(GL_SCISSOR_TEST);
        }
        bottom -= th;
        rowBase -= th;
        row += th;
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return true;
}

// Shifts full-size coordinates down to the provider's current level. At level 2, x 3000 becomes
// 750; with 256-pixel tiles that is offset 238 in the tile that starts at 512. Neighbouring
// queries are answered from the kept tile without another read, and no renderer is needed.
bool QVLImage::getPixel(int x, int y, ChannelValues& out)
{
    if (!provider || x < 0 || y < 0 || x >= fullWidth || y >= fullHeight) return false;
    const int level = provider->getLevel();
    // Keeps the shift count below the width of int, beyond which a shift is undefined.
    if (level < 0 || level > 30) return false;
    const int lx = x >> level, ly = y >> level;
    const bool cached = pixelCache && pixelCacheLevel == level && lx >= pixelCacheX && ly >= pixelCacheY &&
                        lx < pixelCacheX + pixelCache->width && ly < pixelCacheY + pixelCache->height;
    if (!cached) {
        // Dropped before the new position is stored, so a failed read cannot leave the old tile
        // under the new coordinates.
        pixelCache.reset();
        const int tw = provider->getTileWidth(), th = provider->getTileHeight();
        if (tw <= 0 || th <= 0) return false;
        pixelCacheX = lx - lx % tw;
        pixelCacheY = ly - ly % th;
        pixelCacheLevel = level;
        std::unique_ptr<Bitmap> tile = makeTileBitmap(*provider);
        if (!tile || !provider->readTileAt(pixelCacheX, pixelCacheY, *tile)) return false;
        applyChannelOrder(*tile);
        pixelCache = std::move(tile);
    }
    const Bitmap& tile = *pixelCache;
    const std::uint8_t* p = tile.pixel(lx - pixelCacheX, ly - pixelCacheY);
    // Values past the smaller of capacity and sample count stay as the caller had them. A null
    // values pointer gives true with nothing written.
    const int n = std::min(out.capacity, tile.samplesPerPixel);
    for (int c = 0; c < n && out.values; ++c) {
        if (tile.bitsPerSample == 8) {
            out.values[c] = float(p[c]) / 255.0f;
        } else if (tile.bitsPerSample == 16) {
            std::uint16_t v;
            // Copied rather than cast, since p is a byte pointer with no promise of 16-bit
            // alignment.
            std::memcpy(&v, p + 2 * c, sizeof v);
            out.values[c] = float(v) / 65535.0f;
        } else {
            // Depths other than 8 and 16 are taken as four-byte floats and passed on unscaled.
            std::memcpy(&out.values[c], p + 4 * c, sizeof(float));
        }
    }
    return true;
}

void QVLImage::getSimulatedChannelNames(std::vector<std::string>& names)
{
    if (!provider) return;
    if (const std::vector<std::string>* simulated = provider->getSimulatedChannelNames())
        names.insert(names.end(), simulated->begin(), simulated->end());
}

std::string QVLImage::spotDefinitionsFile() const
{
    if (!provider || !provider->getChannelNames()) return {};
    const std::string* path = provider->getSpotDefinitionsPath();
    if (!path || fileAccessUtf8(path->c_str(), 4) != 0) return {};
    return *path;
}

// channelNames, when set, wins over the provider's names. With four samples or fewer, or no
// readable definitions file, the spot list stays empty but is still handed to the renderer.
void QVLImage::passSpotChannels()
{
    const std::string spotFile = spotDefinitionsFile();
    std::vector<std::string> spots;
    if (provider && provider->getSamplesPerPixel() > 4 && !spotFile.empty()) {
        const std::vector<std::string>* names = &channelNames;
        if (names->empty()) names = provider->getChannelNames();
        for (std::size_t i = 4; names && i < names->size(); ++i) {
            std::fprintf(stderr, "Channel %d = %s\n", int(i), (*names)[i].c_str());
            spots.push_back((*names)[i]);
        }
    }
    if (!renderer) return;
    renderer->imageChannelCount = channelCount;
    // A positive channel weight adds a call with true; the call with false is made either way and
    // comes last.
    if (std::any_of(renderer->channelWeights.begin(), renderer->channelWeights.end(), [](float w) { return w > 0; }))
        renderer->setupSpotColors(spotFile, spots, true);
    renderer->setupSpotColors(spotFile, spots, false);
}

bool QVLImage::setupSpotChannels()
{
    passSpotChannels();
    return true;
}

// ---------------------------------------------------------------------------
// Provider and renderer

bool QVLImage::setProvider(const std::string& supportFolder, QVLImageProvider* newProvider, std::int32_t displayID,
                           const std::string& profileName, std::int32_t intent, bool useGPU)
{
    // Both checks come before any member changes, so a call refused here leaves the image as it
    // was.
    if (fileAccessUtf8(supportFolder.c_str(), 4) != 0 || !newProvider) return false;
    // The format of the provider before, kept here: the document may have
    // destroyed that provider already.
    const Format format{newProvider->getSamplesPerPixel(), newProvider->getBitsPerSample(),
                        newProvider->getTileWidth(), newProvider->getTileHeight(), newProvider->isCMYK()};
    // With a renderer present and the same format, that renderer stays and only its caches are
    // flushed; displayID, profileName, intent and useGPU are then not looked at.
    const bool unchanged = myHasFormat && format == myFormat;
    provider = newProvider;
    myHasFormat = true;
    myFormat = format;
    // The kept tile holds samples of the provider before, and its level and position could match
    // the new one's.
    pixelCache.reset();
    bool result = true;
    if (renderer && unchanged)
        renderer->flushAllCaches();
    else
        result = CreateTileRenderer(supportFolder, displayID, useGPU, profileName, intent);
    // The full size is the size at level 0, so the provider is moved there for the reading and
    // then put back on its level.
    const int level = provider->getLevel();
    if (level != 0) provider->setLevel(0);
    fullWidth = provider->getWidth();
    fullHeight = provider->getHeight();
    if (level != 0) provider->setLevel(level);
    return result;
}

bool QVLImage::CreateTileRenderer(const std::string& supportFolder, std::int32_t displayID, bool useGPU,
                                  const std::string& profileName, std::int32_t intent)
{
    if (!provider) return false;
    const int samples = provider->getSamplesPerPixel(), bits = provider->getBitsPerSample();
    const bool canHandle = samples <= 32 && (bits == 8 || bits == 16 || bits == 32);
    readCPUForcingFile();
    std::fprintf(stderr, "SHADERS ENABLED: %s\n", cpuRenderingForced() ? "NO" : "YES");
    std::fprintf(stderr, "canHandleFormat: %s\n", canHandle ? "YES" : "NO");
    if (!canHandle) return false;

    renderer.reset(makeRenderer(std::uint32_t(displayID), useGPU));
    std::fprintf(stderr, "tileRenderer=%lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(renderer.get())));

    // The chain stops at the first step that fails. Dropping the renderer then makes draw and
    // requestTile turn back at their null checks instead of using one that is half set up.
    const bool ready = renderer && renderer->setSupportFolder(supportFolder) &&
                       renderer->setSingleChannelProfile(supportFolder + "/QVL Gray.icc") &&
                       setProfile(profileName, intent);
    if (!ready) {
        renderer.reset();
        return false;
    }
    renderer->smoothMagnification = true;
    renderer->buildMaskSuffix = true;
    // Passing the mask its own value runs the setter once with buildMaskSuffix already on.
    renderer->setChannelMask(renderer->channelMask);

    CacheLimits limits;
    // Without the file the defaults of CacheLimits stand.
    if (std::FILE* file = fileOpenUtf8((supportFolder + "/cacheDefaults.txt").c_str(), "rb")) {
        std::string text;
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
        std::fclose(file);
        limits = parseCacheDefaults(text);
    }
    const std::int32_t index = getDisplayIndexFromID(displayID);
    const DisplayRect rect = getDisplayRectFromIndex(index);
    const float dpi = getScreenDPI(displayID);
    myLogger(myLoggerSettings{"tile", {}, true, {}, 0}).print("CreateTileRenderer: dpi=%f width=%d\n", double(dpi), int(rect.width()));
    // Comes after the file is read, so a wide display can raise the file's limits but not lower
    // them.
    limits = limitsForDisplayWidth(limits, rect.width());
    std::fprintf(stderr, "MAX_TILES_TO_CACHE = %d\nMAX_MB_TO_INPUT_CACHE=%d\nMAX_MB_TO_OUTPUT_CACHE=%d\n",
                 limits.tiles, limits.inputMegabytes, limits.outputMegabytes);
    // Megabytes in 64 bits: 2048 MB and more do not fit a 32-bit product.
    renderer->setInputCacheLimits(std::uint32_t(limits.tiles), std::uint64_t(limits.inputMegabytes) * 1048576u);
    // The tile limit is given to each cache in full, not shared between the two.
    renderer->setOutputCacheLimits(std::uint32_t(limits.tiles), std::uint64_t(limits.outputMegabytes) * 1048576u);
    return true;
}

bool setupOrthoProjection()
{
    // glOrtho multiplies the current matrix, so the identity has to be loaded first. The modelview
    // matrix is left selected, and later matrix calls act on it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // gluOrtho2D(-1, 1, -1, 1) is this orthographic box with near -1, far 1.
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return true;
}

} // namespace orvane
