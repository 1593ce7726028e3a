// Tag reading and writing of the profile manager.
//
// Cached forms by signature:
//   LUT-type ('A2B0'.. 'pre2', 'gamt', 'o2B0', 'o2B1'): the raw tag bytes while
//     rawLutTags is set, else the parsed Lut16 (an 'mAB '/'mBA ' table, which
//     Lut16 cannot hold, stays raw);
//   'rTRC' 'gTRC' 'bTRC' 'kTRC': entry count (32 bits) and the 16-bit entries;
//   'rXYZ' 'gXYZ' 'bXYZ' 'wtpt' 'bkpt' and an 'XYZ '-typed 'lumi': three doubles;
//     another 'lumi': its first 24 bytes, words 0, 8 and 16 byte-reversed;
//   'desc' 'cprt' 'dmnd' 'dmdd' 'K007': the text, in a block of the tag's size;
//   'targ': a CGATS text without its CRs, else as 'desc';
//   everything else: the raw bytes in host byte order (fixTagByteOrder).
// lcms2 has no hook for tags it does not know, so raw tags are written with
// cmsWriteRawTag (file byte order) as they are added. The parsed reads above
// leave lcms2 holding its own objects, which it would write back in its own
// form; a save therefore takes every tag the program did not change from the
// bytes the profile was opened from (serializeProfile).

#include <algorithm>
#include <cstring>

#include "colour/Lut16.h"
#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"
#include "colour/detail/ProfileRecord.h"

