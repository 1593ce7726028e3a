/*
 * Lets a test drive the layout's own code and then read back what it asked for as strings, in the
 * order of the calls. The layout is made through a shared pointer and filled with images by hand.
 * Its desktop window comes from a shared factory, so the recorder factory must be installed before
 * the layout makes its window. Handed the layout's own list as log, the windows write into the
 * same sequence as the layout. Helpers that change global state reset it in their destructors, so
 * overlapping ones must end in reverse order.
 */
#pragma once

// An images layout for the layout's tests: the real list, grid, window and
// frame code, with the viewer's hooks recording their calls, a session of
// proof images, and images placed straight into the grid.

#include <memory>
#include <string>
#include <vector>

#include "DocumentFakes.h"
#include "colour/DisplayList.h"
#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "documents/LayoutViewDesktop.h"
#include "platform/FakeDisplays.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "tiles/OSWindow.h"

namespace orvane::test {

// The overridden hooks record their name and stop there; onMouseEvent alone also runs the real
// code. The object must be owned by a shared_ptr, because put() calls shared_from_this.
class TestLayout : public qvlImagesLayout {
public:
    explicit TestLayout(ViewerInstancePtr instance = makeSharedViewerInstance("Viewer"))
        : qvlImagesLayout(std::move(instance))
    {
    }

    std::vector<std::string> calls;
    // Owned here and handed out as a raw pointer, so replacing it invalidates what
    // getViewerParameters returned earlier.
    std::unique_ptr<ViewerParameters> session = std::make_unique<ViewerParameters>();

    ViewerParameters* getViewerParameters(orvane::CallPlace) override { return session.get(); }
    void updateImageControls() override { calls.push_back("updateImageControls"); }
    void updateLinkImagesButton() override { calls.push_back("updateLinkImagesButton"); }
    void attachImageView(const std::shared_ptr<qvlImg>& image) override
    {
        // A null image is logged as -1, the one in cell 2 as "attachImageView 2".
        calls.push_back("attachImageView " + std::to_string(image ? image->cellIndex : -1));
    }
    void onLayoutCleared() override { calls.push_back("onLayoutCleared"); }
    void refreshDisplayState() override { calls.push_back("refreshDisplayState"); }
    void updateCalibrateButtonLight() override { calls.push_back("updateCalibrateButtonLight"); }
    void layoutPanels() override { calls.push_back("layoutPanels"); }
    void onMouseEvent(int type, int x, int y, int screenX, int screenY) override
    {
        // Logged before the real handler runs, so the entry stands ahead of the calls the event
        // causes, for example "mouse 0 50,50 0,0".
        calls.push_back("mouse " + std::to_string(type) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(screenX) + "," + std::to_string(screenY));
        qvlImagesLayout::onMouseEvent(type, x, y, screenX, screenY);
    }

    ProofImage& addProofImage(std::int32_t id, bool clone = false)
    {
        auto proof = std::make_unique<ProofImage>();
        proof->proofImageID = id;
        proof->isClone = clone;
        // The list takes over the pointer, not a copy of the object, so the returned reference
        // survives later additions to the list.
        session->images.push_back(std::move(proof));
        return *session->images.back();
    }

