#include "tiles/SpotColor.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "colour/Colorimetry.h"
#include "colour/LabWords.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Digest.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/Matrix3.h"
#include "spectral/Spectrum.h"
#include "spectral/SpotLibrary.h"
#include "tiles/SharedPools.h"
#include "tiles/detail/ProfileTagBytes.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;

namespace {

constexpr int kLutEntries = 2048;
// A tone-curve tag this large is no display profile's.
constexpr std::uint32_t kMaxCurveTagBytes = 5000;
// Parametric curves are sampled into a table of this many entries.
constexpr int kParametricSamples = 1024;

std::atomic<int> theLiveContexts{0};

// Contexts are made and released on several threads (a renderer's, the
// wheel's on the main loop). The count and the engine's display slots change
// together under this lock, so a context counted live has the slots it built
// and the last one's release cannot free them under a context being made.
std::mutex& contextsLock()
{
    static std::mutex lock;
    return lock;
}

// The Lab-to-display transform, held for a whole build. A live context finds
// an empty slot only after another context's build failed; it builds again.
std::shared_ptr<void> heldLabToDisplay(bool live)
{
    std::shared_ptr<void> held = profileManager().sharedLabToDisplay();
    if (held || !live) return held;
    const std::lock_guard hold(contextsLock());
    if (cmCreateLabToDisplay() != 0) return {};
    return profileManager().sharedLabToDisplay();
}

const myLogger& lutsLog()
{
    static const myLogger log(myLoggerSettings{"COMPUTELUTS", {}, true, {}, 0});
    return log;
}

std::uint32_t readBE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t hostWord(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::vector<std::uint8_t> readTagBytes(void* profile, std::uint32_t signature, std::uint32_t limit)
{
    int status = 0;
    return detail::profileTagBytes(profile, signature, status, limit);
}

// The three numbers of an XYZ-type tag (after the 8-byte head), as the
// manager hands them out: host-order s15Fixed16 words.
bool readXYZWords(void* profile, std::uint32_t signature, std::uint32_t words[3])
{
    const std::vector<std::uint8_t> bytes = readTagBytes(profile, signature, 64);
    if (bytes.size() < 20) return false;
    for (int i = 0; i < 3; ++i) words[i] = hostWord(bytes.data() + 8 + 4 * i);
    return true;
}

std::uint16_t lutAt(const Bitmap& lut, int index, int channel)
{
    std::uint16_t v;
    std::memcpy(&v, lut.pixel(index, 0) + channel * 2, 2);
    return v;
}

void setLutAt(Bitmap& lut, int index, int channel, std::uint16_t value)
{
    std::memcpy(lut.pixel(index, 0) + channel * 2, &value, 2);
}

int lutIndex(float v)
{
    v = std::clamp(v, 0.0f, 1.0f); // NaN stays NaN past clamp: caught below
    if (!(v >= 0.0f)) v = 0.0f;
    return int(v * float(kLutEntries - 1));
}

// Display RGB of an XYZ (each clamped to 0..200, then to the Y = 1 scale).
void xyzToLinearRGB(const float* m, const float* xyz, float rgb[3])
{
    float v[3];
    for (int i = 0; i < 3; ++i) {
        const float c = std::clamp(xyz[i], 0.0f, 200.0f);
        v[i] = (c >= 0.0f ? c : 0.0f) * 0.01f;
    }
    rgb[0] = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
    rgb[1] = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
    rgb[2] = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
}

} // namespace

SpotColor::SpotColor()
{
    std::string folder = getTempFolder();
    createFolderTree(folder.c_str(), false);
    cmSetProfileFolder(folder.c_str());
    logToFile("viewer.log", "SpotColor initialization\n");
    const std::lock_guard hold(contextsLock());
    if (cmCreateLabToDisplay() != 0) {
        if (theLiveContexts.load() == 0) cmFreeLabToDisplay();
        throw CannotInitializeCMMException();
    }
    if (cmCreateXYZToDisplay() != 0) {
        if (theLiveContexts.load() == 0) {
            cmFreeLabToDisplay();
            cmFreeXYZToDisplay();
        }
        throw CannotInitializeCMMException();
    }
    ++theLiveContexts;
    myLive = true;
}

SpotColor::~SpotColor() { release(); }

int SpotColor::liveContexts() { return theLiveContexts.load(); }

void SpotColor::release()
{
    displayLUT.reset();
    lutsComputed = false;
    if (!myLive) return;
    myLive = false;
    // Other contexts still apply these transforms (the spot-library look-up
    // goes through the Lab one): only the last context frees them.
    const std::lock_guard hold(contextsLock());
    if (--theLiveContexts == 0) {
        cmFreeLabToDisplay();
        cmFreeXYZToDisplay();
        cmFreeGenericProfiles();
    }
}

float SpotColor::fixedToFloat(std::uint32_t word)
{
    const float value = float(word) / 65536.0f;
    if (value > 100.0f) {
        printDiagnostic("==========================FIXED_TO_FLOAT NEGATIVE=%f\n", double(value));
        return 0.0f;
    }
    return value;
}

bool SpotColor::computeLUTs(const char* profilePath)
{
    if (lutsComputed) return true;
    // The count before the file: a profile installed meanwhile is seen later.
    myRequestedPath = profilePath ? profilePath : "";
    myCheckedGeneration = displayProfilesGeneration();
    mySourceStamp = sourceStamp();
    if (checkLUTsCurrent(profilePath)) return true;
    lutsLog().print("computing luts FAILED\n");
    const std::string fallback = defaultDisplayProfilePath();
    if (profilePath && fallback == profilePath) return false;
    lutsLog().print("trying with default profile : %s\n", fallback.c_str());
    if (checkLUTsCurrent(fallback.c_str())) {
        lutsLog().print("computed luts for default ok\n");
        return true;
    }
    return false;
}

bool SpotColor::checkLUTsCurrent(const char* profilePath)
{
    if (lutsComputed) {
        lutsLog().print("are current\n");
        return true;
    }
    cmsHPROFILE profile = nullptr;
    if (profilePath && *profilePath) cmOpenProfileByPath(profilePath, &profile);
    if (!profile && cmOpenDisplayProfile(int(displayIndex), &profile) != 0) return false;
    if (!profile) return false;
    const bool ok = computeLUTsForProfile(profile);
    cmCloseProfile(profile);
    return ok;
}

// A calibration may write its profile over the same file name: the bytes
// tell the files apart, the size and time where the digest is not offered.
std::string SpotColor::sourceStamp() const
{
    const std::string path = myRequestedPath.empty() ? getDisplayProfilePath(int(displayIndex)) : myRequestedPath;
    std::string stamp = path;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return stamp;
    const auto time = std::filesystem::last_write_time(path, error);
    stamp += '\n';
    stamp += std::to_string(size);
    stamp += '\n';
    stamp += std::to_string(error ? 0 : std::int64_t(time.time_since_epoch().count()));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stamp += '\n';
    stamp += md5Hex(bytes);
    return stamp;
}

bool SpotColor::displayProfileChanged()
{
    // Tables not made yet are made from the profile in place when asked for.
    if (!lutsComputed) return false;
    const std::uint64_t now = displayProfilesGeneration();
    if (now == myCheckedGeneration) return false;
    myCheckedGeneration = now;
    return sourceStamp() != mySourceStamp;
}

bool SpotColor::takeChangedDisplayProfile()
{
    if (!displayProfileChanged()) return false;
    // Made aside: when no tables can be made the old ones stay whole.
    SpotColor fresh{TablesOnly{}};
    fresh.displayIndex = displayIndex;
    const bool made = fresh.computeLUTs(myRequestedPath.empty() ? nullptr : myRequestedPath.c_str());
    mySourceStamp = fresh.mySourceStamp;
    if (!made || !fresh.displayLUT) {
        lutsLog().print("no tables from the changed display profile: the old ones stay\n");
        return false;
    }
    whiteCode = fresh.whiteCode;
    std::copy(std::begin(fresh.rgbToXYZ), std::end(fresh.rgbToXYZ), rgbToXYZ);
    transform = fresh.transform;
    whiteTemperature = fresh.whiteTemperature;
    // The look-up stays where it is: callers keep its address.
    if (displayLUT && displayLUT->byteCount == fresh.displayLUT->byteCount)
        std::memcpy(displayLUT->data, fresh.displayLUT->data, displayLUT->byteCount);
    else
        displayLUT = std::move(fresh.displayLUT);
    ++myTablesVersion;
    return true;
}

void SpotColor::readProfileOptions(void* profile, std::int16_t& whiteColTempCode)
{
    whiteColTempCode = -1;
    const std::vector<std::uint8_t> bytes = readTagBytes(profile, fourCharCode("pQVL"), 16384);
    if (bytes.size() <= 8) return;
    // The search stays inside the tag: older records end without a zero.
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + 8);
    const std::string_view text(begin, strnlen(begin, bytes.size() - 8));
    constexpr std::string_view key = "whiteColTempCode = ";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return;
    std::string_view rest = text.substr(at + key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n')) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    int value = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (parsed.ec == std::errc()) whiteColTempCode = std::int16_t(value);
}

void SpotColor::setGammaChannel(int channel, float gamma)
{
    if (channel < 0 || channel > 2) return;
    if (!displayLUT) {
        displayLUT = std::make_unique<Bitmap>(kLutEntries, 1, 4, 16);
        displayLUT->colorModel = kColorRGB;
        std::memset(displayLUT->data, 0, displayLUT->byteCount);
    }
    // A zero, negative or NaN gamma would send inf or NaN into the table.
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) gamma = 1.0f;
    for (int i = 0; i < kLutEntries; ++i)
        setLutAt(*displayLUT, i, channel,
                 std::uint16_t(int(std::pow(float(i) / float(kLutEntries), 1.0f / gamma) * 65535.0f + 0.5f)));
}

