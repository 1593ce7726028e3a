/*
 * Implements the parts of a tile renderer around the colouring itself: pixel access as floats,
 * channel visibility, the display context, the input tile cache and the on-disk cache of finished
 * tiles. Input tiles enter through setBitmapForTileWithID() and are evicted in least-recently-used
 * order. Profile, gray and modulation maps live in shared pools, so flags, keys and counters here
 * record the references this object has to give back. Cached files sit in a folder named from
 * channel mask and profile, and a fingerprint file decides whether they still match the current
 * display and proofing condition.
 */
#include "tiles/TileRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/Digest.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// Shared by the whole process; atomic so that it may be read while readCPUForcingFile() sets it.
std::atomic<bool> theCPUForced{false};

std::string theSupportFolder = ".";

std::uint64_t bitmapBytes(const Bitmap& b) { return b.byteCount; }

} // namespace

bool cpuRenderingForced() { return theCPUForced.load(); }

std::string processSupportFolder() { return theSupportFolder; }
void setProcessSupportFolder(const std::string& folder) { theSupportFolder = folder; }

// The existence of the file decides, not its content; calling again after it was deleted turns
// forcing off.
void readCPUForcingFile() { theCPUForced.store(fileExists(getProgramDataPath("CPU.txt", true))); }

// Also true for paths starting with a dot, which setDataFile() then uses as they are instead of
// placing them under the support folder. Fewer than four characters count as relative; "C:/x" is
// the shortest drive path accepted.
bool isAbsoluteDataPath(const std::string& path)
{
    if (path.size() < 4) return false;
    if (path[0] == '.' || path[0] == '/' || path[0] == '\\') return true;
    return path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

// "a/b:c" becomes "a_b_c", "..x" becomes "__x" and an empty name "_". The comparison is on
// unsigned bytes, so UTF-8 bytes from 0x80 up are not mistaken for control characters.
std::string safeFileNameComponent(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : char(c);
    // Leading dots would make "." and ".." or a hidden file.
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (out.empty()) out.assign(1, '_');
    if (out.size() > 200) out.resize(200);
    return out;
}

// Scales 8- and 16-bit samples to 0..1 and passes 32-bit floats through unscaled. Outside the
// bitmap the buffer is left untouched, as are entries past the bitmap's sample count, so callers
// should preset it.
void readPixel(float* buffer, int count, int x, int y, const Bitmap& bitmap)
{
    if (!buffer || !bitmap.data || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
    const int n = std::min(count, bitmap.samplesPerPixel);
    const std::uint8_t* p = bitmap.pixel(x, y);
    for (int s = 0; s < n; ++s) {
        if (bitmap.bitsPerSample == 8) {
            buffer[s] = float(p[s]) / 255.0f;
        } else if (bitmap.bitsPerSample == 16) {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * s, 2);
            buffer[s] = float(v) / 65535.0f;
        } else {
            std::memcpy(&buffer[s], p + 4 * s, 4);
        }
    }
}

void writePixel(const float* buffer, int count, int x, int y, Bitmap& bitmap)
{
    if (!buffer || !bitmap.data || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
    const int n = std::min(count, bitmap.samplesPerPixel);
    std::uint8_t* p = bitmap.pixel(x, y);
    for (int s = 0; s < n; ++s) {
        if (bitmap.bitsPerSample == 8) {
            // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping comes before the
            // cast because converting an out-of-range float to an integer is undefined.
            p[s] = std::uint8_t(std::clamp(buffer[s] * 255.0f + 0.5f, 0.0f, 255.0f));
        } else if (bitmap.bitsPerSample == 16) {
            const auto v = std::uint16_t(std::clamp(buffer[s] * 65535.0f + 0.5f, 0.0f, 65535.0f));
            std::memcpy(p + 2 * s, &v, 2);
        } else {
            std::memcpy(p + 4 * s, &buffer[s], 4);
        }
    }
}

// Packs both numbers into the two pointer fields: 17 grid points and 4 channels give 17 * 256 + 4
// = 4356. The fields hold a number here, not an address, and must not be dereferenced. The channel
// count has to stay below 256 to be separable; if either number is 0, both fields become 0.
void setMapDimension(Bitmap& map, int channels, int gridPoints)
{
    const std::intptr_t word = (channels && gridPoints) ? std::intptr_t(gridPoints) * 256 + channels : 0;
    map.auxBegin = reinterpret_cast<void*>(word);
    map.auxEnd = reinterpret_cast<void*>(word);
}

int mapDimension(const Bitmap& map) { return int(reinterpret_cast<std::intptr_t>(map.auxBegin)); }
int keptMapDimension(const Bitmap& map) { return int(reinterpret_cast<std::intptr_t>(map.auxEnd)); }

// ---- construction --------------------------------------------------------------

TileRenderer::TileRenderer()
{
    workFolder = getTempFolder();
    if (!workFolder.empty() && workFolder.back() == '/') workFolder.pop_back();
    createFolderTree(workFolder.c_str(), false);
}

TileRenderer::~TileRenderer()
{
    printDiagnostic("FREEING TileRenderer\n");
    if (!modulationMapKey.empty()) ModulationMapPool().release(modulationMapKey);
    releaseProfileMaps();
    // Gives back each gray map reference counted in setSingleChannelProfile().
    while (mySingleReferences > 0) {
        XYZ_BitmapPool().release(mySingleKey);
        --mySingleReferences;
    }
    cmyk2cmykLUT.reset();
    spot2spotLUT.reset();
    spectralConversion.reset();
    spotSpectralMap.reset();
    referenceSpotSpectralMap.reset();
    spotColorContexts().release(spotColor);
    spotColor = nullptr;
    // The qualified name fixes this class's version; in a destructor the subclass part is already
    // gone.
    TileRenderer::flushInputCache();
}

void TileRenderer::releaseProfileMaps()
{
    // Only the references this renderer took: another renderer's maps of the
    // same profile must outlive this one.
    if (myHoldsSpectral) CMYK2Spectral_BitmapPool().release(myMapKey);
    if (myHoldsXYZ) XYZ_BitmapPool().release(myMapKey);
    // Cleared so that a second call, such as the destructor's, releases nothing twice.
    myHoldsSpectral = myHoldsXYZ = false;
    myMapKey.clear();
}

// ---- display ----------------------------------------------------------------------

SpotColor* TileRenderer::initSpotColorContext(std::uint32_t display)
{
    // A failed colour management set-up is reported and becomes null, so setDisplay() returns
    // false instead of throwing.
    try {
        SpotColor* context = spotColorContexts().acquire(display, false);
        if (context) context->displayIndex = display;
        return context;
    } catch (const CannotInitializeCMMException&) {
        printDiagnostic("Spot color initialization failed.\nPlease check for existence/read permissions on 'Generic "
                        "Lab Profile.icc' and 'Generic XYZ Profile.icc' in the CMS folder, and/or contact your "
                        "System Administrator.");
        return nullptr;
    }
}

bool TileRenderer::setDisplay(std::uint32_t display)
{
    spotColorContexts().release(spotColor);
    spotColor = initSpotColorContext(display);
    // Remembered so that followDisplayProfile() reacts only to tables made after this.
    if (spotColor) displayTablesVersion = spotColor->tablesVersion();
    setChannelMask(0xFFFFFFFFu);
    for (int i = 0; i < 2; ++i) {
        effectColors[i][0] = 1;
        effectColors[i][1] = 1;
        effectColors[i][2] = 0;
        effectColors[i][3] = 1;
    }
    return spotColor != nullptr;
}

bool TileRenderer::followDisplayProfile()
{
    if (!spotColor) return false;
    // Renderers on one display share the context: the first to look makes
    // the tables again, each one drops its own copies.
    (void)spotColor->takeChangedDisplayProfile();
    // The version is compared, not the call's answer, because another renderer on the display may
    // already have taken the change. Output tiles hold display colours, so they are flushed while
    // input tiles stay.
    if (spotColor->tablesVersion() == displayTablesVersion) return false;
    displayTablesVersion = spotColor->tablesVersion();
    displayTablesChanged();
    flushOutputCache();
    return true;
}

Bitmap* TileRenderer::getDisplayLUT() { return spotColor ? spotColor->getDisplayLUT(nullptr) : nullptr; }

void TileRenderer::setChannelMask(std::uint32_t mask)
{
    channelMask = mask;
    // mask & (mask - 1) clears the lowest set bit, so it is 0 for a single channel: 4 & 3 = 0, but
    // 6 & 5 = 4.
    if (singleChannelLoaded) singleChannelShown = mask != 0 && (mask & (mask - 1)) == 0;
    if (buildMaskSuffix) {
        maskSuffix.assign(1, '_');
        // Lowest bit first, 32 digits: mask 5 starts with "_101".
        for (int bit = 0; bit < 32; ++bit) maskSuffix += (mask >> bit & 1u) ? '1' : '0';
    } else {
        maskSuffix.clear();
    }
    effectiveChannelMask = channelMask;
    // With an order set, no more bits remain than it has entries other than dots: "CM.K" and a
    // full mask give 7.
    if (!channelOrder.empty()) {
        effectiveChannelMask = 0;
        int k = 0;
        for (char c : channelOrder) {
            if (c == '.') continue;
            if (k < 32 && (channelMask >> k & 1u)) effectiveChannelMask |= 1u << k;
            ++k;
        }
    }
}

void TileRenderer::setVisibleChannels(const std::vector<int>& channels)
{
    std::uint32_t mask = 0;
    // Numbers outside 0 to 31 are dropped and repeats merge: {0, 2, 2, 40} gives mask 5. An empty
    // list gives mask 0.
    for (int c : channels)
        if (c >= 0 && c < 32) mask |= 1u << c;
    setChannelMask(mask);
}

void TileRenderer::setChannelOrder(const std::string& order)
{
    // effectiveChannelMask is not worked out here; a new order takes effect in it with the next
    // setChannelMask().
    channelOrder = order;
    savedChannelOrder = order;
}

bool TileRenderer::setFolderIfExists(const std::string& folder)
{
    if (folder.empty() || fileAccessUtf8(folder.c_str(), 2) != 0) return false;
    workFolder = folder;
    return true;
}

void TileRenderer::setOverlayCallback(std::shared_ptr<void> context, OverlayFunction function)
{
    if (!function) {
        overlayCallback = nullptr;
        overlayContext.reset();
        return;
    }
    overlayCallback = std::move(function);
    overlayContext = std::move(context);
}

bool TileRenderer::setSecondSource(TileFetch callback, std::shared_ptr<void> image, const void* identity)
{
    // The same identity or image keeps the stored callback and the output cache; a real change
    // flushes tiles that were made with the former source.
    if ((identity && identity == secondSourceIdentity) || (image && image == secondSourceImage)) return true;
    if (secondSourceCallback) flushOutputCache();
    secondSourceCallback = std::move(callback);
    secondSourceIdentity = identity;
    secondSourceImage = std::move(image);
    return true;
}

// ---- input cache --------------------------------------------------------------------

void TileRenderer::dropInputTile(std::list<std::string>::iterator position)
{
    // inputTiles and inputLRU must hold the same names. The map entry goes first, because
    // *position is the key and ends with the list node.
    auto it = inputTiles.find(*position);
    if (it != inputTiles.end()) {
        // The minimum keeps the unsigned total from wrapping below zero.
        inputBytes -= std::min(inputBytes, bitmapBytes(*it->second));
        inputTiles.erase(it);
    }
    inputLRU.erase(position);
}

bool TileRenderer::hasInputTile(const std::string& name) { return inputTiles.count(name) != 0; }

std::vector<bool> TileRenderer::renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs)
{
    std::vector<bool> answers;
    answers.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Bitmap* out = i < outs.size() ? outs[i] : nullptr;
        answers.push_back(renderTile(names[i], out ? &out : nullptr, false));
    }
    return answers;
}

