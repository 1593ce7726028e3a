#pragma once

// The process-wide list of material presets: named material values of a
// label channel (substrate or ink, opacity, gloss, emboss) that the channels
// panel offers as rendering effects and copies into a channel's effect;
// the 3D view draws a label channel with its channel's record.
//
// Threads: the viewer thread only; the list has no lock.

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct MaterialPreset {
    bool resetFlag = false;
    bool isSubstrate = false;
    std::string name;
    float opacity = 1;
    float gloss = 0;
    float emboss = 0;
    std::string extraText1;
    std::string extraText2;
};

/// Adds the five built-in presets ("Paper", "Glossy Paper", "Foil",
/// "Default Ink", "Metallic Ink"); again, it changes nothing.
void buildMaterialPresets();
/// Replaces the preset of the same name (exact comparison) in place, or appends.
void addMaterialPreset(const MaterialPreset& preset);
/// The first preset of exactly that name.
std::optional<MaterialPreset> findMaterialPreset(const std::string& name);
const std::vector<MaterialPreset>& getMaterialPresets();

} // namespace orvane
