#pragma once

// The measurement patch the calibrator shows on the display it measures:
// a qvlOSWindowGL window (PatchWindow.h) with the patch colour and the run's
// overlay, full screen (the default) or floating. One patch is current at a
// time (currentColorPatch). Work that must not block the calibration thread
// (LED blinks, progress) runs on short-lived patch task threads.
//
// Ownership: patches are made shared (qvlColorPatchGL::create); the
// calibrator holds one. The current patch and every task hold it weakly: a
// task locks it when it starts, so a patch that went meanwhile is simply not
// there. A patch is closed by its owner, on the owner's thread: the
// calibrator (closeColorPatch, on its run's thread or on the main loop as it
// goes), the main loop (the patch's main-thread action, the window test's
// release), or whichever of those threads lets the last hold go. A patch
// task never closes one: when its hold of a patch still open goes last, the
// patch is handed to the main loop, which closes it (runOnMainThread; one no
// main loop takes, before it runs or after it has ended, is closed by the
// program's end, endPatchTasks). A closing patch stops its tasks' waits,
// waits until each task has ended before its window goes, and joins their
// threads. The task threads are joined by a close, the next task's start or
// the program's end, never detached, and each counts itself in the thread
// census ("patch task") while it runs.
//
// Threads: the calibration thread creates, shows, colours and pumps the
// patch; patch tasks change the overlay; the main thread runs the pending
// action when the layer master delivers its redraw request. The window's
// pointer is guarded by the patch's own lock; drawing and overlay changes by
// the overlay's paint lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "calibration/run/ColorPatch.h"
#include "foundation/Logger.h"
#include "foundation/ProcessEnds.h"

namespace orvane {

class qvlOSWindowGL;
class qvlViewerInstance;
class QVLCalibratorPrivate;

/// Codes of the main-thread actions a patch can leave for the main thread.
enum class PatchAction : int {
    none = 0,
    show = 1,
    showWithSensorPicture = 2,
    hide = 3,
    hideSensorPicture = 4,
    hideAndDelete = 5,
    hideAndClose = 6,
};

class qvlColorPatchGL final : public qvlColorPatch, public std::enable_shared_from_this<qvlColorPatchGL> {
public:
    /// A patch for the owner's display; it becomes the current patch and
    /// clears the patch-closing flag. `calibrator` may be null (a test
    /// window): then nothing of a run is hooked.
    static std::shared_ptr<qvlColorPatchGL> create(std::shared_ptr<qvlViewerInstance> owner, bool uiEnabled,
                                                   int displayIndex, QVLCalibratorPrivate* calibrator);
    ~qvlColorPatchGL() override;
    qvlColorPatchGL(const qvlColorPatchGL&) = delete;
    qvlColorPatchGL& operator=(const qvlColorPatchGL&) = delete;

    // -- the calibrator's interface ------------------------------------------
    void pump(int milliseconds) override { processMessages(milliseconds); }
    void pumpPending(int milliseconds) override;
    void show(bool visible) override { setVisible(visible); }
    bool isVisible() const override { return myVisible; }
    bool hasWindow() const override;
    void setDisplayState(int state) override { myDisplayState = state; }
    void resetLayout() override { applyPosition(); }
    void keep() override;
    void setSensorUI(bool on) override { myUIEnabled = on; }
    void setSensorImage(const std::string& path, std::array<float, 2> hotSpot, float density) override;
    /// Dismisses the sensor picture until the patch is set up again.
    void hideSensorImage() override;
    void setUIScale(float scale) override;
    void setContinueState(bool running) override { setContinued(running); }
    void setColour(float red, float green, float blue) override { setColor(red, green, blue); }
    void setTexts(const std::string& info, const std::string& second) override;
    void redraw() override { repaint(); }
    /// Waits until a frame was painted after the request; 300 ms at most.
    void synchronizeUpdate() override;
    /// showPatch with the position as the window's rectangle and the clip
    /// as the patch's rect; a patch at the top has its progress below.
    void place(const DisplayRect& clip, const DisplayRect& position, bool atTop) override;
    DisplayRect clipRect() const override;
    DisplayRect positionRect() const override;
    int displayIndex() const override { return getDisplayIndex(); }
    void close() override;
    void setDisplayFlags(bool first, bool second) override
    {
        myDisplayFlags[0] = first;
        myDisplayFlags[1] = second;
    }
    std::array<bool, 2> displayFlags() const { return {myDisplayFlags[0], myDisplayFlags[1]}; }

