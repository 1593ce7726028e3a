// An environment's lighting build on its own thread: a release while it runs
// stops it at once and leaves no map that reads as built, its thread ends
// through its owner, and the next start builds again; a build that runs to
// its end writes what it always wrote.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ShTestSupport.h"
#include "foundation/Digest.h"
#include "foundation/ThreadCensus.h"
#include "foundation/ThreadedTask.h"
#include "support/ReadsAtExit.h"
#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "view3d/LightingBuild.h"
#include "view3d/SHLighting.h"
#include "view3d/SHRMManager.h"
#include "view3d/ShrmFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// A release may take 100 ms; three times that leaves room for a loaded
// machine under the sanitizers.
constexpr auto kReleaseBound = 300ms;
// The owner's end: the process's list of task threads, as the client's end waits.
constexpr int kThreadEndMilliseconds = 5000;

const char* const kSpecularExponents[] = {"3000", "1000", "270", "90", "30", "10"};

bool lightingThreadRuns()
{
    for (const std::string& name : runningThreadsOfOurs())
        if (name == "lighting maps") return true;
    return false;
}

std::unique_ptr<Bitmap> readTiff(const fs::path& path)
{
    TIFFInput in(path.string());
    return in.readImage(0);
}

/// A builder root with the zonal table and one environment, "Sky": a
/// lat-long panorama of a gradient sky, a darker ground and a sun.
class LightingBuildTest : public test::ZonalTableRoot {
protected:
    static void SetUpTestSuite()
    {
        zonal = new fs::path(makeRoot("lighting-build-zonal") / "Cache/dphongmat.out");
    }
    static void TearDownTestSuite()
    {
        delete zonal;
        zonal = nullptr;
    }

    void SetUp() override { freshEnvironment(); }

    void freshEnvironment()
    {
        root = test::freshDir("lighting-build");
        fs::create_directories(root / "Cache");
        fs::copy_file(*zonal, root / "Cache/dphongmat.out");
        folder = root / "Environments/Sky";
        test::writeEnvironment(folder, 256, 128, [](int r, int c) {
            const double sun = std::exp(-((r - 30.0) * (r - 30.0) + (c - 80.0) * (c - 80.0)) / 40.0);
            return std::min(1.0, (r < 64 ? 0.5 + 0.3 * r / 64.0 : 0.2) + sun);
        });
    }

    std::shared_ptr<LightingBuild> start(LightingBuild::BuilderMaker maker = {})
    {
        if (!maker) maker = [this] { return std::make_unique<SHRMManagerBase>(root.string()); };
        return LightingBuild::start(folder.string(), "Sky", maker, {});
    }

    /// Waits (up to five minutes) until `done` holds; false when it never does.
    static bool waitFor(const std::function<bool()>& done)
    {
        for (const auto until = Clock::now() + 300s; Clock::now() < until; std::this_thread::sleep_for(1ms))
            if (done()) return true;
        return done();
    }

    /// Every file and folder under the root with its MD5 (folders ""), the
    /// inputs left out.
    std::map<std::string, std::string> written() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = fs::relative(entry.path(), root).string();
            if (name == "Cache" || name == "Cache/dphongmat.out" || name == "Environments" ||
                name == "Environments/Sky" || name == "Environments/Sky/Environment.tiff")
                continue;
            files[name] = entry.is_directory() ? std::string() : md5Hex(test::readFile(entry.path()));
        }
        return files;
    }

    /// What a stopped build leaves: only whole files under their own names,
    /// and no file under a hidden name.
    void expectOnlyWholeFiles() const
    {
        for (const auto& [name, digest] : written()) {
            SCOPED_TRACE(name);
            const fs::path path = root / name;
            const std::string file = path.filename().string();
            EXPECT_NE(file.front(), '.') << "a part left behind";
            EXPECT_NE(path.extension(), ".progress") << "a TIFF left half written";
            if (file == "AngularMap.lsh") {
                SHLighting light(root.string());
                EXPECT_TRUE(light.readLightFile(path.string()));
            } else if (name == "Cache/dmat.out") {
                SHLighting tables(root.string());
                EXPECT_TRUE(tables.loadRotationMatrices());
            } else if (file.rfind("Phong", 0) == 0) {
                // A map's folder is there with every file or not at all.
                const bool cube = file == "Phong1_Sky";
                for (const char* face : {"_nx", "_px", "_ny", "_py", "_nz", "_pz"}) {
                    ShrmFace loaded;
                    EXPECT_TRUE(loadShrmFile(
                        loaded, (path / (cube ? std::string("map") + face + ".shrm" : "map.shrm")).string(),
                        0));
                    if (!cube) break;
                }
            } else if (path.extension() == ".tif") {
                const std::unique_ptr<Bitmap> image = readTiff(path);
                ASSERT_TRUE(image);
                EXPECT_EQ(image->width, file == "Specular.tif" ? 100 : 384);
            }
        }
    }

    static inline fs::path* zonal = nullptr;
    fs::path root, folder;
};

