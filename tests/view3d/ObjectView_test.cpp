/*
 * Tests the 3D view of a label, from plain field values up to single pixels. The first group uses
 * views without drawing. The fixture then prepares a small effects database for the whole suite
 * and a fresh label folder for each test, makes a view whose start phases are pending, and draws
 * frames until they have run. To see what a shader receives, a copy of the database gets probe
 * programs that write their inputs as colours. The later tests build real lighting maps, on the
 * calling thread or beside the frames, and compare them with references or with a CPU calculation.
 */
#include "view3d/ObjectView.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "GLTestSupport.h"
#include "MasterLayout.h"
#include "RendererFixtures.h"
#include "documents/ImageDocument.h"
#include "documents/ProgressObjects.h"
#include "foundation/ThreadCensus.h"
#include "foundation/ThreadedTask.h"
#include "shell/StartupExport.h"
#include "ui/layers/Viewport.h"
#include "ui/renders/UIImage.h"
#include "support/DebugCapture.h"
#include "support/PngFile.h"
#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer.h"
#include "tiles/TileRenderer_CPU.h"
#include "tiles/QVLImage.h"
#include "tiles/TilesCaching.h"
#include "view3d/LightingBuild.h"
#include "view3d/OBJModel.h"
#include "view3d/SHRMManager.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// by itself and no separate check for existence is needed.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream is flushed and closed at the end of the statement, so the view can read the
// file right afterwards. An existing file is replaced, but a missing folder is not created.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Returns void because ASSERT needs it. A failed write ends this helper alone and the calling test
// goes on, with the failure already recorded.
void writeTiff(const Bitmap& bitmap, const fs::path& path)
{
    TIFFOutput out;
    out.path = path.string();
    ASSERT_TRUE(out.write(bitmap, 1, 72.0f)) << path;
}

// The colour model is set by hand because the number of samples does not settle it. In CMYK a
// value of 0 is bare paper, in a one-channel mask 255 is full coverage.
Bitmap flat(int w, int h, int samples, std::uint8_t value, int model)
{
    Bitmap b(w, h, samples, 8);
    b.fill(value);
    b.colorModel = model;
    return b;
}

struct RGB {
    std::uint8_t r, g, b;
};

// A vertical cross of six flat faces (+X, -X, +Y, -Y, +Z, -Z), faces of 16.
Bitmap faceCross(const RGB (&faces)[6])
{
    // Three cells across and four down, 16 pixels each, give 48 x 64. The corner cells that hold
    // no face stay black.
    Bitmap cross = flat(48, 64, 3, 0, kColorRGB);
    // Column and row of each face, in the same order as the colours. -Z hangs below the middle
    // column, where a cross stores it turned by half a turn. The faces here are of one colour, so
    // no turn is needed.
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = cross.pixel(cells[f][0] * 16 + x, cells[f][1] * 16 + y);
                p[0] = faces[f].r;
                p[1] = faces[f].g;
                p[2] = faces[f].b;
            }
    return cross;
}

// Six different colours, so the one seen at a pixel tells which axis the view looks along.
const RGB kFaces[6] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}, {0, 250, 250}, {250, 0, 250}};

// The eighteen numbers all differ, so a single channel value already tells face and channel: 140,
// for example, can only be the green of +Z.
const RGB kDiffuseFaces[6] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150}, {160, 170, 180}};

// A test environment: the cross as environment, a diffuse map, a 16 x 32
// specular stack (4 lat-long maps), and its tune file when given.
void writeEnvironment(const fs::path& folder, const Bitmap& cross, const Bitmap& diffuse, const std::string& tune)
{
    fs::create_directories(folder);
    writeTiff(cross, folder / "Cross.tiff");
    writeTiff(diffuse, folder / "DiffuseCrosses.tiff");
    // A lat-long map is twice as wide as high, so a width of 16 means maps 8 high, and 32 rows
    // hold four of them.
    writeTiff(flat(16, 32, 3, 255, kColorRGB), folder / "Specular.tif");
    // Leaving the file out, rather than writing an empty one, lets a test see the tune values that
    // apply without it.
    if (!tune.empty()) writeText(folder / "tunefx.txt", tune);
}

// `base` is one database copy for the whole suite, and some tests add environments to it or remove
// built maps. A test that depends on the state of a map therefore has to set that state up itself,
// as the office lighting test does by removing the maps first.
class ObjectViewTest : public GLTest {
protected:
    static void SetUpTestSuite()
    {
        resources = test::useBuiltResources();
        // The effects read their programs from the process's support folder,
        // as an image's renderer leaves it.
        setProcessSupportFolder(resources);
        base = test::freshDir("object-view").string();
        fs::create_directories(fs::path(base) / "FX");
        // The database is copied because building lighting writes into the environment's own
        // folder. The shipped database stays as it is.
        fs::copy(ORVANE_FX_DATABASE, fs::path(base) / "FX/Database", fs::copy_options::recursive);
        const fs::path environments = fs::path(base) / "FX/Database/Environments";
        // The eight numbers are two sets of four: the first is for ordinary finishes, the second
        // for foils.
        writeEnvironment(environments / "Faces", faceCross(kFaces), faceCross(kDiffuseFaces), "0.6 2 0.3 2 0.2 2 0.1 2");
        const RGB white[6] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255},
                              {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
        writeEnvironment(environments / "White", faceCross(white), faceCross(white), "");
        fs::create_directories(fs::path(base) / "FX/Database/Finishes/Plain");
        // The second line gives gloss transparency, gloss and gloss definition, in this order. A
        // gloss of 0 leaves the reflection out of the colour comparisons.
        writeText(fs::path(base) / "FX/Database/Finishes/Plain/params.txt", "default 1 1\n0.8 0 0.2\n");
    }
    void SetUp() override
    {
        GLTest::SetUp();
        // The last part of the path matters: the view names the label's rendered tile after it,
        // and a test expects "FxLabel". Image properties, by contrast, are read from the parent
        // folder.
        label = test::freshDir("object-view-label") / "FxLabel";
        fs::create_directories(label);
        fs::copy_file(fs::path(base) / "FX/Database/Internal/QVL SWOP 2004.icc", label / "PrinterProfile.icc");
    }

    // A CMYK label (or one with spot channels): quadrants of cyan,
    // magenta, yellow and paper.
    void writeLabel(int spots = 0)
    {
        Bitmap image = flat(32, 24, 4 + spots, 0, kColorCMYK);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // The quadrant number doubles as the number of the ink channel: a pixel at (20, 5)
                // is in quadrant 1 and gets full magenta. Quadrant 3 would be black and is left as
                // paper.
                const int quadrant = (y < 12 ? 0 : 2) + (x < 16 ? 0 : 1);
                if (quadrant < 3) image.pixel(x, y)[quadrant] = 255;
            }
        writeTiff(image, label / "Image.tif");
    }

    // The default folder is read at each call, after the suite has filled `base`. An empty folder
    // is for tests that attach a layout, from whose session the view then takes its folder.
    std::shared_ptr<qvlObjectView> makeView(const std::string& environment, int w = 64, int h = 64,
                                            const std::string& folder = base)
    {
        auto view = std::make_shared<qvlObjectView>(nullptr, folder);
        view->setViewSize(w, h);
        view->environmentName = environment;
        view->labelBaseFolder = label.parent_path().string();
        view->labelFolder = label.string();
        view->labelImagesStale = false;
        // As the image document starts it: environment, object and material too.
        view->phasePending = {true, true, true, true};
        return view;
    }

    /// Frames until every phase ran; false when one stays pending.
    static bool settle(qvlObjectView& view, int frames = 4)
    {
        // There are four phase flags, so four frames are enough even if a frame completes just one
        // phase. The inner loop ends when the build is gone or after 6000 waits of 50 ms, which is
        // 300 seconds.
        for (int i = 0; i < frames; ++i) {
            view.draw(0, 0);
            // A first start builds the lighting on a thread of its own while
            // the frames go on (for up to five minutes here).
            for (int wait = 0; view.lightingBuild && wait < 6000; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                view.draw(0, 0);
            }
        }
        // A phase that fails stays pending, so a flag still set after these frames means either a
        // failure or a build that did not finish in time.
        for (bool pending : view.phasePending)
            if (pending) return false;
        return true;
    }

    /// The office's panorama alone in the product cache's folder, as a user imports one.
    static fs::path importOffice(const std::string& name)
    {
        const fs::path office = fs::path(base) / "FX/Database/Environments/Office";
        const fs::path imported = fs::path(getProductCacheFolder()) / "FX/Environments" / name;
        // The product cache folder outlives a test run. Maps built there earlier would make the
        // view skip the build that the test wants to see.
        fs::remove_all(imported);
        fs::create_directories(imported);
        // The panorama and its two parameter files are the whole input. No lighting map is copied
        // along, so the view has to build them.
        for (const char* file : {"Environment.tiff", "crossparams.txt", "tunefx.txt"})
            fs::copy_file(office / file, imported / file);
        return imported;
    }

    static RGB centre(const test::Framebuffer& screen, int x = 32, int y = 32)
    {
        // The reading has 16-bit fields but holds values from 0 to 255, so narrowing to bytes
        // loses nothing. Rows count from the bottom, as GL reads them.
        const std::vector<std::uint16_t> p = screen.pixel(x, y);
        return {std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2])};
    }

    static inline std::string resources, base;
    fs::path label;
};

void expectColour(RGB seen, RGB expected, int tolerance, const std::string& what)
{
    EXPECT_NEAR(seen.r, expected.r, tolerance) << what;
    EXPECT_NEAR(seen.g, expected.g, tolerance) << what;
    EXPECT_NEAR(seen.b, expected.b, tolerance) << what;
}

