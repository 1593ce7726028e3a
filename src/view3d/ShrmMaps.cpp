/*
 * Loads reflection maps and turns their coefficients into ordinary 8-bit textures for one view
 * direction. A load builds the files through the manager if their folder cannot be read, reads the
 * faces, and copies the display settings from the manager. After that, update() derives a
 * direction from the matrix, renderFaces() weights the coefficients with the basis values for it,
 * and upload() hands the images to GL. A filled basis marks a map as loaded, and rendering also
 * needs a manager.
 */
#include "view3d/ShrmMaps.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Path.h"
#include "view3d/SHRMManager.h"

namespace orvane {

namespace {

constexpr double kPi = 3.141592653589793;

// The target, suffix and cross-cell tables share one face order, +X, -X, +Y, -Y, +Z, -Z, and are
// read with the same index, so a change to one must be made in the others.
const GLenum kCubeTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
const char* const kCubeSuffixes[6] = {"_px.shrm", "_nx.shrm", "_py.shrm", "_ny.shrm", "_pz.shrm", "_nz.shrm"};


/// The BRDF part of a map name: everything before its last "_".
std::string brdfPart(const std::string& name)
{
    // "Phong32_room" gives "Phong32"; a name without an underscore is returned whole.
    const std::size_t cut = name.rfind('_');
    return cut == std::string::npos ? name : name.substr(0, cut);
}

// Sets the manager up for the kind of BRDF the name asks for. A Phong name is cleared in the
// caller's string, and that branch leaves the orders, supersampling and value scale as they were.
void prepareBuild(SHRMManagerBase& manager, std::string& brdf)
{
    if (brdf.size() >= 5 && brdf.find("Phong") != std::string::npos) {
        manager.sh.m_bRadial = true;
        manager.m_bPhong = true;
        // "Phong" without a number keeps the exponent it had (32 at first).
        int exponent = 0;
        // The scan matches from the start of the name, so "Phong64" sets 64, while a name with
        // "Phong" further in keeps the earlier exponent.
        if (std::sscanf(brdf.c_str(), "Phong%d", &exponent) == 1) manager.m_nPhongExponent = exponent;
        manager.m_nFaceSize = 128;
        brdf.clear();
        return;
    }
    manager.sh.m_bRadial = false;
    manager.m_bPhong = false;
    manager.sh.m_nLOrder = 20;
    manager.sh.m_nPOrder = 5;
    manager.m_nBrdfRows = manager.m_nBrdfCols = 0;
    manager.m_fValueScale = 1.0f;
    manager.sh.m_nThetaSupersample = 8;
    manager.sh.m_nPixelSupersample = 4;
    manager.m_nBrdfBlocks = 8;
    manager.m_nFaceSize = 64;
}

} // namespace

bool ShrmList::locate(const std::string& name, std::string& path)
{
    // The result is a file prefix, not a file: load() appends a face suffix or ".shrm" to it and
    // tests the folder above it.
    path = underRoot("SHRMs/" + name + "/map");
    return true;
}

qvlMap* ShrmList::createCubeMap()
{
    auto* map = new SHRMCubeMap;
    map->manager = manager;
    return map;
}

qvlMap* ShrmList::createLongLatMap()
{
    auto* map = new SHRMLongLatMap;
    map->manager = manager;
    return map;
}

void SHRMMapBase::unload()
{
    // An empty basis is what update() and renderFaces() take as nothing loaded. Since load()
    // starts here, a load that fails part way leaves the map in that state.
    basis.clear();
    name.clear();
}

bool SHRMMapBase::load(const std::string& path, const std::string& mapName)
{
    unload();
    SHRMManagerBase* builder = manager;
    const int count = int(faces.size());
    if (mapName == "None") {
        for (int f = 0; f < count; ++f) {
            // The lat-long map gets target 0 here, which makes its upload() do nothing for "None".
            if (!loadShrmFile(faces[std::size_t(f)], "None", cube() ? int(kCubeTargets[f]) : 0)) return false;
            if (builder) builder->reportStep();
        }
    } else {
        // The folder alone decides whether to build; if it exists but lacks a face file, the load
        // fails below.
        if (builder && fileAccessUtf8(folderOf(path).c_str(), 4) != 0) {
            builder->ensureLightFile(builder->m_sEnvironment);
            std::string brdf = brdfPart(mapName);
            prepareBuild(*builder, brdf);
            (void)builder->buildSHRM(builder->m_sEnvironment, brdf, mapName, cube());
        }
        if (builder) {
            builder->reportStatus("Loading SHRM...");
            builder->reportRange(0, 100);
            builder->reportPercentage(0);
            builder->reportSteps(count);
        }
        for (int f = 0; f < count; ++f) {
            const std::string file = cube() ? path + kCubeSuffixes[f] : path + ".shrm";
            if (!loadShrmFile(faces[std::size_t(f)], file, cube() ? int(kCubeTargets[f]) : int(GL_TEXTURE_2D)))
                return false;
            if (builder) builder->reportStep();
        }
    }
    for (SHRMFace& face : faces) face.image = std::make_unique<Bitmap>(face.res, face.res, 4, 8);
    name = mapName;
    // The first face stands for the whole map here, while rendering uses the resolution and
    // coefficient count of each face.
    order = faces[0].order;
    res = faces[0].res;
    basis.assign(std::size_t((order + 1) * (order + 1)), 0.0);
    if (builder) {
        // The display order cannot exceed what the file holds. Without a manager it is 0.
        displayOrder = std::min(builder->m_nDisplayOrder, order);
        intensity = builder->m_fDisplayIntensity;
        gamma = float(builder->m_dDisplayGamma);
        displayMode = builder->m_nDisplayMode;
        builder->reportPercentage(100);
        builder->reportStatus("Done");
    } else {
        displayOrder = 0;
    }
    return true;
}

bool SHRMMapBase::renderFaces(double x, double y)
{
    if (basis.empty() || !manager) return false;
    SHLighting& sh = manager->sh;
    if (sh.m_nTableOrder < 0) sh.prepareRotationTables(false);
    // The basis holds the bands the tables reach; the sums stop there.
    const int bands = std::min({displayOrder, sh.m_nTableOrder, order});
    std::size_t k = 0;
    // Fills the basis band by band, so the entry for l and m is l * (l + 1) + m, and bands = 4
    // fills 25 entries. Since bands is at most order, this stays within the size set by load().
    // The intensity is already multiplied in, so the pixel loop need not apply it.
    for (int l = 0; l <= bands; ++l)
        for (int m = -l; m <= l; ++m) basis[k++] = double(float(intensity)) * sh.shBasisValue(l, m, x, y);
    const int selector = manager->m_nDisplayParam;
    for (SHRMFace& face : faces) {
        if (sh.stopped()) return false;
        const int K = face.coefficients();
        // Entries past k may date from an earlier call with more bands, so the sums must stop at k
        // as well as at the face's own count.
        const int D = std::min(int(k), K);
        int first = 0, last = D;
        // A selector other than -1 shows a single band: 2 gives entries 4 to 8. A band beyond D
        // leaves an empty range and a black image.
        if (selector != -1) {
            first = std::min(selector * selector, D);
            last = std::min((selector + 1) * (selector + 1), D);
        }
        if (!face.image || face.image->width != face.res) face.image = std::make_unique<Bitmap>(face.res, face.res, 4, 8);
        for (int row = 0; row < face.res; ++row)
            for (int column = 0; column < face.res; ++column) {
                std::uint8_t* out = face.image->pixel(column, row);
                for (int c = 0; c < 3; ++c) {
                    double s = 0.0;
                    if (!face.data.empty())
                        for (int i = first; i < last; ++i) s += basis[std::size_t(i)] * face.at(row, column, c, i);
                    // Gamma works on the 0 to 1 range: a sum of 63.75 with gamma 0.5 becomes 0.25,
                    // then 0.5, then 127.5, which is stored as 127. Sums of zero or less become 0,
                    // as pow() of a negative base could give NaN.
                    const double v = s > 0 ? std::pow(s / 255.0, double(gamma)) * 255.0 : 0.0;
                    out[c] = std::uint8_t(int(std::min(255.0, std::max(0.0, v))));
                }
                out[3] = 255;
            }
    }
    return true;
}

bool SHRMMapBase::update(const float* matrix, bool force)
{
    // Band 0 is the same in all directions, so an order-0 image changes with the view only when
    // forced.
    if (!force && displayOrder == 0) return true;
    if (basis.empty()) return false;
    const float* m = matrix;
    const double w1 = double(m[11]) + m[15], w0 = m[15];
    double d[3];
    // The difference between where the matrix takes the points (0, 0, 1) and (0, 0, 0), each
    // divided by its own w. This is the transformed Z axis without the translation; the identity
    // matrix gives (0, 0, 1).
    for (int i = 0; i < 3; ++i) d[i] = (double(m[8 + i]) + m[12 + i]) / w1 - double(m[12 + i]) / w0;
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 1e-5)
        for (double& v : d) v /= length;
    // Rounding can push the component slightly past 1, where acos() would give NaN.
    const double theta = std::acos(std::clamp(d[2], -1.0, 1.0));
    double phi = std::atan2(d[1], d[0]);
    if (phi < 0) phi += 2 * kPi;
    double x = theta / kPi, y = phi / (2 * kPi);
    if (x >= 1) x -= 1;
    // Adding a full turn to a tiny negative phi can round to exactly 2 pi, which is the same
    // direction as 0.
    if (y >= 1) y -= 1;
    // If rendering is stopped, the upload is skipped and the texture keeps its previous content.
    if (!renderFaces(x, y)) return false;
    upload();
    return true;
}

