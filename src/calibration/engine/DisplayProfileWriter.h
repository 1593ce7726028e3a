#pragma once

// The engine's own writer of display profiles (class 'mntr'): it lays out
// the whole profile described by a profileSpec in one buffer, stamps a
// version 4 profile with its MD5 identifier, and writes the file in one
// piece. One writer serves one profile on one thread: construct, fill,
// write once, release.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "calibration/engine/ProfileSpec.h"
#include "plugins/framework/Devices.h"

namespace orvane {

class displayProfileWriter;

/// What the host's primaries callback may fill before a profile is made.
struct PrimariesRecord {
    float red[3] = {};
    float green[3] = {};
    float blue[3] = {};
    float whitex = 0;
    float whitey = 0;
};
/// Called with no writer and a record before the profile is built (true:
/// take its values), and with the writer and no record as the file is
/// written (the answer is not used).
using PrimariesCallback = std::function<bool(displayProfileWriter* writer, PrimariesRecord* record)>;

/// The most bytes a profile may have: it is assembled in a buffer of this size.
inline constexpr std::size_t kProfileBufferSize = 1000000;

class displayProfileWriter {
public:
    /// Sets the profileSpec's defaults and allocates its tables, filling
    /// every input and output table with an identity ramp. `error` gets 0,
    /// -108 or the error of the ramp's tone curve.
    displayProfileWriter(profileSpec& spec, std::int16_t* error);
    ~displayProfileWriter();
    displayProfileWriter(const displayProfileWriter&) = delete;
    displayProfileWriter& operator=(const displayProfileWriter&) = delete;

    /// Copies `length` bytes of record text. 0 or -108.
    std::int16_t setCalibrationText(const char* text, std::int32_t length);
    /// Reads the measurement file for the 'targ' tag: 0 when read or when it
    /// cannot be opened (then there is no tag), 148 out of memory, 255 when
    /// it cannot be read.
    std::int16_t loadMeasurementText(const std::string& path);
    /// Copies a plug-in's lookup table as the video table (true) or the
    /// monitor table. 0 or -108.
    std::int16_t setVideoLut(const LUTRecord* record, bool video);
    /// Reshapes B2A0's first input table for the black point; the white is
    /// accepted and not used.
    std::int16_t shapeBlackInputCurve(const float black[3], const float white[3]);
    /// Writes the profile: 0; 1 when the file cannot be written or the
    /// profile would not fit kProfileBufferSize; -108 when the buffer cannot
    /// be allocated; -32756 for a video or monitor table whose entries are
    /// neither 1 nor 2 bytes. The file is replaced only by a complete
    /// profile: on failure an older file of that name stays as it was.
    std::int16_t write(const std::string& path, std::uint32_t creator, const char* copyright, bool matrixOnly,
                       const DisplayControlRecord* block, bool version4);
    /// Frees every table the writer allocated into the profileSpec.
    void release();

    profileSpec& spec() { return mySpec; }
    PrimariesCallback primariesCallback;

private:
    profileSpec& mySpec;
};

/// Where a profile of that name goes: a path with a folder as it is, a bare
/// name in the colour directory.
std::string profileFilePath(const std::string& path);
/// Creates (or truncates) the profile file and opens it for binary writing:
/// 0, or 1 when it cannot be created.
int createProfileFile(const std::string& path, std::FILE** file);

/// Hue, lightness and saturation of an 8-bit colour, hue 0-255 with 85 a
/// third of the circle, in integer arithmetic.
void rgbToHls8(int r, int g, int b, int* h, int* l, int* s);
/// The same on 16-bit values (each / 257 to 8 bits), results times 257.
void rgbToHls16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t* h, std::uint16_t* l,
                std::uint16_t* s);

/// The description name of a profile name or path: after the last separator,
/// without the extension.
std::string profileDescriptionName(const char* name);

} // namespace orvane
