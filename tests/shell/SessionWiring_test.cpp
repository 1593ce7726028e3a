/*
 * Runs the session model behind the dispatcher and checks what passes between it and the page in
 * both directions. A test sends a page message or calls one of the global answer functions, then
 * reads the next script that the fake browser received. Scripts are posted from call threads and
 * arrive only when the test runs the queue, so the fixture waits for them and counts those already
 * read. The other tests cover viewer settings, proof updates and preferences, which reach the
 * model through its services and the viewer instance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ViewerFakes.h"
#include "foundation/Base64.h"
#include "foundation/Digest.h"
#include "session/AsyncCalls.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"
#include "session/SessionState.h"
#include "session/Uploads.h"
#include "session/ViewerParmsReader.h"
#include "shell/Dispatcher.h"
#include "shell/PageChannel.h"
#include "shell/SessionWiring.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

// What the model's upload callbacks report (they are plain functions).
std::vector<std::string> uploadEvents;
// The word "owner" is added only when the callback receives a live owner, so the recorded text
// also proves that the upload passed it on.
void recordProgress(const UploadOwner& owner, int percent)
{
    uploadEvents.push_back("progress " + std::to_string(percent) + (owner ? " owner" : ""));
}
void recordFile(const UploadOwner& owner, const std::string& path)
{
    uploadEvents.push_back("finished " + std::filesystem::path(path).filename().string() + (owner ? " owner" : ""));
}
void recordProfile(const UploadOwner& owner, const std::string& path, int id, const std::string& fingerprint)
{
    uploadEvents.push_back("profile " + std::filesystem::path(path).filename().string() + " " + std::to_string(id) +
                           " " + fingerprint + (owner ? " owner" : ""));
}

// Parses a record holding just these images. The check is an EXPECT because ASSERT can only be
// used in functions that return nothing.
std::unique_ptr<ViewerParameters> parsedImages(const std::string& images)
{
    auto record = std::make_unique<ViewerParameters>();
    EXPECT_TRUE(parseViewerParms(*record, "<viewerParameters><images>" + images + "</images></viewerParameters>",
                                 nullptr, nullptr));
    return record;
}

// The real session model behind the real dispatcher and call-out; only the
// browser records what reaches the page.
class SessionWiring : public test::ViewerTest {
protected:
    // Each test installs the exports and the model anew and then prepares a viewer instance;
    // TearDown removes the model before the exports.
    void SetUp() override
    {
        ViewerTest::SetUp();
        installViewerExports();
        installSessionModel();
        prepareViewerInstance(initViewerStaticElements);
    }
    void TearDown() override
    {
        uninstallSessionModel();
        setNativeExports(nullptr);
        ViewerTest::TearDown();
    }
    /// True when nothing further reached the page.
    bool noNewScript()
    {
        queue.run();
        return current.browser->scripts.size() == seen;
    }
    // Goes in through the dispatcher's entry function, so a test covers the routing by message
    // name as well as the handler.
    bool send(ProcessMessage message) { return indirectV8Handler_Execute(current.browser, 0, message); }
    /// The next script the page receives: the call threads post it to the main thread.
    std::string nextPageScript()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            queue.run();
            if (current.browser->scripts.size() > seen) return current.browser->scripts[seen++];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A readable text instead of an exception: the caller's comparison fails and shows what
        // was missing.
        return "(no script)";
    }

    /// A file of the temporary root with these bytes.
    static std::string fileWith(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = test::tempRoot() / "uploads" / name;
        test::writeFile(path, bytes);
        return path.string();
    }

    test::RecordingQueue queue;
    test::CurrentBrowser current;
    test::FakeViewerSide side;
    // Number of scripts already handed out, and so the index of the next one.
    std::size_t seen = 0;
};

TEST_F(SessionWiring, eachAnswerByNameReachesTheModelAndSendsTheNextQueuedCallToThePage)
{
    // The quote in the ticket checks the escaping further down: T'1 has to appear in the script as
    // T\'1.
    setAdminTicket("T'1");
    // Three calls wait, but only the first is started by hand. Each answer from the page finishes
    // one call and starts the next: host address, then version, then authentication.
    for (int code : {0, 1, 2}) queueAsyncCall(std::make_unique<asyncCallThread>(nullptr, code));
    startNextAsyncCall();
    EXPECT_EQ(nextPageScript(), kHostURLScript);

    // The answer is stored before the next call goes out, so both the model's value and the next
    // script can be checked after it.
    EXPECT_TRUE(send({"widget_getHostURLReturn", {std::string("https://proofs.example:8443")}}));
    EXPECT_EQ(getPageHostURL(), "https://proofs.example:8443");
    const std::string version = nextPageScript();
    EXPECT_NE(version.find("proxy.version({},true,version_success,version_failure);"), std::string::npos) << version;

    EXPECT_TRUE(send({"webservice_getServerVersion", {std::string("5.1 (build 7B123)")}}));
    EXPECT_EQ(getServerBuildCode(), serverBuildFromVersion("5.1 (build 7B123)"));
    const std::string authenticate = nextPageScript();
    // The ticket the widget was opened with is the one the model's calls send.
    EXPECT_NE(authenticate.find("securityTicket:'T\\'1'"), std::string::npos) << authenticate;

    // The name arrives wrapped in XML and is stored without the tags, in the model and in the
    // session settings alike. With this last answer the queue is empty.
    EXPECT_TRUE(send({"webservice_setLoggedInUsername", {std::string("<username>anna</username>")}}));
    EXPECT_EQ(getLoggedInUsername(), "anna");
    EXPECT_EQ(sessionSettings().loggedInUserName, "anna");
    EXPECT_EQ(sessionSettings().widgetHostURL, "https://proofs.example:8443");
    EXPECT_EQ(asyncCallQueueLength(), 0u);
}

TEST_F(SessionWiring, anOpenedWidgetWaitsInTheModelUntilThePageHasItsServiceDescription)
{
    // The expected request holds the middle of this window: 100 + 800 / 2 = 500 across and 50 +
    // 600 / 2 = 350 down.
    current.browser->position = WindowPosition{false, 100, 50, 800, 600};
    EXPECT_TRUE(send({"viewer_openWidgetWithTicket", {std::string("papersOnly"), std::string("T2")}}));
    const PendingWidgetRequest request = getPendingWidgetRequest();
    EXPECT_EQ(request.kind, "papersOnly");
    EXPECT_EQ(request.a, 500);
    EXPECT_EQ(request.b, 350);
    EXPECT_EQ(getCurrentSecurityTicket(), "T2");
    // The request stays pending while the page is asked for its service description first.
    EXPECT_EQ(nextPageScript(), "loadWSDLFile(window.webservice_loadWSDLReturned)");
}

// The booth's connection and offset come from the local settings in the last argument, not from
// the viewer parameters. A proof update passes that argument empty, so its record ends up without
// a connection.
TEST_F(SessionWiring, theStartsLocalSettingsGiveTheBoothItsConnection)
{
    const SessionModelServices session = sessionModelServices();
    ASSERT_TRUE(session.parseViewerParms);
    ViewerParameters started;
    ASSERT_TRUE(session.parseViewerParms(started, "<viewerParameters/>", "",
                                         "<settings><viewBooth connection='JUST Normlicht' offset='3'/></settings>"));
    EXPECT_EQ(started.getBoothConnection(), "JUST Normlicht");
    EXPECT_EQ(started.boothOffset, 3);
    ViewerParameters updated;
    ASSERT_TRUE(session.parseViewerParms(updated, "<viewerParameters/>", "", ""));
    EXPECT_EQ(updated.getBoothConnection(), "") << "a proof update has none";
}

TEST_F(SessionWiring, companyPrintProcessesReachTheModelsPreferences)
{
    // Emptied first, so the processes found below can only come from the message. Its payload is
    // empty, which still yields these two entries.
    getServerPrefs().clearPrintProcesses();
    EXPECT_TRUE(send({"webservice_companyPrintProcessesReceived", {std::string()}}));
    EXPECT_NE(getServerPrefs().findPrintProcess("Offset/Gravure"), nullptr);
    EXPECT_NE(getServerPrefs().findPrintProcess("Flexo/InkJet"), nullptr);
}

// Sends a changed proof through the viewer instance and checks the exact order of the viewer
// calls. Effects are toggled before the thumbnails are rebuilt, and images are replaced after
// that.
TEST_F(SessionWiring, aProofUpdateTogglesTheEffectsOfChangedImagesAndReloadsThoseStillInTheProof)
{
    getCurrentViewerInstance()->createViewer();
    const std::shared_ptr<test::FakeViewer> viewer = side.viewers.back();
    ASSERT_TRUE(parseViewerParms(viewer->parameters,
                                 "<viewerParameters><images>"
                                 "<image proofImageID='101' imageLocation='/files/101.tif' description='cover'/>"
                                 "<image proofImageID='102' imageLocation='/files/102.tif' description='back'/>"
                                 "<image proofImageID='103' imageLocation='/files/103.tif'/>"
                                 "</images></viewerParameters>",
                                 nullptr, nullptr));
    // The image locations are paths without a host; this address is put in front of them in the
    // replaceImage calls.
    viewer->parameters.serverURL = "https://proofs.example";
    viewer->documents = {std::make_shared<test::FakeDocument>(101, "one"),
                         std::make_shared<test::FakeDocument>(102, "two"),
                         std::make_shared<test::FakeDocument>(103, "three")};
    // Drops the calls made while setting up, so the log holds the update alone.
    side.log.clear();

    // 101 only gains a note, 102 has a new description, 103 left the proof, 104 joined it.
    getCurrentViewerInstance()->buildThumbnails(base64Encode(
        "<viewerParameters><images>"
        "<image proofImageID='101' imageLocation='/files/101.tif' description='cover'>"
        "<notes><note NoteID='5' ParentNoteID='-1' noteType='pageNote'/></notes></image>"
        "<image proofImageID='102' imageLocation='/files/102b.tif' description='back v2'/>"
        "<image proofImageID='104' imageLocation='/files/104.tif'/>"
        "</images></viewerParameters>"));
    // Only 102 toggles its effects, because a new note does not count as a change to 101. Both are
    // reloaded, since both are still in the proof. 103 is gone and 104 has no open document, so
    // neither is replaced.
    EXPECT_EQ(side.log, (test::CallLog{"toggleFX(two)", "resetThumbnailBar", "createThumbnailBar(thumbnails,0,135,0)",
                                       "buildToolbar", "updateCalibrateButton(0)", "updateThumbnails",
                                       "setRestoreViewFlag", "replaceImage(https://proofs.example/files/101.tif,101)",
                                       "selectImage(new)", "replaceImage(https://proofs.example/files/102b.tif,102)",
                                       "selectImage(new)", "togglePanel(notes)", "hideActivePopup",
                                       "setToolbarLock(3)"}));
    const ViewerParameters& merged = viewer->parameters;
    // The merged record follows the new proof: 101, 102 and 104 remain, with 104 last.
    ASSERT_EQ(merged.images.size(), 3u);
    EXPECT_EQ(merged.images[2]->proofImageID, 104);
    EXPECT_EQ(viewer->parameters.serverURL, "https://proofs.example") << "the open session keeps its address";
}

// The answer lists the IDs found in both records whose own attributes differ. Images that were
// added or removed are left out, and so are differences in child elements such as sign-offs.
TEST_F(SessionWiring, onlyImagesInBothRecordsWithOtherAttributesCountAsChanged)
{
    const std::string before = "<image proofImageID='1' name='a' fxChannels='Gold'/>"
                               "<image proofImageID='2' name='b' viewedBy='ann'/>";
    struct Row {
        const char* what;
        std::string fresh;
        std::vector<int> changed;
    };
    const Row rows[] = {
        {"the same images", before, {}},
        {"an effect channel", "<image proofImageID='1' name='a'/><image proofImageID='2' name='b' viewedBy='ann'/>", {1}},
        // The reader sorts by name: the renamed image comes second.
        {"both, in the fresh order",
         "<image proofImageID='1' name='z' fxChannels='Gold'/><image proofImageID='2' name='b' viewedBy='ann,joe'/>",
         {2, 1}},
        {"a sign-off only", "<image proofImageID='1' name='a' fxChannels='Gold'><signoffs><signoff NoteID='3'/></signoffs>"
                            "</image><image proofImageID='2' name='b' viewedBy='ann'/>",
         {}},
        {"one removed, one added", "<image proofImageID='1' name='a' fxChannels='Gold'/><image proofImageID='3'/>", {}},
    };
    const SessionModelServices session = sessionModelServices();
    ASSERT_TRUE(session.updateFrom);
    for (const Row& row : rows) {
        // Every row parses its own pair, so no row depends on what an earlier call did to its
        // records.
        const auto current = parsedImages(before);
        const auto fresh = parsedImages(row.fresh);
        EXPECT_EQ(session.updateFrom(*current, *fresh), row.changed) << row.what;
    }
}

// The preferences are reset in place and not replaced by a new object, because code may hold a
// reference across a new viewer instance.
TEST_F(SessionWiring, aNewViewerInstanceStartsFromDefaultPreferencesInTheSameRecord)
{
    ServerPrefs& prefs = getServerPrefs();
    // Both values are moved away from their defaults first; otherwise the checks after the reset
    // would prove nothing.
    prefs.signoffModel = "6.2";
    prefs.receiveCompanyPrintProcesses("");
    ASSERT_FALSE(prefs.printProcesses.empty());
    prepareViewerInstance(nullptr);
    EXPECT_EQ(&getServerPrefs(), &prefs) << "a reference taken earlier stays valid";
    EXPECT_EQ(prefs.signoffModel, "5.x");
    EXPECT_TRUE(prefs.printProcesses.empty());
}

// Takes both kinds of file through the same steps: chunk, import, completion. The table holds what
// differs, namely the start function, the answer functions the page calls and the scripts expected
// from each.
TEST_F(SessionWiring, aColourOrSubstrateFileGoesUpChunkByChunkAndCompletesOnce)
{
    struct Kind {
        const char* name;
        std::function<bool(const std::string& path, UploadOwner owner)> start;
        void (*chunkStored)(int);
        int (*completed)();
        const char* chunkCall;
        const char* importCall;
    };
    const Kind kinds[] = {
        {"colour",
         [](const std::string& path, UploadOwner owner) {
             return startColorFileUpload(path, "Lib", true, recordFile, recordProgress, std::move(owner));
         },
         ::colorFileChunkUploaded, ::colorFileUploadCompleted, "proxy.S_APIUploadColorFileChunk({filename:'lib.cxf'",
         "proxy.S_APIImportColorLibrary({filePath:'lib.cxf',libraryName:'Lib',isPaper:true"},
        {"substrate",
         [](const std::string& path, UploadOwner owner) {
             return startSubstrateFileUpload(path, "Board", 4, recordFile, recordProgress, std::move(owner));
         },
         ::substrateFileChunkUploaded, ::substrateFileUploadCompleted,
         "proxy.S_APIUploadSubstrateFileChunk({filename:'lib.cxf'",
         "proxy.S_APIImportSubstrate({filePath:'lib.cxf',substrateName:'Board',companyId:'4'"},
    };
    // The seven bytes fit into one chunk, hence current:0,total:1 in the script and a single
    // progress report of 100.
    const std::string path = fileWith("lib.cxf", "colours");
    for (const Kind& kind : kinds) {
        uploadEvents.clear();
        // The use count shows who still holds the owner. The upload keeps a copy while it runs,
        // and a count of 1 after completion means that it has let go.
        auto owner = std::make_shared<int>(1);
        ASSERT_TRUE(kind.start(path, owner)) << kind.name;
        const std::string chunk = nextPageScript();
        EXPECT_NE(chunk.find(kind.chunkCall), std::string::npos) << kind.name << chunk;
        EXPECT_NE(chunk.find("chunk64:'" + base64Encode("colours") + "',current:0,total:1"), std::string::npos)
            << kind.name << chunk;

        // Reporting the only chunk as stored makes the model send the import call next.
        kind.chunkStored(0);
        const std::string import = nextPageScript();
        EXPECT_NE(import.find(kind.importCall), std::string::npos) << kind.name << import;

        EXPECT_EQ(kind.completed(), 0) << kind.name;
        EXPECT_EQ(owner.use_count(), 1) << kind.name << ": the owner is released";
        // The repeated answers stand for late ones from the page. They must neither send a script
        // nor report the file a second time.
        EXPECT_EQ(kind.completed(), 0) << kind.name;
        kind.chunkStored(0);
        EXPECT_TRUE(noNewScript()) << kind.name << ": answers after the end are ignored";
        EXPECT_EQ(uploadEvents, (std::vector<std::string>{"progress 100 owner", "finished lib.cxf owner"})) << kind.name;
    }
}

// Follows a profile the server does not know: look up by fingerprint, create a record, send the
// chunk, report completion. Each step starts only when the page has answered the one before, so
// the scripts are read in between.
TEST_F(SessionWiring, aProfileIsLookedUpCreatedAndSentThroughThePagesAnswers)
{
    const std::string bytes = "icc bytes";
    const std::string path = fileWith("press.icc", bytes);
    // The fingerprint is taken from the file's bytes and has to appear unchanged in the lookup, in
    // the new record and in the final callback.
    const std::string fingerprint = md5Hex(bytes);
    uploadEvents.clear();
    auto owner = std::make_shared<int>(1);
    ASSERT_TRUE(startProfileUpload(path, recordProfile, recordProgress, owner));
    EXPECT_NE(nextPageScript().find("proxy.S_APIGetProfileIDV6({MD5Hex:'" + fingerprint + "'}"), std::string::npos);

    ::profileIDReturned(0);
    const std::string create = nextPageScript();
    // The lookup answered 0, meaning no such profile, so a record is asked for. Its name is the
    // file's name without the extension.
    EXPECT_NE(create.find("proxy.S_APIAddProfileRecordV6({profileName:'press',MD5Hex:'" + fingerprint + "'"),
              std::string::npos)
        << create;
    ::profileIDCreated(55);
    const std::string chunk = nextPageScript();
    // The ID 55 from the created record now names the profile in the chunk call, and the
    // completion callback reports it too.
    EXPECT_NE(chunk.find("proxy.S_APIUploadProfileChunkV6({profileID:'55',chunk64:'" + base64Encode(bytes) + "'"),
              std::string::npos)
        << chunk;
    ::profileChunkUploaded(0);
    EXPECT_EQ(uploadEvents, (std::vector<std::string>{"progress 100 owner", "profile press.icc 55 " + fingerprint + " owner"}));
    EXPECT_EQ(owner.use_count(), 1);
    // With no upload active, the two answers that follow have nothing to continue and must be
    // ignored.
    EXPECT_FALSE(profileUpload().active);
    ::profileChunkUploaded(0);
    ::profileIDCreated(56);
    EXPECT_TRUE(noNewScript()) << "no upload waits for these";
    EXPECT_EQ(uploadEvents.size(), 2u);
}

TEST_F(SessionWiring, aProfileTheServerHoldsOrCannotRecordSendsNoChunk)
{
    std::vector<std::string> boxes;
    // The handler refers to a local vector, so it has to be taken out again before the test
    // returns.
    setMessageBoxHandler([&boxes](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); });
    const std::string path = fileWith("press.icc", "icc bytes");

    uploadEvents.clear();
    ASSERT_TRUE(startProfileUpload(path, recordProfile, recordProgress, std::make_shared<int>(1)));
    (void)nextPageScript();
    ::profileIDReturned(9);
    EXPECT_TRUE(noNewScript()) << "a known profile is not sent again";
    ASSERT_EQ(uploadEvents.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the text and leaves the fingerprint open.
    EXPECT_EQ(uploadEvents[0].rfind("profile press.icc 9 ", 0), 0u) << uploadEvents[0];

    uploadEvents.clear();
    ASSERT_TRUE(startProfileUpload(path, recordProfile, recordProgress, std::make_shared<int>(1)));
    (void)nextPageScript();
    ::profileIDReturned(0);
    (void)nextPageScript();
    ::profileIDCreated(-1);
    // A created ID of -1 ends the upload with one message box. The valid ID 7 that arrives
    // afterwards must not bring it back to life.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Orvane|Profile upload failed"}));
    ::profileIDCreated(7);
    EXPECT_TRUE(noNewScript());
    EXPECT_TRUE(uploadEvents.empty()) << "a failed upload reports no completion";
    setMessageBoxHandler({});
}

} // namespace
} // namespace orvane
