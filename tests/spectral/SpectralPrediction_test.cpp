/*
 * Checks the way from an XYZ colour to a reflectance spectrum, first by the iterative
 * reconstruction alone, then through a printer model interpolated from target patches. The
 * prediction tests make their own input: a synthetic CMYK grid saved as a .CIE file, or a standard
 * profile built from an ICC source, which SpFromP unpacks to targetPath and turns into its model
 * fCD. A Lab colour becomes XYZ, then a predicted spectrum, then Lab again for comparison. The
 * unpacked target lies in a shared temporary folder and the Lab-to-device transform in a shared
 * slot, so a test that disturbs either can affect later calls.
 */
#include "spectral/SpectralPrediction.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/SpotSynthesis.h"
#include "spectral/StandardProfile.h"

#include "SpectralTestSupport.h"
#include "colour/Colorimetry.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/CIEFile.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
// The profile manager's shared Lab-to-device slot (declared here so this
// test needs no engine headers).
int cmCreateLabToDevice(const char* path, std::uint32_t* colorSpace, std::uint32_t ignored, int intent);
int cmFreeDeviceToLab();

namespace {

using test::DebugTrap;

// Thins the built-in table to 31 bands, 400 to 700 nm at 10 nm, so that the light lines up band
// for band with the spectra from flat().
SpectrumRecord d50()
{
    SpectrumRecord light;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &light);
    resampleSpectrum(&light, 400, 700, 10);
    return light;
}

SpectrumRecord flat(double value) { return test::flatSpectrum(value); }

// Fills xyz for the caller and returns L* alone; a* and b* are computed and dropped, so a test
// that needs the hue has to look at the spectrum or convert again.
float xyzOf(const SpectrumRecord& spectrum, const SpectrumRecord& light, float* xyz)
{
    float lab[3];
    spectrumToXYZ(&spectrum, xyz, lab, &light, builtinObservers(), kObserver2Degree);
    return lab[0];
}

TEST(SpectralReconstruction, flatGreyAndBlackComeBackFlat)
{
    const SpectrumRecord light = d50();
    // Level 0 is the edge case: the target XYZ is then all zero, and the reconstruction still has
    // to succeed and return exact zeros.
    for (double level : {40.0, 0.0}) {
        SCOPED_TRACE(level);
        float xyz[3];
        xyzOf(flat(level), light, xyz);
        SpectrumRecord out;
        ASSERT_EQ(XYZ2SpectralUsingModel(xyz, &out, &light, builtinObservers(), kObserver2Degree, false), 0);
        EXPECT_EQ(out.start, 400);
        EXPECT_EQ(out.end, 700);
        // 31 is (700 - 400) / 10 + 1. The comparison allows only a few units of double rounding,
        // so a result that is merely close in colour but wavy across the bands fails.
        for (int k = 0; k < 31; ++k) EXPECT_DOUBLE_EQ(out.values[k], level) << k;
    }
    // A global switch, read after both calls: reconstructing must leave it on, since other code in
    // the same process shares it.
    EXPECT_TRUE(useSpectralModel);
}

TEST(SpectralReconstruction, lightTargetPassesTheFlatLimit)
{
    const SpectrumRecord light = d50();
    float xyz[3];
    xyzOf(flat(80), light, xyz);
    // The trap has to exist before the call to catch its message. Its destructor takes the output
    // hook away again, which matters because the hook captures this local object.
    DebugTrap trap;
    SpectrumRecord out;
    // Giving up after 1000 rounds still counts as success: the status must be 0 although the
    // message below is printed.
    ASSERT_EQ(XYZ2SpectralUsingModel(xyz, &out, &light, builtinObservers(), kObserver2Degree, false), 0);
    const std::string once = "!!!!!!!!!!! XYZ2Spectral not making any progress, breaking at 1000...\n";
    ASSERT_NE(trap.text.find(once), std::string::npos);
    float got[3], wanted[3];
    float lab[3];
    spectrumToXYZ(&out, got, lab, &light, builtinObservers(), kObserver2Degree);
    XYZ2Lab_D50(xyz, wanted);
    // A flat 50 % spectrum has L* near 76 and the flat 80 % target near 91.7. 85 corresponds to a
    // Y of about 66, so bands held at 50 could not reach it.
    EXPECT_GT(lab[0], 85.0f);   // the bands were lifted past the flat 50 %
}

