#pragma once

// Spherical-harmonic reflection maps as material maps: the .shrm files of a
// reflection map read back (built first when they are missing) and rendered
// for one viewing direction, as six cube faces or one lat-long image.
//
// Ownership: a ShrmList owns its maps (qvlMapList). Threads: the GL thread.

#include <array>
#include <memory>
#include <string>

#include "tiles/Bitmap.h"
#include "view3d/MaterialMaps.h"
#include "view3d/ShrmFile.h"

namespace orvane {

class SHRMManagerBase;

/// One face of a reflection map: its file and its rendered image.
struct SHRMFace : ShrmFace {
    std::unique_ptr<Bitmap> image;
};

class SHRMMapBase : public qvlMap {
public:
    /// Reads "<path>_*.shrm" / "<path>.shrm", building them first when the
    /// map's folder is missing; "None" gives black faces.
    bool load(const std::string& path, const std::string& name) override;
    void unload() override;
    /// Renders the faces for the view direction of `matrix` (column-major)
    /// and uploads them.
    bool update(const float* matrix, bool force) override;

    /// Renders the faces' images for a direction (x = theta / pi, y = phi /
    /// 2 pi) without uploading; false with nothing loaded or once the
    /// builder's stop is asked.
    bool renderFaces(double x, double y);

    std::vector<SHRMFace> faces;
    std::vector<double> basis;

protected:
    explicit SHRMMapBase(int faceCount) : faces(std::size_t(faceCount)) {}
    virtual bool cube() const = 0;
    virtual void upload() = 0;
};

class SHRMCubeMap : public tex_object_cube_map, public SHRMMapBase {
public:
    SHRMCubeMap() : SHRMMapBase(6) {}
    TextureObject* textureObject() override { return this; }
    /// The six faces as a vertical cross, 3 res x 4 res (the -Z face turned
    /// over in the bottom cell).
    std::unique_ptr<Bitmap> makeCrossBitmap() const;

protected:
    bool cube() const override { return true; }
    void upload() override;
};

/// The lat-long map: one face on a 2-D texture of its own.
class SHRMLongLatMap : public tex_object_2D, public SHRMMapBase {
public:
    SHRMLongLatMap() : SHRMMapBase(1) {}
    TextureObject* textureObject() override { return this; }
    std::unique_ptr<Bitmap> copyBitmap() const;

protected:
    bool cube() const override { return false; }
    void upload() override;
};

class ShrmList : public qvlMapList {
public:
    explicit ShrmList(SHRMManagerBase* manager = nullptr) : manager(manager) {}
    qvlMap* create() override { return latLong ? createLongLatMap() : createCubeMap(); }
    /// "SHRMs/<name>/map" under the root; always there (a load builds it).
    bool locate(const std::string& name, std::string& path) override;
    virtual qvlMap* createCubeMap();
    virtual qvlMap* createLongLatMap();

    SHRMManagerBase* manager = nullptr;
    bool latLong = false;
};

} // namespace orvane
