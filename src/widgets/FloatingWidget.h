#pragma once

// The base of the floating tool windows the proof server's page opens by
// kind: the information strip, the profiles, colour-library and displays
// widgets. A widget owns one GL window of its own (widgetDesktopWindowLite)
// with a layer master named after its kind in the viewer instance that
// opened it; its user interface is markup in that master's UI-objects layer,
// whose actions come back to handleAction. Before its own server query a
// widget runs the page-query chain (session/AsyncCalls.h); the page's answer
// comes back as an action queued on its master.
//
// Ownership: made with make_shared and held by shared pointers (the manager's
// list, the chain's tasks, callers of the manager's finders). The widget owns
// its creation record and its window; the window and the master refer to the
// widget only through the manager.
//
// Threads: the main thread. The page-query chain's last task runs on its
// own thread: it reaches requestAsyncData through the manager's relay
// (WidgetsManager.h), which posts the request to the widget's master.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/Mutex.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"

namespace orvane {

class qvlLayerMaster;
class qvlUIGroup;
class qvlUIObjectsLayer;
class qvlViewerInstance;
class widgetDesktopWindowLite;

/// The creation record of a widget (createWidgetOfKind fills it; the widget
/// owns it from create on). Sizes are device pixels, already scaled.
struct widgetParams {
    std::string kind;
    std::uint8_t flag = 1;
    std::int32_t centreX = 0, centreY = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t minWidth = 0, minHeight = 0;
    float scale = 1.0f;
    std::int32_t displayIndex = 0;
    bool placeOnDisplay = false;
    std::string closeLabel;
    std::string title;
};

/// A finished list download as the widgets see it: its kind, "profile" or "icon".
struct widgetDownloadItem {
    std::string kind;
};

/// A widget's whole-window group: a strip of that id over the full view,
/// visible and opaque, in that background colour.
struct uiGroupParams widgetGroup(const std::string& id, const std::string& colour);

/// Where a list download of the url is stored: the client's temporary
/// folder of the url's host, with the url's file name, each one safe
/// file-name component (a server's name cannot leave the folder).
std::string widgetDownloadPath(const std::string& url);

struct contextMenuItem;

class floatingWidget : public AsyncDataWidget, public std::enable_shared_from_this<floatingWidget> {
public:
    explicit floatingWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~floatingWidget() override;
    floatingWidget(const floatingWidget&) = delete;
    floatingWidget& operator=(const floatingWidget&) = delete;

    // -- the virtual operations, in their fixed order ------------------------
    /// Takes the record, builds and places the hidden window, connects the
    /// layer master, then builds the UI or starts the page-query chain. True.
    virtual bool create(std::unique_ptr<widgetParams> params);
    /// Hides the window, leaves the manager, drops the window.
    virtual void close();
    virtual void saveSettings() {}
    virtual void setTitle(const std::string& text);
    /// Keeps the request; the base answers itself with an empty reply.
    void requestAsyncData(int request) override;
    /// Builds the UI, centres it on its display when asked, shows the window.
    virtual void onAsyncData(const std::string& reply);
    virtual void refresh(int request) { requestAsyncData(request); }
    virtual void buildUI() {}
    /// "closeWidget" (for this kind), "minimizeWidget", "postUpdateTriggers".
    virtual bool handleAction(const std::string& name, const std::vector<std::string>& arguments);
    /// The index of the display that holds the window's centre (kept in displayIndex).
    virtual int updateDisplayIndex();
    virtual void toggleMaximize();
    virtual void restore();
    virtual bool isMaximized() { return false; }
    /// Esc on a maximized widget posts "restoreWidget()".
    virtual void handleKey(int code);
    virtual void setSize(int width, int height);
    virtual void applyWindowRect();
    virtual void invalidateWindow();
    virtual bool mouseDown(int x, int y);
    virtual bool rightMouseDown(int button, int x, int y);
    virtual bool mouseUp(int x, int y);
    virtual bool mouseMoved(int x, int y);
    virtual void buildContextMenu(int, int) {}
    virtual void closeContextMenu() {}
    /// Stores a downloaded profile or list icon in the temporary folder of
    /// the url's host.
    virtual bool downloadListItem(const widgetDownloadItem* item, const std::string& url, const std::string& file);
    /// The server's preference document as this widget's answer brought it:
    /// read into the widget's own copy (serverPrefs) at once, and into the
    /// current record on the record's owner thread (changeServerPrefs).
    void takeServerPrefs(const std::string& prefsXml);

