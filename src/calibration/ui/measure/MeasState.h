#pragma once

// The measurement panel's data outside the panel: the one session record of
// the process (patches, measurements, the progress of a certification or
// correlation run), the panel settings beside it, and the instrument the
// panel measures with. They outlive every panel: closing and reopening the
// panel keeps the set, the tolerance, the patches, the results and the
// connected instrument.
//
// Threads: the view's UI thread (LayerMaster.h): the panel's deferred
// actions and the page's answers.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class instrument;
class qvlColorReadout;
class qvlMeasPanel;

using Triple = std::array<float, 3>;

struct measSession {
    std::string stripX, stripY;
    std::int32_t stripWidth = 0, stripHeight = 0;
    /// Full path of the chosen set, or the translated "None"; empty: no set.
    std::string mediaSetPath;
    std::string mediaSetName;
    /// Per patch: C, M, Y, K or R, G, B, -1 (-1 marks an absent value).
    std::vector<std::array<float, 4>> deviceValues;
    /// Per patch: 0 to 255 a channel.
    std::vector<Triple> displayRGB;
    /// Per patch: empty for a set's patch, the channel name for a spot.
    std::vector<std::string> patchNames;
    std::vector<Triple> targetLab;
    // Per step of a run.
    std::vector<Triple> expectedXYZ;
    std::vector<Triple> measuredXYZList;
    std::vector<float> expectedValue;
    std::vector<float> deltaE;
    /// The first referenceCount patches are the set's; the image's spots follow.
    std::int32_t referenceCount = 0;
    std::int32_t correlationPatches = 21;
    std::int32_t step = -1;
    bool stopped = false;
    bool running = false;
    /// The newest panel: it (and the pointer callback it installed) lives
    /// until the builder makes the next one or the viewer lets its UI go.
    std::shared_ptr<qvlMeasPanel> panelGroup;
    float meanDeltaE = 0;
    float meanSpotDeltaE = 0;
    float maxDeltaE = 0;
    float meanExpectedValue = 0;
    float tolerance = 4.0f;
    std::string sourceProfileName;
    std::string sensorName;
    std::int32_t correlationCount = 0;
    bool correlating = false;
    bool sensorPromptShown = false;
    bool keepSensorPrompt = true;
    std::string reportPath;

    /// The first step of a certification (false) or correlation (true) run.
    void beginRun(bool correlation);
    /// Stopped, not running, not correlating.
    void markEnded();
};

/// The best-match search of a spot adaptation: one at a time, made by the
/// driver (MeasAdapt.h), stopped by the panel's cancel actions (phase 7).
struct adaptSearchRecord {
    explicit adaptSearchRecord(bool instrumentMode);
    ~adaptSearchRecord();
    adaptSearchRecord(const adaptSearchRecord&) = delete;
    adaptSearchRecord& operator=(const adaptSearchRecord&) = delete;
    bool useInstrument;
    bool stepPending = false;
    bool waitingForMeasurement = false;
    /// 0 to 2 coarse L, a, b; 3 to 5 fine; 6 apply the best; 7 stopped.
    std::int32_t phase = 0;
    float bestDeltaE = 100.0f;
    Triple targetLab{0, 0, 0}, trialLab{0, 0, 0}, bestTrialLab{0, 0, 0};
    float offsetL = 0, offsetA = 0, offsetB = 0;
    Triple bestCoarseOffsets{0, 0, 0}, bestFineOffsets{0, 0, 0};
    std::int32_t spotIndex = -1;
    /// The channel name with blanks as "^".
    std::string spotFileName;
    /// The channel name as the image has it.
    std::string channelName;
    /// The provider's spot definitions file; empty for providers that have none.
    std::string imageProviderPath;
    std::string imageName;
    std::int32_t viewValue = 3;
    std::string spectralTiffPath;
    /// The image's display RGB to Lab.
    std::unique_ptr<qvlColorReadout> colourReadout;
    std::function<void(float, float, float)> resultCallback;
    /// Applies one trial Lab; updateColorAndRefresh unless a test sets another.
    std::function<void(const Triple&)> applyTrial;
};

/// The colour-library upload of an adapted colour: add, create, apply.
struct adaptedColorUploadState {
    bool addColorPending = false;
    bool createPending = false;
    bool applyPending = false;
    bool applyWanted = false;
    Triple adaptedLab{0, 0, 0};
    std::string colorName, nameSuffix, libraryFolder, fullName;
};

/// The panel settings beside the session.
struct measSettings {
    bool certificationMode = true;
    /// The channel of the spot chosen in the spot selector; -1 for none.
    std::int32_t selectedSpotIndex = -1;
    Triple xyzCorrection{1.0f, 1.0f, 1.0f};
    /// The factors a correlation run found in force; back when it derives none.
    Triple factorsBeforeCorrelation{1.0f, 1.0f, 1.0f};
    /// True: a measurement fills the "measured" rows; false the "adapted".
    bool measureIntoMeasured = false;
    std::string currentSensorName, currentSpotName;
    std::shared_ptr<instrument> currentInstrument;
    /// The sensor changed its measuring mode and wants a calibration for it
    /// (the drivers keep no such flag of their own).
    bool sensorModeChanged = false;
    std::unique_ptr<adaptSearchRecord> adaptSearch;
    adaptedColorUploadState adaptedColorUpload;
};

measSession& theMeasSession();
measSettings& theMeasSettings();
/// Both back to their initial values (tests).
void resetMeasurementStateForTest();

/// The six sensor names of the panel's table that make a driver.
bool isPanelSensorName(const std::string& name);

/// Disconnects the instrument in use, makes the driver the selected sensor
/// name stands for (the previous one is let go), with its picture under
/// `resourcesFolder` + "/Instruments", and opens it; waits 100 ms after a
/// successful open. False for a name outside the table (the disconnected
/// previous driver stays) and for a driver that does not open (it stays).
bool createSelectedInstrument(const std::string& resourcesFolder);

/// An instrument is connected that is not calibrated and wants a
/// calibration, for itself or for its mode.
bool sensorNeedsCalibration();

} // namespace orvane
