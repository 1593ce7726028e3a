#pragma once

// The measurement patch's overlay: the patch body, the progress bar and its
// status text, the optional LUT progress bar, CANCEL and CONTINUE/PAUSE, the
// measuring LEDs, the sensor alert, the sensor picture and the USB error box.
// Each is a free "rect" object of the layer master's UI-objects layer, built
// from markup; button presses come back as "cancel", "continue" and "pause"
// through the master's action callback (onAction) and reach the run through
// PatchOverlayRun.
//
// Ownership: the patch window owns one overlay. The overlay sees the layer
// master weakly and keeps the elements it created until the next build or
// release. It owns its paint lock for its whole life; the window's frames
// share it (paintLock()), so a frame never draws the elements while they
// change, and a window that outlives the overlay still holds a live lock.
//
// Threads: every method may be called from any thread (patch task threads,
// the calibration thread, the window's pumping thread, the main thread).
// Every walk and rebuild of the element list and every change of an element
// takes the paint lock; the wiring (run, repaint, sleep, position) is copied
// under a short state lock. Repaints and sleeps run outside both locks. A
// closing patch calls stopTasks: LED waits end at once and later ones return.

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "colour/DisplayList.h"

namespace orvane {

class myMutex;
class qvlLayerMaster;
class qvlUIObject;
class qvlUIObjectRect;
class qvlUIObjectsLayer;

/// What the overlay's buttons and checks ask of the calibration run.
class PatchOverlayRun {
public:
    virtual ~PatchOverlayRun() = default;
    /// The calibrator's busy flag: actions are ignored while it is set.
    virtual bool busy() = 0;
    /// CANCEL: the status becomes "cancelled", the cancel hook runs and the
    /// task is asked to exit.
    virtual void cancel() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    /// Whether the sensor sits in measurement mode (continue is refused otherwise).
    virtual bool sensorInMeasurementMode() = 0;
    /// The host's display-USB check; true when the host gave none.
    virtual bool displayUsbConnected() = 0;
};

/// What the overlay is built from (the patch window fills it before a build).
struct PatchOverlayParams {
    int width = 0;  ///< patch, pixels
    int height = 0;
    float uiScale = 1;
    int bottomProgressType = 0;
    int displayIndex = 0;
    bool fullScreen = false;
    /// The calibrator's LUT-progress option: adds "lutProgress".
    bool lutProgress = false;
    /// The patch's overlay controls are on (showSensorPicture hides otherwise).
    bool uiEnabled = true;
    std::string sensorPicturePath;
    float sensorOffsetX = 0;
    float sensorOffsetY = 0;
    float displayDpi = 72;
};

class PatchOverlay {
public:
    /// Repaints the patch (the window's redraw request).
    using RepaintFunction = std::function<void()>;
    /// Sleeps the caller (real time by default; tests pass their own).
    using SleepFunction = std::function<void(int milliseconds)>;

    PatchOverlay();
    ~PatchOverlay();
    PatchOverlay(const PatchOverlay&) = delete;
    PatchOverlay& operator=(const PatchOverlay&) = delete;

    // -- wiring ---------------------------------------------------------------
    /// The master whose UI-objects layer the elements go on; the cached
    /// layer is dropped and fetched again (created on first use) by the next build.
    void setLayerMaster(const std::shared_ptr<qvlLayerMaster>& master);
    /// The lock every change and walk of the elements takes; the window's
    /// frames take it while they draw the overlay. Never null.
    const std::shared_ptr<myMutex>& paintLock() const { return myPaintLock; }
    void setRun(std::shared_ptr<PatchOverlayRun> run);
    void setRepaint(RepaintFunction repaint);
    void setSleep(SleepFunction sleep);
    void setParams(const PatchOverlayParams& params);
    PatchOverlayParams params() const;
    /// Ends the LED waits in progress and makes later ones return at once: a
    /// closing patch calls it before it waits for its tasks, the window's close too.
    void stopTasks();
    bool tasksStopped() const;

