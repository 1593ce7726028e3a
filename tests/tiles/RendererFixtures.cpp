/*
 * Makes the profiles and spot-definition files the renderer tests read, and records log lines. The
 * profile makers compose a profile in memory with lcms2, save it as name.icc and return its path;
 * setRawTag can then rewrite that file with one tag added or dropped, using a body such as textTag
 * builds. The resources folder and the log observer are settings of the whole program, not of one
 * test.
 */
#include "RendererFixtures.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "support/TempRoot.h"

namespace orvane::test {

// Without ORVANE_VIEWER_RESOURCES nothing is set, and the empty result tells the caller so.
std::string useBuiltResources()
{
#ifdef ORVANE_VIEWER_RESOURCES
    setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
    return ORVANE_VIEWER_RESOURCES;
#else
    return {};
#endif
}

std::string makeRGBProfile(const std::string& name, Curve kind)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = nullptr;
    if (kind == Curve::gamma22) {
        curve = cmsBuildGamma(nullptr, 2.2);
    } else if (kind == Curve::table256) {
        std::vector<cmsUInt16Number> table(256);
        // Entry i is (i/255)^1.8 on the 65535 scale: 128 gives about 18953, 255 gives 65535.
        for (int i = 0; i < 256; ++i) table[std::size_t(i)] = cmsUInt16Number(std::lround(std::pow(i / 255.0, 1.8) * 65535));
        curve = cmsBuildTabulatedToneCurve16(nullptr, 256, table.data());
    } else {
        // In the order g, a, b, c, d: (a x + b)^g from x = d upwards, c x below it.
        const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three channels share this one curve, so it is freed once; the profile keeps its own
    // copies.
    cmsFreeToneCurve(curve);
    // lcms2 writes a 'para' tag only from version 4 on, and chooses the tag type when saving, so
    // the version must be set before that.
    cmsSetProfileVersion(p, kind == Curve::parametric ? 4.3 : 2.1);
    const std::string path = (freshDir("profiles-" + name) / (name + ".icc")).string();
    cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    return path;
}

void setRawTag(const std::string& path, const char* signature, const std::vector<std::uint8_t>& bytes)
{
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    // The unsigned bytes keep a char above 127 from spreading its sign; "rXYZ" becomes 0x7258595A.
    const auto s = cmsTagSignature(std::uint32_t(std::uint8_t(signature[0])) << 24 | std::uint32_t(std::uint8_t(signature[1])) << 16 |
                                   std::uint32_t(std::uint8_t(signature[2])) << 8 | std::uint8_t(signature[3]));
    if (bytes.empty())
        cmsWriteTag(p, s, nullptr);
    else
        cmsWriteRawTag(p, s, bytes.data(), cmsUInt32Number(bytes.size()));
    // lcms2 may still fetch untouched tags from the open file, so the result is built in memory,
    // sized by a first call without a buffer, and written over the file only after closing.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<std::uint8_t> out(size);
    cmsSaveProfileToMem(p, out.data(), &size);
    cmsCloseProfile(p);
    writeFile(path, std::string(out.begin(), out.end()));
}

// Four signature bytes, four zeros, the text and a closing zero: "abc" gives 12 bytes.
std::vector<std::uint8_t> textTag(const std::string& text)
{
    // Sized once: GCC 12 warns falsely (-Warray-bounds) on inserting after an 8-byte start.
    std::vector<std::uint8_t> bytes(8 + text.size() + 1, 0);
    const char signature[] = "text";
    std::copy(signature, signature + 4, bytes.begin());
    std::copy(text.begin(), text.end(), bytes.begin() + 8);
    return bytes;
}

std::string makeNColourProfile(const std::string& name, int channels, int a2bGrid, int b2aGrid, float tint, bool clr)
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    // The channel count goes into the signature's digit, the first byte of '5CLR' but the last of
    // 'MCH1': 7 channels give '7CLR' or 'MCH7'.
    cmsSetColorSpace(p, clr ? cmsColorSpaceSignature(cmsSig5colorData + (std::uint32_t(channels - 5) << 24))
                            : cmsColorSpaceSignature(cmsSigMCH1Data + (channels - 1)));
    cmsSetPCS(p, cmsSigLabData);
    struct Ink {
        int channels;
        float tint;
    } ink{channels, tint};
    // Device to Lab: each ink darkens and tints a little differently.
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(a2bGrid), cmsUInt32Number(channels), 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const Ink& k = *static_cast<Ink*>(cargo);
            double L = 100, a = 0, b = 0;
            // At tint 1 five full inks lower L by 8+11+14+17+20 = 70, to 30, with a = -10 and b =
            // 10; eight would pass below zero, hence the clamp. The tint scales L and a, not b.
            for (int c = 0; c < k.channels; ++c) {
                const double v = in[c] / 65535.0;
                L -= v * (8 + 3 * c) * k.tint;
                a += v * ((c % 3) - 1) * 10 * k.tint;
                b += v * (((c + 1) % 3) - 1) * 10;
            }
            cmsCIELab lab{std::max(L, 0.0), a, b};
            cmsFloat2LabEncoded(out, &lab);
            return 1;
        },
        &ink, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    cmsWriteTag(p, cmsSigAToB0Tag, a2b);
    cmsPipelineFree(a2b);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, cmsUInt32Number(channels));
    // Not sampled, so the table stays zero and any Lab colour maps to no ink.
    cmsStage* inverse = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(b2aGrid), 3, cmsUInt32Number(channels), nullptr);
    cmsPipelineInsertStage(b2a, cmsAT_END, inverse);
    cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(b2a);
    cmsMLU* d = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(d, "en", "US", name.c_str());
    cmsWriteTag(p, cmsSigProfileDescriptionTag, d);
    cmsMLUfree(d);
    cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
    cmsWriteTag(p, cmsSigMediaWhitePointTag, &white);
    const std::string path = (freshDir("profiles-" + name) / (name + ".icc")).string();
    cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    return path;
}