namespace orvane {

using namespace detail;

namespace {

constexpr std::uint32_t kWcsTag = 0x2D534357;
constexpr std::size_t kMaxTags = 100;  // lcms2's own limit as well

bool isCurve(std::uint32_t s)
{
    return s == fourCharCode("rTRC") || s == fourCharCode("gTRC") || s == fourCharCode("bTRC") || s == fourCharCode("kTRC");
}
bool isXyz(std::uint32_t s)
{
    return s == fourCharCode("rXYZ") || s == fourCharCode("gXYZ") || s == fourCharCode("bXYZ") || s == fourCharCode("wtpt") || s == fourCharCode("bkpt");
}
bool isText(std::uint32_t s)
{
    return s == fourCharCode("desc") || s == fourCharCode("cprt") || s == fourCharCode("dmnd") || s == fourCharCode("dmdd") || s == fourCharCode("K007");
}
bool isRawKind(std::uint32_t s)
{
    return s == kWcsTag || s == fourCharCode("chad") || s == fourCharCode("meas") || s == fourCharCode("view") || s == fourCharCode("vcgt") ||
           s == fourCharCode("mogt") || s == fourCharCode("tech") || s == fourCharCode("pQVL") || s == fourCharCode("ov  ") || s == fourCharCode("pMC ") ||
           s == fourCharCode("wtsp");
}

void putHostWord(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The counts of a 'vcgt' table in whichever byte order gives the smaller
// channel count, so one treatment serves host and file order alike.
struct VcgtCounts {
    std::uint16_t channels = 0, entries = 0, entrySize = 0;
    bool swapped = false;
};
VcgtCounts vcgtCounts(const std::uint8_t* data)
{
    std::uint16_t raw[3];
    std::memcpy(raw, data + 12, 6);
    VcgtCounts c{raw[0], raw[1], raw[2], false};
    const std::int16_t asIs = std::int16_t(raw[0]);
    const std::int16_t other = std::int16_t(byteSwap16(raw[0]));
    if (other < asIs) c = {byteSwap16(raw[0]), byteSwap16(raw[1]), byteSwap16(raw[2]), true};
    return c;
}

// The text of a 'text', 'desc' or 'mluc' tag from its raw bytes; false for
// any other type.
bool decodeText(const std::vector<std::uint8_t>& raw, std::string& text)
{
    if (raw.size() < 8) return false;
    auto bounded = [&](std::size_t from, std::size_t count) {
        from = std::min(from, raw.size());
        count = std::min(count, raw.size() - from);
        const auto* p = reinterpret_cast<const char*>(raw.data() + from);
        return std::string(p, strnlen(p, count));
    };
    if (std::memcmp(raw.data(), "text", 4) == 0) {
        text = bounded(8, raw.size() - 8);
        return true;
    }
    if (std::memcmp(raw.data(), "desc", 4) == 0 && raw.size() >= 12) {
        text = bounded(12, getBE32(&raw[8]));
        return true;
    }
    if (std::memcmp(raw.data(), "mluc", 4) == 0 && raw.size() >= 28) {
        const std::uint32_t len = getBE32(&raw[20]), off = getBE32(&raw[24]);
        if (std::uint64_t(off) + len > raw.size()) return false;
        text.clear();
        for (std::uint32_t i = 0; i + 1 < len; i += 2) {
            const std::uint16_t u = getBE16(&raw[off + i]);
            if (u == 0) break;
            text += u < 128 ? char(u) : '?';
        }
        return true;
    }
    return false;
}

void setTextBlock(CachedTag& c, const std::string& text, std::uint32_t size)
{
    c.form = CachedTag::Form::text;
    c.size = std::max<std::uint32_t>(size, std::uint32_t(text.size() + 1));
    c.data.assign(c.size, 0);
    std::memcpy(c.data.data(), text.data(), std::min<std::size_t>(text.size(), c.size - 1));
}

bool cacheText(cmsHPROFILE profile, std::uint32_t s, std::uint32_t size, CachedTag& c)
{
    std::string text;
    if (s == fourCharCode("K007")) {
        if (!decodeText(readRawTag(profile, s), text)) return false;
    } else {
        const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(profile, cmsTagSignature(s)));
        if (!mlu) return false;
        const cmsUInt32Number n = cmsMLUgetASCII(mlu, "en", "US", nullptr, 0);
        std::string buf(n ? n : 1, '\0');
        if (n) cmsMLUgetASCII(mlu, "en", "US", buf.data(), n);
        text.assign(buf.c_str());
    }
    setTextBlock(c, text, size);
    return true;
}

bool cacheCurve(cmsHPROFILE profile, std::uint32_t s, CachedTag& c)
{
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsTagSignature(s)));
    if (!curve) return false;
    c.form = CachedTag::Form::curve;
    c.singleGamma = cmsGetToneCurveParametricType(curve) == 1;
    if (c.singleGamma) c.gamma = cmsGetToneCurveParams(curve)[0];
    const cmsUInt32Number n = cmsGetToneCurveEstimatedTableEntries(curve);
    const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(curve);
    c.size = n * 2 + 4;
    c.data.assign(c.size, 0);
    putHostWord(c.data.data(), n);
    if (table && n) std::memcpy(c.data.data() + 4, table, std::size_t(n) * 2);
    return true;
}

void setXyz(CachedTag& c, const cmsCIEXYZ& xyz)
{
    c.form = CachedTag::Form::xyz;
    c.size = 24;
    c.data.resize(24);
    const double v[3] = {xyz.X, xyz.Y, xyz.Z};
    std::memcpy(c.data.data(), v, 24);
}

bool cacheXyz(cmsHPROFILE profile, std::uint32_t s, CachedTag& c)
{
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsTagSignature(s)));
    if (!xyz) return false;
    setXyz(c, *xyz);
    return true;
}

bool cacheRaw(cmsHPROFILE profile, std::uint32_t s, CachedTag& c)
{
    std::vector<std::uint8_t> raw = readRawTag(profile, s);
    if (raw.empty()) return false;
    // lcms2 always hands out file byte order; the cache is in host order.
    fixTagByteOrder(s, raw.data(), std::uint32_t(raw.size()));
    c.form = CachedTag::Form::raw;
    c.size = std::uint32_t(raw.size());
    c.data = std::move(raw);
    return true;
}

