#include "widgets/WidgetsStartup.h"

#include "foundation/Dialogs.h"
#include "session/SessionServices.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "widgets/WidgetsManager.h"
#include "widgets/displays/EizoWidget.h"
#include "widgets/displays/SelfCalibrationRecord.h"
#include "widgets/profiles/ProfilesInfoPart.h"

namespace orvane {

void installWidgets()
{
    setWidgetFactory([](const ViewerInstanceRef& viewer, const std::string& kind, int x, int y) -> AsyncWidgetRef {
        return createWidgetOfKind(std::dynamic_pointer_cast<qvlViewerInstance>(viewer), kind, x, y);
    });
    setMessageBoxHandler([](const std::string& title, const std::string& text) { messageBox(title, text, nullptr); });
    setMainThreadWindowPump([] { widgetsManager::instance().pumpWindows(); });
    // The calibration dialogs read and write a display's self-calibration
    // through a short-lived displays widget.
    DisplaySelfCalibrationPorts self;
    self.readStatus = [](int displayIndex, const std::string& displayName) {
        return readDisplaySelfCalibrationStatus(std::dynamic_pointer_cast<qvlViewerInstance>(currentViewerInstance()),
                                                displayIndex, displayName);
    };
    self.writeRecord = writeDisplayCalibrationSettings;
    setDisplaySelfCalibrationPorts(std::move(self));
    // The information panel's source-profile combo uploads through the
    // profiles widget's queue (after the channels area builds the panel).
    registerProfilesInfoPart();
}

void uninstallWidgets()
{
    setWidgetFactory({});
    setMessageBoxHandler({});
    setMainThreadWindowPump({});
    setDisplaySelfCalibrationPorts({});
}

} // namespace orvane
