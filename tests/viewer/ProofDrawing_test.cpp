// A CMYK proof drawn in a desktop view, with the real renderers, on a
// display of the test's own whose profile is Adobe RGB (1998): what reaches
// the screen, before and after the swap and under each rendering intent,
// against lcms2.
//
// Tolerance 3/255: the renderers look colours up in a 16-point map of the
// printer profile and a 16-bit display table (the GPU in an 8-bit copy),
// lcms2 interpolates the profile's own tables.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "documents/ColorReadout.h"
#include "support/PngFile.h"
#include "support/TempRoot.h"
#include "tiles/TileRenderer.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TileRenderer_Hybrid.h"
#include "viewer/DesktopViewFixture.h"
#include "viewer/ProofFixtures.h"

using namespace orvane;

namespace {

// Larger than the 448 x 64 row of seven patches, so at zoom 1 margins of 76 pixels at the sides
// and 68 above and below stay visible for the background checks.
constexpr int kViewWidth = 600, kViewHeight = 200;

const std::string kSourceCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// Not the file that SetUp installs: lcms2Colour uses this one unless told otherwise, so a test
// relying on that default must install it for display 0 first.
const std::string kDisplayV2 = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const std::string kSRGB = "/usr/share/color/icc/colord/sRGB.icc";

// How a table bends the colorimetric Lab: lightness L' = a·L + b, chroma × c.
struct Bend {
    double scale, offset, chroma;
};

// lcms2 calls this once for each grid node, with the node's four inks in and its Lab value out.
// The cargo carries the transform that gives the unbent colour and the bend to apply. Returning
// nonzero lets the sampling go on.
int bendSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    auto* args = static_cast<std::pair<cmsHTRANSFORM, Bend>*>(cargo);
    cmsCIELab lab;
    cmsDoTransform(args->first, in, &lab, 1);
    // Keeps lightness in the range Lab encodes, whatever bend is passed. Scaling a and b by the
    // same factor below changes the chroma but not the hue angle.
    lab.L = std::clamp(lab.L * args->second.scale + args->second.offset, 0.0, 100.0);
    lab.a *= args->second.chroma;
    lab.b *= args->second.chroma;
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

// A device-to-Lab table sampled from the colorimetric one, bent.
cmsPipeline* bentTable(cmsHPROFILE source, const Bend& bend)
{
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM colorimetric = cmsCreateTransform(source, TYPE_CMYK_16, lab, TYPE_Lab_DBL,
                                                    INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // The transform no longer needs the profile once it is created, so the profile is closed
    // before the null check and no path leaks it.
    cmsCloseProfile(lab);
    if (!colorimetric) return nullptr;
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
    // 17 steps for each of the four inks make 17^4 = 83521 nodes with three outputs each.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    std::pair<cmsHTRANSFORM, Bend> args{colorimetric, bend};
    const bool sampled = table && clut && cmsStageSampleCLut16bit(clut, bendSampler, &args, 0);
    // Sampling runs through this transform by way of args, so it can go only now. From here on the
    // table holds the colours itself.
    cmsDeleteTransform(colorimetric);
    // Once inserted, the stage belongs to the pipeline and is freed with it. Until then the two
    // are freed separately, and either may be null if its allocation failed.
    if (!sampled || !cmsPipelineInsertStage(table, cmsAT_END, clut)) {
        if (clut) cmsStageFree(clut);
        if (table) cmsPipelineFree(table);
        return nullptr;
    }
    return table;
}

// ghostscript's CMYK profile with a lighter, flatter perceptual table and a
// more saturated saturation table; its colorimetric table stays.
bool writeIntentsProfile(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(kSourceCmyk.c_str(), "r");
    if (!profile) return false;
    // This bend changes nothing. All three tables are sampled before any tag is written, so each
    // starts from the profile's own colorimetric colours and not from a table already replaced.
    cmsPipeline* colorimetric = bentTable(profile, {1.0, 0.0, 1.0});
    // Lightness 0 becomes 18 and 100 becomes 98, so blacks are lifted clearly and the paper
    // darkens a little, while chroma drops to 70 percent.
    cmsPipeline* perceptual = bentTable(profile, {0.8, 18.0, 0.7});
    cmsPipeline* saturation = bentTable(profile, {1.0, 0.0, 1.35});
    // AToB0, AToB1 and AToB2 are the tags read for the perceptual, colorimetric and saturation
    // intents. Swapping two of them would make the intent test compare the wrong colours without
    // any error here.
    const bool ok = colorimetric && perceptual && saturation && cmsWriteTag(profile, cmsSigAToB0Tag, perceptual) &&
                    cmsWriteTag(profile, cmsSigAToB1Tag, colorimetric) &&
                    cmsWriteTag(profile, cmsSigAToB2Tag, saturation) && cmsSaveProfileToFile(profile, path.c_str());
    // cmsWriteTag stores its own copy, so the pipelines are still ours to free, whether or not the
    // writing got that far.
    for (cmsPipeline* p : {colorimetric, perceptual, saturation})
        if (p) cmsPipelineFree(p);
    cmsCloseProfile(profile);
    return ok;
}

// The expected colour of one ink mix, computed by lcms2 straight from the source profile to the
// display profile with 8-bit input and output. If a profile does not open or the transform cannot
// be made, each channel is -1, a value no drawn byte has.
std::array<int, 3> lcms2Colour(const std::string& source, int intent, const test::Cmyk& ink,
                               const std::string& displayProfile = kDisplayV2)
{
    std::array<int, 3> rgb = {-1, -1, -1};
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(source.c_str(), "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
    if (cmyk && display) {
        if (cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, display, TYPE_RGB_8, cmsUInt32Number(intent),
                                                 cmsFLAGS_NOCACHE)) {
            std::uint8_t out[3] = {0, 0, 0};
            cmsDoTransform(t, ink.data(), out, 1);
            rgb = {out[0], out[1], out[2]};
            cmsDeleteTransform(t);
        }
    }
    if (cmyk) cmsCloseProfile(cmyk);
    if (display) cmsCloseProfile(display);
    return rgb;
}

// The parameter chooses the renderer: true for the GPU, false for the CPU. SetUp opens the view on
// the patch file but sets up no renderer, so each test calls setupWithImageProvider itself, after
// any change it makes to the display profile.
class ProofDrawing : public test::DesktopViewFixture<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        // The call also sets the program's resources folder, and it is empty when the build
        // defines none. A fatal failure here keeps the test body from running.
        const std::string resources = test::viewerResources();
        ASSERT_FALSE(resources.empty()) << "the build's viewer resources";
        ASSERT_TRUE(test::useAdobeRGBForDisplay0());
        folder = test::freshDir("proof");
        ASSERT_TRUE(test::writePatchTiff(folder / "patches.tif"));
        openView(folder / "patches.tif", resources, kViewWidth, kViewHeight);
    }

