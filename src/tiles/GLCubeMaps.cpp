// Cube maps from crosses, panoramas and face files; textures, intensity and
// normal maps from images. The 3D view's environments, papers and material
// maps go up through these.

#include "tiles/GLHelperFuncs.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "foundation/StreamPrint.h"
#include "tiles/PixelAccess.h"
#include "tiles/TIFFInput.h"

namespace orvane::GLHelperFuncs {

namespace {

// gluErrorString gives null for a code it does not know, and the callers print the result with %s,
// so a fixed text stands in.
const char* gluText(GLenum code)
{
    const GLubyte* text = gluErrorString(code);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

// Directory 0 of a TIFF, none when it cannot be read.
std::unique_ptr<Bitmap> readImageFile(const std::string& path)
{
    if (path.empty()) return nullptr;
    // Reader exceptions derived from std::exception become a null result, which lets callers treat
    // a missing file and an unreadable one alike. load_cubemap_faces relies on this to fall back
    // to face files.
    try {
        TIFFInput input(path);
        return input.readImage(0);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// `column` and `row` count whole faces in a grid three wide and four high. `turned` marks the face
// at the foot of the cross, which is stored rotated by 180 degrees.
struct CrossFace {
    GLenum target;
    int column, row;
    bool turned;
};
// Order of upload, as the faces stand in a vertical cross.
constexpr CrossFace kCrossFaces[6] = {
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, 2, 1, false}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0, 1, false},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 1, 0, false}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 1, 2, false},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 1, 1, false}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 1, 3, true},
};

// One face of the cross whose top-left corner is (x, y), faces of side f.
std::unique_ptr<Bitmap> cutFace(const Bitmap& cross, const CrossFace& face, int x, int y, int fw, int fh)
{
    // The constructor takes only size, channel count and depth, so the float flag and colour model
    // are carried over by hand. With sides of 256 and the cross at (0, 0), positive Z is cut from
    // (256, 256) and negative Z from (256, 768).
    auto out = std::make_unique<Bitmap>(fw, fh, cross.samplesPerPixel, cross.bitsPerSample);
    out->isFloat = cross.isFloat;
    out->colorModel = cross.colorModel;
    out->fill(0);
    out->blit(0, 0, cross, x + face.column * fw, y + face.row * fh, fw, fh);
    // Both flips together make a half turn: pixel (0, 0) ends at (fw - 1, fh - 1).
    if (face.turned) {
        out->flipVertical();
        out->flipHorizontal();
    }
    return out;
}

bool uploadCross(const Bitmap& cross, int x, int y, int f, std::uint8_t mipmap)
{
    // A failed face does not stop the loop: the remaining faces are still uploaded and further
    // errors logged, but the result stays false.
    bool all = true;
    for (const CrossFace& face : kCrossFaces) {
        const auto bitmap = cutFace(cross, face, x, y, f, f);
        if (const GLenum error = create_texture_from(*bitmap, face.target, mipmap, 16); error != GL_NO_ERROR) {
            streamPrint(stderr, "*** GLHelperFuncs::init_cubemap_from_cross_image(): Problem creating cubemap texture: %s\n",
                        gluText(error));
            all = false;
        }
    }
    return all;
}

} // namespace