// ---- values: no drawing ----------------------------------------------------------------

TEST(ObjectViewValues, dollyFromTheViewsShapeAndTheZoomLevel)
{
    struct Case {
        int w, h;
        float dolly;
    };
    // The wide view's value equals 1.25 - 1600 / 900. The square and the tall view both stay at 0,
    // so the correction applies to width alone.
    for (const Case c : {Case{1600, 900, -0.5277778f}, Case{1000, 1000, 0}, Case{900, 1600, 0}}) {
        qvlObjectView view(nullptr, "");
        view.setViewSize(c.w, c.h);
        view.resetInteractors();
        EXPECT_FLOAT_EQ(view.objectInteractor->dolly.offset[1], c.dolly) << c.w << " x " << c.h;
    }
    struct Zoom {
        float a, b, dolly;
    };
    // Three over two moves the dolly by -0.25 and equal numbers leave it at 0. A second number of
    // 0 also gives 0, so it must not reach a division.
    for (const Zoom z : {Zoom{3, 2, -0.25f}, Zoom{1, 1, 0}, Zoom{1, 0, 0}}) {
        qvlObjectView view(nullptr, "");
        view.linkedView = std::make_shared<qvlObjectView>(nullptr, "");
        view.setZoomLevel(z.a, z.b);
        EXPECT_FLOAT_EQ(view.objectInteractor->dolly.offset[1], z.dolly) << z.a << " / " << z.b;
        EXPECT_FLOAT_EQ(view.linkedView->objectInteractor->dolly.offset[1], z.dolly) << "the back view follows";
        // The object's phase becomes pending again with a change of the zoom level.
        EXPECT_TRUE(view.phasePending[2]);
    }
}

TEST(ObjectViewValues, resetMaterialKeepsAChosenFinishAndRebuildsBothSides)
{
    qvlObjectView view(nullptr, "");
    view.linkedView = std::make_shared<qvlObjectView>(nullptr, "");
    // Empty names stand for no choice, and the reset fills them with its defaults. A name that is
    // already set is kept, as the second call shows with "Gloss".
    view.finishName = "";
    view.environmentName = "";
    view.resetMaterial();
    EXPECT_EQ(view.finishName, "Foil");
    EXPECT_EQ(view.environmentName, "Office");
    EXPECT_TRUE(view.phasePending[1] && view.phasePending[2] && view.phasePending[3]);
    EXPECT_TRUE(view.linkedView->phasePending[2]);
    view.finishName = "Gloss";
    view.resetMaterial();
    EXPECT_EQ(view.finishName, "Gloss");
}

TEST(ObjectViewValues, channelKeysLeaveOutChannelsWithMasks)
{
    qvlObjectView view(nullptr, "");
    // Channels 4 and 6 have masks of their own and are laid over the label separately, so showing
    // or hiding them must not change the key of the rendered label. Channel 5 has no mask and does
    // change it.
    view.maskChannelIndices = {4, 6};
    EXPECT_EQ(view.visibleChannelsKey({}), -1);
    EXPECT_EQ(view.visibleChannelsKey({0, 1}), view.visibleChannelsKey({0, 1, 4, 6}));
    EXPECT_NE(view.visibleChannelsKey({0, 1}), view.visibleChannelsKey({0, 1, 5}));
    // 33 modulo 32 is 1, so both sets give the same key. An image with more than 32 channels can
    // therefore have two different selections with one key.
    EXPECT_EQ(view.visibleChannelsKey({33}), view.visibleChannelsKey({1})) << "indices count modulo 32";
}

// One level of the given size; nothing to read.
class LevelProvider : public QVLImageProvider {
public:
    LevelProvider(int width, int height, int samples, int bits) : w(width), h(height), n(samples), b(bits) {}
    bool open(const std::string&, int, int) override { return true; }
    std::string getLastError() override { return {}; }
    int getWidth() override { return w; }
    int getHeight() override { return h; }
    int getTileWidth() override { return 256; }
    int getTileHeight() override { return 256; }
    // Reading fails on purpose in all three methods, so a test that passes with this provider has
    // made its decision from the sizes alone.
    bool readTile(int, int, Bitmap&, bool) override { return false; }
    bool readTileAt(int, int, Bitmap&) override { return false; }
    bool readLevel(Bitmap&, int, int) override { return false; }
    int getBitsPerSample() override { return b; }
    int getSamplesPerPixel() override { return n; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return n > 4; }
    bool isCMYK() override { return n == 4; }
    float getResolution() override { return 72; }
    float getMaxSampleValue() override { return 255; }
    int w, h, n, b;
};

TEST(ObjectViewValues, aLevelFitsByItsSizeInSixtyFourBitsAgainstTheBudget)
{
    struct LevelView : qvlObjectView {
        using qvlObjectView::qvlObjectView;
        // Opens the protected member to the test, which can then put in a caching pass of its own
        // without opening an image.
        std::shared_ptr<tilesCaching>& pass() { return caching; }
    } view(nullptr, "");
    // Without a provider the answer is true, so a view that has no image yet is not held back by
    // the memory check.
    EXPECT_TRUE(view.fitImageLevelToMemory()) << "no provider: nothing to fit";
    struct Case {
        int w, h, samples, bits;
        std::uint64_t budget;
        bool fits;
    };
    // 64 * 64 * 4 = 16384 bytes and a quarter more is 20480, which fits that budget exactly and
    // misses one a byte smaller. The two large cases have an unlimited budget, so the fixed limit
    // alone decides. It is compared with the bare size: 484 MB passes although the margin would
    // lift it to 605 MB.
    for (const Case c : {
             Case{64, 64, 4, 8, 20480, true},             // 16384 bytes and a quarter more
             Case{64, 64, 4, 8, 20479, false},            // the margin does not fit
             Case{61, 64, 4, 8, 20480, true},             // rows rounded up to 64 pixels
             Case{20000, 20000, 6, 16, ~0ull, false},     // 4.8 GB: wraps to 505 MB in 32 bits
             Case{11000, 11000, 4, 8, ~0ull, true},       // 484 MB, under the 500 MiB limit
         }) {
        view.pass() = makeTilesCaching(tilesCachingSettings{});
        view.pass()->cacheProvider = std::make_unique<LevelProvider>(c.w, c.h, c.samples, c.bits);
        setLabelExportMemoryBudget(c.budget);
        EXPECT_EQ(view.fitImageLevelToMemory(), c.fits) << c.w << " x " << c.h << " x " << c.samples << " x " << c.bits;
    }
    // The budget is set through a free function and would stay in force for later tests, so it
    // does not keep the last case's value.
    setLabelExportMemoryBudget(0);
}

TEST(ObjectViewValues, labelImagesAreCompleteWithOneFilePerChannelOfTheImagesPyramid)
{
    const fs::path folder = test::freshDir("object-view-complete");
    struct Case {
        int channels;
        std::vector<std::string> files;
        bool complete;
    };
    const std::vector<std::string> five = {"Image.tif", "Image.Cyan.tif", "Image.Magenta.tif", "Image.Yellow.tif",
                                           "Image.Black.tif"};
    std::vector<std::string> seven = five;
    seven.insert(seven.end(), {"Image.s0.tif", "Image.s1.tif"});
    std::vector<std::string> noSecond = five;
    noSecond.push_back("Image.s0.tif");
    // Complete means the composite and one file for each channel: five files for 4 channels, seven
    // for 6. With a channel count of 0 even the five files are not accepted, because nothing says
    // how many there should be.
    for (const Case& c : {Case{4, five, true}, Case{6, seven, true}, Case{6, noSecond, false}, Case{6, {}, false},
                          Case{0, five, false}}) {
        fs::remove_all(folder / "FxLabel");
        fs::create_directories(folder / "FxLabel");
        // One letter is enough as content, since completeness goes by the files' presence and
        // nothing is decoded.
        for (const std::string& file : c.files) writeText(folder / "FxLabel" / file, "x");
        qvlObjectView view(nullptr, "");
        view.labelFolder = (folder / "FxLabel").string();
        EXPECT_FALSE(view.labelImagesComplete(0)) << "no image: nothing is complete";
        // The image's own pyramid tells its channels (the cache folder's
        // name is no image file).
        const auto image = std::make_shared<qvlImg>(nullptr);
        image->provider = std::make_unique<LevelProvider>(64, 64, c.channels, 8);
        view.document = image;
        EXPECT_EQ(view.labelImagesComplete(0), c.complete) << c.channels << " channels, " << c.files.size() << " files";
    }
}