    /// An image appended at (row, column), not yet normalised.
    std::shared_ptr<RecordingImage> put(int row, int column, int proofIndex = 0)
    {
        auto image = std::make_shared<RecordingImage>(std::static_pointer_cast<qvlImagesLayout>(LayoutDownloads::shared_from_this()));
        // The position is taken as given: nothing here checks whether the cell is already
        // occupied, so a test can set up duplicates and gaps.
        image->row = row;
        image->column = column;
        image->proofIndex = proofIndex;
        image->cacheFolder = "/tmp/opened"; // an opened image, not a placeholder
        images.push_back(image);
        return image;
    }
    /// The cells of a frame of that size, stored in the images.
    void layOut(double height, double width)
    {
        // Height comes before width, as the area is stored top, left, bottom, right: layOut(200,
        // 600) gives an area 600 wide and 200 high.
        layoutArea = {0, 0, height, width};
        // Must stay a named local, so that the positions remain locked until updateCellRects has
        // returned.
        PositionsGuard lock(*this);
        updateCellRects();
    }
    /// "r,c#cell" per entry in list order, "f" after a filler, "d" after a drop target.
    std::string grid() const
    {
        // Two images side by side give "0,0#0 0,1#1", a null entry gives "-", and an empty list
        // gives an empty string. A filler that is also a drop target ends in "fd".
        std::string text;
        for (const auto& image : images) {
            if (!text.empty()) text += " ";
            if (!image) {
                text += "-";
                continue;
            }
            text += std::to_string(image->row) + "," + std::to_string(image->column) + "#" +
                    std::to_string(image->cellIndex);
            if (image->filler) text += "f";
            if (image->dropTarget) text += "d";
        }
        return text;
    }
    bool called(const std::string& call) const
    {
        // Compares whole strings, so a call logged with arguments must be asked for with them:
        // "attachImageView" does not match "attachImageView 0".
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

/// The layout's desktop window as a recorder of what it is asked, with an
/// OS window that is never created (its geometry fields only).
class RecordingWindow : public DesktopLayoutWindow {
public:
    // The log is kept by reference and must outlive the window's last recorded call.
    explicit RecordingWindow(std::vector<std::string>& log) : calls(log) {}
    std::vector<std::string>& calls;
    qvlOSWindowWin32 os;
    // When false, getOSWindow returns null, which lets a test take the layout through its path
    // without an OS window.
    bool withOSWindow = true;
    bool uiBusy = false;
    // Held weakly, so the window does not keep its layout alive and hasLayout turns false by
    // itself once the layout is gone.
    std::weak_ptr<qvlImagesLayout> layout;
    std::weak_ptr<void> mouseOwner;
    MouseFunction mouse;
    platform::WindowHandle handle = 0x51;

    DialogOwner ownerWindow() const override { return nullptr; }
    void setSupportFolder(const std::string& folder) override { calls.push_back("setSupportFolder " + folder); }
    qvlOSWindow* getOSWindow() override { return withOSWindow ? &os : nullptr; }
    platform::WindowHandle getWindowHandle() override { return handle; }
    void show(bool visible) override { calls.push_back(std::string("show ") + (visible ? "1" : "0")); }
    void setMouseCallback(std::shared_ptr<void> owner, MouseFunction function) override
    {
        calls.push_back("setMouseCallback");
        // The owner and function are kept so that a test can inspect them or send events itself; a
        // later call replaces both.
        mouseOwner = owner;
        mouse = std::move(function);
    }
    bool initializeGL() override
    {
        // Reports success without creating a context.
        calls.push_back("initializeGL");
        return true;
    }
    void installWindowProcedure(bool flag) override
    {
        calls.push_back(std::string("installWindowProcedure ") + (flag ? "1" : "0"));
    }
    void reinstallWindowProcedure() override { calls.push_back("reinstallWindowProcedure"); }
    void requestRedraw() override { calls.push_back("requestRedraw"); }
    bool invalidate() override
    {
        calls.push_back("invalidate");
        return true;
    }
    int getMonitorIndex() override { return 1; }
    bool hasLayout() override { return !layout.expired(); }
    void setLayout(const std::shared_ptr<qvlImagesLayout>& l, bool flag) override
    {
        calls.push_back(std::string("setLayout ") + (flag ? "1" : "0"));
        layout = l;
    }
    void setOwnerLayout(const std::shared_ptr<qvlImagesLayout>& l) override
    {
        calls.push_back("setOwnerLayout");
        // Writes the same field as setLayout, so the later of the two calls wins and only the log
        // tells them apart.
        layout = l;
    }
    void setOnDisplay(int index) override { calls.push_back("setOnDisplay " + std::to_string(index)); }
    void setView(double top, double left, double bottom, double right, int style) override
    {
        // Arguments run top, left, bottom, right, whereas the geometry is kept as x, y, width,
        // height: setView(10, 20, 110, 220, 0) leaves x 20, y 10, width 200, height 100.
        calls.push_back("setView " + std::to_string(int(top)) + "," + std::to_string(int(left)) + "," +
                        std::to_string(int(bottom)) + "," + std::to_string(int(right)) + " " + std::to_string(style));
        os.x = int(left);
        os.y = int(top);
        // The difference is taken before the fraction is cut off: left 0.5 and right 10.4 give
        // width 9, although the log shows 0 and 10.
        os.width = int(right - left);
        os.height = int(bottom - top);
    }
    void setDisplayRect(double x, double y) override
    {
        // Logged only; of the calls that place or size the window, setView is the one that changes
        // the geometry in os.
        calls.push_back("setDisplayRect " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void setIcon(const std::string& path) override { calls.push_back("setIcon " + path); }
    void setFloatingHint(bool floating) override
    {
        calls.push_back(std::string("setFloatingHint ") + (floating ? "1" : "0"));
    }
    bool makeCurrent() override { return true; }
    void swapBuffers() override { calls.push_back("swapBuffers"); }
    void releaseOpenGL() override { calls.push_back("releaseOpenGL"); }
    void setGraphicContext(platform::WindowHandle dc) override { calls.push_back("setGraphicContext " + std::to_string(dc)); }
    void resizeView(int width, int height) override
    {
        calls.push_back("resizeView " + std::to_string(width) + "x" + std::to_string(height));
    }
    bool isUIBusy() override { return uiBusy; }
    // Nothing is torn down, so the geometry, callback and layout pointer can still be examined
    // after a close.
    void close(bool destroy) override { calls.push_back(std::string("close ") + (destroy ? "1" : "0")); }
};

/// Desktop windows made as recorders while it lives; all write into `calls`
/// (or into `log` when given, to see their calls among a layout's).
struct RecordingWindows {
    std::vector<std::string> ownCalls;
    // Refers either to the caller's list or to ownCalls above. The factory also captures this
    // object's address, so it must stay in place while installed.
    std::vector<std::string>& calls;
    // Shares ownership of the windows, so a test can still look at one after the layout has let go
    // of it.
    std::vector<std::shared_ptr<RecordingWindow>> made;
    // Read when a window is made; changing it later affects only the windows made from then on.
    bool withOSWindow = true;
    // Saved before the constructor body installs the recorder. Calling install() again leaves it
    // alone, so the destructor still restores the factory found at the start.
    DesktopWindowFactory previous = desktopWindowFactory();
    explicit RecordingWindows(std::vector<std::string>* log = nullptr) : calls(log ? *log : ownCalls) { install(); }
    /// Makes the layouts' windows again, after a start-up installed its own.
    void install()
    {
        setDesktopWindowFactory([this](const ViewerInstancePtr&) {
            made.push_back(std::make_shared<RecordingWindow>(calls));
            made.back()->withOSWindow = withOSWindow;
            return made.back();
        });
    }
    ~RecordingWindows() { setDesktopWindowFactory(previous); }
    bool has(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

/// Displays of the given rectangles (x, y, width, height; the first primary)
/// while it lives.
class FakeDisplays {
public:
    explicit FakeDisplays(std::initializer_list<std::array<int, 4>> rects)
    {
        std::vector<platform::DisplayHead> heads;
        std::uint64_t id = 11;
        // heads is still empty only for the first rectangle, which makes that one primary. Ids
        // count up from 11, so two rectangles get 11 and 12.
        for (const auto& r : rects)
            heads.push_back(platform::FakeDisplayBackend::head(id++, r[0], r[1], r[2], r[3], heads.empty()));
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(std::move(heads)));
        // Must follow the change of backend, so that the list is read from the new heads.
        getDisplayList().refresh(true);
    }
    ~FakeDisplays()
    {
        // Goes back to no set backend, not to the one found before, so two of these cannot be
        // nested.
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // A copy would reset the displays when it ended, while the other object was still in use.
    FakeDisplays(const FakeDisplays&) = delete;
    FakeDisplays& operator=(const FakeDisplays&) = delete;
};

/// No desktop window can be made while it lives.
struct NoDesktopWindows {
    DesktopWindowFactory previous = desktopWindowFactory();
    NoDesktopWindows()
    {
        // The factory stays callable but yields null, which takes the layout through its path for
        // a window that could not be made.
        setDesktopWindowFactory([](const ViewerInstancePtr&) { return std::shared_ptr<DesktopLayoutWindow>(); });
    }
    ~NoDesktopWindows() { setDesktopWindowFactory(previous); }
};

inline std::shared_ptr<TestLayout> makeTestLayout() { return std::make_shared<TestLayout>(); }

inline bool wasClosed(const RecordingImage& image)
{
    // Takes a recorded "disableOverdraw" as the sign of closing; an image with no such entry
    // counts as open.
    for (const auto& call : image.calls)
        if (call == "disableOverdraw") return true;
    return false;
}

} // namespace orvane::test
