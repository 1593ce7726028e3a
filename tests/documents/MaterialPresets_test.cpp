/*
 * Pins down the shared list of material presets: building it twice leaves the built-ins once and
 * in order, lookup by name is exact, and adding under a known name overwrites in place while a new
 * name goes last. The steps act on one shared list, so later checks depend on the earlier calls.
 */
#include "documents/MaterialPresets.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const MaterialPreset& p : getMaterialPresets()) out.push_back(p.name);
    return out;
}

TEST(MaterialPresets, builtInsOnceByNameAndReplacedInPlace)
{
    buildMaterialPresets();
    buildMaterialPresets(); // a second object view
    const std::vector<std::string> expected{"Paper", "Glossy Paper", "Foil", "Default Ink", "Metallic Ink"};
    EXPECT_EQ(names(), expected);
    const auto metallic = findMaterialPreset("Metallic Ink");
    ASSERT_TRUE(metallic);
    EXPECT_FALSE(metallic->isSubstrate);
    EXPECT_FLOAT_EQ(metallic->gloss, 0.4f);
    EXPECT_TRUE(findMaterialPreset("Paper")->isSubstrate);
    EXPECT_FALSE(findMaterialPreset("paper")) << "names compare exactly";

    // isSubstrate is left at its default, so the check after the replacement can tell a whole
    // overwrite from a merge.
    MaterialPreset glossy;
    glossy.name = "Glossy Paper";
    glossy.gloss = 0.5f;
    addMaterialPreset(glossy);
    EXPECT_EQ(names(), expected) << "replaced where it stood";
    EXPECT_FLOAT_EQ(getMaterialPresets()[1].gloss, 0.5f);
    EXPECT_FALSE(getMaterialPresets()[1].isSubstrate) << "every field is the new one's";

    MaterialPreset mine;
    mine.name = "New Fx";
    addMaterialPreset(mine);
    EXPECT_EQ(names().back(), "New Fx");
}

} // namespace
} // namespace orvane
