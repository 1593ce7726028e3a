#pragma once

// The monitor SDK callback record: when a display's monitor plug-in is
// chosen, the calibration run presets one (presetMonitorCallbacks), lets the
// plug-in fill it (UUPluginMonitor::fillSDKCallbacks) and hands it to the
// calibrator, which copies it and calls its hooks at fixed points of a
// calibration. A hook of null is skipped. Hooks run on the calibrator's
// threads; each maker's hooks act on that maker's current plug-in.
//
// The fields keep the order of the 128-byte record the makers' plug-ins were
// written against; the function pointers are this build's.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/Devices.h"

namespace orvane {

/// One reading the calibrator passes to the hooks: a level or value and its XYZ.
struct MonitorReading {
    float value = 0;
    float X = 0, Y = 0, Z = 0;
};

/// The calibrator's target and measured-gamut records (the calibration run's types).
struct qvlTargetRecord;
struct qvlGamutRecord;

/// The calibrator's progress function: (its context, current, total).
using MonitorProgressFunction = int (*)(void* context, int current, int total);

/// A plug-in's pair of process-wide progress cells, which the calibrator
/// fills at installation; the makers' plug-ins report table writes through it.
struct MonitorProgressCell {
    MonitorProgressFunction function = nullptr;
    void* context = nullptr;

    /// progress(current, total) when the calibrator gave a function.
    void report(int current, int total) const
    {
        if (function) function(context, current, total);
    }
};

using NativeCompletedHook = void (*)(const std::vector<MonitorReading>& greyRamp, float targetGamma);
using PrimariesHook = void (*)(const MonitorReading& red, const MonitorReading& green, const MonitorReading& blue,
                               const MonitorReading& white, int unused);
using GamutCompletedHook = void (*)(const MonitorReading& red, const MonitorReading& green,
                                    const MonitorReading& blue, const MonitorReading& white,
                                    const char* profilePath);
using CallbackDelayHook = void (*)(int delay);
using InitHook = void (*)(int displayID, int displayNumber, int targetLuminance, float targetContrast);
using CalibrationCompletedHook = void (*)(LUTRecord* calibratedVideoLut, int unused);
using CheckHook = int (*)();
using ApplyGammaHook = void (*)(int useVideoTable, float targetGamma);
using DisplayNameHook = std::string (*)();
using TargetGamutHook = bool (*)(qvlTargetRecord* target, qvlGamutRecord* gamut);
using ContrastFactorHook = float (*)();
using LutInfoValidHook = bool (*)();
using ChannelEndsHook = void (*)(float* red, float* green, float* blue, bool* flag);
using DisplaySelectionHook = void (*)(const char* displayName, int displayNumber);
using CancelHook = void (*)();
using ReadBrightnessHook = int (*)();
using SetBrightnessHook = void (*)(int brightness);
using MakerNameHook = std::string (*)();
using ConnectHook = int (*)(const char* displayName, int displayNumber);
using DisplaySwapHook = void (*)(const char* name1, int number1, const char* name2, int number2);
using PresetModeNameHook = std::string (*)();
using SetCalibrationModeHook = bool (*)(int mode, double a, double b, double c);

struct qvlMonitorCallbacks {
    std::uint8_t flags[4] = {};
    std::int32_t word4 = 0;
    std::int32_t word8 = 0;
    /// Where the calibrator writes its progress function and context; null
    /// when the plug-in reports no progress (see useProgressCell).
    MonitorProgressFunction* progressFunctionCell = nullptr;
    void** progressContextCell = nullptr;
    NativeCompletedHook nativeCompleted = nullptr;       ///< after a native measurement
    PrimariesHook primaries = nullptr;                   ///< after a primaries measurement without error
    GamutCompletedHook gamutCompleted = nullptr;         ///< after a gamut measurement
    CallbackDelayHook callbackDelay = nullptr;
    InitHook init = nullptr;                             ///< before "SETUP CALIBRATION"
    CalibrationCompletedHook calibrationCompleted = nullptr; ///< before the profile is built
    CheckHook check = nullptr;
    ApplyGammaHook applyGamma = nullptr;                 ///< at the end of an extended calibration
    DisplayNameHook displayName = nullptr;
    TargetGamutHook targetGamut = nullptr;
    ContrastFactorHook contrastFactor = nullptr;
    LutInfoValidHook lutInfoValid = nullptr;
    /// Two further cells the calibrator fills at installation.
    void* furtherCell1 = nullptr;
    void* furtherCell2 = nullptr;
    ChannelEndsHook channelEnds = nullptr;
    DisplaySelectionHook displaySelection = nullptr;
    CancelHook cancel = nullptr;                         ///< when the measurement task goes
    std::uint8_t flag88 = 0;
    ReadBrightnessHook readBrightness = nullptr;
    SetBrightnessHook setBrightness = nullptr;
    MakerNameHook makerName = nullptr;
    ConnectHook connect = nullptr;
    DisplaySwapHook displaySwap = nullptr;
    PresetModeNameHook presetModeName = nullptr;
    SetCalibrationModeHook setCalibrationMode = nullptr;
    std::int32_t value120 = 0;
    float value124 = 0.0f;

    /// Points the two progress cells of the record at a plug-in's pair.
    void useProgressCell(MonitorProgressCell& cell)
    {
        progressFunctionCell = &cell.function;
        progressContextCell = &cell.context;
    }
    /// The four flag bytes as the 32-bit word some plug-ins set (first byte lowest).
    void setFlagWord(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i) flags[i] = std::uint8_t(word >> (8 * i));
    }
};

/// The record as the calibration run prepares it before the plug-in fills
/// it: flag bytes 0, 0, 1, 1; 10 at 120; 0.5 at 124; everything else none.
qvlMonitorCallbacks presetMonitorCallbacks();

} // namespace orvane
