#pragma once

// Generated environments and a builder root with the zonal rotation table,
// shared by the spherical-harmonics and builder tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "view3d/SHLighting.h"

namespace orvane::test {

/// A 16-bit RGB Environment.tiff of `value` per pixel (row, column), in [0, 1].
inline void writeEnvironment(const std::filesystem::path& folder, int width, int height,
                             const std::function<double(int, int)>& value)
{
    std::filesystem::create_directories(folder);
    Bitmap image(width, height, 3, 16);
    image.colorModel = kColorRGB;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            auto* p = reinterpret_cast<std::uint16_t*>(image.pixel(c, r));
            p[0] = p[1] = p[2] = std::uint16_t(std::lround(std::clamp(value(r, c), 0.0, 1.0) * 65535));
        }
    TIFFOutput out;
    out.path = (folder / "Environment.tiff").string();
    ASSERT_TRUE(out.write(image, 1, 72.0f));
}

/// A fresh root whose Cache holds the zonal table, made once per suite.
class ZonalTableRoot : public ::testing::Test {
protected:
    static std::filesystem::path makeRoot(const std::string& name)
    {
        const std::filesystem::path folder = freshDir(name);
        std::filesystem::create_directories(folder / "Cache");
        std::filesystem::create_directories(folder / "SHRMs");
        EXPECT_TRUE(writeZonalRotationTable((folder / "Cache/dphongmat.out").string()));
        return folder;
    }
};

} // namespace orvane::test
