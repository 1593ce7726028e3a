/*
 * Declares the provider for a tile pyramid, keeping in one object what open() learned and what the
 * readers need. Most getters answer straight from that state, so before open() they report zeros,
 * null or defaults. Pointers handed out refer to the object's own members and last no longer than
 * it does.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"

namespace orvane {

/// A tile pyramid made by the proof server: a folder with
/// "ImageProperties.xml" and one TIFF file per tile, in one of two naming
/// schemes. Tiles whose files are missing are listed for the downloader.
class TIFFTOFProvider : public QVLImageProvider {
public:
    // The two size limits have no effect here: the pyramid is tiled whatever its size.
    bool open(const std::string& folder, int maxUntiledWidth, int maxUntiledHeight) override;
    std::string getLastError() override { return lastError; }
    bool isTiled() override { return true; }
    // Halves per level, rounding down: 5000 pixels are 625 at level 3. The range check keeps the
    // shift within the width of an int.
    int getWidth() override { return level >= 0 && level < 31 ? width >> level : 0; }
    int getHeight() override { return level >= 0 && level < 31 ? height >> level : 0; }
    int getTileWidth() override { return tileSize; }
    int getTileHeight() override { return tileSize; }
    int getNumLevels() override { return numLevels; }
    int getLevel() override { return level; }
    bool setLevel(int n) override;
    bool readTile(int x, int y, Bitmap& bitmap, bool flag) override;
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap& bitmap, int firstRow, int rowCount) override;
    bool checkLevelTiles(Bitmap& bitmap, int& tileCount, int& missingCount, bool recordMissing) override;
    /// Refuses (and logs) a folder text with a ".." component: it names where tiles are written.
    void setTileFolder(const std::string& folder) override;
    std::string getTileFolder() override { return tileFolder; }
    void setChannelNames(const std::vector<std::string>& names) override { channelNames = names; }
    int getBitsPerSample() override { return bitsPerSample; }
    int getSamplesPerPixel() override { return samplesPerPixel; }
    // readTile() compares a tile's samples with this count to choose between reading in place and
    // a scratch bitmap.
    void setSamplesPerPixel(int n) override { samplesPerPixel = n; }
    bool hasAlpha() override { return samplesHaveAlpha(samplesPerPixel, isCMYK()); }
    bool isNColor() override { return isNColorFlag != 0; }
    bool isCMYK() override { return isCMYKFlag != 0; }
    bool isRealCMYK() override { return isCMYKFlag != 0 && !emptyCMYK; }
    void setCMYK(bool flag) override;
    float getResolution() override { return resolution; }
    // Drops to 0 once valid is cleared, for instance by a tile of another bit depth.
    float getMaxSampleValue() override { return valid ? maxSampleValueFor(bitsPerSample) : 0.0f; }
    // data points into the profile member, so the next call invalidates it; on failure it is null
    // and length is 0.
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override;
    const std::vector<std::string>* getChannelNames() override { return listOrNone(channelNames); }
    const std::vector<std::string>* getSimulatedChannelNames() override { return listOrNone(simulatedChannelNames); }
    const std::vector<std::string>* getChannelColors() override { return listOrNone(channelColors); }
    const std::string* getSpotDefinitionsPath() override { return textOrNone(spotDefinitionsPath); }
    const std::string* getProfileName() override { return textOrNone(profileName); }
    const std::string* getProfileFingerprint() override { return textOrNone(profileFingerprint); }
    const std::vector<std::string>* getMissingTiles() override { return listOrNone(missingTiles); }
    void clearMissingTiles() override { missingTiles.clear(); }
    /// Assembles the current level from its tiles.
    bool readWholeLevel(Bitmap& bitmap) override;

    /// The file of the tile at pixel (x, y) of a level, by the naming scheme.
    std::string tilePath(int x, int y, int atLevel) const;
    // The tile whose header and ICC profile stand for the whole pyramid.
    std::string profileTilePath() const;
    int getNamingScheme() const { return namingScheme; }
    const std::string& getImageFolder() const { return imageFolder; }

private:
    // Turns an empty list into null, so callers test one pointer instead of pointer and size.
    static const std::vector<std::string>* listOrNone(const std::vector<std::string>& list)
    {
        return list.empty() ? nullptr : &list;
    }
    static const std::string* textOrNone(const std::string& text) { return text.empty() ? nullptr : &text; }
    bool fail(std::string text);
    void applyCloneRule(const std::string& folder);

    // The folder tiles are read from; for an opened "P/clone/F" that is "P", not the folder passed
    // in.
    std::string imageFolder;
    int width = 0;
    int height = 0;
    int tileSize = 0;
    int numLevels = 0;
    int level = 0;
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    int isCMYKFlag = 0;
    int isNColorFlag = 0;
    // Makes isRealCMYK() false while isCMYK() may still be true.
    bool emptyCMYK = false;
    float resolution = 0.0f;
    std::vector<std::string> channelNames;
    std::vector<std::string> simulatedChannelNames;
    std::vector<std::string> channelColors;
    std::string spotDefinitionsPath;
    std::string profileName;
    std::string profileFingerprint;
    // Required by readTile() and readWholeLevel(). A tile of another bit depth or an oversized one
    // clears it until the next open().
    bool valid = false;
    std::vector<std::string> missingTiles;
    // Used by scheme 1 only, between imageFolder and the file name.
    std::string tileFolder = "/TIF";
    int namingScheme = 2;
    std::string lastError;
    std::vector<std::uint8_t> profile;
};

/// A list attribute: split at ",", empty items dropped, "(comma)" back to ",".
std::vector<std::string> splitChannelList(const std::string& text);

} // namespace orvane
