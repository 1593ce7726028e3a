#pragma once

// Display profiles on disk for the run's tests: a small one to install (sRGB
// as a display class profile, with a calibration record that names a monitor
// plug-in, or with a video table), and the check of a version 4 profile's ID.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <lcms2.h>

#include "foundation/Digest.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// With `recordPlugin`, a 'pQVL' record naming it; version 4 when `v4`.
inline std::filesystem::path writeDisplayProfile(const std::filesystem::path& path,
                                                 const std::optional<std::string>& recordPlugin, bool v4 = false)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    if (v4) cmsSetProfileVersion(profile, 4.3);
    if (recordPlugin) {
        std::string tag = std::string("pQVL") + std::string(4, '\0') + "version = 1\nmonitorPlugin = " + *recordPlugin + "\n";
        tag.push_back('\0');
        cmsWriteRawTag(profile, cmsTagSignature(0x7051564C), tag.data(), cmsUInt32Number(tag.size()));
    }
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    return path;
}

/// An sRGB display profile whose 'vcgt' is a gamma of 1.3 on every channel.
inline std::filesystem::path writeProfileWithVideoTable(const std::filesystem::path& path)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.3);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    EXPECT_TRUE(cmsWriteTag(profile, cmsSigVcgtTag, curves));
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsFreeToneCurve(curve);
    cmsCloseProfile(profile);
    return path;
}

/// Whether a version 4 profile's ID is the MD5 of its bytes with the flags,
/// intent and ID fields zeroed.
inline bool profileIdIsValid(const std::filesystem::path& path)
{
    std::string bytes = readFile(path);
    if (bytes.size() < 128) return false;
    const std::string stored = bytes.substr(84, 16);
    std::fill_n(bytes.begin() + 44, 4, '\0');
    std::fill_n(bytes.begin() + 64, 4, '\0');
    std::fill_n(bytes.begin() + 84, 16, '\0');
    std::uint8_t digest[16] = {};
    return md5Digest(bytes, digest) && stored == std::string(reinterpret_cast<const char*>(digest), 16);
}

} // namespace orvane::test
