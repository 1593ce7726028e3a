// The paths between the client's threads, walked in the whole program: a real
// viewer draws the demo server's chart on its own thread while this thread,
// as the main loop, sends the viewer every row of the page's table (each
// answer as the server's page gives it, run in node against the demo server
// and handed back through the dispatcher, as the browser hands it), opens
// every floating widget and clicks each of its controls, uploads a profile
// from the information panel, opens a second proof and closes the viewer.
// A reach into another thread's state aborts (the owner checks), a race ends
// the run under ThreadSanitizer; each case names its path.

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
#include "calibration/ui/CalibrationRun.h"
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

namespace orvane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kPressProfile = std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc";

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
std::string bridgeFunctionsScript()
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
JsValue pageValue(const json& value)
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

int threadCount()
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
    Client()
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

class ThreadPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { client = new Client; }
    static void TearDownTestSuite()
    {
        delete client;
        client = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(client->shell.started()) << "the demo server did not start";
        ASSERT_TRUE(client->chart->started()) << "no window: is the test running on a display of its own?";
    }

    static Client* client;
};
Client* ThreadPaths::client = nullptr;

// A page-side script: the proxy's operation, its answer handed to `row`.
std::string answered(const std::string& operation, const std::string& params, const std::string& row)
{
    return "proxy." + operation + "(" + params + ", true, (res, xml, text) => ov('" + row +
           "', res), () => alert('" + operation + " failed'));";
}

struct RowCase {
    const char* row;
    /// What the page does to send it: its own function, a proxy call whose
    /// answer it hands on, or the call in the shape the server's page makes.
    std::string pageScript;
    /// Run on the viewer's UI thread before: the client's own call the page answers.
    std::function<void()> clientCall;
};

TEST_F(ThreadPaths, theStartDrawsTheChart) { EXPECT_TRUE(client->draws()) << "the viewer's start"; }

