#include "calibration/ui/EngineAlerts.h"

#include <memory>
#include <string>

#include "calibration/engine/DisplayCalibrator.h"
#include "foundation/ApplicationServices.h"
#include "session/WebServiceCall.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// The main loop's: the alert is the running viewer's UI, which its UI
// thread shows between frames.
void showEngineAlert(const EngineAlert& alert)
{
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    if (instance && std::dynamic_pointer_cast<qvlViewer>(instance->getViewer())) {
        instance->onViewerUIThread([alert](ShellViewer& shown) {
            // The layout's one alert slot: a run that ends on the same error
            // does not stack a second box over this one. The text wraps, as a
            // profile's path is long.
            if (auto* viewer = dynamic_cast<qvlViewer*>(&shown))
                (void)viewer->showAlertDialogWithActions("alertDialogLast", alert.text, "", "?", alert.title,
                                                         420, 150, -1, -1, translateString("OK"));
        });
        return;
    }
    ovExecuteJavaScript("alert(" + quoteJavaScriptString(alert.title + "\n" + alert.text) + ");");
}

} // namespace

void installEngineAlerts()
{
    setEngineAlertHook([](const EngineAlert& alert) {
        // A copy: the engine's record lives on the calibration thread's stack.
        (void)postToMainThread([alert] { showEngineAlert(alert); });
    });
}

} // namespace orvane
