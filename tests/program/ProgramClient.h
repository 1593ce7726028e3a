#pragma once

// The whole client as the program starts it, on the demo server, for the
// tests of the paths and lifetimes between its threads: every area installed,
// the shell's downloads in process, the page in node (its answers handed back
// through the dispatcher, as the browser hands them), the viewer drawing the
// chart on its own thread, the test's thread the main loop.

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ChartViewer.h"
#include "FakeSpotread.h"
#include "calibration/ui/CalibrationRun.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasState.h"
#include "devices/drivers/Instrument.h"
#include "foundation/Base64.h"
#include "foundation/LoopWake.h"
#include "foundation/TimerService.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "panels/InfoPanel.h"
#include "platform/GLContext.h"
#include "session/AsyncCalls.h"
#include "session/SessionServices.h"
#include "session/SessionState.h"
#include "shell/Bridge.h"
#include "shell/CalibratorCommands.h"
#include "shell/Dispatcher.h"
#include "shell/SessionWiring.h"
#include "shell/program/Startup.h"
#include "support/PngFile.h"
#include "support/TempRoot.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIImage.h"
#include "widgets/FloatingWidget.h"
#include "widgets/WidgetsManager.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/libraries/LabEditWindow.h"
#include "widgets/profiles/ProfilesListWidget.h"


// fontconfig (under FLTK: the widgets' native editors) keeps its font cache
// to the end of the process on purpose; so, now and then, does llvmpipe for
// the shaders it compiled (its JIT's memory and unwind tables, nothing of ours
// on the stack).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:swrast_dri.so\n"; }

namespace orvane::test {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline const std::string kPressProfile = std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc";

/// A spotread (tests/support/FakeSpotread.cpp) that stops answering as the
/// set-up asks it for its instruments: a probe of a port that blocks.
inline const char* const kHangingSpotread = "[usage]\nhang\n[session]\nhang\n";

/// A spotread for the measurement panel's i1Display Pro: it lists the
/// instrument and answers the reading of the sensor's calibration, then
/// stops answering at the next reading, MEASURE's.
inline std::string spotreadSilentAtMeasure()
{
    return spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + kReadingPrompt + "key\n" +
           "say \\n\\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.0 0.0 0.0\\n\\n\n" +
           kReadingPrompt + "key\nhang\n";
}

// What the server's page defines beside the proxy (tools/proof-server/web/
// spa.html): the proof start the client asks for, and its answer to the
// viewer's end.
const char* const kPagePrelude = R"js(
window.startDesktopViewerDirectWithTicket = function (proof, image, ticket) {
  const local = proof === 2 ? "<settings><viewBooth connection='JUST Normlicht' offset='0'/></settings>" : "";
  const start = (xml) => ov("viewer_startDesktopViewer", sessionServerBase + "/ProofServer", image, xml, "", local);
  proxy.S_APIGetCompleteProofXMLString({inProofID: proof, securityTicket: ticket}, true,
      (res) => start(String(res)), () => start("<viewer proof='" + proof + "'/>"));
};
window.closeProof = function () {};
window.viewBoothCalibrated = (...args) => ov("viewBoothCalibrated", ...args);
)js";

// The window functions the shell registers in the page (the bridge's table),
// each a bridge call.
inline std::string bridgeFunctionsScript()
{
    std::string script;
    for (const BridgeFunction& f : bridgeFunctionTable())
        script += "if (typeof window." + std::string(f.name) + " !== 'function') window." + f.name + " = (...args) => ov('" +
                  f.name + "', ...args);\n";
    return script;
}

/// The browser window as the shell sees it: the scripts it runs go to the page.
class PageBrowser : public ShellBrowser {
public:
    void loadUrl(const std::string&) override {}
    void executeJavaScript(const std::string& script) override
    {
        std::lock_guard lock(myMutex);
        myScripts.push_back(script);
    }
    void showWindow(bool) override {}
    void clearBrowserCache() override {}
    void printFile(const std::string&) override {}
    std::optional<WindowPosition> windowPosition() override { return WindowPosition{false, 100, 80, 1000, 700}; }
    std::vector<std::string> take()
    {
        std::lock_guard lock(myMutex);
        std::vector<std::string> out;
        out.swap(myScripts);
        return out;
    }

private:
    std::mutex myMutex;
    std::vector<std::string> myScripts;
};

