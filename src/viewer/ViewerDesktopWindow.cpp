/*
 * Two adapters join a layout to its desktop view, one for each direction. ViewerDesktopWindow
 * passes the layout's window calls on to a view it makes itself, and DesktopViewBinding passes the
 * window's events back to the layout. The way back is opened by setLayout or setOwnerLayout, which
 * give the view the binding that the layout makes once and keeps. The factory functions at the end
 * hand out both adapters as their interfaces.
 */
#include "viewer/ViewerDesktopWindow.h"

#include <cstdint>

#include "documents/ImagesLayout.h"
#include "viewer/DesktopView.h"
#include "viewer/DesktopViewLayout.h"
#include "viewer/DesktopViewWndProc.h"

namespace orvane {

namespace {

/// The layout as its desktop window sees it; everything does nothing once
/// the layout has gone.
class DesktopViewBinding : public DesktopViewLayout {
public:
    explicit DesktopViewBinding(const std::shared_ptr<qvlImagesLayout>& layout) : myLayout(layout) {}

    platform::WindowHandle windowHandle() override
    {
        // The locked pointer is held to the end of the call, so the layout can't be destroyed
        // while it is being used. The other members lock it in the same way.
        const auto layout = myLayout.lock();
        return layout ? layout->windowHandle : 0;
    }
    std::shared_ptr<qvlViewerInstance> owner() override
    {
        const auto layout = myLayout.lock();
        return layout ? layout->owner : nullptr;
    }
    qvlOSWindow* getOSWindow() override
    {
        const auto layout = myLayout.lock();
        // A layout that is alive but has no desktop view gives null as well.
        const auto view = layout ? layout->desktopView : nullptr;
        return view ? view->getOSWindow() : nullptr;
    }
    // Takes the same path as any redraw request: the layout is marked through setNeedsDisplay,
    // while paint calls renderFrame directly.
    void refreshAfterMove() override { requestRedraw(); }
    void requestRedraw() override
    {
        if (const auto layout = myLayout.lock()) layout->setNeedsDisplay();
    }
    void paint() override
    {
        if (const auto layout = myLayout.lock()) layout->renderFrame();
    }
    void refreshSelectedView() override
    {
        if (const auto layout = myLayout.lock()) layout->updateViewport();
    }
    void resize(int width, int height) override
    {
        const auto layout = myLayout.lock();
        // The size goes to the layout's view, not to the layout itself, and is dropped while there
        // is no view.
        if (const auto view = layout ? layout->desktopView : nullptr) view->onWindowResized(width, height);
    }
    void mouseEvent(int type, int x, int y, int screenX, int screenY) override
    {
        if (const auto layout = myLayout.lock()) layout->onMouseEvent(type, x, y, screenX, screenY);
    }
    void keyCode(int code) override
    {
        if (const auto layout = myLayout.lock()) layout->onKey(code);
    }
    void setDesktopOffset(double x, double y) override
    {
        if (const auto layout = myLayout.lock()) layout->setDesktopOffset(x, y);
    }
    void setDesktopRect(double top, double left, double bottom, double right) override
    {
        // The braces fill the rectangle by position, so top, left, bottom, right must stay in this
        // order.
        if (const auto layout = myLayout.lock()) layout->desktopRect = {top, left, bottom, right};
    }
    void setGraphicContext(platform::WindowHandle dc) override
    {
        if (const auto layout = myLayout.lock()) layout->setGraphicContext(dc);
    }

private:
    std::weak_ptr<qvlImagesLayout> myLayout;
};

// The view is made together with the adapter and nothing here replaces it, so the members use it
// without a null check.
class ViewerDesktopWindow : public DesktopLayoutWindow {
public:
    explicit ViewerDesktopWindow(const ViewerInstancePtr& instance)
        : view(std::make_shared<QVLImageView_Desktop>(instance))
    {
    }

