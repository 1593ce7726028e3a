// The reflection-map builder on the CPU: Phong and table builds of small
// generated environments, the maps they write and how the SHRM list reads
// and renders them, and the two renderings into one image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "view3d/SHRMManager.h"
#include "ShTestSupport.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

const double kPi = std::acos(-1.0);

/// A light file of order L whose only coefficient is the constant one.
void writeConstantLight(const fs::path& folder, int order, double l00)
{
    fs::create_directories(folder);
    std::FILE* out = std::fopen((folder / "AngularMap.lsh").c_str(), "w");
    // ASSERT_NE returns from this helper alone, so after a failed open the calling test still runs
    // on and fails later at its build.
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%d\n", order);
    // Zero rows are written too, so the file holds (order + 1) squared rows after its first line:
    // order 2 gives 1 + 3 + 5 = 9.
    for (int l = 0; l <= order; ++l)
        for (int m = -l; m <= l; ++m) {
            const double v = l == 0 ? l00 : 0.0;
            std::fprintf(out, "%d %d  %9.6f %9.6f %9.6f\n", l, m, v, v, v);
        }
    std::fclose(out);
}

// Reads the first image of the file. The caller owns the bitmap and asserts that it is not null
// before touching a pixel.
std::unique_ptr<Bitmap> readImage(const fs::path& path)
{
    TIFFInput in(path.string());
    return in.readImage(0);
}

/// The Phong lobe's constant coefficient for exponent N over nT = 100.
double phongRho0(int N)
{
    // The sum covers the upper hemisphere in steps of pi / 100. The exact integral of cos^N sin is
    // 1 / (N + 1), so the factor N + 1 brings the result close to 1 / sqrt(4 pi) = 0.2821 for the
    // exponents used here. The sum stays discrete because the expected pixel values are compared
    // to within one or two grey levels.
    double sum = 0;
    for (int t = 0; t < 50; ++t) sum += std::pow(std::cos(kPi * t / 100), N) * std::sin(kPi * t / 100) * kPi / 100;
    return (N + 1) * sum / std::sqrt(4 * kPi);
}

// One root folder serves the whole suite, and what a test writes there stays for the tests after
// it. Each test therefore uses an environment name of its own; a new test that took a used one
// could find maps already built and skip the build it means to check.
class Builder : public test::ZonalTableRoot {
protected:
    static void SetUpTestSuite() { root = new fs::path(makeRoot("shrm-builder")); }
    static void TearDownTestSuite()
    {
        // Frees the path object only; the folder on disk is not touched here.
        delete root;
        root = nullptr;
    }
    static fs::path* root;
};
fs::path* Builder::root = nullptr;

