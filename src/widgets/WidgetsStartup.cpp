#include "widgets/WidgetsStartup.h"

#include "foundation/Dialogs.h"
#include "session/SessionServices.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "widgets/WidgetsManager.h"

namespace orvane {

void installWidgets()
{
    setWidgetFactory([](const ViewerInstanceRef& viewer, const std::string& kind, int x, int y) -> AsyncWidgetRef {
        return createWidgetOfKind(std::dynamic_pointer_cast<qvlViewerInstance>(viewer), kind, x, y);
    });
    setMessageBoxHandler([](const std::string& title, const std::string& text) { messageBox(title, text, nullptr); });
    setMainThreadWindowPump([] { widgetsManager::instance().pumpWindows(); });
}

void uninstallWidgets()
{
    setWidgetFactory({});
    setMessageBoxHandler({});
    setMainThreadWindowPump({});
}

} // namespace orvane
