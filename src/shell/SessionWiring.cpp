#include "shell/SessionWiring.h"

#include <memory>
#include <optional>

#include "session/AsyncCalls.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"
#include "session/Uploads.h"
#include "session/ViewerParameters.h"
#include "session/ViewerParmsReader.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane {

namespace {

uploadFile& modelUpload(UploadKind kind)
{
    switch (kind) {
    case UploadKind::profile: return profileUpload();
    case UploadKind::colourFile: return colorFileUpload();
    case UploadKind::substrateFile: return substrateFileUpload();
    }
    return profileUpload();
}

// The shell's view of the model's upload object of a kind, refreshed on each
// look-up (main thread, as the page's answers). The model's object keeps the
// owner and the callbacks; the view holds no owner, so that it keeps no widget
// alive, and its completion is the model's own completion handler, which also
// ignores an answer that no running upload waits for.
UploadRecord* uploadRecordOf(UploadKind kind)
{
    static UploadRecord records[3];
    UploadRecord& record = records[int(kind)];
    const uploadFile& upload = modelUpload(kind);
    record.active = upload.active;
    record.context = 0;   // the model's callers carry their context in the owner
    record.owner.reset();
    record.fileName = upload.filePath;
    record.chunk = upload.currentChunk;
    record.chunkTotal = upload.chunkCount;
    record.progress = [kind](int, std::shared_ptr<void>, int percent) {
        const uploadFile& current = modelUpload(kind);
        if (current.progressCallback) current.progressCallback(current.owner, percent);
        return 0;
    };
    record.completion = nullptr;
    if (kind == UploadKind::colourFile)
        record.completion = [](int, std::shared_ptr<void>, const std::string&) {
            orvane::colorFileUploadCompleted();
            return 0;
        };
    else if (kind == UploadKind::substrateFile)
        record.completion = [](int, std::shared_ptr<void>, const std::string&) {
            orvane::substrateFileUploadCompleted();
            return 0;
        };
    return &record;
}

} // namespace

void installSessionModel()
{
    // The call-out posts to the browser's UI thread, so the model's worker
    // threads may run scripts too.
    setPageScriptRunner([](const std::string& script) { return callJavaScriptV6(script.c_str()); });

    SessionModelServices services;
    // A record made for an instance is its viewer's record from the start:
    // it checks against the instance's record owner, on whichever thread
    // reads it (the main loop for a start, the viewer thread for an update).
    services.makeViewerParameters = [](const ViewerInstancePtr& instance) {
        auto record = std::make_shared<ViewerParameters>();
        record->setOwner(instance);
        return record;
    };
    services.parseViewerParms = [](ViewerParameters& record, const std::string& viewerXml,
                                   const std::string& permissionsXml, const std::string& localXml) {
        // The page's local settings (versions, language, the booth's
        // connection) come with the start; proof updates pass none.
        return parseViewerParms(record, viewerXml, permissionsXml.empty() ? nullptr : &permissionsXml,
                                localXml.empty() ? nullptr : &localXml);
    };
    services.parseImageNotes = [](ViewerParameters& record, const std::string& xml) {
        return parseImageNotes(record, xml);
    };
    services.updateFrom = [](ViewerParameters& current, ViewerParameters& fresh) {
        (void)updateFrom(current, fresh);
        // The merge exchanged the image lists: `fresh` now holds the previous images.
        const std::vector<std::int32_t> changed = changedImageIDs(fresh, current);
        return std::vector<int>(changed.begin(), changed.end());
    };
    services.proofImagePath = [](ViewerParameters& record, int proofImageId) -> std::optional<std::string> {
        const ProofImage* image = findProofImageById(&record, proofImageId);
        if (!image) return std::nullopt;
        return image->imageLocation;
    };
    services.serverUrl = [](ViewerParameters& record) { return record.serverURL; };
    services.forgetDefaultServerPrefs = [] { forgetDefaultServerPrefs(); };
    services.sendServerPrefsUpdate = [](const std::string& text, bool send) {
        if (send) (void)sendServerPrefsUpdate(text);
    };
    services.receiveCompanyPrintProcesses = [](const std::string& text) {
        changeServerPrefs([text](ServerPrefs& prefs) { prefs.receiveCompanyPrintProcesses(text); });
    };
    services.openPendingWidget = [] { openPendingWidget(); };
    services.requestWSDLLoad = [] { requestWSDLLoad(); };
    services.startGetProof = [](const std::string& answer) { startGetProof(answer); };
    services.loadImageNotes = [](ShellViewer& viewer) { viewer.loadCurrentImageNotes(); };
    services.uploadRecord = [](UploadKind kind) { return uploadRecordOf(kind); };
    services.reportProfileUploadFailure = [](int profileId) { reportProfileUploadFailure(profileId); };
    services.callS_APIAddProfileRecordV6 = [](int profileId) { callS_APIAddProfileRecordV6(profileId); };
    services.continueProfileUpload = [] { continueProfileUpload(); };
    services.callS_APIImportColorLibrary = [] { callS_APIImportColorLibrary(); };
    services.callS_APIImportSubstrate = [] { callS_APIImportSubstrate(); };
    setSessionModelServices(std::move(services));
    // The viewer's record is its UI thread's: a change from elsewhere goes there.
    setServerPrefsOwner([](std::function<void()> task) { runOnViewerUIThread(std::move(task)); });
    // The proof-server calls reach the page through the web-service instance.
    setViewerInstanceSource([] { return ViewerInstanceRef(getWebServiceViewerInstance()); });
}

void uninstallSessionModel()
{
    setServerPrefsOwner({});
    setSessionModelServices({});
    setViewerInstanceSource({});
    setPageScriptRunner({});
}

} // namespace orvane
