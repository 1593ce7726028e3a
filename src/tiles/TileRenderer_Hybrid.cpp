#include "tiles/TileRenderer_Hybrid.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <set>

namespace orvane {

TileRenderer_Hybrid::TileRenderer_Hybrid(bool useGLSL) : TileRenderer_GPU(useGLSL), TileRenderer_CPU()
{
    // Tiles of five or more channels stay 8 bits a sample on the CPU side.
    multichannelInputBits = 8;
}

TileRenderer_Hybrid::~TileRenderer_Hybrid() = default;

namespace {

// The file's pixels into the caller's bitmap of the same form: the bitmap
// stays the caller's (it may be on the caller's stack).
bool copyPixels(const Bitmap& from, Bitmap& to)
{
    if (!from.data || !to.data || from.width != to.width || from.height != to.height ||
        from.samplesPerPixel != to.samplesPerPixel || from.bitsPerSample != to.bitsPerSample)
        return false;
    const std::size_t row = std::size_t(from.width) * from.bytesPerPixel;
    for (int y = 0; y < from.height; ++y) std::memcpy(to.pixel(0, y), from.pixel(0, y), row);
    return true;
}

} // namespace

bool TileRenderer_Hybrid::prepareTile(const std::string& name, Bitmap* callers, bool flag, Tile& tile)
{
    if (!flag) {
        Bitmap* read = nullptr;
        if (loadTileChannels(name, &read)) {
            std::unique_ptr<Bitmap> copy(read);
            if (!callers) {
                tile.own = std::move(copy);
                tile.bitmap = tile.own.get();
                tile.fromFile = true;
                return true;
            }
            if (copyPixels(*copy, *callers)) {
                tile.bitmap = callers;
                tile.fromFile = true;
                return true;
            }
            // A caller's bitmap of another form is coloured into.
        }
    }
    Bitmap* input = getInputTile(name);
    if (!input) return false;
    if (!callers) {
        const bool planar = input->channels != input->samplesPerPixel && input->channels > 0;
        const int planeHeight = planar ? input->height / ((input->channels + 3) / 4) : input->height;
        tile.own = std::make_unique<Bitmap>(input->width, planeHeight, 4, 8);
    }
    tile.bitmap = callers ? callers : tile.own.get();
    return true;
}

bool TileRenderer_Hybrid::enterTile(const std::string& name, Tile& tile, bool flag)
{
    if (!tile.bitmap) return false;
    // A tile that could not become a texture is reported, not drawn as nothing.
    const bool entered = setBitmapToDisplay(*tile.bitmap, name);
    if (entered && overlayCallback) renderTileOffscreen(name, tile.bitmap, flag);
    return entered;
}

bool TileRenderer_Hybrid::renderTile(const std::string& name, Bitmap** out, bool flag)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Tile tile;
    if (!prepareTile(name, out ? *out : nullptr, flag, tile)) return false;
    if (!tile.fromFile) {
        Bitmap* address = tile.bitmap;
        if (!TileRenderer_CPU::renderTile(name, &address, flag)) return false;
    }
    return enterTile(name, tile, flag);
}

std::vector<bool> TileRenderer_Hybrid::renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs)
{
    // An overlay draws with what the renderer holds for its own tile: one
    // tile at a time.
    if (overlayCallback) return TileRenderer::renderTiles(names, outs);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    std::vector<bool> answers;
    answers.reserve(names.size());
    // A name met again waits for the first one's end: it may read the file
    // that end wrote.
    for (std::size_t from = 0; from < names.size();) {
        std::set<std::string> seen;
        std::size_t end = from;
        while (end < names.size() && seen.insert(names[end]).second) ++end;
        const std::vector<std::string> run(names.begin() + std::ptrdiff_t(from), names.begin() + std::ptrdiff_t(end));
        std::vector<Bitmap*> runOuts;
        for (std::size_t i = from; i < end; ++i) runOuts.push_back(i < outs.size() ? outs[i] : nullptr);
        std::vector<Tile> tiles(run.size());
        std::vector<bool> ready(run.size(), false);
        AroundEachTile around;
        around.before = [&](std::size_t i, Bitmap*& out) {
            ready[i] = prepareTile(run[i], out, false, tiles[i]);
            out = tiles[i].bitmap;
            return ready[i] && !tiles[i].fromFile;
        };
        around.after = [&](std::size_t i, bool coloured) {
            answers.push_back(ready[i] && (tiles[i].fromFile || coloured) && enterTile(run[i], tiles[i], false));
            tiles[i].own.reset();
        };
        colourTiles(run, runOuts, &around);
        from = end;
    }
    return answers;
}

} // namespace orvane
