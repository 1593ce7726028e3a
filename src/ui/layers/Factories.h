#pragma once

// Where the layer master gets its UI-objects layer, annotations layer, layer
// widgets and tooltips, and where a render hands its tooltip for the images
// layout to draw. An empty slot gives the toolkit's own: the markup's
// UI-objects layer, a bare annotations layer (it creates nothing), the plain
// layer widget and tooltip, and no docked tooltip. The start-up fills two:
// the annotations area its layer, the documents area the docked tooltip.
// Tests install recording ones in any slot. Any thread (copied under a lock).

#include <functional>
#include <memory>
#include <string>

namespace orvane {

class qvlLayerMaster;
class qvlUIObjectsLayer;
class qvlAnnotationsLayer;
class qvlLayerWidget;
class qvlTooltip;
class qvlViewerInstance;

struct ToolkitFactories {
    std::function<std::shared_ptr<qvlUIObjectsLayer>(const std::shared_ptr<qvlLayerMaster>&)> uiObjectsLayer;
    std::function<std::shared_ptr<qvlAnnotationsLayer>(const std::shared_ptr<qvlLayerMaster>&)> annotationsLayer;
    std::function<std::shared_ptr<qvlLayerWidget>(const std::shared_ptr<qvlLayerMaster>&)> layerWidget;
    std::function<std::shared_ptr<qvlTooltip>(const std::shared_ptr<qvlLayerMaster>&)> tooltip;
    /// The images layout of the instance draws a tooltip box with the text
    /// at (x, y) by the placement word; false when it has no layout.
    std::function<bool(const std::shared_ptr<qvlViewerInstance>& instance, int x, int y, const std::string& text,
                       const std::string& placement)>
        dockTooltip;
};

/// Replaces the whole record; empty slots take the defaults.
void setToolkitFactories(ToolkitFactories factories);
ToolkitFactories toolkitFactories();

std::shared_ptr<qvlUIObjectsLayer> makeSharedUIObjectsLayer(const std::shared_ptr<qvlLayerMaster>& master);
std::shared_ptr<qvlAnnotationsLayer> makeSharedAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
