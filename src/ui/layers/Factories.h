#pragma once

// Where the layer master gets the objects that later parts of the toolkit,
// the markup reader and the annotations area build: the UI-objects layer,
// the annotations layer, layer widgets and tooltips, and the images layout's
// tooltip drawing. Each is a slot those areas fill at start-up; until one
// does, the master gets a layer that holds nothing, no widget, and the
// toolkit's own tooltips.
// Tests install recording ones. Any thread (copied under a lock).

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
