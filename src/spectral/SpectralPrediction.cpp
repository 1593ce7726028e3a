/*
 * Builds a model of a printing condition from the measurement target stored in a printer profile
 * and asks it which spectrum a colour would print with. Extraction writes the profile's tags to
 * temporary files; prepareTargetModel reads them back, merges and smooths the patches and lays the
 * surfaces; a Lab-to-device transform then supplies the percentages for each query. SpFromP keeps
 * all this for repeated calls, while loadSpectralParameters and LoadSaveTarget build a model per
 * call, the latter walking a device grid without a transform. The model points to the target and
 * the table records, so both have to outlive its use.
 */
#include "spectral/SpectralPrediction.h"

#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "spectral/CIEFile.h"
#include "spectral/GridTargets.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace orvane {

namespace {

constexpr std::int16_t kFailed = -1;
// Lets extractTarget tell a tag it could not read, which allows the fallback to another tag, from
// a failed write, which does not.
constexpr std::int16_t kTagAbsent = 2;

// `format` takes exactly one %s. Output is cut to 511 characters plus the terminator.
void debugPrintf(const char* format, const char* text)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, text);
    debugOutput(buffer);
}

using ProfileHandle = Handle<void, cmsCloseProfile>;
using TransformHandle = Handle<void, cmsDeleteTransform>;

// Our own Lab-to-device transform: a shared slot would let the next
// transform built anywhere change the printer we predict for.
struct LabToDevice {
    TransformHandle transform;
    ColourSignature space = kSigNone;

    // Makes a transform from Lab doubles to the profile's 16-bit device values; device spaces
    // other than CMYK, RGB and Lab fail. Both profile handles close on return, which lcms2 permits
    // once the transform exists. apply may only be called after this has returned 0.
    std::int16_t build(const std::string& path, int intent)
    {
        ProfileHandle device(cmsOpenProfileFromFile(path.c_str(), "r"));
        if (!device) return kFailed;
        space = ColourSignature(cmsGetColorSpace(device.get()));
        cmsUInt32Number format = 0;
        if (space == kSigCMYK) format = TYPE_CMYK_16;
        else if (space == kSigRGB) format = TYPE_RGB_16;
        else if (space == kSigLab) format = TYPE_Lab_16;
        else return kFailed;
        ProfileHandle lab(cmsCreateLab4Profile(nullptr));
        if (!lab) return kFailed;
        // Without this flag lcms2 keeps the last converted colour inside the transform, which
        // would make each call change shared state.
        transform.reset(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, device.get(), format, cmsUInt32Number(intent),
                                           cmsFLAGS_NOCACHE));
        return transform ? 0 : kFailed;
    }

    // Model inputs in percent: CMYK as it is, RGB as the CMY the target
    // was turned into.
    void apply(const float* lab, float* inputs) const
    {
        const cmsCIELab in{lab[0], lab[1], lab[2]};
        std::uint16_t out[4] = {0, 0, 0, 0};
        cmsDoTransform(transform.get(), &in, out, 1);
        for (int k = 0; k < 4; ++k) inputs[k] = 0.0f;
        // The 16-bit outputs run from 0 to 65535. An output of 13107 is 20 percent: a CMYK channel
        // passes on 20, an RGB channel 100 - 20 = 80, since full light means no ink. For RGB the
        // fourth input stays 0.
        if (space == kSigRGB) {
            for (int k = 0; k < 3; ++k) inputs[k] = std::clamp(100.0f - float(out[k]) * 100.0f / 65535.0f, 0.0f, 100.0f);
        } else {
            for (int k = 0; k < 4; ++k) inputs[k] = std::clamp(float(out[k]) * 100.0f / 65535.0f, 0.0f, 100.0f);
        }
    }
};

// The path with the text after its last '.' replaced.
std::string withExtension(const std::string& path, const char* extension)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot in a folder name is not an extension: with "CIE", "a.b/press" becomes "a.b/press.CIE",
    // while "a.b/press.icc" also becomes "a.b/press.CIE".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The device values of a 'CIED' target go to our own temporary folder under
