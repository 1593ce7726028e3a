#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tiles/TileRenderer_CPU.h"
#include "tiles/TileRenderer_GPU.h"

namespace orvane {

/// Colours tiles on the processor and shows them through OpenGL: the proofs
/// the GLSL effects cannot colour (n-colour images, more channels than the
/// GPU path takes, contexts without shaders, CPU rendering forced). Input
/// tiles stay in the CPU input cache; each rendered tile becomes an 8-bit
/// display texture in the GPU output cache and is drawn as a rendered tile
/// (the cache effect with paper and modulation, the fallback's, or none).
/// The renderers' thread only.
class TileRenderer_Hybrid : public TileRenderer_GPU, public TileRenderer_CPU {
public:
    explicit TileRenderer_Hybrid(bool useGLSL);
    ~TileRenderer_Hybrid() override;

    /// "CPU", or "CPU-V10,MM" without programs.
    std::string getName() override { return noPrograms ? "CPU-V10,MM" : "CPU"; }
    bool usesShaders() override { return false; }
    bool hasInputTile(const std::string& name) override { return TileRenderer::hasInputTile(name); }
    /// Only the maps: the hybrid draws rendered tiles, so it makes no map textures.
    bool loadProfileMaps(const std::string& profilePath, int intent, const std::string& profileID, bool noSpectral,
                         const std::string& secondProfilePath) override
    {
        return TileRenderer::loadProfileMaps(profilePath, intent, profileID, noSpectral, secondProfilePath);
    }
    bool setupSpotColors(const std::string& spotDefinitionsFile, const std::vector<std::string>& spotNames,
                         bool idealWhite) override
    {
        return TileRenderer::setupSpotColors(spotDefinitionsFile, spotNames, idealWhite);
    }
    bool setSingleChannelProfile(const std::string& grayProfile) override
    {
        return TileRenderer::setSingleChannelProfile(grayProfile);
    }
    bool setBitmapForTileWithID(const Bitmap& bitmap, const std::string& name) override
    {
        return TileRenderer::setBitmapForTileWithID(bitmap, name);
    }
    /// Colours the tile on the CPU (into `*out`, or into a bitmap of its own
    /// when none is given, freed afterwards) and enters it as a texture. A
    /// tile the rendered-tile cache holds is read from its file instead,
    /// into `*out` when that has the file's form (4 samples of 8 bits).
    bool renderTile(const std::string& name, Bitmap** out, bool flag) override;
    /// Each tile as renderTile(name, out, false) makes it, the colourings
    /// shared among the CPU workers; the uploads stay on this thread, in
    /// order, after the colourings.
    std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs) override;

private:
    /// One tile of a call, from before its colouring to its texture.
    struct Tile {
        std::unique_ptr<Bitmap> own; ///< a bitmap of the call's
        Bitmap* bitmap = nullptr;    ///< what is coloured, or the file's copy
        bool fromFile = false;       ///< the rendered-tile cache's copy: nothing to colour
    };
    /// The file cache's copy of the tile (unless `flag`), or the bitmap to
    /// colour it into; false without an input tile.
    bool prepareTile(const std::string& name, Bitmap* callers, bool flag, Tile& tile);
    /// The coloured tile into the output cache (and the overlay's render).
    bool enterTile(const std::string& name, Tile& tile, bool flag);
};

} // namespace orvane
