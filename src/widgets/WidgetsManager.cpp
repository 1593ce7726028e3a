#include "widgets/WidgetsManager.h"

#include <algorithm>

#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "shell/ClientMain.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "widgets/WidgetWindow.h"

namespace orvane {

// ---- the list ---------------------------------------------------------------------

widgetsManager& widgetsManager::instance()
{
    // Never destroyed: widget windows may still be pumped while the program ends.
    static widgetsManager* manager = new widgetsManager;
    return *manager;
}

void widgetsManager::addWidget(const FloatingWidgetRef& widget)
{
    if (!widget) return;
    myMutexLock lock(listLock);
    myWidgets.push_back(widget);
}

void widgetsManager::removeWidget(const FloatingWidgetRef& widget)
{
    {
        myMutexLock lock(listLock);
        const auto found = std::find(myWidgets.begin(), myWidgets.end(), widget);
        if (found == myWidgets.end()) return;
        myWidgets.erase(found);
    }
    // Out of the list first and without its lock: the teardown waits for the
    // widget's frame and its redraw call, which look widgets up in the list.
    if (widget->getLayerMaster()) {
        widget->disableOverdraw();
        widget->releaseUI();
        if (const auto instance = widget->getViewerInstance())
            if (const auto window = widget->getWindow()) instance->removeImageView(window);
        widget->forgetPaintLock();
    }
}

FloatingWidgetRef widgetsManager::findWidgetByKind(const std::string& kind)
{
    myMutexLock lock(listLock);
    for (auto it = myWidgets.rbegin(); it != myWidgets.rend(); ++it)
        if ((*it)->getParams() && (*it)->getParams()->kind == kind) return *it;
    return nullptr;
}

FloatingWidgetRef widgetsManager::findWidgetByHandle(platform::WindowHandle handle)
{
    myMutexLock lock(listLock);
    for (const FloatingWidgetRef& widget : myWidgets) {
        const auto window = widget->getWindow();
        if (window && handle && window->getWindowHandle() == handle) return widget;
    }
    return nullptr;
}

FloatingWidgetRef widgetsManager::findWidgetByWindow(const widgetDesktopWindowLite* window)
{
    myMutexLock lock(listLock);
    for (const FloatingWidgetRef& widget : myWidgets)
        if (window && widget->getWindow().get() == window) return widget;
    return nullptr;
}

void widgetsManager::sendKeyToAll(int code)
{
    for (const FloatingWidgetRef& widget : widgets()) widget->handleKey(code);
}

std::vector<FloatingWidgetRef> widgetsManager::widgets()
{
    myMutexLock lock(listLock);
    return myWidgets;
}

void widgetsManager::pumpWindows()
{
    for (const FloatingWidgetRef& widget : widgets()) {
        const auto window = widget->getWindow();
        if (window && window->getWindowHandle()) (void)platform::pumpMessages(window->getWindowHandle(), 5);
    }
}

// ---- opening a widget ---------------------------------------------------------------

FloatingWidgetRef createWidgetFromTable(const std::vector<widgetKindRow>& table,
                                        const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                        const std::string& requested, int centreX, int centreY)
{
    // Masters, redraws and deferred actions run even when no viewer is open.
    setMainLoopCallback(mainThreadCallback);
    FloatingWidgetRef widget;
    for (const widgetKindRow& row : table) {
        if (row.requested != requested) continue;
        auto record = std::make_unique<widgetParams>();
        record->kind = row.kind;
        record->flag = 1;
        record->centreX = centreX;
        record->centreY = centreY;
        record->width = ui::uiScaleInt(row.width);
        record->height = ui::uiScaleInt(row.height);
        record->minWidth = record->width;
        record->minHeight = record->height;
        record->scale = 1.0f;
        record->displayIndex = 0;
        record->placeOnDisplay = false;
        if (!row.title.empty()) {
            record->title = translateString(row.title);
            record->closeLabel = translateString("CLOSE");
        }
        widget = row.make(viewerInstance);
        if (!widget) break;
        // One widget of a kind: the open one makes way for the new one.
        if (const FloatingWidgetRef open = widgetsManager::instance().findWidgetByKind(row.kind)) open->close();
        widgetsManager::instance().addWidget(widget);
        widget->create(std::move(record));
        break;
    }
    // A stop in force is the page's and a calibration run's: not this widget's to lift.
    enableEverythingForNewWidget();
    return widget;
}

FloatingWidgetRef createWidgetOfKind(const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                     const std::string& requested, int centreX, int centreY)
{
    return createWidgetFromTable(widgetKinds(), viewerInstance, requested, centreX, centreY);
}

// ---- actions --------------------------------------------------------------------------

widgetAction splitWidgetAction(const std::string& action)
{
    widgetAction split;
    split.name = getActionName(action);
    const std::size_t open = action.find('(');
    if (open == std::string::npos || open == 0) return split;
    static const std::string suffix = "Return";
    const bool reply = split.name.size() >= suffix.size() &&
                       split.name.compare(split.name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!reply) {
        split.arguments = splitActionArguments(action);
        return split;
    }
    // Replies are the server's text as it came: commas are part of it.
    const std::size_t close = action.rfind(')');
    std::string text = close != std::string::npos && close > open ? action.substr(open + 1, close - open - 1)
                                                                   : action.substr(open + 1);
    if (split.name == "getAsyncColorLABValueReturn" && text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    split.arguments.push_back(std::move(text));
    return split;
}

namespace {

class MainThreadRelay : public AsyncDataWidget {
public:
    MainThreadRelay(FloatingWidgetRef widget, std::weak_ptr<qvlLayerMaster> master)
        : myWidget(std::move(widget)), myMaster(std::move(master))
    {
    }
    void requestAsyncData(int request) override
    {
        if (const auto master = myMaster.lock())
            master->addDelayedAction(std::string(kRelayedRequestAction) + "(" + std::to_string(request) + ")");
    }

private:
    // Keeps the widget alive until the task has run.
    FloatingWidgetRef myWidget;
    std::weak_ptr<qvlLayerMaster> myMaster;
};

} // namespace

AsyncWidgetRef makeMainThreadRelay(const FloatingWidgetRef& widget)
{
    return std::make_shared<MainThreadRelay>(widget, widget ? widget->getLayerMaster() : nullptr);
}

void mouseEventCallback(const widgetDesktopWindowLite* window, int type, int x, int y, int screenX, int screenY)
{
    const FloatingWidgetRef widget = widgetsManager::instance().findWidgetByWindow(window);
    if (!widget) return;
    widget->setLastPointer(float(screenX), float(screenY));
    if (!widget->getWindow()) return;
    switch (type) {
    case 0: widget->mouseDown(x, y); break;
    case 1:
        widget->mouseUp(x, y);
        widget->closeContextMenu();
        break;
    case 2: widget->mouseMoved(x, y); break;
    case 4:
        setHeldKeyCode(0);
        widget->rightMouseDown(1, x, y);
        widget->buildContextMenu(x, y);
        break;
    default: break;
    }
}

void widgetUIActionCallback(const widgetDesktopWindowLite* window, const std::string& action)
{
    const FloatingWidgetRef widget = widgetsManager::instance().findWidgetByWindow(window);
    if (!widget) return;
    const widgetAction split = splitWidgetAction(action);
    if (split.name == kRelayedRequestAction) {
        widget->requestAsyncData(split.arguments.empty() ? 0 : toInt(split.arguments[0]));
        return;
    }
    (void)widget->handleAction(split.name, split.arguments);
}

void widgetMainThreadEventCallback(const widgetDesktopWindowLite* window)
{
    if (const FloatingWidgetRef widget = widgetsManager::instance().findWidgetByWindow(window))
        widget->invalidateWindow();
}

} // namespace orvane
