/*
 * Gives each thread its own lcms2 context and holds the byte-level helpers that read, patch and
 * store ICC profiles. threadContext builds the context on first use, with a formatter plug-in for
 * Lab pixels and an error handler that writes into a sink attached to the context; lastLcmsMessage
 * and clearLcmsMessage work on the calling thread's sink. The profile helpers act on whole byte
 * buffers, from reading the tag table to replacing the file. finishSavedHeader belongs after all
 * other edits, because the version 4 ID it stores is a digest of the bytes.
 */
#include "colour/detail/Lcms.h"

#include <lcms2_plugin.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Digest.h"

namespace orvane::detail {

namespace {

struct LcmsSink {
    char lastText[1024] = {};
};

std::atomic<bool> messagesPrinted{true};

thread_local LcmsSink* threadSink = nullptr;
thread_local cmsContext threadCtx = nullptr;

void onLcmsError(cmsContext ctx, cmsUInt32Number, const char* text)
{
    // lcms2 calls this from C: copy into the fixed buffer, nothing here may throw.
    auto* sink = static_cast<LcmsSink*>(cmsGetContextUserData(ctx));
    // The sink comes from the context, not from threadSink, so an error raised through another
    // thread's context lands in the sink of that context.
    if (!sink || !text) return;
    // Copies at most 1023 characters; the last byte is never written and stays zero, so a longer
    // message is cut but still terminated.
    std::strncpy(sink->lastText, text, sizeof sink->lastText - 1);
    if (!messagesPrinted.load()) return;
    // An exception must not unwind through lcms2's C frames. The message is already stored, so a
    // failed print loses only the log line.
    try {
        lcmsErrorLog().print("%s\n", sink->lastText);
    } catch (...) {
    }
}

// lcms2 converts Lab between the v2 and v4 encodings only for its exact
// TYPE_LabV2_16 layout. The program's Lab pixels carry a fourth, extra word,
// so these formatters read and write that layout: v2 numbers outside, lcms2's
// own v4 numbers inside (v4 = v2 x 257/256).
constexpr cmsUInt32Number kLabV2WithExtra =
    COLORSPACE_SH(PT_LabV2) | CHANNELS_SH(3) | EXTRA_SH(1) | BYTES_SH(2);

cmsUInt8Number* unrollLabV2Extra(struct _cmstransform_struct*, cmsUInt16Number values[], cmsUInt8Number* buffer, cmsUInt32Number)
{
    for (int i = 0; i < 3; ++i) {
        cmsUInt16Number v;
        std::memcpy(&v, buffer + 2 * i, 2);
        values[i] = cmsUInt16Number((std::uint32_t(v) * 257u) >> 8);
    }
    return buffer + 8;
}

cmsUInt8Number* packLabV2Extra(struct _cmstransform_struct*, cmsUInt16Number values[], cmsUInt8Number* buffer, cmsUInt32Number)
{
    for (int i = 0; i < 3; ++i) {
        // Adding 128, half the divisor, rounds to the nearest v2 number: 65535 gives 16777088 /
        // 257 = 65280, and 32896 gives 32768.
        const cmsUInt16Number v = cmsUInt16Number((std::uint32_t(values[i]) * 256u + 128u) / 257u);
        std::memcpy(buffer + 2 * i, &v, 2);
    }
    // Steps over three channels and the extra word, 8 bytes in all; the extra word in the output
    // keeps what it held.
    return buffer + 8;
}

cmsFormatter labV2Formatters(cmsUInt32Number type, cmsFormatterDirection dir, cmsUInt32Number flags)
{
    cmsFormatter f;
    f.Fmt16 = nullptr;
    // A null Fmt16 tells lcms2 that the plug-in does not handle this format, so it goes on to its
    // own formatters. The whole type word must match, so other Lab layouts are not taken over.
    if ((flags & CMS_PACK_FLAGS_FLOAT) || type != kLabV2WithExtra) return f;
    f.Fmt16 = dir == cmsFormatterInput ? unrollLabV2Extra : packLabV2Extra;
    return f;
}

cmsPluginFormatters labV2Plugin = {{cmsPluginMagicNumber, 2060, cmsPluginFormattersSig, nullptr}, labV2Formatters};

} // namespace

cmsContext threadContext()
{
    if (!threadCtx) {
        // Never freed, see the header: the sink must outlive every profile of
        // the context. The registry keeps them reachable after their thread ends.
        static std::mutex registryLock;
        static auto* registry = new std::vector<cmsContext>;
        // The sink is made first because the context carries it as user data, where onLcmsError
        // looks for it.
        threadSink = new LcmsSink;
        threadCtx = cmsCreateContext(&labV2Plugin, threadSink);
        if (threadCtx) cmsSetLogErrorHandlerTHR(threadCtx, onLcmsError);
        std::lock_guard<std::mutex> guard(registryLock);
        registry->push_back(threadCtx);
    }
    return threadCtx;
}

// The view points into the thread's sink, so a later message or a clear changes the characters
// under it; copy the text to keep it.
std::string_view lastLcmsMessage()
{
    threadContext();
    return threadSink ? std::string_view(threadSink->lastText) : std::string_view();
}

void clearLcmsMessage()
{
    threadContext();
    if (threadSink) threadSink->lastText[0] = '\0';
}

void setLcmsMessagesPrinted(bool printed) { messagesPrinted.store(printed); }

const myLogger& lcmsLog()
{
    static const myLogger log = [] {
        myLoggerSettings settings;
        settings.name = "lcms";
        return myLogger(settings);
    }();
    return log;
}

const myLogger& lcmsErrorLog()
{
    static const myLogger log = [] {
        myLoggerSettings settings;
        settings.name = "lcmsError";
        return myLogger(settings);
    }();
    return log;
}

std::uint32_t byteSwap32(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint16_t byteSwap16(std::uint16_t v) { return __builtin_bswap16(v); }

void swapWordAt(std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    v = byteSwap32(v);
    std::memcpy(p, &v, 4);
}

std::int64_t clampedTrunc(double v, std::int64_t lo, std::int64_t hi)
{
    // NaN compares false with both bounds and would reach the cast, which is undefined for it.
    // Values out of range are caught as doubles for the same reason.
    if (std::isnan(v)) return std::clamp<std::int64_t>(0, lo, hi);
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    return std::int64_t(v);
}

std::int32_t toS15Fixed16(double v)
{
    // For example 0.9642 becomes 63189.8 + 0.5, truncated to 63190, while 40000 exceeds the 32-bit
    // range and gives INT32_MAX.
    return std::int32_t(clampedTrunc(v * 65536.0 + 0.5, INT32_MIN, INT32_MAX));
}

std::vector<TagEntry> readTagDirectory(const std::vector<std::uint8_t>& bytes)
{
    std::vector<TagEntry> entries;
    if (bytes.size() < 132) return entries;
    const std::uint32_t count = getBE32(&bytes[128]);
    // The count comes from the file, so the loop also stops after 100 entries or where the table
    // runs past the end of the bytes.
    for (std::uint32_t i = 0; i < count && i < 100; ++i) {
        const std::size_t at = 132 + std::size_t(i) * 12;
        if (at + 12 > bytes.size()) break;
        TagEntry e{getBE32(&bytes[at]), getBE32(&bytes[at + 4]), getBE32(&bytes[at + 8])};
        // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and pass. Only the bad entry is skipped; later ones are still read.
        if (std::uint64_t(e.offset) + e.size > bytes.size()) continue;
        entries.push_back(e);
    }
    return entries;
}

void computeProfileId(const std::vector<std::uint8_t>& bytes, std::uint8_t id[16])
{
    std::vector<std::uint8_t> copy = bytes;
    if (copy.size() >= 128) {
        std::memset(&copy[44], 0, 4);
        std::memset(&copy[64], 0, 4);
        std::memset(&copy[84], 0, 16);
    }
    md5Digest(std::string_view(reinterpret_cast<const char*>(copy.data()), copy.size()), id);
}

void finishSavedHeader(std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 128) return;
    std::memcpy(&bytes[80], "OV  ", 4);
    std::memcpy(&bytes[40], "MSFT", 4);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    putBE16(&bytes[24], std::uint16_t(utc.tm_year + 1900));
    putBE16(&bytes[26], std::uint16_t(utc.tm_mon + 1));
    putBE16(&bytes[28], std::uint16_t(utc.tm_mday));
    putBE16(&bytes[30], std::uint16_t(utc.tm_hour));
    putBE16(&bytes[32], std::uint16_t(utc.tm_min));
    putBE16(&bytes[34], std::uint16_t(utc.tm_sec));
    // Comes after the date and signatures because the digest covers them. Byte 8 holds the major
    // version; below 4 the ID stays all zero.
    std::uint8_t id[16] = {};
    if (bytes[8] >= 4) computeProfileId(bytes, id);
    std::memcpy(&bytes[84], id, 16);
}

Result<std::vector<std::uint8_t>> saveToMemory(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return Error{Errc::badData, "profile cannot be serialised"};
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return Error{Errc::badData, "profile cannot be serialised"};
    bytes.resize(size);
    return bytes;
}

Result<void> replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return replaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<unsigned char[]> data;
    std::size_t length = 0;
    if (!ApplicationServices::readBinaryFile(path, data, length)) return false;
    // With null data the range is empty, so `bytes` ends up empty; a failed read above leaves it
    // untouched.
    bytes.assign(data.get(), data.get() + (data ? length : 0));
    return true;
}

int channelsOfSpace(std::uint32_t space)
{
    return int(cmsChannelsOf(cmsColorSpaceSignature(space)));
}

} // namespace orvane::detail
