#pragma once

// The list of open floating widgets, the factory that makes a widget of a
// kind, and the callbacks through which a widget window's mouse events, its
// master's actions and its master's redraw requests reach the widget.
//
// Threads: the list is guarded by its lock (taken before any layer master's
// lock); the finders hand out copies taken under it. The factory and the
// callbacks run on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mutex.h"
#include "platform/NativeWindow.h"
#include "widgets/FloatingWidget.h"

namespace orvane {

class widgetDesktopWindowLite;
class qvlViewerInstance;

class widgetsManager {
public:
    widgetsManager() = default;
    virtual ~widgetsManager() = default;
    widgetsManager(const widgetsManager&) = delete;
    widgetsManager& operator=(const widgetsManager&) = delete;

    /// The process's one list.
    static widgetsManager& instance();

    void addWidget(const FloatingWidgetRef& widget);
    /// Disconnects the widget's master, drops its UI and the window's
    /// masters, then unlists it; a widget not listed is ignored.
    void removeWidget(const FloatingWidgetRef& widget);
    /// The last listed widget of the kind.
    FloatingWidgetRef findWidgetByKind(const std::string& kind);
    /// The first listed widget whose window has the native handle.
    FloatingWidgetRef findWidgetByHandle(platform::WindowHandle handle);
    FloatingWidgetRef findWidgetByWindow(const widgetDesktopWindowLite* window);
    virtual void sendKeyToAll(int code);
    std::vector<FloatingWidgetRef> widgets();
    /// Pumps the messages of every listed widget's window (the main loop's pass).
    void pumpWindows();

private:
    myMutex listLock{""};
    std::vector<FloatingWidgetRef> myWidgets;
};

/// One row of the kinds table: the text the page asks for, the kind of the
/// record, the title (translated when the widget is made; empty for none),
/// the size in UI pixels and the class.
struct widgetKindRow {
    std::string requested;
    std::string kind;
    std::string title;
    int width = 0, height = 0;
    std::function<FloatingWidgetRef(const std::shared_ptr<qvlViewerInstance>&)> make;
};
/// The table createWidgetOfKind reads, in the order it compares.
const std::vector<widgetKindRow>& widgetKinds();

/// Makes and opens the widget of the requested text (centre in desktop
/// pixels); empty when the text names no kind of the table.
FloatingWidgetRef createWidgetOfKind(const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                     const std::string& requested, int centreX, int centreY);
FloatingWidgetRef createWidgetFromTable(const std::vector<widgetKindRow>& table,
                                        const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                        const std::string& requested, int centreX, int centreY);

/// An action text as the widgets take it: the name is the text before the
/// first "("; a reply ("...Return") has the whole text between the first "("
/// and the last ")" as its one argument (the quotes around a Lab value
/// reply dropped); any other action has that text cut at the commas.
struct widgetAction {
    std::string name;
    std::vector<std::string> arguments;
};
widgetAction splitWidgetAction(const std::string& action);

/// The deferred action through which a request of the page-query chain
/// reaches the widget on the main thread.
inline constexpr const char* kRelayedRequestAction = "widgetRequestAsyncData";
/// What the chain's tasks hold for a widget: its requestAsyncData, posted to
/// the widget's own master (the tasks run on threads of their own).
AsyncWidgetRef makeMainThreadRelay(const FloatingWidgetRef& widget);

// The callbacks every widget window and master gets (enableOverdraw).
void mouseEventCallback(const widgetDesktopWindowLite* window, int type, int x, int y, int screenX, int screenY);
void widgetUIActionCallback(const widgetDesktopWindowLite* window, const std::string& action);
void widgetMainThreadEventCallback(const widgetDesktopWindowLite* window);

} // namespace orvane
