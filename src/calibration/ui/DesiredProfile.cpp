// The profile each proof target calls for on a display, and the settings of
// displays that calibrate themselves.

#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationStatus.h"
#include "calibration/ui/CalibrationUI.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "session/ViewerParameters.h"
#include "viewer/DisplaySelfCalibration.h"
#include "viewer/Viewer.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane {

namespace {

// Derives the profile path a proof calls for on a display, and hands the settings of
// self-calibrating EIZO displays to their writer. desiredProfilePathFor takes the display's name
// and the viewer's proof settings, has desiredProfileFileName turn them into a file name, and puts
// the folder in front. The CalibrationUI member and the CalibrationDisplayProfiles one both go
// through it, so they agree on the path. prepareSelfCalibratedProfiles shares only the proof and
// the log channel with that route.
const myLogger& desktopConfigLog()
{
    static const myLogger channel = detail::namedLogger("desktopConfig");
    return channel;
}

} // namespace

// A luminance from 1 to 200 gives -1, everything else 2.2: 120 gives -1, while 250 and the -1 used
// without a proof both give 2.2.
float gammaForLuminanceTarget(float luminance) { return luminance <= 0 || luminance > 200 ? 2.2f : -1.0f; }

std::string desiredProfileFileName(const std::string& displayName, std::int32_t illuminantCode,
                                   std::int32_t luminance, const std::string& boothCode)
{
    profileNameParts parts;
    parts.displayName = stripMonitorMaker(displayName);
    parts.whitePointKind = illuminantCode;
    parts.luminance = luminance;
    parts.gamma = gammaForLuminanceTarget(float(luminance));
    parts.absoluteBlackPoint = true;
    // A booth's code stands in place of the white point.
    parts.whitePointName = boothCode;
    return MakeProfileString(parts) + ".icc";
}

std::string desiredProfilePathFor(const qvlViewer& viewer, std::int32_t displayIndex)
{
    // An index outside the list still yields a path, built on the name "Unknown Display".
    const std::vector<DisplayInfo> displays = getDisplayList().displays();
    const std::string name = displayIndex >= 0 && displayIndex < std::int32_t(displays.size())
                                 ? displays[std::size_t(displayIndex)].name
                                 : std::string("Unknown Display");
    const ViewerParameters* proof = viewer.proofParameters();
    const std::string file = desiredProfileFileName(name, proof ? proof->illuminantCode : 4,
                                                    proof ? proof->getLuminanceTarget() : -1,
                                                    proof ? proof->getViewBoothCode() : std::string());
    desktopConfigLog().print("initial desired profile is:%s\n", file.c_str());
    // joinPath puts the local folder and the file together; the system directory is prefixed as it
    // stands, so its text has to end in a separator.
    if (profileManager().useLocalProfileFolder) return joinPath(profileManager().getProfileFolder(displayIndex), file);
    return getSystemColorDirectory() + file;
}

std::string CalibrationUI::desiredProfileForDisplay(std::int32_t displayIndex)
{
    return desiredProfilePathFor(myViewer, displayIndex);
}

std::string CalibrationDisplayProfiles::desiredProfileForDisplay(qvlViewer& viewer, int displayIndex)
{
    return desiredProfilePathFor(viewer, displayIndex);
}

bool CalibrationUI::prepareSelfCalibratedProfiles()
{
    desktopConfigLog().print(" (do we have self calibrated ones?)\n");
    bool prepared = false;
    const std::vector<std::int32_t> displays = myViewer.config.displays;
    for (std::size_t k = 0; k < displays.size() && k < 2; ++k) {
        const std::int32_t d = displays[k];
        // The starting values describe a display to skip, so one the query leaves untouched is
        // passed over.
        bool isEizo = false, selfOn = false, ignore = true;
        getEizoSelfCalibrationState(d, isEizo, selfOn, ignore);
        if (!isEizo || !selfOn || ignore) continue;
        const ViewerParameters* proof = myViewer.proofParameters();
        const std::string whitePoint = proof ? proof->getWhitePointName() : std::string();
        const int luminance = proof ? proof->getLuminanceTarget() : -1;
        const std::string name = getDisplayNameFromID(getDisplayIDFromIndex(d));
        desktopConfigLog().print("***(prepare profile for self calibrated display:'%s')\n", name.c_str());
        // The port may be unset, in which case nothing is written. The result tells that a display
        // qualified, not what the writer returned.
        if (const auto write = displaySelfCalibrationPorts().writeRecord) (void)write(d, whitePoint, luminance, name, "Eizo");
        prepared = true;
    }
    return prepared;
}

} // namespace orvane