TEST(ObjectViewValues, labelExportWritesOneFileAStepEqualToTheLevelsChannels)
{
    // A 6-channel level 10 pixels wide: the export's images are 12 wide.
    const fs::path folder = test::freshDir("object-view-export");
    fs::create_directories(folder / "FxLabel");
    Bitmap level(10, 8, 6, 8);
    level.colorModel = kColorNColor;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 6; ++c) level.pixel(x, y)[c] = std::uint8_t(x * 20 + y * 3 + c * 7 + 1);
    writeTiff(level, folder / "level.tif");
    struct ExportView : qvlObjectView {
        using qvlObjectView::qvlObjectView;
        std::shared_ptr<tilesCaching>& pass() { return caching; }
    } view(nullptr, "");
    view.labelFolder = (folder / "FxLabel").string();
    view.pass() = makeTilesCaching(tilesCachingSettings{});
    const std::string source = (folder / "level.tif").string();
    view.pass()->cacheProvider = createImageProvider(source);
    ASSERT_TRUE(view.pass()->cacheProvider && view.pass()->cacheProvider->open(source, 1 << 16, 1 << 16));
    view.pass()->step = 1; // the pass's first phase is done
    view.labelExportRunning = true;
    view.labelExportStep = 0;
    view.phasePending = {false, false, false, false};

    const std::vector<std::string> files = {"Image.tif",       "Image.Cyan.tif", "Image.Magenta.tif", "Image.Yellow.tif",
                                            "Image.Black.tif", "Image.s0.tif",   "Image.s1.tif"};
    // After the composite's fixed 10 the values are n * 100 / 6 cut to whole numbers: 16, 33, 50,
    // 66, 83 and 100.
    const std::vector<int> progress = {10, 16, 33, 50, 66, 83, 100};
    // Seven steps for six channels, since the first one writes the four-channel composite. Each
    // step is checked for its own file and for the absence of the next, which shows that the work
    // is really spread over the frames.
    for (std::size_t step = 0; step < files.size(); ++step) {
        ASSERT_TRUE(view.exportLabelStep());
        EXPECT_TRUE(fs::exists(folder / "FxLabel" / files[step])) << "step " << step;
        if (step + 1 < files.size()) {
            EXPECT_FALSE(fs::exists(folder / "FxLabel" / files[step + 1])) << "one file a step";
        }
        EXPECT_EQ(view.pass()->percentDone, progress[step]) << "step " << step;
    }
    EXPECT_TRUE(view.labelExportRunning);
    // The eighth call writes no file. It ends the export and marks the last phase as pending, so
    // that the view loads the files just written.
    ASSERT_TRUE(view.exportLabelStep());
    EXPECT_FALSE(view.labelExportRunning) << "the step after the last channel ends the export";
    EXPECT_TRUE(view.phasePending[3]) << "the label folder is loaded next";

    for (int c = 0; c < 6; ++c) {
        // The list begins with the composite, so channel c is found at c + 1.
        const std::unique_ptr<Bitmap> plane = TIFFInput((folder / "FxLabel" / files[std::size_t(c + 1)]).string()).readImage(0);
        ASSERT_TRUE(plane);
        ASSERT_EQ(plane->width, 12);
        ASSERT_EQ(plane->height, 8);
        ASSERT_EQ(plane->samplesPerPixel, 1);
        // Widths are rounded up to a multiple of four, which turns 10 into 12. Columns 10 and 11
        // are padding and must be 0, while the columns before them match the source channel
        // exactly.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(plane->pixel(x, y)[0], x < 10 ? level.pixel(x, y)[c] : 0) << files[std::size_t(c + 1)] << " " << x << "," << y;
    }
    const std::unique_ptr<Bitmap> four = TIFFInput((folder / "FxLabel/Image.tif").string()).readImage(0);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->samplesPerPixel, 4);
    EXPECT_EQ(std::memcmp(four->pixel(3, 2), level.pixel(3, 2), 4), 0) << "the first four channels";
}

// ---- assets ----------------------------------------------------------------------------

TEST_F(ObjectViewTest, environmentTuneAndFinishes)
{
    auto view = makeView("Faces");
    view->labelFolder = "None";
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(view->loadedEnvironment, "Faces");
    EXPECT_EQ(view->tuneParams, (std::array<float, 4>{0.6f, 2, 0.3f, 2}));
    EXPECT_EQ(view->foilTuneParams, (std::array<float, 4>{0.2f, 2, 0.1f, 2}));
    ASSERT_TRUE(view->specularEnvMap);
    EXPECT_EQ(view->specularEnvMap->width, 16);
    EXPECT_EQ(view->specularEnvMap->height, 32);

    ASSERT_TRUE(view->setEnvironment("White"));
    // Without a tune file both sets get the same defaults, so a foil and an ordinary finish are
    // exposed alike.
    EXPECT_EQ(view->tuneParams, (std::array<float, 4>{-0.1f, 2, -0.1f, 2})) << "no tunefx.txt";
    EXPECT_EQ(view->foilTuneParams, view->tuneParams);

    test::DebugCapture capture;
    // A failed change returns false and leaves the loaded environment in place, so the view can go
    // on drawing with it.
    EXPECT_FALSE(view->setEnvironment("Nowhere"));
    EXPECT_TRUE(capture.has("No environment folder found for Nowhere"));
    EXPECT_FALSE(view->setEnvironment("../Faces")) << "a name, never a path";
    EXPECT_EQ(view->loadedEnvironment, "White");

    // A "default" finish is a finish without a reflection map: its line 2 applies.
    ASSERT_TRUE(view->setSubstrate("Plain"));
    EXPECT_FLOAT_EQ(view->glossTransparency, 0.8f);
    EXPECT_FLOAT_EQ(view->gloss, 0);
    EXPECT_FLOAT_EQ(view->glossDefinition, 0.2f);
    EXPECT_FALSE(view->isFoil);
    ASSERT_TRUE(view->setSubstrate("Foil"));
    EXPECT_TRUE(view->isFoil);
    EXPECT_FALSE(view->setSubstrate("Missing"));
    EXPECT_EQ(view->loadedFinish, "Foil") << "a missing finish changes nothing";
}

TEST_F(ObjectViewTest, generatedDiffuseMapIsFoundAgainAndNotRebuilt)
{
    const fs::path folder = fs::path(base) / "FX/Database/Environments/Generated";
    fs::create_directories(folder);
    writeTiff(faceCross(kFaces), folder / "Cross.tiff");
    writeTiff(flat(16, 32, 3, 255, kColorRGB), folder / "Specular.tif");
    // The extension decides what a map is: ".tiff" is one supplied with the environment, ".tif"
    // one that a build wrote. Both are used when found, and a builder is asked for only where
    // neither exists.
    writeTiff(faceCross(kFaces), folder / "DiffuseCrosses.tif"); // made by an earlier load
    auto view = makeView("Generated");
    int made = 0;
    // The hook is called once for each map to build, so its counter shows how many maps the view
    // found missing.
    view->makeBuilder = [&made] {
        ++made;
        return std::make_unique<SHRMManagerBase>();
    };
    ASSERT_TRUE(view->setEnvironment("Generated"));
    EXPECT_EQ(made, 0) << "DiffuseCrosses.tif is used as it is";
    fs::remove(folder / "Specular.tif");
    test::DebugCapture capture;
    ASSERT_TRUE(view->setEnvironment("Generated"));
    // The specular map cannot be opened afterwards, but the environment still loads and the call
    // returns true. The missing map is reported in the debug output.
    EXPECT_EQ(made, 1) << "only the missing specular map is asked for";
    EXPECT_TRUE(capture.has("Cannot open generated Specular.tif"));
}

TEST_F(ObjectViewTest, programsLoadOnceUnlessForced)
{
    auto view = makeView("Faces");
    view->labelFolder = "None";
    ASSERT_TRUE(settle(*view));
    ASSERT_TRUE(view->loadPrograms(3, false));
    // The address identifies the loaded program: the same pointer after an unforced call means
    // nothing was loaded again, a different one after a forced call means a new object.
    const glh::vertex_program* first = view->vertexPrograms[3].get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(view->fragmentPrograms[3], nullptr) << "combined2 is ARB";
    ASSERT_TRUE(view->loadPrograms(3, false));
    EXPECT_EQ(view->vertexPrograms[3].get(), first);
    ASSERT_TRUE(view->loadPrograms(3, true));
    EXPECT_NE(view->vertexPrograms[3].get(), first) << "forced: loaded again";
    // Slot 7 has no ARB fragment program in the database, so the GLSL one takes its place. A slot
    // has either of the two, and code that uses a program has to ask which one is set.
    ASSERT_TRUE(view->loadPrograms(7, false));
    EXPECT_EQ(view->fragmentPrograms[7], nullptr);
    EXPECT_NE(view->glslPrograms[7], nullptr) << "fx falls back to its GLSL fragment program";
    EXPECT_EQ(view->programIndex, 7);
}

TEST_F(ObjectViewTest, objectsAndTheirPresets)
{
    auto view = makeView("Faces");
    view->labelFolder = "None";
    ASSERT_TRUE(settle(*view));
    ASSERT_TRUE(view->selectPart("Label") == false);
    ASSERT_TRUE(view->linkedView) << "the label has its back";
    EXPECT_TRUE(view->linkedView->isBackPart());
    // Front and back get the same scale, 1 divided by the label's aspect, so that the two sides
    // cover each other.
    EXPECT_FLOAT_EQ(view->objectScale[0], 1.0f / view->labelAspect);
    EXPECT_FLOAT_EQ(view->linkedView->objectScale[0], 1.0f / view->labelAspect);

    ASSERT_TRUE(view->selectPart("Bottle"));
    EXPECT_FALSE(view->linkedView) << "an object has no back label";
    EXPECT_EQ(view->objectName, "Bottle");
    EXPECT_EQ(view->objectInteractor->trackball.rotation,
              (view3d::Rotation{-0.377185f, -0.455954f, -0.628656f, 0.504608f, 0}));
    EXPECT_EQ(view->objectScale, (std::array<float, 3>{0.6f, 0.6f, 0.6f}));
    EXPECT_FLOAT_EQ(view->objectInteractor->pan.offset[1], -1.0f);
    EXPECT_TRUE(view->objectModel && view->objectModel->numTexcoords > 0);
    EXPECT_TRUE(view->setModelBumpMapName("x")) << "an object keeps its own material";

    test::DebugCapture capture;
    // Refused names must leave the name of the current object as it was. The same holds for a name
    // that contains a path, even if it leads to an existing object.
    EXPECT_FALSE(view->selectPart("Teapot"));
    EXPECT_EQ(view->objectName, "Bottle") << "an unknown object changes nothing";
    EXPECT_FALSE(view->selectPart("../Objects/Bottle"));
    EXPECT_FALSE(view->createObject(0.3f)) << "no label to bend";
}