void SpotColor::makeLUTBitmap(int channel, const std::uint16_t* curve, int n)
{
    if (channel < 0 || channel > 2 || !curve || n < 1) return;
    if (!displayLUT) {
        displayLUT = std::make_unique<Bitmap>(kLutEntries, 1, 4, 16);
        displayLUT->colorModel = kColorRGB;
        std::memset(displayLUT->data, 0, displayLUT->byteCount);
    }
    Bitmap& lut = *displayLUT;
    for (int i = 0; i < kLutEntries; ++i) setLutAt(lut, i, channel, 0);
    setLutAt(lut, kLutEntries - 1, channel, 65535);
    // Near black a steep curve puts many entries at one index. The entry
    // whose value is nearest the index's own is the inverse there; the last
    // one would lift every channel that reaches 0 (a clipped saturated
    // colour, black) to the top of the index's range, 8/255 for gamma 2.2.
    std::vector<int> nearest(std::size_t(kLutEntries), std::numeric_limits<int>::max());
    for (int i = 0; i < n; ++i) {
        const int target = curve[i] / 32;
        const int distance = std::abs(int(curve[i]) - target * 32);
        if (distance >= nearest[std::size_t(target)]) continue;
        nearest[std::size_t(target)] = distance;
        int value;
        if (n == 1024)
            value = (i * 64) | (i / 4);
        else if (n == 256)
            value = i * 257;
        else
            value = int(double(i) * 65536.0 / double(n - 1) - 0.5);
        setLutAt(lut, target, channel, std::uint16_t(std::clamp(value, 0, 65535)));
    }
    // Runs of zeros between stored entries become linear ramps.
    int last = 0;
    float lastValue = float(lutAt(lut, 0, channel));
    for (int i = 1; i < kLutEntries; ++i) {
        const std::uint16_t here = lutAt(lut, i, channel);
        if (here == 0 && i != kLutEntries - 1) continue;
        const int run = i - last;
        if (run > 1) {
            const float step = (float(here) - lastValue) / float(run);
            float v = lastValue;
            for (int k = last + 1; k < i; ++k) {
                v += step;
                setLutAt(lut, k, channel, std::uint16_t(std::clamp(int(v + 0.5f), 0, 65535)));
            }
        }
        last = i;
        lastValue = float(here);
    }
}

