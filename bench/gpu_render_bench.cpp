// The GPU tile renderer on Mesa llvmpipe (standing in for a graphics card,
// so no goal ratio): the photograph's CMYK tile and its CMYK + two spot
// tile through TileRenderer_GPU::renderTile with read-back, beside
// TileRenderer_CPU::renderTile on the same maps; a 1920 x 1080 frame of 40
// tiles drawn on screen with the cmyk, spotcolor and cache effects; and the
// framebuffer set-up each offscreen render makes and deletes. The GPU and
// CPU tiles must agree first (2/255, 3/255 with spots). At the end: ms a
// tile, GPU / CPU, ms a frame, and the set-up's share of a render.
//
// Run under X (xvfb-run -a build/rel/bench/gpu_render_bench).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "platform/GLContext.h"
#include "tiles/TileRenderer_CPU.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer_GPU.h"

#include "TileBenchTiles.h"

namespace {

using namespace orvane;
using bench::kSide;
using bench::render;

// The 40 tiles form 8 columns and 5 rows. At 256 pixels each they span 2048 x 1280, so the last
// column and row run over the frame's edges and are clipped.
constexpr int kFrameWidth = 1920, kFrameHeight = 1080, kFrameTiles = 40;

// The key under which the fixture stores a frame tile and the draws find it again: 7 gives
// "(7,0)_0". Storing and drawing must both go through this function.
std::string tileName(int i)
{
    // Built plainly: GCC 12's optimiser misreads a chain of string additions (-Wrestrict).
    char name[32];
    std::snprintf(name, sizeof name, "(%d,0)_0", i);
    return name;
}

// A frame-sized framebuffer object, bound while alive.
struct Frame {
    GLuint framebuffer = 0, colour = 0;
    // Needs a current GL context. The viewport matches the renderbuffer, and both matrices are
    // reset so that no earlier transform shifts the tiles.
    Frame()
    {
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kFrameWidth, kFrameHeight);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
        glViewport(0, 0, kFrameWidth, kFrameHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Unbinds first, so that drawing no longer targets the object about to be deleted.
    ~Frame()
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &framebuffer);
        glDeleteRenderbuffersEXT(1, &colour);
    }
};

// Everything the benchmarks share: the tiles and spot file from the base, one GL context, and a
// renderer for each effect and processor. The context is declared before the renderers, so it is
// destroyed after them.
struct Fixture : bench::BenchTiles {
    std::unique_ptr<platform::OffscreenGLContext> context;
    std::unique_ptr<TileRenderer_GPU> gpuProcess, gpuSpots, gpuCache;
    std::unique_ptr<TileRenderer_CPU> cpuProcess, cpuSpots;

