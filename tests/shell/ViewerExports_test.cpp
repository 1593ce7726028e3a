/*
 * Checks the exported functions that outside code calls to reach the viewer, its widgets, the
 * download queue, uploads and the splash. Each test first calls an export while its target does
 * not exist, expecting nothing to happen, and then sets the target up and checks what arrives. The
 * viewer side is a fake whose log and action lists hold the resulting calls in order. Services and
 * queues set from a test's locals are shared state that later calls would still reach.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "shell/StartupExport.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

using test::FakeLayerMaster;
using test::FakeViewerSide;

class Exports : public test::ViewerTest {
protected:
    // Adds an empty view under the given name to the current instance, so a test must call
    // prepareViewerInstance first. The name is what the exports use to find their widget.
    ShellLayerMasterRef widget(const char* name)
    {
        return getCurrentViewerInstance()->addImageView(std::make_shared<ShellView>(), name, 0);
    }
    static std::vector<std::string> actionsOf(const ShellLayerMasterRef& master)
    {
        // The cast is unchecked; it holds because the layer masters in these tests are made as
        // FakeLayerMaster by the fake viewer side.
        return std::static_pointer_cast<FakeLayerMaster>(master)->actions;
    }
    FakeViewerSide side;
};

TEST_F(Exports, viewVersionCutsTheTextToTheBufferAndNeedsAViewer)
{
    char buffer[64];
    // The filler shows whether the export wrote at all: an empty string in the buffer then means
    // that it put a terminating zero there.
    std::memset(buffer, 'x', sizeof buffer);
    viewVersion(buffer, 64);
    EXPECT_STREQ(buffer, "") << "no viewer instance";
    prepareViewerInstance(nullptr);
    viewVersion(buffer, 64);
    EXPECT_STREQ(buffer, "") << "an instance without a viewer";
    getCurrentViewerInstance()->createViewer();

    struct Row { int length; const char* text; };
    // The version has 13 characters and needs 14 bytes with its zero, so 14 is the shortest length
    // that keeps it whole and 13 drops the closing bracket. Length 1 has room for the zero alone.
    for (const Row& row : {Row{64, "1.6.0 (1G255)"}, Row{14, "1.6.0 (1G255)"}, Row{13, "1.6.0 (1G255"},
                           Row{6, "1.6.0"}, Row{1, ""}}) {
        std::memset(buffer, 'x', sizeof buffer);
        viewVersion(buffer, row.length);
        EXPECT_STREQ(buffer, row.text) << row.length;
    }
    std::memset(buffer, 'x', sizeof buffer);
    viewVersion(buffer, 0);
    viewVersion(buffer, -5);
    viewVersion(nullptr, 64);
    EXPECT_EQ(buffer[0], 'x') << "a length below 1 writes nothing";
}

TEST_F(Exports, widgetDeliveriesBuildTheirCallTexts)
{
    profilesListWidget_getAsyncDataReturn("d");   // no instance: nothing, no crash
    prepareViewerInstance(nullptr);
    const auto profiles = widget("profiles");
    const auto colors = widget("colors");
    const auto renamed = widget("colors2");
    const auto papers = widget("papers");
    const auto whitePoint = widget("whitePoint");
    getCurrentViewerInstance()->createViewer();
    // The viewer made last is the one just created for the current instance.
    const auto viewer = side.viewers.back();
    viewer->layoutMaster = std::make_shared<FakeLayerMaster>(side.log);

    profilesListWidget_getAsyncDataReturn("<p/>");
    profilesListWidget_assignSelectedProfilesToCompanyReturn();
    profilesListWidget_removeSelectedProfilesFromServerReturn();
    colorsWidget_getAsyncDataReturn("c1");
    // The new name redirects the data deliveries that follow, so c1 reaches "colors" and c2
    // reaches "colors2", while the library update below still goes to "colors".
    setColorsWidgetName("colors2");
    colorsWidget_getAsyncDataReturn("c2");
    colorsWidget_colorLibUpdatedReturn();   // always "colors"
    colorsWidget_paperLibUpdatedReturn();   // goes to "papers"
    papersWidget_getAsyncDataReturn("p");
    whitePointWidget_getAsyncServerPrefsDataReturn("w");
    whitePointWidget_paperLibUpdatedReturn();
    webservice_colorLABValueReceived("50|1|2", "whitePoint");
    updateNotesCallback("abc");
    updateProofCallback("");
    // Puts back the name that the colour deliveries used at the start of the test.
    setColorsWidgetName("colors");

    EXPECT_EQ(actionsOf(profiles), (std::vector<std::string>{"getAsyncDataReturn(<p/>)",
                                                             "assignSelectedProfilesToCompanyReturn()",
                                                             "removeSelectedProfilesFromServerReturn()"}));
    EXPECT_EQ(actionsOf(colors), (std::vector<std::string>{"getAsyncDataReturn(c1)", "colorLibUpdatedReturn()"}));
    EXPECT_EQ(actionsOf(renamed), (std::vector<std::string>{"getAsyncDataReturn(c2)"}));
    // The update comes first because the colours export sent it before the papers export delivered
    // its data.
    EXPECT_EQ(actionsOf(papers), (std::vector<std::string>{"paperLibUpdatedReturn()", "getAsyncDataReturn(p)"}));
    EXPECT_EQ(actionsOf(whitePoint),
              (std::vector<std::string>{"getAsyncServerPrefsDataReturn(w)", "paperLibUpdatedReturn()",
                                        "getAsyncColorLABValueReturn('50|1|2')"}));
    // The note text travels as Base64, abc becoming YWJj, so quotes or line breaks in it cannot
    // break the call text. An empty text stays empty. These two calls go to the viewer's layout,
    // not to a widget.
    EXPECT_EQ(viewer->layoutActions, (std::vector<std::string>{"updateNotesCallback(YWJj)", "updateProofCallback()"}));
}

TEST_F(Exports, viewerCallbacksNeedAViewerAndAnOpenProof)
{
    notifyCloseProof();
    setImageLockedCallback(true);
    prepareViewerInstance(nullptr);
    getCurrentViewerInstance()->createViewer();
    const auto viewer = side.viewers.back();
    // Drops the calls logged while the instance and viewer were made, so the comparison below
    // starts with the exports.
    side.log.clear();

    setImageLockedCallback(true);   // no proof open
    newNoteAddedCallback(5);
    // The list has no length argument; the null pointer at its end marks where reading stops.
    const char* list[] = {"a", "b", nullptr};
    calculateSignoffCallback(list);
    calculateSignoffCallback(nullptr);
    loginStatusCallback("expired");
    notifyCloseProof();
    spotsUpdatedCallback();
    colorLibUpdatedReturn();
    download4PrintURLReady("https://s/p.pdf");
    // The image stands for an open proof. The same two calls that left no trace above are logged
    // from here on.
    viewer->image = std::make_shared<test::FakeProofImage>(side.log);
    setImageLockedCallback(true);
    newNoteAddedCallback(5);
    // The lock and note calls made before the image was set are absent, while the other callbacks
    // arrive without a proof. A null sign-off list is passed on as an empty one.
    EXPECT_EQ(side.log, (test::CallLog{"onSignoffCalculated([a][b])", "onSignoffCalculated()", "onLoginStatus(expired)",
                                       "onNotifyCloseProof", "onSpotsUpdated", "addAdaptedColorToLibrary",
                                       "download4PrintURLReady(https://s/p.pdf)", "setImageLocked(1)",
                                       "onNewNoteAdded(5)"}));
}

TEST_F(Exports, streamAsFileHandsTheFileToItsRequesterAndDropsTheObject)
{
    test::FakeDownloadQueue queue;
    streamAsFile("k", "u", "/p");   // no queue yet
    setDownloadQueue(&queue);
    queue.add("tile", "renderer");
    queue.add("icon", "widget");
    queue.add("profile", "file");
    // The last argument marks a requester that no longer exists: its object is removed from the
    // queue but produces no arrival.
    queue.add("gone", "renderer", false);

    urlNotify("profile", "https://s/p.icc");
    EXPECT_EQ(queue.objects.size(), 4u) << "a notification leaves the object queued";
    // A key that is not queued changes nothing.
    streamAsFile("nothing", "u", "/p");
    EXPECT_EQ(queue.objects.size(), 4u);
    // While the queue is suspended neither a delivery nor a notification gets through, and the
    // objects stay for later.
    queue.isSuspended = true;
    streamAsFile("tile", "u", "/t");
    urlNotify("profile", "u");
    EXPECT_EQ(queue.objects.size(), 4u);
    queue.isSuspended = false;
    streamAsFileWithStatus("tile", "https://s/t", "", 404);
    streamAsFile("icon", "https://s/i", "");
    const std::string file = test::freshDir("delivered") / "p.icc";
    test::writeFile(file, "bytes");
    streamAsFile("profile", "https://s/p.icc", file.c_str());
    streamAsFile("gone", "https://s/g", "");
    EXPECT_TRUE(queue.objects.empty()) << "a requester that has gone still loses its object";
    std::vector<std::string> seen;
    for (const auto& a : queue.arrivals)
        seen.push_back((a.notified ? "notify " : "") + a.key + "|" + a.url + "|" + std::to_string(a.status));
    // streamAsFile has no status argument, so one is derived from the path: icon with an empty
    // path reports 0, profile with a file reports 200. With streamAsFileWithStatus the given 404
    // is passed on.
    EXPECT_EQ(seen, (std::vector<std::string>{"notify profile|https://s/p.icc|0", "tile|https://s/t|404",
                                              "icon|https://s/i|0", "profile|https://s/p.icc|200"}));
    // The queue is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    setDownloadQueue(nullptr);
}

TEST_F(Exports, uploadStepsNeedAnActiveUploadOfTheirKind)
{
    UploadRecord colour;
    std::vector<std::string> steps;
    SessionModelServices session;
    // Just the colour kind has a record; for the profile and substrate kinds the null result means
    // that no such upload exists.
    session.uploadRecord = [&colour](UploadKind kind) { return kind == UploadKind::colourFile ? &colour : nullptr; };
    session.callS_APIImportColorLibrary = [&steps] { steps.push_back("colour chunk"); };
    session.reportProfileUploadFailure = [&steps](int id) { steps.push_back("profile " + std::to_string(id)); };
    setSessionModelServices(session);
    prepareViewerInstance(nullptr);

    profileIDCreated(-1);   // no profile upload
    colorFileChunkUploaded(1);   // not active
    EXPECT_EQ(colorFileUploadCompleted(), 0);
    colour.active = true;
    colour.context = 7;
    colour.fileName = "lib.cxf";
    auto owner = std::make_shared<int>(1);
    colour.owner = owner;
    colorFileChunkUploaded(1);
    EXPECT_EQ(colorFileUploadCompleted(), 0) << "no completion callback";
    // Completion lets go of the owner even when there is no callback to receive it.
    EXPECT_EQ(colour.owner, nullptr);

    colour.context = 8;
    colour.owner = owner;
    std::string seen;
    // The returned number becomes the result of the export, and the text built here proves that
    // context, name and owner are still intact when the callback runs.
    colour.completion = [&seen](int context, std::shared_ptr<void> who, const std::string& name) {
        seen = std::to_string(context) + " " + name + (who ? " owner" : "");
        return 42;
    };
    EXPECT_EQ(colorFileUploadCompleted(), 42);
    EXPECT_EQ(seen, "8 lib.cxf owner");
    EXPECT_EQ(colour.context, 0);
    // The count includes the record and any copy made for the callback, so 1 means that the test's
    // own pointer is the last one left.
    EXPECT_EQ(owner.use_count(), 1) << "the owner is released";
    // One entry for two chunk calls: the one before the upload was active left no step, and
    // neither did the failed profile ID.
    EXPECT_EQ(steps, (std::vector<std::string>{"colour chunk"}));
    EXPECT_EQ(substrateFileUploadCompleted(), 0);
}

TEST_F(Exports, killItEndsTheInstanceAndTheCalibratorOnce)
{
    prepareViewerInstance(nullptr);
    ASSERT_TRUE(side.calibratorExists);
    killIt();
    EXPECT_EQ(getCurrentViewerInstance(), nullptr);
    EXPECT_FALSE(side.calibratorExists);
    // The instance is no longer found by name either, so it was taken out of the list and not
    // merely unset as the current one.
    EXPECT_EQ(closeViewerInstanceByName("Viewer"), nullptr);
    killIt();
    // The second killIt finds nothing to end, so the count stays at 1.
    EXPECT_EQ(side.count("destroyCalibrator"), 1u);
}

TEST_F(Exports, theProofFolderListIsWrittenDecodedIntoTheProgramData)
{
    getProofFoldersXMLReturn("PGYvPg==");
    EXPECT_EQ(test::readFile(proofFoldersXmlPath()), "<f/>");
    // A match at position 0 means that the path begins with the test's temporary root.
    EXPECT_EQ(proofFoldersXmlPath().rfind(test::tempRoot().string(), 0), 0u) << "never a fixed shared path";
}

TEST_F(Exports, showSplashStartsTheNativeSideAndFadesTheSplash)
{
    std::vector<int> alphas;
    std::mutex mutex;
    // Starts from a copy of the installed services and replaces two of them, so splashShow still
    // goes to the fake's log.
    ViewerServices services = viewerServices();
    services.splashSet = [&](int a) {
        // The fade runs on a thread of its own, so both callbacks lock before they touch the
        // shared list.
        std::lock_guard lock(mutex);
        alphas.push_back(a);
    };
    services.splashHide = [&] {
        std::lock_guard lock(mutex);
        // The value -1 marks the hide call, which no alpha value can be mistaken for.
        alphas.push_back(-1);
    };
    setViewerServices(services);
    showSplash("/app/plugins/OV");
    EXPECT_EQ(side.log[0], "createCalibrator(Splash)");
    EXPECT_EQ(side.count("splashShow(/app/plugins/OV/Splash.png,0)"), 1u);
    // Wait for the fade to end before reading the list without a lock; the callbacks also refer to
    // locals that are gone once the test returns.
    joinSplashThread();
    // The alpha falls from 255 to 1 in steps of one, which makes 255 entries at positions 0 to
    // 254; the hide marker is the 256th. An alpha of 0 is not set, since hiding takes its place.
    ASSERT_EQ(alphas.size(), 256u);
    EXPECT_EQ(alphas.front(), 255);
    EXPECT_EQ(alphas[254], 1);
    EXPECT_EQ(alphas.back(), -1);
}

} // namespace
} // namespace orvane