// Each row the page sends on its own, or in answer to a call of the client's,
// while the viewer draws; the viewer draws on after each.
TEST_F(ThreadPaths, everyRowOfThePageReachesTheViewerOnItsThread)
{
    const std::string server = client->shell.server.url;
    const std::string proofXml = test::completeProofXml(server, 1);
    ASSERT_NE(proofXml.find("<images>"), std::string::npos);
    const json proofText = proofXml;
    const std::vector<RowCase> rows = {
        {"viewer_loginStatusCallback", "ov('viewer_loginStatusCallback', 'valid');", {}},
        {"viewer_setImageLockedCallback", "checkImageIsLocked(102);", {}},
        {"viewer_calculateSignoffCallback", "calculateSignoffsAndUpdate(1);", {}},
        {"viewer_spotsUpdatedCallback", "ov('viewer_spotsUpdatedCallback');", {}},
        {"viewer_colorLibUpdatedReturn", "ov('viewer_colorLibUpdatedReturn');", {}},
        {"viewer_download4PrintURLReady", "ov('viewer_download4PrintURLReady', sessionServerBase + '/ProofServer/print/1.pdf');", {}},
        {"viewer_updateNotesCallback", "refreshImageNotes(102);", {}},
        {"viewer_newNoteAddedCallback",
         "appendImageNote(1, '" + base64Encode("<note ObjectID='102' noteType='pageNote' text='From the table'/>") + "');", {}},
        {"viewer_getProofDataReturned", "",
         [] { callS_APIGetCompleteProofXMLString(1, "~stopEverything()~updateProofCallback()"); }},
        {"viewer_updateProofCallback", "ov('viewer_updateProofCallback', " + proofText.dump() + ");", {}},
        {"webservice_serverPrefsReceived",
         answered("S_getServerPrefs", "{adminSecurityTicket: 'demo-admin-ticket'}", "webservice_serverPrefsReceived"), {}},
        {"webservice_companyPrintProcessesReceived",
         "proxy.S_getServerPrefs({adminSecurityTicket: 'demo-admin-ticket'}, true, (res) => {"
         " const m = /<defaultProcessesV6>([^<]*)<\\/defaultProcessesV6>/.exec(String(res));"
         " ov('webservice_companyPrintProcessesReceived', m ? m[1] : ''); });", {}},
        {"webservice_getColorLABValueCallback",
         "proxy.S_APIGetColorLAB({libraryPath: '4/Brand Colors__colorLib', colorName: 'Orange', securityTicket: 'demo-ticket'},"
         " true, (res) => ov('webservice_getColorLABValueCallback', res, 'colors'));", {}},
        {"colorsWidget_getProofFoldersXMLReturn",
         "ov('colorsWidget_getProofFoldersXMLReturn', '" + base64Encode("<folders><folder name='Demo'/></folders>") + "');", {}},
        {"viewer_calibrationProcessStatusCallback", "ov('viewer_calibrationProcessStatusCallback', 'completed');", {}},
        {"viewer_calibrationPluginVersionCallback", "ov('viewer_calibrationPluginVersionCallback', '2.0');", {}},
        {"viewer_viewboothSelectedCallback", "ov('viewer_viewboothSelectedCallback', true);", {}},
        {"viewer_sensorPluginsFromCalibrator", "ov('viewer_sensorPluginsFromCalibrator');", {}},
        {"viewer_displayPluginsFromCalibrator", "ov('viewer_displayPluginsFromCalibrator');", {}},
        {"calibrator_selectViewBoothModel", "ov('calibrator_selectViewBoothModel', 'SmartLightningSystem', true);", {}},
        {"calibrator_selectViewBoothHardcopyMode", "ov('calibrator_selectViewBoothHardcopyMode', true);", {}},
        {"calibrator_selectViewBoothIlluminant", "ov('calibrator_selectViewBoothIlluminant', 'D50');", {}},
        {"calibrator_setViewBoothEnvironmentalOffset", "ov('calibrator_setViewBoothEnvironmentalOffset', 0);", {}},
        {"calibrator_setViewBoothCurrentCode", "ov('calibrator_setViewBoothCurrentCode', 0);", {}},
        {"calibrator_turnViewBoothOn", "ov('calibrator_turnViewBoothOn');", {}},
        {"calibrator_turnViewBoothOff", "ov('calibrator_turnViewBoothOff');", {}},
        {"calibrator_calibrateViewBooth", "ov('calibrator_calibrateViewBooth', 200, 5000);", {}},
    };
    for (const RowCase& row : rows) {
        SCOPED_TRACE(row.row);
        client->delivered.erase(row.row);
        if (row.clientCall) {
            ASSERT_TRUE(client->onViewer([call = row.clientCall] { return (call(), true); }));
        }
        client->runPage(row.pageScript.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.pageScript});
        EXPECT_TRUE(client->settle()) << row.row << ": the client and the page did not settle";
        EXPECT_TRUE(client->delivered.count(row.row)) << row.row << ": the page's call did not come" << client->pageTrouble();
        EXPECT_TRUE(client->draws()) << "after " << row.row;
    }
}

// ---- the floating widgets ------------------------------------------------------

/// One control of a widget and what a click on it posts to the widget's queue.
struct Control {
    std::string key;  ///< the control and its action, as the failure names it
    std::string acts; ///< what it does: two controls that post the same act alike
    std::function<void()> click;
    bool closes = false;
    /// A context menu's press, or the selection it acts on: clicked again
    /// once the other controls have changed what the menu offers.
    bool again = false;
};

void addControl(std::vector<Control>& out, std::string key, std::function<void()> click, const std::string& action)
{
    const bool closes = action.rfind("closeWidget", 0) == 0;
    std::string acts = action.empty() ? key : action;
    out.push_back({std::move(key), std::move(acts), std::move(click), closes, false});
}

