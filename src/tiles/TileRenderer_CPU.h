#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tiles/TileRenderer.h"

namespace orvane {

namespace detail {
struct TileTables;
struct TileJob;
} // namespace detail

/// Colours tiles on the processor: the press simulation of the proof's maps
/// (multilinear look-up in the device-to-XYZ map, or a reflectance spectrum
/// with spot inks), then the display's matrix and tone tables. Everything
/// that depends on the tile alone is prepared once per call (for 8-bit
/// tiles, what each sample value gives); the work is then shared among the
/// workers of a process-wide pool, which only read what was prepared and
/// each write tiles or rows of their own.
class TileRenderer_CPU : public virtual TileRenderer {
public:
    TileRenderer_CPU();
    ~TileRenderer_CPU() override;

    bool usesShaders() override { return false; }
    /// `out` points at the caller's output bitmap: the tile's width and
    /// plane height, 3 or 4 samples of 8, 16 or 32 bits.
    bool renderTile(const std::string& name, Bitmap** out, bool flag) override;
    /// Colours several cached input tiles, each as renderTile colours it,
    /// into outs[i] (as renderTile's `*out`), or into a bitmap of the call's
    /// own where that is null; what renderTile returns for each, in order.
    /// The tiles are shared among the workers, whole when there are as many
    /// as workers, so a worker the system holds back delays one tile, not
    /// each; fewer are shared by their rows too. A renderer built on this
    /// one whose renderTile does more overrides this too (colourTiles).
    std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs) override;

    /// Workers renderTile and renderTiles share their work among (the
    /// cores unless set); 1 colours on the caller's thread.
    static void setWorkerCount(int workers);
    static int workerCount();

    /// How renderTile works colours out: through its look-ups (the default),
    /// the same without the processor's 256-bit vectors, or pixel by pixel,
    /// the arithmetic the look-ups reproduce byte for byte (for checks).
    enum class Colouring { lookUps, narrowLookUps, pixelByPixel };
    static void setColouring(Colouring colouring);

protected:
    /// What a renderer built on this one does around each tile of a call.
    /// before(i, out) runs on the caller's thread just before tile i's
    /// set-up, in order, with the caller's bitmap (or null), which it may
    /// change; false leaves the tile out of the colouring. after(i, coloured)
    /// runs once every tile is coloured, in order, right after tile i's end
    /// (its cache file written), the channels its set-up found restored.
    /// Either may be empty.
    struct AroundEachTile {
        std::function<bool(std::size_t, Bitmap*&)> before;
        std::function<void(std::size_t, bool)> after;
    };
    /// renderTiles, with `around` (none: nothing more).
    std::vector<bool> colourTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs,
                                  const AroundEachTile* around);

private:
    /// The tiles' rows, shared among the workers.
    void shareAmongWorkers(std::vector<std::unique_ptr<detail::TileJob>>& jobs);
    /// The XYZ map in use as normalised floats, four a node, kept from one
    /// tile to the next while the map stays the same.
    const float* preparedMap(const Bitmap& map, const std::string& key);
    /// What a tile's colouring needs, made on the caller's thread; false
    /// when the tile cannot be coloured, true with job.done when the tile
    /// is finished already.
    bool setUpTile(const std::string& name, Bitmap* out, detail::TileJob& job);

    std::vector<float> myPreparedMap;
    std::string myPreparedKey;
    /// Look-ups of the tiles of a call whose rows are shared, one a tile,
    /// rebuilt each call, kept for their memory.
    std::vector<std::unique_ptr<detail::TileTables>> myTables;
};

/// A copy whose channel i is the source channel named by letter i of the
/// order ("a" = channel 0, "." = none), with one more channel per entry of
/// extraChannels. The caller owns it.
std::unique_ptr<Bitmap> remapChannels(const Bitmap& source, const std::string& order,
                                      const std::vector<int>& extraChannels);

} // namespace orvane
