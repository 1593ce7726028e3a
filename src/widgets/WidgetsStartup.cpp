#include "widgets/WidgetsStartup.h"

#include "colour/UUFile.h"
#include "foundation/Dialogs.h"
#include "markup/ListActions.h"
#include "session/SessionServices.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "widgets/WidgetsManager.h"
#include "widgets/displays/EizoWidget.h"
#include "widgets/displays/SelfCalibrationRecord.h"
#include "widgets/profiles/ProfilesInfoPart.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {

void installWidgets()
{
    setWidgetFactory([](const ViewerInstanceRef& viewer, const std::string& kind, int x, int y) -> AsyncWidgetRef {
        return createWidgetOfKind(std::dynamic_pointer_cast<qvlViewerInstance>(viewer), kind, x, y);
    });
    // A notice: one not shown has said so on standard error already.
    setMessageBoxHandler([](const std::string& title, const std::string& text) { (void)messageBox(title, text, nullptr); });
    setMainThreadWindowPump([] { widgetsManager::instance().pumpWindows(); });
    // A widget's lists take the server's orders from its own copy of the answer.
    setWidgetSortMapSource([](const std::shared_ptr<qvlLayerMaster>& master) {
        for (const FloatingWidgetRef& widget : widgetsManager::instance().widgets())
            if (widget->getLayerMaster() == master) return widget->serverPrefs.colorSortMap;
        return SortedListsMap();
    });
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
    // The colour SDK's profile chooser opens the widgets' file dialog.
    setProfileChooserDialog([](const std::string& title, const std::string& folder,
                               const std::string& extensions, std::string& chosen) {
        const std::vector<std::string> paths = chooseFiles(title, extensions, false, folder);
        if (paths.empty()) return false;
        chosen = paths.front();
        return true;
    });
}

void uninstallWidgets()
{
    setWidgetFactory({});
    setMessageBoxHandler({});
    setMainThreadWindowPump({});
    setWidgetSortMapSource({});
    setDisplaySelfCalibrationPorts({});
    setProfileChooserDialog({});
}

} // namespace orvane
