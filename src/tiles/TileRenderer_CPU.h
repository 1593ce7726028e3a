#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tiles/TileRenderer.h"

namespace orvane {

namespace detail {
struct TileTables;
}

/// Colours tiles on the processor: the press simulation of the proof's maps
/// (multilinear look-up in the device-to-XYZ map, or a reflectance spectrum
/// with spot inks), then the display's matrix and tone tables. Everything
/// that depends on the tile alone is prepared once per call (for 8-bit
/// tiles, what each sample value gives); the rows are then shared among the
/// workers of a fixed pool, which only read the prepared tables and each
/// write rows of their own.
class TileRenderer_CPU : public virtual TileRenderer {
public:
    TileRenderer_CPU();
    ~TileRenderer_CPU() override;

    bool usesShaders() override { return false; }
    /// `out` points at the caller's output bitmap: the tile's width and
    /// plane height, 3 or 4 samples of 8, 16 or 32 bits.
    bool renderTile(const std::string& name, Bitmap** out, bool flag) override;

    /// Workers renderTile spreads rows over (the cores unless set); 1 renders on the caller's thread.
    static void setWorkerCount(int workers);
    static int workerCount();

    /// How renderTile works colours out: through its look-ups (the default),
    /// the same without the processor's 256-bit vectors, or pixel by pixel,
    /// the arithmetic the look-ups reproduce byte for byte (for checks).
    enum class Colouring { lookUps, narrowLookUps, pixelByPixel };
    static void setColouring(Colouring colouring);

private:
    /// The XYZ map in use as normalised floats, four a node, kept from one
    /// tile to the next while the map stays the same.
    const float* preparedMap(const Bitmap& map, const std::string& key);

    std::vector<float> myPreparedMap;
    std::string myPreparedKey;
    /// Look-ups of an 8-bit tile, rebuilt each call, kept for their memory.
    std::unique_ptr<detail::TileTables> myTables;
};

/// A copy whose channel i is the source channel named by letter i of the
/// order ("a" = channel 0, "." = none), with one more channel per entry of
/// extraChannels. The caller owns it.
std::unique_ptr<Bitmap> remapChannels(const Bitmap& source, const std::string& order,
                                      const std::vector<int>& extraChannels);

} // namespace orvane
