#pragma once

// The viewing-booth exports: the page (through the dispatcher), the desktop
// viewer (through the command handler, on the booth's own thread) and the
// program's end choose the booth model and switch its light. Thin and
// synchronous: each writes a short trace to the debugger output and drives
// the current booth. They neither read nor write the booth choice files.
// The booth's self-calibration is the one that runs on: it starts here and
// ends on a thread of its own, and any other export that drives the booth
// ends it first.
//
// Threads: any. An export that drives the booth holds it (holdViewBooth)
// for its whole change, so two callers' changes never mix; the model choice
// may wait for a change under way. isSelectedViewboothSameAs reads the
// booth's status copy and never waits. viewboothSelectedCallback hands the
// answer to the viewer's UI thread.

#include <string>
#include <vector>

#include "foundation/Export.h"

namespace orvane {

/// The level that on, hard-copy and UV switching restore when the booth has
/// no target of its own.
inline constexpr float kBoothDefaultLevel = 160.0f;
/// The level the environmental offset re-applies in that case.
inline constexpr float kBoothOffsetLevel = 637.0f;

} // namespace orvane

ORVANE_EXPORTS_BEGIN
/// The booth factory's answer; see createViewBoothForModel.
ORVANE_EXPORT bool selectViewBoothModel(const char* model, bool initialize);
/// With a booth: its model name is exactly `name`; without: `name` is "None".
ORVANE_EXPORT bool isSelectedViewboothSameAs(const char* name);
ORVANE_EXPORT void turnViewBoothOn();
ORVANE_EXPORT void turnViewBoothOff();
/// Nothing without a calibrator.
ORVANE_EXPORT void setViewBoothLuminance(int level);
/// Nothing without a calibrator.
ORVANE_EXPORT void setViewBoothCurrentCode(int code);
ORVANE_EXPORT void setViewBoothEnvironmentalOffset(int offset);
ORVANE_EXPORT void selectViewBoothIlluminant(const char* name);
ORVANE_EXPORT void selectViewBoothHardcopyMode(bool on);
ORVANE_EXPORT void enableViewBoothUVMode(bool on);
/// The calibrator's booth illuminants and "P3"; empty without a calibrator.
ORVANE_EXPORT std::vector<std::string> illuminants();
/// Hands a booth selection's result to the current viewer.
ORVANE_EXPORT void viewboothSelectedCallback(bool result);
/// Starts the current booth's self-calibration to `luminance` (cd/m2) and
/// `kelvin`, measured with the calibrator's chosen instrument, on a thread
/// of its own; false when it cannot start (another runs, a display run uses
/// the instrument, no instrument is chosen, no booth that calibrates
/// itself, targets out of range). Either way the page hears the end through
/// its viewBoothCalibrated(code, message): 0 calibrated and stored, -1
/// failed or refused, -99 out of the booth's reach, 99 too many tries.
ORVANE_EXPORT bool calibrateViewBoothToLuminance(float luminance, int kelvin);
/// Exported for hosts; they do nothing.
ORVANE_EXPORT void setViewBoothLED(bool on);
ORVANE_EXPORT void setViewboothCalibrationMode(bool on);
ORVANE_EXPORTS_END