TEST(SpectralReconstruction, chromaticTargetLandsNearIt)
{
    const SpectrumRecord light = d50();
    SpectrumRecord orange = flat(10);
    // Band k lies at 400 + 10 * k nm, so this lifts 580 to 700 nm to 70 % and leaves the rest at
    // 10 %.
    for (int k = 18; k < 31; ++k) orange.values[k] = 70;
    float xyz[3];
    float targetL = xyzOf(orange, light, xyz);
    SpectrumRecord out;
    ASSERT_EQ(XYZ2SpectralUsingModel(xyz, &out, &light, builtinObservers(), kObserver2Degree, false), 0);
    float got[3];
    float gotL = xyzOf(out, light, got);
    // Only lightness is compared here. The hue is covered by the next check, which wants more
    // reflectance at 650 nm (band 25) than at 430 nm (band 3).
    EXPECT_NEAR(gotL, targetL, 3.0f);
    EXPECT_GT(out.values[25], out.values[3]);
}

// A CMYK target on a grid, written as a .CIE file.
std::string writeCmykTarget(int levels, const std::vector<float>& blacks, bool fifthInk = false)
{
    CIEData table;
    const int n = levels;
    // Three ink levels give 27 patches per black. With blacks {0, 100} and a fifth ink that makes
    // 54 + 27 = 81 patches.
    const int perBlack = n * n * n;
    const int extra = fifthInk ? perBlack : 0;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so can't be used in a
    // function that returns a string.
    EXPECT_EQ(table.allocate(std::int32_t(perBlack * blacks.size() + extra)), 0);
    table.patchCount = std::int32_t(perBlack * blacks.size() + extra);
    table.colourSpace = kSigCMYK;
    table.channelCount = fifthInk ? 5 : 4;
    table.measurementSpace = colourSignature("Spec");
    table.spectral = 1;
    int i = 0;
    for (int copy = 0; copy < (fifthInk ? 2 : 1); ++copy)
        for (float k : blacks)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    for (int c = 0; c < n; ++c) {
                        // The second copy, printed with the fifth ink, exists at the first black
                        // only, which matches the perBlack extra patches allocated above. Skipping
                        // before i is advanced keeps the patch array free of gaps.
                        if (copy == 1 && k != blacks[0]) continue;
                        CIEPatch& p = table.patches[i];
                        std::snprintf(p.name, sizeof p.name, "%d", i + 1);
                        ++i;
                        // Needs at least two levels, since the step divides by n - 1. Three levels
                        // give 0, 50 and 100 %.
                        const float step = 100.0f / float(n - 1);
                        p.device[0] = a * step;
                        p.device[1] = b * step;
                        p.device[2] = c * step;
                        p.device[3] = k;
                        p.device[4] = copy == 1 ? 100.0f : 0.0f;
                        p.spectrum = flat(0);
                        // The three inks act on separate bands: device[0] on 610 to 700 nm,
                        // device[1] on 510 to 600 nm, device[2] on 400 to 500 nm. A full ink takes
                        // 30 points off the 90 % paper, full black leaves a factor of 0.2, and the
                        // fifth ink a factor of 0.1. Solid CMYK is thus (90 - 30) * 0.2 = 12 % in
                        // all bands.
                        for (int s = 0; s < 31; ++s)
                            p.spectrum.values[s] = (90 - 0.3 * p.device[0] * (s > 20) - 0.3 * p.device[1] * (s > 10 && s < 21) -
                                                    0.3 * p.device[2] * (s < 11)) *
                                                   (1 - 0.008 * k) * (copy == 1 ? 0.1 : 1.0);
                    }
    const std::string path = (test::freshDir("targets") / "target.CIE").string();
    // The bit 0x0100 is set only together with the fifth channel, in step with channelCount.
    const std::uint16_t flags = std::uint16_t(0x0001 | 0x0004 | 0x0040 | (fifthInk ? 0x0100 : 0));
    EXPECT_EQ(table.writeReferenceFile(path, flags, 0, nullptr), 0);
    return path;
}