TEST_F(Builder, aPhongBuildOfAConstantLightGivesEveryFacePixelTheClosedFormValue)
{
    writeConstantLight(*root / "Environments/Flat", 4, 0.8);
    std::vector<std::string> statuses;
    SHRMManagerBase builder(root->string());
    // The callback holds the vector by reference, so the vector is declared before the builder and
    // outlives it.
    builder.progress.status = [&](const std::string& s) { statuses.push_back(s); };
    const fs::path out = *root / "flat-phong.tif";
    ASSERT_TRUE(builder.buildPhongShrm({1, 8}, "Flat", 16, out.string(), false, 0.5f));
    EXPECT_EQ(statuses.front(), "Building SHRM...");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Writing SHRM..."), statuses.end());

    // A radial build: order 0, one header value a channel, 6 bytes a pixel.
    const fs::path face = *root / "SHRMs/Phong8_Flat/map_px.shrm";
    const std::string text = test::readFile(face);
    std::size_t header = 0;
    // Steps over one line a channel, leaving header at the first byte of the body.
    for (int lines = 0; lines < 3; ++lines) header = text.find('\n', header) + 1;
    EXPECT_EQ(text.size() - header, 16u * 16u * 6u);
    // The first space is also the last character of the line, which holds only if a single value
    // and its trailing space are there.
    EXPECT_EQ(text.substr(0, text.find('\n')).find(' '), text.substr(0, text.find('\n')).size() - 1) << "one value";

    std::unique_ptr<Bitmap> image = readImage(out);
    ASSERT_TRUE(image);
    // The two exponents stand side by side, each as a cross of 3 by 4 cells: 2 x 48 = 96 pixels
    // wide and 64 high.
    ASSERT_EQ(image->width, 2 * 3 * 16);
    ASSERT_EQ(image->height, 4 * 16);
    const double y00 = 1 / std::sqrt(4 * kPi), gamma = 0.45454543828964233;
    for (const int k : {0, 1}) {
        const int N = k == 0 ? 1 : 8;
        // map scale 255 / L00, convolution rho L00 sqrt(pi) sqrt(2), basis Y00 times the gain (5 x 0.5).
        const double s = 2.5 * y00 * 255 * phongRho0(N) * std::sqrt(2 * kPi);
        // The light's 0.8 cancels against the map scale, so it does not appear. For N = 8, s / 255
        // is 2.5 x 0.2821 x 0.2819 x 2.5066 = 0.498, and the power turns that into 185; N = 1
        // lands on 185 as well.
        const int expected = int(std::pow(s / 255, gamma) * 255);
        SCOPED_TRACE(N);
        // These are the six cells of the cross that hold a face. In each, two opposite corners and
        // one inner pixel are read, because a light with only its constant term must give the same
        // value all over a face.
        for (const auto& [cx, cy] : {std::pair{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}})
            for (const auto& [x, y] : {std::pair{0, 0}, {7, 9}, {15, 15}}) {
                const std::uint8_t* p = image->pixel(k * 48 + cx * 16 + x, cy * 16 + y);
                EXPECT_NEAR(p[0], expected, 1);
                EXPECT_EQ(p[0], p[2]);
                EXPECT_EQ(p[3], 255);
            }
        // Cells no face covers are cleared.
        EXPECT_EQ(image->pixel(k * 48 + 1, 1)[0], 0);
    }

    // A second rendering builds nothing: the maps are found as they are.
    const auto written = fs::last_write_time(face);
    // With the light file gone a new build could not succeed, so the second call can return true
    // only by using the faces on disk. A new builder is taken so that nothing held in memory by
    // the first can help.
    fs::remove(*root / "Environments/Flat/AngularMap.lsh");
    SHRMManagerBase again(root->string());
    ASSERT_TRUE(again.buildPhongShrm({8}, "Flat", 16, out.string(), false, 0.5f));
    EXPECT_EQ(fs::last_write_time(face), written);
}

TEST_F(Builder, theLatLongRenderingTakesLatLongMapsOneUnderTheOther)
{
    writeConstantLight(*root / "Environments/Wide", 2, 0.5);
    SHRMManagerBase builder(root->string());
    const fs::path out = *root / "wide-specular.tif";
    // The face size of 256 has no effect on a lat-long map, which comes out 100 pixels wide. The
    // two exponents are stacked, so the image is 100 by 200 and row 150 lies in the second map.
    ASSERT_TRUE(builder.buildPhongShrm({30, 10}, "Wide", 256, out.string(), true, 1.0f));
    const fs::path file = *root / "SHRMs/Phong30_Wide/map.shrm";
    ASSERT_TRUE(fs::exists(file)) << "one lat-long file, no cube faces";
    EXPECT_FALSE(fs::exists(*root / "SHRMs/Phong30_Wide/map_px.shrm"));
    ShrmFace face;
    ASSERT_TRUE(loadShrmFile(face, file.string(), 0));
    EXPECT_EQ(face.res, 100);
    std::unique_ptr<Bitmap> image = readImage(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 100);
    EXPECT_EQ(image->height, 200);
    EXPECT_GT(image->pixel(50, 150)[1], 0) << "the second map is drawn below the first";
}

