// copyFile against the library's own copy on the same file, and the cost of a
// path split (one stat each, which is why callers keep the value).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "foundation/Path.h"

namespace fs = std::filesystem;

namespace {

// Holds the one source file and the one target that both copy benchmarks use. The stream is local
// to the constructor, so it is flushed and closed before anyone copies the file or asks its size.
struct CopyFixture {
    CopyFixture()
    {
        folder = fs::temp_directory_path() / ("orvane-path-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        source = folder / "source.bin";
        target = folder / "target.bin";
        std::ofstream out(source, std::ios::binary);
        const std::string block(1 << 20, 'p');
        for (int i = 0; i < 64; ++i) out << block; // 64 MiB: 64 fills of the copy buffer
    }
    ~CopyFixture()
    {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder, source, target;
};

// Made on first use, before the timed loop, so a run of pathSplit alone writes no 64 MiB file.
CopyFixture& fixture()
{
    static CopyFixture f;
    return f;
}

void ourCopyFile(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        if (!orvane::copyFile(f.target.c_str(), f.source.c_str())) state.SkipWithError("copy failed");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(f.source)));
}
BENCHMARK(ourCopyFile)->Unit(benchmark::kMillisecond);

void bareCopyFile(benchmark::State& state)
{
    auto& f = fixture();
    // Without overwrite_existing the second pass would throw, as the target is there by then.
    // Other failures throw too, so there is no result to test.
    for (auto _ : state) fs::copy_file(f.source, f.target, fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(f.source)));
}
BENCHMARK(bareCopyFile)->Unit(benchmark::kMillisecond);

void pathSplit(benchmark::State& state)
{
    const std::string text = "/home/user/.local/share/QVL Color Software/OV Sivane Desktop/tmp/proof.tif?x=1";
    for (auto _ : state) {
        // Built and destroyed in each pass, so the figure covers the path's whole life.
        orvane::myPath path(text);
        benchmark::DoNotOptimize(path.folder);
    }
}
BENCHMARK(pathSplit);

} // namespace
