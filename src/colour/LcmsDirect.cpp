/*
 * Keeps a profile twice: as raw bytes, which the tag readers and editors work on, and as an engine
 * handle opened from them, which the description and version calls need. Edits change the bytes,
 * and those that reach the disk go through writeFile, which closes the handle. appendTag then
 * opens the new file by itself; after replaceTagData the caller has to call open() again before
 * the next replacement can be saved.
 */
#include "colour/LcmsDirect.h"

#include <cstdlib>
#include <cstring>

#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"

namespace orvane {

using namespace detail;

namespace {

// Rounds up to a multiple of 4, the alignment of tag data: 90 becomes 92 and 92 stays.
std::uint32_t round4(std::uint32_t v) { return (v + 3) & ~3u; }

myLogger makeLog()
{
    myLoggerSettings settings;
    settings.name = "lcms_direct";
    return myLogger(settings);
}

} // namespace

lcms_direct::lcms_direct() : log(makeLog()) {}

lcms_direct::~lcms_direct() { closeProfile(); }

void lcms_direct::closeProfile()
{
    if (profile) cmsCloseProfile(profile);
    // Cleared so that a second close, as from the destructor after a write, does nothing.
    profile = nullptr;
}

bool lcms_direct::open(const char* path)
{
    closeProfile();
    std::vector<std::uint8_t> read;
    // When the read fails the handle is already closed, but the bytes, the size and the file name
    // still describe the profile opened before.
    if (!path || !readWholeFile(path, read) || read.empty()) {
        log.print("Error reading profile: %s\n", path ? path : "");
        return false;
    }
    bytes = std::move(read);
    size = std::uint32_t(bytes.size());
    myFileName = path;
    profile = cmsOpenProfileFromMemTHR(threadContext(), bytes.data(), size);
    if (!profile) {
        log.print("Error opening profile: %s\n", path);
        return false;
    }
    log.print("profile open: %s\n", path);
    return true;
}

// Returns a pointer into `bytes`, through which callers may edit in place. It is void as soon as
// the bytes are replaced by open, appendTag or a replacement of another size. When the tag is
// missing the result is null and `tagSize` is not written.
std::uint8_t* lcms_direct::findTag(std::uint32_t signature, std::uint32_t* tagSize)
{
    // The table of the bytes, whose entries are bounded to them; it stays
    // usable after a write has closed the engine profile.
    for (const TagEntry& e : readTagDirectory(bytes)) {
        if (e.signature != signature) continue;
        log.print("tag=%x offset=%d size=%d\n", signature, int(e.offset), int(e.size));
        if (tagSize) *tagSize = e.size;
        return bytes.data() + e.offset;
    }
    log.print("tag=%x not found\n", signature);
    return nullptr;
}

bool lcms_direct::getVcgt(std::uint8_t** data, std::uint32_t* tagSize)
{
    std::uint8_t* p = findTag(fourCharCode("vcgt"), tagSize);
    if (data) *data = p;
    return p != nullptr;
}

void lcms_direct::getWhitePoint(float& x, float& y, float& z)
{
    x = y = z = 0;
    std::uint32_t n = 0;
    const std::uint8_t* p = findTag(fourCharCode("wtpt"), &n);
    // Eight bytes of type and reserved space and three 4-byte numbers make 20; a shorter tag
    // leaves the zeros.
    if (!p || n < 20) return;
    // Signed 16.16 fixed point, big-endian: 0x0000F6D6 is 63190 / 65536 = 0.9642. The cast to a
    // signed number keeps negative values negative.
    x = float(std::int32_t(getBE32(p + 8)) / 65536.0);
    y = float(std::int32_t(getBE32(p + 12)) / 65536.0);
    z = float(std::int32_t(getBE32(p + 16)) / 65536.0);
}

// An existing tag is changed in memory only and reaches the disk with a later write. A missing one
// goes through appendTag, which writes and opens a new file at once.
bool lcms_direct::setWhitePoint(float x, float y, float z)
{
    if (bytes.empty()) return false;
    std::uint32_t n = 0;
    if (std::uint8_t* p = findTag(fourCharCode("wtpt"), &n); p && n >= 20) {
        putBE32(p + 8, std::uint32_t(toS15Fixed16(x)));
        putBE32(p + 12, std::uint32_t(toS15Fixed16(y)));
        putBE32(p + 16, std::uint32_t(toS15Fixed16(z)));
        return true;
    }
    std::uint8_t tag[20] = {};
    std::memcpy(tag, "XYZ ", 4);
    putBE32(tag + 8, std::uint32_t(toS15Fixed16(x)));
    putBE32(tag + 12, std::uint32_t(toS15Fixed16(y)));
    putBE32(tag + 16, std::uint32_t(toS15Fixed16(z)));
    return appendTag(fourCharCode("wtpt"), tag, sizeof tag, false);
}

std::string lcms_direct::getDescription()
{
    if (!profile) return {};
    char name[256] = {};
    // One byte less than the buffer, so the zero at the end survives a name of full length.
    if (profileManager().getProductName(profile, name, 255) != 0) return {};
    return name;
}

bool lcms_direct::setDescription(const char* text)
{
    std::vector<std::uint8_t> tag;
    if (!buildDescriptionTag(profile, text, tag)) return false;
    return replaceTagData(fourCharCode("desc"), tag.data(), std::uint32_t(tag.size()));
}

// Reads the colour space field at byte 16 of the header, so it also works with the handle closed.
// An unknown space or too few bytes give 0.
int lcms_direct::getChannelCount()
{
    if (bytes.size() < 20) return 0;
    const std::uint32_t space = getBE32(&bytes[16]);
    switch (space) {
    case cmsSigGrayData: return 1;
    case cmsSig2colorData: return 2;
    case cmsSigXYZData: case cmsSigLabData: case cmsSigLuvData: case cmsSigYCbCrData: case cmsSigYxyData:
    case cmsSigRgbData: case cmsSigHsvData: case cmsSigHlsData: case cmsSigCmyData: case cmsSig3colorData:
        return 3;
    case cmsSigCmykData: case cmsSig4colorData: return 4;
    default: break;
    }
    // The n-colour signatures differ only in their first character, a hexadecimal digit: "6CLR" is
    // 6 channels, "ACLR" 10 and "FCLR" 15.
    const std::uint32_t tail = space & 0x00FFFFFF;
    if (tail == (fourCharCode("0CLR") & 0x00FFFFFF)) {
        const char lead = char(space >> 24);
        if (lead >= '5' && lead <= '9') return lead - '0';
        if (lead >= 'A' && lead <= 'F') return 10 + (lead - 'A');
    }
    return 0;
}

// Returns the number of grid points of the chosen table, or 0 when there is none. Index 3 reads
// the same tag as index 1.
int lcms_direct::readA2BLut(int index)
{
    static const std::uint32_t tags[4] = {fourCharCode("A2B0"), fourCharCode("A2B1"), fourCharCode("A2B2"), fourCharCode("A2B1")};
    if (index < 0 || index > 3) return 0;
    std::uint32_t n = 0;
    const std::uint8_t* p = findTag(tags[index], &n);
    if (!p || n < 12) return 0;
    // Both older table types keep the grid size in byte 10, one value for all inputs.
    if (std::memcmp(p, "mft1", 4) == 0 || std::memcmp(p, "mft2", 4) == 0) return p[10];
    if ((std::memcmp(p, "mAB ", 4) == 0 || std::memcmp(p, "mBA ", 4) == 0) && n >= 32) {
        // The newer types give the offset of the grid from the start of the tag, with 0 for no
        // grid. The grid begins with one size per input, and the first of them is returned.
        const std::uint32_t clut = getBE32(p + 24);
        if (clut && clut < n) return p[clut];
    }
    return 0;
}

// Channels and grid are filled in for the spaces of 5 to 8 colours only; any other space gives 0
// for both and still returns true. The profile's own grid goes before the default: a "6CLR"
// profile without a table reports 6 channels and 10 points.
bool lcms_direct::getLutInfo(int index, std::uint32_t* colorSpace, int* channels, int* gridPoints)
{
    if (bytes.size() < 20) return false;
    const std::uint32_t space = getBE32(&bytes[16]);
    if (colorSpace) *colorSpace = space;
    int grid = readA2BLut(index), ch = 0;
    struct Default {
        std::uint32_t space;
        int channels, grid;
    } static const defaults[] = {
        {fourCharCode("5CLR"), 5, 16}, {fourCharCode("6CLR"), 6, 10}, {fourCharCode("7CLR"), 7, 7}, {fourCharCode("8CLR"), 8, 6}};
    bool known = false;
    for (const Default& d : defaults)
        if (d.space == space) {
            ch = d.channels;
            if (grid == 0) grid = d.grid;
            known = true;
        }
    if (!known) grid = 0;
    if (channels) *channels = ch;
    if (gridPoints) *gridPoints = grid;
    return true;
}

// Reads lines of the form name=value into `values`, which is not cleared first; a repeated name
// keeps its last value. The split is at the first "=", so "a=b=c" gives a the value "b=c", and
// lines without one are skipped.
bool lcms_direct::readPrivateTagValues(std::map<std::string, std::string>& values)
{
    std::uint32_t n = 0;
    const std::uint8_t* p = findTag(fourCharCode("pQVL"), &n);
    if (!p) return false;
    // Bounded by the tag: older files store the text without its terminator.
    const std::size_t room = n > 8 ? n - 8 : 0;
    const char* text = reinterpret_cast<const char*>(p + 8);
    const std::string record(text, strnlen(text, room));
    std::size_t start = 0;
    // A last line without a line feed is still read: its end is set to the record's size, and the
    // next start lies beyond it.
    while (start <= record.size()) {
        std::size_t end = record.find('\n', start);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (!line.empty() && eq != std::string::npos) {
            const std::string name = trimBlanks(line.substr(0, eq));
            const std::string value = trimBlanks(line.substr(eq + 1));
            log.print("name=%s, value=%s\n", name.c_str(), value.c_str());
            values[name] = value;
        }
        start = end + 1;
    }
    return true;
}

// Tries three sources in order: the end points of the private tag, its white origins in percent
// (95 gives 0.95), and the last entries of the vcgt table. A source of the private tag counts only
// when all three of its numbers are present and not 0. All three results stay 0 when no source
// serves.
void lcms_direct::readCalibrationValues(float& r, float& g, float& b)
{
    r = g = b = 0;
    std::map<std::string, std::string> v;
    if (readPrivateTagValues(v)) {
        auto number = [&](const char* key) { return float(std::strtod(v[key].c_str(), nullptr)); };
        if (!v["lutEndPointR"].empty() && !v["lutEndPointG"].empty() && !v["lutEndPointB"].empty()) {
            const float x = number("lutEndPointR"), y = number("lutEndPointG"), z = number("lutEndPointB");
            if (x != 0 && y != 0 && z != 0) {
                log.print("parsed from pQVL, R=%f,G=%f,B=%f\n", x, y, z);
                r = x, g = y, b = z;
                return;
            }
        }
        if (!v["whiteOriginR"].empty() && !v["whiteOriginG"].empty() && !v["whiteOriginB"].empty()) {
            const float x = number("whiteOriginR") / 100, y = number("whiteOriginG") / 100,
                        z = number("whiteOriginB") / 100;
            if (x != 0 && y != 0 && z != 0) {
                log.print("parsed from pQVL, R=%f,G=%f,B=%f\n", x, y, z);
                r = x, g = y, b = z;
                return;
            }
        }
    }
    std::uint32_t n = 0;
    const std::uint8_t* p = findTag(fourCharCode("vcgt"), &n);
    // The last entries of three 256-entry channels end at byte 1554.
    if (!p || n < 1554) return;
    // The entries start at byte 18 and a channel takes 512 bytes, so entry 255 of the first lies
    // at 18 + 510 = 528 and the others 512 and 1024 further on.
    r = getBE16(p + 528) / 65535.0f;
    g = getBE16(p + 1040) / 65535.0f;
    b = getBE16(p + 1552) / 65535.0f;
    log.print("R=%f,G=%f,B=%f\n", r, g, b);
}

// Inserts one 12-byte table entry and puts the data at the end of the file. With 1000 bytes and 9
// tags the table ends at 240; adding 20 bytes gives 1032, with the new entry at 240 and its data
// at 1012.
bool lcms_direct::appendTag(std::uint32_t signature, const void* data, std::uint32_t count, bool)
{
    if (bytes.size() < 132 || !data) return false;
    const std::uint32_t oldCount = getBE32(&bytes[128]);
    // Computed in 64 bits, so a large count cannot wrap round and pass the test below.
    const std::uint64_t tableEnd = 132 + std::uint64_t(oldCount) * 12;
    if (oldCount >= 100 || tableEnd > bytes.size()) return false;
    const std::uint32_t oldSize = std::uint32_t(bytes.size());
    std::vector<std::uint8_t> out(std::size_t(oldSize) + count + 12);
    std::memcpy(out.data(), bytes.data(), 128);
    putBE32(&out[0], std::uint32_t(out.size()));
    putBE32(&out[128], oldCount + 1);
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        const std::uint8_t* e = &bytes[132 + 12 * i];
        std::uint8_t* o = &out[132 + 12 * i];
        putBE32(o, getBE32(e));
        // All tag data lies behind the table and moves back by the length of the new entry.
        putBE32(o + 4, getBE32(e + 4) + 12);
        putBE32(o + 8, getBE32(e + 8));
    }
    std::uint8_t* added = &out[132 + 12 * oldCount];
    putBE32(added, signature);
    putBE32(added + 4, oldSize + 12);
    putBE32(added + 8, count);
    std::memcpy(added + 12, bytes.data() + tableEnd, oldSize - tableEnd);
    std::memcpy(&out[oldSize + 12], data, count);
    bytes = std::move(out);
    size = std::uint32_t(bytes.size());
    // Written beside the profile, never over it, then opened from there.
    const std::string target = myFileName + ".icc";
    if (!writeFile(target.c_str())) return false;
    // Opening makes the new file the current one, so a further append starts from its name and
    // adds another ".icc".
    return open(target.c_str());
}