// the profile's name: the profile itself may sit in a folder we must not
// write into.
std::string deviceValuesPath(const std::string& profile)
{
    return getTempFolder("/Profiles/") + withExtension(fileNameOf(profile), "dev");
}

// Target and device-value tags of a profile into files: 'targ', else 'CIED'
// with the device values of 'DevD' beside the profile.
std::int16_t extractTarget(const std::string& profile, const std::string& targetPath, ColourSignature* space)
{
    ProfileReference reference;
    std::snprintf(reference.path, sizeof reference.path, "%s", profile.c_str());
    cmsHPROFILE handle = nullptr;
    // From here on the handle is open, so later failures are carried in `code` down to
    // cmCloseProfile instead of returning early.
    if (cmOpenProfile(&handle, &reference) != 0 || !handle) return kFailed;
    ProfileHeader header{};
    std::int16_t code = cmGetProfileHeader(handle, &header) == 0 ? 0 : kFailed;
    const ColourSignature colour = ColourSignature(signatureWord(header.colorSpace));
    if (code == 0 && colour != kSigCMYK && colour != kSigLab && colour != kSigRGB) code = kFailed;
    if (code == 0) {
        *space = colour;
        code = extractTagToFile(handle, fourCharCode("targ"), targetPath);
        // Only a missing 'targ' falls back: a target that can't be written is
        // reported, not replaced by another tag's.
        if (code == kTagAbsent) {
            // If either 'CIED' or 'DevD' is missing too, kTagAbsent is the final answer. The
            // device values land where init and loadSpectralParameters later point
            // prepareTargetModel's `devicePath`.
            code = extractTagToFile(handle, fourCharCode("CIED"), targetPath);
            if (code == 0) code = extractTagToFile(handle, fourCharCode("DevD"), deviceValuesPath(profile));
        }
    }
    cmCloseProfile(handle);
    return code;
}

const SpectrumRecord kNoIlluminant{};

} // namespace

std::int16_t extractTagToFile(void* profile, std::uint32_t signature, const std::string& path)
{
    // The tag is read twice: with a null buffer for its size, then into a buffer of that size.
    std::uint32_t size = 0;
    if (cmReadTag(profile, signature, &size, nullptr) != 0) return kTagAbsent;
    std::uint16_t present = 0;
    cmHasTag(profile, signature, &present);
    if (!present) return kTagAbsent;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return cie::outOfMemory;
    }
    // An empty tag skips the second read, because an empty vector may hand out a null pointer and
    // that would be another size query. It ends up as an empty file.
    if (size > 0 && cmReadTag(profile, signature, &size, bytes.data()) != 0) return kTagAbsent;
    // The second read may report fewer bytes than the first; only those delivered are kept, and
    // the buffer never grows.
    bytes.resize(std::min<std::size_t>(size, bytes.size()));
    // The manager hands a CGATS 'targ' out as its text; everything else
    // arrives with its 8-byte type head.
    const bool headed = bytes.size() >= 8 && std::memcmp(bytes.data(), "CGAT", 4) != 0;
    // Trailing zero bytes are dropped so that the reader of the file meets text only. A 20-byte
    // tag with a type head and two closing zeros yields bytes 8 to 17, ten characters. A tag
    // shorter than 8 bytes is taken from its first byte.
    std::size_t from = headed ? 8 : 0;
    std::size_t to = bytes.size();
    while (to > from && bytes[to - 1] == 0) --to;
    // A failed write answers kFailed: the caller must not read an earlier
    // run's target in its place.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
    return replaceFileAtomically(path, text) ? 0 : kFailed;
}

