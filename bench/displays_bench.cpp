// The display list answers from memory once built; the calls that ask the
// window system on every use (screen density, the adapter of a monitor)
// cost one XRandR enumeration each. Run under a virtual X server:
//   xvfb-run -a build/<dir>/bench/displays_bench
#include <benchmark/benchmark.h>

#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "platform/Displays.h"

namespace {

void xrandrEnumeration(benchmark::State& state)
{
    auto backend = orvane::platform::makeX11DisplayBackend();
    if (!backend->listHeads()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(backend->listHeads());
}
BENCHMARK(xrandrEnumeration);

void displayListLookup(benchmark::State& state)
{
    orvane::getDisplayList().refresh(false);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::getDisplayRectFromIndex(0));
}
BENCHMARK(displayListLookup);

void screenDensity(benchmark::State& state)
{
    orvane::logLevel = 0; // the density line is logged on every call
    for (auto _ : state) benchmark::DoNotOptimize(orvane::getScreenDPI(0));
}
BENCHMARK(screenDensity);

} // namespace
