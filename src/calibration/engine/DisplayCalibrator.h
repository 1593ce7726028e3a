#pragma once

// The calibration engine of one display. Display_Calibrator owns the
// display's calibration mathematics (calEngine over MonCalib), the list of
// patches to show and the index of the current one, and the display's
// calibration record. The calibration run shows each patch and calls the
// measuring steps; the engine builds, installs, reloads and validates the
// display's profile.
//
// Its 75 virtual operations are in slot order: the calibration run derives
// ovCalibrator from it and replaces the destructor, slots 30 to 38 and 54;
// the calibrator C API keeps up to eight engines and reaches them only
// through these slots.
//
// Ownership: the engine owns its calEngine, its channel curves, its grey
// curve copy, its evaluation tables and its open profile. The monitor
// plug-in (the calEngine's fMonitorPlugin) and the measuring path are not
// owned. One calibration thread uses an engine at a time; host callbacks run
// on that thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lcms2.h>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/MonCalib.h"
#include "colour/ToneCurve.h"
#include "foundation/Logger.h"
#include "plugins/framework/Devices.h"
#include "spectral/CIEData.h"

namespace orvane {

/// The calibration mathematics of the per-display engine: MonCalib with a log
/// line around each of its virtual operations.
class calEngine : public MonCalib {
public:
    calEngine(const char* name, void* userValue, const char* displayControlPath);
    ~calEngine() override;

    void mBlackSetup(bool relative, float luminance, std::int32_t contrastRatio) override;
    std::int16_t mSetGammaAdjust(void* context, float gamma) override;
    void mComputeGammaAdjust() override;
    void mComputeLightnessAdjust() override;
    std::int16_t computeBlack(const float white[3], float measured[3], int ignored, float factors[3]) override;
    std::int16_t mSetGray(void* context, const float white[3], int greyIndex) override;

    void setLogChannel(const std::string& name) { myLog.setName(name); }
    std::int32_t contrastRatio() const { return myContrastRatio; }

private:
    myLogger myLog;
    std::int32_t myContrastRatio = 0;
};

/// The block whose address is the host context of the engine's operations:
/// the monitor plug-in receives it too.
struct DisplaySettingsBlock {
    std::int32_t first = 0;
    std::int32_t loadedProfileId = 0;
    std::int32_t third = 0;
    std::uint8_t settingsName[64] = {}; ///< a length byte, then the name
    DisplayControlRecord monitor;            ///< bytes 928-959: the eight hardware values
    calibrationRecord record;           ///< its chromaticity correction is not in its text
    std::int16_t noLuminanceTarget = 0;
    double luminanceTarget = 0;         ///< cd/m2, 0 without one
};

/// What DoCalInitialize is given (by value, as the run's set-up fills it).
struct CalibrationSetup {
    std::string calibrationName;
    std::string profileDescription;
    std::string displaySerial;
    double whiteX = 0, whiteY = 0;
    std::int32_t whiteCode = 3;  ///< 0 temperature or xy, 1 D50, 3 D65, 4 P3, 6 no chromaticity
    std::int32_t toneMethod = 5; ///< 5 L*, 3 gamma
    float gamma = 0;
    bool lightness = true;       ///< the gamma target is 0
    float luminance = -1;        ///< cd/m2, -1 none
    bool relativeBlack = false;
    float blackLuminance = -1;   ///< -1 none
    std::int32_t contrastRatio = 0;
    bool options[4] = {};        ///< profile options 1 to 4
    bool hardwareCalibration = false;
    bool measureOnly = false;
    bool noCurveReset = false;
};

/// Output of DoCollectProfStats: what the display's current profile says.
struct ProfileStats {
    float white[3] = {};
    float targetXY[2] = {};
    float red[3] = {}, green[3] = {}, blue[3] = {};
    float adaptation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    calibrationRecord record{};
    bool recordLoaded = false;
    bool hasAdaptation = false;
};

/// A float RGB triple of the native, primaries and gamut lists.
struct PatchRGBf {
    float r = 0, g = 0, b = 0;
};

/// One line of CollectProofStats: an 8-bit patch and its difference.
struct ProofStat {
    std::uint8_t r = 0, g = 0, b = 0;
    float deltaE = 0;
};

/// Evaluation-wide switches (one calibration at a time: no lock).
std::int32_t whiteRepeatInterval();
bool useAverageWhite();

class Display_Calibrator {
public:
    Display_Calibrator();
    /// Slot 0.
    virtual ~Display_Calibrator();
    Display_Calibrator(const Display_Calibrator&) = delete;
    Display_Calibrator& operator=(const Display_Calibrator&) = delete;

