// A frame of the annotations layer on llvmpipe: 200 ovals of a read-only
// node (each with its depth mask) and a pen of 10^4 points, beside a bare
// immediate-mode loop of the same vertices in the same GL state, in the
// same run. The two frames are compared pixel by pixel first.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/annotations_bench

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "GLBenchSupport.h"
#include "annotations/AnnotationPencil.h"
#include "annotations/AnnotationShapes.h"
#include "annotations/ImageAnnotationsLayer.h"

namespace {

using namespace orvane;

// Draws one scene in two ways, through the annotations layer and by direct GL calls, and times a
// frame of each. The first call of scene() builds the shared Scene, draws both frames and ends the
// program if they differ, so the timings compare matching pictures. Colours, line widths and
// geometry appear both in the Scene constructor and in bareFrame(), and have to change together.
constexpr int kWidth = 1600, kHeight = 1000;
constexpr int kColumns = 20, kRows = 10; // 200 ovals
constexpr int kPenPoints = 10000;
constexpr double kPi = 3.14159265358979323846;

// Edges are in the order top, left, bottom, right. A cell is 80 x 100, so the box of cell (0, 0)
// is {30, 25, 70, 55}; grown by the mask's margin of 20 it still fits its cell, and neighbouring
// masks do not overlap.
qvlRect ovalBox(int column, int row)
{
    const double w = double(kWidth) / kColumns, h = double(kHeight) / kRows;
    return {row * h + 30, column * w + 25, (row + 1) * h - 30, (column + 1) * w - 25};
}

// Twenty full sine waves from x = 100 to just short of 1500, with y between 200 and 800. For
// example i = 125 gives t = 0.0125 and the point (117.5, 800).
std::array<float, 2> penPoint(int i)
{
    const double t = double(i) / kPenPoints;
    return {float(100 + t * (kWidth - 200)), float(kHeight / 2 + 300 * std::sin(t * 40 * kPi))};
}

float nx(double x) { return float(2.0 * x / kWidth - 1.0); }
// GL's y axis points up, so y is flipped. Here y = 0 gives 0.998 and y = 999 gives -1, while
// penY() maps 0 to 1 and 1000 to -1; the pen makes up for this with a lower viewport.
float ny(double y) { return float(2.0 * (kHeight - y - 1.0) / kHeight - 1.0); }
float penY(double y) { return float(2.0 * (kHeight - y) / kHeight - 1.0); }

struct Scene {
    Scene()
    {
        GLuint depth = 0;
        glGenRenderbuffersEXT(1, &depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        // The size has to match the colour renderbuffer's, since the EXT framebuffer extension
        // takes attachments of unequal size as incomplete. It is attached to the framebuffer that
        // `target` left bound.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        view.master->setResourcesFolder("/nowhere"); // no delete buttons, no pen icon
        layer = std::make_shared<ImageAnnotationsLayer>(view.master);
        layer->addNode("1");
        layer->mDrawingColour = {0.9f, 0.3f, 0.1f, 1};
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) layer->createAnnotation("oval", ovalBox(column, row));
        auto pen = std::make_shared<qvlAnnotationPencil>(view.master, layer->mCurrentNode.lock());
        pen->mLineColour = {0.1f, 0.5f, 1, 1};
        pen->mLineThickness = 2.5f;
        qvlAnnotationPencil::Stroke stroke;
        for (int i = 0; i < kPenPoints; ++i) stroke.push_back(penPoint(i));
        pen->mStrokes.push_back(std::move(stroke));
        layer->mCurrentNode.lock()->mItems.push_back(pen);
        layer->deselectAll();
        layer->activateMarkup("1", true, true);
    }

