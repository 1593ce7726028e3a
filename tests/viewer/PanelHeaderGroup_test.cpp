// The header's lines build a real group through the objects layer: every
// object with its id, whatever the title holds.
#include <gtest/gtest.h>

#include "MarkupTestSupport.h"
#include "viewer/PanelHeader.h"

namespace orvane {
namespace {

// Supplies a layer that can build the header's group: the type registered here has to be the
// headerType the test puts in its inputs.
struct PanelHeaderGroup : testing::Test, test::LayerFixture {
    PanelHeaderGroup() : test::LayerFixture(900, 600, {})
    {
        layer->registerGroupType("infoHeader",
                                 [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<qvlUIGroup>(m); });
    }
};

TEST_F(PanelHeaderGroup, LinesBuildThroughCreateGroup)
{
    for (const char* title : {"cover.tif", "it's <a> & b.tif"}) {
        SCOPED_TRACE(title);
        PanelHeaderInputs in;
        // Must match the registered group type, or the layer has no builder for the group.
        in.headerType = "infoHeader";
        in.titleText = title;
        in.searchText = "a & 'b'";
        in.panelName = "infos";
        // Gives the header its measurement tab, which the id "meas" below relies on.
        in.canEditSourceProfile = true;
        const std::shared_ptr<qvlUIGroup> group =
            layer->CreateGroup("<root>" + panelHeaderMarkup(in) + "</root>", true, nullptr, nullptr);
        ASSERT_TRUE(group);
        // The name comes from the group box line of the markup, whose id is "panelHeader"; the
        // other lines become objects inside the group.
        EXPECT_EQ(group->getName(), "panelHeader");
        for (const char* id : {"infosFrame", "infos", "channelsWarning", "meas", "fx", "title", "panelsLockButton",
                               "separation", "searchLabel", "searchImages", "clearSearch", "copyPasteSearch",
                               "filterDropdown", "separation1"})
            EXPECT_TRUE(group->getObject(id)) << id;
        // The second title builds a group of the same name, so the first one has to leave the
        // layer.
        layer->removeGroup(group);
    }
}

} // namespace
} // namespace orvane