// Returns the first non-zero code at once, which can leave `target` half processed and `model` set
// but without surfaces, so callers must go by the code and not by a non-null model. On success the
// model points at `target` itself: the caller must keep it in place, and `tables` alive, while the
// model is in use.
std::int16_t prepareTargetModel(const std::string& targetPath, const std::string& devicePath,
                                const TargetPreparation& how, CIEData& target, std::unique_ptr<ProfilerTables>& tables,
                                std::unique_ptr<CLUT_Data>& model)
{
    if (std::int16_t code = CollectTheData(targetPath, target); code != 0) return code;
    // `devicePath` is opened only in this case, so for a target that names both spaces the file
    // need not exist.
    if (target.colourSpace == kSigNone || target.measurementSpace == kSigNone) {
        CIEData device;
        if (std::int16_t code = CollectTheData(devicePath, device); code != 0) return code;
        // A longer device list has to be lined up with the target's patches before its values are
        // copied across.
        if (target.patchCount < device.patchCount)
            if (std::int16_t code = device.alignToReference(target); code != 0) return code;
        if (std::int16_t code = device.copyDeviceValuesTo(target); code != 0) return code;
    }
    // Has to come before the settings below, which take the target's colour space as the device
    // space. LabToDevice::apply inverts RGB in the same way, so queries and patches speak of the
    // same inks.
    if (how.rgbToCmy && target.colourSpace == kSigRGB)
        if (std::int16_t code = target.rgbToCMY(); code != 0) return code;
    // The model takes four channels, so only patches without any of the fifth colorant are kept.
    // If the fifth channel reads 0, 40, 0 over three patches, the first and third move to slots 0
    // and 1 and the count becomes 2.
    if (target.channelCount > 4) {
        CIEData kept;
        if (std::int16_t code = kept.copyFrom(target); code != 0) return code;
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < target.patchCount; ++i)
            if (target.patches[i].device[4] == 0.0f) kept.patches[n++] = target.patches[i];
        kept.patchCount = n;
        kept.colourSpace = kSigCMYK;
        kept.channelCount = 4;
        target = std::move(kept);
    }
    if (how.normalize)
        if (std::int16_t code = target.normalizeToWhite(false); code != 0) return code;

    ProfilerSettings settings;
    settings.deviceSpace = target.colourSpace;
    settings.copyAToB = settings.copyBToA = true;
    std::int16_t code = 0;
    tables = std::make_unique<ProfilerTables>(settings, &code);
    if (code != 0) return code;
    model = std::make_unique<CLUT_Data>(tables.get(), nullptr, &code);
    if (code != 0) return code;

    // Repeated patches are merged before the ramps are smoothed and the patches sorted into the
    // grid.
    if ((code = target.averageDuplicates(kNoIlluminant)) != 0) return code;
    if (target.spectral) {
        // XYZ is computed while the spectra still have their measured sampling; only then are they
        // brought to the 31 samples from 400 to 700 nm that the rest of the program counts on.
        if ((code = target.spectraToXYZ_D50()) != 0) return code;
        for (std::int32_t i = 0; i < target.patchCount; ++i) resampleSpectrum(&target.patches[i].spectrum, 400, 700, 10);
    } else if (how.requireSpectral) {
        return kFailed;
    }

    if ((code = target.smoothRamps(1.0f, kNoIlluminant)) != 0) return code;
    CIEData sorted;
    if ((code = sorted.copyFrom(target)) != 0) return code;
    if ((code = sortIntoGrid(sorted)) != 0) return code;
    // Smoothing works on a second copy so that the unsmoothed grid is still there to be blended
    // with the result. The loop covers the first three device channels; black is not smoothed
    // here.
    CIEData smoothed;
    if ((code = smoothed.copyFrom(sorted)) != 0) return code;
    for (int axis = 0; axis < 3; ++axis)
        if ((code = smoothed.smoothGridAxis(axis, kNoIlluminant)) != 0) return code;
    if ((code = sorted.blendSmoothed(smoothed, 1.0f, 4.0f, kNoIlluminant)) != 0) return code;
    // The result goes back into the caller's object because the model keeps a pointer to the
    // target it is built from, and `sorted` ends with this function.
    if ((code = target.copyFrom(sorted)) != 0) return code;

    if (target.spectral) {
        if ((code = model->buildSpectral(target)) != 0) return code;
        // Set only after the surfaces exist; callers read it to decide which evaluation to use.
        model->fInterpType = CLUT_Data::cSPECTRAL;
    } else {
        if ((code = model->buildLab(target)) != 0) return code;
        model->fInterpType = CLUT_Data::kInterpLab;
    }
    return 0;
}