    // --- slots 1 to 17 ----------------------------------------------------
    virtual std::int16_t openWithDisplay(std::int32_t top, std::int32_t left, const char* copyright,
                                         const char* displayControlPath, void* unused, std::uint8_t* videoLutReadable);
    virtual std::int16_t LoadDisplaySettings();
    virtual std::int16_t slot3();
    virtual std::int16_t getProfInfo();
    virtual void slot5();
    virtual std::int16_t DoCalInitialize(CalibrationSetup setup);
    virtual std::int16_t getMeasuredWhite(float xyz[3], float xyY[3]);
    virtual std::int16_t getPatchColor(float rgb[3], std::int32_t* index);
    virtual std::int16_t getCalibrationPatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                             std::int32_t* count, bool* measuredPoint);
    virtual std::int16_t DoGetMeasuredColorNative(float rgb[3]);
    virtual std::int32_t getNativePatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                        std::int32_t* count, bool* measuredPoint);
    virtual std::int16_t getPrimariesPatchColor(float rgb[3]);
    virtual std::int32_t getPrimariesPatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                           std::int32_t* count, bool* measuredPoint);
    virtual std::int16_t setWhiteTarget(float x, float y, std::int32_t whiteCode);
    virtual std::int16_t measureWhite(float* luminance, bool* done);
    virtual std::int16_t measureWhiteBefore(float xyz[3]);
    virtual std::int16_t slot17();

    // --- slots 18 to 25: hardware adjustment steps ------------------------
    virtual std::int16_t adjustBrightness(bool* done);
    virtual std::int16_t adjustBrightnessGreys(bool* done);
    virtual std::int16_t adjustContrast(bool* done);
    virtual std::int16_t adjustGains(bool* done);
    virtual std::int16_t adjustLive(float* value, bool* done);
    virtual std::int16_t measureContinuously(bool* done);
    virtual std::int16_t adjustType1(bool* done);
    virtual std::int16_t setGainsLoop(double value, bool* done);

    // --- slots 26 to 39 ---------------------------------------------------
    virtual std::int16_t finishCalibrationEngine(bool begin);
    virtual std::int16_t DoStartMeasurementNative();
    virtual std::int16_t DoStartMeasurementPrimaries();
    virtual std::int16_t DoStartMeasurementGamut();
    virtual std::int16_t DoMeasurement(bool validate);
    virtual std::int16_t doMeasureValidate();
    virtual std::int16_t doFirstWhite();
    virtual std::int16_t doSecondWhite();
    virtual std::int16_t doGrays();
    virtual std::int16_t setStartColor();
    virtual std::int16_t nextColor(bool* done);
    virtual std::int16_t nextNativeColor(bool* done);
    virtual std::int16_t nextPrimariesColor(bool* done);
    virtual std::int16_t nextGamutColor(bool* done);

    // --- slots 40 to 47: patch lists --------------------------------------
    virtual std::int16_t getPatchColors(std::vector<PatchRGBf>& out);
    virtual std::int16_t setPatchColors(const std::vector<PatchRGBf>& colours);
    virtual std::int16_t setNativePatches(const std::vector<PatchRGBf>& colours);
    virtual std::int16_t setPrimariesPatches(const std::vector<PatchRGBf>& colours);
    virtual std::int16_t setGamutPatches(const std::vector<PatchRGBf>& colours);
    virtual void setNativeMode();
    virtual void setPrimariesMode();
    virtual void setGamutMode();

    // --- slots 48 to 55 ---------------------------------------------------
    virtual std::int16_t measureListPatch(SpectrumRecord* record, float xyz[3], float second[3], bool* measured,
                                          bool* done);
    virtual std::int16_t measureNativePatch(SpectrumRecord* record, float xyz[3], float second[3], bool* measured,
                                            bool* done);
    virtual std::int16_t measurePrimariesPatch(SpectrumRecord* record, float xyz[3], float second[3],
                                               bool* measured, bool* done);
    virtual std::int16_t measureGamutPatch(SpectrumRecord* record, float xyz[3], float second[3], bool* measured,
                                           bool* done);
    virtual std::int16_t cancelMeasuring();
    virtual std::int16_t BuildProfile(bool gamutCheck, const char* folder, bool install);
    /// A reading of the black patch outside evaluation and proof validation.
    virtual void blackPatchHook(const float xyz[3]);
    virtual std::int16_t slot55();

    // --- slots 56 to 66: validation and evaluation ------------------------
    virtual std::int16_t SetProfile_Evaluate(const char* referencePath, const char* profilePath, double whiteX,
                                             double whiteY);
    virtual std::int16_t SetProof_Validate();
    /// Slots 58, 59 and 60, one per kind of request; each does the same.
    virtual std::int16_t requestValidation();
    virtual std::int16_t requestPrimariesValidation();
    virtual std::int16_t requestGamutValidation();
    virtual std::int16_t GetNumProofVals(std::int16_t* count);
    virtual std::int16_t GetEvaluationResults(qvlResultRecord* result);
    virtual std::int16_t updateProfileValidation();
    virtual std::int16_t computeValidation(qvlResultRecord* result);
    virtual std::int16_t CollectProofStats(std::vector<ProofStat>& list, float* average, float* maximum);
    virtual std::int16_t DoCollectProfStats(ProfileStats* out);

    // --- slots 67 to 74 ---------------------------------------------------
    virtual std::int16_t applyChannelOffsets();
    virtual std::int16_t GetCurveEndpoints(float* r, float* g, float* b);
    virtual std::int16_t GetWPAdjustInfo(float* r, float* g, float* b, float* dr, float* dg, float* db);
    virtual std::int16_t setChannelMaxima(float r, float g, float b);
    virtual std::int16_t setDataFilePaths(const char* displayControl, const char* ddc, const char* third,
                                          const char* profDetails);
    virtual std::int16_t setSystemProfileAndReload(const char* path);
    virtual std::int16_t refreshCurveEndpoints();
    virtual std::int16_t locateDisplayRect(std::int32_t whiteCode);

    // --- state ------------------------------------------------------------
    /// The flag word BuildProfile hands to profile creation for the display
    /// profile or for its gamut-check profile.
    std::int32_t profileFlagWord(bool gamutCheck) const;
    void* hostContext() { return &mySettings; }
    /// The profile the engine reads a display's settings from; it owns it.
    cmsHPROFILE openProfile() const { return myOpenProfile; }
    /// Takes the profile over, closing the one it held.
    void adoptOpenProfile(cmsHPROFILE profile);
    calEngine* engine() { return myEngine.get(); }
    DisplaySettingsBlock& settings() { return mySettings; }
    calibrationRecord& record() { return mySettings.record; }
    const std::vector<PatchRGB16>& patchList() const { return myPatches; }

    char displayName[256] = {};
    std::string calibrationName;
    std::string currentProfileDescription;
    std::string newProfileDescription;
    std::string displaySerial;
    std::string spareText;
    std::string profilePath;
    std::string profileDate;
    std::int32_t displayIndex = 0;
    std::int32_t profileId = 0;

    std::unique_ptr<ToneCurve> greyCurveSlot;
    std::int32_t startIndex = 0;
    std::int32_t patchCount = 0;
    std::int16_t currentMark = 0;
    std::int16_t previousMark = 0;
    bool whiteTaken = false;
    std::string calibrationNameCopy;
    bool profileOptions[4] = {};
    std::uint32_t creatorSignature = 0x4F562020; // "OV  "
    std::string copyrightText;
    std::int32_t profileCreationFlags = 0x0292;
    float luminanceTargetFloat = 0;
    bool hardwareCalibration = false;
    float scale = -1;
    bool ownProfile = false;
    float whiteTargetXY[2] = {};
    float targetWhiteXYZ[3] = {};
    bool calibrating = false;
    std::unique_ptr<CIEData> referenceSet;
    std::unique_ptr<CIEData> resultSet;
    std::vector<PatchRGB16> shownRGB; ///< one per reference row, at most 10000
    std::int32_t proofCount = 0;
    qvlResultEntry proofReadings[32] = {};
    float lastEvaluationDeltaE[2] = {};
    bool evaluationMode = false;
    bool proofValidationMode = false;
    bool resume = false;
    float curveEndPoints[3] = {};
    float channelOffsets[3] = {};
    bool offsetsApplied = false;
    std::unique_ptr<ToneCurve> channelCurves[3];
    std::vector<PatchRGBf> nativePatches, primariesPatches, gamutPatches;
    bool modeFlags[3] = {};
    std::int32_t lastWhiteResult = 0;
    bool measureOnly = false;
    std::string correctionFile;
    std::string lastErrorText;
    float lastWhiteLuminance = 0;

