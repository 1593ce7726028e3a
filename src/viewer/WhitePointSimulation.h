#pragma once

// Showing an image as under the proof's other white point (D50 against D65)
// without recalibrating the display: the display's two calibrations, one
// per white point, give the ratio that scales the image's rendered red,
// green and blue. Beside it the white-point correction of a display's video
// lookup table.
//
// Threads: the view's UI thread (LayerMaster.h): deferred actions and the
// display-profile loading; no lock of its own.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/AlertDialog.h"
#include "viewer/SimulationFactor.h"

namespace orvane {

class qvlImg;
struct displayConfigEntry;

using CalibrationWhite = std::array<float, 3>;
/// Used when a display profile cannot be opened.
inline constexpr CalibrationWhite kDefaultWhiteD50{1.0f, 0.932f, 0.788f};
inline constexpr CalibrationWhite kDefaultWhiteD65{0.994f, 0.98f, 0.945f};


/// (S + f (D - S)) / S per channel, in double precision.
CalibrationWhite simulationGains(const CalibrationWhite& source, const CalibrationWhite& destination, float factor);

/// The proof's white point, the other one and the other calibration's profile.
struct OtherWhitePointProfile {
    std::string whitePoint;
    std::string otherWhitePoint;
    std::string otherProfilePath;
};
/// The other profile of a display profile made for `whitePointName`
/// ("D50", "D65", or a booth's "D50_LK"): the white point is swapped where
/// the file's base name carries it as "_" + name (its last occurrence,
/// followed by "_" or the end of the name), never in a folder. None for a
/// white point that is neither D50 nor D65 (a Kelvin one) or a name that
/// does not carry it.
std::optional<OtherWhitePointProfile> otherWhitePointProfile(const std::string& profilePath,
                                                             const std::string& whitePointName);

/// The gains, or why they cannot be made: the lines and the button action
/// of the missing-profile dialog (none for a profile that does not name a
/// D50 or D65 white).
struct OtherWhitePointOutcome {
    std::optional<CalibrationWhite> gains;
    std::vector<std::string> messageLines;
    std::string buttonAction;
};
/// Reads the two calibrations' whites (the defaults for an own profile that
/// cannot be read) and logs the "SIMULATE" lines.
OtherWhitePointOutcome simulateOtherWhitePoint(const std::string& profilePath, const std::string& whitePointName,
                                               float factor);
/// The dialog "alertDialogMissingProfile" for an outcome without gains.
AlertDialogRequest missingProfileDialog(const OtherWhitePointOutcome& outcome);

/// What the simulation asks of the viewer showing the image.
class OtherWhitePointHost {
public:
    virtual ~OtherWhitePointHost() = default;
    /// The profile the viewer's selected display should have for the proof.
    virtual std::string desiredDisplayProfile() = 0;
    /// "D50", "D65", a booth's code or a Kelvin text.
    virtual std::string whitePointName() = 0;
    virtual void closeContextMenu() = 0;
    virtual void showMissingProfileDialog(const AlertDialogRequest& request) = 0;
};
using SimulationGainsSink = std::function<void(float red, float green, float blue)>;
/// Applies the flag: off sets the gains to 1, 1, 1; on sets the simulated
/// gains or, when they cannot be made, closes the menu and shows the dialog
/// (the gains stay). The flag as it stands afterwards.
bool applyOtherWhitePoint(bool flag, OtherWhitePointHost& host, const SimulationGainsSink& setGains);

class qvlViewer;

/// The calibration dialogs' display-profile services. Until they are
/// installed, a stand-in that records its calls, names the profile as the
/// calibrator does, and loads nothing but re-applies every image's flag.
class ManagedDisplayProfiles {
public:
    virtual ~ManagedDisplayProfiles() = default;
    /// The full path of the ".icc" the display should use for the proof.
    virtual std::string desiredProfileForDisplay(qvlViewer& viewer, int displayIndex);
    /// Loads the managed displays' profiles for the proof's white point,
    /// then sets each image's flag again, so the simulation follows.
    virtual void loadManagedDisplayProfiles(qvlViewer& viewer, bool first, bool second);
    std::vector<std::string> calls;
};
void setManagedDisplayProfiles(std::shared_ptr<ManagedDisplayProfiles> services);
std::shared_ptr<ManagedDisplayProfiles> managedDisplayProfiles();

/// The image's flag applied through its owning viewer and its view; nothing
/// when the viewer is gone. Installed as the documents' applier at start-up
/// (installWhitePointSimulation; tests call it again).
void applySimulateOtherWhitePoint(qvlImg& image);
void installWhitePointSimulation();

/// The displays widget's step: the display's current system profile's
/// video table, each channel's entries times its factor (truncated, kept
/// within 0 to 65535), loaded into the display's gamma ramp. Nothing when
/// `apply` is false. False when nothing was loaded: a table under 100
/// bytes or of another form ("unsupported video lut, calibrate the display
/// first" on standard error), a factor that is not finite, or a display
/// that refuses the ramp.
bool applyWhitePointToVideoLut(int displayIndex, float red, float green, float blue, bool apply);
/// A metamerism target's white gains (0 to 255, 255 is 1) applied to the
/// display's video lookup table through applyWhitePointToVideoLut.
bool applyDisplayWhitePointCorrection(const displayConfigEntry& entry, int displayIndex);

} // namespace orvane