std::string writeSpotDefinitions(const std::string& folder, const std::vector<SpotRows>& spots)
{
    std::vector<CIEPatch> rows;
    auto add = [&](const std::string& name, const char* label, double value) {
        CIEPatch p{};
        // p starts zeroed and the copy stops one byte short, so a long name is cut but still
        // terminated.
        std::strncpy(p.name, name.c_str(), sizeof p.name - 1);
        std::strncpy(p.control, label, sizeof p.control - 1);
        p.spectrum.start = 400;
        p.spectrum.end = 700;
        p.spectrum.interval = 10;
        // Rises by 1% of the value per 10 nm: 50 at 400 nm becomes 65 at 700 nm.
        for (int k = 0; k < 31; ++k) p.spectrum.values[k] = value * (1.0 + 0.01 * k);
        const char* underscore = std::strrchr(label, '_');
        // The number after the last underscore: PAPER_50 stores 50. A label must contain an
        // underscore.
        p.deltaE = float(std::atoi(underscore + 1));
        rows.push_back(p);
    };
    for (const SpotRows& s : spots) {
        add(s.name, "PAPER_0", s.paper0);
        add(s.name, "PAPER_50", s.paper50);
        add(s.name, "PAPER_100", s.paper100);
    }
    CIEData table;
    table.allocate(std::int32_t(rows.size()));
    table.patchCount = std::int32_t(rows.size());
    table.spectral = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) table.patches[i] = rows[i];
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/SpotDefinitions.CIE";
    table.writeSpaceSeparatedFile(path, 0x0405);
    return path;
}

LogCapture::LogCapture()
{
    // The observer writes through this, so the object must outlive it; the destructor puts an
    // empty observer in its place.
    setLogObserver([this](std::string_view channel, std::string_view text) {
        lines.push_back(std::string(channel) + ": " + std::string(text));
    });
}
LogCapture::~LogCapture() { setLogObserver({}); }

int LogCapture::count(const std::string& line) const
{
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

} // namespace orvane::test