// Reads the tag into the cache. `dropped` tells a text tag the engine could
// not read: it was removed, and the read still counts as done.
bool loadTag(ProfileManager& pm, cmsHPROFILE profile, ProfileRecord& record, TagEntry& entry, bool& dropped)
{
    const std::uint32_t s = entry.signature;
    CachedTag c;
    bool ok;
    if (isLutSignature(s)) {
        std::vector<std::uint8_t> raw = readRawTag(profile, s);
        if (raw.empty()) return false;
        std::optional<Lut16> lut;
        if (!keepingRawLutTags(pm)) lut = parseLut(raw.data(), raw.size());
        if (lut) {
            c.form = CachedTag::Form::lut;
            c.lut = std::move(lut);
            c.size = std::uint32_t(raw.size());
        } else {
            fixTagByteOrder(s, raw.data(), std::uint32_t(raw.size()));
            c.size = std::uint32_t(raw.size());
            c.data = std::move(raw);
        }
        ok = true;
    } else if (isCurve(s)) {
        ok = cacheCurve(profile, s, c);
    } else if (isXyz(s)) {
        ok = cacheXyz(profile, s, c);
    } else if (s == fourCharCode("lumi")) {
        std::vector<std::uint8_t> raw = readRawTag(profile, s);
        if (raw.size() >= 4 && std::memcmp(raw.data(), "XYZ ", 4) == 0) {
            ok = cacheXyz(profile, s, c);
        } else {
            ok = !raw.empty();
            raw.resize(24, 0);
            for (int at : {0, 8, 16}) swapWordAt(&raw[at]);
            c.size = 24;
            c.data = std::move(raw);
        }
    } else if (isText(s)) {
        ok = cacheText(profile, s, entry.size, c);
        if (!ok) {
            lcmsErrorLog().print("Bad ascii tag, lets ignore it, tag=%x\n", s);
            entry.size = 0;
            record.cache.erase(s);
            record.changed.insert(s);
            // Removed from the profile too, so a later save leaves it out.
            cmsWriteTag(profile, cmsTagSignature(s), nullptr);
            dropped = true;
            return true;
        }
    } else if (s == fourCharCode("targ")) {
        std::vector<std::uint8_t> raw = readRawTag(profile, s);
        const bool cgats = raw.size() >= 12 && (std::memcmp(raw.data(), "CGAT", 4) == 0 ||
                                                std::memcmp(raw.data() + 8, "CGAT", 4) == 0);
        if (cgats) {
            c.form = CachedTag::Form::text;
            c.size = std::uint32_t(raw.size() - 8);
            c.data.assign(c.size, 0);
            std::size_t out = 0;
            for (std::size_t i = 8; i < raw.size() && out + 1 < c.size; ++i)
                if (raw[i] != '\r') c.data[out++] = raw[i];
            ok = true;
        } else {
            ok = cacheText(profile, s, entry.size, c);
        }
    } else if (s == fourCharCode("pseq")) {
        // lcms2's sequence record is not a flat block; the raw tag is kept
        // once lcms2 has accepted it.
        ok = cmsReadTag(profile, cmsSigProfileSequenceDescTag) != nullptr && cacheRaw(profile, s, c);
    } else {
        ok = cacheRaw(profile, s, c);
    }
    if (!ok) {
        record.cache.erase(s);
        return false;
    }
    record.cache[s] = std::move(c);
    return true;
}