// Does not count as a use: call touchInputTile() to keep the tile from being evicted early.
Bitmap* TileRenderer::getInputTile(const std::string& name)
{
    auto it = inputTiles.find(name);
    return it == inputTiles.end() ? nullptr : it->second.get();
}

void TileRenderer::touchInputTile(const std::string& name)
{
    auto it = std::find(inputLRU.begin(), inputLRU.end(), name);
    if (it == inputLRU.end()) return;
    // splice moves the node to the front without copying the name or invalidating iterators.
    inputLRU.splice(inputLRU.begin(), inputLRU, it);
}

bool TileRenderer::removeInputTile(const std::string& name)
{
    auto it = std::find(inputLRU.begin(), inputLRU.end(), name);
    if (it == inputLRU.end()) return false;
    dropInputTile(it);
    return true;
}

bool TileRenderer::deleteLRUInputCache()
{
    if (inputLRU.empty()) return false;
    dropInputTile(std::prev(inputLRU.end()));
    return true;
}

// Output tiles go only when no input tile is left.
bool TileRenderer::deleteLRUTile() { return deleteLRUInputCache() || deleteLRUOutputCache(); }

void TileRenderer::flushInputCache()
{
    while (TileRenderer::deleteLRUInputCache()) {
    }
}

void TileRenderer::flushAllCaches()
{
    flushInputCache();
    flushOutputCache();
}