bool lcms_direct::replaceTagData(std::uint32_t signature, const void* data, std::uint32_t count)
{
    std::uint32_t oldTagSize = 0;
    std::uint8_t* at = findTag(signature, &oldTagSize);
    if (!at || !data) {
        log.print("tag=%x not found\n", signature);
        saveToOwnFile();
        return false;
    }
    const std::uint32_t offset = std::uint32_t(at - bytes.data());
    // With the same size nothing moves, and neither the table nor the header needs a change.
    if (count == oldTagSize) {
        std::memcpy(at, data, count);
        return saveToOwnFile();
    }
    // Rebuilt around the tag: what lies behind it moves by the change of its
    // padded size; entries pointing behind it (in any table order) follow.
    const std::uint32_t oldSpan = std::min<std::uint32_t>(round4(oldTagSize), size - offset);
    // Signed, since a shorter tag moves the rest forward. Going from 90 to 101 bytes is 92 to 104
    // with padding, so what follows moves by 12.
    const std::int64_t diff = std::int64_t(round4(count)) - std::int64_t(oldSpan);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(std::int64_t(size) + diff));
    out.insert(out.end(), bytes.begin(), bytes.begin() + offset);
    out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
    out.resize(out.size() + (round4(count) - count), 0);
    out.insert(out.end(), bytes.begin() + offset + oldSpan, bytes.end());
    putBE32(&out[0], std::uint32_t(out.size()));
    const std::uint32_t n = getBE32(&out[128]);
    for (std::uint32_t i = 0; i < n && 132 + 12 * (i + 1) <= out.size(); ++i) {
        std::uint8_t* e = &out[132 + 12 * i];
        const std::uint32_t o = getBE32(e + 4);
        // Entries that share this data all take the new size; the size is stored without padding.
        if (o == offset) putBE32(e + 8, count);
        else if (o > offset) putBE32(e + 4, std::uint32_t(std::int64_t(o) + diff));
    }
    bytes = std::move(out);
    size = std::uint32_t(bytes.size());
    return saveToOwnFile();
}