// The controls under `object` that a user can reach: visible and enabled.
void collectControls(const FloatingWidgetRef& widget, const std::shared_ptr<qvlLayerMaster>& master,
                     const std::shared_ptr<qvlUIObject>& object, std::vector<Control>& out)
{
    if (!object || !object->isVisible() || !object->isEnabled()) return;
    const std::string id = object->mId.empty() ? "(" + object->mKind + ")" : object->mId;
    if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(object)) {
        const bool combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(object) != nullptr;
        std::vector<std::string> picks;
        for (std::size_t i = 0; i < list->mRows.size(); ++i)
            // A list's command rows ("[Add Color File...]") and its ends.
            if (list->mRows[i] && (combo || i == 0 || i + 1 == list->mRows.size() ||
                                   list->mRows[i]->getData().rfind("[", 0) == 0))
                picks.push_back(list->mRows[i]->getData());
        for (const std::string& data : picks) {
            addControl(out, id + " selects " + data, [list, data] { list->selectItemById(data, true); }, "");
            out.back().again = !combo && data == picks.front();
        }
        if (!combo && !list->mRows.empty() && widget) {
            // A right press on the list, as the window's mouse callback hands it on.
            addControl(out, id + " right press", [widget, list] {
                const qvlRect r = list->mGeometry.absoluteRect;
                const int x = int((r.left + r.right) / 2), y = int(r.top + 5);
                widget->rightMouseDown(1, x, y);
                widget->buildContextMenu(x, y);
            }, "");
            out.back().again = true;
        }
    }
    if (const auto radio = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(object)) {
        // A press on a button selects it and posts the control's change.
        for (std::size_t i = 0; i < radio->buttons().size() && !radio->mOnChanged.empty(); ++i)
            addControl(out, id + " button " + radio->buttons()[i]->data(), [master, radio, i] {
                radio->selectIndex(int(i));
                master->addDelayedAction(expandActionPlaceholders(radio, radio->mOnChanged, radio->getInfoText()));
            }, radio->mOnChanged + "(" + radio->buttons()[i]->data() + ")");
    }
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(object)) {
        if (!box->mOnClick.empty())
            addControl(out, id + " press " + box->mOnClick, [box] { box->postClickAction(false, true); }, box->mOnClick);
        if (!box->mOnRelease.empty())
            addControl(out, id + " release " + box->mOnRelease, [box] { box->postClickAction(false, false); },
                       box->mOnRelease);
        if (!box->mOnRightClick.empty())
            addControl(out, id + " right press " + box->mOnRightClick, [box] { box->postClickAction(true, false); },
                       box->mOnRightClick);
        for (const std::shared_ptr<qvlUIImage>& image : box->mImages) {
            if (!image || !image->isVisible() || !image->isEnabled()) continue;
            for (const std::string* action : {&image->mOnClick, &image->mOnRelease}) {
                if (action->empty()) continue;
                addControl(out, id + " image " + *action, [master, image, text = *action] {
                    master->addDelayedAction("~setNeedsDisplay~" +
                                             qvlUIRender::expandRenderAction(image, text, image->getInfoText()));
                }, *action);
            }
        }
        for (const std::shared_ptr<qvlUIObject>& child : box->mChildObjects) collectControls(widget, master, child, out);
    }
    for (const std::shared_ptr<qvlUIObject>& attached : object->mAttachedObjects)
        collectControls(widget, master, attached, out);
}

// The controls of the master's UI; `widget` takes the list's right presses.
std::vector<Control> controlsOf(const std::shared_ptr<qvlLayerMaster>& master, const FloatingWidgetRef& widget)
{
    std::vector<Control> out;
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return out;
    for (const std::shared_ptr<qvlUIGroup>& group : layer->groups()) {
        if (!group || !group->isVisible()) continue;
        for (const std::shared_ptr<qvlUIObject>& child : group->children()) collectControls(widget, master, child, out);
    }
    for (const std::shared_ptr<qvlUIObject>& object : layer->objects()) collectControls(widget, master, object, out);
    return out;
}

std::vector<Control> controlsOf(const FloatingWidgetRef& widget)
{
    return widget ? controlsOf(widget->getLayerMaster(), widget) : std::vector<Control>();
}

