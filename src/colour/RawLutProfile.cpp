#include "colour/RawLutProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "colour/BigEndian.h"

namespace orvane {

using detail::putSig;
using detail::putU16;
using detail::putU32;
using detail::s15Fixed16;

namespace {

constexpr std::size_t kFileSize = 99264;
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagAreaSize = 632;
constexpr std::size_t kLutTagSize = 49252;
constexpr std::size_t kTableEntries = 4096;
constexpr std::size_t kDescField = 32;       // ASCII field of 'desc', terminator included
constexpr std::size_t kCopyrightField = 80;  // text of 'cprt', terminator included

// The header and tag area are shared templates, as in the engine that reads
// them: one writer at a time.
std::mutex templateLock;

// Copies at most field - 1 bytes so the terminator always fits; longer texts are cut.
void putText(unsigned char* at, std::size_t field, const char* text)
{
    if (!text) return;
    const std::size_t n = std::min(std::strlen(text), field - 1);
    std::memcpy(at, text, n);
}

std::uint16_t limit16(double v) { return std::uint16_t(std::min(v, 65535.0)); }

bool writeAll(std::FILE* file, const void* data, std::size_t size)
{
    return std::fwrite(data, 1, size, file) == size;
}

std::int16_t finish(std::FILE* file, std::int16_t result)
{
    if (std::fclose(file) != 0 && result == 0) result = 1;
    return result;
}

} // namespace

void swapArrayToBigEndian(void* data, std::size_t byteCount, int width)
{
    auto* p = static_cast<unsigned char*>(data);
    if (width == 2) {
        for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, p + i, 2);
            putU16(p + i, v);
        }
    } else if (width == 4) {
        for (std::size_t i = 0; i + 3 < byteCount; i += 4) {
            std::uint32_t v;
            std::memcpy(&v, p + i, 4);
            putU32(p + i, v);
        }
    }
}

std::uint32_t hostToNetLong(std::uint32_t value)
{
    unsigned char b[4];
    putU32(b, value);
    std::uint32_t out;
    std::memcpy(&out, b, 4);
    return out;
}

std::uint16_t hostToNetShort(std::uint16_t value)
{
    unsigned char b[2];
    putU16(b, value);
    std::uint16_t out;
    std::memcpy(&out, b, 2);
    return out;
}

