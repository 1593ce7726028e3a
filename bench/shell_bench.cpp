// The shell's own share of a main-loop pass, and a store call as the page
// makes it (every call reads the list file whole, nothing is cached).

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "shell/Bridge.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"

namespace {

int idleCallback() { return 0; }

// One pass without the browser's work and the 3 ms sleep: the quit test and
// the per-pass callback, which the loop runs about 300 times a second.
void loopBookkeeping(benchmark::State& state)
{
    orvane::setMainLoopCallback(idleCallback);
    for (auto _ : state) {
        bool quit = orvane::isQuitRequested();
        benchmark::DoNotOptimize(quit);
        if (orvane::MainLoopCallback callback = orvane::mainLoopCallback()) benchmark::DoNotOptimize(callback());
    }
    orvane::setMainLoopCallback(nullptr);
}
BENCHMARK(loopBookkeeping);

// loadURLs on a list of 50 saved servers, as the splash page calls it.
void loadUrlsFromTheStore(benchmark::State& state)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "orvane-shell-bench";
    ::setenv("ORVANE_DATA_ROOT", root.c_str(), 1);
    std::string list;
    for (int i = 0; i < 50; ++i) {
        if (i) list += '|';
        list += "https://proof";
        list += std::to_string(i);
        list += ".example.com";
    }
    orvane::writeClientFile("startup.txt", list);
    orvane::MyV8Handler handler;
    for (auto _ : state) benchmark::DoNotOptimize(handler.Execute({"loadURLs", {}}, nullptr));
    std::filesystem::remove_all(root);
}
BENCHMARK(loadUrlsFromTheStore)->Unit(benchmark::kMicrosecond);

} // namespace
