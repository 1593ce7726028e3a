// What one pass of the main loop costs on the browser side: reading a large
// event off the pipe must not stall the 3 ms loop, an idle pass must be cheap,
// and a sync window-function call should take a few ms end to end.
#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "browser/Browser.h"
#include "browser/detail/Framing.h"
#include "browser/detail/Shim.h"

namespace {

using namespace std::chrono_literals;

// A 10 MB event, as a screenshot or a large page-call payload arrives, in 64 KiB reads.
static void framingTenMegabyteEvent(benchmark::State& state)
{
    const std::string payload(10u << 20, 'A');
    const std::string message = std::string(R"({"method":"Page.screencastFrame","params":{"data":")") + payload + "\"}}";
    std::string wire = message;
    wire.push_back('\0');
    for (auto _ : state) {
        orvane::devtools::MessageFramer framer;
        std::size_t parsed = 0;
        for (std::size_t at = 0; at < wire.size(); at += 65536) {
            framer.append(std::string_view(wire).substr(at, 65536));
            while (auto text = framer.next()) parsed += orvane::devtools::parseMessage(*text) ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(framingTenMegabyteEvent)->Unit(benchmark::kMillisecond);

static void decodeBridgeCall(benchmark::State& state)
{
    const std::string payload =
        R"({"f":"viewer_openProof","a":[["s","12"],["i",7],["s","a'b"],["d",2.5],["a",[["s","x"],["s","y"]]]],"q":3,"d":"doc","s":false})";
    for (auto _ : state) benchmark::DoNotOptimize(orvane::devtools::decodeCall(payload));
}
BENCHMARK(decodeBridgeCall);

// With chromium attached and an idle page: one pass and one sync call round trip.
class Chromium : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override
    {
        if (host) return;
        host = new orvane::BrowserHost;
        host->setWindowFunctions({{"ping", true, orvane::FunctionMode::sync}});
        host->setWindowFunctionHandler([](const orvane::FunctionCall&) { return orvane::JsValue::fromInt(1); });
        host->setLocalPagesFolder(std::filesystem::temp_directory_path());
        orvane::LaunchOptions options;
        options.headless = true;
        options.userDataDir = std::filesystem::temp_directory_path() / "orvane-browser-bench";
        if (!host->start(options)) {
            state.SkipWithError("chromium did not start");
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (host->appWindow() == orvane::kNoBrowser && std::chrono::steady_clock::now() < deadline) {
            host->doMessageLoopWork();
            std::this_thread::sleep_for(3ms);
        }
        const auto page = std::filesystem::temp_directory_path() / "orvane-browser-bench.htm";
        FILE* file = std::fopen(page.c_str(), "w");
        if (file) {
            std::fputs("<html><body>bench</body></html>", file);
            std::fclose(file);
        }
        host->loadUrl(host->appWindow(), "file://" + page.string());
        for (int i = 0; i < 300; ++i) {
            host->doMessageLoopWork();
            std::this_thread::sleep_for(3ms);
        }
    }
    static inline orvane::BrowserHost* host = nullptr;
};

BENCHMARK_F(Chromium, idlePass)(benchmark::State& state)
{
    for (auto _ : state) host->doMessageLoopWork();
}

BENCHMARK_F(Chromium, syncCallRoundTrip)(benchmark::State& state)
{
    // evaluate() answers the page's sync call while it waits for its own result.
    for (auto _ : state) {
        auto value = host->evaluate(host->appWindow(), "ping()");
        if (!value || value->intValue() != 1) state.SkipWithError("no answer");
    }
}
BENCHMARK_REGISTER_F(Chromium, syncCallRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
