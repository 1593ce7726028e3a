#pragma once

// A fake layout with the UI layer master the viewer gives a layout: a view of
// its own with a UI-objects layer and the viewer's resources.

#include <memory>

#include "DocumentFakes.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {

class MasterLayout : public FakeImagesLayout {
public:
    MasterLayout()
    {
        view->instance = instance;
        layerMaster = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "test", 0));
        layerMaster->createUIObjectsLayer(0);
        layerMaster->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    std::shared_ptr<qvlUIObjectsLayer> layer() { return layerMaster->getUIObjectsLayer(); }

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
};

} // namespace orvane::test
