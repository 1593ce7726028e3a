#pragma once

// The colouring of a CPU-rendered tile's rows and what it works from. The
// renderer (TileRenderer_CPU.cpp) fills a TileJob for each tile on the
// caller's thread; prepareLookUps and colourRows (TileColours.cpp) run on
// the row workers, which only read the job's set-up and the shared maps and
// each write rows of their own. Three ways give the same bytes: the pixel
// path, the look-ups of a tile's sample values, and the quick path of the
// tiles most proofs bring.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tiles/Bitmap.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane::detail {

// Read-only view of a map's pixels for the workers.
struct MapView {
    const std::uint8_t* data = nullptr;
    std::int64_t rowBytes = 0;
    int bytesPerPixel = 0;
    int bits = 16;
    int width = 0;
    int height = 0;
    int samples = 0;

    explicit operator bool() const { return data != nullptr; }
    static MapView of(const Bitmap* b)
    {
        MapView v;
        if (!b || !b->data) return v;
        v.data = b->data;
        v.rowBytes = b->rowBytes;
        v.bytesPerPixel = int(b->bytesPerPixel);
        v.bits = b->bitsPerSample;
        v.width = b->width;
        v.height = b->height;
        v.samples = b->samplesPerPixel;
        return v;
    }
    // n samples of pixel (x, y); outside the map they read 0. Integer
    // samples come as their raw values (not normalised).
    void load(int x, int y, int n, float* out) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            for (int i = 0; i < n; ++i) out[i] = 0.0f;
            return;
        }
        const std::uint8_t* p = data + y * rowBytes + std::int64_t(x) * bytesPerPixel;
        const int m = std::min(n, samples);
        if (bits == 16) {
            std::uint16_t v[4];
            std::memcpy(v, p, std::size_t(m) * 2);
            for (int i = 0; i < m; ++i) out[i] = float(v[i]);
        } else if (bits == 32) {
            std::memcpy(out, p, std::size_t(m) * 4);
        } else {
            for (int i = 0; i < m; ++i) out[i] = float(p[i]) * 257.0f;
        }
        for (int i = m; i < n; ++i) out[i] = 0.0f;
    }
};

// Four lanes at once: X, Y, Z and a spare, or four bands of a spectrum.
typedef float v4 __attribute__((vector_size(16)));

// The XYZ map as normalised floats, four a node; outside it reads 0.
struct Table {
    const v4* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // nodes from one row to the next
    v4 at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return v4{0, 0, 0, 0};
        return data[std::int64_t(y) * stride + x];
    }
    // Bilinear at a point with pixel centres at half-integers.
    v4 sampleAt(float x, float y) const
    {
        const float px = x - 0.5f, py = y - 0.5f;
        const float fx = std::floor(px), fy = std::floor(py);
        return bilinear(int(fx), int(fy), px - fx, py - fy);
    }
    // A float map of four samples a pixel, used in place.
    static Table of(const Bitmap* b)
    {
        Table t;
        if (!b || !b->data || b->bitsPerSample != 32 || b->samplesPerPixel != 4) return t;
        t.data = reinterpret_cast<const v4*>(b->data);
        t.width = b->width;
        t.height = b->height;
        t.stride = b->width;
        return t;
    }
    explicit operator bool() const { return data != nullptr; }
    v4 bilinear(int x, int y, float fx, float fy) const
    {
        const v4 a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
        const v4 top = a + (b - a) * fx, bottom = c + (d - c) * fx;
        return top + (bottom - top) * fy;
    }
};

struct Group {
    int sourceGroup = 0;
    float weight[4] = {0, 0, 0, 0};
    bool active = false;
    bool profileLane[4] = {false, false, false, false};
    bool curveLane[4] = {false, false, false, false};
    int curveRow = -1; // row of spot2spotLUT for this group, -1 none
};

