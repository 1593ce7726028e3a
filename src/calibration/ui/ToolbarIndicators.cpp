// The toolbar's OMI indicator and calibrate button for a display.

#include "calibration/ui/CalibrationUI.h"

#include "colour/DisplayList.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/objects/UIObject.h"
#include "viewer/Viewer.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane {

// Finds the display's entry by user and by name with the maker stripped; with no proof open the
// user is empty. No entry, or one with its correction disabled, hides the indicator and returns
// before any white point is applied.
void CalibrationUI::updateOMIIndicatorForDisplay(std::int32_t index, bool applyWhitePoint)
{
    const std::string name = stripMonitorMaker(getDisplayNameFromID(getDisplayIDFromIndex(index)));
    const ViewerParameters* proof = myViewer.proofParameters();
    const std::string user = proof ? proof->username : std::string();
    const displayConfigEntry* entry = myViewer.config.findDisplay(user, name);
    if (!entry || !entry->correctionEnabled) {
        myViewer.showOMIIndicator(false);
        return;
    }
    myViewer.showOMIIndicator(true);
    if (applyWhitePoint) (void)applyDisplayWhitePointCorrection(*entry, index);
}

// Only ever enables the button; nothing here disables it. It needs the button to exist, the
// loading button not to be visible and the display to be managed. The OMI indicator is updated in
// every case, even when there is no toolbar.
void CalibrationUI::updateCalibrateButtonForDisplay(std::int32_t index, bool applyWhitePoint)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = myViewer.getUILayer();
    const std::shared_ptr<qvlUIGroup> toolbar = layer ? layer->getGroup("toolbar") : nullptr;
    const std::shared_ptr<qvlUIObject> button = toolbar ? toolbar->findObject("calibrate") : nullptr;
    const std::shared_ptr<qvlUIObject> busy = toolbar ? toolbar->findObject("loadingProfileButton") : nullptr;
    if (button && !(busy && busy->isVisible()) && myViewer.config.isDisplayManaged(calibratorNameOf(index)))
        button->setEnabled(true);
    updateOMIIndicatorForDisplay(index, applyWhitePoint);
}

} // namespace orvane