    Fixture()
    {
        setDebugOutput([](std::string_view) {});
        logLevel = -2;
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        // GL calls work only with a current context, so this comes ahead of the GPU renderers, and
        // the program ends here if there is none.
        context = platform::OffscreenGLContext::create();
        if (!context || !context->makeCurrent()) {
            std::fprintf(stderr, "no GL context: run under X (xvfb-run -a)\n");
            std::exit(1);
        }
        const std::string ovs = std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc";
        gpuProcess = std::make_unique<TileRenderer_GPU>(true);
        gpuSpots = std::make_unique<TileRenderer_GPU>(true);
        gpuCache = std::make_unique<TileRenderer_GPU>(true);
        cpuProcess = std::make_unique<TileRenderer_CPU>();
        cpuSpots = std::make_unique<TileRenderer_CPU>();
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (TileRenderer* r : {static_cast<TileRenderer*>(gpuProcess.get()), static_cast<TileRenderer*>(gpuSpots.get()),
                                static_cast<TileRenderer*>(gpuCache.get()), static_cast<TileRenderer*>(cpuProcess.get()),
                                static_cast<TileRenderer*>(cpuSpots.get())}) {
            r->setDisplay(0);
            r->setSupportFolder(ORVANE_VIEWER_RESOURCES);
            r->setInputCacheLimits(100, ~std::uint64_t(0));
            r->setOutputCacheLimits(100, ~std::uint64_t(0));
        }
        // The GPU and CPU renderers of a pair get the same profile and settings; otherwise
        // checkAgreement would be comparing different conversions.
        for (TileRenderer* r : {static_cast<TileRenderer*>(gpuProcess.get()), static_cast<TileRenderer*>(cpuProcess.get()),
                                static_cast<TileRenderer*>(gpuCache.get())})
            if (!r->loadProfileMaps(ORVANE_FOGRA39_PROFILE, 1, "fogra39", true, {})) std::exit(1);
        for (TileRenderer* r : {static_cast<TileRenderer*>(gpuSpots.get()), static_cast<TileRenderer*>(cpuSpots.get())}) {
            if (!r->loadProfileMaps(ovs, 1, "ovs", false, {})) std::exit(1);
            r->setupSpotColors(spotFile, {"Orange", "Violet"}, false);
        }
        // The CPU renderers take the GPU's identity curves too.
        Bitmap identity(256, 1, 4, 8);
        // Entry i holds i in all four channels, so entry 200 is 200, 200, 200, 200 and ink values
        // pass through unchanged.
        for (int i = 0; i < 256; ++i) std::memset(identity.pixel(i, 0), i, 4);
        cpuProcess->setCMYK2CMYKLUT(identity);
        cpuSpots->setCMYK2CMYKLUT(identity);
        cpuProcess->setBitmapForTileWithID(cmyk, "photo");
        cpuSpots->setBitmapForTileWithID(spots, "spots");
        // The same picture goes in under 40 names, so a frame draws 40 separately stored tiles,
        // not one tile 40 times.
        for (int i = 0; i < kFrameTiles; ++i) {
            gpuProcess->setBitmapForTileWithID(cmyk, tileName(i));
            gpuSpots->setBitmapForTileWithID(spots, tileName(i));
        }
        gpuProcess->setBitmapForTileWithID(cmyk, "photo");
        gpuSpots->setBitmapForTileWithID(spots, "spots");
        // The cache effect draws rendered tiles: the CPU's colours of the photograph.
        Bitmap rendered(kSide, kSide, 4, 8);
        Bitmap* address = &rendered;
        // Depends on the curves, profile and "photo" tile given to cpuProcess above. The result is
        // then handed to gpuCache under each frame tile name.
        cpuProcess->renderTile("photo", &address, false);
        for (int i = 0; i < kFrameTiles; ++i) gpuCache->setBitmapToDisplay(rendered, tileName(i));
        gpuProcess->advanceBitSpice(true);
    }
};

// Built on the first call and shared from then on. main calls it before running the benchmarks, so
// the set-up falls outside their timings.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Renders the same tile on both processors and compares them byte by byte. Both pairs are measured
// and printed before a failure ends the program, so one run shows how far each is off. A largest
// difference of 3 passes for the spots tile but fails for plain CMYK.
void checkAgreement()
{
    Fixture& f = fixture();
    struct Pair {
        const char* what;
        TileRenderer& gpu;
        TileRenderer& cpu;
        const char* tile;
        int tolerance;
    } pairs[] = {{"CMYK", *f.gpuProcess, *f.cpuProcess, "photo", 2}, {"CMYK + two spots", *f.gpuSpots, *f.cpuSpots, "spots", 3}};
    bool ok = true;
    for (const Pair& p : pairs) {
        Bitmap a(kSide, kSide, 4, 8), b(kSide, kSide, 4, 8);
        if (!render(p.gpu, p.tile, a) || !render(p.cpu, p.tile, b)) std::exit(1);
        int largest = 0;
        // Every fourth byte is alpha and is left out of the comparison.
        for (std::uint64_t i = 0; i < a.byteCount; ++i)
            if (i % 4 != 3) largest = std::max(largest, std::abs(int(a.data[i]) - int(b.data[i])));
        std::printf("agreement %s: largest %d/255 (allowed %d)\n", p.what, largest, p.tolerance);
        ok = ok && largest <= p.tolerance;
    }
    if (!ok) {
        std::printf("the GPU and CPU renderers disagree: no timing\n");
        std::exit(1);
    }
}

