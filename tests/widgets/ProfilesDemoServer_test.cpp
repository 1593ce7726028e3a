// The profiles widget against the demo proof server's page side: its calls
// run in a page (node with the server's proxy script) and change the
// server's store, which the widget's next profiles request shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "InfoPanelViewer.h"
#include "LibraryTestWidget.h"
#include "ProfilesTestWidget.h"
#include "WidgetTestSupport.h"
#include "session/SessionState.h"
#include "session/ServerOperations.h"
#include "session/Uploads.h"
#include "support/DemoProofServer.h"
#include "support/TempRoot.h"
#include "channels/ChannelsStartup.h"
#include "panels/InfoPanel.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerPorts.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/ViewerSeams.h"
#include "viewer/ViewerStartup.h"
#include "foundation/Base64.h"
#include "markup/UIGroup.h"
#include "session/WebServiceCall.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "widgets/WidgetsStartup.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/profiles/ProfilesListWidget.h"

using namespace orvane;
using namespace orvane::test;
using nlohmann::json;

namespace {

using PagedProfilesWidget = FakeWindowProfilesWidget;

// Client and page meet in two queues here: the script runner only appends to scripts, and pump()
// runs what is new in node, then routes the page's bridge calls back into the widget. A test
// therefore acts on the widget, calls pump(), and reads the result from alerts or storeProfiles().
// Without a pump() nothing reaches the server.
class ProfilesOnDemoServer : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ASSERT_EQ(server.url.rfind("http://127.0.0.1:", 0), 0u) << server.url;
        resetSessionState();
        forgetDefaultServerPrefs();
        // Returning true tells the client the script was taken, though it runs only at the next
        // pump(). The list is never shortened, so sent can serve as an index into it.
        setPageScriptRunner([this](const std::string& script) {
            std::lock_guard lock(mutex);
            scripts.push_back(script);
            return true;
        });
        setCurrentSecurityTicket("demo-admin-ticket");
        setIsServerAdministrator(true);
        setIsCompanyAdministrator(true);
        setLoggedInUserCompany(4);
        setServerBuildCode("7D224");
        widget = std::make_shared<PagedProfilesWidget>(instance);
        widgetsManager::instance().addWidget(widget);
        widget->attach(0x7F0201);
    }
    void TearDown() override
    {
        // The upload and the chooser outlive a test's body, while the choosers set there capture
        // the body's locals by reference. Both are let go first, before the widget closes.
        profileUpload().finish();
        setProfileFileChooser({});
        widget->close();
        widget.reset();
        resetSessionState();
        forgetDefaultServerPrefs();
        WidgetFixture::TearDown();
    }

    // Runs the scripts not run yet in the page and hands the page's bridge
    // calls back, until nothing new is sent.
    void pump()
    {
        // After a pump, alerts holds that pump's messages alone. A test must read them before
        // storeProfiles(), which pumps again and clears them.
        alerts.clear();
        // Stands in for the page's callbacks into the client, keyed by the bridge name the page
        // reports. The three viewer_ entries drive an upload: each may hand over another script,
        // which the next round picks up.
        const std::map<std::string, std::function<void(const json&)>> handlers = {
            {"profilesListWidget_getAsyncDataReturn",
             [&](const json& a) { widget->handleAction("getAsyncDataReturn", {a[0].get<std::string>()}); }},
            {"profilesListWidget_getAsyncServerPrefsDataReturn",
             [&](const json& a) { widget->handleAction("getAsyncServerPrefsDataReturn", {a[0].get<std::string>()}); }},
            {"profilesListWidget_assignSelectedProfilesToCompanyReturn",
             [&](const json&) { widget->handleAction("assignSelectedProfilesToCompanyReturn", {}); }},
            {"profilesListWidget_removeSelectedProfilesFromServerReturn",
             [&](const json&) { widget->handleAction("removeSelectedProfilesFromServerReturn", {}); }},
            {"viewer_profileIDReturned", [](const json& a) { callS_APIAddProfileRecordV6(a[0].get<int>()); }},
            {"viewer_profileIDCreated", [](const json& a) { reportProfileUploadFailure(a[0].get<int>()); }},
            {"viewer_profileChunkUploaded", [](const json&) { continueProfileUpload(); }},
        };
        // Handling one round's events may send further scripts, so the loop goes on until a round
        // finds none. The limit of 50 ends an exchange that never goes quiet.
        for (int round = 0; round < 50; ++round) {
            std::vector<std::string> fresh;
            {
                // The lock covers just the copying. Handlers called further down may send scripts,
                // and the runner locks this same non-recursive mutex, so holding it through the
                // round would deadlock.
                std::lock_guard lock(mutex);
                if (scripts.size() == sent) break;
                // With 5 scripts and sent at 3, this takes the ones at index 3 and 4, and sent
                // becomes 5. No script is run twice.
                fresh.assign(scripts.begin() + std::ptrdiff_t(sent), scripts.end());
                sent = scripts.size();
            }
            // Scripts travel in a file because they may hold quotes that would break the shell
            // command. Each round overwrites the last one's file.
            const std::string input = (tempRoot() / "profiles-page-input.json").string();
            {
                std::FILE* out = std::fopen(input.c_str(), "w");
                ASSERT_TRUE(out);
                const std::string text =
                    json{{"server", server.url}, {"proxyScript", ORVANE_SESSION_PROXY_SCRIPT}, {"scripts", fresh}}.dump();
                std::fwrite(text.data(), 1, text.size(), out);
                // Closing flushes the text to disk, which must happen before node opens the file.
                std::fclose(out);
            }
            // The single quotes keep a path with spaces in one piece for the shell.
            const std::string command =
                std::string("'") + ORVANE_NODE_PROGRAM + "' '" + ORVANE_LIVE_PAGE + "' '" + input + "'";
            std::FILE* pipe = ::popen(command.c_str(), "r");
            // Reading ends when the page's process closes its output. If popen fails, output stays
            // empty and the parse check below reports it.
            std::string output;
            char buffer[4096];
            std::size_t n;
            while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            if (pipe) ::pclose(pipe);
            // The false turns off exceptions: bad JSON gives a discarded value, and the assertion
            // then prints the raw output. An ASSERT here leaves pump() only; the calling test goes
            // on.
            const json page = json::parse(output, nullptr, false);
            ASSERT_FALSE(page.is_discarded()) << output;
            // Events are taken in the page's order. An error fails the test without stopping the
            // round, and a bridge call goes to both maps, so a test's entry in pageCalls adds to
            // the fixture's handler and does not replace it.
            for (const json& event : page["events"]) {
                if (event.contains("alert")) alerts.push_back(event["alert"].get<std::string>());
                EXPECT_FALSE(event.contains("error")) << event.dump();
                if (!event.contains("bridge")) continue;
                const auto it = handlers.find(event["bridge"]);
                if (it != handlers.end()) it->second(event["args"]);
                const auto other = pageCalls.find(event["bridge"]);
                if (other != pageCalls.end()) other->second(event["args"]);
            }
            // Work handed to the main thread gets its turn before the next round looks for new
            // scripts, so whatever it sends is still run by this pump().
            mainThreadPass();
        }
    }
    // The server's profiles as the widget's next request brings them.
    std::map<int, std::vector<int>> storeProfiles()
    {
        // Reads through the widget's own request, so the result is what the server answers and not
        // what the widget assumed after a change. It also refreshes the widget's profiles, which
        // findProfile() relies on later.
        widget->requestAsyncData(0);
        pump();
        std::map<int, std::vector<int>> out;
        for (const ProofProfile& p : widget->getProfiles()) out[p.ProfileID] = p.companies;
        return out;
    }
    void select(const std::vector<std::string>& ids)
    {
        // Sets every row one way or the other, so an earlier selection never lingers. An id
        // without a row is passed over silently.
        for (const auto& r : widget->profileList()->mRows)
            r->setSelected(std::find(ids.begin(), ids.end(), r->getData()) != ids.end());
    }

    /// Further bridge calls of the page and what the test does with them.
    std::map<std::string, std::function<void(const json&)>> pageCalls;
    // Built with the fixture, so its url is ready when SetUp() checks it.
    DemoProofServer server{ORVANE_PROOF_SERVER_BIN};
    std::mutex mutex;
    std::vector<std::string> scripts;
    // Index of the first script that pump() has not run yet.
    std::size_t sent = 0;
    std::vector<std::string> alerts;
    std::shared_ptr<PagedProfilesWidget> widget;
};