    // A fresh folder for the patch file and for whatever profiles and renderings a test writes.
    std::filesystem::path folder;
};

void expectNear(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[std::size_t(c)], want[std::size_t(c)], tolerance)
            << what << " channel " << c << ": (" << got[0] << "," << got[1] << "," << got[2] << ") against ("
            << want[0] << "," << want[1] << "," << want[2] << ")";
}

} // namespace

TEST_P(ProofDrawing, patchesShowLcms2sColours)
{
    const bool useGPU = GetParam();
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), useGPU));
    TileRenderer* renderer = view->getRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(dynamic_cast<TileRenderer_Hybrid*>(renderer) != nullptr, !useGPU);
    ASSERT_TRUE(view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC));
    renderer->advanceBitSpice(true);
    // At zoom 1 one image pixel is one view pixel, which the patch positions computed below rely
    // on.
    ASSERT_TRUE(view->setZoom(1));
    EXPECT_EQ(view->background, "paperwhite");

    const std::vector<std::array<int, 3>> reference = test::referenceColours(test::printerProfile());
    // referenceColours returns an empty list when a profile does not open. Stopping here keeps the
    // loops below from indexing past its end.
    ASSERT_EQ(reference.size(), test::kPatches.size());

    ASSERT_TRUE(drawUntilSettled());
    const int imageWidth = test::kPatchSize * int(test::kPatches.size());
    // 7 x 64 = 448, so left = (600 - 448) / 2 = 76 and bottom = (200 - 64) / 2 = 68. The offsets
    // are checked first, since wrong ones would make each later sample read the wrong place.
    const int left = (kViewWidth - imageWidth) / 2, bottom = (kViewHeight - test::kPatchSize) / 2;
    EXPECT_EQ(view->imageOffset[0], left);
    EXPECT_EQ(view->imageOffset[1], bottom);
    // Before the swap, from the back buffer (GL rows from the bottom).
    std::vector<std::array<int, 3>> before;
    // Samples the centre of each patch, far from its neighbours' edges: x = 76 + 32 = 108 for the
    // first and 76 + 384 + 32 = 492 for the last, at GL row 100.
    for (std::size_t i = 0; i < test::kPatches.size(); ++i) {
        std::uint8_t rgb[3] = {0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(left + int(i) * test::kPatchSize + test::kPatchSize / 2, bottom + test::kPatchSize / 2, 1, 1,
                     GL_RGB, GL_UNSIGNED_BYTE, rgb);
        before.push_back({rgb[0], rgb[1], rgb[2]});
    }
    std::uint8_t margin[3] = {0, 0, 0};
    glReadPixels(4, 4, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, margin);
    float white[3] = {0, 0, 0};
    ASSERT_TRUE(renderer->getProfileWhite(white[0], white[1], white[2]));
    // The back buffer's contents are undefined after a swap, so the reads from it have to come
    // before this line and the screen reads after it.
    view->releaseCurrent(); // the swap

    // Screen rows count from the top, GL rows from the bottom: row 100 becomes 200 - 1 - 100 = 99.
    // In the same way the margin's row 4 is read at 195 below.
    const int screenY = kViewHeight - 1 - (bottom + test::kPatchSize / 2);
    for (std::size_t i = 0; i < test::kPatches.size(); ++i) {
        const std::string what = "patch " + std::to_string(i);
        expectNear(before[i], reference[i], 3, what + " before the swap");
        expectNear(screenPixel(left + int(i) * test::kPatchSize + test::kPatchSize / 2, screenY), reference[i], 3,
                   what + " on screen");
    }
    // The margins show the renderer's white.
    const std::array<int, 3> paper = {int(std::lround(white[0] * 255)), int(std::lround(white[1] * 255)),
                                      int(std::lround(white[2] * 255))};
    expectNear({margin[0], margin[1], margin[2]}, paper, 1, "margin before the swap");
    expectNear(screenPixel(4, kViewHeight - 5), paper, 1, "margin on screen");

    // Optional: with the variable set, the window is also saved as a picture. Each renderer has
    // its own file name, so the second run does not overwrite the first.
    if (const char* shots = std::getenv("ORVANE_VIEWER_SCREENSHOTS")) {
        const std::vector<std::uint32_t> all =
            platform::readPixels(view->getWindowHandle(), 0, 0, kViewWidth, kViewHeight);
        std::vector<std::uint8_t> rgb;
        for (std::uint32_t p : all) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
        test::writePng(std::filesystem::path(shots) / (useGPU ? "proof-gpu.png" : "proof-cpu.png"), kViewWidth,
                       kViewHeight, 3, rgb);
    }
}