void SHRMCubeMap::upload()
{
    bind();
    for (const SHRMFace& face : faces)
        if (face.image) (void)GLHelperFuncs::create_texture_from(*face.image, GLenum(face.target), 1, 16);
}

std::unique_ptr<Bitmap> SHRMCubeMap::makeCrossBitmap() const
{
    const Bitmap* first = faces[0].image.get();
    if (!first) return nullptr;
    auto cross = std::make_unique<Bitmap>(3 * res, 4 * res, first->samplesPerPixel, first->bitsPerSample);
    cross->fill(0);
    // Column and row of each face's cell, with +Z in the middle and -Z at the bottom. For res = 64
    // the cross is 192 x 256.
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    for (int f = 0; f < 6; ++f) {
        Bitmap* image = faces[std::size_t(f)].image.get();
        if (!image) continue;
        // The two flips make a half turn on the face's own image, so they are undone after the
        // copy to leave the image as upload() expects it.
        if (f == 5) {
            image->flipVertical();
            image->flipHorizontal();
        }
        cross->blit(cells[f][0] * res, cells[f][1] * res, *image, 0, 0, image->width, image->height);
        if (f == 5) {
            image->flipVertical();
            image->flipHorizontal();
        }
    }
    return cross;
}

void SHRMLongLatMap::upload()
{
    if (!faces[0].image || faces[0].target == 0) return;
    bind();
    (void)GLHelperFuncs::create_texture_from(*faces[0].image, GL_TEXTURE_2D, 1, 16);
}

std::unique_ptr<Bitmap> SHRMLongLatMap::copyBitmap() const
{
    // The caller gets a copy of its own, which later renders do not change, or null before an
    // image exists.
    return faces[0].image ? std::make_unique<Bitmap>(*faces[0].image) : nullptr;
}

} // namespace orvane