bool TileRenderer::setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name)
{
    // A name already cached is not replaced; remove it first to store new pixels.
    if (hasInputTile(name)) return false;
    // At most one tile goes per insert, even when the cache stays over budget.
    if (!inputLRU.empty() && (inputTiles.size() >= maxInputTiles || inputBytes > maxInputBytes)) deleteLRUInputCache();
    const int bits = bitmap.channels < 5 ? 16 : multichannelInputBits;
    auto copy = std::make_unique<Bitmap>(bitmap.width, bitmap.height, bitmap.samplesPerPixel, bits);
    copy->channels = bitmap.channels;
    copy->copyFrom(bitmap);
    copy->colorModel = bitmap.colorModel;
    copy->channels = bitmap.channels;
    // Counted from the copy, whose depth may differ: without row padding, 262144 bytes at 8 bits
    // become 524288 at 16. dropInputTile() subtracts the copy's size again.
    const std::uint64_t bytes = bitmapBytes(*copy);
    inputTiles[name] = std::move(copy);
    inputLRU.push_front(name);
    // Limits the available channels to those the tile has: 6 channels leave at most the low bits
    // 0x3F. The bound of 32 keeps the shift defined.
    if (bitmap.channels >= 5 && bitmap.channels < 32) availableChannels &= (1u << bitmap.channels) - 1u;
    inputBytes += bytes;
    return true;
}

