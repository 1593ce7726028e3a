// A frame of 1000 layer items, each a radius-4 rounded fill (and with a
// 1-pixel rounded border), drawn through the layer master on llvmpipe,
// beside a bare immediate-mode loop of the same vertices in the same run.
// The two frames are compared pixel by pixel first. Each reports the
// allocations of one frame.
//
// 10^6 geometry updates of a box with four markup expressions ("50%-10",
// "10", "100%-20 4", "50%"), beside std::from_chars of the numbers they hold.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/ui_layers_bench

#include <GL/glew.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#define ORVANE_BENCH_COUNT_ALLOCATIONS
#include "GLBenchSupport.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerItem.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Geometry.h"

namespace {

using namespace orvane;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 40, kRows = 25; // 1000 items
constexpr float kRadius = 4;
// An identity matrix reads the same by rows or by columns, so the layout the toolkit expects makes
// no difference here.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One item is one fill and, if asked, one border on top of it. bareFrame rebuilds the same shape
// from the same boxAt and colourAt, so a change to the box, the radius or the draw order has to be
// made in both places.
class BoxItem : public qvlLayerItem {
public:
    BoxItem(const std::shared_ptr<qvlLayerMaster>& master, qvlRect box, uiColor colour, bool border)
        : qvlLayerItem(master), myBox(box), myColour(colour), myBorder(border)
    {
    }
    void draw() override
    {
        fillRoundedRect(myBox, myColour, kRadius);
        if (myBorder) drawRoundedBorder(myBox, {0, 0, 0, 1}, kRadius, 1);
    }

private:
    qvlRect myBox;
    uiColor myColour;
    bool myBorder;
};

class ItemsLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;
    void draw() override
    {
        // Both layers stay in the master for the whole run and toolkitFrame shows one of them. A
        // hidden layer still has its draw called but touches none of its items.
        if (!shown) return;
        for (const auto& item : items) item->draw();
    }
    std::vector<std::shared_ptr<qvlLayerItem>> items;
    bool shown = false;
};

qvlRect boxAt(int column, int row)
{
    // A cell is 48 by 43.2 pixels and the box keeps 4 pixels clear on each side. The rectangle is
    // given as top, left, bottom, right, so the first cell gives {4, 4, 39.2, 44}.
    const double w = double(kWidth) / kColumns, h = double(kHeight) / kRows;
    return {row * h + 4, column * w + 4, (row + 1) * h - 4, (column + 1) * w - 4};
}

// Red grows with the column and green with the row, so an item drawn in the wrong place shows up
// as a wrong colour in the comparison.
uiColor colourAt(int column, int row) { return {float(column) / kColumns, float(row) / kRows, 0.5f, 1}; }

/// The vertices of one frame in the pieces the primitives draw, for the bare loop.
struct Piece {
    GLenum mode;
    std::vector<float> xy;
};

// The two vectors run in parallel: each push to pieces needs its push to colours, because bareLoop
// reads both at the same index.
struct BareFrame {
    std::vector<Piece> pieces;
    std::vector<uiColor> colours; // per piece
};

float nx(double x) { return float(2.0 * x / kWidth - 1.0); }
// Pixel y runs downwards and clip y upwards, so y is flipped: 0 becomes 1 and 1080 becomes -1. nx
// has no flip: 0 becomes -1 and 1920 becomes 1.
float ny(double y) { return float(2.0 * (kHeight - y) / kHeight - 1.0); }

// The radius is scaled for each axis on its own, since a pixel is 2/1920 wide but 2/1080 high in
// clip space. With one factor for both the corners would be ellipses. Angles turn anticlockwise on
// the screen, with 90 degrees pointing up.
void arcPoint(std::vector<float>& xy, double cx, double cy, double radius, float degrees)
{
    const float radians = degrees * float(M_PI) * 2.0f / 360.0f;
    xy.push_back(float(nx(cx) + std::cos(double(radians)) * (2.0 * radius / kWidth)));
    xy.push_back(float(ny(cy) + std::sin(double(radians)) * (2.0 * radius / kHeight)));
}

void quad(BareFrame& f, const uiColor& c, double l, double t, double r, double b)
{
    f.pieces.push_back({GL_QUADS, {nx(l), ny(t), nx(r), ny(t), nx(r), ny(b), nx(l), ny(b)}});
    f.colours.push_back(c);
}

