// Layer widgets and markup panels on llvmpipe, in one run:
// - steady frames of 200 texture-mode widgets, beside a bare loop that binds
//   200 textures of the same pictures and draws their quads;
// - steady frames of 200 raster-mode widgets, beside a bare glDrawPixels loop
//   of the same pixels;
//   both pairs are checked to put the same pixels on the screen first, and
//   the widgets' steady frames to upload no texture and resample nothing;
// - a panel of 100 buttons built from its markup, beside bare libxml2
//   xmlReadMemory of the same text.
// At the end the ratios are printed.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/ui_widgets_bench

#include <GL/glew.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <tiffio.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "markup/UIObjectsLayer.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "tiles/Bitmap.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/widgets/LayerWidget.h"

namespace {

// Atomic because the replacement below counts calls from whichever thread makes them.
std::atomic<long> theTexImageCalls{0};

} // namespace

// Seen by every caller in this program, the toolkit's too: counts, then
// hands over to the GL library's own.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels)
{
    using Real = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    // RTLD_NEXT looks for the symbol in the objects after this one. An ordinary lookup could find
    // this very function and recurse without end. The static keeps the search to the first call.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glTexImage2D"));
    ++theTexImageCalls;
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int kWidth = 960, kHeight = 800;
// Twenty columns of 48 pixels fill the width of 960 exactly. The ten rows, with 8 pixels between
// them, end well inside the height of 800.
constexpr int kWidgets = 200, kColumns = 20, kSide = 48;

// A picture with something in it: a gradient over a quarter-transparent corner.
bool writePicture(const fs::path& path)
{
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(kSide));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(kSide));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(kSide));
    // Declares the fourth sample as alpha that is not multiplied into the colours, which fits the
    // GL_SRC_ALPHA blending of the bare loops.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    std::vector<std::uint8_t> row(kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &row[std::size_t(x) * 4];
            // The largest value is 47 * 5 = 235, so the gradient fits a byte without wrapping. Red
            // changes only along x and green only along y, so a picture mirrored or turned would
            // not pass the pixel comparison.
            p[0] = std::uint8_t(x * 5);
            p[1] = std::uint8_t(y * 5);
            p[2] = 160;
            // The first 24 columns of the first 24 rows get alpha 64, about a quarter opaque, so
            // the background shows through there and a frame drawn without blending would differ.
            p[3] = x < kSide / 2 && y < kSide / 2 ? 64 : 255;
        }
        TIFFWriteScanline(tiff, row.data(), std::uint32_t(y));
    }
    // Closing writes out what the library still holds, including the directory, so the picture can
    // be loaded only after this.
    TIFFClose(tiff);
    return true;
}

