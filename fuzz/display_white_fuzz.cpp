// A display's profiles come from the calibrator, other programs and the
// user's colour folder: their calibration record and video table must give
// finite gains and a ramp within range, or nothing, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "calibration/run/DisplaySession.h"
#include "FuzzInputFile.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"
#include "viewer/WhitePointSimulation.h"

namespace {

// The two calibrations of one display, beside each other in a folder of the run.
struct Files {
    std::string own, other;
};

const Files& files()
{
    static const Files f = [] {
        const std::filesystem::path folder = orvane::fuzz::runSubfolder("display-white", "profiles");
        return Files{(folder / "Mon_D50_L160_G22.icc").string(), (folder / "Mon_D65_L160_G22.icc").string()};
    }();
    return f;
}

void write(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    orvane::logLevel = 0;
    auto fake = std::make_shared<orvane::platform::FakeDisplayBackend>(std::vector<orvane::platform::DisplayHead>{
        orvane::platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true, "DP-1")});
    orvane::platform::setDisplayBackend(fake);
    orvane::getDisplayList().refresh(true);
    orvane::profileManager().useLocalProfileFolder = true;
    orvane::profileManager().displayProfilePaths[0] = files().own;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1;
    // A reserved byte of the header picks the proof's white and whether
    // the other calibration is a copy or missing.
    const std::uint8_t mode = size > 127 ? data[127] : 0;
    write(files().own, data, size);
    if (mode & 1)
        write(files().other, data, size);
    else
        std::remove(files().other.c_str());

    const orvane::OtherWhitePointOutcome outcome =
        orvane::simulateOtherWhitePoint(files().own, (mode & 2) ? "D65" : "D50", 0.5f);
    if (outcome.gains)
        for (float g : *outcome.gains)
            if (!std::isfinite(g) || g <= 0) __builtin_trap();
    (void)orvane::applyWhitePointToVideoLut(0, 0.5f + float(mode & 4), 1.0f, 0.0f, true);

    // The calibration run reads the same record when it loads the display's profile.
    cmsHPROFILE profile = nullptr;
    if (orvane::cmOpenProfileByPath(files().own.c_str(), &profile) == 0 && profile) {
        orvane::calibrationRecord record{};
        if (orvane::readProfileCalibrationRecord(profile, record) == 0) {
            const auto terminated = [](const auto& text) { return std::memchr(text, '\0', sizeof text) != nullptr; };
            if (!terminated(record.dateTimeUTC) || !terminated(record.displayName) ||
                !terminated(record.monitorPlugin) || !terminated(record.whiteTargetBooth))
                __builtin_trap();
        }
        orvane::cmCloseProfile(profile);
    }
    return 0;
}