    void clear()
    {
        // bareFrame() ends with a viewport one row short, so the full one is set again for each
        // frame.
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void layerFrame()
    {
        clear();
        layer->draw();
        // Waits until the drawing is done, so that the time covers the rendering and not just the
        // queueing of commands.
        glFinish();
    }

    static void ellipse(GLenum mode, double l, double t, double r, double b, float depth, int count, bool centre)
    {
        const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        glBegin(mode);
        if (centre) glVertex3f(nx(cx), ny(cy), depth);
        // One vertex a degree, starting at the largest y. A fan needs count 361, whose last vertex
        // repeats the first to close it; a line loop closes itself with 360.
        for (int i = 0; i < count; ++i) {
            const double a = i * 2.0 * kPi / 360.0;
            glVertex3f(nx(cx + std::sin(a) * rx), ny(cy + std::cos(a) * ry), depth);
        }
        glEnd();
    }

    static void mask(double l, double t, double r, double b, double margin)
    {
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // With alpha 0 the blend keeps the destination colour as it was, so the fan changes depth
        // alone.
        glColor4f(0, 0, 0, 0);
        ellipse(GL_TRIANGLE_FAN, l - margin, t - margin, r + margin, b + margin, 0.9f, 361, true);
        glDisable(GL_BLEND);
        // While the depth test is off nothing is written to the depth buffer either, so the lines
        // drawn next at depth 0 leave the mask's values in place.
        glDisable(GL_DEPTH_TEST);
    }

    // The same vertices and state changes, straight.
    void bareFrame()
    {
        clear();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const qvlRect b = ovalBox(column, row);
                mask(b.left, b.top, b.right, b.bottom, 20);
                // Polygon mode and point size have no effect on a line loop; these calls count
                // only as state changes.
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                glEnable(GL_LINE_SMOOTH);
                glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glColor4f(0.9f, 0.3f, 0.1f, 1);
                glLineWidth(2.5f);
                glPointSize(2.5f);
                ellipse(GL_LINE_LOOP, b.left, b.top, b.left + std::trunc(b.width()), b.top + std::trunc(b.height()), 0,
                        360, false);
                glDisable(GL_LINE_SMOOTH);
                glDisable(GL_BLEND);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            }
        // The seeds lie outside the scene, so the first point replaces all four. The box is worked
        // out anew for each frame and its cost is part of the measured time.
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (int i = 0; i < kPenPoints; ++i) {
            const auto p = penPoint(i);
            l = std::min(l, double(p[0])), r = std::max(r, double(p[0]));
            t = std::min(t, double(p[1])), b = std::max(b, double(p[1]));
        }
        mask(l, t, r, b, 30);
        // With penY() this puts y = 0 at window row 999, the same place as ny() under the full
        // viewport.
        glViewport(0, 0, kWidth, kHeight - 1);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        // The blend function is still the one mask() set, as disabling blending does not reset it.
        glEnable(GL_BLEND);
        glColor4f(0.1f, 0.5f, 1, 1);
        glLineWidth(2.5f);
        glBegin(GL_LINES);
        // Separate lines repeat the inner points: 9999 segments send 19998 vertices.
        for (int i = 0; i + 1 < kPenPoints; ++i)
            for (const auto& p : {penPoint(i), penPoint(i + 1)}) glVertex3f(nx(p[0]), penY(p[1]), 0);
        glEnd();
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glFinish();
    }

    std::vector<unsigned char> pixels() const
    {
        std::vector<unsigned char> out(std::size_t(kWidth) * kHeight * 4);
        // Rows of 1600 * 4 bytes are a multiple of GL's default pack alignment of 4, so they
        // arrive without padding and fill the buffer exactly.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Declared before `view` so that the GL context is current and the framebuffer bound before
    // the view and the constructor's body run.
    bench::OffscreenTarget target{kWidth, kHeight};
    bench::BenchView view{kWidth, kHeight};
    std::shared_ptr<ImageAnnotationsLayer> layer;
};

Scene& scene()
{
    static Scene* const theScene = [] {
        auto* made = new Scene;
        made->layerFrame();
        const std::vector<unsigned char> ours = made->pixels();
        made->bareFrame();
        const std::vector<unsigned char> bare = made->pixels();
        long differing = 0;
        // Compares single channel bytes, so one pixel can count up to four times. A difference of
        // 2 passes and a difference of 3 ends the program.
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (std::abs(int(ours[i]) - int(bare[i])) > 2) ++differing;
        if (differing != 0) {
            std::fprintf(stderr, "the frames differ in %ld samples\n", differing);
            std::exit(1);
        }
        return made;
    }();
    return *theScene;
}

void layerFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.layerFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(layerFrame)->Unit(benchmark::kMillisecond);

void bareImmediateMode(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.bareFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bareImmediateMode)->Unit(benchmark::kMillisecond);

} // namespace