protected:
    /// Steps one of the float lists (slots 37 to 39).
    std::int16_t nextListColor(const std::vector<PatchRGBf>& list, bool* done);
    std::int16_t replaceList(std::vector<PatchRGBf>& list, const std::vector<PatchRGBf>& colours,
                             std::int16_t (Display_Calibrator::*step)(bool*));
    std::int32_t listPatch(const std::vector<PatchRGBf>& list, float rgb[3], float xyz[3], float lab[3],
                           std::int32_t* mark, std::int32_t* count, bool* measuredPoint);
    std::int16_t listPatchColor(const std::vector<PatchRGBf>& list, const char* name, float rgb[3]);
    std::int16_t measurePatch(int slot, SpectrumRecord* record, float xyz[3], float second[3], bool* measured,
                              bool* done);
    std::int16_t startMeasurementLogged(const char* name);
    /// Makes the patch at `index` the engine's current colour.
    void showPatch(std::int32_t index);
    void copyMeasuringError();
    /// The white step's reading: the start patch, after the pause, two readings.
    std::int16_t takeWhite(float xyz[3], int readings);
    /// Sends a patch to the host and makes it the current colour.
    void hostPatch(std::uint16_t r, std::uint16_t g, std::uint16_t b);
    std::int16_t cancelOn(std::int16_t code, bool* done);

    std::unique_ptr<calEngine> myEngine;
    DisplaySettingsBlock mySettings;
    std::vector<PatchRGB16> myPatches;
    cmsHPROFILE myOpenProfile = nullptr;
    myLogger myLog;
};