// ---- label folder ------------------------------------------------------------------------

// The profile maps the view asks for, recorded before the CPU renderer builds them.
class RecordingRenderer : public TileRenderer_CPU {
public:
    // The intent is noted before the base class does the work, so it is known even when the maps
    // cannot be built. A load may ask more than once, which is why the test looks at the first
    // request.
    bool loadProfileMaps(const std::string& profilePath, int intent, const std::string& profileID, bool noSpectral,
                         const std::string& second) override
    {
        intents.push_back(intent);
        return TileRenderer_CPU::loadProfileMaps(profilePath, intent, profileID, noSpectral, second);
    }
    std::vector<int> intents;
};

TEST_F(ObjectViewTest, labelFolderMasksDigestsAndPlacement)
{
    writeLabel(3);
    Bitmap mask = flat(32, 24, 1, 255, kColorGrey);
    writeTiff(mask, label / "Image.s0.tif");
    // Masks s0 and s2 belong to channels 4 and 6, counted from the first spot channel. The gap at
    // channel 5 shows that masks are matched by number and not by position in the list.
    writeTiff(mask, label / "Image.s2.tif"); // none for channel 5
    auto view = makeView("Faces");
    view->firstSpotChannel = 4;
    auto renderer = std::make_unique<RecordingRenderer>();
    ASSERT_TRUE(renderer->setDisplay(0) && renderer->setSupportFolder(resources));
    renderer->setFolderIfExists(test::freshDir("object-view-work").string());
    // Taken before the move. Moving the unique pointer does not move the renderer, so the
    // reference stays valid as long as the view keeps it.
    RecordingRenderer& recorder = *renderer;
    view->tileRenderer = std::move(renderer);

    struct Case {
        std::string digestFile; // "" for none
        int intent;
    };
    // Digests that begin with r or R ask for intent 1, which is relative colorimetric in ICC
    // terms. Another digest or none asks for 3, the absolute one.
    for (const Case& c : {Case{"rel0123 more\n", 1}, Case{"R99", 1}, Case{"abc\n", 3}, Case{"", 3}}) {
        if (c.digestFile.empty())
            fs::remove(label / "PrinterProfile.md5");
        else
            writeText(label / "PrinterProfile.md5", c.digestFile);
        recorder.intents.clear();
        ASSERT_TRUE(view->setDecalMap(label.string())) << c.digestFile;
        ASSERT_FALSE(recorder.intents.empty());
        EXPECT_EQ(recorder.intents.front(), c.intent) << c.digestFile;
        // The first word of the digest is what gets stored beside the table. Without a digest file
        // the word is empty and the stored line is a bare line end.
        const std::string word = c.digestFile.substr(0, c.digestFile.find_first_of(" \n"));
        EXPECT_EQ(readText(label / "CMYK_LUT.md5"), word + "\n");
    }
    EXPECT_EQ(view->maskChannelIndices, (std::vector<int>{4, 6}));
    EXPECT_EQ(view->decalMaskMaps.size(), 2u);
    EXPECT_EQ(view->brdfLayerNames, (std::vector<std::string>{"&CL 4713 SILVER"}));
    EXPECT_EQ(view->decalBumpMaps.size(), 1u) << "a flat bump map for the first layer";
    EXPECT_EQ(view->labelTileName, "FxLabel");
    EXPECT_FALSE(view->renderingSuspended);
    EXPECT_EQ(view->texScale, (std::array<float, 2>{1, 1}));

    // A changed digest: the cached table and its digest go before the build.
    const std::string table = view->cachedTablePath(label.string());
    writeText(table, "old table");
    writeText(label / "CMYK_LUT.md5", "old\n");
    writeText(label / "PrinterProfile.md5", "new\n");
    ASSERT_TRUE(view->setDecalMap(label.string()));
    EXPECT_NE(readText(table), "old table");
    EXPECT_EQ(readText(label / "CMYK_LUT.md5"), "new\n");

    // Placement: read from the label folder, written back there only when it changed.
    writeText(label / "texscale.txt", "2 0.5 0.25 nan");
    ASSERT_TRUE(view->setDecalMap(label.string()));
    EXPECT_EQ(view->texScale, (std::array<float, 2>{2, 0.5f}));
    EXPECT_EQ(view->texOffset, (std::array<float, 2>{0.25f, 0})) << "a number that is not finite keeps its default";
    // The file is removed first, so that its absence after the drag proves nothing was written.
    // The placement is still the one read from the folder, and saving it again is skipped.
    fs::remove(label / "texscale.txt");
    view->dragDecal(3, 4);
    EXPECT_FALSE(fs::exists(label / "texscale.txt")) << "nothing changed";
    view->texOffset = {0.125f, 0.5f};
    view->dragDecal(5, 6);
    EXPECT_EQ(readText(label / "texscale.txt"), "2 0.5 0.125 0.5");

    // "None" is a valid choice that clears the masks and the tile name. A folder that does not
    // exist, in contrast, is a failure with a message.
    ASSERT_TRUE(view->setDecalMap("None"));
    EXPECT_TRUE(view->decalMaskMaps.empty());
    EXPECT_EQ(view->labelTileName, "");
    test::DebugCapture capture;
    EXPECT_FALSE(view->setDecalMap((label / "absent").string()));
    EXPECT_TRUE(capture.has("No label folder found for"));
}

TEST_F(ObjectViewTest, channelPropertiesWithUnequalListsKeepTheNames)
{
    struct Case {
        std::string text;
        bool result;
        std::size_t channels;
        std::string firstEffect;
    };
    const std::string names = "CHANNELNAMES=\"Cyan,Magenta,Yellow,Black,Orange\" ";
    // Commas separate the entries, so a comma inside a colour is written as "(comma)". Without
    // that the first entry would count as four and the lists would no longer have equal lengths.
    const std::string five = "CHANNELCOLORS=\"cmyk(100(comma)0(comma)0(comma)0),b,c,d,e\" ";
    // A list of effects may be missing altogether, but when it is there it needs one entry for
    // each name, empty ones included: "Gloss,,,,Foil" has five. On a mismatch the result is false,
    // yet the five names are kept, so the channels can still be listed.
    for (const Case& c : {
             Case{names + five + "CHANNELFXS=\"Gloss,,,,Foil\"", true, 5, "Gloss"},
             Case{names + five, true, 5, ""},
             Case{names + "CHANNELCOLORS=\"a,b,c,d\"", false, 5, ""},
             Case{names + five + "CHANNELFXS=\"Gloss,Foil\"", false, 5, ""},
             Case{names + five + "CHANNELFXS=\"Gloss", false, 5, ""},
             Case{"CHANNELNAMES=\"Cyan", false, 0, ""},
             Case{"", false, 0, ""},
         }) {
        writeText(label.parent_path() / "ImageProperties.xml", "<image " + c.text + "/>");
        auto view = makeView("Faces");
        EXPECT_EQ(view->readImageChannelProperties(), c.result) << c.text;
        // Fatal on purpose, because the checks below index channel 4 and need the list to have
        // that length.
        ASSERT_EQ(view->channels.size(), c.channels) << c.text;
        if (c.channels) {
            EXPECT_EQ(view->channels[4].name, "Orange");
            EXPECT_EQ(view->channels[0].effectName, c.firstEffect) << c.text;
        }
    }
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(ObjectViewTest, backgroundLooksDownMinusZAndTurnsWithTheScene)
{
    test::Framebuffer screen(64, 64);
    ASSERT_TRUE(screen.complete());
    auto view = makeView("Faces");
    view->labelFolder = "None"; // the background alone
    ASSERT_TRUE(settle(*view));
    view->draw(0, 0);
    expectColour(centre(screen), kFaces[5], 2, "-Z ahead");
    struct Turn {
        float radians;
        int face;
    };
    // A turn of +90 degrees about y carries the direction +X to -Z, which is straight ahead of the
    // camera, so the +X colour fills the centre. The opposite turn brings -X there.
    for (const Turn t : {Turn{float(M_PI / 2), 0}, Turn{float(-M_PI / 2), 1}}) {
        view->sceneInteractor->trackball.rotation = view3d::axisAngle(0, 1, 0, t.radians);
        view->draw(0, 0);
        expectColour(centre(screen), kFaces[t.face], 2, "a yaw of " + std::to_string(t.radians));
    }
}

TEST_F(ObjectViewTest, labelUnderAWhiteEnvironmentWithoutGlossIsTheRenderersTile)
{
    writeLabel();
    test::Framebuffer screen(64, 64);
    auto view = makeView("White");
    view->finishName = "Plain"; // gloss 0
    ASSERT_TRUE(settle(*view));
    view->draw(0, 0);
    ASSERT_EQ(view->programIndex, 1);
    TextureObject* tile = view->tileRenderer->getOutputTexture(view->labelTileName);
    ASSERT_NE(tile, nullptr) << "the label was rendered";
    // The texture is read as 16-bit values, and 65535 / 257 = 255 brings them back to bytes. The
    // screen reading above needs no such step.
    const std::vector<std::uint16_t> texels = test::readTexture(tile->target, tile->texture, tile->width, tile->height);
    // The rendered colours of the label's four quadrants (cyan, magenta,
    // yellow, paper), read at their middles.
    std::vector<RGB> quadrants;
    // Odd quarters of width and height are the middles of the quadrants, where filtering at the
    // borders between the inks cannot mix two colours.
    for (const auto& [qx, qy] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}, std::pair{3, 3}}) {
        const std::size_t at = (std::size_t(qy * tile->height / 4) * std::size_t(tile->width) +
                                std::size_t(qx * tile->width / 4)) * 4;
        quadrants.push_back({std::uint8_t(texels[at] / 257), std::uint8_t(texels[at + 1] / 257),
                             std::uint8_t(texels[at + 2] / 257)});
    }
    // Around the screen's centre each quarter of the label shows one of
    // them, unchanged by the light, and all four are seen.
    std::vector<bool> seen(4, false);
    for (const auto& [dx, dy] : {std::pair{-5, -5}, std::pair{5, -5}, std::pair{-5, 5}, std::pair{5, 5}}) {
        const RGB shown = centre(screen, 32 + dx, 32 + dy);
        // A match with any quadrant counts, because texture rows and screen rows may run in
        // opposite directions. What the test requires is that the four places together show all
        // four colours.
        for (std::size_t q = 0; q < 4; ++q)
            if (std::abs(shown.r - quadrants[q].r) <= 3 && std::abs(shown.g - quadrants[q].g) <= 3 &&
                std::abs(shown.b - quadrants[q].b) <= 3)
                seen[q] = true;
    }
    EXPECT_EQ(seen, std::vector<bool>(4, true)) << "every quadrant of the rendered label, within 3/255";
}