TEST_P(ProofDrawing, aBackgroundTextClearsTheMargins)
{
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    ASSERT_TRUE(view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC));
    ASSERT_TRUE(view->setBackground("#FF8000"));
    ASSERT_TRUE(drawUntilSettled());
    view->releaseCurrent();
    const std::array<int, 3> margin = screenPixel(3, 3);
    // Compared without tolerance: the hex text FF, 80, 00 must reach the screen as exactly 255,
    // 128, 0, not altered by the display profile.
    EXPECT_EQ(margin, (std::array<int, 3>{255, 128, 0}));
}

TEST_P(ProofDrawing, theImageRendersIntoAFile)
{
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    ASSERT_TRUE(view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC));
    const std::string out = (folder / "rendered.tif").string();
    int percent = -1;
    // The image is 448 x 64, within the 1000 x 1000 asked for, so the file must come out at the
    // image's own size and not be enlarged.
    ASSERT_TRUE(view->renderIntoFile(out, 1000, 1000, &percent));
    EXPECT_EQ(percent, 100);
    TIFF* tiff = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(tiff, nullptr) << "libtiff reads what was written";
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tiff);
    EXPECT_EQ(width, std::uint32_t(test::kPatchSize * test::kPatches.size())) << "small enough for level 0";
    EXPECT_EQ(height, std::uint32_t(test::kPatchSize));
    // The source has four ink samples per pixel; the rendering holds three colour samples.
    EXPECT_EQ(samples, 3);
    EXPECT_FALSE(bool(view->getRenderer()->overlayCallback)) << "the file's overlay goes with the rendering";
}

