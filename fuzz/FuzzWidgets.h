// Widgets for the widget fuzz targets: a listed widget of a kind whose
// window has a made-up native handle (no window system is needed), and the
// information strip on such a window with its markup built.
#pragma once

#include <memory>
#include <string>

#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "widgets/FloatingWidget.h"
#include "widgets/InfoWidget.h"
#include "widgets/WidgetWindow.h"
#include "widgets/WidgetsManager.h"

namespace orvane::fuzz {

template <class Base>
class OnFakeWindow : public Base {
public:
    using Base::Base;
    void attach(const std::string& kind, platform::WindowHandle handle)
    {
        this->params = std::make_unique<widgetParams>();
        this->params->kind = kind;
        this->params->width = this->params->height = 300;
        this->params->minWidth = this->params->minHeight = 150;
        this->window = std::make_shared<widgetDesktopWindowLite>(this->viewerInstance);
        this->window->drawWindow = handle;
        this->window->setViewSize(300, 300);
        this->paintLock = &this->window->getPaintLock();
        this->enableOverdraw();
    }
};

/// A test widget of kind "colors" and the strip, each on its own handle,
/// listed for the input and closed after it.
struct FuzzWidgets {
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<OnFakeWindow<floatingWidget>> widget;
    std::shared_ptr<OnFakeWindow<infoWidget>> strip;

    static constexpr platform::WindowHandle kWidgetHandle = 0x7F0001, kStripHandle = 0x7F0002;

    explicit FuzzWidgets(std::shared_ptr<qvlViewerInstance> viewer) : instance(std::move(viewer))
    {
        installUiArea();
        widget = std::make_shared<OnFakeWindow<floatingWidget>>(instance);
        strip = std::make_shared<OnFakeWindow<infoWidget>>(instance);
        widgetsManager::instance().addWidget(widget);
        widgetsManager::instance().addWidget(strip);
        widget->attach("colors", kWidgetHandle);
        strip->attach("info", kStripHandle);
        strip->buildUI();
    }
    ~FuzzWidgets()
    {
        widget->close();
        strip->close();
    }
};

} // namespace orvane::fuzz
