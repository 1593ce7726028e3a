#pragma once

// A desktop viewer with its information panel open, as the widgets' profile
// helper serves it: the instance's own viewer (made by the viewer area's
// factory) over a real 800 x 600 master of its own view, whose actions the
// viewer's router takes, a session with the profile "Coated" (11) and the
// current image 5 of that source profile. The viewer, channels and widgets
// areas are installed for it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channels/ChannelsStartup.h"
#include "markup/UIObjectsLayer.h"
#include "panels/InfoPanel.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/ViewerSeams.h"
#include "viewer/ViewerStartup.h"
#include "widgets/WidgetsStartup.h"

namespace orvane::test {

class InfoPanelViewer {
public:
    explicit InfoPanelViewer(const std::shared_ptr<qvlViewerInstance>& instance)
    {
        installViewerArea();
        installChannelsArea();
        installWidgets();
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "infos-test", 0));
        const qvlRect rect{0, 0, 600, 800};
        instance->viewport.rect = instance->viewport.windowRect = rect;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
        master->createUIObjectsLayer(0);
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        layout->master = master;
        viewer->setLayoutPort(layout);
        master->setActionCallback(receiver, [weak = std::weak_ptr(viewer)](const std::shared_ptr<void>&,
                                                                            const char* action, int x, int y) {
            if (const auto v = weak.lock()) viewerActionRouter(v, action, x, y);
        });
        viewer->setParameters(std::make_shared<ViewerParameters>());
        viewer->proofParameters()->permissions.CanEditSourceProfile = true;
        auto coated = std::make_unique<ProofProfile>();
        coated->ProfileID = 11;
        coated->Name = "Coated";
        viewer->proofParameters()->profiles.push_back(std::move(coated));
        auto image = std::make_unique<ProofImage>();
        image->proofImageID = 5;
        image->srcProfID = 11;
        viewer->currentProofImage = image.get();
        viewer->proofParameters()->images.push_back(std::move(image));
        viewer->config.panelSelected.clear();
        viewerActionRouter(viewer, "togglePanel(infos)", 0, 0);
    }
    /// The viewer lets the helper go with the panel's part, then goes.
    ~InfoPanelViewer()
    {
        viewer->panels().releaseInfoHelper();
        if (const auto instance = view->instance.lock()) instance->releaseViewer();
        viewer.reset();
        clearViewerFeaturesForTest();
        uninstallWidgets();
    }
    InfoPanelViewer(const InfoPanelViewer&) = delete;
    InfoPanelViewer& operator=(const InfoPanelViewer&) = delete;

    std::shared_ptr<qvlInfoPanel> panel() const
    {
        return std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
    }
    std::shared_ptr<qvlUIObjectComboBox> combo() const
    {
        const auto infos = panel();
        return infos ? infos->sourceProfilesCombo() : nullptr;
    }
    /// The source-profile combo's row ids in order.
    std::vector<std::string> rowIds() const
    {
        std::vector<std::string> ids;
        for (const auto& row : combo()->mRows) ids.push_back(row->getData());
        return ids;
    }

    // The viewer's layout as far as the panel needs it: its master.
    struct MasterLayout : ViewerLayoutPort {
        std::shared_ptr<qvlLayerMaster> master;
        std::shared_ptr<qvlLayerMaster> layerMaster() override { return master; }
    };

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<MasterLayout> layout = std::make_shared<MasterLayout>();
    std::shared_ptr<int> receiver = std::make_shared<int>(0);
    std::shared_ptr<qvlViewer> viewer;
};

} // namespace orvane::test
