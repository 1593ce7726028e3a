// The report page from arbitrary calibration and validation lists: each
// input line is one "key:value" text; a line "--" ends the calibration list.
// The page is built, its figures read, and every target text stays escaped.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/run/exports/ReportPage.h"
#include "foundation/XmlDoc.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    std::vector<std::string> calibration, validation;
    std::vector<std::string>* list = &calibration;
    std::string line;
    const auto flush = [&] {
        if (line == "--") list = &validation;
        else list->push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') flush();
        else line += char(data[i]);
    }
    flush();

    const std::string page = reportPageFrom(calibration, validation);
    check(page.rfind("<div align='left'>", 0) == 0);
    const ReportSummary s = reportSummary();
    // The average of counted patches never passes its maximum.
    check(!(s.averageDeltaE > s.maximumDeltaE + 1e-3f * std::fabs(s.maximumDeltaE) + 1e-6f) ||
          std::isinf(s.averageDeltaE) || s.maximumDeltaE < 0);
    // The last target named is the one shown.
    std::string temperature;
    for (const std::string& text : calibration)
        if (text.rfind("targetTemperature:", 0) == 0) temperature = text.substr(18);
    if (temperature.find('<') != std::string::npos) check(page.find(escapeText(temperature)) != std::string::npos);
    for (const int decimals : {2, 4, 6})
        for (const std::string& text : validation) {
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos) continue;
            const std::string formatted = formatDecimal(std::atof(text.c_str() + colon + 1), decimals);
            check(formatted.size() <= 9);
        }
    return 0;
}