BareFrame bareFrame(bool border)
{
    BareFrame f;
    const double r = kRadius;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const qvlRect b = boxAt(column, row);
            const uiColor c = colourAt(column, row);
            const double centres[4][2] = {
                {b.left + r, b.top + r}, {b.right - r, b.top + r}, {b.right - r, b.bottom - r}, {b.left + r, b.bottom - r}};
            // The corners go top left, top right, bottom right, bottom left, and each arc runs
            // down 90 degrees from its start. The first goes from 180 (left) to 90 (up), the third
            // from 360 (right) to 270 (down), so the whole outline runs clockwise.
            const float starts[4] = {180, 90, 360, 270};
            const auto fan = [&](int k) {
                Piece p{GL_TRIANGLE_FAN, {nx(centres[k][0]), ny(centres[k][1])}};
                // With radius 4 this gives five rim points 22.5 degrees apart: 180, 157.5, 135,
                // 112.5 and 90 for the first corner. The centre is already the first vertex of the
                // fan.
                for (int i = 0; i <= int(kRadius); ++i) arcPoint(p.xy, centres[k][0], centres[k][1], r, starts[k] - float(i) * 90.0f / kRadius);
                f.pieces.push_back(std::move(p));
                f.colours.push_back(c);
            };
            // Four corner fans, four edge quads and the middle make nine pieces that meet without
            // overlapping. The fill of the first box has its middle at 8 to 40 across and 8 to
            // 35.2 down.
            fan(0);
            quad(f, c, b.left + r, b.top, b.right - r, b.top + r);
            fan(1);
            quad(f, c, b.right - r, b.top + r, b.right, b.bottom - r);
            fan(2);
            quad(f, c, b.left + r, b.bottom - r, b.right - r, b.bottom);
            fan(3);
            quad(f, c, b.left, b.top + r, b.left + r, b.bottom - r);
            quad(f, c, b.left + r, b.top + r, b.right - r, b.bottom - r);
            if (!border) continue;
            // BoxItem passes 0 for its border, this loop uses 0.01. That is about 2.5 steps of
            // 255, more than the one step scene() lets pass, so the value matters to the
            // comparison.
            const uiColor black{0.01f, 0.01f, 0.01f, 1};
            const auto arc = [&](int k) {
                Piece p{GL_LINE_STRIP, {}};
                // The outline takes twice as many steps as the fill: nine points 11.25 degrees
                // apart.
                for (int i = 0; i <= 2 * int(kRadius); ++i)
                    arcPoint(p.xy, centres[k][0], centres[k][1], r, starts[k] - float(i) * 90.0f / (2.0f * kRadius));
                f.pieces.push_back(std::move(p));
                f.colours.push_back(black);
            };
            const auto line = [&](double x0, double y0, double x1, double y1) {
                f.pieces.push_back({GL_LINES, {nx(x0), ny(y0), nx(x1), ny(y1)}});
                f.colours.push_back(black);
            };
            // Each line starts where the arc before it ended, and the last one returns to the
            // start of the first arc. With the border an item has 17 pieces instead of 9.
            arc(0);
            line(b.left + r, b.top, b.right - r, b.top);
            arc(1);
            line(b.right, b.top + r, b.right, b.bottom - r);
            arc(2);
            line(b.right - r, b.bottom, b.left + r, b.bottom);
            arc(3);
            line(b.left, b.bottom - r, b.left, b.top + r);
        }
    return f;
}

/// The GL context, the framebuffer and the master with its 1000 items.
struct Scene {
    Scene()
    {
        for (bool border : {false, true}) {
            auto& layer = border ? bordered : filled;
            layer = std::make_shared<ItemsLayer>(master);
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    layer->items.push_back(std::make_shared<BoxItem>(master, boxAt(column, row), colourAt(column, row), border));
            master->addLayer(layer);
        }
        bare[0] = bareFrame(false);
        bare[1] = bareFrame(true);
    }

    // Exactly one layer is shown per frame. glFinish waits for the rasteriser, so the measured
    // time holds the drawing and not just the queueing of commands.
    void toolkitFrame(bool border)
    {
        filled->shown = !border;
        bordered->shown = border;
        glClear(GL_COLOR_BUFFER_BIT);
        qvlLayerMaster::renderLayersForView(view, false, 0, 0, kWidth, kHeight, false, 0, 0, 0, 0, 1, 72, kIdentity);
        glFinish();
    }

