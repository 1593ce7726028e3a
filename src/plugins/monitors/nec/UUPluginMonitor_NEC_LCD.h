#pragma once

// The NEC monitor plug-in: NEC displays with a programmable target LUT,
// driven through the NECDTINTF_ layer (devices/vendor/nec/NecLibrary.h).
// It finds the display among the library's interfaces by its screen
// position, reads and writes brightness, white point and gains as VCP
// values, resets the display to its native primaries, and writes the
// calibration into the display as target gamma tables in portions of eight
// entries, skipping the portions the display already has. The graphics
// card's video LUT is computed as the generic plug-ins do.
//
// The last plug-in created or initialised is the current one; the hooks of
// the SDK callback record act on it.
//
// Threads: the calibration thread and the calibrator's hooks; no lock (the
// run's sensor lock keeps one operation at a time).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/ToneCurve.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

/// NEC's VCP codes.
namespace necVcp {
inline constexpr int redGain = 638, greenGain = 639, blueGain = 640;
inline constexpr int brightnessSet = 691, brightnessRead = 692;
inline constexpr int whiteX = 4178, whiteY = 4179;
inline constexpr int lutWrite = 4199, lutMode = 616, calibrationMode = 760;
inline constexpr int brightnessMaximum = 4204, brightnessMinimum = 4205;
} // namespace necVcp

/// One portion of a target-table write for mSetLUTEx.
struct NecLutPortion {
    const std::int32_t* values = nullptr;
    int channel = 0; ///< 0-2
    int first = 0;
    int count = 0;
};

class UUPluginMonitor_NEC_LCD : public UUPluginMonitor {
public:
    UUPluginMonitor_NEC_LCD();
    ~UUPluginMonitor_NEC_LCD() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;
    void fillSDKCallbacks(qvlMonitorCallbacks& record) override;
    int mInitFeatures() override;
    bool isConnected() override;
    int mConnect() override;
    void initErrorText(std::string* text, std::int16_t* code) override;
    int mSetLUTs(LUTRecord* videoLut, LUTRecord* monitorLut) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** videoLut, LUTRecord** monitorLut,
                     std::int16_t mode) override;
    int mSetMonitorLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** monitorLut) override;
    int mSetMonitorLUT(ToneCurve* calibration, LUTRecord** monitorLut) override;
    int getCurrentValues(DisplayControlRecord* record) override;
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

    /// Writes one table of `lut` (channel 0 the single table, 1-3 red, green,
    /// blue) as the display's target table, sending only the changed portions.
    int mSetLUT(const LUTRecord* lut, int channel);
    int mSetLUTEx(const std::vector<NecLutPortion>& portions);

    // The VCP operations.
    void setBrightnessVCP(int value);
    int readBrightnessVCP();
    void setGainsVCP(int red, int green, int blue);
    void setWhiteVCP(int x, int y);
    bool setNativePrimaries();

    // The hooks, on the current plug-in.
    static void INIT_callback(int displayID, int displayNumber, int targetLuminance, float targetContrast);
    static void CALIBRATION_COMPLETED_callback(LUTRecord* videoLut, int unused);
    static void APPLY_GAMMA_callback(int useVideoTable, float gamma);

    struct Gain {
        int current = 0, minimum = 0, maximum = 100, start = 100, upper = 100;
    };

    // State (public for the hooks and tests).
    std::uint32_t handle = 0;
    std::int32_t lutMaximum = 0;
    std::int32_t lutCount = 0;
    std::string modelName;
    std::string serialNumber;
    std::string nameCopies[2];
    std::uint8_t connected = 0;
    std::uint8_t lutState = 0;
    std::uint8_t initialised = 0;
    std::uint8_t brightnessSettable = 0;
    std::uint8_t contrastSettable = 0;
    std::uint8_t gainsSettable = 0;
    std::uint8_t connectionOnly = 0;
    std::uint8_t useDDCFlag = 0;
    int brightnessCurrent = 100, brightnessMinimum = 0, brightnessMaximum = 100, brightnessCalibrationStart = 100;
    int contrastCurrent = 0, contrastMaximum = 0;
    Gain gains[3];
    DisplayControlRecord storedRecord;
    std::array<std::uint32_t, 8> savedRecordWords{};
    std::unique_ptr<ToneCurve> calibrationCurve;
    std::unique_ptr<ToneCurve> channelCurves[3];
    /// The last values written to each colour's target table; empty until the first write.
    std::vector<std::int32_t> cachedTables[3];
    LUTRecord* videoLutCopy = nullptr;
    std::int32_t lastVideoLutEntries[3] = {-1, -1, -1};

private:
    void clearState();
    void releaseLibrary();
    int sendVcpList(std::initializer_list<std::pair<int, int>> values);
    /// Curves rebuilt from the stored record: 0 or -108.
    int rebuildCalibrationCurve();
    int rebuildChannelCurves();
    void storeCalibrationPoints(const ToneCurve& curve);
};

/// The current NEC plug-in, or none.
UUPluginMonitor_NEC_LCD* getCurrentNEC();
/// The create procedure of the "NEC_LCD" bundle.
int createNECLCD(UUPluginData* data);
/// The progress cells the calibrator fills; table writes report through them.
MonitorProgressCell& necProgressCell();

} // namespace orvane