TEST(SpectralPrediction, loadSaveTargetWalksTheGrid)
{
    const std::string target = writeCmykTarget(3, {0, 50, 100});
    // Sixteen nodes per ink make 16^4 = 65536 nodes, the count expected below.
    const int sizes[4] = {16, 16, 16, 16};
    std::int32_t count = 4096;
    DebugTrap trap;
    // A count of 4096 does not match that grid, and the call must refuse with -2 and a debug line
    // before it touches the null output pointer.
    EXPECT_EQ(LoadSaveTarget(target, "", sizes, false, &count, nullptr), -2);
    EXPECT_NE(trap.text.find("LoadSaveTarget 2\n"), std::string::npos);
    count = 0;
    // Each node takes 32 floats: 31 bands and a last one that stays 0. The buffer starts at -1, so
    // a value left unwritten is caught by the final loop, which accepts nothing below zero.
    std::vector<float> out(std::size_t(65536) * 32, -1.0f);
    ASSERT_EQ(LoadSaveTarget(target, "", sizes, false, &count, out.data()), 0);
    EXPECT_EQ(count, 65536);
    // Node 0 is paper: 90 % everywhere, stored / 200.
    EXPECT_NEAR(out[0], 0.45f, 1e-3f);
    EXPECT_NEAR(out[30], 0.45f, 1e-3f);
    EXPECT_FLOAT_EQ(out[31], 0.0f);
    // The last node is solid CMYK: every band 60 % of the way down, times 0.2.
    const float* last = out.data() + std::size_t(65535) * 32;
    // In numbers: 60 * 0.2 = 12 %, stored as 12 / 200 = 0.06.
    EXPECT_NEAR(last[5], (90 - 30) * 0.2 / 200, 1e-3);
    for (float v : out) ASSERT_GE(v, 0.0f);
}

TEST(SpectralPrediction, fifthInkPatchesAreLeftOut)
{
    const std::string target = writeCmykTarget(3, {0, 100}, true);
    CIEData table;
    std::unique_ptr<ProfilerTables> tables;
    std::unique_ptr<CLUT_Data> model;
    TargetPreparation how;
    ASSERT_EQ(prepareTargetModel(target, "", how, table, tables, model), 0);
    // Of the 81 patches in the file, the 27 printed with the fifth ink are dropped. The remaining
    // 54 must be treated as plain CMYK.
    EXPECT_EQ(table.patchCount, 54);
    EXPECT_EQ(table.colourSpace, kSigCMYK);
    EXPECT_EQ(model->fInterpType, CLUT_Data::cSPECTRAL);
}

TEST(SpectralPrediction, missingTargetAndUnwritableFile)
{
    CIEData table;
    std::unique_ptr<ProfilerTables> tables;
    std::unique_ptr<CLUT_Data> model;
    EXPECT_NE(prepareTargetModel((test::tempRoot() / "none.CIE").string(), "", {}, table, tables, model), 0);
    std::int16_t status = 0;
    SpFromP absent((test::tempRoot() / "none.icc").string(), &status);
    EXPECT_NE(status, 0);
    float xyz[3] = {40, 40, 40};
    SpectrumRecord out;
    // An object whose profile failed to load may still be asked for a spectrum; it has to answer
    // -1 through the missing model.
    EXPECT_EQ(absent.mXYZ2Spectral(xyz, &out, 1), -1);
    // The target path is set even after a failed load, and its file name is OVS.CIE although the
    // profile asked for was none.icc.
    EXPECT_EQ(absent.targetPath.find("//Profiles/OVS.CIE") != std::string::npos, true);
}

// The standard profile made the way our set-up makes it: Argyll's colprof
// on Debian's FOGRA39 data, then our spectral target in its 'targ' tag.
std::string makeFogra39Profile()
{
    // Returns an empty string when the data or the tool is absent or colprof fails; the calling
    // test turns that into a failure with a hint. The data is copied first because colprof works
    // on a base name in the current folder and leaves its profile and log there.
    const std::filesystem::path data = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(data) || std::system("command -v colprof > /dev/null 2>&1") != 0) return {};
    const std::filesystem::path dir = test::freshDir("fogra");
    std::filesystem::copy_file(data, dir / "FOGRA39L.ti3");
    const std::string command =
        "cd '" + dir.string() + "' && colprof -qf -al -D 'FOGRA39 source' -O fogra39.icc FOGRA39L > colprof.log 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return (dir / "fogra39.icc").string();
}