    // The vertices are already in clip space and no matrix is set here, so the projection and
    // modelview in force must be identities.
    void bareLoop(bool border)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, kWidth, kHeight);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glLineWidth(1);
        const BareFrame& f = bare[border ? 1 : 0];
        for (std::size_t i = 0; i < f.pieces.size(); ++i) {
            const uiColor& c = f.colours[i];
            glColor4f(c.red, c.green, c.blue, c.alpha);
            glBegin(f.pieces[i].mode);
            const std::vector<float>& xy = f.pieces[i].xy;
            // Comparing k + 1 with the size, rather than k with size() - 1, keeps an empty piece
            // from wrapping round to a huge unsigned bound.
            for (std::size_t k = 0; k + 1 < xy.size(); k += 2) glVertex2f(xy[k], xy[k + 1]);
            glEnd();
        }
        glDisable(GL_BLEND);
        glFinish();
    }

    std::vector<std::uint8_t> pixels()
    {
        std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Members are built in this order: target first, then bench, and only then the two references
    // into bench. Moving view or master above bench would bind them to an object not yet built.
    bench::OffscreenTarget target{kWidth, kHeight};
    bench::BenchView bench{kWidth, kHeight};
    std::shared_ptr<ShellView>& view = bench.view;
    std::shared_ptr<qvlLayerMaster>& master = bench.master;
    std::shared_ptr<ItemsLayer> filled, bordered;
    BareFrame bare[2];
};

// The scene is made at the first call and never deleted, so its destructor does not run at program
// exit.
Scene& scene()
{
    static Scene* s = [] {
        auto* made = new Scene;
        // Both paths must draw the same frame before their times mean anything.
        for (bool border : {false, true}) {
            made->toolkitFrame(border);
            // The frame must be read back before bareLoop clears the shared framebuffer.
            const std::vector<std::uint8_t> ours = made->pixels();
            made->bareLoop(border);
            const std::vector<std::uint8_t> theirs = made->pixels();
            long differing = 0;
            // This counts colour channels, not pixels: 128 against 129 passes, 128 against 130
            // counts, and a pixel wrong in all four channels adds four.
            for (std::size_t i = 0; i < ours.size(); ++i) differing += std::abs(int(ours[i]) - int(theirs[i])) > 1;
            if (differing != 0) {
                std::fprintf(stderr, "the toolkit's frame differs from the bare loop's in %ld samples\n", differing);
                std::exit(1);
            }
        }
        return made;
    }();
    return *s;
}

void frame(benchmark::State& state, bool toolkit, bool border)
{
    // Fetching the scene before the loop keeps its construction and the pixel check out of the
    // measured time.
    Scene& s = scene();
    long allocations = 0;
    for (auto _ : state) {
        const long before = theAllocations.load();
        if (toolkit)
            s.toolkitFrame(border);
        else
            s.bareLoop(border);
        allocations += theAllocations.load() - before;
    }
    // kAvgIterations divides the sum by the number of iterations, so 3000 allocations in 100
    // frames are reported as 30.
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["items"] = kColumns * kRows;
}

void toolkitFills(benchmark::State& state) { frame(state, true, false); }
void bareFills(benchmark::State& state) { frame(state, false, false); }
void toolkitFillsWithBorders(benchmark::State& state) { frame(state, true, true); }
void bareFillsWithBorders(benchmark::State& state) { frame(state, false, true); }
BENCHMARK(toolkitFills)->Unit(benchmark::kMillisecond);
BENCHMARK(bareFills)->Unit(benchmark::kMillisecond);
BENCHMARK(toolkitFillsWithBorders)->Unit(benchmark::kMillisecond);
BENCHMARK(bareFillsWithBorders)->Unit(benchmark::kMillisecond);

// --- geometry -------------------------------------------------------------------

void geometryUpdates(benchmark::State& state)
{
    qvlUIGeometry g;
    g.xExpr = "10";
    g.yExpr = "50%-10";
    g.widthExpr = "100%-20 4";
    g.heightExpr = "50%";
    // Both parents are 400 high and 600 wide and differ only in their origin. Switching between
    // them gives each update a parent rectangle other than the last one.
    const qvlRect parents[2] = {{0, 0, 400, 600}, {10, 20, 410, 620}};
    long allocations = 0;
    std::size_t n = 0;
    for (auto _ : state) {
        const long before = theAllocations.load();
        g.parentRect = parents[n++ & 1];
        benchmark::DoNotOptimize(g.update(false));
        allocations += theAllocations.load() - before;
    }
    state.counters["allocs/update"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void fromCharsOfTheSameNumbers(benchmark::State& state)
{
    // The numbers follow the expressions of geometryUpdates in the order x, y, width, height,
    // without signs and percent marks. One iteration therefore parses seven numbers, against one
    // update of four expressions.
    const char* numbers[] = {"10", "50", "10", "100", "20", "4", "50"};
    for (auto _ : state)
        for (const char* text : numbers) {
            double value = 0;
            std::from_chars(text, text + std::strlen(text), value);
            benchmark::DoNotOptimize(value);
        }
}

// A fixed count replaces the library's own choice of iterations, so both run exactly a million
// times.
BENCHMARK(geometryUpdates)->Iterations(1000000);
BENCHMARK(fromCharsOfTheSameNumbers)->Iterations(1000000);

} // namespace
