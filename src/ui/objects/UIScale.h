#pragma once

// The process-wide UI scale: markup lengths are logical pixels, and this
// factor turns them into device pixels. In high-DPI mode it is the DPI of the
// display the viewer shows on divided by 100; otherwise 1.
//
// Set on the main thread (program start, viewer start, moving a view to
// another display); read from any thread without a lock.
//
// These are the toolkit's own; the shell's functions of the same names in
// namespace orvane forward to them through its UI scale hooks.

#include "shell/ViewportRect.h"

namespace orvane::ui {

/// Puts these functions behind the shell's UI scale hooks (the ui area's
/// start-up does).
void installUiScaleHooks();

float uiScale();
/// The DPI the scale was taken from (72 until a display was asked).
float screenDPI();
bool highDPIMode();
int scaleDisplayIndex();
int scaleDisplayID();

/// Switches high-DPI mode and takes the scale from display 0.
void setHighDPIMode(bool on);
/// Takes the scale from the display with that id: DPI / 100 in high-DPI
/// mode, 1 otherwise; logged on "uiScaler".
void setUIScaleForDisplay(int displayID);

/// int(n * scale + 0.49) and int(n / scale + 0.49); saturating.
int uiScaleInt(int n);
int uiUnscaleInt(int n);
/// The same for a given scale (a viewer laid out at another display's scale).
int scaleIntBy(int n, float scale);
int unscaleIntBy(int n, float scale);
float uiScaleFloat(float x);
double uiScaleFloat(double x);
float uiUnscaleFloat(float x);
double uiUnscaleFloat(double x);
qvlRect uiScaleRect(const qvlRect& rect);
qvlRect uiUnscaleRect(const qvlRect& rect);

} // namespace orvane::ui