// A CMYK profile whose perceptual, colorimetric and saturation tables differ
// (made from ghostscript's CMYK profile), drawn with each intent. The display
// profile is a version 2 one: with a version 4 display lcms2 adds black point
// compensation to the perceptual and saturation intents, which the
// renderers' colorimetric display step does not.
TEST_P(ProofDrawing, eachIntentShowsLcms2sColoursOfItsTable)
{
    // Replaces the profile installed by SetUp before the renderer is set up, and matches the
    // default display of lcms2Colour used for the expected colours.
    ASSERT_EQ(SetSystemProfile(0, kDisplayV2.c_str(), false), 0);
    const std::string source = (folder / "intents.icc").string();
    ASSERT_TRUE(writeIntentsProfile(source));
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    ASSERT_TRUE(view->setZoom(1));
    const int imageWidth = test::kPatchSize * int(test::kPatches.size());
    const int left = (kViewWidth - imageWidth) / 2, bottom = (kViewHeight - test::kPatchSize) / 2;

    struct Case {
        int intent;
        const char* name;
    };
    // Four intents but three tables: absolute colorimetric reads the colorimetric table too and
    // differs in keeping the paper's white instead of mapping it to the display's.
    const Case cases[] = {{INTENT_PERCEPTUAL, "perceptual"},
                          {INTENT_RELATIVE_COLORIMETRIC, "relative colorimetric"},
                          {INTENT_SATURATION, "saturation"},
                          {INTENT_ABSOLUTE_COLORIMETRIC, "absolute colorimetric"}};
    std::vector<std::array<int, 3>> perceptual, relative;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same view and renderer go through all the intents, so this also shows that a new
        // intent replaces the colours of the one before.
        ASSERT_TRUE(view->setProfileAndSimulationProfile(source, "", c.intent));
        ASSERT_TRUE(drawUntilSettled());
        for (std::size_t i = 0; i < test::kPatches.size(); ++i) {
            std::uint8_t rgb[3] = {0, 0, 0};
            glReadBuffer(GL_BACK);
            glReadPixels(left + int(i) * test::kPatchSize + test::kPatchSize / 2, bottom + test::kPatchSize / 2, 1,
                         1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
            const std::array<int, 3> shown = {rgb[0], rgb[1], rgb[2]};
            const std::array<int, 3> want = lcms2Colour(source, c.intent, test::kPatches[i]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(shown[std::size_t(k)], want[std::size_t(k)], 3)
                    << "patch " << i << " channel " << k << ": (" << shown[0] << "," << shown[1] << ","
                    << shown[2] << ") against (" << want[0] << "," << want[1] << "," << want[2] << ")";
            // Keeps the shown colours of two intents, in patch order, for the comparison after the
            // loop.
            if (c.intent == INTENT_PERCEPTUAL) perceptual.push_back(shown);
            if (c.intent == INTENT_RELATIVE_COLORIMETRIC) relative.push_back(shown);
        }
        view->releaseCurrent();
    }
    // The fixture is only worth its salt if the tables really differ on screen.
    ASSERT_EQ(perceptual.size(), relative.size());
    int widest = 0;
    for (std::size_t i = 0; i < perceptual.size(); ++i)
        for (int k = 0; k < 3; ++k)
            widest = std::max(widest, std::abs(perceptual[i][std::size_t(k)] - relative[i][std::size_t(k)]));
    // With a tolerance of 3 on either side, one table drawn for both intents could pass only if
    // the expected colours lay within 6 of each other. A gap above 20 rules that out.
    EXPECT_GT(widest, 20);
}

// A calibration writes its profile under the name the display already uses
// and installs it while the proof is shown: the next frames are coloured
// through the new profile, and so is the read-out, without a restart.
TEST_P(ProofDrawing, aProfileInstalledWhileTheProofIsShownColoursTheNextFrames)
{
    const std::string calibrated = (folder / "Calibrated Display.icc").string();
    std::filesystem::copy_file(test::kAdobeRGB, calibrated);
    ASSERT_EQ(SetSystemProfile(0, calibrated.c_str(), false), 0);
    // Remembered to show later that the second installation leaves the path unchanged, so that the
    // path alone cannot reveal the new profile.
    const std::string installed = profileManager().getSystemProfilePath(0);
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    ASSERT_TRUE(view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC));
    view->getRenderer()->advanceBitSpice(true);
    ASSERT_TRUE(view->setZoom(1));
    const int imageWidth = test::kPatchSize * int(test::kPatches.size());
    const int left = (kViewWidth - imageWidth) / 2, bottom = (kViewHeight - test::kPatchSize) / 2;
    // Draws, compares each patch with lcms2's colour for the given display profile, swaps, and
    // returns what was shown. It uses EXPECT because the ASSERT macros return without a value,
    // which a lambda returning the colours cannot do.
    auto drawPatches = [&](const std::string& display, const char* what) {
        std::vector<std::array<int, 3>> shown;
        EXPECT_TRUE(drawUntilSettled()) << what;
        for (std::size_t i = 0; i < test::kPatches.size(); ++i) {
            std::uint8_t rgb[3] = {0, 0, 0};
            glReadBuffer(GL_BACK);
            glReadPixels(left + int(i) * test::kPatchSize + test::kPatchSize / 2, bottom + test::kPatchSize / 2, 1,
                         1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
            shown.push_back({rgb[0], rgb[1], rgb[2]});
            expectNear(shown.back(),
                       lcms2Colour(test::printerProfile(), INTENT_RELATIVE_COLORIMETRIC, test::kPatches[i], display),
                       3, std::string(what) + " patch " + std::to_string(i));
        }
        view->releaseCurrent();
        return shown;
    };
    const std::vector<std::array<int, 3>> before = drawPatches(test::kAdobeRGB, "Adobe RGB");
    std::array<float, 3> readBefore{}, readAfter{};
    ASSERT_TRUE(computeDisplayColor(60, -50, 40, readBefore[0], readBefore[1], readBefore[2]));

    // The file already exists under this name, and without overwrite_existing copy_file would
    // fail. The new contents take effect for the display through the SetSystemProfile call that
    // follows.
    std::filesystem::copy_file(kSRGB, calibrated, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(SetSystemProfile(0, calibrated.c_str(), false), 0);
    EXPECT_EQ(profileManager().getSystemProfilePath(0), installed) << "the same file name";
    // Nothing is set on the view or its renderer between the two drawings, so they have to notice
    // the new profile by themselves.
    const std::vector<std::array<int, 3>> after = drawPatches(kSRGB, "sRGB");
    int widest = 0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) widest = std::max(widest, std::abs(before[i][k] - after[i][k]));
    EXPECT_GT(widest, 20) << "the two displays show the patches apart";
    ASSERT_TRUE(computeDisplayColor(60, -50, 40, readAfter[0], readAfter[1], readAfter[2]));
    // The same input is read out before and after. The sum covers the first two of the three
    // outputs, and a read-out still using the old profile would give 0.
    EXPECT_GT(std::fabs(readAfter[0] - readBefore[0]) + std::fabs(readAfter[1] - readBefore[1]), 0.05f);
}

// Runs each test once per renderer and ends its name in GPU or CPU, so a failure tells which
// renderer it came from.
INSTANTIATE_TEST_SUITE_P(Renderers, ProofDrawing, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "GPU" : "CPU"; });
