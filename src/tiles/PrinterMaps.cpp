// Maps of printer profiles.
//
// Node layouts (channel numbers in the profile's order, outermost first):
//   GRAY            1024 points          1024 x 1
//   RGB             32 (64, see above)   R, G, B               g^2 x g
//   CMYK 4CLR MCH4  16                   C, M, Y, K            256 x 256
//   MCH5 5CLR       profile grid, 16     0, 1, 4, 2, 3         g^3 x g^2
//   MCH6 6CLR       profile grid, 10     5, 0, 1, 4, 2, 3      g^3 x g^3
//   MCH7 7CLR       profile grid, 7      5, 0, 1, 6, 4, 2, 3   g^4 x g^3
//   MCH8 8CLR       profile grid, 6      7, 5, 0, 1, 6, 4, 2, 3  g^4 x g^4
//   Lab             32 per axis          L, a, b               1024 x 32
// which is the layout the renderers index: for CMYK the node (c, m, y, k)
// is column y g + k, row c g + m.

#include "tiles/PrinterMaps.h"

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/Colorimetry.h"
#include "colour/LabWords.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "spectral/CIEFile.h"
#include "spectral/SpectralPrediction.h"
#include "spectral/SpotDefinitions.h"
#include "spectral/SpotSynthesis.h"
#include "tiles/detail/ProfileTagBytes.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

// 0 until someone sets it, which layoutFor treats like any size under 4096. Set it before a map is
// made, since a finished map keeps its grid.
std::atomic<int> theMaxTextureSize{0};

// The array of five chars, four letters and the closing zero, makes the compiler refuse a code of
// any other length.
constexpr std::uint32_t sig(const char (&code)[5]) { return fourCharCode(code); }

// How the nodes of one colour space are laid out in a map. Width x height equals the grid to the
// power of the number of axes: for CMYK 16^4 = 256 x 256 = 65536. The node loop relies on this to
// end exactly with the last pixel.
struct SpaceLayout {
    std::vector<int> nesting; // channel numbers, outermost first
    int grid = 0;
    int width = 0;
    int height = 0;
    bool lab = false;
    bool eightBit = false; // device values as bytes (5- to 8-colour spaces)
};

// Whole-number arithmetic in 64 bits: a grid count read from a profile can be 255, and 255^4 is
// already 4228250625, more than 32 bits hold.
std::int64_t power(std::int64_t g, int n)
{
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= g;
    return r;
}

// 5..8 for the n-colour spaces, 4 for the CMYK ones, 0 for the others.
int nColourChannels(std::uint32_t space)
{
    // The digit is added to the code as a number. It is the last letter in MCH5, so the lowest
    // byte, and the first in 5CLR, so it is shifted to the highest.
    for (int n = 4; n <= 8; ++n)
        if (space == sig("MCH0") + std::uint32_t(n) || space == sig("0CLR") + (std::uint32_t(n) << 24)) return n;
    return space == sig("CMYK") ? 4 : 0;
}