// A copy of the test database whose programs are replaced by probes that
// write what they were given to the colour.
std::string probeBase(const std::string& name, const std::vector<std::pair<std::string, std::string>>& programs,
                      const std::string& from)
{
    const fs::path folder = test::freshDir(name);
    fs::create_directories(folder / "FX");
    // The source can itself be a probe database, so a second set of changes can be laid over a
    // first one. The finish map test uses this.
    fs::copy(fs::path(from) / "FX/Database", folder / "FX/Database", fs::copy_options::recursive);
    for (const auto& [file, text] : programs) {
        const fs::path path = folder / "FX/Database/Internal" / file;
        // An empty text removes the file instead of emptying it. Taking away an ARB program makes
        // the view fall back to the GLSL one of that slot, and taking away the profile makes the
        // tile engine fail.
        if (text.empty())
            fs::remove(path);
        else
            writeText(path, text);
    }
    return folder.string();
}

TEST_F(ObjectViewTest, probesReceiveTheBindingsOfTheProcessPass)
{
    writeLabel();
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> programs;
        std::string mode;
        bool foil;
        std::string finish;
        RGB expected;
        int alpha;
    };
    // Paired with an empty text in the cases, this name deletes the ARB program, and the GLSL
    // probe is used in its place.
    const std::string glslOnly = "combined2.fp";
    // Expected colours are the inputs times 255. For the uniforms, mode 2 / 4 gives 128, a map
    // height of one quarter gives 64 and tune x 0.6 gives 153. For the last case, 0.6, 2, 0.3 and
    // 2 give 153, 255, 77 and 255, because values above 1 are cut off by the framebuffer.
    const std::vector<Case> cases = {
        {"uniforms: mode, latLongHeight, tune x, fresnelMultiplier",
         {{glslOnly, ""},
          {"combined2_fragment.glsl", "uniform float mode; uniform float latLongHeight; uniform vec4 tuneParams;\n"
                                      "uniform float fresnelMultiplier;\n"
                                      "void main() { gl_FragColor = vec4(mode / 4.0, latLongHeight, tuneParams.x, "
                                      "fresnelMultiplier); }\n"}},
         "Substrate Only", false, "Plain", {128, 64, 153}, 255},
        {"samplers on their units: mask 1, diffuse 3, fresnel 4, mirror 5",
         {{glslOnly, ""},
          {"combined2_fragment.glsl",
           "uniform sampler2D decalMaskMap; uniform samplerCube diffuseEnv; uniform sampler2D fresnelLUT;\n"
           "uniform samplerCube mirrorReflectionEnv;\n"
           "void main() { gl_FragColor = vec4(texture2D(decalMaskMap, vec2(0.5)).r,\n"
           "  textureCube(diffuseEnv, vec3(0.0, 0.0, 1.0)).g, textureCube(mirrorReflectionEnv, vec3(0.0, 1.0, 0.0)).b,\n"
           "  texture2D(fresnelLUT, vec2(0.5 / 64.0, 0.5)).r); }\n"}},
         "", false, "Plain", {255, 140, 250}, 64},
        {"foil's special-effect colour", {{glslOnly, ""}, {"combined2_fragment.glsl", "uniform vec3 SEcolor;\n"
                                                                                  "void main() { gl_FragColor = vec4(SEcolor, 1.0); }\n"}},
         "", true, "InkJet SILVER", {255, 255, 255}, 255},
        {"InkJet SILVER's special-effect colour", {{glslOnly, ""}, {"combined2_fragment.glsl", "uniform vec3 SEcolor;\n"
                                                                                           "void main() { gl_FragColor = vec4(SEcolor, 1.0); }\n"}},
         "", false, "InkJet SILVER", {219, 232, 252}, 255},
        {"ARB: env 0 gloss, definition, transparency",
         {{"combined2.fp", "!!ARBfp1.0\nMOV result.color, program.env[0];\nEND\n"}}, "", false, "Plain", {0, 51, 204}, 0},
        {"ARB: env 3 the tune set", {{"combined2.fp", "!!ARBfp1.0\nMOV result.color, program.env[3];\nEND\n"}}, "", false,
         "Plain", {153, 255, 77}, 255},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The running number gives each case its own folder, so no case sees the programs of the
        // one before.
        const std::string folder = probeBase("object-view-probe-" + std::to_string(index++), c.programs, base);
        test::Framebuffer screen(64, 64);
        auto view = makeView("Faces", 64, 64, folder);
        view->finishName = "Plain";
        view->renderModeName = c.mode;
        ASSERT_TRUE(settle(*view)) << c.what;
        // Foil flag and finish name are set after the start phases, so no finish of that name has
        // to be loaded. The two InkJet cases differ in the flag alone: with it set, the foil's
        // white wins over the finish's own colour.
        view->isFoil = c.foil;
        view->loadedFinish = c.finish;
        view->draw(0, 0);
        expectColour(centre(screen), c.expected, 1, c.what);
        EXPECT_NEAR(screen.pixel(32, 32)[3], c.alpha, 1) << c.what;
    }
}

// A finish whose 1-D reflection map the builder made: the view loads it as a
// 2-D map and binds it in place of the mirror map (unit 5) and of the
// specular stack (unit 2); without the file the finish has no map.
TEST_F(ObjectViewTest, aFinishLoadsTheReflectionMapBuiltFromItsProfile)
{
    writeLabel();
    const std::string probe = "uniform sampler2D reflectionEnv; uniform sampler2D mirrorReflectionEnv;\n"
                              "uniform float numberOfLatLongsMinusOne;\n"
                              "void main() { gl_FragColor = vec4(texture2D(reflectionEnv, vec2(0.5)).r,\n"
                              "  texture2D(mirrorReflectionEnv, vec2(0.5)).g, 0.0, numberOfLatLongsMinusOne / 4.0); }\n";
    const std::string folder =
        probeBase("object-view-finish-map", {{"combined2.fp", ""}, {"combined2_fragment.glsl", probe}}, base);
    const fs::path root = fs::path(folder) / "FX/Database";
    // A constant light of order 2 for the profile's build.
    {
        // Of the nine coefficients up to order 2 only the first is not zero, which makes a light
        // that is equal from all directions. The enclosing block closes the stream, so the builder
        // reads a complete file.
        std::ofstream light(root / "Environments/Faces/AngularMap.lsh");
        light << "2\n";
        for (int l = 0; l <= 2; ++l)
            for (int m = -l; m <= l; ++m) light << l << ' ' << m << "  " << (l == 0 ? "0.300000 0.300000 0.300000" : "0 0 0") << '\n';
    }
    // A single row of constant grey serves as the profile. Under a constant light the resulting
    // map varies little around its middle, where it is measured.
    Bitmap profile = flat(32, 1, 3, 128, kColorRGB);
    const fs::path map = root / "Cache/Soft_reflectionMap.tif";
    SHRMManagerBase builder(root.string());
    ASSERT_TRUE(builder.build1DBrdfShrm(profile, "Faces", 8, map.string(), true, 0.0f, 1.0f));
    fs::create_directories(root / "Finishes/Soft");
    writeText(root / "Finishes/Soft/params.txt", "Soft 1 1\n0.5 0.7 0.3\n");
    std::unique_ptr<Bitmap> built = TIFFInput(map.string()).readImage(0);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->width, 100);
    ASSERT_EQ(built->height, 100);
    // A lookup at 0.5 falls between texels 49 and 50 in both directions, so the expected level is
    // the mean of those four. Adding 2 before dividing by 4 rounds to the nearest number.
    int level = 0;
    for (int y = 49; y <= 50; ++y)
        for (int x = 49; x <= 50; ++x) level += built->pixel(x, y)[0];
    level = (level + 2) / 4;
    ASSERT_GT(level, 0);
    ASSERT_LT(level, 250) << "told apart from the flat white specular stack";

    test::Framebuffer screen(64, 64);
    auto view = makeView("Faces", 64, 64, folder);
    view->finishName = "Soft";
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(view->loadedFinish, "Soft");
    // The probe puts a different texture unit into red and green, so one pixel shows whether both
    // units hold the finish's map.
    ASSERT_TRUE(view->finishReflectionMap);
    // The size GL holds: the mipmapped upload scales the 100 x 100 file to 128.
    EXPECT_EQ(view->finishReflectionMap->width, 128);
    EXPECT_EQ(view->finishReflectionMap->height, 128);
    EXPECT_FLOAT_EQ(view->glossTransparency, 0.5f);
    EXPECT_FLOAT_EQ(view->gloss, 0.7f);
    EXPECT_FLOAT_EQ(view->glossDefinition, 0.3f);
    view->draw(0, 0);
    const std::vector<std::uint16_t> seen = screen.pixel(32, 32);
    EXPECT_NEAR(seen[0], level, 2) << "unit 2 holds the finish's map";
    EXPECT_NEAR(seen[1], level, 2) << "unit 5 holds the finish's map";
    // The uniform carries the count itself, despite its name: 2 * height / width is 2 for the
    // square map, and 2 / 4 gives 128. The environment's 16 x 32 stack has a count of 4 and gives
    // 255 further down.
    EXPECT_NEAR(seen[3], 128, 1) << "the lat-long count is the finish map's: 2 x 128 / 128";

    // The fragment-program path reads unit 5 as a cube: there it finds the
    // environment, not whatever cube the unit held before.
    const std::string arb = probeBase(
        "object-view-finish-map-arb",
        {{"combined2.fp", "!!ARBfp1.0\nPARAM up = {0.0, 1.0, 0.0, 0.0};\nTEX result.color, up, texture[5], CUBE;\nEND\n"}},
        folder);
    auto fragmentProgramView = makeView("Faces", 64, 64, arb);
    fragmentProgramView->finishName = "Soft";
    ASSERT_TRUE(settle(*fragmentProgramView));
    ASSERT_TRUE(fragmentProgramView->finishReflectionMap);
    ASSERT_TRUE(fragmentProgramView->fragmentPrograms[3]);
    fragmentProgramView->draw(0, 0);
    expectColour(centre(screen), kFaces[2], 1, "the environment's +Y face");
    fragmentProgramView.reset();

    // Without the file the finish is still accepted, and the specular stack of the environment
    // takes the unit back. A file that is there but cannot be read makes the call fail, again
    // leaving no map behind.
    fs::remove(map);
    ASSERT_TRUE(view->setSubstrate("Soft")) << "a missing map is no failure";
    EXPECT_FALSE(view->finishReflectionMap);
    view->draw(0, 0);
    EXPECT_NEAR(screen.pixel(32, 32)[0], 255, 1) << "unit 2 is the specular stack again";
    EXPECT_NEAR(screen.pixel(32, 32)[3], 255, 1) << "its 16 x 32 layout: 4 lat-long maps";

    writeText(map, "not an image");
    test::DebugCapture capture;
    EXPECT_FALSE(view->setSubstrate("Soft"));
    EXPECT_TRUE(capture.has("Problem opening 1-D BRDF env map"));
    EXPECT_FALSE(view->finishReflectionMap);
}

