/*
 * Loads an ICC profile from a file, the standard set, the display or a memory block, keeps its
 * bytes beside an open handle, and reads or changes its tags. The file, standard and display paths
 * lead to loadFromMemory, which copies the bytes, opens the handle through the profile manager and
 * fills the descriptive fields. The base class holds the steps that need no handle and reaches the
 * others through virtual calls. Edits go to the handle, and rereadProfile then brings the byte
 * copy in line with it. The loaded() test needs both handle and isLoaded, because close drops the
 * handle but leaves isLoaded as it was.
 */
#include "colour/UUProfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "colour/Lut16.h"
#include "colour/ProfileManager.h"
#include "colour/ToneCurve.h"
#include "colour/UUTextParser.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"

namespace orvane {

using detail::readWholeFile;

namespace {
// Signature of the tag in which setWCSData stores three numbers and getWCSData finds them again.
constexpr std::uint32_t kWcsTag = 0x2D534357;
} // namespace

// A space without a case of its own, an unknown code included, gets the RGB name, so the result is
// never null.
const char* standardProfileName(std::uint32_t space)
{
    if (space == fourCharCode("CMYK")) return "SWOP2006_Coated3v2.icm";
    if (space == fourCharCode("GRAY")) return "QVL Gray.icm";
    if (space == fourCharCode("Lab ")) return "QVL Lab.icm";
    if (space == fourCharCode("MCH5") || space == fourCharCode("MCH6") || space == fourCharCode("MCH7") ||
        space == fourCharCode("MCH8") || space == fourCharCode("NAME"))
        return "SWOP2006_Coated3_v2.icm";
    return "QVL RGB.icm";
}

// ---- UUProfile_Common ----------------------------------------------------------

UUProfile_Common::UUProfile_Common() { init(1); }
UUProfile_Common::~UUProfile_Common() = default;

int UUProfile_Common::init(std::int16_t keepBase)
{
    // The constructors pass 1 because the UUBase part is already constructed by then; only 0 runs
    // the base initialisation again.
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUProfile_Common");
    isLoaded = 0;
    bytes.clear();
    byteCount = 0;
    standardLoaded = 0;
    return r;
}

int UUProfile_Common::reset(std::int16_t keep)
{
    // close is virtual, so on a UUProfile this releases the handle as well as the bytes.
    close();
    if (keep == 0) UUBase::reset(0);
    return 0;
}

int UUProfile_Common::loadFile(const char* path)
{
    // Set before loading, because UUProfile::loadFromMemory hands filePath to the profile manager
    // as the profile's file name.
    filePath = path ? path : "";
    std::vector<std::uint8_t> read;
    if (!path || !readWholeFile(path, read)) return 1;
    // An empty file is no profile: reported, not passed through the filter.
    if (read.empty()) {
        isLoaded = 0;
        return kUUERR_nilPtr;
    }
    const int r = loadFromMemory(read.data(), std::uint32_t(read.size()));
    if (r != 0) {
        isLoaded = 0;
        return r;
    }
    // The device class is read from the open handle, so a device link has to be loaded before it
    // can be recognised and closed again.
    if (!isNotDeviceLink()) {
        close();
        isLoaded = 0;
        return kUUERR_invalidProfile;
    }
    return 0;
}

int UUProfile_Common::readStandardProfile(std::uint32_t space, std::vector<std::uint8_t>& out)
{
    out.clear();
    const std::string name = standardProfileName(space);
    // The support folder under the working folder first, then the program's
    // resources (where an installed program keeps it).
    if (readWholeFile("Support/Profiles/" + name, out) && !out.empty()) return 0;
    // An empty file counts as missing in both places, so an empty copy in the support folder does
    // not hide the one findProfileFile locates.
    if (readWholeFile(findProfileFile(name), out) && !out.empty()) return 0;
    out.clear();
    return 1;
}

int UUProfile_Common::loadStandardProfile(std::uint32_t space)
{
    close();
    std::vector<std::uint8_t> read;
    if (readStandardProfile(space, read) != 0) return kUUERR_invalidProfile;
    const int r = loadFromMemory(read.data(), std::uint32_t(read.size()));
    if (r == 0) standardLoaded = 1;
    // Whatever went wrong while opening, the caller gets the single code kUUERR_invalidProfile.
    return r == 0 && isLoaded ? 0 : kUUERR_invalidProfile;
}

int UUProfile_Common::saveFile(const char* path, const std::uint8_t* data, std::uint32_t count)
{
    if (!path || !data || count == 0) return 1;
    return detail::replaceFile(path, std::vector<std::uint8_t>(data, data + count)) ? 0 : 1;
}

// These defaults serve a class without a profile backend; UUProfile overrides each of them down to
// readTag. hasTag and checkClass answer "nothing there" instead of an error, so getInkNames on
// such a class ends with kUUERR_notFound.
int UUProfile_Common::loadFromMemory(const std::uint8_t*, std::uint32_t) { return kUUERR_notImplemented; }
int UUProfile_Common::findDisplayProfile(const double*) { return kUUERR_notImplemented; }
int UUProfile_Common::close() { return kUUERR_notImplemented; }
int UUProfile_Common::setRenderingIntent(int, std::uint32_t) { return kUUERR_notImplemented; }
int UUProfile_Common::setDescription(const char*) { return kUUERR_notImplemented; }
int UUProfile_Common::getWhitePoint(float point[3])
{
    if (point) point[0] = point[1] = point[2] = 0;
    return kUUERR_notImplemented;
}
int UUProfile_Common::setWhitePoint(float, float, float) { return kUUERR_notImplemented; }
int UUProfile_Common::getWCSData(std::uint32_t*, std::uint32_t*, std::uint32_t*) { return kUUERR_notImplemented; }
int UUProfile_Common::setWCSData(std::uint32_t, std::uint32_t, std::uint32_t) { return kUUERR_notImplemented; }
int UUProfile_Common::checkClass() { return 0; }
int UUProfile_Common::buildGreyCurves(int, int, int) { return kUUERR_notImplemented; }
bool UUProfile_Common::hasTag(std::uint32_t) { return false; }
int UUProfile_Common::readTag(std::uint32_t, std::uint8_t** buffer, std::uint32_t* size)
{
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    return kUUERR_notImplemented;
}

// Copies the tag's text into a parser and collects the quoted names one by one. All `maximum`
// entries are emptied first, so unused ones read as empty strings even when the tag is missing.
// With null `names` nothing is collected and the count is 0.
int UUProfile_Common::getInkNames(char (*names)[256], int* count, int maximum)
{
    if (count) *count = 0;
    if (names)
        for (int i = 0; i < maximum; ++i) names[i][0] = '\0';
    if (!hasTag(fourCharCode("Pmtr"))) return kUUERR_notFound;
    std::uint8_t* raw = nullptr;
    std::uint32_t size = 0;
    const int r = readTag(fourCharCode("Pmtr"), &raw, &size);
    if (r != 0) return r;
    UUTextParser parser;
    // The first 8 bytes are the tag's head, not text. The size test matters because setText takes
    // a count of 0 as "measure with strlen", which could run past the block.
    if (size > 8) parser.setText(reinterpret_cast<const char*>(raw) + 8, std::int64_t(size - 8));
    std::free(raw);
    int n = 0;
    char name[512];
    // find leaves the position just behind the opening quote, so getBetween needs no prefix and
    // reads up to the closing one. An unclosed name ends the loop and is not counted.
    while (names && n < maximum && parser.find("InkName = \"")) {
        if (parser.getBetween(nullptr, "\"", name, 511) != 0) break;
        name[255] = '\0';  // names keep 255 characters
        std::memcpy(names[n], name, std::strlen(name) + 1);
        ++n;
    }
    if (count) *count = n;
    return 0;
}

// ---- UUProfile ------------------------------------------------------------------

UUProfile::UUProfile() { init(1); }

// The handle has to be closed here: once the base destructor runs, this class's close can no
// longer be reached.
UUProfile::~UUProfile() { close(); }

int UUProfile::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUProfile_Common::init(0) : 0;
    setClassName("UUProfile");
    return r;
}

