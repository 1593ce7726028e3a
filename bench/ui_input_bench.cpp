// The main thread's idle pass while a native editor is open (the input
// manager's pass and FLTK's events) beside a bare Fl::check() loop over one
// shown Fl_Input window, and the pass with no editor, which makes no FLTK
// call. Needs an X display (xvfb-run). At the end the ratio is printed.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <map>
#include <string>

#include "foundation/Dialogs.h"
#include "foundation/XmlDoc.h"
#include "ui/widgets/InputField.h"

using namespace orvane;

namespace {

void idlePassWithOneEditor(benchmark::State& state)
{
    if (!fltkDisplayReady()) {
        state.SkipWithError("no display");
        return;
    }
    ovInputManager& manager = ovInputManager::instance();
    auto* editor = new qvlUIInputField(nullptr, nullptr);
    myXmlDoc doc;
    doc.parse("<root x='100' y='100' width='200' height='21' text='MTIz' fontSize='12'/>", false);
    editor->parseAttributes(xmlDocGetRootElement(doc.document));
    manager.queueCreation(editor);
    runInputFieldPass(); // creates the window
    for (auto _ : state) {
        benchmark::DoNotOptimize(runInputFieldPass());
        waitForInputEvents();
    }
    state.counters["running"] = double(manager.runningCount());
    manager.closeAllNow();
}

void bareFlCheckWithOneInput(benchmark::State& state)
{
    if (!fltkDisplayReady()) {
        state.SkipWithError("no display");
        return;
    }
    auto* window = new Fl_Window(100, 100, 200, 21);
    window->border(0);
    auto* input = new Fl_Input(-1, -1, 201, 22);
    input->value("123");
    window->end();
    window->show();
    input->take_focus();
    Fl::check();
    for (auto _ : state) benchmark::DoNotOptimize(Fl::check());
    delete window;
    Fl::check();
}

void idlePassWithoutEditors(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(runInputFieldPass());
        waitForInputEvents();
    }
    state.counters["fltkWindows"] = fltkWindowsOpen() ? 1 : 0;
}

BENCHMARK(idlePassWithOneEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(bareFlCheckWithOneInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(idlePassWithoutEditors)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("idlePassWithOneEditor", "bareFlCheckWithOneInput");
    benchmark::Shutdown();
    return 0;
}