// Holds one GL context and framebuffer with 400 widgets in two lists of 200. Widget i has the same
// place in both lists, and the bare loops take their textures and bitmaps from the widgets, so
// both sides show the same data.
struct Scene {
    Scene()
    {
        // The context must be current before any of the GL calls that follow. Without one the
        // program ends here with a hint rather than failing later.
        context = platform::OffscreenGLContext::create();
        if (!context || !context->makeCurrent()) {
            std::fprintf(stderr, "no GL context: run under xvfb-run\n");
            std::exit(1);
        }
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kWidth, kHeight);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);

        instance = makeSharedViewerInstance("bench");
        // The rectangle is given as top, left, bottom, right, hence the height before the width.
        instance->viewport.rect = instance->viewport.windowRect = {0, 0, kHeight, kWidth};
        view = std::make_shared<ShellView>();
        view->instance = instance;
        master = makeSharedLayerMaster(instance, view);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(instance->viewport.rect, 1, {0, 0}, {0, 0}, identity, 1);
        master->createUIObjectsLayer(0);

        const fs::path picture = fs::temp_directory_path() / "ui_widgets_bench.tif";
        if (!writePicture(picture)) std::exit(1);
        for (const bool texture : {true, false}) {
            // A reference, so the widgets go into the member list and not into a copy. The first
            // pass fills textured, the second raster.
            auto& list = texture ? textured : raster;
            for (int i = 0; i < kWidgets; ++i) {
                auto widget = std::make_shared<qvlLayerWidget>(master);
                widget->mTextureMode = texture;
                if (!widget->loadStateImages({}, picture.string(), false, 0)) std::exit(1);
                widget->setFrameInsets(instance->viewport.rect);
                widget->setPosition(qvlViewPoint(float(x(i)), float(y(i)), false, false, master), false);
                list.push_back(widget);
            }
        }
        // Each of the 400 widgets loads the picture from its path, so the file can go only after
        // both passes.
        fs::remove(picture);
    }
    // Positions are in pixels from the top left. Widget 25 is in column 5 of row 1, so it sits at
    // x = 240, y = 56.
    static int x(int i) { return (i % kColumns) * kSide; }
    static int y(int i) { return (i / kColumns) * (kSide + 8); }

    // Every frame, of widgets or bare, starts from this same state. The identity matrices let the
    // bare loops give clip coordinates directly, and the clear colour is not black, so the
    // translucent corners blend with something visible.
    void clear()
    {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void widgetFrame(const std::vector<std::shared_ptr<qvlLayerWidget>>& widgets)
    {
        clear();
        for (const auto& widget : widgets) widget->draw();
        // Waits until the frame is drawn, so its cost falls into the iteration that caused it.
        glFinish();
    }

    // What the texture-mode widgets draw, bare: the same textures (made by
    // the widgets' first frame) bound in turn, one quad each, in one viewport.
    void bareQuads()
    {
        // Needs at least one earlier widgetFrame(textured), since the texture names used below are
        // the widgets' own.
        clear();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Under GL's default texture environment the texel is multiplied by the current colour, so
        // white leaves the picture unchanged.
        glColor4f(1, 1, 1, 1);
        for (int i = 0; i < kWidgets; ++i) {
            glBindTexture(GL_TEXTURE_2D, textured[std::size_t(i)]->mainTexture().name);
            // For widget 0 this gives x from -1 to -0.9 and y from 0.88 to 1. Pixel y counts
            // downwards, so y0, the lower edge, comes from the larger pixel value.
            const float x0 = float(x(i)) * 2 / kWidth - 1, x1 = float(x(i) + kSide) * 2 / kWidth - 1;
            const float y1 = 1 - float(y(i)) * 2 / kHeight, y0 = 1 - float(y(i) + kSide) * 2 / kHeight;
            // The strip goes bottom left, bottom right, top left, top right. Texture coordinate t
            // = 0 is at the lower edge, so the first row of the texture is the bottom row on the
            // screen.
            glBegin(GL_TRIANGLE_STRIP);
            glTexCoord2f(0, 0);
            glVertex2f(x0, y0);
            glTexCoord2f(1, 0);
            glVertex2f(x1, y0);
            glTexCoord2f(0, 1);
            glVertex2f(x0, y1);
            glTexCoord2f(1, 1);
            glVertex2f(x1, y1);
            glEnd();
        }
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glFinish();
    }

    // What the raster-mode widgets draw, bare: their drawing bitmaps (bottom
    // row first) at the same places.
    void barePixels()
    {
        clear();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int i = 0; i < kWidgets; ++i) {
            // The local shared pointer keeps the bitmap alive until glDrawPixels has read it.
            const std::shared_ptr<Bitmap> pixels = raster[std::size_t(i)]->currentImage()->drawing.output();
            // The raster position is the lower left corner, as glDrawPixels fills upwards from it:
            // widget 0 gets (-1, 0.88). A position outside the clip volume would be invalid and
            // draw nothing, while -1 is on its edge and still counts as inside.
            glRasterPos2f(float(x(i)) * 2 / kWidth - 1, float(kHeight - y(i) - kSide) * 2 / kHeight - 1);
            glDrawPixels(pixels->width, pixels->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data);
        }
        glDisable(GL_BLEND);
        glFinish();
    }

    std::vector<std::uint8_t> read() const
    {
        // A row is 960 * 4 = 3840 bytes, a multiple of four, so GL's default pack alignment adds
        // no padding and the buffer is exactly large enough.
        std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::unique_ptr<platform::OffscreenGLContext> context;
    GLuint framebuffer = 0, colour = 0;
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> master;
    std::vector<std::shared_ptr<qvlLayerWidget>> textured, raster;
};

// Walks the length of a, so b must be at least as long. Both come from read() and have equal
// sizes.
void same(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const char* what)
{
    std::size_t worst = 0;
    // The bytes are promoted to int before the subtraction, so 10 - 12 gives -2 and a distance of
    // 2, with no unsigned wrap.
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max<std::size_t>(worst, std::size_t(std::abs(a[i] - b[i])));
    // Texture sampling at the quads' edges may round one step apart.
    if (worst > 1) {
        std::fprintf(stderr, "%s: the widgets' frame and the bare one differ by %zu\n", what, worst);
        std::exit(1);
    }
}

Scene& scene()
{
    static Scene* s = [] {
        auto* made = new Scene;
        made->widgetFrame(made->textured); // the frame that makes the textures
        // The second frame is the one compared, because it draws from textures that already exist,
        // as the timed frames do.
        made->widgetFrame(made->textured);
        const auto widgets = made->read();
        // The order matters: the widgets' pixels are read before this clears the framebuffer, and
        // the textures it binds were made by the frames above.
        made->bareQuads();
        same(widgets, made->read(), "texture mode");
        made->widgetFrame(made->raster);
        const auto pixels = made->read();
        made->barePixels();
        same(pixels, made->read(), "raster mode");
        // Kept for the life of the program and never deleted. As every GL benchmark gets its scene
        // before its loop, neither the loading nor these checks are timed.
        return made;
    }();
    return *s;
}