void TileRenderer::setInputCacheLimits(std::uint32_t tiles, std::uint64_t bytes)
{
    maxInputTiles = tiles;
    maxInputBytes = bytes;
    // Unlike an insert, this evicts until both limits hold.
    while (!inputLRU.empty() && (inputTiles.size() > maxInputTiles || inputBytes > maxInputBytes))
        deleteLRUInputCache();
}

void TileRenderer::setOutputCacheLimits(std::uint32_t tiles, std::uint64_t bytes)
{
    maxOutputTiles = tiles;
    maxOutputBytes = bytes;
}

std::uint64_t TileRenderer::getCacheBytes(std::uint64_t* input, std::uint64_t* output)
{
    if (input) *input = inputBytes;
    if (output) *output = outputBytes;
    return inputBytes + outputBytes;
}

// ---- set-up inputs ------------------------------------------------------------------

void TileRenderer::clearSharedSpectralTables()
{
    CMYK2Spectral_BitmapPool().clear();
    XYZ_BitmapPool().clear();
    // Every reference went with the tables.
    myHoldsSpectral = myHoldsXYZ = false;
    mySingleReferences = 0;
}

bool TileRenderer::setDataFile(const std::string& path)
{
    // Stored even if the file turns out unreadable, so false does not mean the former path is
    // kept.
    dataFile = isAbsoluteDataPath(path) ? path : supportFolder + "/" + path;
    return detail::isReadable(dataFile);
}

bool TileRenderer::setSupportFolder(const std::string& folder)
{
    if (!detail::isReadable(folder)) return false;
    supportFolder = folder;
    // Also replaces the process-wide folder that processSupportFolder() returns.
    theSupportFolder = folder;
    return true;
}

