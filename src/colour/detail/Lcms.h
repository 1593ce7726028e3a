#pragma once

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Handle.h"
#include "foundation/Logger.h"
#include "foundation/Result.h"

namespace orvane::detail {

using LcmsProfile = Handle<void, cmsCloseProfile>;
using LcmsTransform = Handle<void, cmsDeleteTransform>;
using LcmsToneCurve = Handle<cmsToneCurve, cmsFreeToneCurve>;
using LcmsMlu = Handle<cmsMLU, cmsMLUfree>;

/// The lcms2 context of the calling thread, made on first use. Its error
/// handler keeps the last message for this thread and prints it on the
/// "lcmsError" channel. Contexts are never deleted: a profile opened on one
/// thread may be closed on another after the first has ended.
cmsContext threadContext();
/// The last lcms2 message seen on this thread ("" after clearLcmsMessage).
std::string_view lastLcmsMessage();
void clearLcmsMessage();
/// Tests and fuzzing turn the "lcmsError" prints off.
void setLcmsMessagesPrinted(bool printed);

const myLogger& lcmsLog();        ///< "lcms": every message of the profile manager
const myLogger& lcmsErrorLog();   ///< "lcmsError"

/// Big-endian helpers over byte buffers.
inline std::uint32_t getBE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint16_t getBE16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline void putBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
inline void putBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
std::uint32_t byteSwap32(std::uint32_t v);
std::uint16_t byteSwap16(std::uint16_t v);
/// Reverses the bytes of the 32-bit word at `p` in place.
void swapWordAt(std::uint8_t* p);
/// s15Fixed16 as the manager encodes it: value x 65536 + 0.5, truncated;
/// values beyond the form saturate (NaN gives 0).
std::int32_t toS15Fixed16(double v);
/// `v` truncated to an integer within [lo, hi]; NaN gives the one nearest 0.
/// Numbers from files or callers may lie beyond the fixed-point form they are
/// written in.
std::int64_t clampedTrunc(double v, std::int64_t lo, std::int64_t hi);

/// One entry of a profile's tag table as stored in its bytes.
struct TagEntry {
    std::uint32_t signature = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
/// The tag table of profile bytes; entries whose data do not lie inside the
/// bytes are left out (so no reader can step outside them). Empty when the
/// bytes are too short for a header and count.
std::vector<TagEntry> readTagDirectory(const std::vector<std::uint8_t>& bytes);

/// Fixes the header fields every profile this program saves carries
/// (creator 'OV  ', platform 'MSFT', the save time in UTC), then recomputes
/// the profile ID (version 4) or clears it (version 2, where those bytes are
/// reserved and must stay zero).
void finishSavedHeader(std::vector<std::uint8_t>& bytes);
/// The MD5 profile ID of ICC.1: over the whole profile with the flags,
/// rendering intent and ID fields taken as zero.
void computeProfileId(const std::vector<std::uint8_t>& bytes, std::uint8_t id[16]);

/// Serialises the profile to memory (size query first).
Result<std::vector<std::uint8_t>> saveToMemory(cmsHPROFILE profile);
/// Writes `bytes` as the whole file at `path`, whole or not at all
/// (replaceFileAtomically: the replaced file's mode is kept).
Result<void> replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
/// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

/// lcms2's channel count for a colour-space signature (3 for unknown ones).
int channelsOfSpace(std::uint32_t space);

} // namespace orvane::detail
