// The widgets' parts that concern the desktop viewer, with the viewer's
// layout drawn by a thread of its own, as the viewer thread draws it: the
// information panel's profile upload, and the server's preferences that a
// floating widget and the page receive, whose answers come on the main loop
// (the test's thread). What they change of the panel and the viewer's record
// waits for the drawing thread's next pass; while that thread's passes are
// held, nothing of it has happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "../ui/UITestSupport.h"
#include "InfoPanelViewer.h"
#include "PageScripts.h"
#include "ProfilesTestWidget.h"
#include "WidgetFixture.h"
#include "foundation/Base64.h"
#include "session/PrintProcess.h"
#include "session/ServerPrefs.h"
#include "session/Uploads.h"
#include "shell/Dispatcher.h"
#include "shell/SessionWiring.h"
#include "support/TempRoot.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {
namespace {

class ViewerThreads : public test::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        made.emplace(instance);
        ASSERT_TRUE(made->combo());
        drawing.emplace(made->master, 800, 600);
        ASSERT_TRUE(drawing->start()) << "no GL context: is the test running on a display of its own?";
    }
    void TearDown() override
    {
        if (drawing) drawing->stop();
        (void)profileUpload().finish();
        setProfileFileChooser({});
        made.reset();
        WidgetFixture::TearDown();
    }

    /// The viewer's record, looked up on its owner, the drawing thread. The
    /// main loop only peeks at it while that thread's passes are held,
    /// which write nothing of it.
    ViewerParameters& viewersRecord()
    {
        ViewerParameters* record = nullptr;
        drawing->runThere([&] { record = made->viewer->proofParameters(); });
        return *record;
    }

    test::PageScripts page;
    std::optional<test::InfoPanelViewer> made;
    std::optional<test::DrawingThread> drawing;
};

TEST_F(ViewerThreads, theInformationPanelsUploadEndsOnTheViewersUIThread)
{
    const std::filesystem::path file = test::tempRoot() / "Proof Press.icc";
    test::writeFile(file, std::string(3000, 'p'));
    setProfileFileChooser([&](const std::string&, const std::string&, bool, const std::string&) {
        return std::vector<std::string>{file.string()};
    });
    // The choice is the panel's: the viewer's UI thread starts the upload.
    drawing->runThere(
        [&] { viewerActionRouter(made->viewer, "sourceProfilesCombo.changedTo([Choose Profile...])", 0, 0); });
    ASSERT_EQ(page.with("S_APIGetProfileIDV6").size(), 1u);

    // The page's answers on the main loop: not on the server, made as 77, its one chunk stored.
    callS_APIAddProfileRecordV6(0);
    reportProfileUploadFailure(77);
    ASSERT_EQ(page.with("S_APIUploadProfileChunkV6").size(), 1u);
    const std::vector<std::string> before = made->rowIds();
    ViewerParameters& record = viewersRecord();
    drawing->holdPass = true;
    continueProfileUpload();
    EXPECT_FALSE(findProfile(&record, 77)) << "the main loop wrote the viewer's record";
    EXPECT_EQ(made->rowIds(), before) << "the main loop rebuilt the panel's combo";
    EXPECT_FALSE(profileUpload().isRunning()) << "the record is free for the next upload at once";

    drawing->holdPass = false;
    drawing->waitPasses(3);
    drawing->runThere([&] {
        const ProofProfile* uploaded = findProfile(made->viewer->proofParameters(), 77);
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->Name, "Proof Press");
        EXPECT_EQ(made->rowIds(), (std::vector<std::string>{"11", "77", "", "[Choose Profile...]"}));
        EXPECT_EQ(made->combo()->getSelectedItem()->getData(), "77");
        EXPECT_EQ(made->viewer->currentProofImage->srcProfID, 77) << "the new profile is the image's";
    });
}

// The print processes of the server's answers: the page's own row and a
// profiles widget's preference answer, both on the main loop, while the
// viewer's print-process editor works with a process of the record (found
// by name, as its reload does). The record is rebuilt by the viewer's UI
// thread, in place: that process stays the same object and takes the
// server's curves; the widget reads the answer into its own copy at once.
TEST_F(ViewerThreads, theServersProcessesAndPreferencesReachTheViewersRecordOnItsUIThread)
{
    installSessionModel();
    test::PageScripts scripts; // after the model, which installs the page's runner
    const auto processes = [](std::vector<std::pair<std::string, std::string>> named) {
        PrintProcessList list;
        for (auto& [name, curve] : named) {
            auto process = std::make_unique<PrintProcess>();
            process->name = name;
            process->curves["All"] = curve;
            list.append(std::move(process));
        }
        return writePrintProcessesXml(list);
    };
    const std::string first = curvePointsToText({{0, 0}, {50, 40}, {100, 100}});
    const std::string second = curvePointsToText({{0, 0}, {50, 55}, {100, 100}});
    const std::string third = curvePointsToText({{0, 0}, {50, 60}, {100, 100}});
    ServerPrefs& record = viewersRecord().serverPrefs;
    PrintProcess* held = nullptr;
    drawing->runThere([&] {
        record.receiveCompanyPrintProcesses(processes({{"Press A", first}, {"Press B", first}}));
        held = record.findPrintProcess("Press A");
    });
    ASSERT_TRUE(held);

    const auto widget = std::make_shared<test::FakeWindowProfilesWidget>(instance);
    widgetsManager::instance().addWidget(widget);
    widget->attach(0x7F0301);
    const std::string fingerprint(32, 'f');
    drawing->holdPass = true;
    EXPECT_TRUE(indirectV8Handler_Execute(
        nullptr, 0, {"webservice_companyPrintProcessesReceived", {processes({{"Press A", second}, {"Press C", second}})}}));
    EXPECT_TRUE(widget->handleAction(
        "getAsyncServerPrefsDataReturn",
        {"r<xmlPrefs><defaultProfileFingerprint>" + fingerprint + "</defaultProfileFingerprint><defaultProcessesV6>" +
         processes({{"Press A", third}}) + "</defaultProcessesV6></xmlPrefs>"}));
    EXPECT_EQ(widget->serverPrefs.defaultProfileFingerprint, fingerprint) << "the widget's own copy, at once";
    EXPECT_NE(record.defaultProfileFingerprint, fingerprint) << "the main loop wrote the viewer's record";
    EXPECT_EQ(held->curves["All"], first) << "the main loop rebuilt the list the editor works with";

    drawing->holdPass = false;
    drawing->waitPasses(3);
    drawing->runThere([&] {
        EXPECT_EQ(record.defaultProfileFingerprint, fingerprint);
        EXPECT_EQ(record.findPrintProcess("Press A"), held) << "the process the editor holds is the same object";
        EXPECT_EQ(held->curves["All"], third) << "in the answers' order, the widget's last";
        EXPECT_FALSE(record.findPrintProcess("Press B"));
        EXPECT_FALSE(record.findPrintProcess("Press C"));
        EXPECT_TRUE(record.findPrintProcess("Offset/Gravure")) << "the built-in processes stay";
    });
    widget->close();
    uninstallSessionModel();
}

} // namespace
} // namespace orvane