bool TileRenderer::setSingleChannelProfile(const std::string& grayProfile)
{
    // The gray map sits under its own key; the renderer's profile maps stay.
    const std::string keptID = profileID, keptKey = myMapKey, keptData = dataFile;
    const bool keptXYZ = myHoldsXYZ, keptSpectral = myHoldsSpectral;
    const int keptKind = mapKind;
    const std::uint32_t keptAvailable = availableChannels;
    const bool keptShown = singleChannelShown;
    // With the flags down, a releaseProfileMaps() during the load gives back nothing, so the
    // renderer's own maps keep their references.
    myHoldsXYZ = myHoldsSpectral = false;
    myMapKey.clear();
    auto keptConversion = std::move(spectralConversion);
    const bool loaded = loadProfileMaps(grayProfile, 1, kSingleChannelKey, true, {});
    const std::string grayKey = myMapKey;
    const bool grayHeld = myHoldsXYZ;
    // Restored before the result is checked, so the saved members come back after a failed load
    // too.
    profileID = keptID;
    myMapKey = keptKey;
    myHoldsXYZ = keptXYZ;
    myHoldsSpectral = keptSpectral;
    mapKind = keptKind;
    availableChannels = keptAvailable;
    singleChannelShown = keptShown;
    dataFile = keptData;
    spectralConversion = std::move(keptConversion);
    if (!loaded || !grayHeld) return false;
    // Older gray references go back only after the new load has succeeded.
    while (mySingleReferences > 0) {
        XYZ_BitmapPool().release(mySingleKey);
        --mySingleReferences;
    }
    // The load's reference and one more, as the CPU renderer peeks and
    // releases the gray map around every tile.
    mySingleKey = grayKey;
    XYZ_BitmapPool().peek(mySingleKey, true);
    mySingleReferences = 2;
    singleChannelLoaded = true;
    return true;
}

void TileRenderer::clearSingleChannelState()
{
    // The pool references are not given back here; only the flags are cleared.
    singleChannelLoaded = false;
    singleChannelShown = false;
}

bool TileRenderer::setCMYK2CMYKLUT(const Bitmap& lut)
{
    cmyk2cmykLUT = std::make_unique<Bitmap>(lut);
    return true;
}

bool TileRenderer::setSpot2SpotLUT(const Bitmap& lut)
{
    spot2spotLUT = std::make_unique<Bitmap>(lut);
    return true;
}

bool TileRenderer::setModulationMap(const Bitmap* bitmap, const char* key)
{
    if (bitmap && bitmap->samplesPerPixel > 2) {
        if (!modulationMapKey.empty()) ModulationMapPool().release(modulationMapKey);
        // Without a key the object's address serves, which is unique among living renderers.
        modulationMapKey = key ? key : std::to_string(reinterpret_cast<std::uintptr_t>(this));
        auto copy = std::make_unique<Bitmap>(bitmap->width, bitmap->height, 4, 16);
        copy->convertFrom(*bitmap, 0);
        copy->colorModel = bitmap->colorModel;
        if (!ModulationMapPool().insert(copy, modulationMapKey)) ModulationMapPool().peek(modulationMapKey, true);
        return true;
    }
    if (key) {
        if (!ModulationMapPool().peek(key, true)) return false;
        ModulationMapPool().release(key);
        modulationMapKey = key;
        return true;
    }
    if (!modulationMapKey.empty()) ModulationMapPool().release(modulationMapKey);
    modulationMapKey.clear();
    return true;
}

// ---- files -------------------------------------------------------------------------

std::string TileRenderer::profileMapFile() const
{
    return workFolder + "/" + safeFileNameComponent(profileID) + ".tif";
}

void TileRenderer::deleteSpectralTiff()
{
    const std::string file = profileMapFile();
    std::remove(file.c_str());
    std::remove((file + ".md5").c_str());
}

// ---- the pre-rendered tile cache ---------------------------------------------------