bool SpotColor::computeLUTsForProfile(void* profile)
{
    lutsComputed = false;
    transform.gamma[0] = transform.gamma[1] = transform.gamma[2] = 1.0f;
    whiteTemperature = 5000.0f;
    if (!profile) return false;
    auto* handle = static_cast<cmsHPROFILE>(profile);

    std::uint32_t words[3];
    if (readXYZWords(profile, fourCharCode("lumi"), words)) {
        // Luminance is cd/m2, routinely above 100: read signed, without the
        // colorant guard, so a bright white keeps its class.
        for (int i = 0; i < 3; ++i) transform.luminance[i] = float(std::int32_t(words[i])) / 65536.0f;
        float x = 0, y = 0, Y = 0;
        XYZ2xyY(transform.luminance[0], transform.luminance[1], transform.luminance[2], &x, &y, &Y);
        xyToCCTf(x, y, &whiteTemperature);
    }
    if (readXYZWords(profile, fourCharCode("bkpt"), words))
        for (int i = 0; i < 3; ++i) transform.blackPoint[i] = fixedToFloat(words[i]);

    std::int16_t code = -1;
    readProfileOptions(profile, code);
    if (code < 1 || code > 4) {
        const float t = whiteTemperature;
        whiteCode = t <= 3500 ? 1 : t <= 4500 ? 8 : t <= 5250 ? 4 : t <= 6000 ? 5 : t <= 7000 ? 6 : 7;
    } else if (code == 1) {
        whiteTemperature = 5000;
        whiteCode = 4;
    } else if (code == 3) {
        whiteTemperature = 6500;
        whiteCode = 6;
    } else {
        whiteTemperature = 5500;
        whiteCode = 5;
    }

    // Tone curves from the stored bytes: a 'curv' count is bounded by its
    // tag, a 'para' curve is sampled by the engine.
    bool curveOk = false;
    const std::uint32_t curveSignatures[3] = {fourCharCode("rTRC"), fourCharCode("gTRC"), fourCharCode("bTRC")};
    const cmsUInt32Number redSize = cmsReadRawTag(handle, cmsTagSignature(curveSignatures[0]), nullptr, 0);
    if (redSize > kMaxCurveTagBytes) {
        lutsLog().printRed("obviously too big a size, maybe this display profile is corrupted\n");
        return false;
    }
    if (redSize > 0) {
        for (int c = 0; c < 3; ++c) {
            curveOk = false;
            const cmsUInt32Number size = cmsReadRawTag(handle, cmsTagSignature(curveSignatures[c]), nullptr, 0);
            if (size < 12 || size > kMaxCurveTagBytes) continue;
            std::vector<std::uint8_t> raw(size);
            if (cmsReadRawTag(handle, cmsTagSignature(curveSignatures[c]), raw.data(), size) != size) continue;
            if (std::memcmp(raw.data(), "curv", 4) == 0) {
                const std::uint32_t count = std::min<std::uint32_t>(readBE32(&raw[8]), (size - 12) / 2);
                if (readBE32(&raw[8]) == 0) {
                    transform.gamma[c] = 1.0f;
                    setGammaChannel(c, 1.0f);
                } else if (count == 1) {
                    // u8Fixed8: whole part in the first stored byte, 255ths in the second.
                    const float g = float(raw[12]) + float(raw[13]) / 255.0f;
                    transform.gamma[c] = g;
                    setGammaChannel(c, g);
                } else if (count > 1) {
                    std::vector<std::uint16_t> entries(count);
                    for (std::uint32_t i = 0; i < count; ++i)
                        entries[i] = std::uint16_t((raw[12 + 2 * i] << 8) | raw[13 + 2 * i]);
                    makeLUTBitmap(c, entries.data(), int(count));
                } else {
                    continue; // the count promises entries the tag does not hold
                }
                curveOk = true;
            } else if (std::memcmp(raw.data(), "para", 4) == 0) {
                const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(handle, cmsTagSignature(curveSignatures[c])));
                if (!curve) continue;
                std::vector<std::uint16_t> entries(kParametricSamples);
                for (int i = 0; i < kParametricSamples; ++i)
                    entries[std::size_t(i)] = cmsEvalToneCurve16(
                        curve, cmsUInt16Number((i * 65535 + (kParametricSamples - 1) / 2) / (kParametricSamples - 1)));
                makeLUTBitmap(c, entries.data(), kParametricSamples);
                curveOk = true;
            }
        }
    }

    std::uint32_t colorants[9];
    if (!readXYZWords(profile, fourCharCode("rXYZ"), colorants) || !readXYZWords(profile, fourCharCode("gXYZ"), colorants + 3) ||
        !readXYZWords(profile, fourCharCode("bXYZ"), colorants + 6)) {
        printDiagnostic("Tile Engine: Warning: Using default XYZ->RGB LUT (sRGB)\n");
        const float srgb[9] = {3.241f, -0.9692f, 0.0556f, -1.5374f, 1.876f, -0.204f, -0.4986f, 0.0416f, 1.057f};
        std::copy(srgb, srgb + 9, transform.xyzToRGB);
    } else {
        for (int i = 0; i < 9; ++i) rgbToXYZ[i] = fixedToFloat(colorants[i]);
        // Columns of the colorant matrix are the red, green and blue colorants.
        Matrix3 forward{};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) forward.m[row][col] = rgbToXYZ[3 * col + row];
        Matrix3 inverse{};
        if (!invertMatrix3(&inverse, &forward)) return false;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) transform.xyzToRGB[3 * col + row] = inverse.m[row][col];
    }
    if (curveOk && displayLUT) lutsComputed = true;
    return curveOk && displayLUT;
}