// Replaces whatever was open. `data` must not point into this object's own `bytes`, because close
// clears them before the copy is made. On failure the object is left without handle and bytes.
int UUProfile::loadFromMemory(const std::uint8_t* data, std::uint32_t count)
{
    close();
    // Missing bytes are a failure the caller sees, not one the filter drops.
    if (!data || count == 0) return kUUERR_nilPtr;
    bytes.assign(data, data + count);
    byteCount = count;
    ProfileManager& pm = profileManager();
    handle = pm.openProfileFromMemory(bytes.data(), byteCount);
    if (!handle) {
        bytes.clear();
        byteCount = 0;
        return kUUERR_invalidProfile;
    }
    pm.setProfileFileName(handle, filePath.c_str());
    isLoaded = 1;
    // The result is not checked: a profile whose colour space has no mapping still counts as
    // loaded, and getColorSpace then returns before writing a field.
    getColorSpace();
    return 0;
}

int UUProfile::saveFile(const char* path, const std::uint8_t*, std::uint32_t)
{
    if (!handle || !path) return 1;
    // Writes what the handle holds, so tags added since loading are included without calling
    // rereadProfile first.
    return profileManager().saveProfile(handle, path);
}

bool UUProfile::isNotDeviceLink()
{
    // Without an open handle the class remembered from the last getColorSpace decides.
    const std::uint32_t cls = handle ? std::uint32_t(cmsGetDeviceClass(handle)) : deviceClass;
    return cls != fourCharCode("link");
}

