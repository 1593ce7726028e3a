#include "channels/ChannelsStartup.h"

#include "channels/ChannelsFeatures.h"
#include "panels/PanelsStartup.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {

void installChannelsArea()
{
    // The panels area's own part comes first, in the areas' order: the
    // start-up reaches it through this area, as it reaches its info panel.
    installPanelsArea();
    registerViewerFeature("channels", [](qvlViewer& viewer) {
        const ChannelsParts parts = makeChannelsParts(viewer.weakViewer().lock());
        return ViewerFeaturePart{parts.features, parts.panels};
    });
}

} // namespace orvane
