/*
 * Keeps one process-wide list of material presets, in which a name occurs at most once because
 * every insertion goes through the same replace-or-append step. The built-ins take that path too,
 * so a preset added later under a built-in name takes over its place. Lookups hand out copies,
 * while the whole list is handed out by reference.
 */
#include "documents/MaterialPresets.h"

namespace orvane {

namespace {

std::vector<MaterialPreset>& presets()
{
    static std::vector<MaterialPreset> list;
    return list;
}

} // namespace

void buildMaterialPresets()
{
    // The built-ins set no emboss: flat.
    struct Row {
        const char* name;
        bool substrate;
        float opacity, gloss;
    };
    static const Row rows[] = {{"Paper", true, 1, 0},
                               {"Glossy Paper", true, 1, 0.2f},
                               {"Foil", false, 1, 0},
                               {"Default Ink", false, 1, 0.05f},
                               {"Metallic Ink", false, 1, 0.4f}};
    for (const Row& row : rows) {
        MaterialPreset preset;
        preset.name = row.name;
        preset.isSubstrate = row.substrate;
        preset.opacity = row.opacity;
        preset.gloss = row.gloss;
        preset.emboss = 0;
        addMaterialPreset(preset);
    }
}

void addMaterialPreset(const MaterialPreset& preset)
{
    for (MaterialPreset& existing : presets())
        if (existing.name == preset.name) {
            existing = preset;
            return;
        }
    // Appending can reallocate the list, so references or iterators to elements taken earlier
    // through getMaterialPresets() may dangle afterwards.
    presets().push_back(preset);
}

std::optional<MaterialPreset> findMaterialPreset(const std::string& name)
{
    for (const MaterialPreset& preset : presets())
        if (preset.name == name) return preset;
    return std::nullopt;
}

const std::vector<MaterialPreset>& getMaterialPresets() { return presets(); }

} // namespace orvane