// Where a release lands, by the build's percentage. Eight stages here (the
// light file, the diffuse cross, six specular maps): the cross's rows end at
// 25 %, then it is written, and the next stage's steps go beyond.
struct ReleasePoint {
    const char* why;
    int percent;
};
const ReleasePoint kReleasePoints[] = {
    {"at once: in the light projection or the rotation table", 0},
    {"in the diffuse cross's map, the light file written", 12},
    {"in the specular stack, the diffuse cross written", 40},
};

// The release of the last view used to join the build's thread, waiting out
// the whole build (seconds) on the drawing thread, and the maps were written
// after the view had gone.
TEST_F(LightingBuildTest, aReleaseMidBuildStopsItAndTheNextStartBuildsAgain)
{
    for (const ReleasePoint& point : kReleasePoints) {
        SCOPED_TRACE(point.why);
        if (&point != kReleasePoints) freshEnvironment();
        std::shared_ptr<LightingBuild> build = start();
        ASSERT_TRUE(build);
        ASSERT_TRUE(waitFor([&] { return build->percent() >= point.percent || build->finished(); }));
        ASSERT_FALSE(build->finished()) << "the release lands mid-build";
        const int percent = build->percent();
        const auto released = Clock::now();
        build.reset();
        EXPECT_LT(Clock::now() - released, kReleaseBound);

        SCOPED_TRACE(std::to_string(percent) + " % at the release");
        EXPECT_FALSE(fs::exists(folder / "Specular.tif")) << "no map written after the release";
        if (percent != 25) {
            EXPECT_EQ(fs::exists(folder / "DiffuseCrosses.tif"), percent > 25)
                << "a map written whole stays, no other";
        }
        expectOnlyWholeFiles();
        (void)waitForTaskThreads(kThreadEndMilliseconds);
        EXPECT_FALSE(lightingThreadRuns());

        build = start();
        ASSERT_TRUE(build) << "the maps are missing still";
        ASSERT_TRUE(waitFor([&] { return build->finished(); }));
        build.reset();
        for (const char* map : {"DiffuseCrosses.tif", "Specular.tif"})
            EXPECT_TRUE(readTiff(folder / map)) << map;
        expectOnlyWholeFiles();
        EXPECT_FALSE(start()) << "nothing left to build";
    }
}

