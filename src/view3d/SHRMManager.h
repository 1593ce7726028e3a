#pragma once

// The reflection-map builder an object view owns: its lists of material
// maps and the environment it builds for. This one builds nothing yet: the
// lists stay empty and the two renderings answer false with one line; it
// records what it was asked (the asset database ships the maps the object
// view would otherwise have built).
//
// Threads: the viewer thread of its object view.

#include <string>
#include <vector>

#include "view3d/MaterialMaps.h"

namespace orvane {

class SHRMManagerBase {
public:
    SHRMManagerBase();
    virtual ~SHRMManagerBase();
    SHRMManagerBase(const SHRMManagerBase&) = delete;
    SHRMManagerBase& operator=(const SHRMManagerBase&) = delete;

    /// Empties every list of maps.
    virtual void clearMaps();
    /// Phong lobes of the environment, one per exponent, side by side
    /// (cube crosses) or one under the other (lat-long), into one image.
    virtual bool buildPhongShrm(const std::vector<int>& exponents, const std::string& environment, int faceSize,
                                const std::string& outputPath, bool latLong, float intensity);
    /// The reflection map of a finish's 1-D BRDF profile.
    virtual bool build1DBrdfShrm(const std::string& brdf, float a, float b, const std::string& outputPath);

    BumpMapList bumpMaps;
    ModMapList modMaps;
    TexMapList texMaps;
    Tex1DMapList tex1DMaps;
    std::string environment;
    /// The renderings asked for, one line each ("phong <output>", "brdf <output>").
    std::vector<std::string> requests;
};

} // namespace orvane