    // -- the patch ---------------------------------------------------------------
    /// Creates the window or reuses and moves it; false when it cannot be made.
    bool showPatch(const DisplayRect& window, const DisplayRect& rect, int bottomProgressType);
    /// Pumps the window's messages for that long (by the engine's clock).
    void processMessages(int milliseconds);
    void setVisible(bool visible);
    /// Moves the window to its stored position; nothing once the user continued.
    void applyPosition();
    void setName(const std::string& name) { myName = name; }
    void setColor(float red, float green, float blue);
    /// immediate: alpha 255 at once; else a one-second fade to 0 (50 ms steps).
    void fade(bool immediate, bool fadeSensorPicture, bool hideAfter);
    void setAlpha(int alpha, bool apply);
    int getAlpha() const;
    void setSensorPicture(const std::string& path, float offsetX, float offsetY, float dpi);
    void showSensorPicture(bool show);
    /// The layer master's redraw request (the main thread then repaints).
    void repaint();
    void repaintNow();
    void setContinued(bool on) { myContinued = on; }
    bool continued() const { return myContinued; }
    bool measureRequested() const { return myMeasureRequest; }
    void clearMeasureRequest();
    void requestMeasure() { myMeasureRequest = true; }
    bool isDimmed() const { return myDimmed; }
    /// Pressing continue: undims and runs the overlay's "continue".
    void onContinue();
    void undim();
    void toggleDim();
    void moveTo(int x, int y);
    void setSize(int width, int height);
    void beginDrag(int x, int y);
    void dragTo(int x, int y);
    void endDrag() { myDragging = false; }
    bool isDragging() const { return myDragging; }
    /// The display under the window's centre; 0 when none.
    int getDisplayIndex() const;
    void setDisplayIndex(int index) { myDisplayIndex = index; }
    bool isUIEnabled() const { return myUIEnabled; }
    void setUIEnabled(bool on) { myUIEnabled = on; }
    myLogger& getLogger() { return myLog; }

    /// Leaves an action for the main thread (with a redraw request).
    void postMainThreadAction(PatchAction action);
    /// The layer master's main-thread callback: the pending action, or a repaint.
    void onMainThread();

    std::shared_ptr<qvlOSWindowGL> window() const;
    QVLCalibratorPrivate* calibrator() const { return myCalibrator; }
    const std::string& sensorPicture() const { return mySensorPicture; }
    std::array<float, 3> sensorPictureValues() const { return {mySensorOffsetX, mySensorOffsetY, mySensorDpi}; }

private:
    qvlColorPatchGL(std::shared_ptr<qvlViewerInstance> owner, bool uiEnabled, int displayIndex,
                    QVLCalibratorPrivate* calibrator);
    /// Installs the main-thread, calibrator and measuring-path callbacks.
    void hookRun();
    void unhookRun();

    std::shared_ptr<qvlViewerInstance> myOwner;
    QVLCalibratorPrivate* myCalibrator = nullptr;
    mutable std::mutex myWindowLock;
    std::shared_ptr<qvlOSWindowGL> myWindow;
    DisplayRect myRect;
    int myDragStartX = 0, myDragStartY = 0, myDragWindowX = 0, myDragWindowY = 0;
    std::atomic<bool> myDragging{false};
    std::atomic<bool> myMeasureRequest{false};
    std::atomic<bool> myDimmed{true};
    std::atomic<bool> myVisible{false};
    std::atomic<bool> myUIEnabled{false};
    std::atomic<bool> myContinued{false};
    std::atomic<bool> mySensorPictureDismissed{false};
    std::atomic<int> myPendingAction{0};
    std::atomic<int> myDisplayIndex{0};
    int myDisplayState = 0;
    std::atomic<bool> myDisplayFlags[2] = {false, false};
    std::string myName;
    std::string mySensorPicture;
    float mySensorOffsetX = 0, mySensorOffsetY = 0, mySensorDpi = 72;
    myLogger myLog;
};

/// The current patch, or null.
std::shared_ptr<qvlColorPatchGL> currentColorPatch();
/// Has the calibrator make its patch on the current display (logging first
/// when one exists already, which it destroys).
bool createColorPatch(QVLCalibratorPrivate& calibrator);
/// Posts task 1 (the patch's end is the calibrator's).
void destroyColorPatchAsync();
void lockPatch();
void unlockPatch();
void processCurrentPatchMessages();
void repaintCurrentPatch();
/// Whether the patch covers its display (the calibrator's slot 114); true without a calibrator.
bool usesFullScreenPatch(QVLCalibratorPrivate* calibrator);

/// Runs one patch task (code, integer, float, text) for the current patch on
/// a new thread, which that patch waits for as it closes; false, starting
/// nothing, while the patch-closing flag is set. Without a current patch
/// nothing starts ("patch is NULL!").
///  1 none; 7 and 9 measuring-LED blink (off on opaque black); 8 white LED;
///  10 wait, then the LEDs off; 11 LUT progress; 12 measurement progress.
bool startPatchTask(int code, int value, float fraction, const std::string& text);
/// Patch task threads started since the program began, and those running now.
int patchTasksStarted();
int patchTasksRunning();
/// The program's end for the patch tasks: closes the patches they handed
/// over that no main loop closed, and joins every task thread that ends by
/// the deadline; one still running is left listed (the census names it).
/// The main loop's thread, once the calibrator has gone.
void endPatchTasks(EndDeadline deadline);

/// Installs qvlColorPatchGL as the calibrator's patch maker.
void installColorPatchGL();
/// The calibrator's test window: a white patch in 200, 200, 600, 600,
/// shown, its messages run for 100 ms. It stays until the next call or
/// releaseWindowTest.
void createWindowTest(QVLCalibratorPrivate& calibrator);
void releaseWindowTest();

} // namespace orvane