TEST(SpectralPrediction, standardProfileFromFogra39PredictsItsColours)
{
    const std::string source = makeFogra39Profile();
    ASSERT_FALSE(source.empty()) << "argyll's colprof and icc-profiles-free's FOGRA39L.ti3 are needed (scripts/setup)";
    const std::string ovs = (test::freshDir("ovs") / "OVS.icc").string();
    StandardProfileGrid grid;
    grid.levels = {0, 25, 50, 75, 100};
    // 0 and 50 have to be among the blacks: the search for the paper and half-tone patches further
    // down compares device values exactly.
    grid.blacks = {0, 50, 100};
    ASSERT_EQ(makeStandardPrinterProfile(source, ovs, grid), 0);

    // Starts at 1 so that the check for 0 proves the constructor wrote the status.
    std::int16_t status = 1;
    SpFromP predictor(ovs, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(predictor.fCD);
    EXPECT_EQ(predictor.colorSpace, kSigCMYK);
    EXPECT_EQ(predictor.fCD->fInterpType, CLUT_Data::cSPECTRAL);

    // A mid colour inside the printer's gamut comes back close.
    const float lab[3] = {60, 20, 10};
    float xyz[3];
    Lab2XYZ_D50(lab, xyz);
    SpectrumRecord out;
    ASSERT_EQ(predictor.mXYZ2Spectral(xyz, &out, 1), 0);
    float got[3], gotLab[3];
    spectrumToXYZ_D50(&out, got, gotLab);
    EXPECT_LT(deltaE76(gotLab[0], gotLab[1], gotLab[2], lab[0], lab[1], lab[2]), 10.0f);

    // Another profile in the shared slot (an RGB one, Debian's) changes nothing here.
    std::uint32_t otherSpace = 0;
    ASSERT_EQ(cmCreateLabToDevice("/usr/share/color/icc/sRGB.icc", &otherSpace, 0, 0), 0);
    EXPECT_EQ(otherSpace, kSigRGB);
    SpectrumRecord again;
    ASSERT_EQ(predictor.mXYZ2Spectral(xyz, &again, 1), 0);
    // Exact equality, not a tolerance: the predictor must use its own profile whatever the slot
    // holds. The comparison has to come before the out-of-gamut call, which is handed the same out
    // record.
    for (int k = 0; k < 31; ++k) EXPECT_EQ(again.values[k], out.values[k]) << k;

    // A saturated blue no offset print reaches misses by more than 10.
    const float outside[3] = {30, 60, -110};
    Lab2XYZ_D50(outside, xyz);
    EXPECT_EQ(predictor.mXYZ2Spectral(xyz, &out, 1), -1);

    // With the profile as the standard one, the reconstruction asks the model.
    std::vector<float> params(32);
    // The factor is 200 / 65535, so 16 bits cover XYZ from 0 to 200. xyz still holds the blue just
    // refused with -1: its L* of 30 means Y = 6.236, truncated to 2043. This call has to return 0
    // for it all the same.
    const std::uint16_t colour[3] = {std::uint16_t(xyz[0] / 0.0030518044f), std::uint16_t(xyz[1] / 0.0030518044f),
                                     std::uint16_t(xyz[2] / 0.0030518044f)};
    ASSERT_EQ(loadSpectralParameters(colour, 1, 3, 0, ovs, params.data()), 0);
    EXPECT_GT(params[10], 0.0f);

    // The printing condition of the spot synthesis takes paper and blacks
    // from the same target: the black-only patches nearest 0, 50 and 100 %.
    CIEData target;
    ASSERT_EQ(CollectTheData(predictor.targetPath, target), 0);
    // Both pointers point into target.patches, so target must stay alive and unchanged until the
    // last comparison.
    const CIEPatch* paperPatch = nullptr;
    const CIEPatch* halfPatch = nullptr;
    for (int i = 0; i < target.patchCount; ++i) {
        const float* d = target.patches[i].device;
        if (d[0] != 0 || d[1] != 0 || d[2] != 0) continue;
        if (d[3] == 0) paperPatch = &target.patches[i];
        if (d[3] == 50) halfPatch = &target.patches[i];
    }
    ASSERT_TRUE(paperPatch && halfPatch);
    SpectrumRecord paper, half, black;
    ASSERT_EQ(preparePrintingCondition(getTempFolder("cietmp"), ovs.c_str(), 1, &paper, &half, &black), 0);
    // Samples every sixth band, 400 to 700 nm in steps of 60 nm. Full black has to lie below the
    // half-tone at each of them.
    for (int k = 0; k < 31; k += 6) {
        EXPECT_NEAR(paper.values[k], paperPatch->spectrum.values[k], 1e-3) << k;
        EXPECT_NEAR(half.values[k], halfPatch->spectrum.values[k], 1e-3) << k;
        EXPECT_LT(black.values[k], half.values[k]) << k;
    }
}

TEST(SpectralPrediction, olderLayoutTakesDeviceValuesFromTheirOwnTag)
{
    const std::string ovs = (test::freshDir("cied-ovs") / "OVS.icc").string();
    StandardProfileGrid grid;
    grid.levels = {0, 50, 100};
    grid.separateDeviceValues = true;
    ASSERT_EQ(makeStandardPrinterProfile("/usr/share/color/icc/sRGB.icc", ovs, grid), 0);
    std::int16_t status = 1;
    SpFromP predictor(ovs, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(predictor.fCD);
    // The device values land in our temporary folder, never beside the profile.
    EXPECT_TRUE(std::filesystem::exists(getTempFolder("/Profiles/") + "OVS.dev"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ovs).parent_path() / "OVS.dev"));
    CIEData spectraOnly;
    ASSERT_EQ(CollectTheData(predictor.targetPath, spectraOnly), 0);
    // Three levels for three channels: 3^3 = 27 patches.
    EXPECT_EQ(spectraOnly.patchCount, 27);
    EXPECT_NE(spectraOnly.colourSpace, kSigRGB);   // the spectra tag alone holds no device values
    const float lab[3] = {50, 0, 0};
    float xyz[3];
    Lab2XYZ_D50(lab, xyz);
    SpectrumRecord out;
    // A successful neutral prediction shows that the predictor joined the spectra with the device
    // values from the separate file, as the spectra alone name no RGB space.
    EXPECT_EQ(predictor.mXYZ2Spectral(xyz, &out, 1), 0);
}

// The spectra of a made standard profile must have the colours its source
// prints, the most saturated ones too: a few flat bands miss them widely.
TEST(StandardProfile, targetSpectraHoldTheSourceColours)
{
    const std::string ovs = (test::freshDir("corners-ovs") / "OVS.icc").string();
    StandardProfileGrid grid;
    // On the RGB scale of the patches these levels become 0, 127.5 and 255, which are exact in
    // float. That is why the corners can be looked up with == below.
    grid.levels = {0, 50, 100};
    ASSERT_EQ(makeStandardPrinterProfile("/usr/share/color/icc/sRGB.icc", ovs, grid), 0);
    std::int16_t status = 1;
    SpFromP predictor(ovs, &status);
    ASSERT_EQ(status, 0);
    CIEData target;
    ASSERT_EQ(CollectTheData(predictor.targetPath, target), 0);
    ASSERT_EQ(target.patchCount, 27);

    struct Corner {
        float rgb[3];
        float lab[3]; // what Debian's sRGB profile prints, absolute
    };
    const Corner corners[] = {
        {{255, 0, 0}, {54.3f, 80.8f, 69.9f}},    {{0, 255, 0}, {87.8f, -79.2f, 81.0f}},
        {{0, 0, 255}, {29.6f, 68.3f, -112.0f}},  {{0, 255, 255}, {90.7f, -50.6f, -15.0f}},
        {{255, 0, 255}, {60.2f, 93.5f, -60.5f}}, {{255, 255, 0}, {97.6f, -15.7f, 93.4f}},
        {{0, 0, 127.5f}, {11.3f, 40.9f, -67.0f}}, {{127.5f, 127.5f, 127.5f}, {53.4f, 0, 0}},
    };
    for (const Corner& corner : corners) {
        const CIEPatch* patch = nullptr;
        for (int i = 0; i < target.patchCount && !patch; ++i) {
            const float* d = target.patches[i].device;
            if (d[0] == corner.rgb[0] && d[1] == corner.rgb[1] && d[2] == corner.rgb[2]) patch = &target.patches[i];
        }
        ASSERT_TRUE(patch) << corner.rgb[0] << " " << corner.rgb[1] << " " << corner.rgb[2];
        float xyz[3], got[3];
        spectrumToXYZ_D50(&patch->spectrum, xyz, got);
        EXPECT_LT(deltaE76(got[0], got[1], got[2], corner.lab[0], corner.lab[1], corner.lab[2]), 0.5f)
            << corner.rgb[0] << " " << corner.rgb[1] << " " << corner.rgb[2] << ": " << got[0] << " " << got[1] << " "
            << got[2];
        // A saturated colour can be matched numerically by bands below 0 or above 100 %, so the
        // colour check alone would accept spectra that no reflecting surface has.
        for (int k = 0; k < 31; ++k) {
            EXPECT_GE(patch->spectrum.values[k], 0.0) << k;
            EXPECT_LE(patch->spectrum.values[k], 100.0) << k;
        }
    }
}

TEST(SpectralPrediction, rgbStandardProfileAsksTheModelInCmy)
{
    const std::string ovs = (test::freshDir("rgb-ovs") / "OVS.icc").string();
    StandardProfileGrid grid;
    grid.levels = {0, 25, 50, 75, 100};
    ASSERT_EQ(makeStandardPrinterProfile("/usr/share/color/icc/sRGB.icc", ovs, grid), 0);
    std::int16_t status = 1;
    SpFromP predictor(ovs, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(predictor.colorSpace, kSigRGB);
    const float lab[3] = {55, -10, 25};
    float xyz[3];
    Lab2XYZ_D50(lab, xyz);
    SpectrumRecord out;
    ASSERT_EQ(predictor.mXYZ2Spectral(xyz, &out, 1), 0);
    float got[3], gotLab[3];
    spectrumToXYZ_D50(&out, got, gotLab);
    EXPECT_LT(deltaE76(gotLab[0], gotLab[1], gotLab[2], lab[0], lab[1], lab[2]), 10.0f);

    // A target file that can't be written is reported, never read stale.
    std::filesystem::remove(predictor.targetPath);
    // A directory under the file's name makes the write fail even for a privileged user, which
    // removing write permission would not. The stale file has to go first, or the directory could
    // not be created.
    std::filesystem::create_directory(predictor.targetPath);
    SpFromP blocked(ovs, &status);
    // EXPECT keeps the test running after a failure, so that the directory below is removed in any
    // case. Left there, it would block later loads that write to the same path.
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(blocked.fCD);
    std::filesystem::remove(predictor.targetPath);
}

// The viewer's drawing thread and the main thread each prepare a proof's
// spectral parameters, from the same profile, at the same moment.
TEST(SpectralPrediction, twoThreadsLoadTheSameProfileAtOnce)
{
    const std::string ovs = (test::freshDir("threads-ovs") / "OVS.icc").string();
    StandardProfileGrid grid;
    grid.levels = {0, 25, 50, 75, 100};
    ASSERT_EQ(makeStandardPrinterProfile("/usr/share/color/icc/sRGB.icc", ovs, grid), 0);
    const float lab[3] = {55, -10, 25};
    float xyz[3];
    Lab2XYZ_D50(lab, xyz);
    const std::uint16_t colour[3] = {std::uint16_t(xyz[0] / 0.0030518044f), std::uint16_t(xyz[1] / 0.0030518044f),
                                     std::uint16_t(xyz[2] / 0.0030518044f)};
    std::vector<float> alone(32);
    // The reference comes from a run with no second thread, before any thread starts.
    ASSERT_EQ(loadSpectralParameters(colour, 1, 3, 0, ovs, alone.data()), 0);

    constexpr int kRounds = 6;
    // The threads share no results: each has its own buffer and its own row of codes. Round r
    // fills 32 floats from 32 * r, so the last round ends at 192.
    std::vector<float> got[2] = {std::vector<float>(32 * kRounds), std::vector<float>(32 * kRounds)};
    int codes[2][kRounds] = {};
    // No ASSERT may stand between here and join(): it would return early, and destroying a
    // std::thread that is still joinable ends the program.
    std::thread other([&] {
        for (int r = 0; r < kRounds; ++r) codes[1][r] = loadSpectralParameters(colour, 1, 3, 0, ovs, &got[1][32 * r]);
    });
    for (int r = 0; r < kRounds; ++r) codes[0][r] = loadSpectralParameters(colour, 1, 3, 0, ovs, &got[0][32 * r]);
    other.join();
    for (int t = 0; t < 2; ++t)
        for (int r = 0; r < kRounds; ++r) {
            EXPECT_EQ(codes[t][r], 0) << t << " " << r;
            // The two runs must agree with the lone one bit for bit; a file read while half
            // written, or a transform swapped by the other thread, would show up here.
            for (int k = 0; k < 32; ++k) EXPECT_EQ(got[t][std::size_t(32 * r + k)], alone[std::size_t(k)]) << t << r << k;
        }
}

} // namespace
} // namespace orvane
