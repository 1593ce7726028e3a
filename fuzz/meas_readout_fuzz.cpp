// The measurement panel's pointer read-out reads the viewer's pixel
// information, whose channel names come from image files: any text must
// read as lines, give an expected Lab only within L's range, and every name
// must stay one row of the spot selector (a name never adds an attribute).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "calibration/ui/measure/MeasValues.h"
#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"

using namespace orvane;

namespace {

void quiet(void*, const char*, ...) {}

bool plainText(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto channels = parsePixelInfoLines(text);
    std::size_t taken = 0;
    for (const auto& [name, value] : channels) {
        if (value.empty()) __builtin_trap();
        taken += name.size() + value.size() + 1;
        if (const auto lab = labFromChannelName(name))
            if ((*lab)[0] == 0 || std::fabs((*lab)[0]) > 128) __builtin_trap();
    }
    if (taken > text.size()) __builtin_trap();
    if (const auto lab = expectedLabOfInkedChannel(channels))
        if ((*lab)[0] == 0 || std::fabs((*lab)[0]) > 128) __builtin_trap();

    std::vector<measSpotEntry> spots;
    for (const auto& [name, value] : channels) spots.push_back({int(spots.size()), name, {float(value.size()), 0, 255}});
    if (spots.size() > 16) spots.resize(16);
    const std::vector<std::string> section = buildSpotSection(text.substr(0, 12), "165", spots, "meas");
    bool plain = plainText(text);
    if (plain && !section.empty()) {
        myXmlDoc combo(section.front());
        if (!combo.document || combo.isRecovered()) __builtin_trap();
    }
    (void)measValueRowTexts(float(size) - 100.0f, float(taken), -float(channels.size()), {50, 0, 0});
    return 0;
}
