// The spot reference table is searched linearly by exact name: a miss over a
// full table (5000 entries) must stay far below a millisecond, since channel
// panels look up every spot channel of a proof.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/ColourLibraries.h"
#include "foundation/Folders.h"

namespace {

struct ReferenceFixture {
    ReferenceFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "spotref-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "Verification");
        std::FILE* file = std::fopen((folder / "Verification/Spot_PANTONE_Ref.txt").c_str(), "w");
        for (int i = 0; i < 5000; ++i)
            std::fprintf(file, "PANTONE^%d^C|0,%d,76,0|47.5,70.2,45.1\r\n", i, i % 100);
        std::fclose(file);
        orvane::setViewerResourcesFolder(folder.string());
        orvane::loadPantoneReference();
    }
    ~ReferenceFixture() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

ReferenceFixture& fixture()
{
    static ReferenceFixture f;
    return f;
}

void spotLookupMiss(benchmark::State& state)
{
    fixture();
    float lab[3];
    for (auto _ : state) benchmark::DoNotOptimize(orvane::parseSeparatedValues("PANTONE^none^C", lab, nullptr, nullptr));
}
BENCHMARK(spotLookupMiss);

void spotLookupLastEntry(benchmark::State& state)
{
    fixture();
    float lab[3];
    for (auto _ : state) benchmark::DoNotOptimize(orvane::parseSeparatedValues("PANTONE^4999^C", lab, nullptr, nullptr));
}
BENCHMARK(spotLookupLastEntry);

void spotFromNumbers(benchmark::State& state)
{
    float lab[3];
    for (auto _ : state) benchmark::DoNotOptimize(orvane::parseSeparatedValues("Spot 52.3 -20 31", lab, nullptr, nullptr));
}
BENCHMARK(spotFromNumbers);

} // namespace
