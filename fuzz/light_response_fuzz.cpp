// A booth's light data are files on the user's disk: its measured response
// (a .CIE file in the program data), else a simplified description and the
// resources' response tables. The input holds the three files' texts, each
// after the previous one's NUL; an empty one is a missing file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInputFile.h"
#include "devices/booths/BoothRun.h"
#include "devices/booths/ViewBooth.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"

namespace {

// A booth without a link: only its light tables are used.
class FuzzBooth : public orvane::viewBoothDevice {
public:
    FuzzBooth() : viewBoothDevice(false) { setName("Fuzz Booth"); }
    std::int16_t runAtFullPower(int) override { return 0; }
    std::int16_t setCode(std::int16_t) override { return 0; }
    std::int16_t setLightLum(float, bool) override { return 0; }
};

std::string theFiles[3];

void putFile(const std::string& path, std::string_view text)
{
    if (text.empty()) {
        std::remove(path.c_str());
        return;
    }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::useRunDataRoot("light-response");
    orvane::setDebugOutput([](std::string_view) {});
    orvane::logLevel = 0;
    const std::string resources = orvane::fuzz::runSubfolder("light-response", "resources");
    orvane::fuzz::runSubfolder("light-response", "resources/Lights");
    orvane::setCalibratorResourcesPath(resources);
    theFiles[0] = orvane::getProgramDataPath("OV", false) + "Fuzz Booth.CIE";
    theFiles[1] = resources + "/Lights/Fuzz Booth.txt";
    theFiles[2] = resources + "/Lights/LightResponse_Adjust.CIE";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a response table has a hundred rows
    std::vector<std::string> texts = orvane::fuzz::inputParts(data, size, 3);
    texts.resize(3);
    for (int i = 0; i < 3; ++i) putFile(theFiles[i], texts[std::size_t(i)]);
    FuzzBooth booth;
    if (booth.loadLightResponse() != 0) return 0;
    if (booth.luxTable().size() != booth.luminanceTable().size()) __builtin_trap();
    for (float luminance : {0.0f, 1.0f, 80.0f, 160.0f, 637.0f, 1e9f, -5.0f}) {
        const std::int16_t code = booth.luminanceToCode(luminance);
        if (code < 1 || code > 100) __builtin_trap();
    }
    return 0;
}
