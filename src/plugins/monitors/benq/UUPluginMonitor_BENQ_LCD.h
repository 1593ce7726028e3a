#pragma once

// The BenQ monitor plug-in: it calibrates a BenQ display inside the display,
// writing a post-gamma table, a 3x3 matrix and a pre-gamma table into the
// display's scaler and keeping the graphics card's table linear. One object
// serves the process (the current BenQ plug-in, getCurrentBENQ); the hooks
// it hands the calibrator are plain functions on that object, through which
// the calibrator reports a calibration from its set-up to the final gamma.
//
// Threads: the operations run on the calibration thread, or on the main
// thread through the shell's exported functions; the hooks on the
// calibrator's threads, one at a time. Only the cancel hook's abort flag is
// touched from another thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/UUPluginMonitor.h"
#include "plugins/monitors/benq/BenQColour.h"
#include "plugins/monitors/benq/BenQDevice.h"

namespace orvane {

class BenQScaler;
struct ToneCurve;

/// The seven numbers a table geometry is used as: table size in bytes,
/// maximum value, page size, bytes per entry, entries reported, entries to
/// use, compressed (1 or 0).
struct BenQTableSpec {
    int tableSize = 0;
    int maximum = 0;
    int pageSize = 0;
    int bytesPerEntry = 0;
    int entriesReported = 0;
    int entriesToUse = 0;
    int compressed = 0;
};

struct BenQChromaticity {
    float x = 0, y = 0;
};

struct BenQTristimulus {
    float X = 0, Y = 0, Z = 0;
};

class UUPluginMonitor_BENQ_LCD : public UUPluginMonitor {
public:
    UUPluginMonitor_BENQ_LCD();
    ~UUPluginMonitor_BENQ_LCD() override;

    // ---- the monitor plug-in's operations ----
    int init(std::int16_t keepBase) override;
    /// close: the port, the scaler and the tone curves go.
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;
    void fillSDKCallbacks(qvlMonitorCallbacks& record) override;
    int mInitFeatures() override;
    std::string hello() override;
    bool isConnected() override;
    /// 0 connected, 1 not (no BenQ display, or the refused PV3200).
    int mConnect() override;
    int connect(const char* displayName, int displayIndex) override;
    void initErrorText(std::string* text, std::int16_t* code) override;
    int getInfo() override;
    int getMonitorValues(DisplayControlRecord* record) override;
    int setBrightness(float brightness) override;
    int getBrightness(float* brightness) override;
    int setContrastStart() override;
    int resetFactory() override;
    int mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut,
                     LUTRecord** monitorLut, std::int16_t mode) override;
    int getCurrentValues(DisplayControlRecord* record) override;
    int getCurrentNormValues(float rgb[3], float* brightness, float* contrast) override;
    int setCurrentValues(DisplayControlRecord* record, LUTRecord** monitorLut) override;
    int mCalibrationStart(std::int16_t flag) override;
    int setBrightnessStart() override;
    int incBrightness(float stepPercent) override;
    int useDDC(std::uint8_t flag) override;

    // ---- the display ----
    /// The firmware text of the connected display's rules ("" without one).
    std::string getFirmwareVersion();
    /// Derives the two table geometries from the kept geometry bytes.
    void getLUTInfo();
    /// Reads the display's brightness in percent.
    int getBrightness();
    std::string connectedDisplayName();
    std::string readSerialNumber();
    /// The chosen display for the next connection (a swapped pair's partner
    /// stands in for either); a different one forgets the kept geometry.
    int selectDisplayFromUI(const std::string& name, int number);
    /// The calibration matrix, encoded for the scaler and sent.
    bool setGamutMatrix();
    /// The last brightness written, written again, and its wait.
    void setFinalBrightness();
    void clearVideoLut();
    std::string checkDisplayName();
    /// Model tests on the connected display's name.
    bool isP3200Model();
    bool isSW240Model();
    bool isSW2700Model();
    bool isSW270CModel();
    bool isSW271Model();
    bool isSW271CModel();
    bool isSW320Model();
    bool isSW321CModel();
    bool isMSTModel();

