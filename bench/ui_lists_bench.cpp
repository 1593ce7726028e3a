// Colour lists on llvmpipe, in one run:
// - a 5,000-row colour library written by the markup writer, read and built
//   into a list view (its rows filtered and laid out), beside bare libxml2
//   xmlReadMemory of the same documents (the list's and every row's);
// - a steady frame of that list beside one of a 50-row list: only the rows
//   that can be seen are laid out and drawn, so the two should be close.
// At the end the ratios are printed.
//
// Run under Xvfb: LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/rel/bench/ui_lists_bench

#include <GL/glew.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"

namespace {

using namespace orvane;

constexpr int kWidth = 400, kHeight = 600;

struct Scene {
    Scene()
    {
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
        glViewport(0, 0, kWidth, kHeight);

        instance = makeSharedViewerInstance("bench");
        instance->viewport.rect = instance->viewport.windowRect = {0, 0, kHeight, kWidth};
        view = std::make_shared<ShellView>();
        view->instance = instance;
        master = makeSharedLayerMaster(instance, view);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(instance->viewport.rect, 1, {0, 0}, {0, 0}, identity, 1);
        master->createUIObjectsLayer(0);
    }
    std::unique_ptr<platform::OffscreenGLContext> context;
    GLuint framebuffer = 0, colour = 0;
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> master;
};

Scene& scene()
{
    static Scene s;
    return s;
}

// A colour library as the panels write it: named colours with marks, a
// search row, the mark palette and strip.
std::string library(int rows)
{
    uiListViewParams p;
    p.id = "library";
    p.groupName = "colours";
    p.width = "360";
    p.height = "560";
    p.itemHeight = 24;
    p.colorTags = true;
    p.enableSearchField = true;
    p.itemColor = "rgb(30%,30%,30%)";
    p.itemColorAlt = "rgb(25%,25%,25%)";
    p.textColor = "white";
    for (int i = 0; i < rows; ++i) {
        p.labels.push_back("PANTONE " + std::to_string(100 + i) + " C");
        p.data.push_back(std::to_string(i));
    }
    uiBuilder builder;
    return builder.writeListView(p);
}

// The documents a list reads: its own and each row's (base64 inside it).
std::vector<std::string> documentsOf(const std::string& list)
{
    std::vector<std::string> documents{list};
    const std::string key = "content='";
    for (std::size_t at = list.find(key); at != std::string::npos; at = list.find(key, at)) {
        at += key.size();
        const std::size_t end = list.find('\'', at);
        documents.push_back(base64Decode(list.substr(at, end - at)));
        at = end;
    }
    return documents;
}

std::shared_ptr<qvlUIObjectListView> buildList(const std::string& text)
{
    auto list = std::make_shared<qvlUIObjectListView>(scene().master, nullptr);
    list->mId = "library";
    list->loadFromMarkup(text);
    list->setParentRect({0, 0, double(kHeight), double(kWidth)}, true);
    return list;
}

void libraryFromMarkup(benchmark::State& state)
{
    const std::string text = library(5000);
    std::size_t rows = 0;
    for (auto _ : state) {
        auto list = buildList(text);
        list->updateList();
        rows = list->mShownRows.size();
        list->release();
    }
    state.counters["rows"] = double(rows);
    if (rows != 5000) state.SkipWithError("the list did not build its 5,000 rows");
}

void bareXmlReadMemory(benchmark::State& state)
{
    const std::vector<std::string> documents = documentsOf(library(5000));
    for (auto _ : state)
        for (const std::string& text : documents) {
            xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_RECOVER);
            benchmark::DoNotOptimize(document);
            xmlFreeDoc(document);
        }
    state.counters["documents"] = double(documents.size());
}

void frame(benchmark::State& state, int rows)
{
    auto list = buildList(library(rows));
    list->draw(); // filters and arranges once
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        list->draw();
        glFinish();
    }
    list->release();
}

void frameOf5000Rows(benchmark::State& state) { frame(state, 5000); }
void frameOf50Rows(benchmark::State& state) { frame(state, 50); }

BENCHMARK(libraryFromMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(bareXmlReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(frameOf5000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(frameOf50Rows)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the medians stand for the benchmarks.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                name = run.run_name.function_name;
            }
            times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* a, const char* b) {
        const auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x == reporter.times.end() || y == reporter.times.end()) return;
        std::printf("%s / %s = %.2f\n", a, b, x->second / y->second);
    };
    ratio("libraryFromMarkup", "bareXmlReadMemory");
    ratio("frameOf5000Rows", "frameOf50Rows");
    benchmark::Shutdown();
    return 0;
}
