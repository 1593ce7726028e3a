// The widgets' parts that concern the desktop viewer, with the viewer's
// layout drawn by a thread of its own, as the viewer thread draws it: the
// information panel's profile upload, whose answers the page gives on the
// main loop (the test's thread). What they change of the panel and the
// viewer's record waits for the drawing thread's next pass; while that
// thread's passes are held, nothing of it has happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "../ui/UITestSupport.h"
#include "InfoPanelViewer.h"
#include "PageScripts.h"
#include "WidgetFixture.h"
#include "session/Uploads.h"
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
    drawing->holdPass = true;
    continueProfileUpload();
    EXPECT_FALSE(findProfile(made->viewer->parameters.get(), 77)) << "the main loop wrote the viewer's record";
    EXPECT_EQ(made->rowIds(), before) << "the main loop rebuilt the panel's combo";
    EXPECT_FALSE(profileUpload().isRunning()) << "the record is free for the next upload at once";

    drawing->holdPass = false;
    drawing->waitPasses(3);
    drawing->runThere([&] {
        const ProofProfile* uploaded = findProfile(made->viewer->parameters.get(), 77);
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->Name, "Proof Press");
        EXPECT_EQ(made->rowIds(), (std::vector<std::string>{"11", "77", "", "[Choose Profile...]"}));
        EXPECT_EQ(made->combo()->getSelectedItem()->getData(), "77");
        EXPECT_EQ(made->viewer->currentProofImage->srcProfID, 77) << "the new profile is the image's";
    });
}

} // namespace
} // namespace orvane
