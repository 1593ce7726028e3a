// The kinds the page can open, in the order createWidgetOfKind compares
// them: "profiles", "colorsOnly", "papersOnly", "whitePoint", "displays",
// then "info". Any other text, the plain "colors" and "papers" too, opens
// nothing.

#include "widgets/InfoWidget.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/profiles/ProfilesListWidget.h"
#include "widgets/WidgetsManager.h"
#include "widgets/displays/EizoWidget.h"

namespace orvane {

const std::vector<widgetKindRow>& widgetKinds()
{
    static const std::vector<widgetKindRow> rows = {
        {"profiles", "profiles", "Profiles List", 550, 600,
         [](const std::shared_ptr<qvlViewerInstance>& instance) {
             return std::make_shared<profilesListWidget>(instance);
         }},
        {"colorsOnly", "colors", "Colors List", 850, 700,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<colorsListWidget>(instance); }},
        {"papersOnly", "papers", "Papers List", 850, 700,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<papersListWidget>(instance); }},
        {"whitePoint", "whitePoint", "White Point", 850, 700,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<whitePointWidget>(instance); }},
        {"displays", "displays", "Displays Calibration", 700, 700,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<eizoWidget>(instance); }},
        {"info", "info", "", 250, 250,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<infoWidget>(instance); }},
    };
    return rows;
}

} // namespace orvane
