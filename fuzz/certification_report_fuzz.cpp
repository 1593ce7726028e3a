// The certification report is built from a run's lists and from names the
// proof and the set files bring (set, profile, sensor, spot names): any
// lists and names must give one table row structure, escaped names and a
// page that ends in its open table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CloseStderr.h"
#include "calibration/ui/measure/MeasReport.h"
#include "calibration/ui/measure/MeasState.h"
#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"

using namespace orvane;

namespace {

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setDebugOutput([](std::string_view) {});
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    measSession s;
    const std::size_t patches = data[0] % 64, differences = data[1] % 70;
    s.referenceCount = std::int32_t(data[2] % 70) - 3;
    s.mediaSetPath = data[3] & 1 ? "" : "/sets/S.cie";
    std::size_t at = 4;
    const auto next = [&]() -> float {
        if (at + 4 > size) return 0;
        float v;
        std::memcpy(&v, data + at, 4);
        at += 4;
        return v;
    };
    for (std::size_t i = 0; i < patches; ++i) s.displayRGB.push_back({next(), next(), next()});
    for (std::size_t i = 0; i < differences; ++i) s.deltaE.push_back(data[3] & 2 ? kNotMeasured : next());
    // The rest: the names, split at NUL.
    std::string names(reinterpret_cast<const char*>(data) + std::min(at, size), size - std::min(at, size));
    std::size_t cut = names.find('\0');
    s.mediaSetName = names.substr(0, cut);
    s.sourceProfileName = s.sensorName = cut == std::string::npos ? "" : names.substr(cut + 1);
    for (std::size_t i = 0; i < patches; ++i) s.patchNames.push_back(s.sourceProfileName);
    computeSummary(s);

    const std::string table = buildSwatchTable(s);
    if (s.mediaSetPath.empty() != table.empty()) std::abort();
    if (!table.empty()) {
        // Names are escaped: they open no row and no element.
        if (count(table, "<tr>") != count(table, "</tr>")) std::abort();
        if (table.find('<', 0) != 0) std::abort();
        // One frame at most (counted without the names, which may hold any text).
        measSession unnamed = s;
        unnamed.patchNames.assign(s.patchNames.size(), "");
        if (count(buildSwatchTable(unnamed), "3px solid") > 1) std::abort();
    }
    const std::string page = appendResultsHtml(s, buildCertificationReportHtml(s, s.sensorName, "2025-10-07T14:05:09Z"));
    if (page.size() < 7 || page.compare(page.size() - 7, 7, "<tbody>") != 0) std::abort();
    // The names enter escaped.
    if (page.find(escapeText(s.sourceProfileName)) == std::string::npos) std::abort();
    (void)certificationReportDocument(s, data[3] % 3);
    return 0;
}
