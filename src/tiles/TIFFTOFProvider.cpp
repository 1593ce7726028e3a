/*
 * Opens a tile pyramid from its ImageProperties.xml and serves tiles, whole levels and the ICC
 * profile from TIFF files on disk. open() must succeed first: it sets the size, format and naming
 * scheme that the path builders and readers rely on, taking the format from a sample tile when the
 * description is sparse. readTile() is the base of level reading; it lists absent tile files for a
 * later fetch and clears the shared valid flag when a tile contradicts the description, which
 * stops further reading until open() runs again.
 */
#include "tiles/TIFFTOFProvider.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/Handle.h"
#include "foundation/Path.h"
#include "tiles/PixelAccess.h"
#include "tiles/TIFFInput.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace {

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

// open() counts how many of these 17 names the root element carries: with ten or more the
// description supplies the sample format, with fewer it comes from a tile header. Only presence is
// counted, so an empty attribute counts too.
const char* const kAttributes[] = {"WIDTH",       "HEIGHT", "NUMTILES", "NUMIMAGES",     "VERSION",
                                   "TILESIZE",    "SPP",    "BPS",      "ISCMYK",        "ISNCOLOR",
                                   "DPI",         "CHANNELNAMES",       "SIMULATED_CHANNELNAMES",
                                   "CHANNELCOLORS", "EMPTY_CMYK",       "PROFILENAME",   "PROFILEFINGERPRINT"};

// Reads attributes of a root element it does not own, so it must not be used after the document is
// freed. A missing attribute leaves the caller's variable as it was.
struct Attributes {
    xmlNode* root;
    int present = 0;

    bool text(const char* name, std::string& out) const
    {
        xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>(name));
        if (!value) return false;
        out = reinterpret_cast<const char*>(value);
        xmlFree(value);
        return true;
    }
    // Decimal integers as the C library reads them: leading blanks and digits, the rest ignored.
    void integer(const char* name, int& out) const
    {
        std::string t;
        // Out-of-range text is clamped: "99999999999" becomes 2147483647. Text without digits
        // gives 0 and still overwrites out.
        if (text(name, t)) out = int(std::clamp(std::strtol(t.c_str(), nullptr, 10), long(INT32_MIN), long(INT32_MAX)));
    }
    void real(const char* name, float& out) const
    {
        std::string t;
        if (!text(name, t)) return;
        // std::from_chars ignores the locale, so a decimal point reads the same everywhere, but it
        // accepts neither leading blanks nor a plus sign; both are stepped over first. Unreadable
        // text leaves out unchanged.
        const char* begin = t.c_str();
        while (*begin == ' ' || *begin == '\t') ++begin;
        if (*begin == '+') ++begin;
        float v = 0.0f;
        if (std::from_chars(begin, t.c_str() + t.size(), v).ec == std::errc()) out = v;
    }
};

// Returns the name of the folder's parent and stores the parent's path: "/P/clone/F/" gives
// "clone" and "/P/clone". Without a slash both are empty.
std::string parentName(const std::string& folder, std::string& parent)
{
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const auto slash = f.rfind('/');
    if (slash == std::string::npos) {
        parent.clear();
        return {};
    }
    parent = f.substr(0, slash);
    const auto up = parent.rfind('/');
    return up == std::string::npos ? parent : parent.substr(up + 1);
}

} // namespace

