#pragma once

// Named, shared GL texture maps of materials and environments (qvlMap) and
// the lists that find, load and share them by name (qvlMapList): bump,
// modulation, texture and 1-D texture maps here; the spherical-harmonics
// reflection maps derive from the same bases.
//
// A list finds a name's file under the root folder it is given (the asset
// database), never under the working folder. acquire is the only way to a
// map: it loads the map once and counts its holders; release gives a hold
// back and deletes the map with its last one.
//
// Ownership: a list owns its maps; holders keep plain pointers between
// acquire and release. Threads: the GL thread of the 3D view; no locks.

#include <array>
#include <string>
#include <string_view>

#include "tiles/GLHelperFuncs.h"

namespace orvane {

class SHRMManagerBase;

/// "texscale.txt": up to four numbers (scale s, t, offset s, t) over `params`;
/// a non-finite one keeps the default (1, 1, 0, 0) of its place.
void readTexScale(std::string_view text, std::array<float, 4>& params);
/// "bumpscale.txt": its number, 1.0 when there is none or it is not finite.
float readBumpScale(std::string_view text);

class qvlMap {
public:
    qvlMap() = default;
    virtual ~qvlMap();
    qvlMap(const qvlMap&) = delete;
    qvlMap& operator=(const qvlMap&) = delete;

    /// The base reads the parameter file `text` in the folder of `path`
    /// into texParams (1, 1, 0, 0 when it does not open); always true.
    virtual bool load(const std::string& path, const std::string& text);
    virtual void unload() { name.clear(); }
    /// Follows a new view (4 x 4 matrix); the base does nothing.
    virtual bool update(const float* /*matrix*/, bool /*force*/) { return true; }
    /// The map's GL texture, none for a map without one.
    virtual TextureObject* textureObject() { return nullptr; }

    qvlMap* next = nullptr;
    std::string name;
    std::array<float, 4> texParams{1, 1, 0, 0};
    int refCount = 0;
    SHRMManagerBase* manager = nullptr;
    // The reflection maps' state.
    int order = 0;
    int displayOrder = 0;
    float intensity = 1.0f;
    float gamma = 0.45454543828964233f;
    int displayMode = 0;
    int res = 0;
};

/// The folder of a path: everything before its last "/" (the whole path
/// when it has none).
std::string folderOf(const std::string& path);

class BumpMap : public tex_object_2D, public qvlMap {
public:
    /// "None": a flat normal map of scale 0; else the image (a height map or
    /// RGB normals) with "bumpscale.txt" and "texscale.txt" of its folder.
    bool load(const std::string& path, const std::string& text) override;
    TextureObject* textureObject() override { return this; }
    float bumpScale = 1.0f;
};

class ModMap : public tex_object_2D, public qvlMap {
public:
    /// "None": a flat grey (127) map; else the image on the 2-D target.
    bool load(const std::string& path, const std::string& text) override;
    TextureObject* textureObject() override { return this; }
};

class TexMap : public tex_object_2D, public qvlMap {
public:
    /// As a modulation map, "None" white (255).
    bool load(const std::string& path, const std::string& text) override;
    TextureObject* textureObject() override { return this; }
};

class Tex1DMap : public tex_object_1D, public qvlMap {
public:
    /// The first row of the image through the 1-D upload; "None" grey.
    bool load(const std::string& path, const std::string& text) override;
    TextureObject* textureObject() override { return this; }
};

class qvlMapList {
public:
    qvlMapList() = default;
    /// Deletes every map of the list.
    virtual ~qvlMapList();
    qvlMapList(const qvlMapList&) = delete;
    qvlMapList& operator=(const qvlMapList&) = delete;

    virtual qvlMap* create() = 0;
    /// The file of a name: the first readable candidate, or the last one
    /// (whose readability is then the answer).
    virtual bool locate(const std::string& name, std::string& path) = 0;
    virtual bool updateAll(const float* matrix, bool force);

    /// The shared map of that name, loaded on first use; null when it
    /// cannot be located or loaded.
    qvlMap* acquire(const std::string& name);
    qvlMap* find(const std::string& name) const;
    void release(const std::string& name);
    /// Deletes every map whatever its holders.
    void clear();

    void setRootFolder(std::string folder) { rootFolder = std::move(folder); }
    /// rootFolder joined with a relative path.
    std::string underRoot(const std::string& relative) const;

    qvlMap* head = nullptr;
    std::uint8_t flag = 0;
    /// The asset database the candidates are under, with or without a
    /// trailing "/".
    std::string rootFolder;

protected:
    /// The first readable of the candidates (folder, file) for name.
    bool locateAmong(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> candidates,
                     std::string& path) const;
};

class BumpMapList : public qvlMapList {
public:
    qvlMap* create() override { return new BumpMap; }
    bool locate(const std::string& name, std::string& path) override;
};


class ModMapList : public qvlMapList {
public:
    qvlMap* create() override { return new ModMap; }
    bool locate(const std::string& name, std::string& path) override;
};

class TexMapList : public qvlMapList {
public:
    qvlMap* create() override { return new TexMap; }
    /// The name is the path (under the root when relative); not checked.
    bool locate(const std::string& name, std::string& path) override;
};

class Tex1DMapList : public qvlMapList {
public:
    qvlMap* create() override { return new Tex1DMap; }
    bool locate(const std::string& name, std::string& path) override;
};

} // namespace orvane