bool init_cubemap_from_cross_image(const Bitmap& cross, std::uint8_t mipmap, int crossIndex)
{
    if (!cross.data || cross.width <= 0 || cross.height < 4) return false;
    int f = cross.height / 4;
    // A single cross, such as 768 x 1024 with f = 256, is recognised here and `crossIndex` is
    // ignored. Both divisions round down, so a width of 770 still matches.
    if (f == cross.width / 3) return uploadCross(cross, 0, 0, f, mipmap);

    // A wider image holds equal crosses side by side; otherwise each further cross is half the
    // size and lies diagonally below and to the right. For a height of 1024, index 1 starts at
    // (512, 512) with f = 128 when nested, and at (768, 0) with f = 256 when side by side.
    const bool nested = (cross.height / 4) * 4 >= cross.width;
    if (crossIndex >= 0) {
        int x = 0, y = 0;
        for (int i = 0; i < crossIndex && f > 0; ++i) {
            if (nested) {
                x += 2 * f;
                y += 2 * f;
                f /= 2;
            } else {
                x += 3 * f;
            }
        }
        // Rejects an index past the last cross, whether halving has brought f to 0 or the cross
        // would reach outside the image.
        if (f <= 0 || x + 3 * f > cross.width || y + 4 * f > cross.height) return false;
        return uploadCross(cross, x, y, f, mipmap);
    }
    // Without an index the nested crosses together form one mipmap chain, which side-by-side
    // crosses of equal size cannot do.
    if (!nested) return false;
    // The mipmap chain goes up as bytes, level by level.
    if (cross.bitsPerSample != 8 || (cross.samplesPerPixel != 3 && cross.samplesPerPixel != 4)) return false;
    const GLenum format = cross.samplesPerPixel == 3 ? GL_RGB : GL_RGBA;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Alignment 1 makes GL read rows back to back. An RGB face of side 2 has 6-byte rows, which an
    // alignment of 4 would step over as 8. The previous setting is put back after the loop.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool all = true;
    int x = 0, y = 0;
    // Each nested cross supplies one level. For a height of 1024, level 0 has side 256 at (0, 0),
    // level 1 side 128 at (512, 512), level 2 side 64 at (768, 768), and level 8 side 1. Halving
    // then gives 0 and ends the chain.
    for (int level = 0; f > 0; ++level) {
        for (const CrossFace& face : kCrossFaces) {
            const auto bitmap = cutFace(cross, face, x, y, f, f);
            glTexImage2D(face.target, level, GLint(format), f, f, 0, format, GL_UNSIGNED_BYTE, bitmap->data);
            if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
                streamPrint(stderr,
                            "*** GLHelperFuncs::init_cubemap_from_cross_image(): Problem creating cubemap texture: %s\n",
                            gluText(error));
                all = false;
            }
        }
        x += 2 * f;
        y += 2 * f;
        f /= 2;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return all;
}