TEST_F(ProfilesOnDemoServer, assignRemoveAndUploadChangeTheServersStore)
{
    // In server-administrator mode, as its toggle sets it.
    widget->setServerAdminMode(true);
    widget->requestAsyncData(1);
    pump();
    ASSERT_TRUE(widget->profileList()) << "built once the preferences came";
    auto store = storeProfiles();
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(store[11], (std::vector<int>{4}));
    EXPECT_EQ(store[20], (std::vector<int>{0})) << "colord's sRGB, shared";

    // To the second company: the shared profile stays as it is.
    widget->changedCompanySelection(7);
    select({"11", "20"});
    widget->assignSelectedProfilesToCompany();
    pump();
    store = storeProfiles();
    // Company 7 is appended behind 4, and the comparison heeds that order.
    EXPECT_EQ(store[11], (std::vector<int>{4, 7}));
    EXPECT_EQ(store[20], (std::vector<int>{0}));

    // One removable and one shared profile go in the same request: 12 must vanish while 20 stays.
    select({"12", "20"});
    widget->removeSelectedProfilesFromServer();
    pump();
    store = storeProfiles();
    EXPECT_EQ(store.count(12), 0u);
    EXPECT_EQ(store.count(20), 1u);

    // colord's AdobeRGB through the chooser: uploaded, listed, given to company 7.
    const std::filesystem::path copy = tempRoot() / "AdobeRGB1998.icc";
    // The profile's name on the server comes out as the file's name without its extension, so the
    // copy keeps the name. Overwriting keeps a copy already there from making copy_file throw.
    std::filesystem::copy_file("/usr/share/color/icc/colord/AdobeRGB1998.icc", copy,
                               std::filesystem::copy_options::overwrite_existing);
    setProfileFileChooser([&](const std::string&, const std::string&, bool, const std::string&) {
        return std::vector<std::string>{copy};
    });
    // The company is chosen before the file, since the upload is given to the selected company:
    // the store later shows exactly 7.
    widget->changedCompanySelection(7);
    ASSERT_TRUE(widget->handleAction("sourceProfilesList.changedTo", {"[Choose Profile...]"}));
    // This one pump carries the whole upload, from the new id through the record and the chunks,
    // round by round.
    pump();
    const int uploaded = widget->getCurrentUploadId();
    ASSERT_GT(uploaded, 0);
    store = storeProfiles();
    ASSERT_EQ(store.count(uploaded), 1u);
    EXPECT_EQ(store[uploaded], (std::vector<int>{7}));
    EXPECT_EQ(widget->findProfile(uploaded)->Name, "AdobeRGB1998");
    EXPECT_TRUE(alerts.empty());

    // A user's ticket: no removal, and assignments only within the user's company.
    setCurrentSecurityTicket("demo-ticket");
    // The administrator flags from SetUp() still stand, so the client sends the request all the
    // same, and the refusal seen in alerts comes from the server's side.
    select({"11"});
    widget->removeSelectedProfilesFromServer();
    pump();
    EXPECT_EQ(alerts, (std::vector<std::string>{"S_APIRemoveSelectedProfilesFromServer has failed"}));
    widget->changedCompanySelection(7);
    select({std::to_string(uploaded)});
    widget->unAssignSelectedProfilesFromCompany();
    pump();
    EXPECT_EQ(alerts, (std::vector<std::string>{"S_APIUnAssignProfilesFromCompany has failed"}));
    widget->changedCompanySelection(4);
    select({std::to_string(uploaded)});
    widget->assignSelectedProfilesToCompany();
    pump();
    EXPECT_TRUE(alerts.empty());
    // Back to the administrator's ticket, so that the final look at the store is not made with the
    // user's.
    setCurrentSecurityTicket("demo-admin-ticket");
    store = storeProfiles();
    EXPECT_EQ(store.count(11), 1u);
    // 7 is still there because the unassignment was refused, and 4 follows it as the later,
    // permitted assignment.
    EXPECT_EQ(store[uploaded], (std::vector<int>{7, 4}));
}

