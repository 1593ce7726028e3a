// Bundle manifests are files anyone can put into the plug-in folders.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInputFile.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace {

// A bundle folder of its own whose Manifest.txt is the input.
const std::string& bundleFolder()
{
    // Made once and kept for all inputs of the process. The slash is added here because the file
    // name is appended directly.
    static const std::string folder = orvane::fuzz::runFolder("manifest") + "/";
    return folder;
}

// Taking the array by reference keeps its length N, so the search for the terminator stays inside
// the field; a pointer would lose it.
template <std::size_t N>
void mustBeTerminated(const char (&field)[N])
{
    if (!std::memchr(field, '\0', N)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    // If the write fails the input is skipped, as the folder may still hold the previous manifest.
    if (!orvane::fuzz::writeInputFile(bundleFolder() + "Manifest.txt", data, size)) return 0;
    orvane::UUPluginMonitor plugin;
    plugin.setBundlePath(bundleFolder().c_str());
    // The first byte picks the filter and is also part of the manifest: '#' (0x23) is odd and
    // gives *CEYD*, an empty input gives *ALL*.
    const int status = plugin.readManifest(size > 0 && (data[0] & 1) ? "*CEYD*" : "*ALL*");
    if (status != 0 && status != orvane::kPluginRefused) __builtin_trap();
    const orvane::UUPluginData& d = *plugin.data;
    mustBeTerminated(d.name);
    mustBeTerminated(d.uiName);
    mustBeTerminated(d.imagePath);
    mustBeTerminated(d.topViewImagePath);
    mustBeTerminated(d.executablePath);
    mustBeTerminated(d.loadCalibration);
    mustBeTerminated(d.loadCalibrationFile);
    // strlen relies on the terminators checked above.
    if (std::strlen(d.name) > 255 || std::strlen(d.loadCalibration) > 1023) __builtin_trap();
    return 0;
}