/// Ignores the stop for a while, as a step too long to give up in would:
/// the release must not wait for it.
class DeafBuilder : public SHRMManagerBase {
public:
    explicit DeafBuilder(std::atomic<int>& running, std::atomic<int>& most) : myRunning(running), myMost(most)
    {
    }
    bool buildPhongShrm(const std::vector<int>&, const std::string&, int, const std::string&, bool,
                        float) override
    {
        const int now = ++myRunning;
        for (int seen = myMost.load(); now > seen && !myMost.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(400ms);
        --myRunning;
        return false;
    }

private:
    std::atomic<int>& myRunning;
    std::atomic<int>& myMost;
};

TEST_F(LightingBuildTest, aBuildSlowToStopIsLeftToTheProcesssListAndTheNextOneWaitsForIt)
{
    std::atomic<int> running{0}, most{0};
    const LightingBuild::BuilderMaker deaf = [&] { return std::make_unique<DeafBuilder>(running, most); };
    std::shared_ptr<LightingBuild> build = start(deaf);
    ASSERT_TRUE(build);
    ASSERT_TRUE(waitFor([&] { return running.load() == 1; }));
    const auto released = Clock::now();
    build.reset();
    EXPECT_LT(Clock::now() - released, kReleaseBound) << "the release does not wait out a slow step";
    EXPECT_EQ(running.load(), 1) << "the step still runs, on a thread of the census";
    EXPECT_TRUE(lightingThreadRuns());

    // A start of the folder meanwhile begins once the stopped one has ended:
    // both would write the same files.
    build = start(deaf);
    ASSERT_TRUE(build);
    ASSERT_TRUE(waitFor([&] { return build->finished(); }));
    EXPECT_EQ(most.load(), 1) << "one build of the folder at a time";
    build.reset();
    (void)waitForTaskThreads(kThreadEndMilliseconds);
    EXPECT_FALSE(lightingThreadRuns()) << "every thread joined by its owner";
}

// The files a finished build of "Sky" writes, as the build has always
// written them (each file's MD5; folders have none).
const std::map<std::string, std::string> kBuiltFiles = {
    {"Cache/dmat.out", "edc0d40729ee47fc661725ad1f52107c"},
    {"Environments/Sky/AngularMap.lsh", "2a3af0791a071c8b74581901f61422d5"},
    {"Environments/Sky/DiffuseCrosses.tif", "8e5c16e55f4f2c7c07e5f5bc0f1a2cdf"},
    {"Environments/Sky/Specular.tif", "9cd7beff16a0fbd47afc1dbedc8696a4"},
    {"SHRMs", ""},
    {"SHRMs/Phong1000_Sky", ""},
    {"SHRMs/Phong1000_Sky/map.shrm", "ccc13842292124db9a8429b0397831cf"},
    {"SHRMs/Phong10_Sky", ""},
    {"SHRMs/Phong10_Sky/map.shrm", "6325c9991dcab7903d1df572904c7c37"},
    {"SHRMs/Phong1_Sky", ""},
    {"SHRMs/Phong1_Sky/map_nx.shrm", "0bbb0b818caeba6b163cdc099c4ea341"},
    {"SHRMs/Phong1_Sky/map_ny.shrm", "e275400c2d57391731ceb78446472da2"},
    {"SHRMs/Phong1_Sky/map_nz.shrm", "0876064f0fe2ef8035e7bd865e0ac664"},
    {"SHRMs/Phong1_Sky/map_px.shrm", "5f8bcc9f0d11b873d049f3dd76a4f2b9"},
    {"SHRMs/Phong1_Sky/map_py.shrm", "0d0def2ab7c371b76da4cfae75e2b098"},
    {"SHRMs/Phong1_Sky/map_pz.shrm", "6168259f18041524baa9ca56929421b7"},
    {"SHRMs/Phong270_Sky", ""},
    {"SHRMs/Phong270_Sky/map.shrm", "d3851563075a8e420a2edd6d7a36fdbc"},
    {"SHRMs/Phong3000_Sky", ""},
    {"SHRMs/Phong3000_Sky/map.shrm", "0bf88abff1e7b5d0d2194c0e843a2388"},
    {"SHRMs/Phong30_Sky", ""},
    {"SHRMs/Phong30_Sky/map.shrm", "ac1f7b71e60b549d2775d1d60d376df1"},
    {"SHRMs/Phong90_Sky", ""},
    {"SHRMs/Phong90_Sky/map.shrm", "e6c5e1a0a63219f63c9a9d0449b66faa"},
};

// A second view of the folder shares the first one's build, which stops only
// with the last view; run to its end, it writes the same files as ever, and
// the leftovers of a killed build are neither taken for maps nor kept.
TEST_F(LightingBuildTest, aSharedBuildRunsToItsEndWithItsLastViewAndWritesWhatItAlwaysWrote)
{
    fs::create_directories(root / "SHRMs/.Phong1_Sky.part");
    test::writeFile(root / "SHRMs/.Phong1_Sky.part/map_px.shrm", "half a face");
    test::writeFile(folder / ".AngularMap.lsh.part", "100\n0 0  1.0");
    test::writeFile(root / "Cache/.dmat.out.part", "0   0 ");
    test::writeFile(folder / "Specular.tif.progress", "II*");

    std::shared_ptr<LightingBuild> first = start();
    ASSERT_TRUE(first) << "the leftovers are no maps";
    std::shared_ptr<LightingBuild> second = start();
    EXPECT_EQ(second, first) << "one build of the folder, shared";
    ASSERT_TRUE(waitFor([&] { return first->percent() >= 12; }));
    first.reset();
    ASSERT_TRUE(waitFor([&] { return second->finished(); }));
    EXPECT_EQ(second->percent(), 100);
    second.reset();
    (void)waitForTaskThreads(kThreadEndMilliseconds);

    const std::map<std::string, std::string> files = written();
    EXPECT_EQ(files, kBuiltFiles);
    for (const char* exponent : kSpecularExponents)
        EXPECT_TRUE(files.count(std::string("SHRMs/Phong") + exponent + "_Sky/map.shrm")) << exponent;
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

/// A step that outlasts the process: its build runs on while the process exits.
class EndlessBuilder : public SHRMManagerBase {
public:
    using SHRMManagerBase::SHRMManagerBase;
    bool buildPhongShrm(const std::vector<int>&, const std::string&, int, const std::string&, bool, float) override
    {
        std::this_thread::sleep_for(60s);
        return false;
    }
};

// A view's start on a thread left to the process's exit (the viewer thread)
// finds the folder's build still running: the list of builds outlives the
// exit. It was a function-local static, destroyed there under the start.
TEST(LightingBuildDeathTest, aStartDuringTheExitFindsTheRunningBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no build listed yet
    const fs::path root = test::freshDir("lighting-build-at-exit");
    const std::string folder = (root / "Environments/Sky").string();
    fs::create_directories(folder);
    const LightingBuild::BuilderMaker endless = [root] { return std::make_unique<EndlessBuilder>(root.string()); };
    // Never destroyed: the reader compares with it to the end.
    static auto* running = new std::shared_ptr<LightingBuild>;
    const auto setUp = [&] { *running = LightingBuild::start(folder, "Sky", endless, {}); };
    const auto read = [&] { return *running && LightingBuild::start(folder, "Sky", endless, {}) == *running; };
    EXPECT_EXIT(test::readWhileExiting(setUp, read), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane
