#pragma once

// The calibration mathematics of one display: MonCalib turns measurements
// into calibration curves. It owns three channel tone curves and a grey tone
// curve, keeps the measured white, black, primaries and grey ramp, knows the
// targets (white chromaticity and luminance; a gamma, the sRGB curve or CIE
// lightness; absolute, relative or a given black) and balances each grey
// control point by measuring it again and again. Every change of the curves
// goes to the display's monitor plug-in, which makes lookup tables of them.
//
// One engine per display, used on the calibration thread only; host
// callbacks are called on that thread. Readings go through the measuring
// path (MeasuringPath.h). The engine owns its curves, tables and lookup-table
// records; the monitor plug-in and the host are not owned.
//
// Levels are percentages 0-100 inside the engine; fCurrentRGB holds the patch
// shown in 0-255; XYZ are as the instrument reads them (cd/m2).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/DisplayProfileWriter.h"
#include "colour/ToneCurve.h"
#include "plugins/framework/Devices.h"
#include "plugins/framework/EngineTypes.h"
#include "spectral/CIEData.h"
#include "spectral/Spectrum.h"

namespace orvane {

/// The measured grey ramp, ascending: entry 0 is the black end.
struct GreyRamp {
    std::int16_t count = 0;
    float level[99] = {};
    float Y[99] = {};
};

/// One 16-bit patch of the patch list.
struct PatchRGB16 {
    std::uint16_t r = 0, g = 0, b = 0;
};

/// Bits of the profile-creation flag word.
namespace profileFlag {
inline constexpr std::int16_t gamutCheck = 0x0001;
inline constexpr std::int16_t labPCS = 0x0002;
inline constexpr std::int16_t adaptToD50 = 0x0200;
inline constexpr std::int16_t blackInputCurve = 0x0400;
inline constexpr std::int16_t matrixOnly = 0x0800;
inline constexpr std::int16_t eightBit = 0x1000;
inline constexpr std::int16_t version4 = 0x2000;
} // namespace profileFlag

/// The host's callbacks (all empty after construction).
struct EngineCallbacks {
    std::function<void(void* user, const float xyz[3], const float xyY[3], const float lab[3])> measurement;
    std::function<void(void* user, std::int16_t, std::int16_t, std::int16_t)> reservedWhiteReport;
    std::function<void(std::int16_t, std::int16_t, std::int16_t, float, float, float, float, float, float)> adjustReport;
    std::function<int(void* user, std::int16_t)> luminance;
    std::function<void(void* user, std::int16_t)> contrast;
    std::function<void(void* user, float x, float y, std::int16_t kelvin)> chromaticity;
    std::function<void(float* scale)> spectralScale;
    std::function<void(const ProgressRecord* record)> progress;
    std::function<void(void* user, const SpectrumRecord* spectrum)> spectrumDone;
    std::function<bool()> cancel;
    std::function<int()> pause;
    /// Kind 0 white luminance, 1 black luminance; the tolerance in percent.
    std::function<float(int kind)> targetTolerance;
    /// Kind 0 white luminance, 1 black luminance, 2 contrast ratio: 1 accept
    /// the achieved value, 2 cancel, else keep going.
    std::function<int(int kind, float target, float achieved)> failedTarget;
};

class MonCalib {
public:
    /// `displayControlPath` names DisplayControl.CIE; ProfDetails.txt is
    /// looked for one folder above it. The fourth argument is not used.
    MonCalib(const char* name, void* userValue, const char* displayControlPath, void* unused = nullptr);
    virtual ~MonCalib();
    MonCalib(const MonCalib&) = delete;
    MonCalib& operator=(const MonCalib&) = delete;

    // --- the six virtual operations ---------------------------------------
    virtual void mBlackSetup(bool relative, float luminance, std::int32_t contrastRatio);
    virtual std::int16_t mSetGammaAdjust(void* context, float gamma);
    virtual void mComputeGammaAdjust();
    virtual void mComputeLightnessAdjust();
    /// Normalises `measured` so its largest component is 100 and gives the
    /// black-end factors. 0; 1 when a component of white or reading is no
    /// usable divisor (factors then 1, reading unchanged).
    virtual std::int16_t computeBlack(const float white[3], float measured[3], int ignored, float factors[3]);
    /// Balances grey control point (kGrayIterateEnd - kGrayIterateStart) - a.
    virtual std::int16_t mSetGray(void* context, const float white[3], int greyIndex);

    /// Defaults; the constructor's result is initStatus().
    std::int16_t mInit(const char* name, void* userValue, const char* displayControlPath);
    std::int16_t initStatus() const { return myInitStatus; }

    // --- curves and the monitor -------------------------------------------
    std::int16_t applyCurvesToMonitor(void* context, std::int16_t mode);
    void checkMonitorLUTFeature();
    /// 0; 1 when a reading or white is no usable divisor (factors 1).
    std::int16_t mGreyFactorsGamma(const float white[3], float measured[3], float measuredGamma, float factors[3]);
    std::int16_t mGreyFactorsLightness(float measured[3], float targetL, float factors[3]);
    void mGetChannelMaxima(float out[3]);
    std::int16_t mSetChannelMaxima(void* context, float r, float g, float b);
    void mSetChannelOffsets(ToneCurve* const curves[3], float dR, float dG, float dB);
    void mNormalizeChannelMaxima(ToneCurve* const out[3]);
    std::int16_t mCopyGreyCurve(std::unique_ptr<ToneCurve>& slot);
    std::int16_t mResetGreyCurve();
    std::int16_t mResetChannelCurves(void* context);
    /// Restores the curves of a profile's settings block; -1 for a block
    /// whose counts or values no curve can take.
    std::int16_t mRestoreCurves(void* context, const CurveSet& curves, const calibrationRecord* record);

    // --- white and black --------------------------------------------------
    std::int16_t mSetWhitePoint(float x, float y);
    std::int16_t mSetConversionWhite(const float measured[3]);
    std::int16_t mGetWhiteXYZ(float out[3]) const;
    std::int16_t mSetWhite(void* context, const float target[3], float chosen[3], float targetLuminance, bool first);
    std::int16_t mWhiteHardwareStep(const float target[3], float measured[3], float maxima[3], float targetLuminance,
                                    int step);
    std::int16_t mSetGains(void* context, float white[3], float targetLuminance, bool adjust);

    // --- host callbacks and live loops ------------------------------------
    void setMeasurementCallback(decltype(EngineCallbacks::measurement) callback, void* user);
    void setAdjustReportCallback(decltype(EngineCallbacks::adjustReport) callback);
    void setLuminanceCallback(decltype(EngineCallbacks::luminance) callback, void* user);
    void setContrastCallback(decltype(EngineCallbacks::contrast) callback, void* user);
    void setChromaticityCallback(decltype(EngineCallbacks::chromaticity) callback, void* user);
    void setSpectralScaleCallback(decltype(EngineCallbacks::spectralScale) callback);
    void setProgressCallback(decltype(EngineCallbacks::progress) callback);
    void setSpectrumDoneCallback(decltype(EngineCallbacks::spectrumDone) callback, void* user);
    void setCancelCallback(decltype(EngineCallbacks::cancel) callback);
    void setPauseCallback(decltype(EngineCallbacks::pause) callback);
    void setTargetCallbacks(decltype(EngineCallbacks::targetTolerance) tolerance,
                            decltype(EngineCallbacks::failedTarget) failed);
    void setLightnessMode(bool on) { fLightnessMode = on; }

    std::int16_t mMeasureContinuously();
    std::int16_t mAdjustLoop(float point[3], const float reference[3], int type, bool hardware);
    std::int16_t mAdjustGainsLive(bool hardware);
    std::int16_t mAdjustBrightnessLive(const float reference[3], bool hardware);
    std::int16_t mAdjustGreysLive(const float reference[3], bool hardware);
    std::int16_t mAdjustContrastLive(const float reference[3], bool hardware);

    std::int16_t mBrightnessStep();
    std::int16_t mContrastStep();
    std::int16_t mGainsStep();
    std::int16_t mCalibrationStart(std::int16_t flag);
    std::int16_t mSetBrightness(float change);
    std::int16_t mSetBrightnessAndGains(const float gains[3], float luminanceRatio);
    std::int16_t mGetHardwareLevels(float gains[3], float* brightness, float* level);

    // --- patch list, data files, profile ----------------------------------
    std::int16_t mSetupPatches(void* context, std::int32_t* total, std::vector<PatchRGB16>& list, bool apply,
                               bool skipFirstRead);
    void mGetPatchRange(int processType, std::int32_t* first, std::int32_t* end) const;
    std::int16_t mStorePatchMeasurement(const std::uint16_t rgb[3], const float xyz[3], float lab[3],
                                        const SpectrumRecord* record, std::int32_t index);
    std::int16_t mReadProfileDetails(char copyright[256], std::uint32_t* creator);
    void mSetDataPaths(const char* displayControl, const char* ddc, const char* third, const char* profDetails);
    std::int16_t mFillCalibrationRecord(DisplayControlRecord* block, calibrationRecord* record);
    std::int16_t mCreateProfile(const char* path, std::uint32_t creator, const char* copyright,
                                const DisplayControlRecord* block, calibrationRecord* record, std::int16_t flags,
                                const char* alternateName);

    // --- fields -----------------------------------------------------------
    std::unique_ptr<CIEData> fPatchList;
    std::unique_ptr<CIEData> fProfileGrid;
    std::int16_t fNumCalPatches = 0;
    std::int16_t fNumGridPatches = 0;
    std::int16_t fGridFirstPatch = 0;
    std::int16_t fVal_Patches = 0;
    std::unique_ptr<ToneCurve> fMonCurves[3];
    std::unique_ptr<ToneCurve> fGreyCurve;
    DisplayControlRecord fMonitorSettings;
    float fDDCGains[3] = {-1, -1, -1};
    float fDDCBrightness = -1;
    float fDDCLevel = -1;
    float fGamma = 1.0f;
    float fWhiteXYZ[3] = {};
    float fWhiteTarget[2] = {0.3457f, 0.3585f};
    float fConversionWhite[2] = {0.3457f, 0.3585f};
    float fWhiteBefore[3] = {-1, -1, -1};
    SpectrumRecord fWhiteReading;
    float fLabWhite[3] = {96.42f, 100.0f, 82.49f};
    bool fRelativeBlack = true;
    float fBlackLuminance = 0;
    std::int32_t fContrastRatio = 0;
    float fLastGreyXYZ[3] = {};
    float fBlackXYZ[3] = {};
    float fBlackTarget[3] = {};
    SpectrumRecord fBlackReading;
    float fRedXYZ[3] = {}, fGreenXYZ[3] = {}, fBlueXYZ[3] = {};
    SpectrumRecord fRedReading, fGreenReading, fBlueReading;
    float fLastXYZ[3] = {};
    SpectrumRecord fLastReading;
    float fCurrentRGB[3] = {};
    GreyRamp fGreys;
    float fGreyLab[99][3] = {};
    float fPrimaries[3][2] = {{0.625f, 0.34f}, {0.28f, 0.595f}, {0.155f, 0.07f}};
    float fBlackLab[3] = {};
    float fLuminanceGain = 3.5f;
    float fContrastGain = 20.0f;
    float fSpectralScale = 1.0f;
    bool fProfileEnabled = false;
    EngineCallbacks fCallbacks;
    void* fUserValue = nullptr;
    bool fLightnessMode = true;
    std::int32_t fPatchKinds[21] = {};
    bool fHardwareAdjust = true;
    bool fNoHardwareLUT = false;
    std::string fName;
    std::string fDisplayControlPath = "DisplayControl.CIE";
    std::string fDDCPath = "DisplayControl.DDC";
    std::string fThirdPath;
    std::string fProfDetailsPath = "ProfDetails.txt";
    float fLastLab[3] = {-1, 0, 0};
    std::int32_t fNumDisplayControlCIEPoints = 0;
    std::int32_t fSkippedControlPoints = 0;
    LUTRecord* fVideoLUT = nullptr;
    LUTRecord* fMonitorLUT = nullptr;
    UUPluginMonitor* fMonitorPlugin = nullptr;
    PrimariesCallback fPrimariesCallback;

protected:
    /// Lab of `xyz` against fLabWhite.
    void labOf(const float xyz[3], float lab[3]) const;
    /// XYZ of the neutral (a* = b* = 0) colour of luminance `Y`.
    void neutralBlack(float Y, float out[3]) const;
    /// Luminance of the darkest neutral the display shows: the measured black
    /// raised on the channels it lacks until it has the white's colour, as the
    /// grey balance raises it at the black end.
    float neutralBlackLuminance() const;
    /// fBlackTarget for a relative black: the display's neutral black, or the
    /// requested black luminance made neutral. Answers its luminance.
    float relativeBlackTarget();

private:
    bool cancelled();
    /// Waits while paused; true when cancelled meanwhile.
    bool pausedThenCancelled();
    void darkestEntryScan();
    /// The grey curve from the ramp for a target luminance per level (0-1 of
    /// the calibrated display), then the channel maxima through it.
    void fillGreyCurve(const std::function<float(float)>& target);
    float invertLevel(float target) const;
    void channelMaximaThroughGrey();
    void reportReading(const float xyz[3]);
    std::int16_t measureSlot(MeasurementSlot& slot);
    /// fSpectralScale := 150 / the spectrum's peak, told to the host; a
    /// record without a spectrum changes nothing.
    void scaleToSpectrum(const SpectrumRecord& spectrum);
    std::int16_t settleWhite(float settled[3]);
    std::unique_ptr<ToneCurve> makeCurve(float gamma, std::int16_t* status) const;
    std::int16_t makeCurves();

    std::int16_t myInitStatus = 0;
};

/// Reads DisplayControl.CIE into the channel curves' control points (13
/// evenly spread defaults when it cannot be read); kinds (21 entries) and
/// the grid resolution from its comment when asked for.
void readDisplayControlPatches(ToneCurve* const curves[3], const char* path, std::int32_t* kinds,
                               std::int32_t* count, int* resolution);

/// The white gains rule: new gains (fractions 0-1) from the target white and
/// a reading, which is returned normalised (largest component 100). With a
/// luminance ratio of 0 the gains are also scaled up to full output and the
/// factor becomes 1. 0; 1 when target or reading is no usable divisor
/// (gains and reading unchanged).
std::int16_t whiteGainsFromRatio(const float target[3], float measured[3], float gains[3], float luminanceRatio,
                                 float* luminanceFactor);

/// Control points j < k of each curve scaled through point k.
void scaleLowerCurvePoints(ToneCurve* const curves[], int count, int k);

/// ProfDetails.txt contents: the copyright text (appended, at most 255
/// characters) and the creator signature. 0; 1 for 256000 bytes or more.
std::int16_t parseProfileDetails(const std::string& text, char copyright[256], std::uint32_t* creator);

/// The engine's own process-wide grid resolution (3 at start).
extern int fProfileGridRes;

} // namespace orvane
