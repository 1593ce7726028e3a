/*
 * Decides which booth commands go to the calibrator and what its answer means, then ties both
 * decisions to the viewer. checkViewBoothSelection builds a request from the proof parameters for
 * selectViewBooth; onViewboothSelected later hands the answer to viewBoothSelected, which sends
 * the offset or asks for the retry alert. The two halves meet only in the viewer members behind
 * BoothState, such as the pending flag that one sets and the other reads.
 */
#include "calibration/ui/BoothSelection.h"

#include <fstream>
#include <sstream>

#include "calibration/ui/CalibrationUI.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

std::string trimmed(const std::string& text)
{
    // For "  12\r\n" first is 2 and last is 3, so substr(2, 2) gives "12". Once first is found,
    // last exists too.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

const myLogger& boothLog()
{
    static const myLogger channel = detail::namedLogger("desktopConfig");
    return channel;
}

} // namespace

bool isCommandSafeBoothText(const std::string& text) { return text.find_first_of("'\",()") == std::string::npos; }

// All texts are checked before the first send, so a refused request leaves the state untouched.
// Pending stays true on the later early returns and for a model already sent; a newly sent model
// clears it, and a not-ready answer raises the alert only while it is clear.
void selectViewBooth(const BoothRequest& request, BoothState& state, const BoothCommandSink& send, const BoothLog& log)
{
    const std::string model = request.model.empty() ? request.connection : request.model;
    if (model.empty()) {
        log("No viewbooth selected in Admin or Proof parameters\n");
        return;
    }
    for (const std::string* text : {&model, &request.connection, &request.whitePoint})
        if (!isCommandSafeBoothText(*text)) {
            log("Refusing viewbooth text with quotes, commas or parentheses: " + *text + "\n");
            return;
        }
    log("Selecting " + model + " viewbooth in Proof\n");
    state.pending = true;
    send("selectViewBoothModel('" + model + "', true)");
    if (!request.canConnect) return;
    log("Viewbooth pref connection is set to: " + request.connection + "\n");
    if (request.connection == "None") return;
    if (model != state.modelSent) {
        state.modelSent = model;
        // Forgets the offset sent for the previous model, so an unchanged value such as 12 goes
        // out again.
        state.offsetSent = -1000;
        state.ready = false;
        // Cleared first: a calibrator that answers within the send reports
        // this selection's outcome.
        state.pending = false;
        send("selectViewBoothModel(" + model + ",true)");
    }
    send("selectViewBoothHardcopyMode(false)");
    send("selectViewBoothIlluminant(" + request.whitePoint + ")");
}

bool viewBoothSelected(bool ready, const std::string& offsetText, BoothState& state, std::int32_t& offset,
                       const BoothCommandSink& send)
{
    state.ready = ready;
    if (!ready && !state.pending) return true;
    offset = toInt(trimmed(offsetText));
    // With 12 in the file and -1000 last sent, the command goes out and offsetSent becomes 12;
    // another answer with 12 sends nothing and still returns false.
    if (offset != state.offsetSent) {
        send("setViewBoothEnvironmentalOffset(" + std::to_string(offset) + ")");
        state.offsetSent = offset;
    }
    return false;
}

std::string viewBoothFailureMessage(const std::string& connection)
{
    // Needs an exact match; any other text, also the empty one passed without proof parameters,
    // gets the second name.
    const std::string booth = connection == "LacunaSolutions SmartLightningSystem"
                                  ? "The LacunaSolutions SmartLightningSystem viewbooth"
                                  : "The JUST Normlicht viewbooth";
    return booth + " could not be initialized.\nCheck that the booth is connected via USB and is turned on.\n"
                   "Or, change the Viewbooth Connection selection in your Account Admin Preferences to None.";
}

std::string readViewBoothOffsetFile()
{
    std::ifstream in(getProgramDataPath("ViewBoothOffset.txt", true), std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the viewer's booth -------------------------------------------------------

namespace {

BoothState boothStateOf(qvlViewer& viewer)
{
    // Filled by position: modelSent, offsetSent, ready, pending. These are references, so writes
    // reach the viewer at once and the state must not outlive it.
    return {viewer.pendingDisplayProfile, viewer.pendingDisplayProfileState, viewer.viewBoothFlags[0],
            viewer.viewBoothFlags[1]};
}

void sendToCalibrator(const std::string& command) { (void)sendCalibratorCommand(command); }

} // namespace

void CalibrationUI::checkViewBoothSelection()
{
    myViewer.removeGroup("viewBoothAlert");
    // Without parameters the request keeps its empty texts, and selectViewBooth logs that and
    // sends nothing.
    const ViewerParameters* parameters = myViewer.proofParameters();
    BoothRequest request;
    if (parameters) {
        request.model = parameters->viewBooth;
        request.connection = parameters->getBoothConnection();
        request.whitePoint = parameters->getWhitePointName();
        request.canConnect = parameters->permissions.CanConnectViewbooth;
    }
    BoothState state = boothStateOf(myViewer);
    selectViewBooth(request, state, sendToCalibrator, [](const std::string& line) { boothLog().print("%s", line.c_str()); });
}

// On failure it empties pendingDisplayProfile, which is the state's modelSent: the next selection
// then differs from it, even for the same booth.
void CalibrationUI::onViewboothSelected(bool ready)
{
    BoothState state = boothStateOf(myViewer);
    std::int32_t offset = 0;
    if (!viewBoothSelected(ready, readViewBoothOffsetFile(), state, offset, sendToCalibrator)) {
        if (ViewerParameters* proof = myViewer.proofParameters()) proof->boothOffset = offset;
        if (ready) boothLog().print("Viewbooth initialized: environmental offset %d\n", int(offset));
        return;
    }
    // The next selection is sent again.
    myViewer.pendingDisplayProfile.clear();
    const ViewerParameters* proof = myViewer.proofParameters();
    const std::string connection = proof ? proof->getBoothConnection() : std::string();
    boothLog().print("Viewbooth could not be initialized: RETRY offered\n");
    registerTypes({"titledObject", "alertDialog"});
    (void)myViewer.showAlertDialogWithActions("viewBoothAlert", viewBoothFailureMessage(connection),
                                              "initializeViewbooth()", "?", "Orvane", 350, 180, -1, -1, "RETRY");
}

} // namespace orvane
