// Text on llvmpipe, in one run:
// - steady frames of a panel of 200 labels drawn from their cached textures,
//   beside FTGL rendering the same 200 texts directly at the same places;
//   the steady frames are checked to make no glTexImage2D call, no
//   framebuffer and no line layout;
// - laying out a 5,000-character note in a text field, beside FTGL's
//   FTSimpleLayout wrapping it at the same width, and beside the layout
//   measured the slow way (the whole line again at every character), whose
//   line breaks ours are checked to equal first.
// At the end the ratios are printed.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/ui_text_bench

#include <GL/glew.h>
#include <FTGL/ftgl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "GLBenchSupport.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/text/TextLayout.h"

namespace {

std::atomic<long> theTexImageCalls{0};
std::atomic<long> theFramebuffers{0};
PFNGLGENFRAMEBUFFERSEXTPROC theRealGenFramebuffers = nullptr;

void GLAPIENTRY countingGenFramebuffers(GLsizei n, GLuint* ids)
{
    theFramebuffers += n;
    theRealGenFramebuffers(n, ids);
}

} // namespace

// Seen by every caller in this program, the toolkit's too: counts, then
// hands over to the GL library's own.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels)
{
    using Real = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glTexImage2D"));
    ++theTexImageCalls;
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

namespace {

using namespace orvane;

constexpr int kWidth = 960, kHeight = 800;
constexpr int kLabels = 200, kColumns = 4;
constexpr float kNoteWidth = 300;

std::string labelText(int i) { return "Label " + std::to_string(i) + " PANTONE 18" + std::to_string(i % 10) + " C"; }

qvlRect labelRect(int i)
{
    const double w = double(kWidth) / kColumns, h = double(kHeight) / (kLabels / kColumns);
    const int column = i % kColumns, row = i / kColumns;
    return {row * h, column * w, (row + 1) * h, (column + 1) * w};
}

std::string note()
{
    const char* words[] = {"proof", "colour", "press", "the", "a", "substrate", "calibration", "of", "and",
                           "magenta", "density", "reviewer", "approved", "with", "changes", "sheet", "ink"};
    std::string text;
    unsigned seed = 7;
    while (text.size() < 5000) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % (sizeof words / sizeof *words)];
        text += (seed >> 8) % 23 == 0 ? "\n" : " ";
    }
    text.resize(5000);
    return text;
}

struct Scene {
    Scene()
    {
        viewerModeSwitches().viewerModeFlag = true;
        instance = makeSharedViewerInstance("bench");
        instance->viewport.rect = instance->viewport.windowRect = {0, 0, kHeight, kWidth};
        view = std::make_shared<ShellView>();
        view->instance = instance;
        master = makeSharedLayerMaster(instance, view);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(instance->viewport.rect, 1, {0, 0}, {0, 0}, identity, 1);
        panel = std::make_shared<qvlUIObjectRect>(master, nullptr);
        panel->mNoFrame = true;
        panel->mGeometry.setParentRect(instance->viewport.rect);
        for (int i = 0; i < kLabels; ++i) {
            auto label = std::make_shared<qvlUITextField>(master, panel);
            label->mText = labelText(i);
            label->mColor = {1, 1, 1, 1};
            label->mAlign = "left";
            label->mBackgroundMargin = 0;
            label->setRendersToTexture(true);
            const qvlRect r = labelRect(i);
            label->mGeometry.xExpr = std::to_string(int(r.left));
            label->mGeometry.yExpr = std::to_string(int(r.top));
            label->mGeometry.widthExpr = std::to_string(int(r.width()) - 4);
            label->mGeometry.heightExpr = std::to_string(int(r.height()));
            label->setTextureDirty(true);
            panel->mTextFields.push_back(label);
        }
        // The bare library's font: the file and size of the labels' cached
        // font, set up as the cache sets up its own (which only the cache
        // reaches).
        const qvlFont* cached = getCachedFont(12, true, false);
        font = std::make_unique<FTPixmapFont>(cached->path.c_str());
        font->FaceSize(unsigned(cached->size), 120);
        font->UseDisplayList(true);
        font->CharMap(ft_encoding_unicode);
        noteField = std::make_shared<qvlUITextField>(master, panel);
        noteField->mText = note();
        noteField->mAlign = "left";
        noteField->mCenterVertically = false;
        noteField->mBackgroundMargin = 0;
        noteField->mSpacing = 0;
        noteField->updateLayout({0, 0, 1e7, kNoteWidth}, true);
        noteField->mGeometry.margin = 0;
        noteField->mGeometry.update(false);
    }

    void labelsFrame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        panel->draw();
        glFinish();
    }

    // What the labels draw, straight through FTGL: the same texts at the
    // same baselines in the same colour, no texture.
    void ftglFrame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        const float ascender = font->Ascender();
        for (int i = 0; i < kLabels; ++i) {
            const qvlRect r = labelRect(i);
            glRasterPos2f(float(r.left * 2 / kWidth - 1), float((kHeight - (ascender + r.top)) * 2 / kHeight - 1));
            font->Render(labelText(i).c_str());
        }
        glFinish();
    }

    bench::OffscreenTarget target{kWidth, kHeight, [] {
        theRealGenFramebuffers = glGenFramebuffersEXT;
        glGenFramebuffersEXT = countingGenFramebuffers;
    }};
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<qvlUIObjectRect> panel;
    std::shared_ptr<qvlUITextField> noteField;
    std::unique_ptr<FTPixmapFont> font;
};

