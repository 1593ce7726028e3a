// The area's start-up puts the information panel and the curve editor's
// actions into every viewer the shell's factory makes.
#include <gtest/gtest.h>

#include "ViewerObjectSupport.h"
#include "channels/ChannelsStartup.h"
#include "panels/InfoPanel.h"
#include "support/DebugCapture.h"
#include "viewer/ActionRouter.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {
namespace {

struct Installed {
    Installed() { installChannelsArea(); }
    ~Installed() { clearViewerFeaturesForTest(); }
};

struct ChannelsStartup : testing::Test, Installed, test::ViewerFixture {};

TEST_F(ChannelsStartup, aNewViewerBuildsTheInformationPanelAndTakesItsActions)
{
    EXPECT_EQ(registeredViewerFeatures(), (std::vector<std::string>{"panels", "channels"}));
    viewer->config.panelSelected.clear();
    viewerActionRouter(viewer, "togglePanel(infos)", 0, 0);
    const auto panel = std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->printProcessesCombo());
    EXPECT_TRUE(panel->sourceProfilesCombo());

    // The panel's names are the channels part's, any other is not.
    test::DebugCapture debug;
    EXPECT_FALSE(viewer->featuresPort->infoAction("deleteFlexoProcess", {}));
    EXPECT_EQ(debug.count("missing arguments"), 1);
    EXPECT_TRUE(viewer->featuresPort->infoAction("cancelFlexoProcessEdit", {}));
    EXPECT_FALSE(viewer->featuresPort->infoAction("notAnInfoAction", {}));
    EXPECT_FALSE(viewer->panels().splineEditorDocked());
}

} // namespace
} // namespace orvane
