#pragma once

// Displays without a maker plug-in are calibrated through the graphics
// card's video LUT alone: the generic LCD plug-in (bundles "Generic_LCD",
// "Native", "LCD_Brightness", "LCD_BrightnessGains") and the Apple plug-in
// ("Apple_LCD", "Apple_XDR"). They compute the video LUT from the engine's
// curves and never talk to the monitor; the Apple one never connects.

#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

/// The common part of both families, which differ only in connecting.
template <bool NeverConnects>
class VideoLutMonitor_Common : public UUPluginMonitor {
public:
    VideoLutMonitor_Common();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
    /// Features 0 ("LCD") and 9 ("3VideoLUTs").
    int mInitFeatures() override;
    /// The generic one is always connected; the Apple one when mConnect
    /// succeeds, which it never does.
    bool isConnected() override;
    int mConnect() override;
    void initErrorText(std::string* text, std::int16_t* code) override;
    int getInfo() override;
    int mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                     LUTRecord** monitorLut, std::int16_t mode) override;
    int getBrightness(float* brightness) override;
    /// 9002 for a non-zero argument: the families drive no hardware.
    virtual int hardwareRequest(int argument);

    /// Set while isConnected probes (the Apple one).
    std::uint8_t probing = 0;
    std::int32_t privateWords[4] = {};
};

using UUPluginMonitor_GenericLCD_Common = VideoLutMonitor_Common<false>;
using UUPluginMonitor_AppleLCD_Common = VideoLutMonitor_Common<true>;
extern template class VideoLutMonitor_Common<false>;
extern template class VideoLutMonitor_Common<true>;

class UUPluginMonitor_GenericLCD : public UUPluginMonitor_GenericLCD_Common {
public:
    UUPluginMonitor_GenericLCD();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

class UUPluginMonitor_AppleLCD : public UUPluginMonitor_AppleLCD_Common {
public:
    UUPluginMonitor_AppleLCD();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

/// Create procedures of the two families.
int createGenericLCD(UUPluginData* data);
int createAppleLCD(UUPluginData* data);

/// The video LUT the generic plug-ins load: for each channel c and entry i,
/// the calibration curve at the channel curve's value i (0 when negative),
/// x 257, rounded and clamped to 0-65535. 9003-9006 for a missing curve (the
/// slot unchanged); 7003 with the slot null when memory runs out; otherwise
/// the slot holds a new 3 x 256 16-bit record (the old one freed).
int calcCalibratedVideoLut(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut);

} // namespace orvane