// "Cyan,,Blue(comma)dark" gives "Cyan" and "Blue,dark". The escape holds no comma itself, so
// cutting at commas first cannot split it.
std::vector<std::string> splitChannelList(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        std::string item;
        for (std::size_t i = start; i < end;) {
            if (text.compare(i, 7, "(comma)") == 0 && i + 7 <= end) {
                item += ',';
                i += 7;
            } else {
                item += text[i++];
            }
        }
        if (!item.empty()) items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

void TIFFTOFProvider::applyCloneRule(const std::string& folder)
{
    // Only with a folder above "clone": "/clone/B" or "clone/B" must not turn into the root or a relative name.
    std::string parent;
    // For "/P/clone/F" the image folder becomes "/P"; a parent of another name leaves it
    // unchanged.
    if (parentName(folder, parent) != "clone") return;
    const auto slash = parent.rfind('/');
    if (slash != std::string::npos && slash > 0) imageFolder = parent.substr(0, slash);
}

bool TIFFTOFProvider::fail(std::string text)
{
    lastError = std::move(text);
    detail::tilesLog().warn(lastError + " (" + imageFolder + ")");
    return false;
}

bool TIFFTOFProvider::open(const std::string& folder, int, int)
{
    valid = false;
    imageFolder = folder;
    const std::string description = folder + "/ImageProperties.xml";
    if (!detail::isReadable(description)) {
        applyCloneRule(folder);
        return fail("File could not be opened: " + description);
    }
    profileName.clear();
    profileFingerprint.clear();
    const std::string fileName = fileSystemName(description.c_str());
    XmlDocHandle doc(xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        std::remove(fileName.c_str()); // fetched again on the next set-up
        return fail("Image has problems: invalid meta data");
    }
    Attributes a{root};
    for (const char* name : kAttributes)
        if (xmlHasProp(root, reinterpret_cast<const xmlChar*>(name))) ++a.present;
    int numTiles = 0, numImages = 0;
    float version = 0.0f;
    std::string names, simulated, colours;
    a.integer("WIDTH", width);
    a.integer("HEIGHT", height);
    a.integer("NUMTILES", numTiles);
    a.integer("NUMIMAGES", numImages);
    a.real("VERSION", version);
    a.integer("TILESIZE", tileSize);
    a.integer("SPP", samplesPerPixel);
    a.integer("BPS", bitsPerSample);
    a.integer("ISCMYK", isCMYKFlag);
    a.integer("ISNCOLOR", isNColorFlag);
    a.real("DPI", resolution);
    a.text("CHANNELNAMES", names);
    a.text("SIMULATED_CHANNELNAMES", simulated);
    a.text("CHANNELCOLORS", colours);
    // Presence alone counts here: EMPTY_CMYK="0" sets the flag as well.
    emptyCMYK = xmlHasProp(root, reinterpret_cast<const xmlChar*>("EMPTY_CMYK")) != nullptr;
    a.text("PROFILENAME", profileName);
    a.text("PROFILEFINGERPRINT", profileFingerprint);
    // Frees the tree that a.root points into; from here on only a.present may be used.
    doc.reset();

    if (width < 1 || height < 1 || numTiles < 1 || numImages < 1 || tileSize < 17)
        return fail("Image has problems: incorrect meta data");
    numLevels = countPyramidLevels(width, height, tileSize);
    level = 0;
    // The exact comparison works because "0.999" parsed to the nearest float equals the literal.
    // Any other or absent version selects the TileGroup0 names.
    namingScheme = version == 0.999f ? 1 : 0;
    const bool full = a.present >= 10;
    valid = full;
    const std::string ownFolder = folder;

    // A clone reads its tiles from the image it was cloned from (P/clone/F reads P).
    applyCloneRule(folder);

    if (full) {
        if (resolution == 0.0f) resolution = 72.0f;
        // Written as !(resolution > 0.0f) so that NaN fails too; a negative DPI is refused, while
        // 0 was already replaced by 72.
        if (samplesPerPixel <= 1 || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32) ||
            !(resolution > 0.0f)) {
            valid = false;
            return fail("Image has problems: incorrect meta data");
        }
        if (!names.empty()) {
            channelNames = splitChannelList(names);
            spotDefinitionsPath = ownFolder + "/SpotDefinitions.CIE";
        }
        if (!simulated.empty()) simulatedChannelNames = splitChannelList(simulated);
        if (!colours.empty()) channelColors = splitChannelList(colours);
    } else {
        const std::string tile = profileTilePath();
        TIFFInput input(tile);
        if (!input.open()) return fail("File could not be opened: " + tile);
        input.readHeader();
        isCMYKFlag = input.photometric == 5;
        samplesPerPixel = input.samplesPerPixel;
        bitsPerSample = input.bitsPerSample;
        isNColorFlag = 0;
        resolution = input.resolution == 0.0f ? 72.0f : input.resolution;
        if (samplesPerPixel <= 1 || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32) ||
            !(resolution > 0.0f))
            return fail("File could not be opened: incorrect meta data");
        channelNames = input.getChannelNames();
        simulatedChannelNames.clear();
        channelColors = input.getChannelColors();
        spotDefinitionsPath = ownFolder + "/SpotDefinitions.CIE";
        valid = true;
    }
    // The caller makes one bitmap per tile of this size: a crafted TILESIZE must not ask for gigabytes.
    if (bitmapBytesFor(tileSize, tileSize, samplesPerPixel, bitsPerSample) == 0) {
        valid = false;
        return fail("Image has problems: incorrect meta data");
    }
    return valid;
}