bool lcms_direct::writeFile(const char* path)
{
    if (bytes.empty() || !path) return false;
    // The handle is closed before its file is replaced, and stays closed whether or not the write
    // succeeds.
    closeProfile();
    auto written = replaceFile(path, bytes);
    if (!written) log.print("%s\n", written.error().message.c_str());
    return bool(written);
}

bool lcms_direct::saveToOwnFile()
{
    // An open handle is required, and writing closes it, so each open() allows one save.
    if (!profile) return false;
    return writeFile(myFileName.c_str());
}

// Builds the text in the form the profile's version calls for; without a profile it is version 2.
// The result is padded with zeros to a multiple of 4.
bool buildDescriptionTag(cmsHPROFILE profile, const char* text, std::vector<std::uint8_t>& data)
{
    if (!text) return false;
    const std::size_t len = std::strlen(text);
    const std::uint32_t version = profile ? cmsGetEncodedICCversion(profile) : 0x02000000;
    if (version < 0x4000000) {
        // Besides the text, the version 2 form has 12 bytes in front, a terminator and 78 bytes of
        // empty Unicode and script fields, 91 together. "Test" takes 95 bytes, padded to 96, and
        // its count is 5 as it includes the terminator.
        data.assign(round4(std::uint32_t(91 + len)), 0);
        std::memcpy(data.data(), "desc", 4);
        putBE32(&data[8], std::uint32_t(len + 1));
        std::memcpy(&data[12], text, len);
        return true;
    }
    // One record of 12 bytes behind a 16-byte head puts the text at 28, without a terminator:
    // "Test" takes 36 bytes.
    data.assign(round4(std::uint32_t(28 + 2 * len)), 0);
    std::memcpy(data.data(), "mluc", 4);
    putBE32(&data[8], 1);
    putBE32(&data[12], 12);
    std::memcpy(&data[16], "enUS", 4);
    putBE32(&data[20], std::uint32_t(2 * len));
    putBE32(&data[24], 28);
    // Each byte becomes one 16-bit unit; the cast keeps bytes above 0x7F from being sign-extended.
    for (std::size_t i = 0; i < len; ++i) putBE16(&data[28 + 2 * i], std::uint8_t(text[i]));
    return true;
}

// Removes spaces at both ends and keeps those inside; tabs and carriage returns are not touched.
std::string trimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return text == " " ? std::string() : text;
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace orvane