bool copyOut(const CachedTag& c, std::uint32_t s, std::uint8_t* out, std::uint32_t* size, bool withHead)
{
    const std::uint32_t room = *size;
    if (!withHead) {
        if (c.form == CachedTag::Form::lut) return false;  // the parsed record is no flat block
        const std::uint32_t n = std::min<std::uint32_t>(room, std::uint32_t(c.data.size()));
        std::memcpy(out, c.data.data(), n);
        *size = n;
        return true;
    }
    std::vector<std::uint8_t> body;
    std::uint32_t type = 0;
    switch (c.form) {
    case CachedTag::Form::text:
        type = fourCharCode("desc");
        body = c.data;
        break;
    case CachedTag::Form::curve:
        type = fourCharCode("curv");
        if (c.singleGamma) {
            body.resize(6);
            putHostWord(body.data(), 1);
            const auto g = std::uint16_t(clampedTrunc(c.gamma * 65536.0 + 0.5, 0, 0xFFFFFF) >> 8);
            std::memcpy(body.data() + 4, &g, 2);
        } else {
            body = c.data;
        }
        break;
    case CachedTag::Form::xyz: {
        type = fourCharCode("XYZ ");
        double v[3];
        std::memcpy(v, c.data.data(), 24);
        body.resize(12);
        for (int i = 0; i < 3; ++i) putHostWord(body.data() + 4 * i, std::uint32_t(std::int32_t(clampedTrunc(v[i] * 65536.0, INT32_MIN, INT32_MAX))));
        break;
    }
    case CachedTag::Form::lut: {
        std::vector<std::uint8_t> bytes = serializeLut16(*c.lut);
        if (bytes.size() < 8) return false;
        fixTagByteOrder(s, bytes.data(), std::uint32_t(bytes.size()));
        const std::uint32_t n = std::min<std::uint32_t>(room, std::uint32_t(bytes.size()));
        std::memcpy(out, bytes.data(), n);
        *size = n;
        return true;
    }
    case CachedTag::Form::raw: {
        const std::uint32_t n = std::min<std::uint32_t>(room, std::uint32_t(c.data.size()));
        std::memcpy(out, c.data.data(), n);
        *size = n;
        return true;
    }
    }
    std::uint32_t n = 0;
    if (room >= 4) putHostWord(out, type), n = 4;
    if (room > 7) putHostWord(out + 4, 0), n = 8;
    if (room > 8) {
        const std::uint32_t m = std::min<std::uint32_t>(room - 8, std::uint32_t(body.size()));
        std::memcpy(out + 8, body.data(), m);
        n = 8 + m;
    }
    *size = n;
    return true;
}

// Sets the size of a tag's table entry, or appends one behind the last entry.
void noteEntry(ProfileRecord& record, std::uint32_t s, std::uint32_t size)
{
    record.changed.insert(s);
    if (TagEntry* e = findEntry(record, s)) {
        e->size = size;
        return;
    }
    const std::uint32_t offset =
        record.directory.empty() ? 0 : record.directory.back().offset + record.directory.back().size;
    record.directory.push_back({s, offset, size});
}

// Puts a raw tag into the profile (file order) and the cache (host order),
// updating or appending its table entry.
bool storeRawTag(cmsHPROFILE profile, ProfileRecord& record, std::uint32_t s, std::vector<std::uint8_t> host)
{
    std::vector<std::uint8_t> file = host;
    fixTagByteOrder(s, file.data(), std::uint32_t(file.size()));
    if (!cmsWriteRawTag(profile, cmsTagSignature(s), file.data(), cmsUInt32Number(file.size()))) return false;
    const std::uint32_t size = std::uint32_t(host.size());
    noteEntry(record, s, size);
    CachedTag c;
    c.size = size;
    c.data = std::move(host);
    record.cache[s] = std::move(c);
    return true;
}

bool noteCookedTag(cmsHPROFILE profile, ProfileRecord& record, std::uint32_t s)
{
    record.cache.erase(s);
    noteEntry(record, s, cmsReadRawTag(profile, cmsTagSignature(s), nullptr, 0));
    return true;
}

bool writeText(cmsHPROFILE profile, std::uint32_t s, const char* text)
{
    LcmsMlu mlu{cmsMLUalloc(cmsGetProfileContextID(profile), 1)};
    if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text)) return false;
    return cmsWriteTag(profile, cmsTagSignature(s), mlu.get());
}

} // namespace

std::uint32_t rawTagStoredSize(std::uint32_t s, const std::uint8_t* data)
{
    if (!data) return 0;
    if (s == kWcsTag) return 40;
    if (s == fourCharCode("chad")) return 44;
    if (s == fourCharCode("meas") || s == fourCharCode("view")) return 36;
    if (s == fourCharCode("tech")) return 12;
    if (s == fourCharCode("pMC ")) return 1000;
    if (s == fourCharCode("wtsp")) return 152;
    if (s == fourCharCode("vcgt") || s == fourCharCode("mogt")) {
        const VcgtCounts c = vcgtCounts(data);
        const std::uint32_t table = 10 + std::uint32_t(c.channels) * c.entries * c.entrySize;
        return 8 + ((table + 3) & ~3u);
    }
    if (s == fourCharCode("pQVL") || s == fourCharCode("ov  ")) {
        // The terminating zero is stored too: an ICC 'text' must end with one,
        // and readers of the record rely on finding it.
        return std::uint32_t(8 + std::strlen(reinterpret_cast<const char*>(data) + 8) + 1);
    }
    return 0;
}

