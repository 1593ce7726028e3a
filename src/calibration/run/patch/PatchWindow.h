#pragma once

// The measurement patch's window and its holder.
//
// qvlDesktopWindowLite is a desktop view that shows no image: each frame
// clears to its grey level and draws its layer master (the overlay of
// PatchOverlay, whose "dialogBody" is the patch colour). A shadow window sits
// 5 pixels inside it, just behind. In full-screen mode the view covers the
// patch's display and the overlay is placed on it; otherwise the view is a
// frameless topmost window of the patch's size.
//
// qvlOSWindowGL owns the lite window, the layer master registered for it and
// the overlay, and keeps the patch window's position and size.
//
// Threads: the window is created on the calibrator's set-up thread; the
// set-up thread, the calibration thread and the page all pump it, and
// overlay changes come from patch task threads, the calibration thread and
// the main thread. One thread at a time has the window's message turn: the
// one that pumps it, or one that sends it a message while nobody pumps. The
// turn's holder handles every message and paints every frame; a message
// another thread sends meanwhile is queued for it (a paint as an
// invalidation), so nobody waits for a frame to finish. Frames and overlay
// changes meet under the overlay's paint lock. A frame also holds the lite's
// frame lock, which only a closing window waits for; the frame leaves the GL
// context current nowhere.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "calibration/run/patch/PatchOverlay.h"
#include "tiles/OSWindow.h"
#include "viewer/DesktopView.h"

namespace orvane {

class qvlColorPatchGL;
class qvlLayerMaster;
class qvlOSWindowGL;
class qvlViewerInstance;

class qvlDesktopWindowLite : public QVLImageView_Desktop {
public:
    explicit qvlDesktopWindowLite(std::shared_ptr<qvlViewerInstance> owner);
    /// Deletes the shadow window and drops the layer master, then the view.
    ~qvlDesktopWindowLite() override;

    /// Clears to the grey level and draws the layer master, under the
    /// overlay's paint lock (the view's own without one).
    bool drawFrame() override;
    /// Paints a frame while updates are on, then leaves the context current nowhere.
    void updateGL() override;
    /// The shadow window first, then the view's.
    void showWindow(bool show) override;
    /// Moves shadow and view; nothing in full-screen mode.
    void setDisplayRect(double x, double y) override;
    /// The shadow window, then the view's window with the patch procedure.
    bool createWindow(bool framed, bool opaque, bool topmost, bool show, int alpha, bool appWindow) override;
    /// Changes the lite's grey; the base's setBackgroundGrey ignores it.
    void setBackgroundGrey(float grey) { backgroundGrey = grey; }
    /// The lock frames take around their drawing: the overlay's, shared
    /// (set before the window exists).
    void setOverlayLock(std::shared_ptr<myMutex> lock) { myOverlayLock = std::move(lock); }
    /// The UI layer's part of a mouse event under the lock frames take: the
    /// overlay's task threads change the elements it hit-tests.
    bool offerMouseToLayers(int type, int x, int y) override;

    /// The window's message turn for one scope: held when the calling thread
    /// had it already or it was free. Nobody waits for it.
    class MessageTurn {
    public:
        explicit MessageTurn(qvlDesktopWindowLite& lite);
        ~MessageTurn();
        MessageTurn(const MessageTurn&) = delete;
        MessageTurn& operator=(const MessageTurn&) = delete;
        bool held() const { return myHeld; }

    private:
        qvlDesktopWindowLite& myLite;
        bool myHeld = false;
        bool myTaken = false;
    };

    /// The patch's mouse handler: (holder, type, x, y, screen x, screen y).
    void setPatchMouseHandler(qvlOSWindowGL* holder);
    qvlOSWindowWin32* shadow() const { return shadowWin.get(); }
    std::mutex& frameLock() { return myFrameLock; }