void gpuTile(benchmark::State& state, bool spots)
{
    Fixture& f = fixture();
    TileRenderer_GPU& r = spots ? *f.gpuSpots : *f.gpuProcess;
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state)
        if (!render(r, spots ? "spots" : "photo", out)) state.SkipWithError("render failed");
    state.SetItemsProcessed(state.iterations());
}

// The benchmark argument is the number of worker threads. That count is static, shared by all CPU
// renderers, so it is set back to 0 afterwards and does not carry over into later benchmarks.
void cpuTile(benchmark::State& state, bool spots)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(int(state.range(0)));
    TileRenderer_CPU& r = spots ? *f.cpuSpots : *f.cpuProcess;
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state)
        if (!render(r, spots ? "spots" : "photo", out)) state.SkipWithError("render failed");
    TileRenderer_CPU::setWorkerCount(0);
    state.SetItemsProcessed(state.iterations());
}

// One frame: 40 tiles of 256 pixels in rows over 1920 x 1080.
void frame(benchmark::State& state, int which)
{
    Fixture& f = fixture();
    TileRenderer_GPU& r = which == 0 ? *f.gpuProcess : which == 1 ? *f.gpuSpots : *f.gpuCache;
    // Stays bound until the function returns, so all the draws below land in it.
    Frame target;
    r.drawViewWidth = kFrameWidth;
    r.drawViewHeight = kFrameHeight;
    r.tileDrawWidth = r.tileDrawHeight = kSide;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kFrameTiles; ++i) {
            // Column and row from the index: tile 13 is column 5, row 1, at x = 1280, y = 256.
            r.tileScreenX = float((i % 8) * kSide);
            r.tileScreenY = float((i / 8) * kSide);
            if (!r.drawTile(tileName(i), false, 1000)) state.SkipWithError("draw failed");
        }
        // GL may queue commands and return early; waiting here makes the iteration include the
        // drawing itself.
        glFinish();
    }
    // Reports which effect the renderer ended up using, so a frame timed with the wrong one shows
    // in the output.
    state.counters["effect"] = r.currentEffectKind;
}

// What an offscreen render adds around the draw: a framebuffer object made,
// attached, checked, unbound and deleted.
void framebufferSetUp(benchmark::State& state)
{
    // Called only so that the GL context exists and is current, even when a filter selects this
    // benchmark alone.
    fixture();
    tex_object_rectangle target;
    target.bind();
    // The texture is allocated once, outside the loop, so only the framebuffer work is timed. Its
    // contents stay undefined, which does no harm as nothing reads them.
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (auto _ : state) {
        GLuint fbo = 0;
        glGenFramebuffersEXT(1, &fbo);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, target.texture, 0);
        benchmark::DoNotOptimize(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &fbo);
        glFinish();
    }
}

// hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. This must
// stay above the registrations, which read it during static initialisation, in order of
// definition.
const int kCores = std::max(1, int(std::thread::hardware_concurrency()));

