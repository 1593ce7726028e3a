/*
 * Checks the facade on its own, without the dispatcher: how it stores the module path, browser and
 * flags, what its members answer when no exports are installed, and that each tested call prints
 * before it reaches its export.
 */
#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "foundation/Logger.h"
#include "shell/Facade.h"

namespace orvane {
namespace {

TEST(Facade, modulePathUsesForwardSlashesWithoutATrailingOne)
{
    ovViewer facade;
    const std::pair<const char*, const char*> rows[] = {
        {"C:\\a\\b\\", "C:/a/b"}, {"C:\\a\\b", "C:/a/b"}, {"", ""}, {"/opt/ov/", "/opt/ov"}};
    for (const auto& [in, out] : rows) {
        EXPECT_TRUE(facade.setModulePath(in));
        EXPECT_EQ(facade.modulePath(), out) << in;
    }
}

TEST(Facade, membersGiveEmptyAnswersWithoutExports)
{
    ovViewer facade;
    EXPECT_EQ(facade.version(), "");
    EXPECT_EQ(facade.getLoadedProfileStatusText(), "");
    EXPECT_EQ(facade.getMeasurementStatusText(), "");
    EXPECT_EQ(facade.setupMeasurementProcessEasy(), "");
    EXPECT_FALSE(facade.reloadAllDisplayProfiles(true));
    EXPECT_TRUE(facade.displayPlugins().empty());
    // The LED choice is kept in the facade itself, so it can be read back with no exports to
    // receive it.
    facade.selectViewBoothLED(true);
    EXPECT_TRUE(facade.ledSelection());
    EXPECT_FALSE(facade.isModuleLoaded());
}

TEST(Facade, membersCallTheExportOfTheSameNameAfterPrintingIt)
{
    // Constructing the recorder installs it as the exports that the facade calls.
    test::RecordingExports exports;
    std::string output;
    setDebugOutput([&output](std::string_view text) { output += text; });
    std::vector<std::size_t> printedBeforeCall;
    // Notes how much had been printed when each export was entered, one entry per call and in call
    // order.
    exports.onCall = [&](const std::string&) { printedBeforeCall.push_back(output.size()); };

    ovViewer facade;
    EXPECT_EQ(facade.version(), "1.6.0 (1G255)");
    facade.loginStatusCallback("valid");
    facade.setDisplayPlugins({"a", "b"});
    facade.urlNotify("key", "http://x", 404);
    facade.selectViewBoothHardcopyMode(true);
    facade.startDesktopViewer("https://s", 12, "<v/>", "<p/>", "<r/>");
    // The hook refers to the local output string, so it is removed before that string goes away.
    setDebugOutput({});

    EXPECT_EQ(exports.calls, (std::vector<std::string>{"viewVersion", "loginStatusCallback", "setDisplayPlugins",
                                                       "urlNotify", "selectViewBoothHardcopyMode(on)",
                                                       "startDesktopViewer"}));
    EXPECT_EQ(exports.lastList, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(output.find("selectViewBoothHardcopyMode On"), std::string::npos) << output;
    EXPECT_NE(output.find("VIEWER startDesktopViewer selectedProofImageID=12"), std::string::npos) << output;
    for (std::size_t at : printedBeforeCall) EXPECT_GT(at, 0u);
    // The print of each member is complete before its export runs.
    EXPECT_LT(output.find("loginStatusCallback"), printedBeforeCall[1]);
}

TEST(Facade, holdsTheCurrentBrowserAndTheSessionFlags)
{
    ovViewer facade;
    auto browser = std::make_shared<test::RecordingBrowser>();
    facade.setBrowser(browser);
    EXPECT_EQ(facade.browser(), browser);
    // Releasing leaves a null browser, although the test still holds its own pointer to the
    // object.
    facade.releaseBrowser();
    EXPECT_EQ(facade.browser(), nullptr);
    EXPECT_FALSE(facade.isSession);
    EXPECT_FALSE(facade.desktopViewerStarted);
}

} // namespace
} // namespace orvane
