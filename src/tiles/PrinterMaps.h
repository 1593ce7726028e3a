#pragma once

// Colour maps of a printer profile: one Bitmap pixel per node of a regular
// grid over the device space, holding the node's XYZ (colorimetric map:
// 16-bit X, Y, Z as value / 200 x 65535 and 65535; kind tag 3) or its
// reflectance spectrum (spectral map: 32 floats, 400 to 700 nm in 10 nm
// steps and a repeat, percent / 200; kind tag 8). Nodes follow nested loops
// over the channels, the last-named fastest, row by row (see the table in
// PrinterMaps.cpp). The renderers' thread only: the colour engine's
// transform slots are process-wide.

#include <cstdint>
#include <memory>
#include <string>

#include "spectral/Spectrum.h"
#include "tiles/Bitmap.h"

namespace orvane {

/// Status when a map would not fit in memory.
inline constexpr std::uint16_t kMapOutOfMemory = 0xFF94;

/// The largest map built, in nodes: a profile asking for more is refused
/// as out of memory (an 8-colour grid of 8 points is 16.7 million nodes).
inline constexpr std::int64_t kMaxMapNodes = std::int64_t(1) << 24;

/// RGB maps take 64 grid points when the GPU's largest texture is 4096 or
/// more; the GPU renderer records it (0 until then).
void setMaxTextureSize(int size);
int maxTextureSize();

/// The map of a printer profile. The profile's characterisation target is
/// dumped into a file of its own in `workFolder` and removed after use.
/// `channelCount` and `gridPoints` are set for 5- to 8-colour maps; `status`
/// is 0 on success, else the colour engine's code or kMapOutOfMemory.
std::unique_ptr<Bitmap> GetDataFromPrinterProfile(const std::string& profilePath, int intent,
                                                  const char* secondProfilePath, bool wantSpectral,
                                                  int& channelCount, int& gridPoints, std::uint16_t& status,
                                                  const std::string& workFolder);

/// A spectral map of the same size from a 16-bit colorimetric one, through
/// the spectral model of "OVS.icc" (else "OVS.icm") in sdkFolder; status
/// kMapOutOfMemory when that map would pass the bitmap limit.
std::unique_ptr<Bitmap> newSpectralBitmapFromXYZ(const Bitmap& map, int intent, const std::string& sdkFolder,
                                                 std::int16_t& status);

/// The 32 x 35 spectral tint map of one spot over two 31-value spectra
/// (substrate first) from a spot-definitions file.
std::unique_ptr<Bitmap> findSpotColor(const std::string& spotName, const std::string& definitionsFile,
                                      const float* substrate, const float* second, std::int16_t& status);

/// Grid points of the profile's lut8/lut16 PCS-to-device table for the
/// intent ('B2A0'; 'B2A1' for 1 and 3; 'B2A2' for 2, falling back to 'B2A1'
/// and 'B2A0'). 0 with the grid, else 1 and grid 0.
int getProfileGridPoints(void* profile, int intent, int& gridPoints);

/// The tag's bytes after its 8-byte head into a new file. The tag-reading
/// status, 1 for an empty tag or a file that cannot be opened, -1 when the
/// write fails, else 0.
int dumpProfileTag(void* profile, std::uint32_t signature, const std::string& filePath);

/// The profile's white spectrum ('wtsp', padded to 32 values) with a second
/// record of the same range and zero values; without one, a spectrum
/// reconstructed from 'wtpt'. False when the profile cannot be read.
bool readWhiteSpectrum(const std::string& profilePath, SpectrumRecord& white, SpectrumRecord& second);

/// 16-bit colorimetric encoding of one value (clamped to 0..200).
inline std::uint16_t encodeMapXYZ(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v > 200.0f) v = 200.0f;
    return std::uint16_t(int(v * 0.005f * 65535.0f));
}

} // namespace orvane