    std::unique_ptr<qvlOSWindowWin32> shadowWin;
    std::shared_ptr<qvlLayerMaster> layerMaster;
    float backgroundGrey = 1.0f;
    bool fullScreen = false;

private:
    std::mutex myFrameLock;
    std::shared_ptr<myMutex> myOverlayLock;
    std::mutex myTurnLock;
    std::atomic<std::thread::id> myTurnThread{};
};

/// The procedure of the patch's window: paint and mouse messages to the lite
/// window found through the window (moves are reported to nobody: the patch
/// keeps its own position). On a thread without the message turn they are
/// queued for the turn's holder.
std::intptr_t patchWindowProcedure(platform::WindowHandle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam);

/// Marks the update the patch waits for as painted (the lite's frames call it).
void notePatchFramePainted();
/// Whether the calling thread is inside a patch's main-thread handler.
bool runningPatchMainThreadAction();

class qvlOSWindowGL {
public:
    qvlOSWindowGL(std::shared_ptr<qvlViewerInstance> owner, int displayIndex);
    ~qvlOSWindowGL();
    qvlOSWindowGL(const qvlOSWindowGL&) = delete;
    qvlOSWindowGL& operator=(const qvlOSWindowGL&) = delete;

    /// Makes the lite window (full screen or at the rectangle) and, with an
    /// owner, its layer master; `fullScreen` is the calibrator's choice.
    bool create(int left, int top, int width, int height, bool fullScreen);
    /// Ties the patch to the window and builds the overlay; in full-screen
    /// mode the overlay is centred on the display.
    void attachPatch(qvlColorPatchGL& patch);
    bool isCreated() const;
    platform::WindowHandle getHandle() const;
    void showWindow(bool show);
    /// Full-screen mode moves the overlay, otherwise the window.
    void moveTo(int x, int y);
    void requestRedraw();
    void redrawNow();
    /// The view's and the shadow's window-wide alpha.
    void setAlpha(int alpha);
    int alpha() const;
    int getX() const { return myX; }
    int getY() const { return myY; }
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    /// top = y, left = x, bottom = y + height, right = x + width.
    DisplayRect getRect() const;
    void setPosition(int x, int y, bool apply);
    void setSize(int width, int height, bool apply);
    void setUIScale(float scale) { myUIScale = scale; }
    float uiScale() const { return myUIScale; }
    void setBottomProgressType(int type) { myBottomProgressType = type; }
    /// The body colour and a 300 ms blink of the measuring LED.
    void setColor(float red, float green, float blue);
    void setSensorPicture(const std::string& path, float offsetX, float offsetY, float dpi);
    /// Pumps the lite window's pending messages, unless another thread has
    /// the message turn (it handles them then).
    void pumpMessages(unsigned milliseconds);
    /// Unhooks the overlay drawing, the mouse, the calibrator's and the
    /// measuring path's callbacks and the main-thread callback; a frame in
    /// progress finishes first (the paint lock).
    void disableOverdraw();
    /// Stops the overlay's LED waits, disables overdraw, frees the overlay and
    /// releases the lite window and the layer master ("term()"). The patch
    /// waits for its tasks to end before it calls this.
    void close();

    /// Full-screen mouse handling (drags move the overlay) or window mode's
    /// patch drag; each event asks for a repaint.
    void onMouse(int type, int x, int y, int screenX, int screenY);

    bool fullScreen() const { return myFullScreen; }
    int displayIndex() const { return myDisplayIndex; }
    std::shared_ptr<qvlDesktopWindowLite> lite() const
    {
        std::lock_guard hold(myPointersLock);
        return myLite;
    }
    std::shared_ptr<qvlLayerMaster> layerMaster() const
    {
        std::lock_guard hold(myPointersLock);
        return myLayerMaster;
    }
    PatchOverlay& overlay() { return myOverlay; }
    /// The patch it serves (weakly: the patch owns the holder).
    void setPatch(std::weak_ptr<qvlColorPatchGL> patch) { myPatch = std::move(patch); }

private:
    std::shared_ptr<qvlViewerInstance> myOwner;
    // Read by every thread that draws, pumps or changes the patch; create
    // publishes the view only once its window is made, and close lets go of
    // them from any of those.
    mutable std::mutex myPointersLock;
    std::shared_ptr<qvlLayerMaster> myLayerMaster;
    std::shared_ptr<qvlDesktopWindowLite> myLite;
    PatchOverlay myOverlay;
    std::weak_ptr<qvlColorPatchGL> myPatch;
    int myDisplayIndex = 0;
    int myBottomProgressType = 0;
    float myUIScale = 1.0f;
    std::string mySensorPicture;
    float mySensorOffsetX = 0, mySensorOffsetY = 0, mySensorDpi = 72;
    int myX = 0, myY = 0, myWidth = 0, myHeight = 0;
    bool myFullScreen = false;
    myLogger myLog;
};

} // namespace orvane
