// A viewer instance with one layer master for an 800 x 600 view whose frame
// geometry is the identity, for targets that build markup into its layers.
#pragma once

#include <memory>

#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::fuzz {

struct MasterScene {
    std::shared_ptr<qvlViewerInstance> instance = makeSharedViewerInstance("fuzz");
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
    MasterScene()
    {
        installUiArea();
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "fuzz", 0));
        const qvlRect rect{0, 0, 600, 800};
        instance->viewport.rect = instance->viewport.windowRect = rect;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
    }
};

} // namespace orvane::fuzz