    // -- operations -------------------------------------------------------------
    /// Frees the old elements and builds all of them again; false when there
    /// is no master or layer (nothing is built then).
    bool buildOverlay();
    /// Frees the elements ("freeing <id>" each), under the paint lock.
    void release();
    /// 0 off, 1 measuring, 2 white, 3 as 1. With a state and a time the
    /// patch repaints, the caller sleeps that time and the LEDs go off again.
    void setLED(int state, int milliseconds);
    /// The measuring blink of the patch tasks: the LEDs stay off on opaque black.
    void blinkMeasuringLED(int milliseconds);
    void setMeasureProgress(int value, int total);
    /// Unless `keepClickContinue` and the text shows "Click Continue" now.
    void setProgressText(const std::string& text, bool keepClickContinue);
    void setLutProgress(int value, int total);
    /// The body colour (0-255, alpha 255).
    void setColor(float red, float green, float blue);
    std::array<float, 4> color() const;
    /// Shown only while the patch's controls are on.
    void showSensorPicture(bool show);
    void setSensorPictureShown(bool show);
    void setUSBError(bool on);
    /// Moves every element (full-screen dragging and centring); desktop
    /// coordinates, made relative to the display in full-screen mode.
    void moveOverlay(float x, float y);
    /// Full-screen dragging: the press's offset from the overlay position.
    void beginDrag(float x, float y);
    void endDrag();
    bool dragging() const;
    std::array<float, 2> position() const;
    /// The patch's display (y downwards) as the last build read it:
    /// full-screen moves are relative to its origin.
    DisplayRect screenRect() const;
    /// The master's action callback's body: "cancel", "pause", "continue".
    void onAction(const std::string& action);
    /// Makes onAction the master's action callback. Its owner is a token the
    /// overlay holds, so actions queued after the overlay has gone reach nobody.
    void installActionCallback();

    // -- reading back --------------------------------------------------------------
    std::shared_ptr<qvlUIObjectRect> findOverlayElement(const std::string& id) const;
    /// The created elements' ids in creation order.
    std::vector<std::string> elementIds() const;
    /// The markup of the element with that id as last built ("" when none).
    std::string elementMarkup(const std::string& id) const;
    /// The sensor picture's displayed rectangle (x, y, w, h in patch pixels),
    /// zero size when there is none.
    std::array<float, 4> sensorPictureRect() const;

private:
    struct Element {
        std::string id;
        std::string markup;
        std::shared_ptr<qvlUIObjectRect> object;
    };
    class PaintLock;

    // The paint lock is held by the caller of these.
    std::shared_ptr<qvlUIObjectsLayer> layer();
    void freeElements();
    std::shared_ptr<qvlUIObjectRect> element(const std::string& id) const;
    void setVisible(const std::string& id, bool visible);
    void setLabel(const std::string& id, const std::string& text);

    std::shared_ptr<PatchOverlayRun> run() const;
    void repaint() const;
    void sleep(int milliseconds);

    const std::shared_ptr<myMutex> myPaintLock;
    // Under the paint lock.
    PatchOverlayParams myParams;
    std::weak_ptr<qvlLayerMaster> myMaster;
    std::weak_ptr<qvlUIObjectsLayer> myLayer;
    std::vector<Element> myElements;
    // Under the state lock.
    std::shared_ptr<PatchOverlayRun> myRun;
    RepaintFunction myRepaint;
    SleepFunction mySleep;
    bool myTasksStopped = false;
    std::condition_variable myTasksStoppedSignal;
    std::array<float, 4> myColor{255, 255, 255, 255};
    float myX = 0, myY = 0;
    float myDragOffsetX = 0, myDragOffsetY = 0;
    bool myDragging = false;
    std::array<float, 4> mySensorRect{0, 0, 0, 0};
    DisplayRect myScreenRect;
    mutable std::mutex myStateLock;
    // Not locked: set by the constructor and the destructor only.
    std::shared_ptr<PatchOverlay*> myActionOwner;
    myLogger myLog;
};

/// The sensor picture's TIFF size, read with libtiff's messages discarded;
/// false for a file that is missing, truncated or no TIFF.
bool readSensorPictureSize(const std::string& path, int& width, int& height);

} // namespace orvane
