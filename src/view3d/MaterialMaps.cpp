/*
 * Loads GL textures for named material maps and shares them through reference-counted linked
 * lists. A list's acquire turns a name into a path, looks for a map already loaded under that
 * name, and otherwise creates one, loads it and links it in. Loading binds the texture first,
 * uploads either a flat bitmap for "None" or the image, then reads the small text files beside the
 * image into the map's parameters. The name is stored as a successful load ends, and find and
 * release match on it. GL calls act on the bound texture, so a context must be current.
 */
#include "view3d/MaterialMaps.h"

#include <cmath>
#include <cstdio>

#include "foundation/StreamPrint.h"
#include "foundation/Path.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

// Parameter files hold a handful of numbers; anything longer is not one.
constexpr std::size_t kParameterFileLimit = 4096;
constexpr float kMapAnisotropy = 8.0f;

bool readParameterFile(const std::string& path, std::string& text)
{
    return detail::readFileText(path, text, kParameterFileLimit);
}

// Acts on whatever texture is bound to the target, so callers bind theirs first.
void setAnisotropy(GLenum target) { glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, kMapAnisotropy); }

// A 64 x 64 bitmap of one byte value: what "None" maps are made of.
Bitmap flatBitmap(int channels, std::uint8_t value)
{
    Bitmap bitmap(64, 64, channels, 8);
    bitmap.colorModel = channels == 4 ? kColorRGB : kColorGrey;
    bitmap.fill(value);
    return bitmap;
}

// The modulation load of the 2-D maps, "None" filled with `fill`.
bool loadModulation(TextureObject& texture, qvlMap& map, const std::string& path, const std::string& name,
                    std::uint8_t fill)
{
    if (name == "None") {
        const Bitmap flat = flatBitmap(4, fill);
        texture.bind();
        if (!GLHelperFuncs::load_intensitymap(flat, 0)) return false;
    } else {
        texture.bind();
        if (!GLHelperFuncs::load_texmap(path, 1, GL_TEXTURE_2D)) return false;
        setAnisotropy(GL_TEXTURE_2D);
        // The qualified call picks the base's parameter reader. A virtual call would land in the
        // derived load, which comes back here and would recurse without end.
        map.qvlMap::load(path, "texscale.txt");
    }
    map.name = name;
    return true;
}

} // namespace

// Only the places the text has numbers for are written; the rest of params keeps what the caller
// passed. Text "2 3" over (1, 1, 0, 0) gives (2, 3, 0, 0).
void readTexScale(std::string_view text, std::array<float, 4>& params)
{
    static constexpr std::array<float, 4> kDefaults{1, 1, 0, 0};
    float read[4];
    const int n = detail::scanFloats(text, read, 4);
    for (int i = 0; i < n; ++i) params[std::size_t(i)] = std::isfinite(read[i]) ? read[i] : kDefaults[std::size_t(i)];
}

