/*
 * Opens a CMYK or RGB profile, works out the colour it gives for a grid of device values, finds a
 * reflectance spectrum for each colour and saves a copy of the profile with that table inside.
 * makeStandardPrinterProfile drives the run. smoothestSpectrum solves for each spectrum with
 * Newton steps, using BandWeights for the colour equations and solveLinear for each step, and a
 * model-based reconstruction stands in when it fails. targetText turns the finished table into
 * text by way of a temporary file, and that text goes into one tag or two. The output path is
 * written only by the last step.
 */
#include "spectral/StandardProfile.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "spectral/CIEData.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/Spectrum.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace orvane {

namespace {

using ProfileHandle = Handle<void, cmsCloseProfile>;
using TransformHandle = Handle<void, cmsDeleteTransform>;
using MluHandle = Handle<cmsMLU, cmsMLUfree>;

// The table as .CIE text, without carriage returns.
bool targetText(const CIEData& table, std::uint16_t flags, std::string* text)
{
    // The path is the same on each call, so the text must be read back before the next call
    // overwrites the file.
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
    // Four bytes of type signature, four reserved zero bytes, the text and a closing zero: a text
    // of 3 characters takes 12 bytes.
    std::vector<std::uint8_t> bytes(8 + text.size() + 1, 0);
    std::memcpy(bytes.data(), "text", 4);
    std::memcpy(bytes.data() + 8, text.data(), text.size());
    const cmsTagSignature tag = cmsTagSignature(colourSignature(signature));
    return cmsWriteRawTag(profile, tag, bytes.data(), cmsUInt32Number(bytes.size())) != 0;
}

constexpr int kBands = 31; // 400..700 nm in 10 nm steps

// XYZ (D50, 2 degrees, as the prediction integrates) of each band at 1 %:
// integration is linear, so these columns give any spectrum's XYZ.
struct BandWeights {
    double w[3][kBands];
    BandWeights()
    {
        for (int i = 0; i < kBands; ++i) {
            SpectrumRecord unit{};
            unit.start = 400;
            unit.end = 700;
            unit.interval = 10;
            unit.values[i] = 1.0;
            float xyz[3], lab[3];
            spectrumToXYZ_D50(&unit, xyz, lab);
            for (int c = 0; c < 3; ++c) w[c][i] = xyz[c];
        }
    }
};

// Solves a x = b in place by elimination with partial pivoting; false when
// a is singular.
template <int N>
bool solveLinear(double (&a)[N][N], double (&b)[N])
{
    for (int col = 0; col < N; ++col) {
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-300) return false;
        if (pivot != col) {
            // Swaps whole rows. Columns left of col are already eliminated in both, so the
            // exchange does no harm there.
            std::swap(a[pivot], a[col]);
            std::swap(b[pivot], b[col]);
        }
        for (int r = col + 1; r < N; ++r) {
            const double f = a[r][col] / a[col][col];
            if (f == 0.0) continue;
            for (int c = col; c < N; ++c) a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    // Back substitution from the last row up: b[c] for c > r already holds solved unknowns, so b
    // turns from right-hand side into solution.
    for (int r = N - 1; r >= 0; --r) {
        double sum = b[r];
        for (int c = r + 1; c < N; ++c) sum -= a[r][c] * b[c];
        b[r] = sum / a[r][r];
    }
    return true;
}

// The smoothest reflectance (0..100 %) whose D50 colour is exactly `xyz`:
// reflectance = 50 (tanh z + 1) keeps every band inside its bounds, and
// Newton's method on the Lagrangian minimises the squared slopes of z under
// the three colour constraints. A printed patch's colour is matched to
// within rounding, saturated solids included, where a few flat bands cannot
// reach them. False when it does not converge (a colour no reflectance has).
bool smoothestSpectrum(const float* xyz, SpectrumRecord* out)
{
    // Built once, on the first call, since the weights don't depend on the colour asked for.
    static const BandWeights weights;
    // The unknowns are 31 values of z and 3 multipliers, one per colour constraint, so the system
    // is 34 by 34.
    constexpr int n = kBands, m = n + 3;
    double z[n] = {}, lambda[3] = {};
    for (int iteration = 0; iteration < 100; ++iteration) {
        double rho[n], d1[n], d2[n];
        for (int i = 0; i < n; ++i) {
            // d1 and d2 are the first and second derivatives of rho by z. The start at z = 0 gives
            // rho 50, d1 50 and d2 0, a flat grey of 50 %.
            const double t = std::tanh(z[i]), sech2 = 1.0 - t * t;
            rho[i] = 50.0 * (t + 1.0);
            d1[i] = 50.0 * sech2;
            d2[i] = -100.0 * sech2 * t;
        }
        double residual = 0;
        double f[m];
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += weights.w[c][i] * rho[i];
            f[n + c] = sum - xyz[c];
            residual = std::max(residual, std::fabs(f[n + c]));
        }
        // Only the largest colour error is tested. A target equal to the flat 50 % start therefore
        // returns in the first pass. `out` is written nowhere else, so a failure leaves it as it
        // was.
        if (residual < 1e-6) {
            out->start = 400;
            out->end = 700;
            out->interval = 10;
            for (int i = 0; i < n; ++i) out->values[i] = rho[i];
            return true;
        }
        double jacobian[m][m] = {};
        for (int i = 0; i < n; ++i) {
            // The slopes' gradient: the second-difference operator.
            const double left = i > 0 ? z[i] - z[i - 1] : 0.0, right = i + 1 < n ? z[i + 1] - z[i] : 0.0;
            double pull = 0;
            for (int c = 0; c < 3; ++c) pull += weights.w[c][i] * lambda[c];
            f[i] = 2.0 * (left - right) + d1[i] * pull;
            // The first term counts neighbours: 2 for an end band, 4 for an inner one. The second
            // is the curvature that the tanh mapping adds.
            jacobian[i][i] = 2.0 * ((i > 0) + (i + 1 < n)) + d2[i] * pull;
            if (i > 0) jacobian[i][i - 1] = -2.0;
            if (i + 1 < n) jacobian[i][i + 1] = -2.0;
            for (int c = 0; c < 3; ++c) {
                // The constraint gradients fill the last three columns and, transposed, the last
                // three rows. The lower right 3 by 3 block stays zero, which is one reason the
                // solver needs pivoting.
                jacobian[i][n + c] = d1[i] * weights.w[c][i];
                jacobian[n + c][i] = d1[i] * weights.w[c][i];
            }
        }
        // Newton's step solves jacobian * step = -f. solveLinear leaves the step in f: the first
        // 31 entries move z, the last three move the multipliers.
        for (double& v : f) v = -v;
        if (!solveLinear(jacobian, f)) return false;
        for (int i = 0; i < n; ++i) {
            z[i] += f[i];
            // A step that has run off to infinity or NaN can't recover, so the remaining
            // iterations are skipped.
            if (!std::isfinite(z[i])) return false;
        }
        for (int c = 0; c < 3; ++c) lambda[c] += f[n + c];
    }
    return false;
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

    // RGB gets a single black of 0, so the same four loops serve both spaces.
    const std::vector<float> blacks = cmyk ? grid.blacks : std::vector<float>{0};
    const std::size_t n = grid.levels.size();
    CIEData table;
    // With the default grid this is 9 * 9 * 9 * 6 = 4374 patches for CMYK and 729 for RGB.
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
                    // Names count from 1 and sample numbers from 0; the index moves on only in the
                    // sampleNumber line, so the name must be made first.
                    std::snprintf(p.name, sizeof p.name, "%d", i + 1);
                    std::snprintf(p.control, sizeof p.control, "N");
                    p.sampleNumber = i++;
                    // lcms2 takes CMYK in percent and RGB as 0..1; the
                    // target holds RGB as 0..255.
                    const double device[4] = {cmyk ? a : a / 100.0, cmyk ? b : b / 100.0, cmyk ? c : c / 100.0, k};
                    cmsCIEXYZ xyz{};
                    cmsDoTransform(toXYZ.get(), device, &xyz, 1);
                    // lcms2 gives Y = 1 for a perfect white, while the spectra and their weights
                    // are in percent.
                    const float target[3] = {float(xyz.X * 100), float(xyz.Y * 100), float(xyz.Z * 100)};
                    for (int ch = 0; ch < 3; ++ch) p.device[ch] = cmyk ? float(device[ch]) : float(device[ch] * 255.0);
                    if (cmyk) p.device[3] = k;
                    if (!smoothestSpectrum(target, &p.spectrum))
                        XYZ2SpectralUsingModel(target, &p.spectrum, &d50, builtinObservers(), kObserver2Degree, false);
                    // XYZ and Lab are computed from the stored spectrum, not copied from the
                    // target, so the three agree even where the fallback misses the colour
                    // slightly.
                    spectrumToXYZ_D50(&p.spectrum, p.XYZ, p.Lab);
                }

    const std::uint16_t deviceColumns = cmyk ? 0x0040 : 0x0020;
    if (!grid.separateDeviceValues) {
        std::string text;
        if (!targetText(table, std::uint16_t(0x0001 | 0x0004 | deviceColumns), &text)) return -1;
        MluHandle mlu(cmsMLUalloc(nullptr, 1));
        if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text.c_str())) return -1;
        // lcms2 keeps its own copy of the tag data, so the handle may free the text afterwards.
        if (!cmsWriteTag(profile.get(), cmsSigCharTargetTag, mlu.get())) return -1;
    } else {
        std::string spectra, device;
        // Spectra and device values become two separate texts from the same table.
        if (!targetText(table, 0x0001 | 0x0004, &spectra) || !targetText(table, std::uint16_t(0x0001 | deviceColumns), &device))
            return -1;
        if (!writeTextTag(profile.get(), "CIED", spectra) || !writeTextTag(profile.get(), "DevD", device)) return -1;
    }
    // The tags were changed in memory only; the source was opened for reading, and the result goes
    // to the other path.
    return cmsSaveProfileToFile(profile.get(), outputProfile.c_str()) ? 0 : -1;
}

} // namespace orvane