// Fails the benchmark when a steady frame uploaded a texture or made a new
// drawing bitmap.
template <class Frame>
void steadyFrames(benchmark::State& state, const std::vector<std::shared_ptr<qvlLayerWidget>>& widgets, Frame frame)
{
    // Holds addresses only to compare them later. They are never dereferenced, so it would not
    // matter if a bitmap had gone in the meantime.
    std::vector<const Bitmap*> drawings;
    for (const auto& widget : widgets) drawings.push_back(widget->currentImage()->drawing.output().get());
    // Taken afresh in each run of the benchmark, so uploads from the scene's set-up or from other
    // benchmarks do not count against this one.
    const long uploads = theTexImageCalls;
    for (auto _ : state) frame();
    bool resampled = false;
    for (std::size_t i = 0; i < widgets.size(); ++i)
        resampled = resampled || widgets[i]->currentImage()->drawing.output().get() != drawings[i];
    state.counters["glTexImage2D"] = double(theTexImageCalls - uploads);
    state.counters["resampled"] = resampled ? 1 : 0;
    // The check comes after the loop and covers all its iterations together: a single upload in
    // any of them marks the whole run as failed.
    if (theTexImageCalls != uploads || resampled) state.SkipWithError("a steady frame uploaded or resampled");
}

void textureWidgets(benchmark::State& state)
{
    Scene& s = scene();
    // The lambda refers to the local s, which is fine because steadyFrames calls it before
    // returning and does not keep it.
    steadyFrames(state, s.textured, [&] { s.widgetFrame(s.textured); });
}

void bareTexturedQuads(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.bareQuads();
}

void rasterWidgets(benchmark::State& state)
{
    Scene& s = scene();
    steadyFrames(state, s.raster, [&] { s.widgetFrame(s.raster); });
}

void bareDrawPixels(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.barePixels();
}

BENCHMARK(textureWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(bareTexturedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(rasterWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(bareDrawPixels)->Unit(benchmark::kMillisecond);

// --- a panel from markup -----------------------------------------------------------

std::string panelMarkup()
{
    std::string text = "<root type='panel'><HBox x='0' y='0' width='960' height='800' color='rgb(20%,20%,20%)'/>";
    // The buttons form a grid of ten by ten in cells of 96 by 80. Button 37 is in column 7 of row
    // 3, at x = 672, y = 240. The last one ends at 954 by 790, inside the 960 by 800 panel.
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        text += "<objectXml type='button' id='b" + n + "'><HBox x='" + std::to_string((i % 10) * 96) + "' y='" +
                std::to_string((i / 10) * 80) + "' width='90' height='70' onClick='pressed(" + n +
                ")' toggle='true'/><image source='toolbar/tool" + n + ".png' x='4' y='4' width='32' height='32' "
                "down='toolbar/tool" + n + "Down.png'/><textField text='Tool " + n +
                "' x='4' y='40' width='80' height='20' fontSize='11'/></objectXml>";
    }
    return text + "</root>";
}

void panelFromMarkup(benchmark::State& state)
{
    Scene& s = scene();
    // Built once outside the loop, so joining the strings is not timed.
    const std::string text = panelMarkup();
    std::size_t objects = 0;
    for (auto _ : state) {
        auto panel = std::make_shared<qvlUIObjectRect>(s.master, nullptr);
        panel->loadFromMarkup(text);
        // Has to be read before release. Only the count of the last iteration reaches the check
        // below.
        objects = panel->mChildObjects.size();
        // Releasing the panel and dropping its last local pointer are part of the measured time,
        // as xmlFreeDoc is in the bare version.
        panel->release();
    }
    state.counters["objects"] = double(objects);
    if (objects != 100) state.SkipWithError("the panel did not build its 100 buttons");
}

void bareXmlReadMemory(benchmark::State& state)
{
    const std::string text = panelMarkup();
    for (auto _ : state) {
        // Parses the very text the panel is built from, so the ratio shows what building the
        // objects costs on top of the XML. Recovery mode keeps the parser going after errors.
        xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_RECOVER);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
}

BENCHMARK(panelFromMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(bareXmlReadMemory)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::bench::RatioReporter reporter;
    // The scene is built when the first benchmark that needs it runs. A filter that selects only
    // bareXmlReadMemory therefore never asks for a GL context.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios come after the run, because the reporter has no times before it. The names must
    // match the registered functions letter for letter.
    reporter.printRatio("textureWidgets", "bareTexturedQuads");
    reporter.printRatio("rasterWidgets", "bareDrawPixels");
    reporter.printRatio("panelFromMarkup", "bareXmlReadMemory");
    benchmark::Shutdown();
    return 0;
}