float readBumpScale(std::string_view text)
{
    float value = 1.0f;
    if (detail::scanFloats(text, &value, 1) != 1 || !std::isfinite(value)) return 1.0f;
    return value;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

qvlMap::~qvlMap() { name.clear(); }

bool qvlMap::load(const std::string& path, const std::string& text)
{
    std::string content;
    if (readParameterFile(folderOf(path) + "/" + text, content))
        readTexScale(content, texParams);
    else
        texParams = {1, 1, 0, 0};
    // A missing parameter file is no failure, since the defaults then stand in.
    return true;
}

bool BumpMap::load(const std::string& path, const std::string& text)
{
    streamPrint(stderr, "Loading bump map:%s, name=%s\n", path.c_str(), text.c_str());
    if (text == "None") {
        const Bitmap flat = flatBitmap(1, 0);
        bind();
        GLHelperFuncs::create_normalmap_texture(flat, 1);
        // The "None" branch reads no parameter files, so texParams keeps its present values.
        bumpScale = 0;
    } else {
        bind();
        if (!GLHelperFuncs::load_texmap_from_image(path, 1)) return false;
        setAnisotropy(GL_TEXTURE_2D);
        std::string content;
        bumpScale = readParameterFile(folderOf(path) + "/bumpscale.txt", content) ? readBumpScale(content) : 1.0f;
        qvlMap::load(path, "texscale.txt");
    }
    streamPrint(stderr, "LOADED BUMP MAP , scale = %f\n", double(bumpScale));
    name = text;
    return true;
}

bool ModMap::load(const std::string& path, const std::string& text)
{
    // The same object goes in twice, once as its texture base and once as its map base.
    return loadModulation(*this, *this, path, text, 127);
}

bool TexMap::load(const std::string& path, const std::string& text)
{
    return loadModulation(*this, *this, path, text, 255);
}

bool Tex1DMap::load(const std::string& path, const std::string& text)
{
    bind();
    if (text == "None") {
        // The first row of the flat map, as an image's first row goes up.
        if (GLHelperFuncs::create_texture_from(flatBitmap(4, 127), GL_TEXTURE_1D, 0, 16) != GL_NO_ERROR) return false;
        // GL's default minifying filter samples mipmaps, and a texture without them would be
        // incomplete under it; linear filtering needs only the base level.
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    } else {
        if (!GLHelperFuncs::load_texmap(path, 1, GL_TEXTURE_1D)) return false;
        setAnisotropy(GL_TEXTURE_1D);
        qvlMap::load(path, "texscale.txt");
    }
    name = text;
    return true;
}

// ---- lists ------------------------------------------------------------------------

qvlMapList::~qvlMapList() { clear(); }

// The maps' own results are not collected: the answer is true even when an update returns false.
bool qvlMapList::updateAll(const float* matrix, bool force)
{
    for (qvlMap* map = head; map; map = map->next) map->update(matrix, force);
    return true;
}

qvlMap* qvlMapList::acquire(const std::string& name)
{
    std::string path;
    // Runs before the lookup, so a name that cannot be located gives null even if its map is
    // already loaded.
    if (!locate(name, path)) return nullptr;
    if (qvlMap* found = find(name)) {
        ++found->refCount;
        return found;
    }
    qvlMap* map = create();
    if (!map) return nullptr;
    if (!map->load(path, name)) {
        // The map is not linked yet, so deleting it is all the cleanup a failed load needs.
        delete map;
        return nullptr;
    }
    ++map->refCount;
    map->next = head;
    head = map;
    return map;
}

qvlMap* qvlMapList::find(const std::string& name) const
{
    for (qvlMap* map = head; map; map = map->next)
        if (map->name == name) return map;
    return nullptr;
}

// Walks the links rather than the maps, so the head and a later map are unlinked by the same
// assignment. An unknown name changes nothing.
void qvlMapList::release(const std::string& name)
{
    for (qvlMap** link = &head; *link; link = &(*link)->next) {
        qvlMap* map = *link;
        if (map->name != name) continue;
        // With two holders the count drops from 2 to 1 and the map stays; the next release brings
        // it to 0, and the map is unlinked before it is deleted.
        if (--map->refCount <= 0) {
            *link = map->next;
            delete map;
        }
        return;
    }
}

void qvlMapList::clear()
{
    while (head) {
        qvlMap* map = head;
        // The head moves on first, because the next pointer lives in the map about to be deleted.
        head = map->next;
        delete map;
    }
}

std::string qvlMapList::underRoot(const std::string& relative) const
{
    // An absolute path, or any path while no root is set, passes through unchanged. Otherwise
    // roots "/db" and "/db/" both turn "ModMaps/a" into "/db/ModMaps/a".
    if (rootFolder.empty() || (!relative.empty() && relative.front() == '/')) return relative;
    return rootFolder.back() == '/' ? rootFolder + relative : rootFolder + "/" + relative;
}

bool qvlMapList::locateAmong(const std::string& name,
                             std::initializer_list<std::pair<const char*, const char*>> candidates,
                             std::string& path) const
{
    // Order is priority, as the first hit wins. When none is readable, path is left holding the
    // last candidate tried.
    for (const auto& [folder, file] : candidates) {
        path = underRoot(std::string(folder) + name + "/" + file);
        if (fileAccessUtf8(path.c_str(), 4) == 0) return true;
    }
    return false;
}

bool BumpMapList::locate(const std::string& name, std::string& path)
{
    return locateAmong(name,
                       {{"Papers/", "bumpmap.tif"},
                        {"BumpMaps/", "bumpmap.tif"},
                        {"BumpMaps/", "bumpmap.tiff"},
                        {"Textures/", "bumpmap.tiff"}},
                       path);
}

bool ModMapList::locate(const std::string& name, std::string& path)
{
    return locateAmong(name, {{"ModMaps/", "modmap.tif"}, {"ModMaps/", "modmap.tiff"}}, path);
}

bool TexMapList::locate(const std::string& name, std::string& path)
{
    // No check of the disk is made, so a missing file shows up only when acquire loads the map,
    // and "None" needs no file at all.
    path = underRoot(name);
    return true;
}

bool Tex1DMapList::locate(const std::string& name, std::string& path)
{
    // The name is a folder here: "foil" becomes "Special Effects/foil/texture.tiff" under the
    // root, again unchecked until the load.
    path = underRoot("Special Effects/" + name + "/texture.tiff");
    return true;
}

} // namespace orvane
