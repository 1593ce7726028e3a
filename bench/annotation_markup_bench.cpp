// The annotation markup of a pen of 10^4 segments: read into an annotations
// layer and written back, beside libxml2's own parse of the same text with a
// walk over every segment's four attributes (xmlReadMemory, xmlGetProp), in
// one run. The pen read back is checked against the text first.
//
// Run: build/rel/bench/annotation_markup_bench

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "GLBenchSupport.h"
#include "annotations/AnnotationPencil.h"
#include "annotations/ImageAnnotationsLayer.h"

namespace {

using namespace orvane;

// Times three ways of handling one markup text: a bare libxml2 walk, a layer's read, and a read
// followed by a write. The text is built once, in a shared Fixture that checks the pen on first
// use, so a wrong read ends the program before any timing. kSegments sizes the text, the expected
// point count and the item rates, which keeps the three rates comparable per segment.
constexpr int kSegments = 10000;

// There is no whitespace between the elements, which bareLibxml2 relies on when it steps from node
// to node.
std::string penMarkup()
{
    std::string text = "<markup id=\"1\"><text>a pen</text><shape type=\"pen\" color=\"rgb(0%,0%,100%)\" lineThickness=\"2\">";
    for (int i = 0; i < kSegments; ++i) {
        // Fractional points: each segment a stroke of its own when read.
        const auto at = [](int k) { return std::to_string(100 + k % 900) + "." + std::to_string(k % 97 + 1); };
        // Segment i ends where segment i + 1 starts: for i = 0 the line runs from (100.1, 107.8)
        // to (101.2, 108.9). The whole part wraps after 900 values, so at(899) is 999.27 and
        // at(900) is 100.28.
        text += "<line x1=\"" + at(i) + "\" y1=\"" + at(i + 7) + "\" x2=\"" + at(i + 1) + "\" y2=\"" + at(i + 8) + "\"/>";
    }
    return text + "</shape></markup>";
}

struct Fixture {
    Fixture()
    {
        view.master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        auto layer = std::make_shared<ImageAnnotationsLayer>(view.master);
        layer->loadMarkup(text, std::nullopt);
        const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(layer->mPending);
        std::size_t points = 0;
        if (pen)
            for (const auto& stroke : pen->mStrokes) points += stroke.size();
        // Separate strokes give two points a segment, 20000 in all; a missing pen leaves the count
        // at 0 and fails too.
        if (points != 2 * kSegments) {
            std::fprintf(stderr, "the pen read %zu points, not %d (pictures in %s?)\n", points, 2 * kSegments,
                         ORVANE_VIEWER_RESOURCES);
            std::exit(1);
        }
    }
    bench::BenchView view{800, 600};
    std::string text = penMarkup();
};

Fixture& fixture()
{
    // Built by whichever benchmark runs first, outside its timed loop, and never deleted.
    static Fixture* const made = new Fixture;
    return *made;
}

void bareLibxml2(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(f.text.data(), int(f.text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        double sum = 0;
        // The root's first child is the text element, so the next one is the shape.
        xmlNodePtr shape = xmlDocGetRootElement(doc)->children->next;
        for (xmlNodePtr line = shape->children; line; line = line->next)
            for (const char* name : {"x1", "y1", "x2", "y2"}) {
                xmlChar* value = xmlGetProp(line, reinterpret_cast<const xmlChar*>(name));
                sum += std::atof(reinterpret_cast<const char*>(value));
                // xmlGetProp returns a copy that the caller has to free.
                xmlFree(value);
            }
        benchmark::DoNotOptimize(sum);
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(bareLibxml2)->Unit(benchmark::kMillisecond);

void readAnnotationMarkup(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new layer for each iteration keeps the reads independent; making and destroying it is
        // timed too.
        auto layer = std::make_shared<ImageAnnotationsLayer>(f.view.master);
        layer->loadMarkup(f.text, std::nullopt);
        benchmark::DoNotOptimize(layer->mPending);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(readAnnotationMarkup)->Unit(benchmark::kMillisecond);

void readAndWriteAnnotationMarkup(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto layer = std::make_shared<ImageAnnotationsLayer>(f.view.master);
        layer->loadMarkup(f.text, std::nullopt);
        const std::optional<std::string> written = layer->nodeMarkup("1");
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(readAndWriteAnnotationMarkup)->Unit(benchmark::kMillisecond);

} // namespace
