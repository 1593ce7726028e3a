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

#include "ProgramClient.h"

namespace orvane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using namespace test;
using Clock = std::chrono::steady_clock;

class ThreadPaths : public ClientSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client->shell.started()) << "the demo server did not start";
        ASSERT_TRUE(client->chart->started()) << "no window: is the test running on a display of its own?";
    }
};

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
                   const ViewerParameters* record = viewer->proofParameters();
                   return record && record->proofID == proof && image && image->setupState == 14;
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