bool TIFFTOFProvider::setLevel(int n)
{
    if (n >= numLevels) return false;
    level = n;
    return true;
}

void TIFFTOFProvider::setCMYK(bool flag)
{
    isCMYKFlag = flag ? 1 : 0;
    // An explicit choice overrides the description's EMPTY_CMYK mark, so isRealCMYK() then follows
    // the flag alone.
    emptyCMYK = false;
}

void TIFFTOFProvider::setTileFolder(const std::string& folder)
{
    // A refused folder keeps the previous one. The text is appended straight to imageFolder, so it
    // has to bring its own leading slash, as the default "/TIF" does.
    if (!detail::isSafeRelativePath(folder)) {
        detail::tilesLog().warn("tile folder refused: " + folder);
        return;
    }
    tileFolder = folder;
}

// Scheme 1 names pixel positions, row first: level 2, x 512, y 256 gives
// "L02_Q0_Y00256_X00512.tif". The other scheme names tile columns and rows and counts levels from
// the smallest: with 5 levels and 256-pixel tiles, level 0 at the same position gives "4-2-1.tif".
std::string TIFFTOFProvider::tilePath(int x, int y, int atLevel) const
{
    char name[64];
    if (namingScheme == 1) {
        std::snprintf(name, sizeof name, "L%02d_Q0_Y%05d_X%05d.tif", atLevel, y, x);
        return imageFolder + tileFolder + "/" + name;
    }
    const int side = std::max(tileSize, 1);
    std::snprintf(name, sizeof name, "%d-%d-%d.tif", numLevels - 1 - atLevel, x / side, y / side);
    return imageFolder + "/TileGroup0/" + name;
}

std::string TIFFTOFProvider::profileTilePath() const
{
    if (namingScheme == 1) return imageFolder + tileFolder + "/L99_Q0_Y00000_X00000.tif";
    return imageFolder + "/TileGroup0/0-0-0.tif";
}

