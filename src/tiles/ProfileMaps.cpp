// The colour set-up of a proof on a renderer: the source profile's maps
// (pooled, and cached on disk), the spot spectral map and the paper white.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "colour/Colorimetry.h"
#include "colour/LcmsDirect.h"
#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Digest.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "spectral/SpectralReconstruction.h"
#include "tiles/PrinterMaps.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// Tint map of one ink: 32 tint steps across by 35 rows down. A cached file of another size is
// rejected, and the spot map is stacked in blocks of this height.
constexpr int kTintColumns = 32;
constexpr int kTintRows = 35;

// Gives an empty string when the file cannot be read. loadProfileMaps then neither accepts a map
// from disk nor stores a digest beside a new one.
std::string fileDigest(const std::string& path)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    if (!ApplicationServices::readBinaryFile(path, bytes, length)) return {};
    return md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.get()), length));
}

std::unique_ptr<FloatImage> toFloatImage(const Bitmap& b)
{
    auto image = std::make_unique<FloatImage>(b.width, b.height, b.samplesPerPixel);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) readPixel(image->pixel(x, y), b.samplesPerPixel, x, y, b);
    return image;
}

// One memcpy moves the whole image, which relies on the bitmap's rows following each other without
// padding and on both sides holding 32-bit floats in the same channel order.
std::unique_ptr<Bitmap> fromFloatImage(const FloatImage& image, int colorModel)
{
    auto b = std::make_unique<Bitmap>(image.width, image.height, image.channels, 32);
    std::memcpy(b->data, image.samples.data(), image.samples.size() * sizeof(float));
    b->colorModel = colorModel;
    return b;
}

// A 32-sample float map re-laid as spectral planes (4 samples, 8 times as wide).
std::unique_ptr<Bitmap> toSpectralPlanes(const Bitmap& spectral)
{
    // The aux range travels separately because the float image carries samples only. A failed
    // conversion gives nullptr, which callers have to expect.
    std::unique_ptr<FloatImage> image = toFloatImage(spectral);
    std::unique_ptr<FloatImage> planes = spectralBitmapToPanels(image);
    if (!planes) return nullptr;
    auto result = fromFloatImage(*planes, kColorSpectral);
    result->auxBegin = spectral.auxBegin;
    result->auxEnd = spectral.auxEnd;
    return result;
}

// Spectrum of a node of a planes map: plane k holds samples 4k..4k+3.
void nodeSpectrum(const Bitmap& planes, int x, int y, float* out)
{
    // The planes stand side by side, so the node grid is an eighth of the bitmap width. In a map
    // 2048 wide, w is 256, and sample 13 of node x = 5 is float 1 of the pixel at 3 * 256 + 5 =
    // 773.
    const int w = planes.width / 8;
    for (int k = 0; k < 8; ++k) {
        const auto* p = reinterpret_cast<const float*>(planes.pixel(k * w + x, y));
        for (int s = 0; s < 4; ++s) out[4 * k + s] = p[s];
    }
}

// Valid only for bitmaps of 32 bits per sample, since the pixel's bytes are reinterpreted as
// floats.
float* floatPixel(Bitmap& b, int x, int y) { return reinterpret_cast<float*>(b.pixel(x, y)); }

} // namespace

bool TileRenderer::getProfileDimensions(const std::string& profilePath, int intent, std::uint32_t& colorSpace,
                                        int& channelCount, int& gridPoints)
{
    // Zeroed before anything can fail, so that a caller ignoring the result sees 0 channels and,
    // in loadProfileMaps, stays out of the 5- to 8-colour disk cache.
    colorSpace = 0;
    channelCount = 0;
    gridPoints = 0;
    lcms_direct direct;
    if (!direct.open(profilePath.c_str())) {
        printDiagnostic("(getNPofileDims) cannot open profile %s\n", profilePath.c_str());
        return false;
    }
    return direct.getLutInfo(intent, &colorSpace, &channelCount, &gridPoints);
}