namespace detail {

std::int16_t writeRawLutProfileAt(std::FILE* file, bool xyz, const char* description, float whiteX,
                                  float whiteY, float whiteZ, const char* copyright, const std::tm& created)
{
    if (!file) return 1;
    std::lock_guard<std::mutex> guard(templateLock);

    unsigned char head[kHeaderSize + kTagAreaSize] = {};
    unsigned char* h = head;
    putU32(h + 0, std::uint32_t(kFileSize));
    putSig(h + 4, "appl");
    putU32(h + 8, 0x02000000);
    putSig(h + 12, "spac");
    putSig(h + 16, xyz ? "XYZ " : "Lab ");
    putSig(h + 20, xyz ? "XYZ " : "Lab ");
    detail::putDateTime(h + 24, created);
    putSig(h + 36, "acsp");
    putSig(h + 40, "MSFT");
    putSig(h + 48, "QVLE");
    putU32(h + 68, s15Fixed16(0.9642));
    putU32(h + 72, s15Fixed16(1.0));
    putU32(h + 76, s15Fixed16(0.8249));

    // Tag table, in the order the engine always wrote it.
    unsigned char* t = head + 128;
    putU32(t, 5);
    struct Entry {
        const char* sig;
        std::uint32_t offset, size;
    };
    const Entry entries[] = {{"desc", 492, 260},
                             {"A2B0", 760, std::uint32_t(kLutTagSize)},
                             {"B2A0", 50012, std::uint32_t(kLutTagSize)},
                             {"wtpt", 384, 20},
                             {"cprt", 404, 88}};
    for (int i = 0; i < 5; ++i) {
        putSig(t + 4 + 12 * i, entries[i].sig);
        putU32(t + 8 + 12 * i, entries[i].offset);
        putU32(t + 12 + 12 * i, entries[i].size);
    }

    unsigned char* w = head + 384;
    putSig(w, "XYZ ");
    putU32(w + 8, s15Fixed16(whiteX / 100.0));
    putU32(w + 12, s15Fixed16(whiteY / 100.0));
    putU32(w + 16, s15Fixed16(whiteZ / 100.0));

    unsigned char* c = head + 404;
    putSig(c, "text");
    putText(c + 8, kCopyrightField, copyright);

    unsigned char* d = head + 492;
    putSig(d, "desc");
    putU32(d + 8, 32);
    putText(d + 12, kDescField, description);
    putSig(d + 44, "Unic");
    putU32(d + 48, 32);
    putText(d + 52, kDescField, description);
    putU32(d + 88, 32);
    // Readers take byte 118 of this tag as the ScriptCode count (at most 67),
    // so the third copy ends before it: 26 characters and the terminator.
    putText(d + 92, 27, description);

    if (!writeAll(file, head, sizeof head)) return finish(file, 1);

    std::vector<unsigned char> ramp, grid;
    try {
        ramp.resize(kTableEntries * 2);
        grid.resize(48);
    } catch (const std::bad_alloc&) {
        return finish(file, -108);
    }
    // The Lab tables keep the ramp i x 16 (top 65520, at most 0.05 L* low). For
    // XYZ that ramp scales every value by 0.9995 twice over, so its tables run
    // through the whole code range, entry i = i x 65535 / 4095.
    for (std::size_t i = 0; i < kTableEntries; ++i)
        putU16(&ramp[2 * i], std::uint16_t(xyz ? (i * 65535 + (kTableEntries - 1) / 2) / (kTableEntries - 1) : i * 16));

    // The grid corners, first channel slowest; each channel low then high.
    std::uint16_t lo[3], hi[3];
    if (xyz) {
        // In lut16 XYZ 0xFFFF stands for 1.99997 at the input as at the output,
        // so the identity's high node is 65535 (32768, 1.0, would halve values).
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = 0;
            hi[ch] = 65535;
        }
    } else {
        lo[0] = limit16(0 / 2.56 * 655.35 + 0.5);
        hi[0] = limit16(256 / 2.56 * 655.35 + 0.5);
        for (int ch = 1; ch < 3; ++ch) {
            lo[ch] = limit16((-128 + 128) * 256.0000915527344 + 0.5);
            hi[ch] = limit16((128 + 128) * 256.0000915527344 + 0.5);
        }
    }
    for (int node = 0; node < 8; ++node)
        for (int ch = 0; ch < 3; ++ch) {
            const bool high = (node >> (2 - ch)) & 1;
            putU16(&grid[6 * node + 2 * ch], high ? hi[ch] : lo[ch]);
        }

    unsigned char lutHead[52] = {};
    putSig(lutHead, "mft2");
    lutHead[8] = 3;
    lutHead[9] = 3;
    lutHead[10] = 2;
    for (int i = 0; i < 3; ++i) putU32(lutHead + 12 + 16 * i, 0x00010000);
    putU16(lutHead + 48, std::uint16_t(kTableEntries));
    putU16(lutHead + 50, std::uint16_t(kTableEntries));

    for (int table = 0; table < 2; ++table) {
        if (!writeAll(file, lutHead, sizeof lutHead)) return finish(file, 1);
        for (int i = 0; i < 3; ++i)
            if (!writeAll(file, ramp.data(), ramp.size())) return finish(file, 1);
        if (!writeAll(file, grid.data(), grid.size())) return finish(file, 1);
        for (int i = 0; i < 3; ++i)
            if (!writeAll(file, ramp.data(), ramp.size())) return finish(file, 1);
    }
    return finish(file, 0);
}

} // namespace detail

namespace {
std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
} // namespace

std::int16_t writeRawLutProfile(std::FILE* file, const char* description, float whiteX, float whiteY,
                                float whiteZ, const char* copyright)
{
    return detail::writeRawLutProfileAt(file, false, description, whiteX, whiteY, whiteZ, copyright, localNow());
}

std::int16_t writeRawLutProfileXYZ(std::FILE* file, const char* description, float whiteX, float whiteY,
                                   float whiteZ, const char* copyright)
{
    return detail::writeRawLutProfileAt(file, true, description, whiteX, whiteY, whiteZ, copyright, localNow());
}

} // namespace orvane
