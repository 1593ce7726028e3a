#include "channels/ChannelsStartup.h"

#include "channels/ChannelsFeatures.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {

void installChannelsArea()
{
    registerViewerFeature("channels", [](qvlViewer& viewer) {
        const ChannelsParts parts = makeChannelsParts(viewer.weakViewer().lock());
        return ViewerFeaturePart{parts.features, parts.panels};
    });
}

} // namespace orvane