// The rows and columns that hold ink (anything not black): cached text has
// alpha = coverage squared at glyph edges, so frames are compared by where
// their ink is, not pixel by pixel.
std::vector<bool> inkProfile()
{
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<bool> ink(std::size_t(kWidth + kHeight), false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4] > 64) ink[std::size_t(x)] = ink[std::size_t(kWidth + y)] = true;
    return ink;
}

Scene& scene()
{
    static Scene* s = [] {
        auto* made = new Scene;
        made->labelsFrame(); // the one frame that draws the textures
        made->labelsFrame();
        const std::vector<bool> cached = inkProfile();
        made->ftglFrame();
        if (inkProfile() != cached) {
            std::fprintf(stderr, "the labels' frame and FTGL's put their ink in other rows or columns\n");
            std::exit(1);
        }
        return made;
    }();
    return *s;
}

void cachedLabels(benchmark::State& state)
{
    Scene& s = scene();
    for (const auto& label : s.panel->mTextFields) label->mLineCache.lines.clear();
    const long texImages = theTexImageCalls, framebuffers = theFramebuffers;
    for (auto _ : state) s.labelsFrame();
    long laidOut = 0;
    for (const auto& label : s.panel->mTextFields) laidOut += long(label->mLineCache.lines.size());
    state.counters["glTexImage2D"] = double(theTexImageCalls - texImages);
    state.counters["framebuffers"] = double(theFramebuffers - framebuffers);
    state.counters["lines laid out"] = double(laidOut);
    if (theTexImageCalls != texImages || theFramebuffers != framebuffers || laidOut != 0)
        state.SkipWithError("a steady frame rebuilt a texture or laid a label out");
}

void ftglDirect(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.ftglFrame();
}

BENCHMARK(cachedLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(ftglDirect)->Unit(benchmark::kMillisecond);

// --- layout of a note ----------------------------------------------------------

// The wrap measured as written first: the whole line with FTGL at every
// character. Ours must break where it breaks.
std::vector<std::wstring> slowWrap(const std::wstring& text, float width, float spacing, FTFont* font)
{
    std::vector<std::wstring> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::wstring line;
        std::size_t lastBreak = 0;
        while (pos < text.size()) {
            const wchar_t c = text[pos++];
            if (c == L'\n') break;
            const float w = line.empty() ? 0.0f : font->Advance(line.c_str());
            if (c == L' ') lastBreak = line.size();
            line.push_back(c);
            if (2 * spacing + w > width) {
                if (lastBreak != 0) {
                    pos -= line.size() - lastBreak - 1;
                    line.resize(lastBreak);
                } else if (line.size() >= 2) {
                    line.pop_back();
                    --pos;
                }
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

void noteLayout(benchmark::State& state)
{
    Scene& s = scene();
    std::size_t lines = 0;
    for (auto _ : state) {
        s.noteField->setTextureDirty(true);
        lines = s.noteField->layoutText().size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

void ftglSimpleLayout(benchmark::State& state)
{
    Scene& s = scene();
    FTSimpleLayout layout;
    layout.SetFont(s.font.get());
    layout.SetLineLength(kNoteWidth);
    const std::wstring text = layoutCharacters(s.noteField->mText);
    for (auto _ : state) {
        FTBBox box = layout.BBox(text.c_str());
        benchmark::DoNotOptimize(box);
    }
}

void noteLayoutMeasuredSlowly(benchmark::State& state)
{
    Scene& s = scene();
    const std::wstring text = layoutCharacters(s.noteField->mText);
    for (auto _ : state) benchmark::DoNotOptimize(slowWrap(text, kNoteWidth, 0, s.font.get()));
}

BENCHMARK(noteLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(ftglSimpleLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(noteLayoutMeasuredSlowly)->Unit(benchmark::kMicrosecond);

void checkLineBreaks()
{
    Scene& s = scene();
    s.noteField->setTextureDirty(true);
    std::vector<std::wstring> ours;
    for (const qvlTextLineRecord& record : s.noteField->layoutText()) ours.push_back(record.text);
    const std::vector<std::wstring> slow = slowWrap(layoutCharacters(s.noteField->mText), kNoteWidth, 0, s.font.get());
    if (ours != slow) {
        std::fprintf(stderr, "the note's lines differ from the slowly measured ones\n");
        std::exit(1);
    }
    std::fprintf(stderr, "note: %zu lines, the same breaks as measured slowly\n", ours.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    checkLineBreaks();
    orvane::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("cachedLabels", "ftglDirect");
    reporter.printRatio("noteLayout", "ftglSimpleLayout");
    reporter.printRatio("noteLayoutMeasuredSlowly", "ftglSimpleLayout");
    benchmark::Shutdown();
    return 0;
}
