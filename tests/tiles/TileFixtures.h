#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"

namespace orvane::test {

/// Runs a program with its arguments (no shell) and answers its exit code,
/// -1 when it could not be started.
int runTool(const std::vector<std::string>& argv);
/// Whether a program is on the PATH.
bool haveTool(const std::string& name);

/// A bitmap whose every sample differs from its neighbours, so a swapped
/// channel, row or tile shows.
Bitmap patternBitmap(int width, int height, int samples, int bits, int seed = 0);

/// What libtiff itself decodes for a directory: interleaved samples, rows
/// top first (tiles assembled, planes interleaved).
std::vector<std::uint8_t> libtiffPixels(const std::filesystem::path& file, int directory = 0);

/// The bitmap's pixels as a packed byte vector (rows without padding).
std::vector<std::uint8_t> bitmapBytes(const Bitmap& bitmap);

} // namespace orvane::test