// Looks for the maps in the pools, then on disk, then computes them, and finally derives mapKind
// and the channel mask from the XYZ map's shape. The other methods here depend on what it leaves
// behind: setupSpotColors needs mapKind and the two spectra, getProfileWhite needs mapKind and
// myMapKey.
bool TileRenderer::loadProfileMaps(const std::string& profilePath, int intent, const std::string& id, bool noSpectral,
                                   const std::string& secondProfilePath)
{
    if (profilePath.empty()) return false;
    dataFile = profilePath;
    const std::string digest = fileDigest(profilePath);
    // The digest keeps a same-named other profile (another server's, an
    // updated one) from meeting these maps; no identifier shares nothing.
    std::string key = id;
    // Without an identifier the object's own address goes into the key, so two renderers alive
    // together get different keys even for the same profile.
    if (id.empty()) key.assign(1, '#').append(std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    key.append(1, '|').append(digest);

    Bitmap* xyz = nullptr;
    Bitmap* spectralPlanes = nullptr;
    bool xyzPooled = false, spectralPooled = false;
    if (!id.empty()) {
        xyz = XYZ_BitmapPool().peek(key, true);
        if (xyz) {
            xyzPooled = true;
            // A pooled map may lack its channel count and grid size. They are read from the
            // profile then, because the shape alone does not tell a 5-colour map from an 8-colour
            // one further down.
            if (keptMapDimension(*xyz)) {
                xyz->auxBegin = xyz->auxEnd;
            } else {
                std::uint32_t space = 0;
                int channels = 0, grid = 0;
                getProfileDimensions(profilePath, intent, space, channels, grid);
                setMapDimension(*xyz, channels, grid);
            }
            // Looked up only once the XYZ map is found; spectral planes without their XYZ map are
            // not used from here.
            spectralPlanes = CMYK2Spectral_BitmapPool().peek(key, true);
            spectralPooled = spectralPlanes != nullptr;
        }
    }

    // The new maps are looked up before the old ones are released, so reloading the same profile
    // can find its maps still pooled. The release also has to precede the assignments below, which
    // overwrite the key and the flags describing the old holdings.
    releaseProfileMaps();
    profileID = id;
    myMapKey = key;
    myHoldsXYZ = xyzPooled;
    myHoldsSpectral = spectralPooled;

    std::unique_ptr<Bitmap> computedXYZ, spectral;
    bool fromCache = false;
    // Nothing is computed when the XYZ map is pooled and the spectral planes are either pooled too
    // or not wanted.
    if (!(xyz && (spectralPlanes || noSpectral))) {
        std::uint32_t space = 0;
        int channels = 0, grid = 0;
        getProfileDimensions(profilePath, intent, space, channels, grid);
        const std::string cacheFile = profileMapFile();
        if (channels >= 5 && channels <= 8 && !noSpectral && !spectralPlanes && detail::isReadable(cacheFile)) {
            std::string stored;
            readTextFile(cacheFile + ".md5", stored);
            // The stored digest ties the cached map to the profile's content. An empty digest is
            // refused first, since it would equal an empty digest file.
            if (!digest.empty() && stored == digest) {
                try {
                    TIFFInput input(cacheFile);
                    spectral = input.readImage(0);
                } catch (const std::exception&) {
                    spectral.reset();
                }
                // A file that decodes but does not hold 32 float samples per pixel is dropped, and
                // the map is computed as if there were no cache.
                if (spectral && spectral->samplesPerPixel == 32 && spectral->bitsPerSample == 32) {
                    setMapDimension(*spectral, channels, grid);
                    fromCache = true;
                } else {
                    spectral.reset();
                }
            }
        }

        if (!(xyz && (spectralPlanes || spectral))) {
            if (!spotColor) return false;
            int channelCount = 0, gridPoints = 0;
            std::uint16_t status = 0;
            const char* second = secondProfilePath.empty() ? nullptr : secondProfilePath.c_str();
            std::unique_ptr<Bitmap> result = GetDataFromPrinterProfile(profilePath, intent, second, !noSpectral,
                                                                       channelCount, gridPoints, status, workFolder);
            if (!result) return false;
            // Asking for spectra does not guarantee them: the colour model of the result tells
            // which kind came back. A spectral result leaves the XYZ map still to be made, hence
            // the second call with wantSpectral false.
            if (result->colorModel == kColorSpectral) {
                spectral = std::move(result);
                printDiagnostic("has CMYK2Spectral_Bitmap\n");
                if (!xyz) {
                    printDiagnostic("no XYZ_Bitmap\n");
                    computedXYZ = GetDataFromPrinterProfile(profilePath, intent, second, false, channelCount,
                                                            gridPoints, status, workFolder);
                    if (!computedXYZ) return false;
                    setMapDimension(*computedXYZ, channelCount, gridPoints);
                    printDiagnostic("XYZ_Bitmap = GetDataFromPrinterProfile;\n");
                }
            } else if (!xyz) {
                computedXYZ = std::move(result);
                printDiagnostic("XYZ_Bitmap = computedMap;\n");
                setMapDimension(*computedXYZ, channelCount, gridPoints);
            }
        }
        if (!xyz) xyz = computedXYZ.get();

        // Reached with a colorimetric profile when spectra are wanted: they are modelled from the
        // XYZ map, which must therefore exist by now.
        if (!spectralPlanes && !spectral && !noSpectral) {
            printDiagnostic("newSpectralBitmapFromXYZ\n");
            std::int16_t status = 0;
            spectral = newSpectralBitmapFromXYZ(*xyz, intent, supportFolder, status);
            if (!spectral) {
                printDiagnostic("Spectral from non-spectral bitmap creation failed. Err code: %d\n", int(status));
                // The XYZ map is still handed to the pool although the load fails, so a later load
                // under the same key can skip computing it.
                if (computedXYZ && XYZ_BitmapPool().insert(computedXYZ, myMapKey)) myHoldsXYZ = true;
                return false;
            }
            spectral->auxBegin = xyz->auxBegin;
            spectral->auxEnd = xyz->auxEnd;
        }
    }

    if (computedXYZ) {
        if (XYZ_BitmapPool().insert(computedXYZ, myMapKey)) {
            myHoldsXYZ = true;
        } else {
            // When the pool refuses the map, the pointer moves to the entry already held under
            // this key, because computedXYZ is destroyed on return. If there is none either, xyz
            // is null and the load reports failure.
            xyz = XYZ_BitmapPool().peek(myMapKey, true);
            myHoldsXYZ = xyz != nullptr;
        }
    }
    if (spectral) {
        // Maps read from the cache are not written back, and single-row maps are not stored at
        // all.
        if (!fromCache && spectral->height > 1) {
            // The digest goes first so that a map half-written by a crash is
            // never taken for this profile's.
            const std::string file = profileMapFile();
            std::remove((file + ".md5").c_str());
            TIFFOutput output;
            output.path = file;
            if (output.write(*spectral, 32946, 72.0f) && !digest.empty()) (void)replaceFileAtomically(file + ".md5", digest);
        }
        if (noSpectral) {
            spectral.reset();
        } else if (auto planes = toSpectralPlanes(*spectral)) {
            // The raw pointer is taken before insert, which may take ownership and leave planes
            // empty.
            Bitmap* kept = planes.get();
            if (CMYK2Spectral_BitmapPool().insert(planes, myMapKey)) {
                spectralPlanes = kept;
                myHoldsSpectral = true;
            } else {
                spectralPlanes = CMYK2Spectral_BitmapPool().peek(myMapKey, true);
                myHoldsSpectral = spectralPlanes != nullptr;
            }
        }
    }

    if (!noSpectral && spectralPlanes) {
        // The first node has all channels at their minimum and the last has all at their maximum.
        // For an ink profile these are bare paper and the full overprint, the two spectra that
        // findSpotColor receives for each spot.
        nodeSpectrum(*spectralPlanes, 0, 0, paperSpectrum);
        nodeSpectrum(*spectralPlanes, spectralPlanes->width / 8 - 1, spectralPlanes->height - 1, solidSpectrum);
    }

    int channels = 4;
    const bool withSpectra = spectralPlanes != nullptr && !noSpectral;
    if (xyz) {
        const int w = xyz->width, h = xyz->height;
        // The map's shape identifies the profile. 256 x 256 is 65536 nodes, or 16 to the 4th, so
        // channels keeps its initial 4. Kinds 5 and 8 are the variants with spectra of 4 and 7.
        if (w == 256 && h == 256) {
            mapKind = withSpectra ? 5 : 4;
        } else if (std::int64_t(w) == std::int64_t(h) * h) {
            mapKind = 2;
            channels = 3;
        } else if (w == 2) {
            mapKind = 6;
            channels = 0;
        } else if (h == 1) {
            mapKind = 1;
            channels = 1;
        } else {
            mapKind = withSpectra ? 8 : 7;
            // The low byte of the recorded dimension is the channel count.
            channels = mapDimension(*xyz) & 0xFF;
        }
    }
    // One bit per channel: 4 channels give 0xF. Shifting a 32-bit value by 32 is undefined, hence
    // the separate case.
    availableChannels = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
    singleChannelShown = channels == 1;

    spectralConversion = std::make_unique<SpectralWeightsRecord>();
    prepareSpectralWeights(*spectralConversion, FloatImage(1, 1, 32), 4);
    return xyz != nullptr;
}

// Builds one block of tints for C, M, Y and each spot, then converts the whole to planes. An
// ideal-white call ends with spotSpectralMap empty, so a caller wanting both maps makes that call
// first; the ordinary call leaves the reference map alone.
bool TileRenderer::setupSpotColors(const std::string& spotDefinitionsFile, const std::vector<std::string>& spotNames,
                                   bool idealWhite)
{
    spotSpectralMap.reset();
    if (idealWhite) referenceSpotSpectralMap.reset();
    // Only the kinds that draw with spectra go on. The earlier reset means that this and the other
    // early returns leave no spot map from a previous job.
    if (mapKind != 5 && mapKind != 6 && mapKind != 8) return false;

    std::string file = isAbsoluteDataPath(spotDefinitionsFile) ? spotDefinitionsFile
                                                               : supportFolder + "/" + spotDefinitionsFile;
    {
        const std::size_t slash = file.find_last_of('/');
        const std::size_t dot = file.find_last_of('.');
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        // A sibling with "Ex" before the extension is preferred when readable: spots.txt gives
        // spotsEx.txt. A dot inside a folder name does not count, so /a.b/spots gives
        // /a.b/spotsEx.
        const std::string extended = hasExtension ? file.substr(0, dot) + "Ex" + file.substr(dot) : file + "Ex";
        if (detail::isReadable(extended)) file = extended;
    }
    if (!detail::isReadable(file)) return false;

    // buildSpotSpectralTiff reads the paper from paperSpectrum, both for the tints and for the
    // cache name. The ideal white is therefore put there temporarily, and the real paper must be
    // restored after the last ink.
    float keptPaper[32];
    std::copy(std::begin(paperSpectrum), std::end(paperSpectrum), keptPaper);
    if (idealWhite) {
        const float lab[3] = {100, 0, 0};
        float xyz[3];
        Lab2XYZ(lab, xyz, kD50White);
        SpectrumRecord white;
        SpectrumRecord light;
        copySpectrum(builtinIlluminants()[kIlluminantD50], &light);
        XYZ2Spectral(xyz, &white, &light, builtinObservers(), kObserver2Degree);
        // Same scale as the spectral maps, percent / 200, so 100 percent becomes 0.5. The 32nd
        // value repeats the 31st.
        for (int k = 0; k < 31; ++k) paperSpectrum[k] = float(white.values[k] / 200.0);
        paperSpectrum[31] = paperSpectrum[30];
    }

    const int n = int(spotNames.size());
    // Blocks 0 to 2 are C, M and Y and spot i is block 3 + i; two spots make 35 * 5 = 175 rows.
    // The left 32 columns take the tints, the right 32 the factors derived from them.
    spotSpectralMap = std::make_unique<Bitmap>(64, kTintRows * (n + 3), 32, 32);
    spotSpectralMap->colorModel = kColorSpectral;
    // An ink that cannot be built leaves its block at zero. For C, M and Y this is accepted, as
    // their results are ignored.
    std::memset(spotSpectralMap->data, 0, spotSpectralMap->byteCount);
    const char* process[3] = {"C", "M", "Y"};
    for (int i = 0; i < 3; ++i) buildSpotSpectralTiff(file, process[i], i);

    bool result = true;
    const int base = mapKind == 6 ? 0 : imageChannelCount;
    for (int i = 0; i < n; ++i) {
        // The call stands left of && so that the remaining spots are still built after one has
        // failed.
        result = buildSpotSpectralTiff(file, spotNames[std::size_t(i)], 3 + i) && result;
        if (result && base + i < 32) availableChannels |= 1u << (base + i);
    }

    if (idealWhite) std::copy(keptPaper, keptPaper + 32, paperSpectrum);
    // Cleared only after the last ink, because buildSpotSpectralTiff checks spotDefinitionsChanged
    // for each one to discard its cached tints.
    setSpotDefinitionsChanged(false);
    std::unique_ptr<Bitmap> planes = toSpectralPlanes(*spotSpectralMap);
    if (idealWhite) {
        referenceSpotSpectralMap = std::move(planes);
        spotSpectralMap.reset();
    } else {
        spotSpectralMap = std::move(planes);
    }
    return result;
}

bool TileRenderer::buildSpotSpectralTiff(const std::string& file, const std::string& ink, int block)
{
    // spotSpectralMap must still be in its 32-sample layout here, before the conversion to planes.
    // The bound admits the last block exactly: with 175 rows, block 4 ends at 175 and block 5 is
    // refused.
    if (!spotSpectralMap || block < 0 || (block + 1) * kTintRows > spotSpectralMap->height) return false;
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    const bool cacheable = ink.find("PANTONE") != std::string::npos || folder.find(".tiles") != std::string::npos;
    std::uint32_t k14, k22;
    // The bit patterns of the bands at 540 and 620 nm go into the file name, tying the cached
    // tints to the paper they were computed over. Two %x of 32 bits need at most 16 characters.
    std::memcpy(&k14, &paperSpectrum[14], 4);
    std::memcpy(&k22, &paperSpectrum[22], 4);
    char paperKey[32];
    std::snprintf(paperKey, sizeof paperKey, "%x%x", k14, k22);
    // The ink name comes from the image: it becomes one file-name component.
    const std::string path = folder + "/" + safeFileNameComponent(ink) + "_" + paperKey + "_spectral.tif";

    std::unique_ptr<Bitmap> tints;
    const bool exists = cacheable && fileExists(path);
    if (spotDefinitionsChanged && (exists || !cacheable)) {
        printDiagnostic("===Recreating Spectral tiff because the spots definition has been updated\n");
        if (detail::isReadable(path)) std::remove(path.c_str());
    } else if (exists) {
        try {
            TIFFInput input(path);
            tints = input.readImage(0);
        } catch (const std::exception&) {
            tints.reset();
        }
        // A readable file of the wrong shape is treated as absent; the row copies below rely on
        // exactly 32 x 35 pixels of 32 floats.
        if (tints && (tints->width != kTintColumns || tints->height != kTintRows || tints->samplesPerPixel != 32 ||
                      tints->bitsPerSample != 32))
            tints.reset();
    }
    if (!tints) {
        std::int16_t status = 0;
        if (spotColor) tints = findSpotColor(ink, file, paperSpectrum, solidSpectrum, status);
        if (!tints) {
            // C, M and Y are tried for every definitions file, so their absence is not reported.
            if (ink != "C" && ink != "M" && ink != "Y")
                printDiagnostic("Spot initialization for %s failed. Please check for existence/read permissions on "
                                "'%s', and/or contact your System Administrator. Err code: %d\n",
                                ink.c_str(), file.c_str(), int(status));
            return false;
        }
        if (cacheable) {
            TIFFOutput output;
            output.path = path;
            // The result is not checked: the tints are already in memory, and a failed save does
            // not fail the ink.
            output.write(*tints, 1, 72.0f);
        }
    }

    Bitmap& map = *spotSpectralMap;
    const int top = kTintRows * block;
    // Each row copies 32 tints of 32 floats, 4096 bytes, into the left half only.
    for (int y = 0; y < kTintRows; ++y)
        std::memcpy(map.pixel(0, top + y), tints->pixel(0, y), std::size_t(kTintColumns) * 32 * 4);

    // Per-tint factors the renderers apply to what they draw the ink over.
    const float* r00 = floatPixel(map, 0, top);
    const float* r10 = floatPixel(map, 0, top + 1);
    const float* r20 = floatPixel(map, 0, top + 2);
    // For each tint and band the factors satisfy r0 + 0.0006 = m * (r00 + 0.0006) ^ n, unless a
    // limit applies. Tint 0 gives n = 1, m = 1 and o = 0, so it changes nothing. When r0 equals r1
    // and the paper is brighter than the black, n is clamped to 0 and m is r0 + 0.0006, whatever
    // lies beneath.
    for (int t = 0; t < kTintColumns; ++t) {
        const float* r0 = floatPixel(map, t, top);
        const float* r1 = floatPixel(map, t, top + 1);
        const float* r2 = floatPixel(map, t, top + 2);
        float* n = floatPixel(map, 32 + t, top);
        float* m = floatPixel(map, 32 + t, top + 1);
        float* o = floatPixel(map, 32 + t, top + 2);
        for (int s = 0; s < 32; ++s) {
            // What the third row gains over its own tint 0, floored at zero. Rows from the fourth
            // on stay zero in the right half.
            o[s] = std::max(r2[s] - r20[s], 0.0f);
            // Equal paper and black reflectance make the logarithm 0: such a
            // band takes no exponent (1), never infinity or NaN.
            float nv = std::log((r0[s] + 0.0006f) / (r1[s] + 0.0008f)) / std::log((r00[s] + 0.0006f) / (r10[s] + 0.0008f));
            nv = std::isfinite(nv) ? std::max(nv, 0.0f) : 1.0f;
            float mv = (r0[s] + 0.0006f) / std::pow(r00[s] + 0.0006f, nv);
            mv = std::isfinite(mv) ? std::min(mv, 2.0f) : 1.0f;
            n[s] = nv;
            m[s] = mv;
        }
    }
    return true;
}

bool TileRenderer::getProfileWhite(float& r, float& g, float& b)
{
    // This kind asks the profile file itself for its white; without a colour engine the white
    // stays 1, 1, 1, and the call succeeds either way.
    if (mapKind == 7) {
        r = g = b = 1.0f;
        if (spotColor) spotColor->getWhiteXYZ(dataFile.c_str(), r, g, b);
        return true;
    }
    printDiagnostic("XYZ_BitmapPool.peek(profileID=%s)\n", profileID.c_str());
    const Bitmap* map = XYZ_BitmapPool().find(myMapKey);
    if (!map || !spotColor) return false;
    // Kinds 1 and 2 have white where the channels are at maximum, the last node, such as (4095,
    // 63) in a 4096 x 64 map. The others have it at the first node, where no ink is printed.
    const bool last = mapKind == 1 || mapKind == 2;
    const int x = last ? map->width - 1 : 0, y = last ? map->height - 1 : 0;
    printDiagnostic("at %d,%d, width=%d, height=%d\n", x, y, map->width, map->height);
    float v[4] = {0, 0, 0, 0};
    readPixel(v, 3, x, y, *map);
    // Undoes the division by 200 in encodeMapXYZ. A Y of 100 is stored as 32767, reads back as
    // about 0.49999 and returns as about 99.998.
    const float scale = 200.0f;
    float xyz[3];
    for (int i = 0; i < 3; ++i) xyz[i] = v[i] * scale;
    printDiagnostic("** White XYZ: (%.2f, %.2f, %.2f); scaler: %.3f; normalized => (%.2f, %.2f, %.2f)\n",
                    double(xyz[0]), double(xyz[1]), double(xyz[2]), double(scale), double(v[0]), double(v[1]),
                    double(v[2]));
    return spotColor->mapXYZToDisplay(xyz, r, g, b);
}

} // namespace orvane