// Looks up the display under the rectangle, asks for its profile path and loads that file. A null
// rectangle is treated as four zeros.
int UUProfile::findDisplayProfile(const double* rect)
{
    const int top = rect ? int(rect[0]) : 0, left = rect ? int(rect[1]) : 0;
    const int bottom = rect ? int(rect[2]) : 0, right = rect ? int(rect[3]) : 0;
    const DisplayProfileServices& services = displayProfileServices();
    std::string path;
    const int display = services.displayAtRect ? services.displayAtRect(top, left, bottom, right) : -1;
    if (!services.systemProfilePath) return loadFile("");
    // Display 0 is the fallback for an unknown display, a failed query and an empty answer. The
    // path is cleared first so that nothing from the failed query remains in it.
    if (display < 0 || services.systemProfilePath(display, path) != 0 || path.empty()) {
        path.clear();
        services.systemProfilePath(0, path);
    }
    return loadFile(path.c_str());
}

int UUProfile::close()
{
    // Clearing the handle afterwards makes a second close harmless; loadFromMemory, reset and the
    // destructor all call it without asking whether a profile is open.
    if (handle) profileManager().closeProfile(handle);
    handle = nullptr;
    bytes.clear();
    byteCount = 0;
    return 0;
}

int UUProfile::setRenderingIntent(int, std::uint32_t intent)
{
    if (handle) profileManager().setRenderingIntent(handle, intent);
    return 0;
}

// Translates the profile's colour space to the codes used here and caches the header fields. An
// unmapped space is rejected before any field changes.
int UUProfile::getColorSpace()
{
    if (!handle) return 0;
    ProfileManager& pm = profileManager();
    const std::uint32_t space = pm.getColorSpace(handle);
    std::uint32_t mapped = 0;
    if (space == fourCharCode("4CLR") || space == fourCharCode("CMYK")) mapped = fourCharCode("CMYK");
    // Both spellings of the five- to eight-ink spaces end as one code. For n = 6, adding 6 to the
    // top byte turns "0CLR" into "6CLR" and adding 6 to the low byte turns "MCH0" into "MCH6";
    // either one maps to "MCH6".
    for (int n = 5; n <= 8; ++n)
        if (space == fourCharCode("0CLR") + (std::uint32_t(n) << 24) || space == fourCharCode("MCH0") + std::uint32_t(n))
            mapped = fourCharCode("MCH0") + std::uint32_t(n);
    if (space == fourCharCode("GRAY") || space == fourCharCode("Lab ") || space == fourCharCode("RGB ")) mapped = space;
    if (!mapped) return kUUERR_invalidColorSpace;
    colorSpace = mapped;
    pcs = pm.getPCS(handle);
    deviceClass = pm.getDeviceClass(handle);
    ProfileHeader header;
    pm.getProfileHeader(handle, &header);
    // The fields are gathered in the order of `created`: year, month, day, hours, minutes,
    // seconds.
    const std::uint16_t date[6] = {header.date.year, header.date.month, header.date.day,
                                   header.date.hours, header.date.minutes, header.date.seconds};
    std::memcpy(created, date, sizeof created);
    version = header.version;
    char name[256] = {};
    // A failed query and an empty name both end as "Unknown", so description is not left blank.
    if (pm.getProductName(handle, name, 255) != 0 || !name[0]) std::snprintf(name, sizeof name, "Unknown");
    std::snprintf(description, sizeof description, "%s", name);
    return 0;
}

bool UUProfile::hasTag(std::uint32_t signature) { return profileManager().hasTag(handle, signature); }