// The information panel's source-profile combo: "[Choose Profile...]" uploads
// the chosen file to the server and makes it the image's source profile.
TEST_F(ProfilesOnDemoServer, theInformationPanelsChoiceUploadsAndSelectsTheProfile)
{
    // Held in an optional so that the viewer can be ended at a chosen point in the test. The
    // viewer reference below points into it and is dead after the reset.
    std::optional<InfoPanelViewer> made(std::in_place, instance);
    const std::shared_ptr<qvlViewer>& viewer = made->viewer;
    ASSERT_TRUE(made->panel());
    const auto combo = made->combo();
    ASSERT_TRUE(combo);
    const auto rowIds = [&] { return made->rowIds(); };
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"11", "", "[Choose Profile...]"}));
    EXPECT_EQ(combo->getSelectedItem()->getData(), "11");
    EXPECT_TRUE(viewer->infoHelper);

    // Cancelled: nothing is sent, the image keeps its profile.
    setProfileFileChooser([](const std::string&, const std::string&, bool, const std::string&) {
        return std::vector<std::string>{};
    });
    // Counting shows that no script was even handed over, which pumping would hide by running it.
    const std::size_t before = scripts.size();
    viewerActionRouter(viewer, "sourceProfilesCombo.changedTo([Choose Profile...])", 0, 0);
    mainThreadPass();
    EXPECT_EQ(scripts.size(), before);
    EXPECT_EQ(viewer->currentProofImage->srcProfID, 11);
    EXPECT_EQ(combo->getSelectedItem()->getData(), "11");

    const std::filesystem::path copy = tempRoot() / "AdobeRGB1998.icc";
    std::filesystem::copy_file("/usr/share/color/icc/colord/AdobeRGB1998.icc", copy,
                               std::filesystem::copy_options::overwrite_existing);
    setProfileFileChooser([&](const std::string&, const std::string&, bool multiple, const std::string&) {
        EXPECT_FALSE(multiple);
        return std::vector<std::string>{copy};
    });
    viewerActionRouter(viewer, "sourceProfilesCombo.changedTo([Choose Profile...])", 0, 0);
    pump();
    mainThreadPass();
    EXPECT_TRUE(alerts.empty());
    const int uploaded = viewer->currentProofImage->srcProfID;
    // Above 20 means neither of the ids known from the start, 11 and 20.
    ASSERT_GT(uploaded, 20) << "a new server profile";
    EXPECT_EQ(combo->getSelectedItem()->getData(), std::to_string(uploaded));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"11", std::to_string(uploaded), "", "[Choose Profile...]"}));
    ASSERT_TRUE(findProfile(viewer->proofParameters(), uploaded));
    EXPECT_EQ(findProfile(viewer->proofParameters(), uploaded)->Name, "AdobeRGB1998");
    // Asked through the fixture's profiles widget, which had no part in this upload.
    EXPECT_EQ(storeProfiles().count(uploaded), 1u) << "on the server";

    // The viewer lets the helper go with the panel's part.
    viewer->panels().releaseInfoHelper();
    EXPECT_FALSE(viewer->infoHelper);
    made.reset();
}


