// Fresh proof descriptions, read-only data and notes from the page, applied
// to the open viewer with the timers paused, so that no timer callback runs
// on a half-rebuilt viewer.

#include <algorithm>

#include "foundation/Base64.h"
#include "foundation/Timers.h"
#include "shell/ViewerAbort.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"

namespace orvane {

namespace {

void applyProofUpdate(ShellViewer& viewer, ViewerParameters& fresh, const SessionModelServices& session)
{
    ViewerParameters* current = viewer.proofParameters();
    std::vector<int> changed;
    if (current && session.updateFrom) {
        changed = session.updateFrom(*current, fresh);
        viewer.proofImagesReplaced();
    }

    if (!changed.empty()) {
        std::vector<std::string> toggled;
        for (const ShellImageDocumentRef& document : viewer.openDocuments())
            if (std::find(changed.begin(), changed.end(), document->proofImageId()) != changed.end())
                toggled.push_back(document->identifyingText());
        for (const std::string& text : toggled) viewer.toggleFX(text);
    }

    if (const ShellLayerMasterRef master = viewer.layoutLayerMaster()) master->dropTooltip();
    viewer.resetThumbnailBar();
    viewer.createThumbnailBar("thumbnails", 0, 135, 0);
    viewer.buildToolbar();
    viewer.updateCalibrateButtonForCurrentDisplay(0);
    viewer.updateThumbnails();
    viewer.setRestoreViewFlag(true);

    if (current && session.proofImagePath && session.serverUrl) {
        for (const ShellImageDocumentRef& document : viewer.openDocuments()) {
            const std::optional<std::string> path = session.proofImagePath(*current, document->proofImageId());
            if (!path) continue;
            const ShellImageDocumentRef replacement =
                viewer.replaceImage(session.serverUrl(*current) + *path, document->layoutPosition());
            viewer.selectImage(replacement);
        }
    }

    viewer.togglePanel(viewer.currentPanelName(), true);
    viewer.hideActivePopup();
    viewer.setToolbarLock(viewer.toolbarLock());
}

// The common frame of the two proof updates: keeps the text, reads it into a
// fresh record owned by the instance and hands a parsed record to `apply`,
// all with the timers paused; the viewer-wide pauses are lifted in any case.
template <class Apply>
void applyParsedUpdate(const ViewerInstancePtr& instance, const std::string& text, Apply apply)
{
    const ShellViewerRef viewer = instance->getViewer();
    if (!viewer) {
        enableEverything();
        return;
    }
    setLastProofUpdate(text);
    const std::string xml = base64Decode(text);
    const SessionModelServices session = sessionModelServices();
    pauseAllTimers();
    if (session.makeViewerParameters && session.parseViewerParms) {
        ViewerParametersRef fresh = session.makeViewerParameters(instance);
        if (fresh && session.parseViewerParms(*fresh, xml, "", "")) apply(*viewer, std::move(fresh), session);
    }
    enableEverything();
    resumeAllTimers();
}

} // namespace

void qvlViewerInstance::buildThumbnails(const std::string& text)
{
    setViewerAbortFlag(false);
    applyParsedUpdate(shared_from_this(), text,
                      [](ShellViewer& viewer, ViewerParametersRef fresh, const SessionModelServices& session) {
                          applyProofUpdate(viewer, *fresh, session);
                      });
}

void qvlViewerInstance::reloadViewerParameters(const std::string& text)
{
    // A record that failed to parse is dropped and the old one stays.
    applyParsedUpdate(shared_from_this(), text,
                      [](ShellViewer& viewer, ViewerParametersRef fresh, const SessionModelServices&) {
                          viewer.replaceReadOnlyParameters(std::move(fresh));
                      });
}

void qvlViewerInstance::reloadImageNotes(const std::string& xml)
{
    const ShellViewerRef viewer = getViewer();
    if (!viewer) return;
    const ToolkitServices toolkit = toolkitServices();
    if (toolkit.inputWindowsOpen && toolkit.inputWindowsOpen()) return;
    if (viewer->noteEditFlag()) return;

    const SessionModelServices session = sessionModelServices();
    pauseAllTimers();
    ViewerParameters* parameters = viewer->proofParameters();
    if (parameters && session.parseImageNotes && session.parseImageNotes(*parameters, xml)) {
        viewer->queryCurrentImageAnnotations();
        viewer->createNotesPanel();
        if (session.loadImageNotes) session.loadImageNotes(*viewer);
        viewer->setToolbarLock(viewer->toolbarLock());
    }
    enableEverything();
    resumeAllTimers();
}

} // namespace orvane
