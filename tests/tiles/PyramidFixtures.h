#pragma once

// A provider whose pixels say where they are, and a renderer that records
// what the image asks of it, for the tile pyramid's tests.

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane::test {

/// A pyramid of `levels` levels of a w x h image cut into tiles. Sample 0
/// of each pixel is its x in the level, sample 1 its y, sample 2 the level
/// (16-bit samples, or the low byte for 8 bits). Like the file providers,
/// an edge tile writes only the part inside the level.
class PatternProvider : public QVLImageProvider {
public:
    PatternProvider(int w, int h, int tile, int levels, int samples = 4, int bits = 16, bool cmyk = true)
        : myW(w), myH(h), myTile(tile), myLevels(levels), mySamples(samples), myBits(bits), myCMYK(cmyk)
    {
    }
    bool open(const std::string&, int, int) override { return true; }
    std::string getLastError() override { return {}; }
    bool isTiled() override { return true; }
    int getWidth() override { return myW >> myLevel; }
    int getHeight() override { return myH >> myLevel; }
    int getTileWidth() override { return myTile; }
    int getTileHeight() override { return myTile; }
    int getNumLevels() override { return myLevels; }
    int getLevel() override { return myLevel; }
    bool setLevel(int n) override
    {
        if (n < 0 || n >= myLevels) return false;
        myLevel = n;
        return true;
    }
    bool readTile(int x, int y, Bitmap& bitmap, bool) override
    {
        reads.push_back({x, y, myLevel});
        if (failing.count(x * 100000 + y)) return false;
        for (int row = 0; row < myTile && y + row < getHeight(); ++row)
            for (int col = 0; col < myTile && x + col < getWidth(); ++col) {
                const int values[3] = {x + col, y + row, myLevel};
                std::uint8_t* p = bitmap.pixel(col, row);
                for (int s = 0; s < mySamples; ++s) {
                    const int v = s < 3 ? values[s] : 100 + s;
                    if (myBits == 8) {
                        p[s] = std::uint8_t(v);
                    } else {
                        const std::uint16_t w = std::uint16_t(v);
                        std::memcpy(p + 2 * s, &w, 2);
                    }
                }
            }
        return true;
    }
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap&, int, int) override { return false; }
    int getBitsPerSample() override { return myBits; }
    int getSamplesPerPixel() override { return mySamples; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return mySamples > 4; }
    bool isCMYK() override { return myCMYK; }
    float getResolution() override { return 300.0f; }
    float getMaxSampleValue() override { return maxSampleValueFor(myBits); }
    const std::vector<std::string>* getChannelNames() override { return names.empty() ? nullptr : &names; }

    struct Read {
        int x, y, level;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> reads;
    std::set<int> failing; ///< x * 100000 + y of tiles that do not read
    std::vector<std::string> names;

private:
    int myW, myH, myTile, myLevels, mySamples, myBits;
    bool myCMYK;
    int myLevel = 0;
};

/// A CPU renderer that records the tiles rendered and the profile loaded;
/// renderTile answers `rendersWork`, and a call of several tiles is
/// renderTile for each.
class RecordingRenderer : public TileRenderer_CPU {
public:
    std::vector<std::string> rendered;
    std::set<std::string> outputTiles;
    bool rendersWork = true;
    std::string loadedProfile, loadedID;
    bool loadedNoSpectral = false;

    bool hasOutputTile(const std::string& name) override { return outputTiles.count(name) != 0; }
    bool renderTile(const std::string& name, Bitmap** out, bool flag) override
    {
        rendered.push_back(name);
        if (out && *out) return TileRenderer_CPU::renderTile(name, out, flag);
        return rendersWork;
    }
    std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs) override
    {
        return TileRenderer::renderTiles(names, outs);
    }
    bool loadProfileMaps(const std::string& path, int, const std::string& id, bool noSpectral,
                         const std::string&) override
    {
        loadedProfile = path;
        loadedID = id;
        loadedNoSpectral = noSpectral;
        return true;
    }
};

} // namespace orvane::test