bool TIFFTOFProvider::readTile(int x, int y, Bitmap& bitmap, bool)
{
    if (!valid || x < 0 || y < 0) return false;
    const std::string path = tilePath(x, y, level);
    installTIFFHandlers();
    TIFFInput input(path);
    if (!detail::isReadable(path) || !input.open()) {
        // Added only if not listed already, however often the tile is asked for. valid stays set,
        // so the tile can be read once its file arrives.
        if (std::find(missingTiles.begin(), missingTiles.end(), path) == missingTiles.end())
            missingTiles.push_back(path);
        return false;
    }
    input.readHeader();
    if (input.bitsPerSample != bitsPerSample) {
        valid = false;
        detail::tilesLog().warn("tile of another bit depth, no more tiles from " + imageFolder + ": " + path);
        return false;
    }
    const int w = int(input.width), h = int(input.height), spp = input.samplesPerPixel;
    if (w > tileSize || h > tileSize) {
        valid = false;
        detail::tilesLog().warn("tile larger than the tile size, no more tiles from " + imageFolder + ": " + path);
        return false;
    }
    if (bitmapBytesFor(w, h, spp, bitsPerSample) == 0) return false;
    // A full-size tile with no more samples than the pyramid declares is read straight into the
    // caller's bitmap, which is then reshaped to the tile's own sample count. Smaller edge tiles
    // go through a zeroed scratch bitmap below and land at the top left; the rest of the caller's
    // bitmap keeps its content.
    if (w == tileSize && h == tileSize && samplesPerPixel >= spp) {
        const std::uint64_t need = std::uint64_t(w) * h * spp * (bitsPerSample / 8);
        if (bitmap.width != w || bitmap.height != h || need > bitmap.byteCount) return false;
        if (!input.readRegion(bitmap.data, bitmap.byteCount, 0, 0)) return false;
        bitmap.reshapeSamples(spp);
        return true;
    }
    Bitmap tile(w, h, spp, bitsPerSample);
    tile.fill(0);
    if (!input.readRegion(tile.data, tile.byteCount, 0, 0)) return false;
    if (w == tileSize && h == tileSize && samplesPerPixel < spp && bitsPerSample == 8) {
        Bitmap fewer;
        tile.removeChannel(fewer, samplesPerPixel, true);
        bitmap.blit(0, 0, fewer, 0, 0, w, h);
    } else {
        bitmap.blit(0, 0, tile, 0, 0, w, h);
    }
    return true;
}

bool TIFFTOFProvider::readLevel(Bitmap& bitmap, int, int) { return readWholeLevel(bitmap); }

// Counts by file name and reads no pixels; the bitmap serves just for a check of its shape. A 600
// by 300 level with 256-pixel tiles has 3 by 2, so 6 tiles.
bool TIFFTOFProvider::checkLevelTiles(Bitmap& bitmap, int& tileCount, int& missingCount, bool recordMissing)
{
    tileCount = 0;
    missingCount = 0;
    if (bitmap.width < getWidth() || bitmap.height < getHeight() || bitmap.samplesPerPixel != samplesPerPixel ||
        bitmap.bitsPerSample != bitsPerSample || tileSize <= 0)
        return false;
    for (int y = 0; y < getHeight(); y += tileSize) {
        for (int x = 0; x < getWidth(); x += tileSize) {
            ++tileCount;
            // Named by the pyramid's own scheme: scheme-0 tiles are never under the tile folder.
            const std::string path = tilePath(x, y, level);
            if (!fileExists(path)) {
                ++missingCount;
                if (recordMissing) missingTiles.push_back(path);
            }
        }
    }
    return true;
}

bool TIFFTOFProvider::readWholeLevel(Bitmap& bitmap)
{
    if (bitmap.width < getWidth() || bitmap.height < getHeight() || bitmap.samplesPerPixel != samplesPerPixel ||
        bitmap.bitsPerSample != bitsPerSample || tileSize <= 0 || !valid)
        return false;
    // A failed tile does not stop the loop, so later tiles are still tried and their missing files
    // listed; false can therefore mean a partly filled bitmap.
    bool complete = true;
    for (int y = 0; y < getHeight(); y += tileSize) {
        for (int x = 0; x < getWidth(); x += tileSize) {
            // Made anew for every position because readTile() may reshape it to another sample
            // count; the zero fill defines the area outside a smaller edge tile.
            Bitmap tile(tileSize, tileSize, samplesPerPixel, bitsPerSample);
            tile.fill(0);
            if (readTileAt(x, y, tile))
                bitmap.blit(x, y, tile, 0, 0, tileSize, tileSize);
            else
                complete = false;
        }
    }
    return complete;
}

bool TIFFTOFProvider::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    data = nullptr;
    length = 0;
    const std::string path = profileTilePath();
    if (!detail::isReadable(path)) return false;
    TIFFInput input(path);
    if (!input.open()) return false;
    input.readHeader();
    // Copied because the caller's pointer must outlive this reader. The copy stays until the next
    // call or the provider's end.
    profile.assign(input.iccData, input.iccData + input.iccLength);
    input.close();
    if (profile.empty()) return false;
    data = profile.data();
    length = std::uint32_t(profile.size());
    return true;
}

} // namespace orvane