namespace {

// These two names are kept out of the disk cache, for writing and for reading.
bool isUncachedTile(const std::string& name) { return name == "channels" || name == "cmykPatch"; }

void appendFloats(std::string& text, const float* values, std::size_t count)
{
    char number[32];
    for (std::size_t i = 0; i < count; ++i) {
        // Six significant digits: 0.12345678 becomes "0.123457,". Smaller differences do not count
        // as a changed condition.
        std::snprintf(number, sizeof number, "%.6g,", double(values[i]));
        text += number;
    }
}

// Read or written beside the tiles of one key folder.
constexpr const char* kFingerprintFile = "fingerprint.txt";

// A missing file gives an empty text, which cannot equal a fingerprint, as those begin with
// "source=". Reading stops once 65536 bytes are held.
std::string readSmallFile(const std::string& path)
{
    std::string text;
    if (std::FILE* f = fileOpenUtf8(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

} // namespace

std::string TileRenderer::tileCacheKey() const
{
    // A full mask is replaced by the available channels, so showing everything and picking exactly
    // those channels share a folder. Mask 15 with "Coated.icc" and the gamut check gives
    // "15_Coated_gamut".
    std::string key = std::to_string(channelMask == 0xFFFFFFFFu ? availableChannels : channelMask);
    key += '_';
    if (profileID.size() >= 5 && profileID.compare(profileID.size() - 4, 4, ".icc") == 0)
        key += profileID.substr(0, profileID.size() - 4);
    else
        key += profileID;
    if (gamutCheckEnabled) key += "_gamut";
    if (totalInkCheckEnabled) key += "_tink";
    return key;
}

// Cached tiles hold display colours, but their key names neither the display
// nor the proofing condition: what else went into the colours is kept beside
// them, and a folder made under other conditions is emptied before use.
std::string TileRenderer::tileCacheFingerprint()
{
    std::string print = "source=" + myMapKey + "\ndisplay=";
    std::string display;
    if (spotColor) {
        // The look-up first: making it may build the transform again.
        const Bitmap* lut = getDisplayLUT();
        if (lut && lut->data) display.append(reinterpret_cast<const char*>(lut->data), std::size_t(lut->byteCount));
        const DisplayTransform& t = spotColor->transform;
        display.append(reinterpret_cast<const char*>(&t), sizeof t);
    }
    // The digest only when the display's tables changed: a compare is cheaper.
    if (display != myFingerprintDisplay) {
        myFingerprintDisplay = display;
        myFingerprintDisplayDigest = display.empty() ? std::string("none") : md5Hex(display);
    }
    print += myFingerprintDisplayDigest;
    print += "\nwhite=";
    appendFloats(print, whitePointScale, 4);
    print += "\npaper=";
    appendFloats(print, paperSpectrum, 32);
    print += "\nweights=";
    appendFloats(print, channelWeights.data(), channelWeights.size());
    // How the renderers work colours out: tiles coloured by an earlier
    // version are not shown.
    print += "\ncolours=2\n";
    return print;
}

void TileRenderer::checkTileCacheFingerprint(const std::string& folder)
{
    // Read each time: another view of the image (on another display) may
    // share the folder.
    const std::string print = tileCacheFingerprint();
    // folder has to end in a slash.
    const std::string file = folder + kFingerprintFile;
    if (readSmallFile(file) != print) {
        // Tiles coloured for another display or condition: none may be shown.
        std::error_code error;
        // The error code covers opening the folder; stepping through it in a range-for can still
        // throw.
        try {
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                // Only names with the prefix given by getTileCacheFileName() go.
                if (name.rfind("tile_", 0) == 0) std::filesystem::remove(entry.path(), error);
            }
        } catch (const std::filesystem::filesystem_error&) {
            // A folder that cannot be listed keeps nothing we could show.
        }
        // Written after the deletion: if the process stops in between, the old print still differs
        // and the next check empties the folder again.
        if (std::FILE* f = fileOpenUtf8(file.c_str(), "wb")) {
            std::fwrite(print.data(), 1, print.size(), f);
            std::fclose(f);
        }
    }
}

// Does more than build a name: it creates the folders and may delete outdated tiles through the
// fingerprint check. An empty answer means the tile has no place on disk. "(0,256)_1" ends in
// "tile_x(0,256)_1.tif"; a leading x is not doubled.
std::string TileRenderer::getTileCacheFileName(const std::string& name)
{
    if (tileCacheFolder.empty()) return {};
    const std::string root = normalizeFolderPath(tileCacheFolder);
    if (!fileExists(root)) createFolderTree(root.c_str(), false);
    if (profileID == "SWOP2006_Coated3v2.icc") return {};
    // The profile identifier comes from the server: one component only.
    const std::string key = safeFileNameComponent(tileCacheKey());
    const std::string sub = normalizeFolderPath(root + key);
    if (!fileExists(sub)) createFolderTree(sub.c_str(), false);
    if (fileExists(sub)) checkTileCacheFingerprint(sub);
    const std::string xname = (!name.empty() && name[0] == 'x') ? name : "x" + name;
    return sub + "tile_" + xname + ".tif";
}

void TileRenderer::writeTileCacheFile(const std::string& name, const Bitmap& bitmap)
{
    if (!tileCachingEnabled || isUncachedTile(name)) return;
    const std::string path = getTileCacheFileName(name);
    if (path.empty()) return;
    // Display RGB (with its alpha as an extra sample): the renderer's own
    // colour code for its output would be stored as CIE Lab.
    Bitmap view;
    // A shallow view, so that the colour model can be changed without touching the caller's
    // bitmap.
    view.shallowCopy(bitmap);
    view.colorModel = kColorRGB;
    TIFFOutput writer;
    writer.path = path;
    if (!writer.write(view, 32946, 72.0f, false))
        detail::tilesLog().warn("writeTileCacheFile: cannot write " + path);
    if (writer.handle) writer.close();
}

bool TileRenderer::loadTileChannels(const std::string& name, Bitmap** bitmap)
{
    if (!tileCachingEnabled) return false;
    const std::string path = getTileCacheFileName(name);
    if (isUncachedTile(name) || !bitmap || path.empty() || fileAccessUtf8(path.c_str(), 0) != 0) return false;
    std::unique_ptr<Bitmap> read;
    try {
        TIFFInput input(path);
        read = input.readImage(0);
    } catch (const std::exception&) {
        // A file whose reading throws counts as not cached.
        read.reset();
    }
    // Only what this renderer writes may stand in for a coloured tile.
    if (!read || read->bitsPerSample != 8 || read->samplesPerPixel != 4) {
        static const LogChannel tileLog("tile");
        tileLog.warn("Error loading image " + path + "\n");
        return false;
    }
    // The caller's bitmap is replaced, so *bitmap must be null or come from new, and other
    // pointers to it go stale. On failure it is left alone.
    delete *bitmap;
    *bitmap = read.release();
    return true;
}

void TileRenderer::createGLTilesCacheFolder(std::string folder)
{
    tileCacheFolder = folder;
    if (folder.empty()) {
        tileCachingEnabled = false;
        return;
    }
    const std::string path = normalizeFolderPath(folder);
    if (!fileExists(path)) createFolderTree(path.c_str(), false);
    // A folder that cannot be made switches caching off; success leaves tileCachingEnabled
    // unchanged.
    if (!fileExists(path)) {
        static const LogChannel cacheLog("cache");
        cacheLog.warn("createGLTilesCacheFolder for " + folder + " failed\n");
        tileCacheFolder.clear();
        tileCachingEnabled = false;
    }
}

// A 600 by 300 level with 256-pixel tiles counts 3 by 2 = 6. With no cache folder set, every tile
// counts as missing.
void TileRenderer::countCachedTiles(int levelWidth, int levelHeight, int tileWidth, int tileHeight, int level,
                                    int& count, int& missing, bool list)
{
    count = 0;
    missing = 0;
    // A zero step would keep the loops from ending.
    if (tileWidth <= 0 || tileHeight <= 0) return;
    for (int y = 0; y < levelHeight; y += tileHeight)
        for (int x = 0; x < levelWidth; x += tileWidth) {
            ++count;
            char name[64];
            // The name looked up differs in form from the one listed: "(256,0)_1" is looked for,
            // "256.0.1" is listed.
            std::snprintf(name, sizeof name, "(%d,%d)_%d", x, y, level);
            const std::string path = getTileCacheFileName(name);
            if (path.empty() || fileAccessUtf8(path.c_str(), 0) != 0) {
                ++missing;
                if (list) {
                    std::snprintf(name, sizeof name, "%d.%d.%d", x, y, level);
                    missingTileList.push_back(name);
                }
            }
        }
}

} // namespace orvane