// False means an unknown space or, for five colours and more, too many nodes. The caller tells the
// two apart by the channel count.
bool layoutFor(std::uint32_t space, int profileGrid, SpaceLayout& out)
{
    const int n = nColourChannels(space);
    if (space == sig("GRAY")) {
        out = {{0}, 1024, 1024, 1, false, false};
    } else if (space == sig("RGB ")) {
        // The map is g x g wide, so a grid of 64 needs textures of 4096; a grid of 32 needs 1024.
        const int g = maxTextureSize() >= 4096 ? 64 : 32;
        out = {{0, 1, 2}, g, g * g, g, false, false};
    } else if (n == 4) {
        out = {{0, 1, 2, 3}, 16, 256, 256, false, false};
    } else if (n >= 5) {
        // Indexed by n - 5, like the three tables below. The grid shrinks as axes are added to
        // keep the node count near a million: 16^5 is 1048576 and 6^8 is 1679616.
        static const int defaults[] = {16, 10, 7, 6};
        static const std::vector<int> orders[] = {
            {0, 1, 4, 2, 3}, {5, 0, 1, 4, 2, 3}, {5, 0, 1, 6, 4, 2, 3}, {7, 5, 0, 1, 6, 4, 2, 3}};
        // A grid of one point has no step between nodes.
        const std::int64_t g = profileGrid >= 2 ? profileGrid : defaults[n - 5];
        static const int widthPowers[] = {3, 3, 4, 4};
        static const int heightPowers[] = {2, 3, 3, 4};
        const std::int64_t w = power(g, widthPowers[n - 5]), h = power(g, heightPowers[n - 5]);
        // Tested while the sizes are still 64-bit, before they are narrowed to int.
        if (w * h > kMaxMapNodes) return false;
        // The last axes in the order make the column, the first ones the row. For five colours
        // channels 4, 2, 3 give a column below g^3, and channels 0, 1 a row below g^2.
        out = {orders[n - 5], int(g), int(w), int(h), false, true};
    } else if (space == sig("Lab ")) {
        out = {{0, 1, 2}, 32, 1024, 32, true, false};
    } else {
        return false;
    }
    return true;
}

// Stride in bytes and sample size of an engine pixel format.
struct PixelLayout {
    int channels = 0;
    int stride = 0;
    int bytes = 0;
};
PixelLayout pixelLayout(std::uint32_t space)
{
    const cmsUInt32Number format = profilePixelFormat(space);
    PixelLayout p;
    p.channels = int(T_CHANNELS(format));
    // The byte field of a Little CMS format has no room for 8, so doubles are written there as 0.
    p.bytes = int(T_BYTES(format)) == 0 ? 8 : int(T_BYTES(format));
    // Extra channels take up room in each pixel though they carry no colour, so the stride counts
    // them.
    p.stride = (p.channels + int(T_EXTRA(format))) * p.bytes;
    return p;
}

