// The engine's readers of a display profile's private tags ('vcgt', 'mogt',
// 'pQVL', 'pMC '), on profile bytes as a profile file would hold them.

#include <cstddef>
#include <cstdint>

#include "calibration/engine/DisplayCalibrator.h"
#include "colour/ProfileManager.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1; // we fuzz parsing, not allocation
    // The readers on the tag bytes alone.
    orvane::LUTRecord* lut = nullptr;
    orvane::parseLutTag(data, std::uint32_t(size), &lut);
    orvane::freeLUTRecord(lut);
    orvane::DisplayControlRecord settings;
    orvane::parseMonitorSettingsTag(data, std::uint32_t(size), &settings);
    orvane::calibrationRecord record{};
    orvane::parseCalibrationTag(data, std::uint32_t(size), &record);

    // And through the profile manager, as LoadDisplaySettings reads them.
    orvane::ProfileManager& manager = orvane::profileManager();
    cmsHPROFILE profile = manager.openProfileFromMemory(data, std::uint32_t(size));
    if (!profile) return 0;
    lut = nullptr;
    orvane::loadLutTag(profile, true, &lut);
    orvane::loadLutTag(profile, false, &lut);
    orvane::freeLUTRecord(lut);
    orvane::loadMonitorSettingsTag(profile, &settings);
    orvane::LoadCalibData(profile, &record);
    manager.closeProfile(profile);
    return 0;
}
