// The viewer started as the page starts it: the demo server's first proof
// (its complete description as the server gives it) opened on the chart, the
// desktop window made on the main thread and pumped by the viewer thread,
// the files fetched through the shell's download path on the main loop's
// turns, until the chart's flat patch shows in the window in lcms2's colour of
// the proof on the display's profile. A quit for the window then ends the
// thread, which tells the page once, and the main loop takes the viewer down.

#include <lcms2.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <httplib.h>

#include "../../documents/LoopbackShell.h"
#include "../../tiles/RendererFixtures.h"
#include "../ProofFixtures.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "documents/ImageDocument.h"
#include "platform/NativeWindow.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "support/PngFile.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/ImageViewGL.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerLaunch.h"

namespace orvane {
namespace {

/// The proof's description as the demo server answers the complete-proof query.
std::string completeProofXml(const std::string& server, int proof)
{
    httplib::Client client(server);
    const std::string body = "{\"op\":\"S_APIGetCompleteProofXMLString\",\"params\":{\"inProofID\":" +
                             std::to_string(proof) + ",\"securityTicket\":\"demo-ticket\"}}";
    const auto answer = client.Post("/session/call/ws", body, "application/json");
    if (!answer) return {};
    const std::string& text = answer->body;
    const std::string key = "\"res\":\"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return {};
    std::string xml;
    for (std::size_t i = at + key.size(); i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        xml += text[i];
    }
    return xml;
}

struct PageCalls {
    std::mutex mutex;
    std::vector<std::string> scripts;
    void add(const std::string& script)
    {
        std::lock_guard lock(mutex);
        scripts.push_back(script);
    }
    std::vector<std::string> copy()
    {
        std::lock_guard lock(mutex);
        return scripts;
    }
};

TEST(ViewerStartLoopback, theChartsFlatPatchShowsInTheDisplaysColoursAndAQuitEndsTheThread)
{
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    (void)test::useBuiltResources();
    getDisplayList().refresh(true);
    ASSERT_EQ(SetSystemProfile(0, test::kAdobeRGB.c_str(), false), 0);
    const std::string xml = completeProofXml(shell.server.url, 1);
    ASSERT_NE(xml.find("<images>"), std::string::npos) << xml;

    PageCalls page;
    hostCallbacks().javaScript = [&page](const std::string& script) {
        page.add(script);
        return true;
    };
    resetPendingViewerStartForTest();
    installViewerLaunch();
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    setCurrentViewerInstance(instance);
    startViewerThread(instance, shell.server.url + "/ProofServer", 102, xml, "", "");
    const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer());
    ASSERT_TRUE(viewer);
    const platform::WindowHandle window = viewer->desktopWindowHandle();
    ASSERT_NE(window, 0u) << "no window: is the test running on a display of its own?";
    ASSERT_EQ(viewer->imageCount(), 1);

    // lcms2's colour of the flat patch (40 30 30 10 %) on the display, with
    // the view's intent.
    const auto lcmsColour = [](int intent) {
        const std::string press = std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc";
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(press.c_str(), "r");
        cmsHPROFILE rgb = cmsOpenProfileFromFile(test::kAdobeRGB.c_str(), "r");
        std::array<int, 3> colour{-100, -100, -100};
        if (cmyk && rgb)
            if (cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8, cmsUInt32Number(intent),
                                                     cmsFLAGS_NOCACHE)) {
                const cmsUInt8Number ink[4] = {102, 77, 77, 26};
                cmsUInt8Number out[3];
                cmsDoTransform(t, ink, out, 1);
                colour = {out[0], out[1], out[2]};
                cmsDeleteTransform(t);
            }
        if (cmyk) cmsCloseProfile(cmyk);
        if (rgb) cmsCloseProfile(rgb);
        return colour;
    };
    std::array<int, 3> expected{};
    int intent = -1;

    // The main loop's turns until the patch is drawn.
    std::array<int, 3> shown{};
    int width = 0, height = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool drawn = false;
    while (!drawn && std::chrono::steady_clock::now() < until) {
        (void)mainThreadCallback();
        shell.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int x = 0, y = 0;
        if (!platform::windowRect(window, x, y, width, height) || width < 100) continue;
        const std::shared_ptr<qvlImg> image = viewer->getSelected();
        if (!image || image->setupState != 14) continue;
        const std::shared_ptr<QVLImageViewGL> view = documentGLView(*image);
        if (!view) continue;
        if (view->intent != intent) expected = lcmsColour(intent = view->intent);
        // The patch's centre, the chart's (1024, 1152), where the view shows it.
        const qvlRect cell = image->imageRect;
        const ViewRectEx rect = view->getViewRectEx(false);
        const int px = int(cell.left + rect.marginX + (1024 - rect.x) * rect.zoom);
        const int py = int(cell.top + rect.marginY + (1152 - rect.y) * rect.zoom);
        const auto pixels = platform::readPixels(window, px, py, 1, 1);
        if (pixels.size() != 1) continue;
        shown = {int(pixels[0] >> 16 & 0xFF), int(pixels[0] >> 8 & 0xFF), int(pixels[0] & 0xFF)};
        drawn = std::abs(shown[0] - expected[0]) <= 3 && std::abs(shown[1] - expected[1]) <= 3 &&
                std::abs(shown[2] - expected[2]) <= 3;
    }
    if (const char* folder = std::getenv("ORVANE_SCREENSHOTS")) {
        const auto all = platform::readPixels(window, 0, 0, width, height);
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : all)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        if (!all.empty()) test::writePng(std::string(folder) + "/viewer-start.png", width, height, 3, rgb);
    }
    EXPECT_TRUE(drawn) << "shown " << shown[0] << "," << shown[1] << "," << shown[2] << " lcms2 (intent " << intent << ") " << expected[0]
                       << "," << expected[1] << "," << expected[2];

    // A quit for the window ends the pump; the page hears of it once.
    ASSERT_TRUE(platform::postQuitMessage(window));
    instance->waitForRenderIdle();
    EXPECT_TRUE(pendingViewerStart().disconnectRequested);
    for (int pass = 0; pass < 3; ++pass) (void)mainThreadCallback();
    EXPECT_FALSE(instance->getViewer()) << "the main loop's three passes take the viewer down";
    EXPECT_EQ(page.copy(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});

    hostCallbacks().javaScript = {};
    setCurrentViewerInstance(nullptr);
    removeViewerInstanceByName("Viewer");
    resetPendingViewerStartForTest();
}

} // namespace
} // namespace orvane