// A page value as the bridge's shim tags it: whole numbers in 32 bits are ints.
inline JsValue pageValue(const json& value)
{
    if (value.is_boolean()) return JsValue::fromBool(value.get<bool>());
    if (value.is_string()) return JsValue::fromString(value.get<std::string>());
    if (value.is_number_integer()) {
        const double wide = value.get<double>();
        if (wide >= -2147483648.0 && wide <= 2147483647.0) return JsValue::fromInt(value.get<std::int32_t>());
        return JsValue::fromDouble(wide);
    }
    if (value.is_number()) return JsValue::fromDouble(value.get<double>());
    if (value.is_array()) {
        std::vector<JsValue> items;
        for (const json& item : value) items.push_back(pageValue(item));
        return JsValue::fromArray(std::move(items));
    }
    if (value.is_null()) return JsValue::makeNull();
    return JsValue::makeObject();
}

inline int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

/// The whole client as the program starts it, on the demo server: every
/// area installed, the shell's downloads in process, the page in node, the
/// viewer drawing the chart on its own thread, this thread the main loop.
class Client {
public:
    /// `beforeTheViewer` runs once every area is installed, before the viewer starts.
    explicit Client(const std::function<void()>& beforeTheViewer = {})
    {
        markMainLoopThread();
        threadsBefore = threadCount();
        installClientAreas();
        installSessionModel();
        theFacade().setBrowser(browser);
        hostCallbacks().calibratorCommand = [](const std::string& command) {
            (void)calibratorCommandHandler(command.c_str());
        };
        // The dialogs a control opens, answered here.
        setMessageBoxHandler([this](const std::string& title, const std::string& text) {
            std::lock_guard lock(myMutex);
            boxes.push_back(title + ": " + text);
        });
        // The file chooser picks a file of the kind it is asked for.
        const auto copy = [](const std::filesystem::path& from, const std::string& name) {
            const std::filesystem::path to = test::tempRoot() / name;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
            return to.string();
        };
        const std::string profile = copy(test::kChartDisplayProfile, "AdobeRGB1998.icc");
        const std::string colours = (test::tempRoot() / "Table Spots.CIE").string();
        if (std::FILE* out = std::fopen(colours.c_str(), "w")) {
            std::fputs("CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                       "NUMBER_OF_SETS 2\nBEGIN_DATA\nTableRed 48.5 68.2 48.9\nTableBlue 32.1 21.4 -62.7\nEND_DATA\n",
                       out);
            std::fclose(out);
        }
        const std::string substrate = copy(std::string(ORVANE_SAMPLE_PROOF) + "/Substrates/Gloss_Label/icon.jpg", "Table Label.jpg");
        setProfileFileChooser([=](const std::string&, const std::string& extensions, bool, const std::string&) {
            std::string kind = extensions;
            std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (kind.find("icc") != std::string::npos) return std::vector<std::string>{profile};
            if (kind.find("cie") != std::string::npos) return std::vector<std::string>{colours};
            if (kind.find("jpg") != std::string::npos) return std::vector<std::string>{substrate};
            return std::vector<std::string>{};
        });
        setCurrentSecurityTicket("demo-ticket");
        if (beforeTheViewer) beforeTheViewer();
        chart = std::make_unique<test::ChartViewer>(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    }
    ~Client()
    {
        chart.reset();
        setProfileFileChooser({});
        setMessageBoxHandler({});
        uninstallSessionModel();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool started() const { return shell.started() && chart && chart->started(); }

    /// One turn of the main loop: the posted tasks, the timers, the pass.
    void turn()
    {
        shell.pump();
        (void)platform::pollTimers();
        (void)mainThreadCallback();
    }

    /// Runs the scripts the client has sent its page since the last run, after
    /// `pageSide` (the page's own doing), in the live page; hands each of the
    /// page's bridge calls back through the dispatcher. The calls handed back.
    int runPage(const std::vector<std::string>& pageSide = {})
    {
        std::vector<std::string> scripts = pageSide;
        {
            const std::vector<std::string> all = chart->pageCalls();
            for (std::size_t i = mySentCalls; i < all.size(); ++i) scripts.push_back(all[i]);
            mySentCalls = all.size();
        }
        for (std::string& script : browser->take()) scripts.push_back(std::move(script));
        if (scripts.empty()) return 0;
        scripts.insert(scripts.begin(), {bridgeFunctionsScript(), kPagePrelude});
        const std::string input = (test::tempRoot() / "page-input.json").string();
        if (std::FILE* out = std::fopen(input.c_str(), "w")) {
            const std::string text =
                json{{"server", shell.server.url}, {"proxyScript", ORVANE_SESSION_PROXY_SCRIPT}, {"scripts", scripts}}
                    .dump();
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
        const std::string command = std::string("'") + ORVANE_NODE_PROGRAM + "' '" + ORVANE_LIVE_PAGE + "' '" + input + "'";
        std::string output;
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            ::pclose(pipe);
        }
        const json page = json::parse(output, nullptr, false);
        if (page.is_discarded()) {
            const std::filesystem::path kept = test::tempRoot() / ("page-input-" + std::to_string(++myUnread) + ".json");
            std::filesystem::copy_file(input, kept, std::filesystem::copy_options::overwrite_existing);
            pageErrors.push_back("the page's output does not read (its input is kept in " + kept.string() +
                                 "): " + output.substr(0, 200));
            return 0;
        }
        int handed = 0;
        for (const json& event : page.value("events", json::array())) {
            if (event.contains("alert")) alerts.push_back(event["alert"].get<std::string>());
            if (event.contains("error")) {
                const std::size_t index = event.value("index", std::size_t(0));
                pageErrors.push_back(event.value("message", std::string()) + " in " +
                                     (index < scripts.size() ? scripts[index].substr(0, 120) : std::string()));
            }
            if (!event.contains("bridge")) continue;
            const std::string name = event["bridge"].get<std::string>();
            std::vector<JsValue> args;
            for (const json& arg : event.value("args", json::array())) args.push_back(pageValue(arg));
            if (indirectV8Handler_Execute(browser, 0, makeBridgeMessage(name, args)))
                delivered.insert(name);
            else
                otherCalls.push_back(name);
            ++handed;
        }
        return handed;
    }

    /// Runs `task` on the viewer's UI thread between its frames, turning the
    /// main loop and the page meanwhile; nullopt when it has not run in time.
    template <class Task>
    auto onViewer(Task task, std::chrono::seconds limit = 60s) -> std::optional<decltype(task())>
    {
        using Result = decltype(task());
        const auto result = std::make_shared<std::optional<Result>>();
        const auto ran = std::make_shared<std::atomic<bool>>(false);
        chart->instance->onViewerUIThread([task, result, ran](ShellViewer&) {
            result->emplace(task());
            *ran = true;
        });
        if (!turnUntil([&] { return ran->load(); }, limit)) return std::nullopt;
        return *result;
    }

    /// The measurement panel's MEASURE with the i1Display Pro, on the viewer
    /// thread as a user takes it: the panel opened, the instrument chosen
    /// and its sensor calibrated beforehand (the calibration's prompt is an
    /// FLTK box nobody here would answer), then MEASURE pressed. True once
    /// its reading has given `spotread` its key: the reading then waits.
    bool measureWithThePanel(const FakeSpotread& spotread)
    {
        const std::shared_ptr<qvlViewer> viewer = chart->viewer;
        const std::optional<bool> ready = onViewer([viewer] {
            viewer->togglePanel("meas", true);
            const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(*viewer);
            if (!panel) return false;
            panel->chooseSensor("i1Display Pro", false);
            const std::shared_ptr<instrument> driver = theMeasSettings().currentInstrument;
            return driver && driver->calibrate() && !sensorNeedsCalibration();
        });
        if (!ready || !*ready) return false;
        const ShellLayerMasterRef layout =
            onViewer([viewer] { return viewer->layoutLayerMaster(); }).value_or(nullptr);
        if (!layout) return false;
        const std::size_t keys = spotread.keys().size();
        layout->addDelayedAction("measureColorMeasPanel(false)");
        return turnUntil([&] { return spotread.keys().size() > keys; }, 30s);
    }

    /// Turns the main loop (and the page) until `done`; false after `limit`.
    template <class Done>
    bool turnUntil(Done done, std::chrono::seconds limit = 60s)
    {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            turn();
            if (done()) return true;
            if (runPage() == 0) std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    /// Turns the main loop and the page until nothing new comes: no script for
    /// the page, no page-query call waiting, the viewer's queue run.
    bool settle(std::chrono::seconds limit = 60s)
    {
        const auto until = Clock::now() + limit;
        int quiet = 0;
        while (Clock::now() < until) {
            turn();
            if (runPage() > 0 || asyncCallQueueLength() > 0) {
                quiet = 0;
                continue;
            }
            if (chart->instance->getViewer()) {
                const auto barrier = std::make_shared<std::atomic<bool>>(false);
                chart->instance->onViewerUIThread([barrier](ShellViewer&) { *barrier = true; });
                const auto by = Clock::now() + 20s;
                while (!*barrier && Clock::now() < by) {
                    turn();
                    std::this_thread::sleep_for(1ms);
                }
            }
            if (++quiet >= 3) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    /// The viewer still draws: the chart's flat patch in lcms2's colour, and a
    /// pointer move over it answered with a frame.
    ::testing::AssertionResult draws()
    {
        test::ChartViewer& c = *chart;
        bool shown = false;
        const auto until = Clock::now() + 90s;
        while (!shown && Clock::now() < until) {
            const std::optional<bool> now = onViewer([&c] { return c.patchShown() && c.tilesIn(); }, 30s);
            if (!now) return ::testing::AssertionFailure() << "the viewer's UI thread did not come round";
            shown = *now;
            if (!shown) turnUntil([] { return false; }, 1s);
        }
        if (!shown) {
            const std::string state = onViewer([&c] {
                                          const std::shared_ptr<qvlImg> image = c.viewer->getSelected();
                                          return "set-up state " + std::to_string(image ? image->setupState : -1) +
                                                 (c.tilesIn() ? ", every tile in" : ", tiles missing");
                                      }).value_or("no answer from the viewer");
            saveScreenshot("not-drawn-" + std::to_string(++myShots) + ".png");
            return ::testing::AssertionFailure()
                   << "the chart's patch is not shown in lcms2's colour: shown " << c.shown[0] << "," << c.shown[1]
                   << "," << c.shown[2] << " lcms2 " << c.expected[0] << "," << c.expected[1] << "," << c.expected[2]
                   << " (" << state << ")";
        }
        const std::uint64_t from = platform::glSwapCount(c.window);
        const std::intptr_t at = std::intptr_t(c.patchX & 0xFFFF) | std::intptr_t((c.patchY + ++myMoves % 7) & 0xFFFF) << 16;
        if (!platform::postWindowMessage(c.window, platform::kMessageMouseMove, 0, at))
            return ::testing::AssertionFailure() << "the pointer move did not reach the window";
        if (!turnUntil([&] { return platform::glSwapCount(c.window) > from; }, 30s))
            return ::testing::AssertionFailure() << "no frame after a pointer move";
        return ::testing::AssertionSuccess();
    }

    /// What went wrong in the page since the last look: its errors and alerts.
    std::string pageTrouble()
    {
        std::string text;
        for (const std::string& e : pageErrors) text += "\n  page error: " + e;
        for (const std::string& a : alerts) text += "\n  page alert: " + a;
        pageErrors.clear();
        alerts.clear();
        return text;
    }

    test::LoopbackShell shell;
    std::shared_ptr<PageBrowser> browser = std::make_shared<PageBrowser>();
    std::unique_ptr<test::ChartViewer> chart;
    int threadsBefore = 0;
    /// Every dispatcher row the page's calls reached, and the calls no row took.
    std::set<std::string> delivered;
    std::vector<std::string> otherCalls;
    std::vector<std::string> alerts, pageErrors;
    std::vector<std::string> boxes;

private:
    // The viewer's window into ORVANE_SCREENSHOTS, when it names a folder.
    void saveScreenshot(const std::string& name)
    {
        const char* folder = std::getenv("ORVANE_SCREENSHOTS");
        int x = 0, y = 0, width = 0, height = 0;
        if (!folder || !platform::windowRect(chart->window, x, y, width, height)) return;
        const std::vector<std::uint32_t> all = platform::readPixels(chart->window, 0, 0, width, height);
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : all)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        if (!all.empty()) (void)test::writePng(std::string(folder) + "/" + name, width, height, 3, rgb);
    }

    std::mutex myMutex;
    int myShots = 0;
    std::size_t mySentCalls = 0;
    int myMoves = 0;
    int myUnread = 0;
};

/// A suite's one client, made before its first test and ended after its
/// last: the demo server, the page and the viewer's start take seconds.
class ClientSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { client = new Client; }
    static void TearDownTestSuite()
    {
        delete client;
        client = nullptr;
    }
    static inline Client* client = nullptr;
};

} // namespace orvane::test
