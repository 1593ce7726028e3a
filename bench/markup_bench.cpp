// A group document of 2,000 "object64" children read through CreateGroup
// (base64 decoding, the group's and every object's markup parsed, the row
// laid out), beside bare libxml2 parsing the same decoded documents with
// xmlReadMemory, in one run; the reader reports its time over the bare one
// as "ratio" (goal: at most 2).
//
// One frame of 50 groups of 20 boxes each, drawn through the UI-objects layer
// on llvmpipe into a 1920 x 1080 framebuffer, with the allocations it makes.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/markup_bench

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#define ORVANE_BENCH_COUNT_ALLOCATIONS
#include "GLBenchSupport.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"

namespace {

using namespace orvane;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kObjects = 2000;
constexpr int kGroups = 50, kPerGroup = 20;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A box that does what the reader needs of an object's loader: it parses its
// markup and takes its place and size from the box element. The rest of
// the box's attributes are the toolkit's (objectsFromTheirMarkup shows that
// part, with them read).
class MarkupBox : public qvlUIObjectRect {
public:
    MarkupBox(const std::shared_ptr<qvlLayerMaster>& master, bool allAttributes)
        : qvlUIObjectRect(master, nullptr), myAllAttributes(allAttributes)
    {
    }
    bool loadFromMarkup(const std::string& markup) override
    {
        myXmlDoc doc(markup);
        const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
        for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            if (myAllAttributes && !parseAttributes(child)) continue;
            mGeometry.readXmlAttributes(child);
            break;
        }
        return doc.document != nullptr;
    }

private:
    bool myAllAttributes;
};

std::string objectMarkup(int i, int width, int height)
{
    return "<root type='box'><HBox x='0' y='1' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "' color='rgb(" + std::to_string(40 + i % 200) +
           ",90,160)' borderColor='black' cornerSize='0' onClick='pick(?#," + std::to_string(i) + ")'></HBox></root>";
}

std::string groupMarkup(int left, int top, int width, int height)
{
    return "<root><HBox x='" + std::to_string(left) + "' y='" + std::to_string(top) + "' width='" +
           std::to_string(width) + "' height='" + std::to_string(height) +
           "' color='rgba(20%,20%,20%,90%)' align='left' spacing='1' shadowSize='4' priority='1'></HBox>"
           "<scrollBar orientation='horizontal'/></root>";
}

/// The group document and, for the bare parse, the same documents decoded.
struct Documents {
    std::string document;
    std::vector<std::string> decoded;
    Documents(int objects, int left, int top, int width, int height, int objectWidth, int objectHeight, int id)
    {
        const std::string group = groupMarkup(left, top, width, height);
        document = "<root><groupBox id='g" + std::to_string(id) + "' type='strip' content='" + base64Encode(group) + "'/>";
        decoded.push_back(group);
        for (int i = 0; i < objects; ++i) {
            const std::string object = objectMarkup(i, objectWidth, objectHeight);
            document += "<object64 type='box' id='o" + std::to_string(i) + "' content='" + base64Encode(object) + "'/>";
            decoded.push_back(object);
        }
        document += "</root>";
    }
};

struct Scene {
    Scene()
    {
        layer = std::static_pointer_cast<qvlUIObjectsLayer>(master->createUIObjectsLayer(0));
        layer->registerObjectType("box", [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<MarkupBox>(m, false);
        });
    }

    bench::OffscreenTarget target{kWidth, kHeight};
    bench::BenchView bench{kWidth, kHeight};
    std::shared_ptr<ShellView>& view = bench.view;
    std::shared_ptr<qvlLayerMaster>& master = bench.master;
    std::shared_ptr<qvlUIObjectsLayer> layer;
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

const Documents& bigDocument()
{
    static const Documents* d = new Documents(kObjects, 0, 0, kWidth, 40, 30, 30, 0);
    return *d;
}

/// libxml2 alone: the group document and every decoded document parsed.
void parseBare(const Documents& d)
{
    int parsed = 0;
    xmlDocPtr outer = xmlReadMemory(d.document.data(), int(d.document.size()), nullptr, "UTF-8", XML_PARSE_RECOVER);
    parsed += outer != nullptr;
    xmlFreeDoc(outer);
    for (const std::string& text : d.decoded) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_RECOVER);
        parsed += doc != nullptr;
        xmlFreeDoc(doc);
    }
    benchmark::DoNotOptimize(parsed);
}

// Both sides in every iteration, one after the other, so that the load of a
// shared machine weighs on both alike; the iteration time is the reader's.
void createGroupBesideBareLibxml2(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Scene& s = scene();
    const Documents& d = bigDocument();
    double ours = 0, bare = 0;
    for (auto _ : state) {
        s.layer->release();
        auto start = Clock::now();
        parseBare(d);
        bare += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        const std::shared_ptr<qvlUIGroup> group = s.layer->CreateGroup(d.document, true, nullptr, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ours += seconds;
        state.SetIterationTime(seconds);
        if (!group || group->children().size() != std::size_t(kObjects)) {
            state.SkipWithError("the group lost objects");
            return;
        }
    }
    s.layer->release();
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["ratio"] = ours / bare;
}

// The part of createGroup that is the objects' own: each made and loaded
// from its decoded markup without the reader around it; with argument 1 the
// box also reads all its attributes, as the toolkit's boxes do.
void objectsFromTheirMarkup(benchmark::State& state)
{
    Scene& s = scene();
    const Documents& d = bigDocument();
    std::vector<std::shared_ptr<qvlUIObject>> made;
    made.reserve(d.decoded.size());
    for (auto _ : state) {
        state.PauseTiming();
        made.clear();
        state.ResumeTiming();
        for (std::size_t i = 1; i < d.decoded.size(); ++i) {
            auto object = std::make_shared<MarkupBox>(s.master, state.range(0) != 0);
            object->loadFromMarkup(d.decoded[i]);
            made.push_back(std::move(object));
        }
    }
    made.clear();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void frameOf50Groups(benchmark::State& state)
{
    Scene& s = scene();
    s.layer->release();
    constexpr int columns = 10, rows = 5;
    for (int g = 0; g < kGroups; ++g) {
        const int left = (g % columns) * (kWidth / columns) + 4, top = (g / columns) * (kHeight / rows) + 4;
        const Documents d(kPerGroup, left, top, kWidth / columns - 8, kHeight / rows - 8, 8, 150, g);
        if (!s.layer->CreateGroup(d.document, true, nullptr, {})) {
            state.SkipWithError("no group");
            return;
        }
    }
    const auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        qvlLayerMaster::renderLayersForView(s.view, false, 0, 0, kWidth, kHeight, false, 0, 0, 0, 0, 1, 72, kIdentity);
        glFinish();
    };
    frame(); // the first frame lays the groups out
    long allocations = 0;
    for (auto _ : state) {
        const long before = theAllocations;
        frame();
        allocations += theAllocations - before;
    }
    state.counters["allocations/frame"] = double(allocations) / double(state.iterations());
    s.layer->release();
}

} // namespace

BENCHMARK(createGroupBesideBareLibxml2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(objectsFromTheirMarkup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(frameOf50Groups)->Unit(benchmark::kMillisecond);
