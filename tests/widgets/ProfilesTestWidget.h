#pragma once

// A profiles widget on a window with a made-up native handle: its markup,
// rows and menus need no window system.

#include <memory>

#include "widgets/WidgetWindow.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane::test {

class FakeWindowProfilesWidget : public profilesListWidget {
public:
    using profilesListWidget::profilesListWidget;
    void attach(platform::WindowHandle handle)
    {
        params = std::make_unique<widgetParams>();
        params->kind = "profiles";
        params->width = 550;
        params->height = 600;
        params->title = "Profiles List";
        params->closeLabel = "CLOSE";
        window = std::make_shared<widgetDesktopWindowLite>(viewerInstance);
        window->drawWindow = handle;
        window->setViewSize(550, 600);
        paintLock = &window->getPaintLock();
        enableOverdraw();
    }
};

} // namespace orvane::test