struct Prepared {
    const Bitmap* tile = nullptr;
    int spp = 0;
    int planeHeight = 0;
    bool planar = false;
    bool integerTile = true;
    Bitmap* out = nullptr;
    int processGroup = 0;
    float w[4] = {0, 0, 0, 0};
    bool gray = false;
    bool invertGray = false;
    bool separated = false;
    MapView cmykLut, spotLut;
    Table map;
    const std::uint8_t* words = nullptr; // the same map as its 16-bit X, Y, Z, 1 words, when it has them
    std::int64_t wordRowBytes = 0;
    int N = 16;
    Table spectral;
    int bandWidth = 0;
    Table spot;
    const std::uint16_t* lut = nullptr; // 4 samples an entry
    int lutWidth = 0;
    v4 column[3] = {};                  // the display matrix by columns: X, Y, Z coefficients
    alignas(32) float wideColumn[3][8] = {}; // each column twice, for two colours side by side
    float m[9] = {};
    const float* weights = nullptr; // 32 pixels of X, Y, Z, 0
    float norm[3] = {0, 0, 0};
    std::vector<Group> groups;
    bool anyActive = false;
    bool spectralKind = false;
    bool profileInkKind = false;
    bool gamut = false;
    std::uint64_t call = 0; // this tile's number, for the remembered colours
    std::atomic<bool> failed{false};
};

// Tables of a tile's sample values, worked out once a tile before its rows
// with the pixel path's arithmetic, so a pixel only looks up what its
// sample values give.
struct Level { // one value of a process channel
    float value = 0; // 16-bit scaled, curve and weight applied
    float d = 0;     // device value 0..1
    float f = 0;     // fraction past the grid point
    int i = 0;       // grid point
};

struct Lane { // one shown extra channel
    int group = 0;
    int k = 0;
    int sample = -1; // in the tile's pixel; -1: beyond it, reads 0
    float tint[256] = {};
    std::uint8_t kind[256] = {}; // 0 no ink, 1 spot ink, 2 profile ink
    int capRow[256] = {};        // the cap's row in the spot map, and fraction
    float capFraction[256] = {};
};

struct InkBand { // a spot's terms at one tint in one band
    v4 pw, a, o;
};

struct Column {
    int i = 0;
    float f = 0;
};

struct TileTables {
    Level level[4][256];
    std::vector<Lane> lanes; // in the pixel path's order: group, then lane
    bool inked = false;      // inks and capColumn are filled
    std::vector<InkBand> inks;    // lane x value x band, for the values the tile holds
    Column capColumn[8][256];     // the cap's column by band and black value
};

// The tile most proofs bring: four 8-bit process samples (or 16-bit ones
// made from them), no extra channel shown, a colorimetric map of 16-bit
// words, RGBA of 8 bits out. The arithmetic is separatedAt's and
// displayColour's, step for step, with the nodes read from the map's words
// (two neighbours in black a load) instead of the float copy: what the
// words hold, times 1/65535, is what the copy holds. New colours are worked
// out two at a time, so the steps of one overlap those of the other.
struct Quick {
    const std::uint8_t* words = nullptr;
    std::int64_t down = 0;   // bytes to the next magenta node
    std::int64_t yellow = 0; // bytes to the next yellow node
    std::int64_t cyan = 0;   // bytes to the next cyan node
    int N = 16;
};

// One tile of a renderTiles call, from its set-up on the caller's thread to
// its end there; between the two, workers read it and write its rows.
struct TileJob {
    Prepared p;
    std::unique_ptr<Bitmap> own;      // the output, when the caller gave none
    std::unique_ptr<Bitmap> remapped; // the input in the channel order
    bool done = false;                // finished by the set-up
    bool lookUps = true;              // the look-ups may be used
    const TileTables* tables = nullptr; // the look-ups, while the tile's rows are coloured
    Quick quick;
    bool quickTile = false;
};

/// How rows are coloured, as TileRenderer_CPU::setColouring set it. Any thread.
extern std::atomic<TileRenderer_CPU::Colouring> theColouring;

/// Before any of the job's rows: its look-ups, in `tables`, which must stay
/// as they are until the rows are done.
void prepareLookUps(TileJob& job, TileTables& tables);
/// Rows [first, end) of the job's tile, after prepareLookUps. Each pixel's
/// colour depends on its samples alone, so any split of the rows, and any
/// thread, gives the same bytes.
void colourRows(TileJob& job, int first, int end);

} // namespace orvane::detail