void fixTagByteOrder(std::uint32_t s, std::uint8_t* data, std::uint32_t size)
{
    if (!data || size < 8) return;
    swapWordAt(data);
    swapWordAt(data + 4);
    auto words = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t at = from; at + 4 <= to && at + 4 <= size; at += 4) swapWordAt(data + at);
    };
    if (s == kWcsTag) {
        words(8, 20);
    } else if (s == fourCharCode("chad")) {
        words(8, 44);
    } else if (s == fourCharCode("meas") || s == fourCharCode("view")) {
        words(8, 32);
    } else if (s == fourCharCode("tech") || s == fourCharCode("vued")) {
        words(8, 12);
    } else if (s == fourCharCode("vcgt") || s == fourCharCode("mogt")) {
        if (size < 18) return;
        // The gamma type too, so a formula-type table reads right in memory.
        swapWordAt(data + 8);
        const VcgtCounts c = vcgtCounts(data);
        for (std::uint32_t at : {12u, 14u, 16u}) {
            std::uint16_t v;
            std::memcpy(&v, data + at, 2);
            v = byteSwap16(v);
            std::memcpy(data + at, &v, 2);
        }
        if (c.entrySize == 2) {
            const std::uint64_t count = std::uint64_t(c.channels) * c.entries;
            for (std::uint64_t i = 0; i < count && 18 + 2 * i + 2 <= size; ++i) {
                std::uint16_t v;
                std::memcpy(&v, data + 18 + 2 * i, 2);
                v = byteSwap16(v);
                std::memcpy(data + 18 + 2 * i, &v, 2);
            }
        }
    }
}

bool ProfileManager::readTag(cmsHPROFILE profile, std::uint32_t s, void* buffer, std::uint32_t* size, bool withHead)
{
    if (!profile) return false;
    if (s == 0) return true;
    ProfileRecord* record = findRecord(profile);
    TagEntry* entry = record ? findEntry(*record, s) : nullptr;
    if (!entry || !cmsIsTag(profile, cmsTagSignature(s))) {
        if (!buffer && size) *size = 0;
        // A text tag dropped earlier keeps its entry with size 0.
        return entry && entry->size == 0 && isText(s);
    }
    auto it = record->cache.find(s);
    const bool reload = it == record->cache.end() || (forcingLutReload(*this) && isLutSignature(s));
    if (reload) {
        bool dropped = false;
        if (!loadTag(*this, profile, *record, *entry, dropped)) return false;
        if (dropped) {
            if (!buffer && size) *size = 0;
            return true;
        }
        it = record->cache.find(s);
    }
    if (!buffer) {
        if (size) *size = withHead ? entry->size : it->second.size;
        return true;
    }
    if (!size) return false;
    return copyOut(it->second, s, static_cast<std::uint8_t*>(buffer), size, withHead);
}

bool ProfileManager::readLut(cmsHPROFILE profile, std::uint32_t s, Lut16& lut)
{
    if (!profile || !cmsIsTag(profile, cmsTagSignature(s))) return false;
    std::vector<std::uint8_t> raw = readRawTag(profile, s);
    auto parsed = parseLut(raw.data(), raw.size());
    if (!parsed) return false;
    lut = std::move(*parsed);
    return true;
}