struct SpFromP::Engine {
    LabToDevice transform;
};

// `targetPath` must be set before init runs, as init extracts the target to it and reads it back.
// A null `status` is allowed, and the failure then shows only in later calls.
SpFromP::SpFromP(const std::string& profile, std::int16_t* status) : profilePath(profile)
{
    targetPath = getTempFolder("/Profiles/OVS.CIE", true);
    const std::int16_t code = init();
    if (status) *status = code;
}

// Defined here because destroying `myEngine` needs the complete Engine type, which the header only
// declares.
SpFromP::~SpFromP() = default;

std::int16_t SpFromP::init()
{
    if (std::int16_t code = extractTarget(profilePath, targetPath, &colorSpace); code != 0) return code;
    std::unique_ptr<CLUT_Data> model;
    TargetPreparation how;
    std::int16_t code = prepareTargetModel(targetPath, deviceValuesPath(profilePath), how, myTarget, myTables, model);
    // The model is kept even when preparation failed. That does not make the object usable:
    // `myEngine` is set only as the last step, and mXYZ2Spectral refuses to work without it.
    if (model) fCD = std::move(model);
    if (code != 0) return code;
    auto engine = std::make_unique<Engine>();
    if ((code = engine->transform.build(profilePath, intent)) != 0) return code;
    colorSpace = engine->transform.space;
    myEngine = std::move(engine);
    return 0;
}

std::int16_t SpFromP::mXYZ2Spectral(const float* points, SpectrumRecord* out, int count)
{
    // Both parts are needed: the engine turns Lab into device values, the model turns those into a
    // spectrum.
    if (!fCD || !myEngine || !points || !out) return kFailed;
    double difference = 0;
    for (int i = 0; i < count; ++i) {
        float lab[3];
        XYZ2Lab_D50(points + 3 * i, lab);
        CIEPatch query{};
        myEngine->transform.apply(lab, query.device);
        if (fCD->fInterpType != CLUT_Data::cSPECTRAL) {
            debugOutput("SpFromP::mXYZ2Spectral: the model's interpolation type is not cSPECTRAL\n");
            return kFailed;
        }
        fCD->evaluateSpectral(query);
        out[i] = query.spectrum;
        // The predicted spectrum is taken back to Lab and compared with the request, which exposes
        // colours the printer cannot reach.
        float xyz[3], predicted[3];
        spectrumToXYZ_D50(&query.spectrum, xyz, predicted);
        difference += deltaE76(predicted[0], predicted[1], predicted[2], lab[0], lab[1], lab[2]);
    }
    // The differences are summed but judged for a single point only: one point off by 12 gives -1,
    // two points off by 12 each give 0. `out` is already filled when this returns -1.
    return count == 1 && difference >= 10.0 ? kFailed : 0;
}

std::int16_t loadSpectralParameters(const std::uint16_t* colours, int count, int stride, std::uint32_t,
                                    const std::string& profile, float* output)
{
    const std::string target = getTempFolder() + withExtension(fileNameOf(profile), "CIE");
    debugOutput("............................................\n");
    debugPrintf("OVS.CIE path=%s\n", target.c_str());
    ColourSignature space = kSigNone;
    if (std::int16_t code = extractTarget(profile, target, &space); code != 0) return code;
    // Declared in this order so that the model is destroyed before the records and the target it
    // points to.
    CIEData table;
    std::unique_ptr<ProfilerTables> tables;
    std::unique_ptr<CLUT_Data> model;
    if (std::int16_t code = prepareTargetModel(target, deviceValuesPath(profile), {}, table, tables, model); code != 0)
        return code;
    LabToDevice transform;
    // Intent 3 is absolute colorimetric in lcms2, the same as the default of SpFromP::intent.
    if (std::int16_t code = transform.build(profile, 3); code != 0) return code;
    // A call without `output` still runs the extraction, the model build and the transform, so it
    // tells whether the profile can be used.
    if (!output) return 0;
    myLogger log(myLoggerSettings{"spectral", {}, true, {}, 0});
    log.startStopwatch("elapsed");
    log.printGreen("numColors=%d\n", count);
    for (int i = 0; i < count; ++i) {
        if (model->fInterpType != CLUT_Data::cSPECTRAL) return kFailed;
        // A stride below 3 counts as 3, that is, tightly packed triples.
        const std::uint16_t* c = colours + std::size_t(i) * std::size_t(std::max(stride, 3));
        // The factor is 100 / 32767.5, so 16384 becomes about 50 and 65535 becomes 200.
        const float xyz[3] = {c[0] * 0.0030518044f, c[1] * 0.0030518044f, c[2] * 0.0030518044f};
        float lab[3];
        XYZ2Lab_D50(xyz, lab);
        CIEPatch query{};
        transform.apply(lab, query.device);
        model->evaluateSpectral(query);
        // Colour i starts at output[32 * i]; a sample of 100 is stored as 0.5.
        for (int k = 0; k < 32; ++k) output[std::size_t(i) * 32 + k] = float(query.spectrum.values[k] / 200.0);
    }
    log.printElapsed(true, "elapsed", false);
    return 0;
}