// main looks results up by full name: function, capture name, argument if there is one, then
// "/real_time" from UseRealTime, as in "cpuTile/cmyk/1/real_time". Renaming a capture or dropping
// UseRealTime makes that lookup yield 0.
BENCHMARK_CAPTURE(gpuTile, cmyk, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cpuTile, cmyk, false)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gpuTile, cmyk_two_spots, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cpuTile, cmyk_two_spots, true)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(frame, cmyk, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(frame, spotcolor, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(frame, cache, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(framebufferSetUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Real time per iteration (ms) by benchmark name, for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    // Prints through the base class as usual, then keeps the mean. The accumulated time is in
    // seconds for all iterations, whatever unit is displayed: 0.5 s over 100 iterations is stored
    // as 5 ms.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0) ms[run.benchmark_name()] = run.real_accumulated_time * 1e3 / double(run.iterations);
    }
    std::map<std::string, double> ms;
};

// With ORVANE_BENCH_PICTURE=<file.jpg>: one tile drawn by each effect side
// by side (cmyk, spotcolor, cache), as a JPEG to look at.
void savePicture(const char* path)
{
    Fixture& f = fixture();
    GLuint fbo = 0, colour = 0;
    glGenFramebuffersEXT(1, &fbo);
    glGenRenderbuffersEXT(1, &colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 3 * kSide, kSide);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    glViewport(0, 0, 3 * kSide, kSide);
    glClear(GL_COLOR_BUFFER_BIT);
    TileRenderer_GPU* renderers[3] = {f.gpuProcess.get(), f.gpuSpots.get(), f.gpuCache.get()};
    for (int i = 0; i < 3; ++i) {
        TileRenderer_GPU& r = *renderers[i];
        r.drawViewWidth = 3 * kSide;
        r.drawViewHeight = kSide;
        r.tileDrawWidth = r.tileDrawHeight = kSide;
        r.tileScreenX = float(i * kSide);
        r.tileScreenY = 0;
        // Tile 0 is stored in all three renderers, so one name serves for each.
        r.drawTile(tileName(0), false, 1000);
    }
    Bitmap picture(3 * kSide, kSide, 4, 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads from the bound framebuffer, so it has to come before the unbinding below. The pack
    // alignment of 1 keeps rows free of padding.
    glReadPixels(0, 0, 3 * kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, picture.data);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &fbo);
    glDeleteRenderbuffersEXT(1, &colour);
    // GL rows run bottom up, and a tile's first row sits at its bottom:
    // the picture as read is the tile as it lies in the file.
    Bitmap rgb(3 * kSide, kSide, 3, 8);
    // Drops alpha: the first three bytes of each four-byte pixel are copied.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < 3 * kSide; ++x) std::memcpy(rgb.pixel(x, y), picture.pixel(x, y), 3);
    rgb.colorModel = kColorRGB;
    std::printf("picture %s: %s\n", path, writeJPEGFile(path, rgb, 90, 72.0f) ? "written" : "not written");
}

} // namespace

// The order matters: the fixture makes the GL context, the agreement check can end the program
// before anything is timed, and the summary needs the collector filled by the run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fixture();
    checkAgreement();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // A benchmark that was filtered out reads as 0, and the ratios below test their divisor for
    // that. With 12 ms on the GPU and 30 ms on one CPU thread the ratio prints as 0.40.
    auto ms = [&](const std::string& name) {
        auto it = collector.ms.find(name);
        return it == collector.ms.end() ? 0.0 : it->second;
    };
    const std::string n = std::to_string(kCores);
    for (const char* what : {"cmyk", "cmyk_two_spots"}) {
        const double gpu = ms(std::string("gpuTile/") + what + "/real_time");
        const double cpu1 = ms(std::string("cpuTile/") + what + "/1/real_time");
        const double cpuN = ms(std::string("cpuTile/") + what + "/" + n + "/real_time");
        std::printf("\n%s: GPU %.2f ms a tile, CPU %.2f ms (1 thread), %.2f ms (%d threads); GPU / CPU %.2f (1), %.2f (%d)",
                    what, gpu, cpu1, cpuN, kCores, cpu1 > 0 ? gpu / cpu1 : 0.0, cpuN > 0 ? gpu / cpuN : 0.0, kCores);
    }
    std::printf("\nframe of %d tiles, %d x %d: cmyk %.1f ms, spotcolor %.1f ms, cache %.1f ms\n", kFrameTiles,
                kFrameWidth, kFrameHeight, ms("frame/cmyk/real_time"), ms("frame/spotcolor/real_time"),
                ms("frame/cache/real_time"));
    const double setUp = ms("framebufferSetUp/real_time"), render = ms("gpuTile/cmyk/real_time");
    if (render > 0)
        std::printf("framebuffer set-up: %.3f ms, %.1f %% of a CMYK render with read-back\n", setUp, 100 * setUp / render);
    // Done last because it changes the viewport and the renderers' draw sizes, which must not
    // happen before the timed frames.
    if (const char* picture = std::getenv("ORVANE_BENCH_PICTURE")) savePicture(picture);
    benchmark::Shutdown();
    return 0;
}
