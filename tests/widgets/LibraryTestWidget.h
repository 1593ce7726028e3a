/*
 * Wraps a widget class so that tests can drive it without opening a real window. attach supplies
 * the parameters, position and window, and has to run before anything that needs them. The
 * overrides note a call and then pass it on, so the wrapped class still does its own work.
 */
#pragma once

// A colour-library widget on a window with a made-up handle, which keeps the
// actions it handled and counts its redraws and list fills.

#include <memory>
#include <string>
#include <vector>

#include "widgets/FloatingWidget.h"
#include "widgets/WidgetWindow.h"

namespace orvane::test {

template <class Widget>
class LibraryOnFakeWindow : public Widget {
public:
    using Widget::Widget;
    void attach(const std::string& kind, platform::WindowHandle handle, int width = 850, int height = 700, int x = 0,
                int y = 0)
    {
        this->params = std::make_unique<widgetParams>();
        this->params->kind = kind;
        this->params->width = width;
        this->params->height = height;
        this->params->closeLabel = "CLOSE";
        this->posX = x;
        this->posY = y;
        this->window = std::make_shared<widgetDesktopWindowLite>(this->viewerInstance);
        this->window->drawWindow = handle;
        this->window->setViewSize(width, height);
        // The lock is taken from the window by address, so the window has to be made first.
        this->paintLock = &this->window->getPaintLock();
        this->enableOverdraw();
    }
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override
    {
        // Noted before the call goes on, so a name is kept even when the widget refuses it.
        handled.push_back(name);
        return Widget::handleAction(name, arguments);
    }
    void invalidateWindow() override
    {
        ++redraws;
        Widget::invalidateWindow();
    }
    void populateList() override
    {
        ++listFills;
        Widget::populateList();
    }
    std::vector<std::string> handled;
    int redraws = 0;
    int listFills = 0;
};

} // namespace orvane::test