    // -- the framework's operations --------------------------------------------
    /// Centres a window of the record's size in the centring rectangle.
    void centreOnDisplay();
    /// Records a new window position (the window procedure's moves).
    void moveTo(int x, int y);
    void showWindow(bool visible);
    std::shared_ptr<qvlUIObjectsLayer> getUIRoot();
    void releaseUI();
    void enableOverdraw();
    void disableOverdraw();
    void onWindowResized(int width, int height);
    /// The pop-up menu of the entries at the window point, 200 wide, in place
    /// of any open one; then a repaint.
    void showContextMenu(const std::string& id, const std::vector<contextMenuItem>& items, int x, int y);
    /// Takes the open pop-up menu away (the list widgets' and the displays
    /// widget's closeContextMenu).
    void removeContextMenu();

    // -- state ----------------------------------------------------------------------
    const widgetParams* getParams() const { return params.get(); }
    const std::string& kind() const;
    std::shared_ptr<widgetDesktopWindowLite> getWindow() const { return window; }
    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return layerMaster; }
    std::shared_ptr<qvlViewerInstance> getViewerInstance() const { return viewerInstance; }
    std::shared_ptr<qvlUIGroup> getRootGroup() const { return rootGroup; }
    void setRootGroup(std::shared_ptr<qvlUIGroup> group) { rootGroup = std::move(group); }
    int getPosX() const { return posX; }
    int getPosY() const { return posY; }
    int getMinWidth() const { return minWidth; }
    int getMinHeight() const { return minHeight; }
    int getDisplayIndex() const { return displayIndex; }
    int getRequestKind() const { return requestKind; }
    bool getMaximized() const { return maximized; }
    /// The widget's own copy of the server's preferences (defaults until its
    /// first answer): the viewer's record is the viewer's UI thread's.
    ServerPrefs serverPrefs;
    bool startsAsyncChain() const { return startAsyncChain; }
    float getLastPointerX() const { return lastPointerX; }
    float getLastPointerY() const { return lastPointerY; }
    void setLastPointer(float x, float y)
    {
        lastPointerX = x;
        lastPointerY = y;
    }
    /// Forgets the window's paint lock (the manager does, as it unlists the widget).
    void forgetPaintLock() { paintLock = nullptr; }
    myMutex& pendingSetLock() { return setLock; }
    std::set<std::string>& pendingUrlSet() { return pendingUrls; }
    std::set<std::string>& pendingFileSet() { return pendingFiles; }

protected:
    std::unique_ptr<widgetParams> params;
    std::shared_ptr<qvlLayerMaster> layerMaster;
    std::shared_ptr<widgetDesktopWindowLite> window;
    std::string assetsFolder;
    std::shared_ptr<qvlViewerInstance> viewerInstance;
    std::shared_ptr<qvlUIObjectsLayer> uiLayer;
    myMutex* paintLock = nullptr;
    myMutex downloadLock{"downloadLock"};
    myLogger logger;
    std::int32_t posX = 0, posY = 0;
    /// top, left, bottom, right: the display the widget was placed on.
    double centringRect[4] = {0, 0, 0, 0};
    float lastPointerX = 0, lastPointerY = 0;
    std::int32_t minWidth = 150, minHeight = 150;
    std::shared_ptr<qvlUIGroup> rootGroup;
    std::uint8_t requestKind = 0;
    bool serverAdminMode = false;
    myMutex setLock{"setLock"};
    std::set<std::string> pendingUrls, pendingFiles;
    std::int32_t displayIndex = 0;
    bool maximized = false;
    std::int32_t savedWidth = 0, savedHeight = 0;
    bool startAsyncChain = true;
    std::int32_t windowMode = 2;
};
using FloatingWidgetRef = std::shared_ptr<floatingWidget>;

/// Runs the operation the table names for the action; false when none does.
template <class Widget, std::size_t N>
bool runNamedOperation(Widget& widget, const std::pair<const char*, void (Widget::*)()> (&table)[N],
                       const std::string& name)
{
    for (const auto& [action, operation] : table)
        if (name == action) {
            (widget.*operation)();
            return true;
        }
    return false;
}

} // namespace orvane
