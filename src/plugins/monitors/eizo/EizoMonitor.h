#pragma once

// The EIZO monitor plug-in (bundle Name "Eizo_LCD"): finds the EIZO of the
// display through the EM_ layer, puts it into a calibration colour mode,
// reads and sets its brightness and RGB gains, writes the calibration into
// the monitor's own LUTs (one grey LUT or three channel LUTs) while the
// graphics card's table stays linear, downloads an identity 3D LUT where the
// monitor has one, and takes part in a calibration through the SDK
// callbacks. The display-parameter database may tune a model's limits and
// LUT use (DDCParams.h).
//
// One instance serves the process: the create procedure reuses it and the
// callbacks reach it through currentEizoMonitor(). Until a connect succeeds
// its LUT and value operations return 9007.
//
// Threads: the calibrator's threads, one operation at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "devices/vendor/eizo/EizoLibrary.h"
#include "foundation/Logger.h"
#include "plugins/monitors/DDCParams.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

class UUPluginMonitor_Eizo_LCD : public UUPluginMonitor {
public:
    UUPluginMonitor_Eizo_LCD();
    ~UUPluginMonitor_Eizo_LCD() override;

    int init(std::int16_t keepBase) override;
    /// close: forgets the device and the curves, then the monitor close.
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;
    void fillSDKCallbacks(qvlMonitorCallbacks& record) override;
    int mInitFeatures() override;
    /// Connects again, as a probe.
    bool isConnected() override;
    int mConnect() override;
    void initErrorText(std::string* text, std::int16_t* code) override;
    int getInfo() override;
    int mGetLUT(LUTRecord** lut) override;
    int mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                     LUTRecord** monitorLut, std::int16_t mode) override;
    int mSetMonitorLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** monitorLut) override;
    int mSetMonitorLUT(ToneCurve* calibration, LUTRecord** monitorLut) override;
    int getCurrentValues(DisplayControlRecord* record) override;
    int getMonitorValues(DisplayControlRecord* record) override;
    int getCurrentNormValues(float rgb[3], float* brightness, float* contrast) override;
    int setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut) override;
    int mCalibrationStart(std::int16_t flag) override;
    int setBrightnessStart() override;
    int incBrightness(float stepPercent) override;
    int setRGBStart() override;
    int incRGB(float red, float green, float blue, float brightnessFactor) override;
    int currentRGB(float rgb[3]) override;
    int endRGB(float rgb[3], float* brightness, float* contrast) override;
    int useDDC(std::uint8_t flag) override;
    /// setDDCParamsPath: up to 255 characters into ddcParamsPath.
    int setDDCControlPath(const char* path) override;
    int factoryReset(int value) override;

    /// `which` 0: the single LUT from channel 0; 1-3: that channel's LUT;
    /// then EM_Save(0). The set's status.
    virtual int writeMonitorLUT(const LUTRecord* lut, int which);
    /// The defaults, then the database entry of modelName or of "Default".
    virtual void applyDDCParams();
    virtual void applyDDCParamsRecord(const DDCParamsEntry* entry);
    /// The entry's set values as "DDC parameters" into ddcParamsPath: 0
    /// (also for no entry); 1 when the file cannot be written.
    virtual int writeDDCParamsFile(const DDCParamsEntry* entry);
    /// 9002 (traced) for a non-zero argument: the plug-in's own request.
    virtual int hardwareRequest(int argument);

    /// Channel ends from the current gains: current / maximum x 65535.
    void computeChannelEnds();
    /// Word n (232-247) of the control record: the monitor's values.
    std::uint32_t& word(int n) { return control.plugin[n - 232]; }

    struct Level {
        int current = 0, minimum = 0, maximum = 0, maximumCopy = 0, start = 0;
    };
    struct Gain {
        int current = 0, minimum = 0, maximum = 0, start = 0, limit = 0;
    };

    char displayNameText[256] = {};
    char modelName[256] = {};
    EizoHandle device = 0;
    Level brightness;
    int contrastCurrent = 0, contrastMaximum = 0; ///< EIZOs have no contrast control
    Gain gains[3];
    int ddcDelay = -1, ddcDelayBetweenBlocks = -1;
    std::uint32_t backup[8] = {};
    DisplayControlRecord control;
    bool connected = false;
    bool hasLut = false, hasRGBLuts = false;
    bool dontUseLut = false, dontUse3Lut = false, gainsInMonitor = true;
    int lutEntries = kEizoLutEntries;
    int lutMax = 0;
    char ddcParamsPath[256] = {};
    std::unique_ptr<ToneCurve> calibrationCurve;
    std::unique_ptr<ToneCurve> channelCurves[3];
    std::uint8_t usedDDC = 0;
    std::uint8_t probing = 0;
    LUTRecord* savedVideoLUT = nullptr;
    std::uint16_t redEnd = 65535, greenEnd = 65535, blueEnd = 65535;
    int colourModeIndex = -1;
    std::string serial, product; ///< as the monitor reports them

private:
    int connectSequence();
    int chooseColourMode(int input);
    void readBrightness();
    void readGains();
    void downloadIdentity3DLut();
    int makeCurves();
    void readLutFlags();
    int setGainsInMonitor();
};

/// The create procedure of "Eizo_LCD": 7004 without a block; the process's
/// instance (made once, reused with a line in "Debug.log") attached to it.
int createEizoLCD(UUPluginData* data);

/// The process's instance, null until one is made. Tests and the run may
/// replace it; an instance that goes away takes itself out.
UUPluginMonitor_Eizo_LCD* currentEizoMonitor();
void setCurrentEizoMonitor(UUPluginMonitor_Eizo_LCD* monitor);

/// The plug-in's log channel.
const myLogger& eizoMonitorLog();

/// The SDK callbacks of the instance (also installed by fillSDKCallbacks).
void eizoInitCallback(int displayIndex, int value, int targetLuminance, float targetContrast);
void eizoApplyGammaCallback(int useVideoTable, float gamma);
void eizoCalibrationCompletedCallback(LUTRecord* videoLut, int unused);
void eizoChannelEndsCallback(float* red, float* green, float* blue, bool* flag);

} // namespace orvane