bool init_cubemap_from_latlong_image(const Bitmap& panorama, std::uint8_t mipmap)
{
    if (!panorama.data || panorama.width <= 0 || panorama.height <= 0) return false;
    // Picks the smallest power of two, at least 16, that exceeds a quarter of the panorama's
    // height: 1000 rows give 256, while 1024 rows give 512 because equality doubles once more.
    int a = 16;
    while (a <= panorama.height / 4) a *= 2;
    // Panoramas with 32-bit samples go up as 16-bit integer faces, scaled in the loop below; other
    // depths are kept.
    const int bits = panorama.bitsPerSample == 32 ? 16 : panorama.bitsPerSample;
    const bool isFloat = panorama.bitsPerSample == 32;
    const int channels = std::min(panorama.samplesPerPixel, 4);

    enum Face { posZ, negX, posX, negZ, posY, negY };
    static const struct {
        Face face;
        GLenum target;
    } order[6] = {{posZ, GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {negX, GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
                  {posX, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {negZ, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
                  {posY, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {negY, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y}};
    constexpr double kPi = 3.14159265359, kTwoPi = 6.28318530718;

    bool all = true;
    PixelAccessBilinear source(panorama, 0);
    source.setChannelCount(channels);
    for (const auto& entry : order) {
        Bitmap face(a, a, 4, bits);
        face.colorModel = kColorRGB;
        PixelAccessNearestNeighbor target(face, 0);
        target.setChannelCount(4);
        for (int r = 0; r < a; ++r)
            for (int j = 0; j < a; ++j) {
                // Takes the centre of the texel, not its corner, so s and t stay strictly between
                // -1 and 1. With a = 16 they run from -0.9375 to 0.9375.
                const double s = -1.0 + (2.0 * j + 1.0) / a, t = -1.0 + (2.0 * r + 1.0) / a;
                double X = 0, Y = 0, Z = 0;
                // Turns the place on the face into a direction from the cube's centre. Y grows
                // downwards here, as t does with the rows, so the positive Y face looks towards Y
                // = -1.
                switch (entry.face) {
                case posZ: X = s, Y = t, Z = 1; break;
                case negZ: X = -s, Y = t, Z = -1; break;
                case posX: X = 1, Y = t, Z = -s; break;
                case negX: X = -1, Y = t, Z = s; break;
                case posY: X = s, Y = -1, Z = t; break;
                case negY: X = s, Y = 1, Z = -t; break;
                }
                // Longitude and latitude are shifted to start at 0. Direction (0, 0, 1) gives u =
                // pi and v = pi / 2, the middle of the panorama; (1, 0, 0) gives u = 3 pi / 2,
                // three quarters across; Y = -1 leads towards the top row.
                double u = std::atan2(X, Z) + kPi;
                double v = std::atan2(Y, std::sqrt(X * X + Z * Z)) + kPi / 2;
                // atan2 may return pi, which makes u a full turn; fmod folds it back to the left
                // edge, where the panorama joins itself.
                u = std::fmod(u, kTwoPi);
                if (u < 0) u += kTwoPi;
                v = std::fmod(v, kPi);
                if (v < 0) v += kPi;
                float value[4] = {0, 0, 0, 0};
                source.sample(float(u / kTwoPi * panorama.width), float(v / kPi * panorama.height), value);
                for (int c = channels; c < 4; ++c) value[c] = 0;
                // Float samples are scaled so that 2.2 reaches full white and larger ones are cut
                // off there; 1.0 lands near 29789 of 65535. Negative samples pass this line and
                // are raised to 0 by the clamp below.
                if (isFloat)
                    for (int c = 0; c < 4; ++c) value[c] = std::min(value[c] * 0.45454544f, 1.0f) * 65535.0f;
                for (float& c : value) c = std::clamp(c, 0.0f, 65535.0f);
                target.setPixelFloat(j, r, value);
            }
        if (create_texture_from(face, entry.target, mipmap, 16) != GL_NO_ERROR) {
            streamPrint(stderr, "*** GLHelperFuncs::init_cubemap_from_latlong_image(): Problem creating cubemap texture\n");
            all = false;
        }
    }
    return all;
}

bool load_cubemap_faces(const std::string& path, std::uint8_t mipmap, int crossIndex)
{
    bool loaded = true;
    if (const auto image = readImageFile(path)) {
        // A width of twice the height, or one pixel more, means a panorama: 2048 x 1024 and 2049 x
        // 1024 both qualify. Other shapes are tried as a cross.
        if (image->width == 2 * image->height || image->width == 2 * image->height + 1)
            loaded = init_cubemap_from_latlong_image(*image, mipmap);
        else
            loaded = init_cubemap_from_cross_image(*image, mipmap, crossIndex);
    } else {
        static const struct {
            const char* suffix;
            GLenum target;
        } faces[6] = {{"_posx", GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {"_negx", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
                      {"_posy", GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {"_negy", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
                      {"_posz", GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {"_negz", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
        // When the path itself does not load, it serves as a stem: "env" leads to "env_posx.tiff"
        // and its five siblings. The first face that is missing or fails to upload ends the
        // function before the texture parameters are set.
        for (const auto& face : faces) {
            const auto bitmap = readImageFile(path + face.suffix + ".tiff");
            if (!bitmap || create_texture_from(*bitmap, face.target, mipmap, 16) != GL_NO_ERROR) return false;
        }
    }
    // A mipmapping filter needs a complete chain of levels, so it is chosen only when mipmaps were
    // asked for.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping on all three axes keeps filtering at a face's border from wrapping round to its
    // opposite edge.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // A cube of which a face did not go up is no environment.
    return loaded;
}

bool load_intensitymap(const Bitmap& bitmap, std::uint8_t mipmap)
{
    if (create_texture_from(bitmap, GL_TEXTURE_2D, mipmap, 16) != GL_NO_ERROR) {
        streamPrint(stderr, "*** GLHelperFuncs::load_intensitymap(): Problem creating texture. Abort.\n");
        return false;
    }
    // The filter is plain GL_LINEAR whatever `mipmap` says, so sampling stays on the base level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

bool load_texmap_from_image(const std::string& path, std::uint8_t mipmap)
{
    const auto image = readImageFile(path);
    if (!image) return false;
    // The channel count decides the meaning: one 8-bit channel is a height map and becomes a
    // normal map, three channels are uploaded as colour, and other counts, four included, are
    // refused.
    if (image->samplesPerPixel == 1) {
        if (image->bitsPerSample != 8) {
            streamPrint(stderr, "Unsupported number of channels in image %s\n", path.c_str());
            return false;
        }
        create_normalmap_texture(*image, mipmap);
    } else if (image->samplesPerPixel == 3) {
        if (create_texture_from(*image, GL_TEXTURE_2D, mipmap, 16) != GL_NO_ERROR) {
            streamPrint(stderr, "*** GLHelperFuncs::load_texmap(): Problem creating texture. Abort loading.\n");
            return false;
        }
    } else {
        streamPrint(stderr, "Unsupported number of channels in image %s\n", path.c_str());
        return false;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // These maps repeat so that a small image can tile a surface, unlike the clamped intensity
    // map.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

bool load_texmap(const std::string& path, std::uint8_t mipmap, GLenum target)
{
    std::unique_ptr<Bitmap> image = readImageFile(path);
    if (!image) {
        streamPrint(stderr, "Error loading image %s\n", path.c_str());
        return false;
    }
    if (image->samplesPerPixel < 4) {
        // Widened to four channels of the same sample type; the places past
        // the image's own channels stay 0.
        auto wide = std::make_unique<Bitmap>(image->width, image->height, 4, image->bitsPerSample);
        wide->isFloat = image->isFloat;
        wide->colorModel = kColorRGB;
        wide->fill(0);
        // Bytes per sample. A 16-bit RGB pixel copies 2 * 3 = 6 bytes into the 8 of the wide
        // pixel, leaving the fourth channel at 0; a grey pixel fills only the first channel.
        const std::size_t sample = std::size_t(image->bitsPerSample / 8);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                std::memcpy(wide->pixel(x, y), image->pixel(x, y), sample * std::size_t(image->samplesPerPixel));
        image = std::move(wide);
    }
    // Targets other than a plain 2D texture go up as half floats. The conversion takes over the
    // image, so only the bitmap it returns may be used afterwards.
    if (target != GL_TEXTURE_2D) image = toHalfFloatBitmap(std::move(image));
    if (const GLenum error = create_texture_from(*image, target, mipmap, 16); error != GL_NO_ERROR) {
        streamPrint(stderr, "*** GLHelperFuncs::load_texmap(): Problem creating texture: %s. Abort loading.\n",
                    gluText(error));
        return false;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

void create_normalmap_texture(const Bitmap& heightMap, std::uint8_t mipmap)
{
    const int W = heightMap.width, H = heightMap.height;
    if (!heightMap.data || W <= 0 || H <= 0) return;
    // Three 16-bit values per pixel. The sides are widened before multiplying so that a large map
    // does not overflow int.
    std::vector<std::uint16_t> normals(std::size_t(W) * std::size_t(H) * 3, 0);
    const auto at = [&](int x, int y) { return normals.data() + (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 3; };
    if (W < 3 || H < 3) {
        // No inner pixel to take a slope from: flat.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint16_t* n = at(x, y);
                // The same encoding as below: 0 becomes 32767 and 1 becomes 65535, so this is the
                // normal (0, 0, 1).
                n[0] = n[1] = 32767;
                n[2] = 65535;
            }
    } else {
        const auto h = [&](int x, int y) { return float(heightMap.pixel(x, y)[0]); };
        const float rho = float(W) / float(H);
        // Slopes along the longer side are strengthened by the aspect ratio and the other side
        // keeps factor 1: 512 x 256 gives a = 2, b = 1.
        const float a = std::max(1.0f, rho), b = std::max(1.0f, 1.0f / rho);
        for (int y = 1; y <= H - 2; ++y)
            for (int x = 1; x <= W - 2; ++x) {
                // Central differences, which is why only inner pixels are visited. On a square map
                // with 0 to the left, 255 to the right and no vertical change, dx = 1 and the
                // vector is (-2, 0, 4). Normalised to about (-0.447, 0, 0.894), it is stored as
                // 18113, 32767, 62075.
                const float dx = (h(x + 1, y) - h(x - 1, y)) / 255.0f, dy = (h(x, y + 1) - h(x, y - 1)) / 255.0f;
                float n[3] = {-2 * a * dx, -2 * b * dy, 4};
                // The third component starts at 4, so the length is at least 4 and the division
                // cannot meet zero.
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (length > 1e-5f)
                    for (float& c : n) c /= length;
                std::uint16_t* out = at(x, y);
                for (int c = 0; c < 3; ++c) out[c] = std::uint16_t(int((n[c] + 1.0f) * 32767.5f));
            }
        // The border has no neighbours on one side and copies the nearest inner normal. Rows are
        // filled first, then columns, so a corner such as (0, 0) takes its value from (1, 0),
        // which came from (1, 1).
        for (int x = 0; x < W; ++x) {
            std::copy_n(at(x, 1), 3, at(x, 0));
            std::copy_n(at(x, H - 2), 3, at(x, H - 1));
        }
        for (int y = 0; y < H; ++y) {
            std::copy_n(at(1, y), 3, at(0, y));
            std::copy_n(at(W - 2, y), 3, at(W - 1, y));
        }
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are 6 * W bytes without padding. At W = 3 that is 18, which an alignment of 4 would
    // read as 20, shearing the map.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    if (mipmap) {
        // gluBuild2DMipmaps returns 0 on success and otherwise an error code, which goes straight
        // to gluText. The other branch uploads only level 0, which suits the non-mipmapping filter
        // load_texmap_from_image then sets.
        if (const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB16, W, H, GL_RGB, GL_UNSIGNED_SHORT, normals.data());
            built != 0)
            streamPrint(stderr, "*** GLHelperFuncs::create_normalmap_texture(): Problem creating texture: %s\n",
                        gluText(GLenum(built)));
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, W, H, 0, GL_RGB, GL_UNSIGNED_SHORT, normals.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

} // namespace orvane::GLHelperFuncs