TEST_F(ObjectViewTest, spotInkIsLaidTwiceOverTheLabel)
{
    writeLabel(1);
    // The mask is full everywhere, so the spot colour covers the whole label and the centre pixel
    // needs no particular position.
    writeTiff(flat(32, 24, 1, 255, kColorGrey), label / "Image.s0.tif");
    const std::string folder =
        probeBase("object-view-spot",
                  {{"combined2.fp", "!!ARBfp1.0\nMOV result.color, {0.2, 0.4, 0.6, 1.0};\nEND\n"},
                   {"fx_fragment.glsl", "uniform vec4 spotColor;\nvoid main() { gl_FragColor = spotColor; }\n"}},
                  base);
    test::Framebuffer screen(64, 64);
    auto view = makeView("Faces", 64, 64, folder);
    ASSERT_TRUE(settle(*view));
    ASSERT_EQ(view->maskChannelIndices, (std::vector<int>{4}));
    // The label has no properties file, so the list of channels has to get its five entries here
    // before channel 4 can take a colour.
    view->channels.resize(5);
    view->setChannelColour(4, 1.0f, 0.0f, 0.0f);
    view->spotOpacity = 0.5f;
    view->draw(0, 0);
    // Two draws at alpha a over B: (1 - a)^2 B + (1 - (1 - a)^2) C.
    expectColour(centre(screen), {204, 26, 38}, 2, "0.25 B + 0.75 C");

    // A change of the shown channels that only touches channels with masks
    // leaves the rendered label alone.
    view->setVisibleChannels({0, 1, 2, 3});
    view->draw(0, 0);
    const std::uint32_t mask = view->tileRenderer->channelMask;
    ASSERT_TRUE(view->tileRenderer->hasOutputTile(view->labelTileName));
    // Showing channel 4 again must neither change the renderer's mask nor drop the finished tile,
    // because that channel is drawn from its own mask. Hiding channels 2 and 3 afterwards does
    // change the mask.
    view->setVisibleChannels({0, 1, 2, 3, 4});
    EXPECT_EQ(view->tileRenderer->channelMask, mask);
    EXPECT_TRUE(view->tileRenderer->hasOutputTile(view->labelTileName));
    view->setVisibleChannels({0, 1});
    EXPECT_NE(view->tileRenderer->channelMask, mask) << "a process channel hidden: the label is rendered again";
}

TEST_F(ObjectViewTest, aFailingTileEngineIsTriedAgainNextFrame)
{
    // Removing the profile from the copy makes the engine's start fail. The label folder has its
    // own copy of it and is not affected.
    const std::string folder = probeBase("object-view-no-data", {{"QVL SWOP 2004.icc", ""}}, base);
    auto view = makeView("Faces", 64, 64, folder);
    view->labelFolder = "None";
    test::DebugCapture capture;
    view->draw(0, 0);
    EXPECT_TRUE(view->phasePending[0]);
    EXPECT_FALSE(view->tileRenderer);
    EXPECT_TRUE(capture.has("Critical error: cannot initialize tile engine! Abort."));
    fs::copy_file(fs::path(base) / "FX/Database/Internal/QVL SWOP 2004.icc",
                  fs::path(folder) / "FX/Database/Internal/QVL SWOP 2004.icc");
    // The failed phase stayed pending, so the next frame runs it again. Once the data is back, the
    // view recovers without being made anew.
    view->draw(0, 0);
    EXPECT_FALSE(view->phasePending[0]);
    EXPECT_TRUE(view->tileRenderer);
}

TEST_F(ObjectViewTest, officeLabelIsLitAndTurns)
{
    writeLabel();
    test::Framebuffer screen(256, 192);
    auto view = makeView("Office", 256, 192);
    ASSERT_TRUE(settle(*view));
    view->draw(0, 0);
    // Hands back the pixels whether or not a picture is saved, so the comparison below works
    // without the environment variable.
    const auto save = [&screen](const std::string& name) {
        const std::vector<std::uint16_t> pixels = screen.read();
        std::vector<std::uint8_t> rgb(std::size_t(256 * 192 * 3));
        // Rows from the top, as an image is written; the colour alone.
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[std::size_t(((191 - y) * 256 + x) * 3 + c)] = std::uint8_t(pixels[std::size_t((y * 256 + x) * 4 + c)]);
        // ORVANE_VIEW3D_SHOTS names a folder for a look at them.
        if (const char* folder = std::getenv("ORVANE_VIEW3D_SHOTS")) test::writePng(fs::path(folder) / name, 256, 192, 3, rgb);
        return rgb;
    };
    const std::vector<std::uint8_t> front = save("office-label.png");
    view->objectInteractor->trackball.rotation = view3d::axisAngle(0, 1, 0, 0.6f);
    view->draw(0, 0);
    const std::vector<std::uint8_t> turned = save("office-label-turned.png");
    EXPECT_NE(front, turned) << "the object turns";
}


