/*
 * Passes one action string down a chain of handlers until one takes it. The router records the
 * text for this thread, points the layer-master state at the viewer, splits the action into name
 * and arguments, and tries the groups in turn. A handler that returns true ends the chain, so an
 * earlier group hides a later one that knows the same name. The two colour-space hooks work
 * through the delayed queue: the first queues the action whose handler runs the second.
 */
#include "viewer/ActionRouter.h"

#include <cstdio>
#include <utility>

#include "documents/ImageDocument.h"
#include "markup/AttributeValues.h"
#include "markup/ListActions.h"
#include "session/AsyncCalls.h"
#include "session/ViewerParameters.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatures.h"

namespace orvane {

namespace {

using Args = std::vector<std::string>;

// The pause actions, by exact name.
bool pauseAction(const std::string& name)
{
    // The name alone decides; arguments given with a pause action are ignored.
    static const struct {
        const char* name;
        void (*run)();
    } kPauses[] = {
        {"stopEverything", stopEverything},   {"enableEverything", enableEverything},
        {"pauseRendering", pauseRendering},   {"resumeRendering", resumeRendering},
        {"pauseDownloading", pauseDownloading}, {"resumeDownloading", resumeDownloading},
        {"enableMeasuring", enableMeasuring}, {"cancelEditing", cancelEditing},
        {"enableEditing", enableEditing},
    };
    for (const auto& pause : kPauses)
        if (name == pause.name) {
            pause.run();
            return true;
        }
    return false;
}

// True means the name was recognised, not that the action succeeded: resetColorSpace without
// arguments is reported and still ends the chain.
bool viewerWideAction(qvlViewer& viewer, const std::string& name, const Args& args)
{
    if (pauseAction(name)) return true;
    if (name == "setNeedsDisplay") {
        viewer.requestRedraw();
        return true;
    }
    // Recognised; the measuring-cancelled flag stays as stopEverything left it.
    if (name == "cancelMeasuring") return true;
    // First step of a colour-space change. resetColorSpace then queues afterResetColorSpace, whose
    // hook enables everything again once it has a proof XML.
    if (name == "beforeResetColorSpace") {
        stopEverything();
        return true;
    }
    if (name == "resetColorSpace") {
        // The hook ignores the number, but an action without one is reported and queues nothing.
        if (args.empty())
            qvlViewer::reportMissingArguments();
        else
            viewer.afterResetColorSpaceHook(std::atoi(args[0].c_str()));
        return true;
    }
    if (name == "afterResetColorSpace") {
        viewer.stopEverythingHook();
        return true;
    }
    if (name == "postUpdateTriggers") {
        (void)viewer.animateProgress();
        return true;
    }
    return false;
}

bool featureHandlers(qvlViewer& viewer, const std::string& name, const Args& args, int /*x*/, int /*y*/)
{
    // featuresPort is dereferenced unchecked, so it must be set before an action gets this far.
    // The `||` chain stops at the first handler that returns true, which makes the order of the
    // calls their priority.
    ViewerFeaturesPort& f = *viewer.featuresPort;
    return viewer.topLevelActions(name, args) || f.printAction(name, args) || f.emailAction(name, args) ||
           f.thumbnailAction(name, args) || viewer.commandActions(name, args) || f.notesAction(name, args) ||
           f.noteToolAction(name, args) || f.signoffAction(name, args) || f.infoAction(name, args) ||
           f.measPanelAction(name, args) || f.fxPanelAction(name, args) || f.channelsPanelAction(name, args);
}

void lastActions(qvlViewer& viewer, const std::string& name, const Args& args)
{
    // Both names read args[0] below, so an empty list has to be turned away first. The filter
    // actions accept an empty list and are left out.
    const bool needsOne = name == "showPannelFrame4" || name == "togglePanel";
    if (needsOne && args.empty()) {
        qvlViewer::reportMissingArguments();
        return;
    }
    if (name == "showPannelFrame4")
        viewer.showPanelFrame(args[0]);
    else if (name == "togglePanel")
        viewer.togglePanel(args[0], false);
    else if (name == "copyPasteImageName")
        viewer.copyPasteImageName();
    else if (name == "clearImageSearchField")
        viewer.clearImageSearchField();
    // Without an argument the filters are cleared, so that "Show All" works.
    else if (name == "thumbImagesSearchFilterChanged")
        viewer.setThumbSearchFilter(args.empty() ? std::string() : args[0]);
    else if (name == "thumbImagesSignoffFilterChanged")
        viewer.setThumbSignoffFilter(args.empty() ? std::string() : args[0]);
}

// One text for each thread, so dispatches on different threads do not see each other's action.
thread_local std::string theRoutedAction;

// The routed text for one call, put back afterwards (a handler may route again).
class RoutedAction {
public:
    // The initialiser moves the old text out before the body stores the new one. If "a()" routes
    // "b()", handlers see "b()" until the inner object goes, then "a()" again.
    explicit RoutedAction(const std::string& action) : myEarlier(std::move(theRoutedAction)) { theRoutedAction = action; }
    ~RoutedAction() { theRoutedAction = std::move(myEarlier); }
    RoutedAction(const RoutedAction&) = delete;
    RoutedAction& operator=(const RoutedAction&) = delete;

private:
    std::string myEarlier;
};

} // namespace

// The reference is to the live text, which a nested dispatch or the end of this one rewrites; a
// handler that needs it later must copy it.
const std::string& routedActionText() { return theRoutedAction; }

std::string wholeActionArgument(const std::string& action)
{
    const std::size_t open = action.find('(');
    const std::size_t close = action.rfind(')');
    // "note(a,b(c))" gives "a,b(c)". A reversed pair such as ")(" gives "", as does an empty
    // argument list.
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return action.substr(open + 1, close - open - 1);
}

void viewerActionRouter(const std::shared_ptr<qvlViewer>& viewer, const std::string& action, int x, int y)
{
    if (!viewer) return;
    const RoutedAction routed(action);
    // The viewer's handlers read the last routed viewer's master and
    // resources; the list actions this thread's current master, the
    // viewer's for this dispatch (a widget's lists are the widget's).
    setMainLayerMaster(viewer->layerMaster, viewer->resourcesFolder);
    const CurrentLayerMasterScope current(viewer->layerMaster);
    const std::string name = getActionName(action);
    const Args args = splitActionArguments(action);
    uiActions lists;
    if (lists.performAction(name, args)) return;
    if (viewerWideAction(*viewer, name, args)) return;
    if (featureHandlers(*viewer, name, args, x, y)) return;
    lastActions(*viewer, name, args);
}

// ---- the colour-space hooks -----------------------------------------------------

void qvlViewer::afterResetColorSpaceHook(int /*value*/)
{
    // What the viewer's views queued before the display's colours changed is
    // for the proof it loads again; the floating widgets keep their queues
    // (the server's replies they wait for).
    if (layerMaster) layerMaster->clearDelayedActions();
    // Null images and those whose master has gone are skipped; lock() keeps a master alive while
    // its queue is cleared.
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot())
        if (const std::shared_ptr<qvlLayerMaster> master = image ? image->layerMaster.lock() : nullptr)
            master->clearDelayedActions();
    // This has to follow the clearing of the same queue above, which would otherwise drop it.
    if (layerMaster) layerMaster->addDelayedAction("afterResetColorSpace()");
}

// Ends the colour-space change. With a stored proof XML the thumbnails are rebuilt and everything
// is enabled; otherwise the complete XML is requested, with the follow-up actions passed along as
// text. The calibrate button is updated either way.
void qvlViewer::stopEverythingHook()
{
    const std::string proofXml = lastProofUpdate();
    if (!proofXml.empty()) {
        if (owner) owner->buildThumbnails(proofXml);
        enableEverything();
    } else if (const ViewerParameters* proof = proofParameters()) {
        callS_APIGetCompleteProofXMLString(proof->proofID, "~stopEverything()~updateProofCallback()");
    }
    featuresPort->updateCalibrateButtonForDisplay(currentDisplayIndex, true);
}

} // namespace orvane