bool ProfileManager::addTag(cmsHPROFILE profile, std::uint32_t s, const void* data)
{
    ProfileRecord* record = findRecord(profile);
    if (!record || !data) return false;
    if (!loadAllTags(profile)) return false;
    if (!findEntry(*record, s) && record->directory.size() >= kMaxTags) {
        lcmsErrorLog().print("Too many tags (%d)\n", int(kMaxTags));
        return false;
    }
    bool ok = false;
    if (s == fourCharCode("desc") || s == fourCharCode("cprt") || s == fourCharCode("dmnd") || s == fourCharCode("dmdd") || s == fourCharCode("targ") ||
        s == fourCharCode("vued")) {
        ok = writeText(profile, s, static_cast<const char*>(data)) && noteCookedTag(profile, *record, s);
    } else if (s == fourCharCode("K007")) {
        const char* text = static_cast<const char*>(data);
        std::vector<std::uint8_t> host(8 + std::strlen(text) + 1, 0);
        putHostWord(host.data(), fourCharCode("text"));
        std::memcpy(host.data() + 8, text, std::strlen(text));
        ok = storeRawTag(profile, *record, s, std::move(host));
    } else if (isXyz(s) || s == fourCharCode("lumi")) {
        ok = cmsWriteTag(profile, cmsTagSignature(s), data) && noteCookedTag(profile, *record, s);
    } else if (isCurve(s)) {
        ok = cmsWriteTag(profile, cmsTagSignature(s), data) && noteCookedTag(profile, *record, s);
    } else if (s == fourCharCode("pseq")) {
        ok = cmsWriteTag(profile, cmsSigProfileSequenceDescTag, data) && noteCookedTag(profile, *record, s);
    } else if (isLutSignature(s)) {
        std::vector<std::uint8_t> bytes = serializeLut16(*static_cast<const Lut16*>(data));
        if (!bytes.empty() && cmsWriteRawTag(profile, cmsTagSignature(s), bytes.data(), cmsUInt32Number(bytes.size())))
            ok = noteCookedTag(profile, *record, s);
    } else if (isRawKind(s)) {
        const auto* in = static_cast<const std::uint8_t*>(data);
        const std::uint32_t stored = rawTagStoredSize(s, in);
        std::vector<std::uint8_t> host(stored, 0);
        if (s == kWcsTag) {
            // The caller's record is 32 bytes: the rest of the stored 40 stays zero.
            std::memcpy(host.data(), in, 32);
        } else {
            std::memcpy(host.data(), in, stored);
        }
        if (s == fourCharCode("vcgt") || s == fourCharCode("mogt")) putHostWord(host.data(), fourCharCode("vcgt"));
        if (s == fourCharCode("pQVL") || s == fourCharCode("ov  ")) {
            putHostWord(host.data(), fourCharCode("text"));
            host.back() = 0;
        }
        ok = stored >= 8 && storeRawTag(profile, *record, s, std::move(host));
    } else {
        lcmsErrorLog().print("cmsAddTag: Tag '%x' is unsupported\n", s);
        return false;
    }
    return ok;
}

int cmReadTag(cmsHPROFILE profile, std::uint32_t s, std::uint32_t* size, void* buffer)
{
    if (!profile) return 0;
    return profileManager().readTag(profile, s, buffer, size, true) ? 0 : 1;
}

int readProfileTagData(cmsHPROFILE profile, std::uint32_t s, void* buffer, std::uint32_t expectedSize)
{
    ProfileManager& pm = profileManager();
    if (!profile) return 1;
    if (!pm.hasTag(profile, s)) return 2;
    std::uint32_t size = 0;
    if (!pm.readTag(profile, s, nullptr, &size, true)) return 1;
    if (size != expectedSize) return 3;
    std::uint32_t room = expectedSize;
    return pm.readTag(profile, s, buffer, &room, true) ? 0 : 1;
}

int commonCMUpdateProfile(cmsHPROFILE profile, std::uint32_t s, const void* data)
{
    lcmsLog().print("commonCMUpdateProfile...tag=%x\n", s);
    lcmsLog().print("--->we will update the expected profile\n");
    ProfileManager& pm = profileManager();
    if (!profile) return 1;
    if (!pm.loadAllTags(profile)) return 1;
    if (!pm.addTag(profile, s, data)) return 1;
    const std::string fileName = pm.getProfileFileName(profile);
    if (fileName.empty()) return 1;
    // saveProfile writes to memory first and replaces the file whole.
    return pm.saveProfile(profile, fileName.c_str());
}

} // namespace orvane