// Works in up to two steps, size then data. A nonzero *size on entry skips the size query and must
// be the room in the caller's *buffer. getInkNames passes size 0 and a null pointer, so it gets
// the size and a calloc block that it has to free itself.
int UUProfile::readTag(std::uint32_t signature, std::uint8_t** buffer, std::uint32_t* size)
{
    if (!size) return kUUERR_nilPtr;
    ProfileManager& pm = profileManager();
    if (*size == 0 && !pm.readTag(handle, signature, nullptr, size, true)) return kUUERR_notFound;
    if (!buffer) return 0;
    if (*size == 0) return kUUERR_notFound;
    if (!*buffer) {
        *buffer = static_cast<std::uint8_t*>(std::calloc(*size, 1));
        if (!*buffer) return kUUERR_memFull;
    }
    return pm.readTag(handle, signature, *buffer, size, true) ? 0 : kUUERR_invalidObject;
}

int UUProfile::getWhitePoint(float point[3])
{
    if (!loaded()) return kUUERR_invalidProfile;
    if (!hasTag(cmsSigMediaWhitePointTag)) return kUUERR_invalidField;
    double xyz[3];
    // Three doubles, 24 bytes: with false as the last argument the manager delivers the decoded
    // value, not the raw tag bytes that readTag asks for.
    std::uint32_t size = sizeof xyz;
    if (!profileManager().readTag(handle, cmsSigMediaWhitePointTag, xyz, &size, false)) return kUUERR_invalidField;
    for (int i = 0; i < 3; ++i) point[i] = float(xyz[i]);
    return 0;
}

int UUProfile::setDescription(const char* text)
{
    if (!loaded()) return kUUERR_invalidProfile;
    return profileManager().addTag(handle, cmsSigProfileDescriptionTag, text ? text : "") ? 0 : kUUERR_invalidField;
}

int UUProfile::setWhitePoint(float x, float y, float z)
{
    if (!loaded()) return kUUERR_invalidProfile;
    const cmsCIEXYZ xyz = {x, y, z};
    if (!profileManager().addTag(handle, cmsSigMediaWhitePointTag, &xyz)) return kUUERR_invalidField;
    // Brings bytes and byteCount up to date with the handle that now holds the new white point.
    rereadProfile();
    return 0;
}

int UUProfile::getWCSData(std::uint32_t* first, std::uint32_t* second, std::uint32_t* third)
{
    if (!loaded()) return kUUERR_invalidProfile;
    // A profile without this tag is no error: the answer is 0 and the outputs stay untouched, so
    // callers should preset them.
    if (!hasTag(kWcsTag)) return 0;
    std::uint8_t record[40] = {};
    std::uint32_t size = sizeof record;
    // The record may be longer than needed, up to 40 bytes, but its first 12 must be there to fill
    // three 32-bit numbers.
    if (!profileManager().readTag(handle, kWcsTag, record, &size, false) || size < 12) return kUUERR_invalidField;
    std::uint32_t v[3];
    std::memcpy(v, record, 12);
    if (first) *first = v[0];
    if (second) *second = v[1];
    if (third) *third = v[2];
    return 0;
}

int UUProfile::setWCSData(std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    if (!loaded()) return kUUERR_invalidProfile;
    // The three numbers take the first 12 bytes in the machine's own byte order, as getWCSData
    // reads them; the other 20 stay zero.
    std::uint8_t record[32] = {};
    const std::uint32_t v[3] = {first, second, third};
    std::memcpy(record, v, 12);
    return profileManager().addTag(handle, kWcsTag, record) ? 0 : kUUERR_invalidField;
}

// Answers 2 for an input profile with an AToB0 table, 1 for another class with an AToB1 table and
// 0 when that table is missing. An error code is nonzero too, so compare with 1 or 2 instead of
// testing for truth.
int UUProfile::checkClass()
{
    if (!loaded()) return kUUERR_invalidProfile;
    const bool input = cmsGetDeviceClass(handle) == cmsSigInputClass;
    if (!hasTag(input ? cmsSigAToB0Tag : cmsSigAToB1Tag)) return 0;
    return input ? 2 : 1;
}

// The manager receives the address of the handle and may change it, so a handle fetched earlier
// through getHandle must not be used afterwards. If reopening fails, the byte copy stays as it
// was.
void UUProfile::rereadProfile()
{
    if (bytes.empty() || !handle) return;
    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    ProfileManager& pm = profileManager();
    if (!pm.reopenFromMemory(&handle, &block, &size)) return;
    bytes.assign(block, block + size);
    byteCount = size;
    // The block belongs to the manager and goes back through its own freeMemory, after its content
    // has been copied.
    pm.freeMemory(block);
}

