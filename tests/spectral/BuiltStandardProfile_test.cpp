// The standard printer profile the build makes (tools/standard-profile): it
// must open as a CMYK output profile whose 'targ' spectra the prediction
// reads, and the program's profile lookup must find it.

#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "spectral/CIEData.h"
#include "spectral/CIEFile.h"
#include "spectral/SpectralPrediction.h"
#include "spectral/Spectrum.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace orvane;

namespace {

#ifdef ORVANE_STANDARD_PROFILE
const char* const kBuiltProfile = ORVANE_STANDARD_PROFILE;
const char* const kClientFolder = ORVANE_CLIENT_FOLDER;
#else
const char* const kBuiltProfile = nullptr;
const char* const kClientFolder = nullptr;
#endif

#define SKIP_WITHOUT_BUILT_PROFILE()                                                                            \
    if (!kBuiltProfile) GTEST_SKIP() << "this build made no OVS.icc (colprof or the FOGRA39 data were missing)"

// The lookup as the client sees it: the client works in its own folder.
std::string lookUpFromClientFolder()
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(kClientFolder);
    const std::string found = getStandardProfilePath(fourCharCode("OVS "));
    std::string absolute = found.empty() ? found : std::filesystem::absolute(found).string();
    std::filesystem::current_path(before);
    return absolute;
}

// The patch printed with these inks, or null.
const CIEPatch* patchOf(const CIEData& table, float c, float m, float y, float k)
{
    for (int i = 0; i < table.patchCount; ++i) {
        const float* d = table.patches[i].device;
        if (d[0] == c && d[1] == m && d[2] == y && d[3] == k) return &table.patches[i];
    }
    return nullptr;
}

float lightness(const CIEPatch& patch)
{
    float xyz[3], lab[3];
    spectrumToXYZ_D50(&patch.spectrum, xyz, lab);
    return lab[0];
}

double mean(const SpectrumRecord& s, int from, int to)
{
    double sum = 0;
    for (int k = from; k <= to; ++k) sum += s.values[k];
    return sum / (to - from + 1);
}

} // namespace

TEST(BuiltStandardProfile, isACmykOutputProfileWithSpectraInItsTarget)
{
    SKIP_WITHOUT_BUILT_PROFILE();
    cmsHPROFILE profile = cmsOpenProfileFromFile(kBuiltProfile, "r");
    ASSERT_TRUE(profile) << kBuiltProfile;
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
    EXPECT_TRUE(cmsIsIntentSupported(profile, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT));
    EXPECT_TRUE(cmsIsIntentSupported(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT));

    ASSERT_TRUE(cmsIsTag(profile, cmsSigCharTargetTag));
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(profile, cmsSigCharTargetTag));
    ASSERT_TRUE(mlu);
    const cmsUInt32Number size = cmsMLUgetASCII(mlu, "en", "US", nullptr, 0);
    ASSERT_GT(size, 1u);
    std::vector<char> text(size);
    cmsMLUgetASCII(mlu, "en", "US", text.data(), size);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const Handle<void, cmsDeleteTransform> toLab(
        cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    ASSERT_TRUE(toLab);

    CIEData target;
    ASSERT_EQ(collectCIEText(std::string_view(text.data(), size - 1), target), 0);
    // 9 levels of C, M and Y at 6 levels of K.
    EXPECT_EQ(target.patchCount, 9 * 9 * 9 * 6);
    EXPECT_EQ(target.spectral, 1);
    EXPECT_EQ(target.colourSpace, kSigCMYK);

    // The spectra are the printing condition's, not flat stand-ins: paper is
    // light and even, cyan reflects blue and absorbs red, yellow the reverse,
    // black absorbs everywhere.
    const CIEPatch* paper = patchOf(target, 0, 0, 0, 0);
    const CIEPatch* cyan = patchOf(target, 100, 0, 0, 0);
    const CIEPatch* yellow = patchOf(target, 0, 0, 100, 0);
    const CIEPatch* black = patchOf(target, 0, 0, 0, 100);
    ASSERT_TRUE(paper && cyan && yellow && black);
    EXPECT_GT(lightness(*paper), 90);
    EXPECT_GT(mean(paper->spectrum, 0, 30), 0.7 * paper->spectrum.values[15]);
    EXPECT_GT(mean(cyan->spectrum, 5, 10), 2 * mean(cyan->spectrum, 25, 30));    // 450-500 nm against 650-700 nm
    EXPECT_LT(mean(yellow->spectrum, 0, 5), 0.5 * mean(yellow->spectrum, 20, 30)); // 400-450 nm against 600-700 nm
    EXPECT_LT(lightness(*black), 30);

    // Every patch's spectrum is the colour the profile prints at its inks:
    // spectra that miss the saturated solids take their chroma from every
    // prediction near them.
    float worst = 0;
    const CIEPatch* worstPatch = &target.patches[0];
    for (int i = 0; i < target.patchCount; ++i) {
        const CIEPatch& patch = target.patches[i];
        const double inks[4] = {patch.device[0], patch.device[1], patch.device[2], patch.device[3]};
        cmsCIELab printed;
        cmsDoTransform(toLab.get(), inks, &printed, 1);
        float xyz[3], got[3];
        spectrumToXYZ_D50(&patch.spectrum, xyz, got);
        const float miss = deltaE76(got[0], got[1], got[2], float(printed.L), float(printed.a), float(printed.b));
        if (miss > worst) {
            worst = miss;
            worstPatch = &patch;
        }
    }
    EXPECT_LT(worst, 0.5f) << "CMYK " << worstPatch->device[0] << " " << worstPatch->device[1] << " "
                           << worstPatch->device[2] << " " << worstPatch->device[3];
}

TEST(BuiltStandardProfile, theLookupFindsItAndThePredictionUsesIt)
{
    SKIP_WITHOUT_BUILT_PROFILE();
    const std::string found = lookUpFromClientFolder();
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(std::filesystem::equivalent(found, kBuiltProfile)) << found;

    std::int16_t status = 1;
    SpFromP predictor(found, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(predictor.fCD);
    EXPECT_EQ(predictor.colorSpace, kSigCMYK);
    EXPECT_EQ(predictor.fCD->fInterpType, CLUT_Data::cSPECTRAL);
    EXPECT_TRUE(isSpectralCIEFile(predictor.targetPath)) << predictor.targetPath;

    // Colours the press prints come back as spectra of those colours: a skin
    // tone, a grey, a yellow, and saturated ones near the solids and their
    // overprints (a blue-green, a magenta, a green, a red).
    const float labs[][3] = {{60, 20, 10},  {70, 0, 0},    {80, -5, 60}, {55, -30, -20},
                             {50, 60, 0},   {50, -50, 20}, {50, 40, 40}};
    for (const auto& lab : labs) {
        float xyz[3];
        Lab2XYZ_D50(lab, xyz);
        SpectrumRecord out;
        ASSERT_EQ(predictor.mXYZ2Spectral(xyz, &out, 1), 0) << lab[0] << " " << lab[1] << " " << lab[2];
        float got[3], gotLab[3];
        spectrumToXYZ_D50(&out, got, gotLab);
        EXPECT_LT(deltaE76(gotLab[0], gotLab[1], gotLab[2], lab[0], lab[1], lab[2]), 10.0f) << lab[0];
    }
}
