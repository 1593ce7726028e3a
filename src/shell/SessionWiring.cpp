#include "shell/SessionWiring.h"

#include <memory>

#include "session/AsyncCalls.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"
#include "session/ViewerParameters.h"
#include "session/ViewerParmsReader.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane {

void installSessionModel()
{
    // The call-out posts to the browser's UI thread, so the model's worker
    // threads may run scripts too.
    setPageScriptRunner([](const std::string& script) { return callJavaScriptV6(script.c_str()); });

    SessionModelServices services;
    services.makeViewerParameters = [](const ViewerInstancePtr&) { return std::make_shared<ViewerParameters>(); };
    services.parseViewerParms = [](ViewerParameters& record, const std::string& viewerXml,
                                   const std::string& permissionsXml, const std::string&) {
        // The proof updates pass no version document; the reader takes no local settings here.
        return parseViewerParms(record, viewerXml, permissionsXml.empty() ? nullptr : &permissionsXml, nullptr);
    };
    services.parseImageNotes = [](ViewerParameters& record, const std::string& xml) {
        return parseImageNotes(record, xml);
    };
    services.sendServerPrefsUpdate = [](const std::string& text, bool send) {
        if (send) (void)sendServerPrefsUpdate(text);
    };
    services.receiveCompanyPrintProcesses = [](const std::string& text) {
        getServerPrefs().receiveCompanyPrintProcesses(text);
    };
    services.openPendingWidget = [] { openPendingWidget(); };
    services.requestWSDLLoad = [] { requestWSDLLoad(); };
    services.startNextAsyncCall = [] { startNextAsyncCall(); };
    services.setServerBuildFromVersion = [](const std::string& version) { setServerBuildFromVersion(version); };
    services.startGetProof = [](const std::string& answer) { startGetProof(answer); };
    setSessionModelServices(std::move(services));
}

void uninstallSessionModel()
{
    setSessionModelServices({});
    setPageScriptRunner({});
}

} // namespace orvane
