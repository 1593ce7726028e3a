#pragma once

// The measurement patch as the calibration task and the set-up drive it: a
// window on the display being measured that shows the colour the engine
// measures, the run's texts and a continue button. The patch window itself
// (GL, overlay) is made by an installable factory; without one no patch can
// be made and a set-up fails.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "colour/DisplayList.h"

namespace orvane {

class qvlColorPatch {
public:
    virtual ~qvlColorPatch() = default;

    /// Handles the window's events for `milliseconds` (by the engine's
    /// clock), then returns: the task's waits pass here.
    virtual void pump(int milliseconds) = 0;
    /// Handles the window's pending events (paints too) for `milliseconds`
    /// at most and returns as soon as none is left: a wait elsewhere keeps
    /// the window live without waiting here.
    virtual void pumpPending(int milliseconds) { pump(milliseconds); }
    virtual void show(bool visible) = 0;
    virtual bool isVisible() const = 0;
    /// Whether a native window stands behind it.
    virtual bool hasWindow() const = 0;
    /// 1 shown for a second process, 2 shown, 3 hidden.
    virtual void setDisplayState(int state) = 0;
    virtual void resetLayout() = 0;
    /// Resets only the measurement state (a process that keeps the patch).
    virtual void keep() = 0;
    virtual void setSensorUI(bool on) = 0;
    virtual void setSensorImage(const std::string& path, std::array<float, 2> hotSpot, float density) = 0;
    virtual void hideSensorImage() = 0;
    virtual void setUIScale(float scale) = 0;
    /// True once the run goes on after continue; cleared for a new process.
    virtual void setContinueState(bool running) = 0;
    virtual void setColour(float red, float green, float blue) = 0;
    virtual void setTexts(const std::string& info, const std::string& second) = 0;
    virtual void redraw() = 0;
    /// Waits until the last change is on the screen.
    virtual void synchronizeUpdate() = 0;
    virtual void place(const DisplayRect& clip, const DisplayRect& position, bool atTop) = 0;
    virtual DisplayRect clipRect() const = 0;
    virtual DisplayRect positionRect() const = 0;
    /// The display-list index of the display the patch is on.
    virtual int displayIndex() const = 0;
    /// Closes the window for good.
    virtual void close() = 0;
    /// The two display flags the calibrator's patch-UI switches give a patch that exists.
    virtual void setDisplayFlags(bool, bool) {}
};

class QVLCalibratorPrivate;

/// Where the calibrator reports the run to the patch window: installed by
/// the patch while it shows, cleared when it goes.
struct qvlPatchReports {
    void* context = nullptr;
    /// (context, run active, done, total) while the display's LUT is written.
    void (*lutProgress)(void* context, bool active, int done, int total) = nullptr;
    /// (context, run active, info, details, done, total) after each step.
    void (*status)(void* context, bool active, const std::string& info, const std::string& details, int done,
                   int total) = nullptr;
};

/// What a new patch is made for.
struct ColorPatchRequest {
    bool sensorUI = false;
    int displayIndex = 0;
    /// The calibrator that asks (not owned; it outlives its patch).
    QVLCalibratorPrivate* calibrator = nullptr;
};
/// Shared: the patch's short-lived task threads hold it weakly, so one that
/// outlives the calibrator's reference finds nothing instead of freed memory.
using ColorPatchFactory = std::function<std::shared_ptr<qvlColorPatch>(const ColorPatchRequest& request)>;
/// The patch window's maker (the desktop viewer's); none makes no patch.
void setColorPatchFactory(ColorPatchFactory factory);
std::shared_ptr<qvlColorPatch> makeColorPatch(const ColorPatchRequest& request);

} // namespace orvane
