// The images layout as a viewer sees it in a target: only its layer master.
#pragma once

#include <memory>

#include "ui/layers/LayerMaster.h"
#include "viewer/ViewerSeams.h"

namespace orvane::fuzz {

class MasterLayout : public ViewerLayoutPort {
public:
    explicit MasterLayout(std::shared_ptr<qvlLayerMaster> master) : myMaster(std::move(master)) {}
    std::shared_ptr<qvlLayerMaster> layerMaster() override { return myMaster; }

private:
    std::shared_ptr<qvlLayerMaster> myMaster;
};

} // namespace orvane::fuzz