TEST_F(ObjectViewTest, officeLightingIsBuiltAtTheFirstStartLikeTheDirectIntegration)
{
    const fs::path database = fs::path(base) / "FX/Database", office = database / "Environments/Office";
    // An earlier test may already have built these maps in the shared database. Removing them and
    // the cached coefficients makes this a first start in any order of the tests.
    for (const char* built : {"DiffuseCrosses.tif", "Specular.tif", "AngularMap.lsh"}) fs::remove(office / built);
    fs::remove_all(database / "SHRMs");
    ASSERT_FALSE(fs::exists(office / "DiffuseCrosses.tiff")) << "the database ships no lighting maps";
    auto view = makeView("Office");
    int made = 0;
    view->makeBuilder = [&made] {
        ++made;
        return std::make_unique<SHRMManagerBase>();
    };
    const auto start = std::chrono::steady_clock::now();
    // Called directly, this returns after the maps are built. When the phases run from a drawn
    // frame, the build goes to a thread of its own instead.
    ASSERT_TRUE(view->setEnvironment("Office"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("first start of Office: %.1f s\n", seconds);
    EXPECT_EQ(made, 2) << "the diffuse and the specular map";
    EXPECT_TRUE(fs::exists(office / "AngularMap.lsh"));
    ASSERT_TRUE(fs::exists(office / "Specular.tif"));

    TIFFInput builtInput((office / "DiffuseCrosses.tif").string()), referenceInput((office / "Reference/DiffuseCrosses.tiff").string());
    const std::unique_ptr<Bitmap> built = builtInput.readImage(0), reference = referenceInput.readImage(0);
    ASSERT_TRUE(built && reference);
    ASSERT_EQ(built->width, reference->width);
    ASSERT_EQ(built->height, reference->height);
    // The six face cells of the cross, three channels.
    const int f = built->width / 3, cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    double difference = 0;
    for (const auto& cell : cells)
        for (int y = 0; y < f; ++y)
            for (int x = 0; x < f; ++x)
                for (int c = 0; c < 3; ++c)
                    difference += std::abs(int(built->pixel(cell[0] * f + x, cell[1] * f + y)[c]) -
                                           int(reference->pixel(cell[0] * f + x, cell[1] * f + y)[c]));
    // The sum is divided by the number of compared samples, 6 faces * f * f pixels * 3 channels,
    // so the limit of 2 is in 8-bit steps and does not depend on the size of the map.
    std::printf("built against direct integration: mean difference %.2f codes\n", difference / (6.0 * f * f * 3));
    EXPECT_LE(difference / (6.0 * f * f * 3), 2.0) << "mean difference in codes";
    // The specular maps (100 x 100 a exponent, rows the polar angle from +z,
    // columns the azimuth from +x) against the references' 2:1 maps (y up,
    // longitude from -z), for the exponents up to 90; 100 samples
    // under-resolve the sharper lobes.
    TIFFInput specularInput((office / "Specular.tif").string()), specularReference((office / "Reference/Specular.tif").string());
    const std::unique_ptr<Bitmap> spec = specularInput.readImage(0), specRef = specularReference.readImage(0);
    ASSERT_TRUE(spec && specRef);
    ASSERT_EQ(spec->width, 100);
    // Six maps of 100 rows are stacked, so row i of map k is at k * 100 + i.
    ASSERT_EQ(spec->height, 600);
    const int rw = specRef->width, rh = specRef->height / 6;
    for (const int k : {3, 4, 5}) {
        double sum = 0;
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j) {
                // A direction is made from the built map's angles and looked up in the reference's
                // layout. For i = 0 it is +z: y is 0, which gives the middle row, and atan2(0, 1)
                // is 0, which gives the middle column. Clamping catches the far edge, where the
                // quotient reaches 1 and the index would be one too large.
                const double theta = M_PI * i / 100, phi = 2 * M_PI * j / 100;
                const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = std::cos(theta);
                const int row = std::clamp(int(std::acos(std::clamp(y, -1.0, 1.0)) / M_PI * rh), 0, rh - 1);
                const int column = std::clamp(int((std::atan2(x, z) + M_PI) / (2 * M_PI) * rw), 0, rw - 1);
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(spec->pixel(j, k * 100 + i)[c]) - int(specRef->pixel(column, k * rh + row)[c]));
            }
        std::printf("specular map %d against direct integration: mean difference %.2f codes\n", k, sum / (100.0 * 100 * 3));
        EXPECT_LE(sum / (100.0 * 100 * 3), 6.0) << k;
    }
    if (const char* folder = std::getenv("ORVANE_VIEW3D_SHOTS")) {
        fs::copy_file(office / "DiffuseCrosses.tif", fs::path(folder) / "office-diffuse-built.tif", fs::copy_options::overwrite_existing);
        fs::copy_file(office / "Specular.tif", fs::path(folder) / "office-specular-built.tif", fs::copy_options::overwrite_existing);
    }

    ASSERT_TRUE(view->setEnvironment("Office"));
    // The counter still stands at two, so the second load found the maps on disk.
    EXPECT_EQ(made, 2) << "a second start builds nothing";
}


// The first start of an environment the user imported (a panorama alone in
// the product cache's folder): its lighting is built beside it on a thread of
// its own while the frames go on, the layout's first progress object showing
// how far it is; the object waits, then everything loads.
TEST_F(ObjectViewTest, anImportedEnvironmentsLightingIsBuiltBesideItWhileTheLayoutShowsTheProgress)
{
    const fs::path imported = importOffice("Imported");
    fs::remove_all(fs::path(base) / "FX/Database/SHRMs");
    writeLabel();

    const auto layout = std::make_shared<test::MasterLayout>();
    qvlViewportRect* viewport = layout->layerMaster->getViewportRect();
    // The order is top, left, bottom, right, so this is 256 wide and 192 high like the
    // framebuffer.
    viewport->windowRect = viewport->rect = {0, 0, 192, 256};
    layout->session->tempFolder = base;
    test::Framebuffer screen(256, 192);
    auto view = makeView("Imported", 256, 192, std::string());
    // The view starts without a folder and gets the session's when the layout is attached. The
    // layout has to know its folder before that.
    view->setLayerMaster(layout);
    ASSERT_EQ(view->baseFolder, base) << "the session's folder";
    int made = 0;
    view->makeBuilder = [&made] {
        ++made;
        return std::make_unique<SHRMManagerBase>();
    };

    test::DebugCapture capture;
    view->draw(0, 0);
    // The first draw returns while the build is running. The builders have been made by then, so
    // the count is already two, and the remaining phases stay pending until the maps are there.
    ASSERT_TRUE(view->lightingBuild) << "the first frame starts the build and goes on";
    EXPECT_EQ(made, 2) << "the diffuse and the specular map";
    EXPECT_TRUE(view->phasePending[1] && view->phasePending[2] && view->phasePending[3]) << "the object waits";
    // The ring is one of the toolkit's pictures (target ui-assets): a tree
    // without them shows the number alone, which the count below cannot tell
    // from a progress that was not drawn.
    const auto first = std::dynamic_pointer_cast<progressObject>(layout->progressA);
    ASSERT_TRUE(first && first->progressIcon && first->progressIcon->hasImage())
        << "toolbar/progress.png among the built assets";
    // The overlay pass draws the progress over the frame.
    const std::vector<std::uint16_t> bare = screen.read();
    layout->drawOverlays();
    const std::vector<std::uint16_t> covered = screen.read();
    int changed = 0;
    // Counts the pixels whose red or blue differ between the frame alone and the frame with the
    // overlay. Alpha is not compared, so a change there does not count as something drawn.
    for (std::size_t i = 0; i < bare.size(); i += 4) changed += bare[i] != covered[i] || bare[i + 2] != covered[i + 2];
    EXPECT_GT(changed, 1000) << "the progress ring and its number";
    if (const char* folder = std::getenv("ORVANE_VIEW3D_SHOTS")) {
        std::vector<std::uint8_t> rgb(std::size_t(256 * 192 * 3));
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[std::size_t(((191 - y) * 256 + x) * 3 + c)] = std::uint8_t(covered[std::size_t((y * 256 + x) * 4 + c)]);
        test::writePng(fs::path(folder) / "lighting-progress.png", 256, 192, 3, rgb);
    }
    std::vector<int> shown;
    for (int frame = 0; view->lightingBuild && frame < 6000; ++frame) {
        const auto progress = std::dynamic_pointer_cast<progressObject>(layout->progressA);
        ASSERT_TRUE(progress) << "frame " << frame;
        EXPECT_TRUE(progress->showPercentSign);
        // Notes a value only when it changes, so the size of the list is the number of distinct
        // steps shown. It must be sorted, as progress may not run backwards, and must stop at 99,
        // because the progress object is gone once the build ends.
        if (shown.empty() || shown.back() != progress->value) shown.push_back(progress->value);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        view->draw(0, 0);
    }
    ASSERT_FALSE(view->lightingBuild) << "built within five minutes";
    // The layout lets go of its progress in the same frame in which the view lets go of the build.
    EXPECT_FALSE(layout->progressA) << "the progress goes with the build";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.size(), 5u) << "the build's progress, not a still picture";
    EXPECT_LE(shown.back(), 99);
    EXPECT_TRUE(capture.has("building the lighting maps of Imported"));
    EXPECT_TRUE(capture.has("lighting maps of Imported built in "));
    for (const char* built : {"AngularMap.lsh", "DiffuseCrosses.tif", "Specular.tif"})
        EXPECT_TRUE(fs::exists(imported / built)) << built << " beside the panorama";
    // The maps of an imported environment belong in the folder it was imported to. The session's
    // database must not get an entry of that name.
    EXPECT_FALSE(fs::exists(fs::path(base) / "FX/Database/Environments/Imported")) << "nothing in the database";

    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(view->loadedEnvironment, "Imported");
    ASSERT_TRUE(view->diffuseEnvMap && view->specularEnvMap);
    EXPECT_EQ(view->specularEnvMap->height, 600);
    view->draw(0, 0);
    int lit = 0;
    // Counts single channel values, not pixels. Opaque alpha alone reaches 256 * 192, so exceeding
    // that number needs colour on the screen.
    for (const std::uint16_t value : screen.read()) lit += value > 40;
    EXPECT_GT(lit, 256 * 192) << "the lit label over the office";
    EXPECT_EQ(made, 2) << "a second start builds nothing";
}

// A document closed while its environment's lighting is built: the view's
// release on its drawing thread waited out the whole build (seconds), and
// the maps were written after the view had gone. The build stops with the
// view, and the next view of the environment builds the maps again.
TEST_F(ObjectViewTest, aViewReleasedMidBuildStopsItsLightingAndTheNextViewBuildsIt)
{
    const fs::path imported = importOffice("Closed");
    writeLabel();
    const auto layout = std::make_shared<test::MasterLayout>();
    layout->session->tempFolder = base;

    auto view = makeView("Closed", 64, 64, std::string());
    view->setLayerMaster(layout);
    view->draw(0, 0);
    // The build has to be still running here. If it had finished already, a quick release would
    // prove nothing about stopping it.
    ASSERT_TRUE(view->lightingBuild && !view->lightingBuild->finished()) << "the first frame starts the build";
    const auto released = std::chrono::steady_clock::now();
    view.reset();
    // The release may take 100 ms: three times that for a loaded machine under the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(300));
    EXPECT_FALSE(layout->progressA) << "the progress goes with the view";
    EXPECT_FALSE(fs::exists(imported / "Specular.tif")) << "nothing written once the view has gone";
    (void)waitForTaskThreads(5000);
    for (const std::string& name : runningThreadsOfOurs()) EXPECT_NE(name, "lighting maps");

    view = makeView("Closed", 64, 64, std::string());
    view->setLayerMaster(layout);
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(view->loadedEnvironment, "Closed");
    EXPECT_TRUE(view->diffuseEnvMap && view->specularEnvMap);
    // Six maps of 100 rows. A stack cut short by the stopped build would not have this height.
    EXPECT_EQ(view->specularEnvMap->height, 600) << "the specular stack built again, whole";
}

