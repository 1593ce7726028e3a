// The displays widget's readers of outside text: the validation report's
// lines (from the calibrator), the displays combo's texts (display names)
// and the schedule combos' texts (viewer.cfg). Each line of the input goes
// to the reader its first byte picks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "widgets/displays/EizoWidget.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> report;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::string rest = line.substr(1);
        switch (line[0] % 3) {
        case 0:
            report.push_back(rest);
            break;
        case 1: {
            const DisplayChoice choice = parseDisplayChoice(rest);
            if (choice.index < 0) std::abort();
            break;
        }
        default: {
            const std::size_t bar = rest.find('|');
            const SelfCalibrationSchedule s =
                scheduleFromTexts(rest.substr(0, bar), bar == std::string::npos ? "" : rest.substr(bar + 1));
            if (s.hour < 0 || s.hour > 23 || s.weekday < 0 || s.weekday > 6) std::abort();
            (void)formatSelfCalibrationScheduleV2(scheduleRecordV2(s), s.type);
            break;
        }
        }
    }
    const ValidationFigures figures = readValidationFigures(report);
    (void)std::isfinite(figures.average);
    return 0;
}