Bitmap* SpotColor::getDisplayLUT(const char* profilePath)
{
    return computeLUTs(profilePath) ? displayLUT.get() : nullptr;
}

const DisplayTransform* SpotColor::getDisplayTransform(const char* profilePath)
{
    return computeLUTs(profilePath) ? &transform : nullptr;
}

bool SpotColor::mapXYZToDisplay(const float* xyz, float& r, float& g, float& b)
{
    if (!xyz || !computeLUTs(nullptr) || !displayLUT) return false;
    float rgb[3];
    xyzToLinearRGB(transform.xyzToRGB, xyz, rgb);
    r = float(lutAt(*displayLUT, lutIndex(rgb[0]), 0)) / 65535.0f;
    g = float(lutAt(*displayLUT, lutIndex(rgb[1]), 1)) / 65535.0f;
    b = float(lutAt(*displayLUT, lutIndex(rgb[2]), 2)) / 65535.0f;
    return true;
}

bool SpotColor::getWhiteXYZ(const char* profilePath, float& r, float& g, float& b)
{
    cmsHPROFILE profile = nullptr;
    if (!profilePath || cmOpenProfileByPath(profilePath, &profile) != 0 || !profile) return false;
    std::uint32_t words[3];
    const bool read = readXYZWords(profile, fourCharCode("wtpt"), words);
    cmCloseProfile(profile);
    if (!read) return false;
    float white[3];
    for (int i = 0; i < 3; ++i) white[i] = fixedToFloat(words[i]);
    printDiagnostic("White from profile=%f %f %f\n", double(white[0]), double(white[1]), double(white[2]));
    for (float& v : white) v = std::clamp(v * 100.0f, 0.0f, 200.0f);
    printDiagnostic("White to XYZ=%f %f %f\n", double(white[0] * 0.01f), double(white[1] * 0.01f), double(white[2] * 0.01f));
    return mapXYZToDisplay(white, r, g, b);
}

