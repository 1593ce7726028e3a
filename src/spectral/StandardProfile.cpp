#include "spectral/StandardProfile.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "spectral/CIEData.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/Spectrum.h"

#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

using ProfileHandle = Handle<void, cmsCloseProfile>;
using TransformHandle = Handle<void, cmsDeleteTransform>;
using MluHandle = Handle<cmsMLU, cmsMLUfree>;

// The table as .CIE text, without carriage returns.
bool targetText(const CIEData& table, std::uint16_t flags, std::string* text)
{
    const std::string cie = getTempFolder("standard-profile/target.CIE", true);
    if (table.writeReferenceFile(cie, flags, 0, nullptr) != 0) return false;
    std::string raw;
    if (!readTextFile(cie, raw) || raw.empty()) return false;
    text->clear();
    for (char ch : raw)
        if (ch != '\r') *text += ch;
    return true;
}

// A 'text'-typed tag lcms2 has no type for: its bytes as the file holds them.
bool writeTextTag(cmsHPROFILE profile, const char (&signature)[5], const std::string& text)
{
    std::vector<std::uint8_t> bytes(8 + text.size() + 1, 0);
    std::memcpy(bytes.data(), "text", 4);
    std::memcpy(bytes.data() + 8, text.data(), text.size());
    const cmsTagSignature tag = cmsTagSignature(colourSignature(signature));
    return cmsWriteRawTag(profile, tag, bytes.data(), cmsUInt32Number(bytes.size())) != 0;
}

} // namespace

std::int16_t makeStandardPrinterProfile(const std::string& sourceProfile, const std::string& outputProfile,
                                        const StandardProfileGrid& grid)
{
    ProfileHandle profile(cmsOpenProfileFromFile(sourceProfile.c_str(), "r"));
    if (!profile) return -1;
    const ColourSignature space = ColourSignature(cmsGetColorSpace(profile.get()));
    const bool cmyk = space == kSigCMYK;
    if (!cmyk && space != kSigRGB) return -1;
    ProfileHandle xyzProfile(cmsCreateXYZProfile());
    // Absolute colorimetry: the target holds what the printer measures.
    TransformHandle toXYZ(cmsCreateTransform(profile.get(), cmyk ? TYPE_CMYK_DBL : TYPE_RGB_DBL, xyzProfile.get(),
                                             TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!toXYZ) return -1;

    const std::vector<float> blacks = cmyk ? grid.blacks : std::vector<float>{0};
    const std::size_t n = grid.levels.size();
    CIEData table;
    const std::int32_t count = std::int32_t(n * n * n * blacks.size());
    if (table.allocate(count) != 0) return -1;
    table.patchCount = count;
    table.colourSpace = space;
    table.channelCount = cmyk ? 4 : 3;
    table.measurementSpace = colourSignature("Spec");
    table.spectral = 1;

    SpectrumRecord d50;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &d50);
    resampleSpectrum(&d50, 400, 700, 10);
    int i = 0;
    for (float k : blacks)
        for (float a : grid.levels)
            for (float b : grid.levels)
                for (float c : grid.levels) {
                    CIEPatch& p = table.patches[i];
                    std::snprintf(p.name, sizeof p.name, "%d", i + 1);
                    std::snprintf(p.control, sizeof p.control, "N");
                    p.sampleNumber = i++;
                    // lcms2 takes CMYK in percent and RGB as 0..1; the
                    // target holds RGB as 0..255.
                    const double device[4] = {cmyk ? a : a / 100.0, cmyk ? b : b / 100.0, cmyk ? c : c / 100.0, k};
                    cmsCIEXYZ xyz{};
                    cmsDoTransform(toXYZ.get(), device, &xyz, 1);
                    const float target[3] = {float(xyz.X * 100), float(xyz.Y * 100), float(xyz.Z * 100)};
                    for (int ch = 0; ch < 3; ++ch) p.device[ch] = cmyk ? float(device[ch]) : float(device[ch] * 255.0);
                    if (cmyk) p.device[3] = k;
                    XYZ2SpectralUsingModel(target, &p.spectrum, &d50, builtinObservers(), kObserver2Degree, false);
                    spectrumToXYZ_D50(&p.spectrum, p.XYZ, p.Lab);
                }

    const std::uint16_t deviceColumns = cmyk ? 0x0040 : 0x0020;
    if (!grid.separateDeviceValues) {
        std::string text;
        if (!targetText(table, std::uint16_t(0x0001 | 0x0004 | deviceColumns), &text)) return -1;
        MluHandle mlu(cmsMLUalloc(nullptr, 1));
        if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text.c_str())) return -1;
        if (!cmsWriteTag(profile.get(), cmsSigCharTargetTag, mlu.get())) return -1;
    } else {
        std::string spectra, device;
        if (!targetText(table, 0x0001 | 0x0004, &spectra) || !targetText(table, std::uint16_t(0x0001 | deviceColumns), &device))
            return -1;
        if (!writeTextTag(profile.get(), "CIED", spectra) || !writeTextTag(profile.get(), "DevD", device)) return -1;
    }
    return cmsSaveProfileToFile(profile.get(), outputProfile.c_str()) ? 0 : -1;
}

} // namespace orvane