    // ---- the calibrator's callbacks ----
    void INIT_callback(int displayID, int displayNumber, int luminance, float contrast);
    void NATIVE_COMPLETED_callback(const std::vector<MonitorReading>* greyRamp, float gamma);
    void PRIMARIES_COMPLETED_callback(const MonitorReading& red, const MonitorReading& green,
                                      const MonitorReading& blue, const MonitorReading& white);
    void GAMUT_COMPLETED_callback(const MonitorReading& red, const MonitorReading& green,
                                  const MonitorReading& blue, const MonitorReading& white);
    void CALIBRATION_COMPLETED_callback(LUTRecord* videoLut);
    void APPLY_GAMMA_callback(int useVideoTable, float gamma);
    void MODE_callback(int mode, bool apply);
    bool ISVALID_callback();
    bool injectTargetGamut(qvlTargetRecord* target, qvlGamutRecord* gamut);
    void setDisplaySwap(const std::string& name1, int number1, const std::string& name2, int number2);

    // ---- colour computations ----
    /// Target linear RGB to native linear RGB (row-major); the identity
    /// without four native and three target primaries.
    Matrix3 computeCalibrationMatrix();
    void setTargetWhite(const std::string& text);
    /// Red x, green x, blue x, red y, green y, blue y; with `sendNow` the
    /// matrix goes to the display (its result), else true.
    bool setTargetPrimaries(double redX, double greenX, double blueX, double redY, double greenY, double blueY,
                            bool sendNow);
    /// L*, a*, b* of the target gamut's red, green, blue and white; none for
    /// the panel's own gamut.
    std::vector<std::array<float, 3>> validationTargets(const std::string& gamutName);
    float contrastFactor();

    // ---- fields ----
    std::array<int, 7> postGammaSpecCopy{}, preGammaSpecCopy{};
    BenQTableSpec postGammaSpec, preGammaSpec;
    bool postGammaCompressed = false;
    int calibrationMode = 1;
    std::vector<BenQGrey> nativeGreys;
    std::vector<BenQChromaticity> nativePrimariesXy;
    std::vector<BenQTristimulus> nativePrimariesXYZ;
    std::vector<BenQChromaticity> gamutXy;
    std::vector<BenQTristimulus> gamutXYZ;
    std::vector<BenQChromaticity> targetPrimariesXy;
    std::array<MonitorReading, 4> nativePrimariesRecords{};
    std::array<MonitorReading, 4> gamutRecords{};
    std::string firmwareText;
    int callbackDelay = 150;
    std::string displayNameText;
    std::string serialNumberText;
    std::string scalerIdText;
    std::string whitePointText;
    BenQChromaticity targetWhite;
    bool panelNative = true;
    LUTRecord* savedVideoTable = nullptr;
    std::uint16_t redEnd = 65535, greenEnd = 65535, blueEnd = 65535;
    std::string targetGamutName;
    int targetLuminance = 160;
    float targetContrast = -1;
    bool lutInfoMissing = false;
    BenQDNA device;
    float gamma = 0;

    // The operations' state.
    std::uint8_t connectionOnly = 0;
    std::uint8_t connected = 0;
    int brightnessCurrent = 100, brightnessMinimum = 0, brightnessMaximum = 100, brightnessCalibrationStart = 100;
    int contrastCurrent = 0, contrastMaximum = 100;
    std::uint8_t brightnessSettable = 1;
    DisplayControlRecord storedRecord;
    std::array<std::uint32_t, 8> savedRecordWords{};
    std::unique_ptr<ToneCurve> calibrationCurve;
    std::array<std::unique_ptr<ToneCurve>, 3> channelCurves;
    std::uint8_t useDDCFlag = 0;
    std::map<std::string, std::string> swapNames;
    std::map<std::string, int> swapNumbers;

private:
    void resetState();
    void freeSavedVideoTable();
};

/// The create procedure of the "BENQ_LCD" bundle: one object for the process.
int createBENQLCD(UUPluginData* data);

/// The current BenQ plug-in, or none ("getCurrentBENQ = NULL" logged).
UUPluginMonitor_BENQ_LCD* getCurrentBENQ();

/// The flag word of the shell's resetFlags export; nothing reads it.
void setBenQResetFlags(int flags);
int benqResetFlags();

} // namespace orvane