struct WidgetCase {
    const char* requested; ///< what the page asks for
    const char* kind;      ///< the widget's kind
    const char* ticket;
    const char* row;       ///< the page's call that opens it
    /// The widget's replies no control of it asks the demo server for: the
    /// page sends them as they come, while it is open.
    std::vector<std::string> replies;
    /// It asks the server for its preferences as it opens.
    bool asksPreferences = true;
};

// Each widget the page opens, each of its controls clicked once (those that
// close it last), its dialogs answered by the test's fakes; the viewer draws
// on after each widget.
TEST_F(ThreadPaths, everyFloatingWidgetOpensAndEachOfItsControlsActs)
{
    const WidgetCase widgets[] = {
        // The demo server's build (1D001) offers neither a removal from the
        // server with a company chosen nor substrates: the page's answers.
        {"profiles", "profiles", "demo-admin-ticket", "viewer_openWidget",
         {"profilesListWidget_removeSelectedProfilesFromServerReturn"}},
        {"colorsOnly", "colors", "demo-admin-ticket", "viewer_openWidget", {}},
        {"papersOnly", "papers", "demo-ticket", "viewer_openWidget",
         {"colorsWidget_paperLibUpdatedReturn", "viewer_substrateFileChunkUploaded", "viewer_substrateFileUploadCompleted"}},
        {"whitePoint", "whitePoint", "demo-ticket", "viewer_openWidget", {"whitePointWidget_paperLibUpdatedReturn"}},
        {"displays", "displays", "demo-ticket", "viewer_openWidget", {}},
        {"info", "info", "demo-ticket", "viewer_openWidgetWithTicket", {}, false},
    };
    for (const WidgetCase& w : widgets) {
        SCOPED_TRACE(w.requested);
        std::printf("[ widget   ] %s\n", w.requested);
        std::fflush(stdout);
        client->runPage({std::string("ov('") + w.row + "', '" + w.requested + "', '" + w.ticket + "');"});
        EXPECT_TRUE(client->settle()) << w.requested << ": the opening did not settle";
        FloatingWidgetRef widget;
        EXPECT_TRUE(client->turnUntil([&] {
            widget = widgetsManager::instance().findWidgetByKind(w.kind);
            return widget && widget->getRootGroup();
        }, 30s)) << w.requested << ": the widget was not built" << client->pageTrouble();
        if (!widget) continue;
        // The answer is the widget's own on the main loop; the viewer's
        // record takes it on the viewer's UI thread.
        if (w.asksPreferences) {
            EXPECT_FALSE(widget->serverPrefs.defaultProfileFingerprint.empty())
                << w.requested << ": the server's preferences did not reach the widget's own copy";
        }

        std::set<std::string> fired;
        int labEntries = 0;
        const auto fire = [&](const Control& control) {
            fired.insert(control.acts);
            std::printf("[ click    ] %s: %s\n", w.requested, control.key.c_str());
            std::fflush(stdout);
            control.click();
            EXPECT_TRUE(client->settle()) << w.requested << ": " << control.key << " did not settle";
            // The Lab entry window a control opened, answered as a user would:
            // a new name, then ADD.
            const auto library = std::dynamic_pointer_cast<colorsListWidget>(widgetsManager::instance().findWidgetByKind(w.kind));
            if (LabEditWindow* lab = library ? library->getLabEditWindow() : nullptr) {
                std::printf("[ dialog   ] %s: the Lab entry window\n", w.requested);
                lab->type('N', "Table Lab " + std::to_string(++labEntries));
                if (lab->addActive())
                    lab->pressAdd();
                else
                    lab->pressCancel();
                EXPECT_TRUE(client->settle()) << w.requested << ": " << control.key << ": the Lab entry did not settle";
                EXPECT_FALSE(library->getLabEditWindow()) << w.requested << ": " << control.key << ": the Lab entry stays";
            }
            const std::string trouble = client->pageTrouble();
            if (!trouble.empty()) std::printf("%s\n", trouble.c_str() + 1);
            EXPECT_EQ(trouble.find("page error"), std::string::npos) << w.requested << ": " << control.key << trouble;
        };
        // Every control once, those that close the widget last; then the
        // context menus again, which the clicks since may have changed.
        for (int round = 0; round < 2; ++round) {
            for (int clicks = 0; clicks < 100; ++clicks) {
                widget = widgetsManager::instance().findWidgetByKind(w.kind);
                if (!widget) break;
                const std::vector<Control> controls = controlsOf(widget);
                const auto next = std::find_if(controls.begin(), controls.end(),
                                               [&](const Control& c) { return !c.closes && !fired.count(c.acts); });
                if (next == controls.end()) break;
                fire(*next);
            }
            if ((widget = widgetsManager::instance().findWidgetByKind(w.kind)))
                for (const Control& control : controlsOf(widget))
                    if (control.again) fired.erase(control.acts);
        }
        for (const std::string& reply : w.replies)
            if (!client->delivered.count(reply)) {
                std::printf("[ reply    ] %s: %s\n", w.requested, reply.c_str());
                client->runPage({"ov('" + reply + "');"});
                EXPECT_TRUE(client->settle()) << w.requested << ": " << reply << " did not settle";
            }
        if ((widget = widgetsManager::instance().findWidgetByKind(w.kind))) {
            std::vector<Control> closers;
            for (const Control& control : controlsOf(widget))
                if (control.closes) closers.push_back(control);
            // Without a control of its own, the window's close box.
            if (closers.empty())
                closers.push_back({"the window's close box", "closeWidget", [widget, kind = std::string(w.kind)] {
                                       widget->getLayerMaster()->addDelayedAction("closeWidget(" + kind + ")");
                                   }, true, false});
            fire(closers.front());
        }
        EXPECT_FALSE(widgetsManager::instance().findWidgetByKind(w.kind)) << w.requested << ": the widget did not close";
        // A run a control started (VALIDATE DISPLAY, without a sensor to
        // connect, sets up again and again) ends as the viewer's stop ends it.
        if (ovViewerCalibrationThread::anyRunning()) {
            const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
            const auto layout = client->onViewer([viewer] { return viewer->layoutLayerMaster(); });
            ASSERT_TRUE(layout && *layout);
            (*layout)->addDelayedAction("stopEverything()");
            EXPECT_TRUE(client->turnUntil([] { return !ovViewerCalibrationThread::anyRunning(); }, 60s))
                << w.requested << ": the run its controls started does not end";
            (*layout)->addDelayedAction("enableEverything()");
            EXPECT_TRUE(client->settle());
        }
        EXPECT_TRUE(client->draws()) << "after the " << w.requested << " widget";
    }
}