TEST_F(ProfilesOnDemoServer, colourLibrariesMadeAndFilledChangeTheServersStore)
{
    auto colours = std::make_shared<LibraryOnFakeWindow<colorsListWidget>>(instance);
    widgetsManager::instance().addWidget(colours);
    colours->attach("colors", platform::WindowHandle(0x7F0202));
    colours->buildUI();
    int reloads = 0;
    std::string libraries, lab;
    // These handlers write to the test's locals, so no pump() may follow once the body has
    // returned; TearDown() makes none.
    pageCalls["colorsWidget_colorLibUpdatedReturn"] = [&](const json&) { ++reloads; };
    pageCalls["colorsWidget_getAsyncDataReturn"] = [&](const json& a) { libraries = base64Decode(a[0].get<std::string>()); };
    pageCalls["webservice_getColorLABValueCallback"] = [&](const json& a) { lab = a[0].get<std::string>(); };
    // The answer comes back through the page call above, which decodes it into libraries. That
    // string keeps the last answer, so the check after the second question still looks at company
    // 4's list.
    auto askLibraries = [&](int company) {
        webServiceCall call(instance, "S_APIGetSpotColorLibrariesXML", "window.colorsWidget_getAsyncDataReturn(res)",
                            "alert('Server spot color libraries query has failed')", true);
        call.addIntParam("companyId", company, false);
        call.addBoolParam("papers", false);
        call.addBoolParam("zipped", false);
        call.addTicketParam("adminSecurityTicket");
        call.execute();
        pump();
        return libraries;
    };
    EXPECT_NE(askLibraries(0).find("spotlib name=\"X11 Colors__colorLib\""), std::string::npos);
    EXPECT_NE(askLibraries(4).find("Brand Colors__colorLib"), std::string::npos);
    EXPECT_EQ(libraries.find("Spot &amp; Co"), std::string::npos);

    // A new library of company 4, a Lab colour in it, read back.
    colours->setSelectedCompanyId(4);
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(colours->getRootGroup()->getObject("addNewLibrary"));
    std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("nameEdit"))->setText("Spot & Co");
    colours->createColorLibrary();
    pump();
    // One reload for each change that succeeded: 1 after the library is made, 2 after the colour
    // is added, 3 after its removal.
    EXPECT_EQ(reloads, 1);
    // The ampersand typed in the field becomes _and_, and the library's suffix is appended.
    EXPECT_EQ(colours->getSelectedLibraryName(), "Spot _and_ Co__colorLib");
    // 55.5 and -37.25 are exact in binary, so the text read back can be compared digit for digit.
    colours->sendLabColor("Cyan", 55.5f, -37.25f, -50);
    pump();
    EXPECT_EQ(reloads, 2);
    const std::string company = askLibraries(4);
    const std::size_t at = company.find("spotlib name=\"Spot _and_ Co__colorLib\" data=\"");
    ASSERT_NE(at, std::string::npos) << company;
    // The 6 skips the characters of data=" itself. The content then runs to the next quote, which
    // cannot occur within base64.
    const std::size_t from = company.find("data=\"", at) + 6;
    const std::string content = base64Decode(company.substr(from, company.find('"', from) - from));
    EXPECT_NE(content.find("n=\"Cyan = 55.5 -37.25 -50\""), std::string::npos) << content;
    callS_APIGetColorLAB("colors", colours->libraryPathForServer(), "Cyan = 55.5 -37.25 -50");
    pump();
    EXPECT_EQ(lab, "55.5|-37.25|-50");
    EXPECT_TRUE(alerts.empty());

    // The colour's removal takes it from the store.
    colours->buildUI();
    // The test's own handler only decodes the server's answer and never passes it to the widget,
    // so the library is given to it by hand, encoded again as the server sent it.
    colours->setLibraryData({{"Spot _and_ Co__colorLib", content.empty() ? "" : base64Encode(content)}});
    colours->setLibraryNames({}, {"Spot _and_ Co__colorLib"});
    colours->refreshLists();
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(colours->getRootGroup()->getObject("colorLibrariesList"));
    ASSERT_TRUE(list);
    // A colour's row is identified by its whole entry, name and values together.
    list->selectItemById("Cyan = 55.5 -37.25 -50", false);
    colours->removeColorFromLibrary();
    pump();
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(askLibraries(4).find("Cyan"), std::string::npos);

    // A company user may not make shared libraries.
    setCurrentSecurityTicket("demo-ticket");
    colours->setSelectedCompanyId(0);
    colours->createColorLibrary();
    pump();
    // Asserted, not merely expected, because the next line reads the first element.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "S_CreateColorLibrary has failed");
    colours->close();
}

} // namespace