TEST_F(Builder, aBlackEnvironmentWritesZeroMapsAndAMissingLightFailsTheBuild)
{
    writeConstantLight(*root / "Environments/Black", 2, 0.0);
    SHRMManagerBase builder(root->string());
    // buildSHRM takes the lobe from these members: both flags select the radial Phong build, which
    // is why the BRDF name passed below is empty.
    builder.sh.m_bRadial = builder.m_bPhong = true;
    builder.m_nFaceSize = 4;
    ASSERT_TRUE(builder.buildSHRM("Black", "", "Black", true));
    // The scale is otherwise 255 / L00, which has no finite value for a black light; the builder
    // must give 0 here.
    EXPECT_EQ(builder.m_dMapScale, 0.0);
    const std::string text = test::readFile(*root / "SHRMs/Black/map_nz.shrm");
    EXPECT_EQ(text.substr(0, text.find('\n')), "0.000000 ");
    // Counted back from the end, 4 x 4 pixels of 6 bytes, so the length of the header does not
    // matter.
    const std::size_t body = text.size() - 4u * 4u * 6u;
    // A zero value with a zero maximum is stored as the middle code 0x7FFF, high byte first.
    EXPECT_EQ(std::uint8_t(text[body]), 0x7F);
    EXPECT_EQ(std::uint8_t(text[body + 1]), 0xFF);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(builder.buildSHRM("NoLight", "", "NoLight", true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No light files found for"), std::string::npos);
    // A build that fails for want of light must not leave a folder, since a later load could take
    // it for a built map.
    EXPECT_FALSE(fs::exists(*root / "SHRMs/NoLight"));
}

// A map's folder gets its name only once every face is written; one built
// again (the same name, another lobe) keeps its folder and what else it
// holds, each face replaced, and no part is left beside it.
TEST_F(Builder, aMapBuiltAgainReplacesEachFaceOfItsFolder)
{
    writeConstantLight(*root / "Environments/Again", 2, 0.4);
    SHRMManagerBase builder(root->string());
    builder.sh.m_bRadial = builder.m_bPhong = true;
    builder.m_nFaceSize = 4;
    const fs::path folder = *root / "SHRMs/Again";
    std::string before;
    for (const int exponent : {1, 30}) {
        SCOPED_TRACE(exponent);
        builder.m_nPhongExponent = exponent;
        ASSERT_TRUE(builder.buildSHRM("Again", "", "Again", true));
        const std::string face = test::readFile(folder / "map_px.shrm");
        // Under a constant light the two lobes differ little, 0.2820 against 0.2814 in their
        // constant term, so the whole files are compared. On the first pass before is empty and
        // the check only asks for some content.
        EXPECT_NE(face, before) << "the new lobe's face";
        before = face;
        // Written between the two builds, so it survives only if the second one replaces the faces
        // inside the folder and not the folder itself.
        if (exponent == 1) test::writeFile(folder / "notes.txt", "kept");
    }
    for (const char* face : {"_nx", "_px", "_ny", "_py", "_nz", "_pz"}) {
        ShrmFace loaded;
        EXPECT_TRUE(loadShrmFile(loaded, (folder / (std::string("map") + face + ".shrm")).string(), 0)) << face;
    }
    EXPECT_EQ(test::readFile(folder / "notes.txt"), "kept");
    // Looks for leftovers under a name starting with a dot. The loop sees the maps of earlier
    // tests too, so it also fails on a part one of them left.
    for (const auto& entry : fs::directory_iterator(*root / "SHRMs"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(Builder, aMapOfAMissingFolderIsBuiltFromItsNameAndRendered)
{
    test::writeEnvironment(*root / "Environments/Lit", 400, 200, [](int, int) { return 0.6; });
    SHRMManagerBase builder(root->string());
    builder.m_sEnvironment = "Lit";
    // No light file yet: the load computes it, then builds 128-pixel faces.
    qvlMap* map = builder.shrmMaps.acquire("Phong32_Test");
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(fs::exists(*root / "Environments/Lit/AngularMap.lsh"));
    // The test sets no face size, so the 128 comes from the load itself. The exponent 32 checked
    // below is read from the map's name, while the light comes from m_sEnvironment: there is no
    // environment called Test.
    EXPECT_EQ(map->res, 128);
    EXPECT_EQ(map->order, 0);
    EXPECT_EQ(builder.m_nPhongExponent, 32);
    // The list hands out the base type; rendering faces and making the cross need the cube map.
    auto* cube = dynamic_cast<SHRMCubeMap*>(map);
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->renderFaces(0.3, 0.7));
    std::unique_ptr<Bitmap> cross = cube->makeCrossBitmap();
    ASSERT_TRUE(cross);
    EXPECT_EQ(cross->width, 3 * 128);
    EXPECT_EQ(cross->height, 4 * 128);
    // A constant environment is lit as its closed form says away from the
    // poles (the angular map samples its centre, the +z pole, coarsely).
    const double y00 = 1 / std::sqrt(4 * kPi);
    // The same closed form as in the Phong build, without the gain of 2.5: s / 255 is about 0.199,
    // which the power turns into 122. The environment's 0.6 cancels here too.
    const double s = y00 * 255 * phongRho0(32) * std::sqrt(2 * kPi);
    const int expected = int(std::pow(s / 255, 0.45454543828964233) * 255);
    // One point in each of five cells of the cross; the middle cell, columns 128 to 255 and rows
    // 128 to 255, is left out.
    for (const auto& [x, y] : {std::pair{320, 200}, {10, 250}, {200, 60}, {150, 300}, {190, 500}})
        EXPECT_NEAR(cross->pixel(x, y)[0], expected, 2) << x << "," << y;
    builder.shrmMaps.release("Phong32_Test");

    // "Phong" without a number keeps the exponent it had.
    builder.m_nPhongExponent = 12;
    ASSERT_NE(builder.shrmMaps.acquire("PhongX_Lit"), nullptr);
    EXPECT_EQ(builder.m_nPhongExponent, 12);
}

// What a load of built files tells the builder's progress: its steps are
// announced before they come, one a face file, and it ends on 100 and "Done".
TEST_F(Builder, loadingABuiltMapReportsOneAnnouncedStepAFace)
{
    writeConstantLight(*root / "Environments/Step", 2, 0.4);
    struct Case {
        bool latLong;
        std::string name;
        int faces, res;
    };
    // A lat-long map is 100 pixels wide whatever the face size.
    for (const Case& c : {Case{false, "Phong6_StepCube", 6, 16}, Case{true, "Phong6_StepWide", 1, 100}}) {
        SCOPED_TRACE(c.name);
        SHRMManagerBase builder(root->string());
        builder.m_sEnvironment = "Step";
        builder.sh.m_bRadial = builder.m_bPhong = true;
        builder.m_nPhongExponent = 6;
        builder.m_nFaceSize = 16;
        // The files are built before any callback is set, so the events recorded below belong to
        // the load alone.
        ASSERT_TRUE(builder.buildSHRM("Step", "", c.name, !c.latLong));

        std::vector<std::string> events;
        builder.progress.status = [&](const std::string& s) { events.push_back(s); };
        builder.progress.percentage = [&](int v) { events.push_back("% " + std::to_string(v)); };
        builder.progress.range = [&](int from, int to) {
            events.push_back("range " + std::to_string(from) + " " + std::to_string(to));
        };
        builder.progress.steps = [&](int n) { events.push_back("steps " + std::to_string(n)); };
        builder.progress.step = [&] { events.push_back("step"); };
        // Must be set before acquire, because it decides whether the load looks for one lat-long
        // file or six faces.
        builder.shrmMaps.latLong = c.latLong;
        qvlMap* map = builder.shrmMaps.acquire(c.name);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->res, c.res);

        // The whole sequence is compared, so order and number both count: 4 + 6 + 2 = 12 events
        // for the cube and 4 + 1 + 2 = 7 for the lat-long map.
        std::vector<std::string> expected = {"Loading SHRM...", "range 0 100", "% 0",
                                             "steps " + std::to_string(c.faces)};
        expected.insert(expected.end(), std::size_t(c.faces), "step");
        expected.insert(expected.end(), {"% 100", "Done"});
        EXPECT_EQ(events, expected) << "the files are there: the load builds nothing";
        builder.shrmMaps.release(c.name);
    }
}

TEST_F(Builder, aTableBrdfBuildWritesSixFacesOfTheViewOrder)
{
    writeConstantLight(*root / "Environments/Room", 3, 0.7);
    test::writeFile(*root / "BRDFs/Kay/BRDF_params.txt", "1 kaykajiya 4\n");
    SHRMManagerBase builder(root->string());
    builder.m_sEnvironment = "Room";
    // The clamp warning is expected output. It is captured here and also serves as the message if
    // the load fails.
    testing::internal::CaptureStderr();
    qvlMap* map = builder.shrmMaps.acquire("Kay_Room");
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(map, nullptr) << errors;
    EXPECT_NE(errors.find("The P SH has been clamped"), std::string::npos) << "P 5 against light order 3";
    EXPECT_EQ(map->order, 3);
    EXPECT_EQ(map->res, 64);
    EXPECT_TRUE(fs::exists(*root / "Cache/Kay_ref.RGB.tif"));
    EXPECT_EQ(test::readFile(*root / "Cache/Kay_ref.RGB.depth.txt"), "100");
    auto* cube = dynamic_cast<SHRMCubeMap*>(map);
    ASSERT_NE(cube, nullptr);
    // A fatal assertion stops at the first bad value, so one NaN does not fill the log with a
    // failure for each coefficient.
    for (const SHRMFace& face : cube->faces)
        for (const float v : face.data) ASSERT_TRUE(std::isfinite(v));
    // A map of zeros would pass the finite check above; a positive scale shows that light reached
    // the face.
    EXPECT_GT(cube->faces[0].scales[0][0], 0.0f);

    test::writeFile(*root / "BRDFs/Odd/BRDF_params.txt", "1 unknown 4\n");
    // Reading the captured text ends the capture, so each group of expected failures starts its
    // own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(builder.buildSHRM("Room", "Odd", "Odd_Room", true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Wrong parameters in"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(builder.buildSHRM("Room", "../Odd", "x", true)) << "a name, never a path";
    EXPECT_FALSE(builder.buildSHRM("Room", "Nothing", "y", true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No brdf files found for Nothing"), std::string::npos);
}

TEST_F(Builder, theProfileRenderingUsesTheProfileAsItsLobe)
{
    writeConstantLight(*root / "Environments/Soft", 2, 0.9);
    // A white strip makes the lobe 1 at every angle, which keeps the expected value computable by
    // hand.
    Bitmap profile(32, 1, 3, 8);
    for (int x = 0; x < 32; ++x) {
        std::uint8_t* p = profile.pixel(x, 0);
        p[0] = p[1] = p[2] = 255;
    }
    SHRMManagerBase builder(root->string());
    const fs::path out = *root / "Cache/Soft_reflectionMap.tif";
    ASSERT_TRUE(builder.build1DBrdfShrm(profile, "Soft", 8, out.string(), false, 0.0f, 1.0f));
    std::unique_ptr<Bitmap> image = readImage(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 24);
    EXPECT_EQ(image->height, 32);
    // A profile of 1 with exponent 0: rho0 = Y00 sum(pi / nT) over half the samples.
    const double rho0 = 50 * kPi / 100 / std::sqrt(4 * kPi);
    // Y00 x rho0 is exactly 1/8 here, since rho0 is Y00 x pi / 2. Then s / 255 = 0.125 x 2.5066 =
    // 0.313 and the pixel is 150. Unlike phongRho0, this sum has neither a sine nor the factor N +
    // 1.
    const double s = 1 / std::sqrt(4 * kPi) * 255 * rho0 * std::sqrt(2 * kPi);
    EXPECT_NEAR(image->pixel(12, 12)[0], int(std::pow(s / 255, 0.45454543828964233) * 255), 1);

    // This rendering reports a missing light on stdout, where buildSHRM uses stderr, so the other
    // stream is captured.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(builder.build1DBrdfShrm(profile, "Nowhere", 8, (*root / "none.tif").string(), false, 0.0f, 1.0f));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Need an AngularMap.lsh for the environment Nowhere"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(*root / "none.tif"));
}

} // namespace
} // namespace orvane