/// Readers of a display profile's private tags.
std::int16_t LoadCalibData(cmsHPROFILE profile, calibrationRecord* record);
/// 'vcgt' (video) or 'mogt' into a lookup-table record, replaced when its
/// shape differs (the caller owns what `record` points to).
std::int16_t loadLutTag(cmsHPROFILE profile, bool video, LUTRecord** record);
std::int16_t loadMonitorSettingsTag(cmsHPROFILE profile, DisplayControlRecord* out);
/// Writes the record's text as the open profile's 'pQVL' tag and saves the
/// profile's file (a version 4 ID stamped anew); 0, or the failing code.
std::int16_t writeCalibrationTag(cmsHPROFILE profile, calibrationRecord& record);

/// The same readers on the tag bytes as cmReadTag gives them (host-order
/// head): what the profile readers and the fuzz target share.
std::int16_t parseLutTag(const std::uint8_t* data, std::uint32_t size, LUTRecord** record);
std::int16_t parseMonitorSettingsTag(const std::uint8_t* data, std::uint32_t size, DisplayControlRecord* out);
std::int16_t parseCalibrationTag(const std::uint8_t* data, std::uint32_t size, calibrationRecord* record);

/// Reads an evaluation's reference file into `reference`, with a white row
/// put in after every `interval` - 1 rows when `interval` is not 0; whether
/// its comment asks for no transform. 0, or the reader's code.
std::int16_t readEvaluationReference(const std::string& path, std::int32_t interval, CIEData& reference,
                                     bool* noTransform);

/// The alert the engine raises where the platform showed a message box.
struct EngineAlert {
    std::string title;
    std::string text;
    int code = 0;
};
using EngineAlertHook = std::function<void(const EngineAlert& alert)>;
/// The hook; none logs only. Called on the calibration thread: it must not block.
void setEngineAlertHook(EngineAlertHook hook);

} // namespace orvane
