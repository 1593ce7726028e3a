// An alert the layout is asked for off its view's UI thread: the end of a
// profile download comes on the main loop (the test's thread) while another
// thread draws the layout's master, as the viewer thread does. The dialog is
// the view's UI, so it is built by the drawing thread between its frames;
// built on the main loop it raced the frames walking the layer.

#include <gtest/gtest.h>

#include "../ui/UITestSupport.h"
#include "DownloadFakes.h"
#include "MasterLayout.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

class AlertLayout : public test::MasterLayout {
public:
    int showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x, int y,
                        const std::string& okLabel, const std::string& okAction) override
    {
        return qvlImagesLayout::showAlertDialog(message, title, width, height, x, y, okLabel, okAction);
    }
    qvlRect getViewRect() override { return {0, 0, 240, 320}; }
    // As the viewer builds a group document: in the layout's UI layer.
    void createGroupFromMarkup(const std::string& markup) override
    {
        (void)layer()->CreateGroup(markup, true, nullptr, {});
    }
};

class AlertThread : public test::DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        layout->images.push_back(image);
        ASSERT_TRUE(drawing.start()) << "no GL context: is the test running on a display of its own?";
    }
    void TearDown() override
    {
        drawing.stop();
        image->detach();
        DownloadTest::TearDown();
    }
    std::shared_ptr<qvlUIGroup> alert() const { return layout->layer()->getGroup("alertDialogLast"); }

    std::shared_ptr<AlertLayout> layout = std::make_shared<AlertLayout>();
    std::shared_ptr<test::RecordingImage> image = std::make_shared<test::RecordingImage>(layout);
    test::DrawingThread drawing{layout->layerMaster, 320, 240};
};

TEST_F(AlertThread, theMissingProfileAlertIsBuiltByTheThreadThatDrawsTheLayout)
{
    const std::string url = "http://127.0.0.1:9/ProofServer/Profiles/12.icc";
    drawing.holdPass = true;
    image->requestProfile(url);
    streamAsFile(host.lastId().c_str(), url.c_str(), "");
    EXPECT_FALSE(alert()) << "built on the main loop beside the frames";
    EXPECT_TRUE(image->substrateRestartFlag) << "the image's own record is changed at once";

    drawing.holdPass = false;
    drawing.waitPasses(2);
    drawing.runThere([&] {
        const std::shared_ptr<qvlUIGroup> group = alert();
        ASSERT_TRUE(group) << "handed over, it is built between two frames";
        EXPECT_TRUE(group->getObject("msgOKButton_alertDialogLast")) << "with its button";
    });
}

} // namespace
} // namespace orvane