// ---- an upload, a second proof, the end -----------------------------------------

// The information panel's source-profile combo: "[Choose Profile...]" uploads
// the chosen file to the demo server, and the image takes the new profile.
TEST_F(ThreadPaths, anUploadFromTheInformationPanelRunsToItsEnd)
{
    const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
    const std::optional<ShellLayerMasterRef> layout = client->onViewer([viewer] { return viewer->layoutLayerMaster(); });
    ASSERT_TRUE(layout && *layout);
    (*layout)->addDelayedAction("togglePanel(infos)");
    const auto combo = [viewer] {
        const auto panel = std::dynamic_pointer_cast<qvlInfoPanel>(viewer->findUIGroup("infos"));
        return panel ? panel->sourceProfilesCombo() : nullptr;
    };
    ASSERT_TRUE(client->turnUntil([&] { return client->onViewer([combo] { return combo() != nullptr; }).value_or(false); },
                                  30s))
        << "the information panel did not open";
    const auto profileOfImage = [viewer] { return viewer->currentProofImage ? viewer->currentProofImage->srcProfID : -1; };
    const int before = client->onViewer(profileOfImage).value_or(-1);
    ASSERT_TRUE(client->onViewer([combo] {
        combo()->selectItemById("[Choose Profile...]", true);
        return true;
    }));
    EXPECT_TRUE(client->settle()) << "the upload did not settle";
    const int after = client->onViewer(profileOfImage).value_or(-1);
    EXPECT_NE(after, before) << "the image did not take the uploaded profile" << client->pageTrouble();
    EXPECT_GT(after, 20) << "a new server profile";
    for (const char* row : {"viewer_profileIDReturned", "viewer_profileChunkUploaded"})
        EXPECT_TRUE(client->delivered.count(row)) << row << ": the upload's answer did not come";
    // The demo server keeps an uploaded profile but serves no file of it: the
    // image waits for a source profile that is missing, and the viewer says
    // so. The alerts' OK, as a click would; then the image's own profile.
    ASSERT_TRUE(client->onViewer([master = *layout] {
        for (const Control& control : controlsOf(std::dynamic_pointer_cast<qvlLayerMaster>(master), nullptr))
            if (control.key.rfind("msgOKButton_", 0) == 0) control.click();
        return true;
    }));
    ASSERT_TRUE(client->onViewer([combo, before] {
        combo()->selectItemById(std::to_string(before), true);
        return true;
    }));
    EXPECT_TRUE(client->settle());
    EXPECT_EQ(client->onViewer(profileOfImage).value_or(-1), before);
    EXPECT_TRUE(client->draws()) << "after the upload, the image's own profile again";
}

