#include "calibration/run/Calibrator.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "calibration/run/detail/RunLogger.h"
#include "calibration/engine/EngineClock.h"
#include "calibration/run/DisplayParams.h"
#include "foundation/Folders.h"

namespace orvane {
namespace {

constexpr std::size_t kTableRows = 256;
constexpr std::int32_t kPatchUIExtra = 200;

} // namespace

std::vector<qvlLutRow> lutToTable(const qvlLutRecord& lut)
{
    std::vector<qvlLutRow> table(kTableRows, qvlLutRow{});
    for (std::size_t i = 0; i < kTableRows; ++i) table[i][0] = std::int32_t(i);
    // A maximum below 1 cannot scale anything: such a record reads as the identity.
    const bool identity = lut.maximum < 1 || lut.entries <= 0;
    const double scale = identity ? 1.0 : 256.0 / (double(lut.maximum) + 1.0);
    const std::int32_t entries = identity ? std::int32_t(kTableRows) : lut.entries;
    const double step = entries > std::int32_t(kTableRows) ? 256.0 / entries : 1.0;
    const std::int32_t channels = std::min(lut.channels, 3);
    const std::size_t strideValues = lut.stride >= 2 ? std::size_t(lut.stride) / 2 : 1;
    for (std::int32_t c = 0; c < channels; ++c) {
        for (std::int32_t j = 0; j < entries; ++j) {
            double v = j;
            if (lut.data && !identity) v = lut.data[(std::size_t(c) * entries + j) * strideValues];
            const auto p = std::size_t(std::trunc(j * step));
            if (p >= kTableRows) continue;
            // The top value lands on 256 unclamped; rows hold bytes.
            table[p][c + 1] = std::min<std::int32_t>(std::int32_t(std::trunc(v * scale + 0.5)), 255);
        }
    }
    return table;
}

void deleteLogOlderThan(const std::string& fileName, int days)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path = fs::path(getLogFolder()) / fileName;
    const auto written = fs::last_write_time(path, error);
    if (error) return;
    // The file clock's epoch is its own: carry the stamp over through "now".
    const auto writtenSystem = std::chrono::system_clock::now() +
                               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   written - fs::file_time_type::clock::now());
    const long long age =
        (long long)engineClock().now() - (long long)std::chrono::system_clock::to_time_t(writtenSystem);
    if (age >= (long long)days * 86400) fs::remove(path, error);
}

QVLCalibratorPrivate::QVLCalibratorPrivate(const std::string& resourcesPath) : myLog(detail::runLogger("qvlSDKCal"))
{
    std::fprintf(stderr, "RESOURCES PATH=%s\n", resourcesPath.c_str());
    for (const char* name : {"MEAS_TIME.log", "MEAS.log", "Gamma.log", "calibrator.log", "debug.log"})
        deleteLogOlderThan(name, 7);
    const char* banner = "\n\n-------------------------------------------------------------------\ncalibrator version:%s\n"
                         "-------------------------------------------------------------------\n\n";
    logToFile("calibrator.log", banner, versionString().c_str());
    logToFile("debug.log", banner, versionString().c_str());

    setCalibratorResourcesPath(resourcesPath);
    installDisplayParamsDatabase();
    if (resourcesPath.empty()) logToFile("calibrator.log", "***Undefined Calibrator resources folder path!\n");
    else myResourcesFolder = resourcesPath;
    if (!myResourcesFolder.empty())
        readDisplayParamsAt(myResourcesFolder + "/Support/DisplayParams.xml");

    myDataFolder = getAppDataPath("QVL Color Software", "Velquist");
    myHistoryFolder = getAppDataPath("QVL Color Software", "Velquist/History");
    myProfilesFolder = myResourcesFolder.empty() ? std::string("Support/Profiles") : myResourcesFolder + "/Support/Profiles";
    logToFile("calibrator.log", "History folder: %s\n", myHistoryFolder.c_str());
    std::error_code error;
    myNoBackground = std::filesystem::exists(getProgramDataPath() + "NOBACKGROUND.txt", error);
}

bool QVLCalibratorPrivate::enableUIOnPatch()
{
    mySensorUIOnPatch = true;
    myPatchWidth = myPatchHeight + kPatchUIExtra;
    return true;
}

const std::vector<qvlLutRow>& QVLCalibratorPrivate::takeLut(const qvlLutRecord& lut)
{
    myLutTable = lutToTable(lut);
    return myLutTable;
}

} // namespace orvane
