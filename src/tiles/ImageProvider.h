#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"

namespace orvane {

/// The source of one image's pixels, as a pyramid of levels (0 is full size,
/// each further level half the one before) cut into tiles. Tile positions
/// are pixel positions in the current level. One thread at a time; no lock.
///
/// Queries before a successful open answer 0, none or false. The file
/// readers under a provider raise their own exceptions for malformed files,
/// and the providers let them pass (the caller catches them as
/// std::exception).
class QVLImageProvider {
public:
    virtual ~QVLImageProvider();

    /// Opens the source. Images larger than the limits are served in tiles.
    virtual bool open(const std::string& path, int maxUntiledWidth, int maxUntiledHeight) = 0;
    virtual std::string getLastError() = 0;
    virtual const char* getImageDescription() { return nullptr; }
    /// The support folder; false (and kept unset) when it is not a readable folder.
    virtual bool setFolder(const std::string& folder);
    virtual bool isTiled() { return false; }
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getTileWidth() = 0;
    virtual int getTileHeight() = 0;
    virtual int getNumLevels() { return 1; }
    virtual int getLevel() { return 0; }
    virtual bool setLevel(int level);
    /// Fills the bitmap with the tile whose corner is (x, y); the flag is unused.
    virtual bool readTile(int x, int y, Bitmap& bitmap, bool flag) = 0;
    virtual bool readTileAt(int x, int y, Bitmap& bitmap) = 0;
    /// The current level, or rows of the whole image (rowCount 0: all).
    virtual bool readLevel(Bitmap& bitmap, int firstRow, int rowCount) = 0;
    /// The whole current level from its tiles into a bitmap at least as
    /// large with the level's channels and bits; false when a tile could
    /// not be read (the bitmap then holds the others) or the bitmap does not fit.
    virtual bool readWholeLevel(Bitmap&) { return false; }
    /// Counts the tile files of the current level and the missing ones.
    virtual bool checkLevelTiles(Bitmap& bitmap, int& tileCount, int& missingCount, bool recordMissing);
    virtual void setTileFolder(const std::string&) {}
    virtual std::string getTileFolder() { return {}; }
    virtual void setChannelNames(const std::vector<std::string>&) {}
    virtual int getBitsPerSample() = 0;
    virtual int getSamplesPerPixel() = 0;
    virtual void setSamplesPerPixel(int) {}
    virtual bool hasAlpha() = 0;
    virtual bool isNColor() = 0;
    virtual bool isCMYK() = 0;
    virtual bool isRealCMYK() { return false; }
    virtual void setCMYK(bool) {}
    virtual float getResolution() = 0;
    /// 2 to the power of the bits per sample; -1 for float samples; 0 before open.
    virtual float getMaxSampleValue() = 0;
    /// The embedded profile; the bytes belong to the provider.
    virtual bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length);
    virtual const std::vector<std::string>* getChannelNames() { return nullptr; }
    virtual const std::vector<std::string>* getSimulatedChannelNames() { return nullptr; }
    virtual const std::vector<std::string>* getChannelColors() { return nullptr; }
    virtual const std::string* getSpotDefinitionsPath() { return nullptr; }
    virtual const std::string* getProfileName() { return nullptr; }
    virtual const std::string* getProfileFingerprint() { return nullptr; }
    /// Tile files found missing (server folders only).
    virtual const std::vector<std::string>* getMissingTiles() { return nullptr; }
    virtual void clearMissingTiles() {}

    const std::string& folder() const { return myFolder; }

protected:
    std::string myFolder;
};

/// "True when the last sample is alpha", shared by the providers.
bool samplesHaveAlpha(int samplesPerPixel, bool cmyk);

/// 2^bits as the providers report it: -1 for float samples, 0 without a format.
float maxSampleValueFor(int bitsPerSample);

} // namespace orvane
