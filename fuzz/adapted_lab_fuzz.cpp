// The adapted-Lab file is read back from disk and its spot names come from
// the proof's channels: any file text and any name must keep one line per
// spot, drop no other long line, and name a file inside "OV Lab" only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CloseStderr.h"
#include "calibration/ui/measure/MeasAdapt.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "tiles/TileRenderer.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setDebugOutput([](std::string_view) {});
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Line 1: the channel name; line 2: the source-profile reference; the
    // rest: the file as it lies on disk.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find('\n');
    const std::string channel = text.substr(0, first);
    const std::string rest = first == std::string::npos ? std::string() : text.substr(first + 1);
    const std::size_t second = rest.find('\n');
    const std::string reference = rest.substr(0, second);
    const std::vector<std::string> lines =
        splitTextLines(second == std::string::npos ? std::string_view() : std::string_view(rest).substr(second + 1));

    LabTriple lab{};
    std::array<float, 4> devices{};
    if (expectedLabFromName(channel, lab, devices) && devices[0] == -1.0f && !(lab[0] > 0 && lab[0] <= 128)) std::abort();

    const std::string spot = spacesToCarets(channel);
    const std::string line = adaptedLabLine(spot, lab, "2025-10-07T14:05:09Z");
    const std::vector<std::string> stored = replaceAdaptedLabLine(lines, spot, line);
    std::size_t kept = 0, ours = 0;
    for (const std::string& l : lines) kept += l.size() >= 10 ? 1 : 0;
    for (const std::string& l : stored) {
        if (l.size() < 10 && l != line) std::abort();
        ours += l == line ? 1 : 0;
    }
    if (ours == 0 || stored.size() < kept || stored.size() > kept + 1) std::abort();
    // Storing again changes nothing.
    if (replaceAdaptedLabLine(stored, spot, line) != stored && spot.find('#') == std::string::npos) std::abort();

    static const std::string folder = [] {
        const std::string any = getProgramDataPath("OV Lab/AdaptedLABs.x", true);
        return any.substr(0, any.rfind('/') + 1);
    }();
    const std::string path = adaptedLabFilePath(reference);
    if (!path.empty() && (path.rfind(folder, 0) != 0 || path.find('/', folder.size()) != std::string::npos ||
                          path.compare(folder.size(), 12, "AdaptedLABs.") != 0))
        std::abort();
    if (safeFileNameComponent(spot).find('/') != std::string::npos) std::abort();
    return 0;
}