bool SpotColor::lookupSpotInLibrary(const SpotLibrary& library, const std::string& spotName, int illuminantIndex,
                                    std::vector<float>& displayColours, std::vector<float>& chromaHue,
                                    std::string& description)
{
    const SpotLibrary::Entry* found = nullptr;
    for (const SpotLibrary::Entry& entry : library.entries)
        if (std::string_view(entry.name, strnlen(entry.name, 127)) == spotName) {
            found = &entry;
            break;
        }
    if (!found || illuminantIndex < 0 || illuminantIndex >= kBuiltinIlluminantCount) return false;
    // One transform for every tint, whatever another thread rebuilds or frees meanwhile.
    const std::shared_ptr<void> toDisplay = heldLabToDisplay(myLive);
    if (!toDisplay) return false;
    description = found->description;
    SpectrumRecord light;
    copySpectrum(builtinIlluminants()[illuminantIndex], &light);
    for (const SpectrumRecord& tint : found->tints) {
        float xyz[3], lab[3], chroma = 0, hue = 0;
        spectrumToXYZ(&tint, xyz, lab, &light, builtinObservers(), kObserver2Degree);
        ab2ChromaHue(lab[1], lab[2], &chroma, &hue);
        const std::array<std::uint16_t, 3> words = encodeLab16(lab, engineLabEncoding());
        const std::uint16_t in[4] = {words[0], words[1], words[2], 0};
        std::uint16_t out[4] = {0, 0, 0, 0};
        profileManager().applyTransform(in, out, 1, toDisplay.get());
        for (int i = 0; i < 3; ++i) displayColours.push_back(float(out[i]) / 65535.0f);
        chromaHue.push_back(lab[0]);
        chromaHue.push_back(chroma);
        chromaHue.push_back(hue * 3.6f);
    }
    return true;
}