int UUProfile::buildGreyCurves(int first, int second, int third)
{
    // Settings are scaled by 0.3 first: a setting of 50 becomes 15.
    const double chroma = first * 0.3, contrast = second * 0.3, gammaSetting = third * 0.3;
    if (!loaded()) return kUUERR_invalidProfile;
    ProfileManager& pm = profileManager();
    const bool input = cmsGetDeviceClass(handle) == cmsSigInputClass;
    const std::uint32_t table = input ? cmsSigAToB0Tag : cmsSigAToB1Tag;
    const std::uint32_t backup = fourCharCode(input ? "o2B0" : "o2B1");

    // The first call keeps the untouched table; every call starts from it, so
    // the adjustments never accumulate.
    if (!hasTag(backup)) {
        Lut16 original;
        if (!pm.readLut(handle, table, original)) return kUUERR_unknown;
        original.flags |= kLutHasInputCurves;
        if (!pm.addTag(handle, backup, &original)) return kUUERR_invalidField;
    }
    Lut16 work, source;
    // Two separate copies of the backup: `source` stays as read for the lookups while `work`
    // receives the new curves.
    if (!pm.readLut(handle, backup, work) || !pm.readLut(handle, backup, source)) return kUUERR_unknown;
    // Turns a 16-bit curve value into a table index. With 1024 entries the divisor is 64, so 65535
    // gives 1023, the last entry.
    double divisor = 65536.0 / work.inputEntries;
    if (work.inputEntries < 256) {
        // Identity curves that reach the top: entry j = j x 257.
        std::vector<std::uint16_t> identity(256);
        // The last entry is 255 x 257 = 65535. Divided by 256, entry j gives index j again, so
        // these curves pass the adjustment through unchanged.
        for (int j = 0; j < 256; ++j) identity[std::size_t(j)] = std::uint16_t(j * 257);
        for (Lut16* lut : {&work, &source}) {
            lut->inputEntries = 256;
            for (auto& curve : lut->inputCurves) curve = identity;
        }
        divisor = 256;
    }
    const int n = work.inputEntries;
    // Chains the adjustment behind the table's own input curve: the old output selects the entry
    // of the new curve. Channels the table does not have are skipped, so a one-channel table takes
    // only the tone curve.
    auto mapCurve = [&](const ToneCurve& curve, int channel) {
        if (channel >= work.inputChannels || !curve.wordTable) return;
        for (int j = 0; j < n; ++j) {
            const int index = std::min(n - 1, int(source.inputCurves[std::size_t(channel)][std::size_t(j)] / divisor));
            work.inputCurves[std::size_t(channel)][std::size_t(j)] = curve.wordTable[std::size_t(index)];
        }
    };

    std::int16_t status = 0;
    ToneCurve tone;
    const std::int16_t type = gammaSetting == 0 ? 0 : (contrast == 0 ? 1 : 2);
    // A scaled gamma setting of 15 gives 1 + 15 / 50 = 1.3; a setting of 0 gives exactly 1.
    tone.init(type, gammaSetting == 0 ? 1.0f : float(1 + gammaSetting / 50), n, 0xFFFF, &status);
    if (status != 0) return kUUERR_memFull;
    // Contrast moves two points by equal amounts in opposite directions: 15 lowers pointY[1] by
    // 7.5 and raises pointY[3] by 7.5. build has to follow, since mapCurve reads the finished
    // wordTable.
    tone.pointY[1] -= float(contrast / 2);
    tone.pointY[3] += float(contrast / 2);
    tone.build();
    mapCurve(tone, 0);

    ToneCurve chromaCurve;
    chromaCurve.init(0, 1.0f, n, 0xFFFF, &status);
    if (status != 0) return kUUERR_memFull;
    chromaCurve.pointY[1] -= float(chroma / 2);
    chromaCurve.pointY[3] += float(chroma / 2);
    chromaCurve.build();
    // Channels 1 and 2 share one curve, so the chroma setting treats them alike.
    mapCurve(chromaCurve, 1);
    mapCurve(chromaCurve, 2);

    if (!pm.addTag(handle, table, &work)) return kUUERR_invalidField;
    // Records the unscaled settings. Negative ones wrap, -10 to 4294967286, and become -10 again
    // when converted back to a 32-bit int. This comes before rereadProfile so that the byte copy
    // holds the record as well as the new table.
    setWCSData(std::uint32_t(first), std::uint32_t(second), std::uint32_t(third));
    rereadProfile();
    return 0;
}

} // namespace orvane