void putWord(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
std::uint16_t getWord(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The grid values of one axis: advanced in single precision, never past `to`.
std::vector<float> axisValues(int g, float from, float to)
{
    std::vector<float> values(static_cast<std::size_t>(g));
    // Needs at least two points. The step is added up again and again, so rounding could carry the
    // last value past the end; the minimum in the loop holds it there.
    const float step = (to - from) / float(g - 1);
    float v = from;
    for (int k = 0; k < g; ++k, v += step) values[std::size_t(k)] = std::min(v, to);
    return values;
}

// A unique file in the work folder for a tag dump: never beside the
// profile, never an earlier run's file.
std::string uniqueDumpPath(const std::string& workFolder)
{
    std::string folder = workFolder.empty() ? getTempFolder() : workFolder;
    if (folder.back() != '/') folder += '/';
    createFolderTree(folder.c_str(), false);
    std::string pattern = folder + "target-XXXXXX.CIE";
    // The 4 is the length of ".CIE", which has to follow the six X letters directly. The call
    // creates the file as well as choosing its name, so no other run can get the same one. Failure
    // gives an empty path.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

// Removes both dumps when it goes out of scope, so every return of the map builder cleans up. A
// device file that was never written does no harm, as the result of the removal is ignored.
struct DumpFiles {
    std::string target;
    std::string device;
    ~DumpFiles()
    {
        if (!target.empty()) std::remove(target.c_str());
        if (!device.empty()) std::remove(device.c_str());
    }
};

} // namespace

void setMaxTextureSize(int size) { theMaxTextureSize.store(size); }
int maxTextureSize() { return theMaxTextureSize.load(); }

// Returns 0 when written, the tag reader's own status when that fails, 1 when there is nothing to
// write or the file does not open, and -1 when writing fails.
int dumpProfileTag(void* profile, std::uint32_t signature, const std::string& filePath)
{
    int status = 0;
    const std::vector<std::uint8_t> bytes = detail::profileTagBytes(profile, signature, status);
    if (status != 0) return status;
    // The manager hands a CGATS 'targ' out as its text; the rest with its head.
    const bool headed = bytes.size() < 4 || std::memcmp(bytes.data(), "CGAT", 4) != 0;
    // The head is the four-byte type and four reserved bytes. A tag of 20 bytes ending in two
    // zeros is written as bytes 8 to 17.
    const std::size_t from = headed ? 8 : 0;
    std::size_t to = bytes.size();
    while (to > from && bytes[to - 1] == 0) --to;
    if (to <= from) return 1;
    std::FILE* file = fileOpenUtf8(filePath.c_str(), "w");
    if (!file) return 1;
    const bool written = std::fwrite(bytes.data() + from, 1, to - from, file) == to - from;
    // Closed whether or not the write succeeded, and checked too, because buffered data may reach
    // the disk only now.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : -1;
}

// Intent 0 looks at B2A0, intent 2 at B2A2 and any other at B2A1. On failure gridPoints stays 0,
// which layoutFor takes as a request for its default grid.
int getProfileGridPoints(void* profile, int intent, int& gridPoints)
{
    gridPoints = 0;
    auto* handle = static_cast<cmsHPROFILE>(profile);
    if (!handle) return 1;
    const std::uint32_t a0 = sig("B2A0"), a1 = sig("B2A1"), a2 = sig("B2A2");
    std::uint32_t tag = intent == 0 ? a0 : intent == 2 ? a2 : a1;
    // The order of these two lines matters: a missing B2A2 falls back to B2A1, and the next line
    // can then carry that on to B2A0.
    if (tag == a2 && !cmsIsTag(handle, cmsTagSignature(a2))) tag = a1;
    if (tag == a1 && !cmsIsTag(handle, cmsTagSignature(a1))) tag = a0;
    std::uint8_t head[11] = {};
    if (cmsReadRawTag(handle, cmsTagSignature(tag), head, sizeof head) < sizeof head) return 1;
    // In these two table types byte 10 is the number of grid points, after the type, the reserved
    // bytes and the two channel counts. Other types are laid out differently and are refused.
    if (std::memcmp(head, "mft1", 4) != 0 && std::memcmp(head, "mft2", 4) != 0) return 1;
    gridPoints = head[10];
    return 0;
}

// Tries the wtsp tag first and then the profile's other paper data. True means that one of them
// delivered the spectra; the profile is closed either way.
bool readWhiteSpectrum(const std::string& profilePath, SpectrumRecord& white, SpectrumRecord& second)
{
    cmsHPROFILE profile = nullptr;
    if (cmOpenProfileByPath(profilePath.c_str(), &profile) != 0 || !profile) return false;
    int status = 0;
    const std::vector<std::uint8_t> wtsp = detail::profileTagBytes(profile, sig("wtsp"), status);
    bool ok = false;
    if (paperSpectrumFromWtsp(wtsp.data(), std::uint32_t(wtsp.size()), &white, &second)) {
        // A big-endian count at bytes 20 to 23, used just for the diagnostic line. A shorter tag
        // shows 0.
        const std::uint32_t count = wtsp.size() >= 24
            ? (std::uint32_t(wtsp[20]) << 24 | std::uint32_t(wtsp[21]) << 16 | std::uint32_t(wtsp[22]) << 8 | wtsp[23])
            : 0;
        printDiagnostic("with spectrum WTPT=%d %d %d\n", white.end, white.interval, int(count));
        ok = true;
    } else if (readPaperSpectrumFromProfile(profile, &white, &second) == 0) {
        float xyz[3] = {0, 0, 0}, lab[3];
        spectrumToXYZ_D50(&white, xyz, lab);
        printDiagnostic("empty spectrum WTPT=%f %f %f\n", double(xyz[0]), double(xyz[1]), double(xyz[2]));
        ok = true;
    }
    cmCloseProfile(profile);
    return ok;
}

// Tries three routes in turn: spectra from the measurements stored in the profile, the paper
// spectra of a Lab profile, then a grid of nodes sent through colour transforms. The colour model
// of the result tells spectral from XYZ, as a request for spectra can still end in an XYZ map. The
// pointer decides success, since a null can come with status 0.
std::unique_ptr<Bitmap> GetDataFromPrinterProfile(const std::string& profilePath, int intent,
                                                  const char* secondProfilePath, bool wantSpectral,
                                                  int& channelCount, int& gridPoints, std::uint16_t& status,
                                                  const std::string& workFolder)
{
    channelCount = 0;
    gridPoints = 0;
    status = 0;
    const bool hasSecond = secondProfilePath && *secondProfilePath;
    cmsHPROFILE profile = nullptr;
    if (int code = cmOpenProfileByPath(profilePath.c_str(), &profile); code != 0 || !profile) {
        status = std::uint16_t(code ? code : 1);
        return nullptr;
    }
    ProfileHeader header{};
    if (int code = cmGetProfileHeader(profile, &header); code != 0) {
        status = std::uint16_t(code);
        cmCloseProfile(profile);
        return nullptr;
    }
    const std::uint32_t space = signatureWord(header.colorSpace);
    int profileGrid = 0;
    // The result can be ignored, because a failure leaves 0 and the default grid is used.
    getProfileGridPoints(profile, intent, profileGrid);

    DumpFiles dump;
    dump.target = uniqueDumpPath(workFolder);
    bool targetWritten = false;
    if (!dump.target.empty()) {
        // Same name with the last three letters replaced: target-XXXXXX.CIE gets target-XXXXXX.dev
        // beside it. Just the first name was reserved, so an older device file is removed and
        // cannot be taken for this profile's.
        dump.device = dump.target.substr(0, dump.target.size() - 3) + "dev";
        std::remove(dump.device.c_str());
        targetWritten = dumpProfileTag(profile, sig("targ"), dump.target) == 0;
        // CIED is tried when there is no usable targ. Its device values sit in a tag of their own,
        // hence the second file.
        if (!targetWritten && dumpProfileTag(profile, sig("CIED"), dump.target) == 0) {
            targetWritten = true;
            dumpProfileTag(profile, sig("DevD"), dump.device);
        }
    }
    // The tags are dumped by now, and the steps below open the profile again by its path.
    cmCloseProfile(profile);

    const bool cmyk = nColourChannels(space) == 4;
    // Stored measurements describe this profile alone, so a second profile rules this route out.
    if (!hasSecond && targetWritten && wantSpectral && (cmyk || space == sig("RGB ")) &&
        isSpectralCIEFile(dump.target)) {
        printDiagnostic("GetDataFromPrinterProfile: LoadSaveTarget method\n");
        if (!cmyk) return nullptr;
        auto map = std::make_unique<Bitmap>(256, 256, 32, 32);
        map->colorModel = kColorSpectral;
        const int grid[4] = {16, 16, 16, 16};
        // 16^4 nodes, one for each pixel of the 256 x 256 map, with 32 float samples each.
        std::int32_t nodes = 65536;
        // When this fails the code goes on to the transform route, and the caller gets an XYZ map
        // instead of a spectral one.
        if (LoadSaveTarget(dump.target, dump.device, grid, intent == 0 || intent == 1, &nodes,
                           reinterpret_cast<float*>(map->data)) == 0)
            return map;
    } else {
        printDiagnostic("GetDataFromPrinterProfile: no spectrum  method\n");
    }

    // A Lab profile with paper spectra gives a map of two pixels, the first spectrum at x = 0 and
    // the second at x = 1. Without them it goes on to the Lab grid below.
    if (space == sig("Lab ")) {
        SpectrumRecord white, second;
        if (readWhiteSpectrum(profilePath, white, second)) {
            auto map = std::make_unique<Bitmap>(2, 1, wantSpectral ? 32 : 4, wantSpectral ? 32 : 16);
            const SpectrumRecord* spectra[2] = {&white, &second};
            for (int i = 0; i < 2; ++i) {
                if (wantSpectral) {
                    auto* out = reinterpret_cast<float*>(map->pixel(i, 0));
                    // A stored value of 100 becomes 0.5, the same scale that findSpotColor uses.
                    for (int k = 0; k < 32; ++k) out[k] = float(spectra[i]->values[k] / 200.0);
                } else {
                    float xyz[3] = {0, 0, 0}, lab[3];
                    spectrumToXYZ_D50(spectra[i], xyz, lab);
                    std::uint8_t* out = map->pixel(i, 0);
                    for (int k = 0; k < 3; ++k) putWord(out + 2 * k, encodeMapXYZ(xyz[k]));
                    putWord(out + 6, 65535);
                }
            }
            map->colorModel = wantSpectral ? kColorSpectral : kColorXYZ;
            return map;
        }
    }

    SpaceLayout layout;
    if (!layoutFor(space, profileGrid, layout)) {
        // For five colours and more the node limit is the one reason layoutFor refuses, so the
        // status can say so.
        status = nColourChannels(space) >= 5 ? kMapOutOfMemory : 1;
        return nullptr;
    }
    if (bitmapBytesFor(layout.width, layout.height, 4, 16) == 0) {
        status = kMapOutOfMemory;
        return nullptr;
    }

    // The transform(s): into Lab, through the second profile when there is one.
    const bool labDirect = layout.lab && !hasSecond;
    // CMYK and RGB go through the second device's own values in two steps. Other spaces with a
    // second profile use one transform that ends in Lab.
    const bool viaSecondDevice = hasSecond && (cmyk || space == sig("RGB "));
    std::uint32_t ignored = 0;
    int made = 0;
    std::uint32_t secondSpace = 0;
    if (labDirect) {
        made = 0;
    } else if (!hasSecond) {
        made = cmCreateDeviceToLab(profilePath.c_str(), &ignored, 0, intent);
    } else if (viaSecondDevice) {
        made = cmCreateProfileToProfile(profilePath.c_str(), secondProfilePath, &ignored, intent);
        // Also fills secondSpace, which sizes the middle buffer, so that layout can be worked out
        // only after this call.
        if (made == 0) made = cmCreateDeviceToLab(secondProfilePath, &secondSpace, 0, 3);
    } else {
        made = cmCreateProfileToProfile2(profilePath.c_str(), secondProfilePath, &ignored, 0, intent, 3);
    }
    // The transforms are held behind these functions and not in a handle here, so every way out
    // from this point on has to free them.
    if (made != 0) {
        cmFreeDeviceToLab();
        cmFreeProfileToProfile();
        status = std::uint16_t(made);
        return nullptr;
    }

    const std::int64_t nodes = std::int64_t(layout.width) * layout.height;
    const PixelLayout in = pixelLayout(space);
    const PixelLayout lab = pixelLayout(sig("Lab "));
    const PixelLayout mid = viaSecondDevice ? pixelLayout(secondSpace) : PixelLayout{};
    std::vector<std::uint8_t> input, middle, output;
    try {
        // Zeroed so that extra channels, which the node loop does not write, have a fixed value.
        input.assign(std::size_t(nodes) * std::size_t(in.stride), 0);
        output.assign(std::size_t(nodes) * std::size_t(lab.stride), 0);
        if (viaSecondDevice) middle.assign(std::size_t(nodes) * std::size_t(mid.stride), 0);
    } catch (const std::bad_alloc&) {
        cmFreeDeviceToLab();
        cmFreeProfileToProfile();
        status = kMapOutOfMemory;
        return nullptr;
    }

    // Every node's device values, in the nesting order (last fastest).
    const int axes = int(layout.nesting.size());
    std::vector<std::vector<float>> values(static_cast<std::size_t>(axes));
    for (int a = 0; a < axes; ++a)
        values[std::size_t(a)] = layout.lab ? (a == 0 ? axisValues(layout.grid, 0, 100) : axisValues(layout.grid, -128, 128))
                                            : axisValues(layout.grid, 0, 100);
    // Counts like an odometer, one digit for each axis, and starts at the first node.
    std::vector<int> index(std::size_t(axes), 0);
    for (std::int64_t n = 0; n < nodes; ++n) {
        // The loop below writes by channel number within the pixel, which turns the nesting order
        // back into the profile's own.
        std::uint8_t* at = (labDirect ? output.data() : input.data()) + n * (labDirect ? lab.stride : in.stride);
        for (int a = 0; a < axes; ++a) {
            const int channel = layout.nesting[std::size_t(a)];
            const float v = values[std::size_t(a)][std::size_t(index[std::size_t(a)])];
            if (layout.lab) {
                if (a == 0) {
                    putWord(at, encodeLabL(v, engineLabEncoding()));
                } else {
                    // Swaps the halves of the a and b axes, so nodes start at 0, rise, then
                    // continue from the negative end. With 32 points, index 15 is about 123.9,
                    // index 16 about -123.9, and indexes 0 and 31 are both 0.
                    const float moved = v < 0.0f ? v + 128.0f : v - 128.0f;
                    putWord(at + 2 * a, encodeLabAB(moved, engineLabEncoding()));
                }
            } else if (layout.eightBit) {
                // Percent to byte, cut and not rounded: 50 gives 127 and 100 gives 255.
                at[channel] = std::uint8_t(int(v * 255.0f / 100.0f));
            } else {
                putWord(at + 2 * channel, std::uint16_t(int(v * 65535.0f / 100.0f)));
            }
        }
        // Moves the last axis on; one that reaches the grid size returns to 0 and carries to the
        // axis before it. For CMYK, k runs through 0..15 and then y goes up by one, so node 16 is
        // column 16 of row 0.
        for (int a = axes - 1; a >= 0; --a) {
            if (++index[std::size_t(a)] < layout.grid) break;
            index[std::size_t(a)] = 0;
        }
    }

    // All nodes in one call of each transform.
    const auto count = std::uint32_t(nodes);
    if (labDirect) {
        // the moved Lab values stand as they are
    } else if (!hasSecond) {
        status = std::uint16_t(cmApplyDeviceToLab(input.data(), output.data(), count));
    } else if (viaSecondDevice) {
        status = std::uint16_t(cmApplyProfileToProfile(input.data(), middle.data(), count));
        // Runs only if the first step succeeded, since otherwise the middle buffer holds no usable
        // device values.
        if (status == 0) status = std::uint16_t(cmApplyDeviceToLab(middle.data(), output.data(), count));
    } else {
        status = std::uint16_t(cmApplyProfileToProfile2(input.data(), output.data(), count));
    }
    // Freed before the status is looked at, so a failed transform is released as well.
    cmFreeDeviceToLab();
    cmFreeProfileToProfile();
    if (status != 0) return nullptr;

    if (space == sig("CMYK")) printDiagnostic("datacolorspace == cCMYK\n");
    auto map = std::make_unique<Bitmap>(layout.width, layout.height, 4, 16);
    map->colorModel = kColorXYZ;
    for (std::int64_t n = 0; n < nodes; ++n) {
        const std::uint8_t* l = output.data() + n * lab.stride;
        const std::uint16_t words[3] = {getWord(l), getWord(l + 2), getWord(l + 4)};
        const std::array<float, 3> labValue = decodeLab16(words, engineLabEncoding());
        float xyz[3];
        Lab2XYZ_D50(labValue.data(), xyz);
        // Node n goes to column n % width and row n / width. CMYK (1, 2, 3, 4) is node 4660:
        // column 52 = 3 x 16 + 4, row 18 = 1 x 16 + 2.
        std::uint8_t* out = map->pixel(int(n % layout.width), int(n / layout.width));
        for (int k = 0; k < 3; ++k) putWord(out + 2 * k, encodeMapXYZ(xyz[k]));
        putWord(out + 6, 65535);
    }
    // Reported for five to eight colours, where the grid can come from the profile. For other
    // spaces both stay 0 and the fixed layout applies.
    if (layout.eightBit) {
        channelCount = nColourChannels(space);
        gridPoints = layout.grid;
    }
    return map;
}

// Turns a 16-bit map into one of the same size with 32 float samples per pixel. A map without data
// or with another sample size gives status -2; any other failure also returns null with a status
// that is not 0.
std::unique_ptr<Bitmap> newSpectralBitmapFromXYZ(const Bitmap& map, int intent, const std::string& sdkFolder,
                                                 std::int16_t& status)
{
    if (map.bitsPerSample != 16 || !map.data) {
        status = -2;
        return nullptr;
    }
    // Sixteen times the colorimetric map: a grid that fitted may not fit now,
    // and an unchecked buffer past the limit would end the program.
    if (bitmapBytesFor(map.width, map.height, 32, 32) == 0) {
        status = std::int16_t(kMapOutOfMemory);
        return nullptr;
    }
    auto spectral = std::make_unique<Bitmap>(map.width, map.height, 32, 32);
    spectral->colorModel = kColorSpectral;
    std::string model = sdkFolder + "/OVS.icc";
    // The second name is not checked here; if neither file exists, loadSpectralParameters receives
    // the .icm path.
    if (!fileExists(model)) model = sdkFolder + "/OVS.icm";
    status = loadSpectralParameters(reinterpret_cast<const std::uint16_t*>(map.data), map.width * map.height,
                                    map.samplesPerPixel, std::uint32_t(intent), model,
                                    reinterpret_cast<float*>(spectral->data));
    if (status != 0) return nullptr;
    return spectral;
}

std::unique_ptr<Bitmap> findSpotColor(const std::string& spotName, const std::string& definitionsFile,
                                      const float* substrate, const float* second, std::int16_t& status)
{
    // 32 x 35 pixels make room for 1120 spectra, the count handed to getSpotProcess below.
    auto map = std::make_unique<Bitmap>(32, 35, 32, 32);
    map->colorModel = kColorSpectral;
    // Cleared because fewer spectra may come back, and the pixels after the last one then stay 0.
    std::memset(map->data, 0, map->byteCount);
    SpotDefinitionSet set(definitionsFile, &status);
    if (status != 0) return nullptr;
    status = set.readTintSets();
    SpectrumRecord records[2];
    const float* given[2] = {substrate, second};
    for (int r = 0; r < 2; ++r) {
        records[r].start = 400;
        records[r].end = 700;
        records[r].interval = 10;
        // 400 to 700 in steps of 10 is 31 values, so each array passed in must hold that many. A
        // null array stands for a spectrum of zeros.
        for (int k = 0; k < 31; ++k) records[r].values[k] = given[r] ? double(given[r][k]) : 0.0;
    }
    printDiagnostic("Looking for Spot:%s\n", spotName.c_str());
    std::vector<SpectrumRecord> spectra;
    int count = 1120;
    status = set.getSpotProcess(spotName, &records[0], &records[1], spectra, &count);
    if (status != 0) return nullptr;
    // Holds the loop to the pixels of the map, however many spectra were returned.
    const std::size_t n = std::min<std::size_t>(spectra.size(), 32 * 35);
    for (std::size_t i = 0; i < n; ++i) {
        // Spectra fill the map row by row: number 40 goes to x = 8, y = 1.
        auto* out = reinterpret_cast<float*>(map->pixel(int(i % 32), int(i / 32)));
        for (int k = 0; k < 32; ++k) out[k] = float(spectra[i].values[k] / 200.0);
    }
    return map;
}

} // namespace orvane
