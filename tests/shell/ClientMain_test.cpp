#include <gtest/gtest.h>

#include "shell/BrowserApp.h"
#include "shell/ClientMain.h"

namespace orvane {
namespace {

int callbackCalls = 0;
int countingCallback() { return ++callbackCalls >= 3 ? 1 : 0; }

TEST(MainLoop, quitFlagEndsTheLoopBeforeTheCallbackRunsAgain)
{
    callbackCalls = 0;
    setMainLoopCallback(countingCallback);
    setQuitRequested(false);
    int passes = 0;
    runMainLoop([&passes] {
        if (++passes == 2) setQuitRequested(true);
    });
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(callbackCalls, 1);

    setQuitRequested(false);
    callbackCalls = 0;
    passes = 0;
    runMainLoop([&passes] { ++passes; });
    EXPECT_EQ(callbackCalls, 3) << "a non-zero answer ends the loop with the quit flag clear";
    EXPECT_EQ(passes, 3);
    setMainLoopCallback(nullptr);
}

TEST(ProgramEntry, applicationFolderComesFromTheProgramPath)
{
    EXPECT_EQ(applicationFolderFromProgramPath("/opt/orvane/orvane-client"), "/opt/orvane");
    EXPECT_EQ(applicationFolderFromProgramPath("C:\\OV\\client.exe"), "C:\\OV");
    EXPECT_EQ(applicationFolderFromProgramPath("orvane-client"), std::nullopt);
}

TEST(ProgramEntry, theTicketIsNeverShown)
{
    const std::string masked = maskedTicket("T1-secret-ticket");
    EXPECT_EQ(masked.find("T1"), std::string::npos);
    EXPECT_EQ(masked.find("secret"), std::string::npos);
}

TEST(BrowserWindow, opensAtTheDefaultPlaceAndSizeWithoutASavedOne)
{
    const WindowPlacement placement = SimpleApp::initialPlacement();
    EXPECT_TRUE(placement.defaultPosition);
    EXPECT_EQ(placement.width, 1100);
    EXPECT_EQ(placement.height, 750);

    // At a UI scale of 1.5 a small window is raised to 1100 x 750 unscaled.
    setUiScaleHooks({{}, [] { return 1.5f; }});
    const WindowPlacement scaled = SimpleApp::initialPlacement();
    EXPECT_EQ(scaled.width, 1650);
    EXPECT_EQ(scaled.height, 1125);
    EXPECT_EQ(uiUnscaleInt(1800), 1200);
    setUiScaleHooks({});
}

} // namespace
} // namespace orvane