    DialogOwner ownerWindow() const override
    {
        // The handle is an integer type. It is first brought to pointer width, then reinterpreted
        // as the owner pointer.
        return reinterpret_cast<DialogOwner>(static_cast<std::uintptr_t>(view->getWindowHandle()));
    }
    void setSupportFolder(const std::string& folder) override { view->resourceFolder = folder; }
    qvlOSWindow* getOSWindow() override { return view->getOSWindow(); }
    platform::WindowHandle getWindowHandle() override { return view->getWindowHandle(); }
    void show(bool visible) override { view->showWindow(visible); }
    // The window procedure hands every pointer event to the view and then
    // to the layout; a view callback to the layout as well would hand each
    // one over twice (a toggle button pressed once flipped back).
    void setMouseCallback(std::shared_ptr<void>, MouseFunction) override {}
    bool initializeGL() override { return view->createContext(); }
    void installWindowProcedure(bool flag) override
    {
        // Does nothing while the view has no layout, so the layout has to be set first.
        if (view->layout) installDesktopViewWndProc(view->layout, flag);
    }
    void reinstallWindowProcedure() override
    {
        // Needs only the window's handle, not a layout; a handle of 0 means there is nothing to
        // reinstall on.
        if (const platform::WindowHandle handle = view->getWindowHandle()) reinstallDesktopViewWndProc(handle);
    }
    void requestRedraw() override { view->requestRedraw(); }
    // The result is a constant and tells nothing about the repaint.
    bool invalidate() override
    {
        view->invalidateWindow();
        return true;
    }
    int getMonitorIndex() override { return view->getMonitorIndex(); }
    bool hasLayout() override { return view->layout != nullptr; }
    void setLayout(const std::shared_ptr<qvlImagesLayout>& layout, bool flag) override
    {
        // A null layout is passed on as null, because binding() dereferences its argument.
        view->setLayout(layout ? binding(layout) : nullptr, flag);
    }
    void setOwnerLayout(const std::shared_ptr<qvlImagesLayout>& layout) override
    {
        view->attachLayout(layout ? binding(layout) : nullptr);
    }
    void setOnDisplay(int displayIndex) override { view->setOnDisplay(displayIndex); }
    void setView(double top, double left, double bottom, double right, int style) override
    {
        view->setView(top, left, bottom, right, style);
    }
    void setDisplayRect(double x, double y) override { view->setDisplayRect(x, y); }
    void setIcon(const std::string& path) override { view->setWindowIcon(path); }
    // The window manager places the window; there is nothing to hint.
    void setFloatingHint(bool) override {}
    bool makeCurrent() override { return view->makeCurrent(); }
    void swapBuffers() override { view->releaseCurrent(); }
    void releaseOpenGL() override { view->deleteContext(); }
    void setGraphicContext(platform::WindowHandle dc) override { view->setDC(dc); }
    void resizeView(int width, int height) override { view->setViewSize(width, height); }
    // More than a query: each call invalidates the window, and the answer is true whatever the
    // state.
    bool isUIBusy() override
    {
        // The layer master's main-thread event: the window repaints.
        view->invalidateWindow();
        return true;
    }
    void close(bool destroy) override
    {
        // The window is hidden in both cases. Without destroy it stays in existence and show can
        // bring it back; with destroy the system window goes, but the view object lives on with
        // its owners.
        view->showWindow(false);
        if (destroy && view->osWindow) view->osWindow->destroyWindow();
    }

    std::shared_ptr<QVLImageView_Desktop> view;

private:
    static std::shared_ptr<DesktopViewLayout> binding(const std::shared_ptr<qvlImagesLayout>& layout)
    {
        // The layout returns the same binding at each call, so setLayout and setOwnerLayout give
        // the view one object, not two.
        return layout->desktopViewLayout();
    }
};

} // namespace

std::shared_ptr<DesktopLayoutWindow> makeViewerDesktopWindow(const ViewerInstancePtr& instance)
{
    return std::make_shared<ViewerDesktopWindow>(instance);
}

// Makes a new binding at each call; qvlImagesLayout::desktopViewLayout is the one that keeps it. A
// null layout gives a binding whose members do nothing.
std::shared_ptr<DesktopViewLayout> makeDesktopViewBinding(const std::shared_ptr<qvlImagesLayout>& layout)
{
    return std::make_shared<DesktopViewBinding>(layout);
}

std::shared_ptr<DesktopViewLayout> qvlImagesLayout::desktopViewLayout()
{
    // Covers both the check and the making, so two threads that ask first at the same moment still
    // share one binding.
    std::lock_guard lock(myDesktopViewLayoutMutex);
    // The binding holds the layout weakly: the layout may keep it.
    if (!myDesktopViewLayout) myDesktopViewLayout = makeDesktopViewBinding(self());
    return myDesktopViewLayout;
}

std::shared_ptr<QVLImageView_Desktop> viewOfDesktopWindow(const std::shared_ptr<DesktopLayoutWindow>& window)
{
    // The cast gives null for a null window as well as for another implementation of the
    // interface. The pointer returned shares ownership, so the view may outlive its window
    // adapter.
    const auto* viewer = dynamic_cast<const ViewerDesktopWindow*>(window.get());
    return viewer ? viewer->view : nullptr;
}

} // namespace orvane
