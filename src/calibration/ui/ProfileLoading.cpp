// Loading the managed displays' profiles when a proof opens, its white point
// switches, the displays change or the user asks for it.

#include <chrono>
#include <thread>

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "documents/ImageDocument.h"
#include "foundation/Cancellation.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerConfig.h"

namespace orvane {

namespace {

const myLogger& profilesLog()
{
    static const myLogger channel = detail::namedLogger("profiles");
    return channel;
}

// The simulation follows the profiles now in place.
void applyImageFlagsAgain(qvlViewer& viewer)
{
    for (const std::shared_ptr<qvlImg>& image : viewer.imagesSnapshot())
        if (image) image->setSimulateOtherWhitePoint(image->getSimulateOtherWhitePoint());
}

} // namespace

void CalibrationUI::loadManagedDisplayProfiles(bool force)
{
    // A monitor takes its tables at the pace of the engine clock's pauses
    // between the portions (an NEC or a BenQ commits one seconds after the
    // last): the viewer's end, whose cancel the viewer thread carries, must
    // not cut those short, or the monitor keeps a table half written. The
    // load goes on to its end, and the viewer's end waits for it.
    const CancelScope uncut{std::stop_token()};
    const myLogger& log = profilesLog();
    log.print("starting\n");
    if (!myViewer.hasManagedDisplay()) {
        myViewer.setLoadingProfileButton(false);
        log.print("Bailing out.\nEither no managed display selected or user not allowed to manage colors\n");
        applyImageFlagsAgain(myViewer);
        return;
    }
    const CalibrationUIServices services = calibrationUIServices();
    (void)prepareSelfCalibratedProfiles();
    applyCalibrationSettings();
    checkViewBoothSelection();
    myViewer.setLoadingProfileButton(true);

    for (std::size_t p = 0;; ++p) {
        // The list is read again for every entry: it may change meanwhile.
        const std::vector<CalibratorDisplay> entries = services.calibrator->displayEntries();
        if (p >= entries.size()) break;
        const CalibratorDisplay& entry = entries[p];
        if (!entry.hasSession) continue;
        if (viewerConfig::stringListContains(myViewer.config.unmanagedDisplays, entry.sessionName)) {
            log.print("Unmanaged display, do not set the profile...\n");
            continue;
        }
        std::string type = entry.monitorType;
        if (type.compare(0, 6, "Native") == 0) {
            log.print("Native profile display, do not set the profile...\n");
            continue;
        }
        log.print("Detecting if we are dealing with a slow LUTs monitor...\n");
        if (type == services.calibrator->defaultDisplayName() && !entry.brand.empty()) type = entry.brand;
        const bool slowLuts = type == "BenQ" || type == "NEC";
        if (slowLuts) log.print("Yes we are...\n");

        const std::int32_t d = entry.number;
        std::string& stored = storedSystemProfiles[d];
        if (stored.empty()) {
            stored = getDisplayProfilePath(getDisplayIDFromIndex(d));
            log.print("storing current system profile for display %d:%s\n", d, stored.c_str());
        }
        std::optional<calibrationStatusEntry> status = findCalibrationStatus(d);
        if (!status) {
            log.print("retrieve the current calibration status for seletected display. Assuming one display "
                      "actually...\n");
            fillupCalibrationStatus(d);
            status = findCalibrationStatus(d);
            if (!status) {
                log.print("status is null ?\nlets skip the display then...\n");
                continue;
            }
        }
        if (slowLuts && !force && stored == status->desiredProfilePath) {
            log.print("(not forcing, so ignore) because same profile already set for display %d:%s\n", d,
                      stored.c_str());
            (void)openProfileVcgt(d, stored.c_str());
            log.print("Checking OMI and exit...\n");
            updateCalibrateButtonForDisplay(d, true);
            continue;
        }
        log.print("loading profile for display %d\n", int(p + 1));
        const auto start = std::chrono::steady_clock::now();
        (void)services.calibrator->setSystemProfile(p, status->desiredProfilePath, true);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        log.print("elapsed time = %d seconds\n", int(seconds.count()));
        log.print("Checking OMI and exit...\n");
        updateCalibrateButtonForDisplay(d, true);
        refreshCalibrateStatus(d);
    }

    log.print("done loading profiles\n");
    // The views take the profiles now in place at their next frame.
    noteDisplayProfilesChanged();
    myViewer.setLoadingProfileButton(false);
    updateCalibrateButtonLight();
    // The progress shown while the profiles changed (a white-point switch) ends with them.
    myViewer.hideProgress();
    applyImageFlagsAgain(myViewer);
    myViewer.menuState[1] = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace orvane
