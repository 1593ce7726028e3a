#pragma once

// The monitor plug-in interface: how the calibration engine and the
// calibration run drive a display (connect, features, the graphics card's
// video LUT, monitor LUTs, brightness, contrast, gains, control settings,
// reset). Every monitor plug-in derives from it; the class is also the
// proxy of every monitor bundle and, on its own, writes a linear video LUT.
//
// The numbered messages 101-130 reach the same operations through
// monitorPluginMainProc, with their arguments in the parameter block.
//
// Threads: the calibrator's thread (and the engine's measuring steps on it).

#include <cstdint>
#include <string>

#include "plugins/framework/UUPlugin.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "plugins/monitors/MonitorParams.h"

namespace orvane {

class UUPluginMonitor : public UUPlugin {
public:
    UUPluginMonitor();
    ~UUPluginMonitor() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    /// Monitor codes 9000-9010 are traced and returned, 0 and 7006 returned,
    /// every other code dropped (0).
    int reportError(int code) override;
    /// The hook that fills the SDK callback record.
    void fillInterface(void* record) final;
    int errorName(int code, std::string& text) override;
    int mInitFeatures() override;
    int adoptParams() override;
    UUPlugin_Common* create() override;
    int messageName(int code, std::string& text) override;

    /// Fills what the plug-in needs of the record; the base leaves it as prepared.
    virtual void fillSDKCallbacks(qvlMonitorCallbacks& record);
    /// An error alert for the code through host message 1; returns the code.
    virtual int errorMessage(int code);
    virtual void setFeature(int n);
    virtual void clearFeature(int n);
    virtual bool hasFeature(int n);
    virtual void dumpFeatures(int mode);
    virtual std::string hello();
    virtual int featureName(int n, std::string& text);
    virtual bool isConnected();
    virtual int monitorTest2();
    virtual int monitorTest3();
    virtual void setDisplayInfo(int displayIndex, const double rect[4], const char* name);
    virtual int displayIndex();
    virtual void displayRect(double rect[4]);
    virtual std::string serialText();
    virtual void setSerialText(const char* text);
    virtual void setSerialNumber(int number);
    virtual int mConnect();
    virtual int connect(const char* displayName, int displayIndex);
    virtual void initErrorText(std::string* text, std::int16_t* code);
    virtual int getInfo();
    virtual int mGetLUT(LUTRecord** lut);
    virtual int mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut);
    virtual std::int16_t mSetVideoLUT(LUTRecord* videoLut);
    /// Loads 3 x 256 16-bit entries into the display's video LUT: 0; 9002
    /// with nothing written for another table, an unknown display or no
    /// device context; 87 (and the table as "lut.N.csv" in the temporary
    /// folder) when the display refuses it.
    virtual int writeVideoLUT(LUTRecord* videoLut);
    virtual int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                             LUTRecord** monitorLut, std::int16_t mode);
    virtual int mSetMonitorLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** monitorLut);
    virtual int mSetMonitorLUT(ToneCurve* calibration, LUTRecord** monitorLut);
    virtual int getCurrentValues(DisplayControlRecord* record);
    virtual int getMonitorValues(DisplayControlRecord* record);
    virtual bool hasHardwareControl();
    virtual int getCurrentNormValues(float rgb[3], float* brightness, float* contrast);
    virtual int setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut);
    virtual int setBrightness(float brightness);
    virtual int getBrightness(float* brightness);
    virtual int mCalibrationStart(std::int16_t flag);
    virtual int setBrightnessStart();
    virtual int incBrightness(float stepPercent);
    virtual int setContrastStart();
    virtual int incContrast(float step);
    virtual int setRGBStart();
    virtual int incRGB(float red, float green, float blue, float brightnessFactor);
    virtual int currentRGB(float rgb[3]);
    virtual int endRGB(float rgb[3], float* brightness, float* contrast);
    virtual int useDDC(std::uint8_t flag);
    virtual int resetFactory();
    virtual int setDDCControlPath(const char* path);
    virtual int factoryReset(int value);
    virtual void displayName(std::string& text);
    virtual int deviceIndex();

    /// The parameter block (equal to `params` after set-up).
    UUMonitorParams* monitorParams = nullptr;

protected:
    /// getInfo of the plug-ins that report their bundle: "not available" in
    /// both info texts and the bundle executable's creation and last-write
    /// times as the two dates.
    int fillInfoFromExecutable();
};

/// The main procedure of every monitor bundle.
int monitorPluginMainProc(UUPluginData* data, int code);

/// Writes the linear video LUT (entry i = i x 257) to a display; the status
/// of the write.
int resetVideoLUTToLinear(int displayIndex);

/// Times a refused video LUT was written out as "lut.N.csv".
int refusedVideoLutCount();

} // namespace orvane
