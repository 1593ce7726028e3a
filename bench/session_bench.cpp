// The on-demand costs of the session model: a channel's lookup table is
// computed afresh for every request, an upload chunk is read, encoded and
// written into a script per request, and a session document is read whole at
// every viewer start or reload.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Logger.h"
#include "session/PrintProcess.h"
#include "session/SessionServices.h"
#include "session/Uploads.h"
#include "session/ViewerParmsReader.h"

namespace {

using namespace orvane;

void processLut(benchmark::State& state)
{
    const std::vector<CurvePoint> points = flexoCurvePoints();
    for (auto _ : state) benchmark::DoNotOptimize(computeProcessLuts(points));
}
BENCHMARK(processLut);

void uploadChunk(benchmark::State& state)
{
    const std::string path = "/tmp/orvane-session-bench-chunk.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(kUploadChunkSize, 'x');
    }
    std::size_t bytes = 0;
    setPageScriptRunner([&](const std::string& script) {
        bytes = script.size();
        return true;
    });
    uploadColorFile& upload = colorFileUpload();
    for (auto _ : state) {
        upload.running = false;
        if (!startColorFileUpload(path, "Bench", false, nullptr, nullptr, nullptr)) state.SkipWithError("no upload");
        benchmark::DoNotOptimize(bytes);
    }
    setPageScriptRunner({});
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * kUploadChunkSize);
}
BENCHMARK(uploadChunk)->Unit(benchmark::kMillisecond);

void readSession(benchmark::State& state)
{
    std::ifstream in(ORVANE_SESSION_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    logLevel = 0;   // the fixture's duplicate profiles would be reported on every pass
    for (auto _ : state) {
        ViewerParameters params;
        benchmark::DoNotOptimize(parseViewerParms(params, xml, nullptr, nullptr));
    }
}
BENCHMARK(readSession)->Unit(benchmark::kMicrosecond);

} // namespace
