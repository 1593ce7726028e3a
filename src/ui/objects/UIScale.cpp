/*
 * Keeps one UI scale for the whole process and converts lengths between logical and device pixels
 * with it. Setting the mode or the display looks up the DPI, derives the factor and stores both;
 * the conversion functions read the factor afresh on each call. The values are separate atomics,
 * so a reader on another thread can briefly see a new display id beside the old scale.
 */
#include "ui/objects/UIScale.h"

#include <atomic>

#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "shell/BrowserApp.h"

namespace orvane::ui {

namespace {

std::atomic<float> theScale{1.0f};
std::atomic<float> theDPI{72.0f};
std::atomic<bool> theHighDPI{false};
std::atomic<int> theDisplayIndex{0};
std::atomic<int> theDisplayID{0};

const myLogger& scaleLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"uiScaler", {}, true, {}, 0});
    return *log;
}

} // namespace

// The shell's start-up switches high-DPI mode through these hooks.
void installUiScaleHooks() { setUiScaleHooks({[](bool on) { setHighDPIMode(on); }, [] { return uiScale(); }}); }

float uiScale() { return theScale.load(); }
float screenDPI() { return theDPI.load(); }
bool highDPIMode() { return theHighDPI.load(); }
int scaleDisplayIndex() { return theDisplayIndex.load(); }
int scaleDisplayID() { return theDisplayID.load(); }

void setHighDPIMode(bool on)
{
    // Must precede setUIScaleForDisplay, which reads the flag to choose the scale.
    theHighDPI = on;
    theDisplayIndex = 0;
    theDisplayID = getDisplayIDFromIndex(0);
    setUIScaleForDisplay(theDisplayID);
}

void setUIScaleForDisplay(int displayID)
{
    theDisplayID = displayID;
    theDisplayIndex = getDisplayIndexFromID(displayID);
    const float dpi = getScreenDPI(theDisplayIndex);
    theDPI = dpi;
    if (theHighDPI) {
        // A display at 150 DPI gives 1.5.
        theScale = dpi / 100.0f;
        scaleLog().print("(HIGHDPI) dpi = %f scale set to %f\n", double(dpi), double(theScale.load()));
    } else {
        theScale = 1.0f;
        scaleLog().print("scale set to 1\n");
    }
}

// Adding 0.49 rounds to nearest, with an exact half going down: 10 at 1.25 is 12.5, plus 0.49 is
// 12.99, giving 12. Back again, 12 / 1.25 + 0.49 is 10.09, giving 10.
int scaleIntBy(int n, float scale) { return truncToInt(double(float(n) * scale + 0.49f)); }
int unscaleIntBy(int n, float scale) { return truncToInt(double(float(n) / scale + 0.49f)); }
int uiScaleInt(int n) { return scaleIntBy(n, uiScale()); }
int uiUnscaleInt(int n) { return unscaleIntBy(n, uiScale()); }
float uiScaleFloat(float x) { return x * uiScale(); }
double uiScaleFloat(double x) { return x * double(uiScale()); }
float uiUnscaleFloat(float x) { return x / uiScale(); }
double uiUnscaleFloat(double x) { return x / double(uiScale()); }

qvlRect uiScaleRect(const qvlRect& r)
{
    // The order is top, left, bottom, right.
    return {uiScaleFloat(r.top), uiScaleFloat(r.left), uiScaleFloat(r.bottom), uiScaleFloat(r.right)};
}

qvlRect uiUnscaleRect(const qvlRect& r)
{
    return {uiUnscaleFloat(r.top), uiUnscaleFloat(r.left), uiUnscaleFloat(r.bottom), uiUnscaleFloat(r.right)};
}

} // namespace orvane::ui