// ---- the shared tables -------------------------------------------------------

SharedBitmapPool& XYZ_BitmapPool()
{
    static SharedBitmapPool pool;
    return pool;
}

SharedBitmapPool& CMYK2Spectral_BitmapPool()
{
    static SharedBitmapPool pool;
    return pool;
}

SharedBitmapPool& ModulationMapPool()
{
    static SharedBitmapPool pool;
    return pool;
}

SpotColorContexts& spotColorContexts()
{
    static SpotColorContexts contexts;
    return contexts;
}

SpotColor* SpotColorContexts::acquire(std::uint32_t display, bool noCreate)
{
    auto it = myContexts.find(display);
    if (it != myContexts.end()) {
        ++myCounts[display];
        return it->second.get();
    }
    if (noCreate) return nullptr;
    auto made = std::make_unique<SpotColor>();
    SpotColor* result = made.get();
    myContexts[display] = std::move(made);
    myCounts[display] = 1;
    return result;
}

void SpotColorContexts::release(SpotColor* spotColor)
{
    if (!spotColor) return;
    for (auto it = myContexts.begin(); it != myContexts.end(); ++it) {
        if (it->second.get() != spotColor) continue;
        if (--myCounts[it->first] <= 0) {
            it->second->release();
            myCounts.erase(it->first);
            myContexts.erase(it);
        }
        return;
    }
}

int SpotColorContexts::count(std::uint32_t display) const
{
    auto it = myCounts.find(display);
    return it == myCounts.end() ? 0 : it->second;
}

} // namespace orvane
