// The widgets' file choosers when the dialog is not shown (here: no display
// for FLTK; on another thread, also a main loop that drops the question).
// Nothing is chosen, the step stops as at a cancel, and the page tells the
// user, once, with the chooser's title: a cancel says nothing.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LibraryTestWidget.h"
#include "PageScripts.h"
#include "ProfilesTestWidget.h"
#include "WidgetFixture.h"
#include "colour/UUFile.h"
#include "support/TempRoot.h"
#include "widgets/WidgetsStartup.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {
namespace {

struct FileChoosers : test::WidgetFixture {
    void TearDown() override
    {
        setProfileFileChooser({});
        test::WidgetFixture::TearDown();
    }
    // Listed with the manager, whose widgets the fixture closes.
    template <class Widget, class Attach>
    std::shared_ptr<Widget> make(Attach attach)
    {
        auto widget = std::make_shared<Widget>(instance);
        widgetsManager::instance().addWidget(widget);
        attach(*widget);
        return widget;
    }
    std::vector<std::string> alerts()
    {
        std::lock_guard hold(scripts.mutex);
        std::vector<std::string> found;
        for (const std::string& script : scripts.all)
            if (script.rfind("alert(", 0) == 0) found.push_back(script);
        return found;
    }

    test::PageScripts scripts;
};

using ColoursWidget = test::LibraryOnFakeWindow<colorsListWidget>;
using PapersWidget = test::LibraryOnFakeWindow<papersListWidget>;

// Each caller of the widgets' chooser: the title it asks with, and the step,
// true when it stopped with nothing chosen.
struct Caller {
    const char* name;
    const char* title;
    bool (*choose)(FileChoosers&);
};

const Caller kCallers[] = {
    {"the profiles widget's upload", "Choose Profile",
     [](FileChoosers& t) {
         const auto widget = t.make<test::FakeWindowProfilesWidget>(
             [](test::FakeWindowProfilesWidget& w) { w.attach(0x7F0401); });
         EXPECT_TRUE(widget->handleAction("sourceProfilesList.changedTo", {"[Choose Profile...]"}));
         return widget->getUploadQueue().empty() && widget->getUploadLabel().empty();
     }},
    {"the colours widget's colour file", "Choose Color Library",
     [](FileChoosers& t) {
         const auto widget = t.make<ColoursWidget>([](ColoursWidget& w) { w.attach("colors", 0x7F0402); });
         EXPECT_TRUE(widget->handleAction("colorsList.changedTo", {"[Add Color File...]"}));
         return widget->isUploadQueueEmpty();
     }},
    {"the substrates widget's image", "Choose Substrate",
     [](FileChoosers& t) {
         const auto widget = t.make<PapersWidget>([](PapersWidget& w) { w.attach("papers", 0x7F0403); });
         widget->setSubstrateMode(true);
         EXPECT_TRUE(widget->handleAction("colorsList.changedTo", {"[Choose Substrate...]"}));
         return widget->isUploadQueueEmpty();
     }},
    {"the colour SDK's profile chooser", "Choose a Profile",
     [](FileChoosers&) {
         installWidgets();
         UUFile file;
         std::string chosen;
         const int answer = file.chooseProfile(0x100, chosen);
         uninstallWidgets();
         return answer == kUUERR_userCanceled;
     }},
};

} // namespace

TEST_F(FileChoosers, aChooserNotShownStopsTheStepAndThePageSaysSo)
{
    for (const Caller& caller : kCallers) {
        SCOPED_TRACE(caller.name);
        scripts.all.clear();
        {
            // FLTK opens no display without one; nothing else here needs it.
            const test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
            EXPECT_TRUE(caller.choose(*this)) << "nothing chosen, nothing started";
        }
        const std::vector<std::string> said = alerts();
        ASSERT_EQ(said.size(), 1u) << "the user is told once";
        EXPECT_NE(said[0].find(std::string(caller.title) + "\\n" + kChooserNotShown), std::string::npos) << said[0];

        // A cancel (the installed chooser chose nothing) stops as quietly as before.
        scripts.all.clear();
        setProfileFileChooser([](const std::string&, const std::string&, bool, const std::string&) {
            return std::vector<std::string>{};
        });
        EXPECT_TRUE(caller.choose(*this));
        EXPECT_EQ(alerts(), std::vector<std::string>{});
        setProfileFileChooser({});
    }
}

} // namespace orvane
