// Display, plug-in and booth names reach the calibration dialogs' documents
// from the displays, the calibrator and the server. Whatever they hold, the
// documents and their decoded pieces parse, and every name stays one
// attribute value: a name never adds an action, and each plug-in name comes
// back as its own row's data. No layer, no GL (calibration_dialogs builds
// the groups).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CalibrationTexts.h"
#include "MarkupWalk.h"
#include "foundation/Logger.h"

using namespace orvane;

namespace {

void quiet(void*, const char*, ...) {}

std::size_t actionCount(const std::string& document) { return fuzz::markupActions(document).size(); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1;
    const fuzz::CalibrationTexts t = fuzz::calibrationTexts(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string>& parts = t.names;

    // The names add no action to those the dialog writes with plain texts.
    static const std::size_t plainActions[2] = {actionCount(calibrateDialogDocument(calibrateDialogTexts(false))),
                                                actionCount(calibrateDialogDocument(calibrateDialogTexts(true)))};
    if (actionCount(calibrateDialogDocument(t.calibrate)) != plainActions[size & 1]) std::abort();

    static const std::size_t plainMonitorActions = actionCount(monitorStatusDocument({}));
    if (actionCount(monitorStatusDocument(t.status)) != plainMonitorActions) std::abort();

    // The plug-in names as the combo's rows: one row a name, its data the name.
    std::size_t row = 0;
    const bool read = fuzz::walkMarkup(pluginListItems(parts), [&](xmlNodePtr node) {
        if (xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("listItem")) != 0) return;
        if (row >= parts.size() || readTextAttribute(node, "data", "") != fuzz::asWritten(parts[row])) std::abort();
        ++row;
    });
    if (!read || row != parts.size()) std::abort();
    return 0;
}