std::int16_t LoadSaveTarget(const std::string& targetPath, const std::string& devicePath, const int gridSizes[4],
                            bool normalize, std::int32_t* gridCount, float* output)
{
    debugOutput("LoadSaveTarget 2\n");
    CIEData target;
    std::unique_ptr<ProfilerTables> tables;
    std::unique_ptr<CLUT_Data> model;
    TargetPreparation how;
    how.rgbToCmy = false;
    how.normalize = normalize;
    // Targets without spectra are accepted here and lead to the XYZ output below.
    how.requireSpectral = false;
    if (std::int16_t code = prepareTargetModel(targetPath, devicePath, how, target, tables, model); code != 0)
        return code;

    int sizes[4];
    std::int64_t nodes = 1;
    for (int k = 0; k < 4; ++k) {
        sizes[k] = std::max(gridSizes[k], 1);
        nodes *= sizes[k];
    }
    if (!gridCount) return kFailed;
    // Sizes 9, 9, 9, 5 make 3645 nodes, hence 116640 floats of spectra or 10935 of XYZ. A caller
    // can pass 0 and no `output` to learn the count, allocate, and call again with that count.
    if (*gridCount == 0) *gridCount = std::int32_t(nodes);
    else if (*gridCount != nodes) return -2;
    if (!output) return 0;

    // Node i of a channel is at i * 100 / (size - 1) percent; counting nodes
    // rather than adding steps keeps the walk to exactly `nodes` entries.
    auto level = [&](int channel, int i) {
        // With 5 nodes, node 3 lies at 75 percent. A channel of size 1 stays at 0, which also
        // avoids dividing by zero.
        return sizes[channel] > 1 ? std::min(100.0f, float(i) * 100.0f / float(sizes[channel] - 1)) : 0.0f;
    };
    const bool spectral = model->fInterpType == CLUT_Data::cSPECTRAL;
    std::size_t at = 0;
    CIEPatch query{};
    // The last channel varies fastest: with sizes 9, 9, 9, 5, node (0, 0, 1, 2) is number 1 * 5 +
    // 2 = 7, and its spectrum starts at output[224].
    for (int c = 0; c < sizes[0]; ++c)
        for (int m = 0; m < sizes[1]; ++m)
            for (int y = 0; y < sizes[2]; ++y)
                for (int k = 0; k < sizes[3]; ++k) {
                    query.device[0] = level(0, c);
                    query.device[1] = level(1, m);
                    query.device[2] = level(2, y);
                    query.device[3] = level(3, k);
                    if (spectral) {
                        model->evaluateSpectral(query);
                        for (int s = 0; s < 32; ++s) output[at++] = float(query.spectrum.values[s] / 200.0);
                    } else {
                        model->evaluateLab(query);
                        for (int s = 0; s < 3; ++s) output[at++] = query.XYZ[s];
                    }
                }
    return 0;
}

} // namespace orvane