// A stored name (a saved view, a note) of an environment removed since:
// opening the view tests it and starts the office instead.
TEST_F(ObjectViewTest, aStoredEnvironmentThatIsGoneGivesWayToTheOffice)
{
    const std::string session = test::freshDir("object-view-session").string();
    // The session's office comes with finished maps, so falling back to it needs no build and the
    // test stays quick.
    writeEnvironment(fs::path(session) / "FX/Database/Environments/Office", faceCross(kFaces), faceCross(kDiffuseFaces), "");
    const auto layout = std::make_shared<test::MasterLayout>();
    layout->session->tempFolder = session;
    test::Framebuffer screen(64, 64);
    auto view = makeView("Gone", 64, 64, std::string());
    view->setLayerMaster(layout);
    test::DebugCapture capture;
    ASSERT_TRUE(view->initializePhase(1));
    EXPECT_EQ(view->environmentName, "Office");
    EXPECT_EQ(view->loadedEnvironment, "Office");
    EXPECT_TRUE(capture.has("No environment Gone: Office instead"));
    // The message would come from an attempt to load the missing name. Its absence shows that the
    // name was tested before any load.
    EXPECT_FALSE(capture.has("No environment folder found"));
    EXPECT_FALSE(view->lightingBuild) << "the office's maps are there";

    // The user's own environment is no stored name gone.
    const fs::path mine = fs::path(getProductCacheFolder()) / "FX/Environments/Mine";
    writeEnvironment(mine, faceCross(kFaces), faceCross(kDiffuseFaces), "");
    // This environment exists only in the product cache folder, not in the session's database, so
    // the test for a missing name has to look in both places.
    view->setEnvironmentName("Mine");
    ASSERT_TRUE(view->initializePhase(1));
    EXPECT_EQ(view->loadedEnvironment, "Mine");
    // The cache folder outlasts this test, and the environment would be found by others if it
    // stayed.
    fs::remove_all(mine);
}

// The diffuse light of a cube cross (faces as GL selects them, -Z turned in
// the cross) at a direction, bilinear within the face, in 0..1.
std::array<double, 3> crossLight(const Bitmap& cross, double x, double y, double z)
{
    const int f = cross.width / 3;
    const double ax = std::abs(x), ay = std::abs(y), az = std::abs(z);
    int column = 1, row = 1;
    double sc = 0, tc = 0, ma = 0;
    bool turned = false;
    // The axis with the largest absolute value picks the face, and the other two, divided by it,
    // are the position on that face from -1 to 1. On a tie x comes before y and y before z. The
    // direction must not be zero, or the division has no meaning.
    if (ax >= ay && ax >= az) {
        column = x > 0 ? 2 : 0, sc = x > 0 ? -z : z, tc = -y, ma = ax;
    } else if (ay >= az) {
        row = y > 0 ? 0 : 2, sc = x, tc = y > 0 ? z : -z, ma = ay;
    } else {
        row = z > 0 ? 1 : 3, sc = z > 0 ? x : -x, tc = -y, ma = az, turned = z < 0;
    }
    // Moves the position to texel centres: with 16 texels, 0 becomes 0.5 * 16 - 0.5 = 7.5, halfway
    // between texels 7 and 8. Clamping keeps the four texels inside the face, so nothing is
    // blended in from a neighbouring face at the edge.
    const double s = std::clamp((sc / ma + 1) / 2 * f - 0.5, 0.0, f - 1.0), t = std::clamp((tc / ma + 1) / 2 * f - 0.5, 0.0, f - 1.0);
    const int s0 = int(s), t0 = int(t), s1 = std::min(s0 + 1, f - 1), t1 = std::min(t0 + 1, f - 1);
    const auto at = [&](int i, int j, int c) {
        // -Z is stored turned by half a turn, so both coordinates are mirrored before the cell's
        // offset is added.
        if (turned) i = f - 1 - i, j = f - 1 - j;
        return double(cross.pixel(column * f + i, row * f + j)[c]) / 255.0;
    };
    std::array<double, 3> light{};
    for (int c = 0; c < 3; ++c) {
        const double a = s - s0, b = t - t0;
        light[std::size_t(c)] = (1 - b) * ((1 - a) * at(s0, t0, c) + a * at(s1, t0, c)) + b * ((1 - a) * at(s0, t1, c) + a * at(s1, t1, c));
    }
    return light;
}

TEST_F(ObjectViewTest, theDiffuseLightAtTheLabelCentreIsTheBuiltMapAtItsNormal)
{
    // A blank label: no ink edge at the centre.
    writeTiff(flat(32, 24, 4, 0, kColorCMYK), label / "Image.tif");
    // Draws one frame with the given database and returns the centre pixel together with the
    // exposure that applied. The check of the phases is an EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    const auto centreOf = [this](const std::string& folder, bool glossOff) {
        test::Framebuffer screen(256, 192);
        auto view = makeView("Office", 256, 192, folder);
        EXPECT_TRUE(settle(*view));
        // Set after the start phases, which would otherwise load the finish's own gloss over it.
        if (glossOff) view->gloss = 0;
        view->draw(0, 0);
        const RGB seen = centre(screen, 128, 96);
        // A foil draws with the foil's exposure.
        return std::make_pair(seen, view->isFoil ? view->foilTuneParams[1] : view->tuneParams[1]);
    };
    // The first start builds the maps; the probes below copy them.
    const auto [lit, exposure] = centreOf(base, true);
    const fs::path cross = fs::path(base) / "FX/Database/Environments/Office/DiffuseCrosses.tif";
    ASSERT_TRUE(fs::exists(cross));
    // Three probes split the shading into its inputs at the same pixel: the normal, the label's
    // colour and the light read from the cube map. The normal is scaled to 0..1 to fit a colour.
    const std::string normals = probeBase("object-view-normal",
                                          {{"combined2.fp", "!!ARBfp1.0\nTEMP n, t;\nDP3 t.x, fragment.texcoord[1], fragment.texcoord[1];\n"
                                                            "RSQ t.x, t.x;\nMUL n.xyz, fragment.texcoord[1], t.x;\n"
                                                            "MAD result.color.xyz, n, 0.5, 0.5;\nMOV result.color.w, 1;\nEND\n"}},
                                          base);
    const std::string labels = probeBase("object-view-decal",
                                         {{"combined2.fp", "!!ARBfp1.0\nTEMP label;\nTEX label, fragment.texcoord[3], texture[6], RECT;\n"
                                                           "MOV result.color.xyz, label;\nMOV result.color.w, 1;\nEND\n"}},
                                         base);
    const std::string lights = probeBase("object-view-light",
                                         {{"combined2.fp", "!!ARBfp1.0\nTEMP d;\nTEX d, fragment.texcoord[1], texture[3], CUBE;\n"
                                                           "MOV result.color.xyz, d;\nMOV result.color.w, 1;\nEND\n"}},
                                         base);
    const RGB drawnLight = centreOf(lights, true).first;
    const RGB n8 = centreOf(normals, true).first, decal = centreOf(labels, true).first;
    // Undoes the probe's scaling: 255 becomes 1 and 0 becomes -1. The steps of a byte are why the
    // length below is allowed to miss 1 by 0.03.
    const double nx = n8.r / 127.5 - 1, ny = n8.g / 127.5 - 1, nz = n8.b / 127.5 - 1;
    ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.03) << "the label is at the centre";
    TIFFInput input(cross.string());
    const std::unique_ptr<Bitmap> map = input.readImage(0);
    ASSERT_TRUE(map && map->bitsPerSample == 8 && map->samplesPerPixel >= 3);
    const std::array<double, 3> light = crossLight(*map, nx, ny, nz);
    const std::uint8_t seen[3] = {lit.r, lit.g, lit.b}, base8[3] = {decal.r, decal.g, decal.b};
    std::printf("normal (%.3f %.3f %.3f), exposure %.3f\n", nx, ny, nz, exposure);
    const std::uint8_t light8[3] = {drawnLight.r, drawnLight.g, drawnLight.b};
    for (int c = 0; c < 3; ++c) {
        // Compares the light GL reads with the CPU's reading of the same file, so that a wrong
        // face or orientation is told apart from an error in the shading formula checked next.
        EXPECT_NEAR(light8[c], light[std::size_t(c)] * 255.0, 2.0) << "the map GL samples, channel " << c;
        // Label times light times half the exposure, cut off at 1. An exposure of 2 makes the last
        // factor 1, so a label of 200 under a light of 0.5 would be drawn as 100.
        const double expected = std::min(1.0, base8[c] / 255.0 * light[std::size_t(c)] * exposure * 0.5) * 255.0;
        std::printf("channel %d: drawn %d, CPU %.2f (label %d, light %.4f)\n", c, seen[c], expected, base8[c], light[std::size_t(c)]);
        EXPECT_NEAR(seen[c], expected, 2.0) << "channel " << c;
    }
}

} // namespace
} // namespace orvane
