/*
 * Registers a factory that gives a viewer its own sign-offs feature; the returned panels port
 * shares ownership and so keeps it alive.
 */
#include "panels/PanelsStartup.h"

#include "panels/SignoffsPanel.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {

void installPanelsArea()
{
    registerViewerFeature("panels", [](qvlViewer& viewer) {
        const auto feature = std::make_shared<SignoffsPanelFeature>(viewer.weakViewer().lock());
        return ViewerFeaturePart{nullptr, std::make_shared<SignoffsPanelsPort>(feature)};
    });
}

} // namespace orvane