// The page opens the second proof in the running viewer, then the first again.
TEST_F(ThreadPaths, aSecondProofOpensInTheRunningViewer)
{
    const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
    const auto shows = [&](int proof) {
        return client->onViewer([viewer, proof] {
                   const std::shared_ptr<qvlImg> image = viewer->getSelected();
                   return viewer->parameters && viewer->parameters->proofID == proof && image && image->setupState == 14;
               })
            .value_or(false);
    };
    client->runPage({"ov('viewer_openProof', '2', -1, 'demo-ticket');"});
    EXPECT_TRUE(client->turnUntil([&] { return shows(2); }, 90s)) << "the second proof is not shown" << client->pageTrouble();
    for (const char* row : {"viewer_openProof", "viewer_startDesktopViewer"})
        EXPECT_TRUE(client->delivered.count(row)) << row;
    const std::uint64_t from = platform::glSwapCount(client->chart->window);
    EXPECT_TRUE(client->turnUntil([&] { return platform::glSwapCount(client->chart->window) > from; }, 30s))
        << "the second proof is drawn";

    client->runPage({"ov('viewer_openProof', '1', 102, 'demo-ticket');"});
    EXPECT_TRUE(client->turnUntil([&] { return shows(1); }, 90s)) << "the first proof is not shown again";
    EXPECT_TRUE(client->settle());
    EXPECT_TRUE(client->draws()) << "after the second proof";
}

// The page closes the proof and ends the viewer: its thread ends, the main
// loop takes the viewer down, and nothing the viewer started runs on.
TEST_F(ThreadPaths, theViewerEndsAsThePageClosesIt)
{
    const std::optional<pid_t> viewerThread = client->onViewer([] { return pid_t(::gettid()); });
    ASSERT_TRUE(viewerThread);
    client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
    EXPECT_TRUE(client->turnUntil([&] { return !client->chart->instance->getViewer(); }, 60s))
        << "the main loop did not take the viewer down";
    client->settle(10s);
    EXPECT_NE(std::find(client->otherCalls.begin(), client->otherCalls.end(), "quitBrowserAppIfSession"),
              client->otherCalls.end())
        << "the page heard nothing of the viewer's end";
    const std::string task = "/proc/self/task/" + std::to_string(*viewerThread);
    EXPECT_TRUE(client->turnUntil([&] { return !std::filesystem::exists(task); }, 30s)) << "the viewer thread runs on";
    std::printf("threads: %d before the client, %d now\n", client->threadsBefore, threadCount());
    // Each row of the dispatcher's table came from the page in one of the cases.
    for (const DispatcherRow& row : dispatcherRows())
        EXPECT_TRUE(client->delivered.count(row.name)) << row.name << " (" << rowThreadName(row.thread)
                                                       << ") was never sent";
}

} // namespace
} // namespace orvane
