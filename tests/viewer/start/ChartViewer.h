#pragma once

// The viewer as the page starts it on the demo server's first proof (its
// complete description as the server gives it), opened on the chart: the
// desktop window made on the main thread and pumped by the viewer thread, the
// files fetched through the shell's download path (test::LoopbackShell) on
// the main loop's turns, the display's profile Adobe RGB (1998). For the
// viewer's end-to-end tests and its idle benchmark.

#include <lcms2.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "LoopbackShell.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "documents/DownloadQueue.h"
#include "documents/ImageDocument.h"
#include "foundation/Folders.h"
#include "platform/NativeWindow.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "ui/UiStartup.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/ImageViewGL.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/ViewerStartup.h"

namespace orvane::test {

inline const std::string kChartDisplayProfile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

/// The proof's description as the demo server answers the complete-proof query.
inline std::string completeProofXml(const std::string& server, int proof)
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

/// lcms2's colour of the chart's flat patch (40 30 30 10 %) on the display,
/// with the view's intent; -100s when a profile does not open.
inline std::array<int, 3> chartPatchColour(const std::string& pressProfile, int intent)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(pressProfile.c_str(), "r");
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kChartDisplayProfile.c_str(), "r");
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
}

class ChartViewer {
public:
    /// Starts the viewer thread on the chart; `started()` says whether its
    /// window came. `pressProfile` is the sample proof's "Profiles/12.icc".
    ChartViewer(LoopbackShell& shell, std::string resources, std::string pressProfile)
        : myShell(shell), myPressProfile(std::move(pressProfile))
    {
        if (!shell.started()) return;
        setViewerResourcesFolder(resources);
        getDisplayList().refresh(true);
        if (SetSystemProfile(0, kChartDisplayProfile.c_str(), false) != 0) return;
        const std::string xml = completeProofXml(shell.server.url, 1);
        if (xml.find("<images>") == std::string::npos) return;
        hostCallbacks().javaScript = [this](const std::string& script) {
            std::lock_guard lock(myPageMutex);
            myPageCalls.push_back(script);
            return true;
        };
        resetPendingViewerStartForTest();
        installUiArea();
        installViewerArea();
        instance = createViewerInstance("Viewer");
        // As a start the page asks for makes it (prepareViewerInstance): the
        // session's calls and the server preferences find the viewer's
        // record through it, on the viewer's thread; without it they find
        // the main loop's default preferences there.
        setWebServiceViewerInstance(instance);
        setCurrentViewerInstance(instance);
        startViewerThread(instance, shell.server.url + "/ProofServer", 102, xml, "", "");
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer());
        if (viewer) window = viewer->desktopWindowHandle();
    }
    ~ChartViewer()
    {
        if (started() && !myQuit) quit();
        hostCallbacks().javaScript = {};
        setCurrentViewerInstance(nullptr);
        setWebServiceViewerInstance(nullptr);
        removeViewerInstanceByName("Viewer");
        resetPendingViewerStartForTest();
    }
    ChartViewer(const ChartViewer&) = delete;
    ChartViewer& operator=(const ChartViewer&) = delete;

    bool started() const { return window != 0; }

    /// One turn of the main loop: its per-pass work, then the tasks posted to it.
    void mainPass()
    {
        (void)mainThreadCallback();
        myShell.pump();
    }

    /// Runs `task` on the viewer's UI thread, its own thread, which draws
    /// it, turning the main loop meanwhile; false when it has not run within
    /// a minute.
    bool onViewerThread(const std::function<void()>& task)
    {
        const auto ran = std::make_shared<std::atomic<bool>>(false);
        instance->onViewerUIThread([task, ran](ShellViewer&) {
            task();
            *ran = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!*ran && std::chrono::steady_clock::now() < until) {
            mainPass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return *ran;
    }

    /// Reads the patch's centre, the chart's (1024, 1152), where the view
    /// shows it: true when it is lcms2's colour within 3. The image and its
    /// view belong to the viewer's UI thread: where the patch lies is read
    /// there, the window's pixels here.
    bool patchShown()
    {
        if (!platform::windowRect(window, myX, myY, width, height) || width < 100) return false;
        struct Place {
            bool found = false;
            int intent = -1, x = 0, y = 0;
        };
        const auto place = std::make_shared<Place>();
        const std::shared_ptr<qvlViewer> owner = viewer;
        if (!onViewerThread([owner, place] {
                const std::shared_ptr<qvlImg> image = owner->getSelected();
                if (!image || image->setupState != 14) return;
                const std::shared_ptr<QVLImageViewGL> view = documentGLView(*image);
                if (!view) return;
                const qvlRect cell = image->imageRect;
                const ViewRectEx rect = view->getViewRectEx(false);
                place->intent = view->intent;
                place->x = int(cell.left + rect.marginX + (1024 - rect.x) * rect.zoom);
                place->y = int(cell.top + rect.marginY + (1152 - rect.y) * rect.zoom);
                place->found = true;
            }) ||
            !place->found)
            return false;
        if (place->intent != intent) expected = chartPatchColour(myPressProfile, intent = place->intent);
        patchX = place->x;
        patchY = place->y;
        const auto pixels = platform::readPixels(window, patchX, patchY, 1, 1);
        if (pixels.size() != 1) return false;
        shown = {int(pixels[0] >> 16 & 0xFF), int(pixels[0] >> 8 & 0xFF), int(pixels[0] & 0xFF)};
        for (int c = 0; c < 3; ++c)
            if (std::abs(shown[std::size_t(c)] - expected[std::size_t(c)]) > 3) return false;
        return true;
    }

    /// Every tile the shown level needs has come: none found missing, no
    /// download waiting for the host.
    bool tilesIn()
    {
        // The provider's list is the viewer's UI thread's; the queue the main loop's.
        const auto allIn = std::make_shared<bool>(false);
        const std::shared_ptr<qvlViewer> owner = viewer;
        if (!onViewerThread([owner, allIn] {
                const std::shared_ptr<qvlImg> image = owner->getSelected();
                QVLImage* tiled = image && image->imageView ? image->imageView->getImage() : nullptr;
                QVLImageProvider* provider = tiled ? tiled->getProvider() : nullptr;
                const std::vector<std::string>* missing = provider ? provider->getMissingTiles() : nullptr;
                *allIn = provider && (!missing || missing->empty());
            }))
            return false;
        return *allIn && theDownloadQueue().size() == 0;
    }

    /// A quit for the window ends the pump; the main loop's three passes
    /// then take the viewer down.
    void quit()
    {
        myQuit = true;
        (void)platform::postQuitMessage(window);
        instance->waitForRenderIdle();
        for (int pass = 0; pass < 3; ++pass) (void)mainThreadCallback();
    }

    std::vector<std::string> pageCalls()
    {
        std::lock_guard lock(myPageMutex);
        return myPageCalls;
    }

    ViewerInstancePtr instance;
    std::shared_ptr<qvlViewer> viewer;
    platform::WindowHandle window = 0;
    /// What patchShown last read: the window's size, the patch's place, its
    /// colour, lcms2's and the view's intent.
    int width = 0, height = 0, patchX = 0, patchY = 0;
    std::array<int, 3> shown{}, expected{};
    int intent = -1;

private:
    LoopbackShell& myShell;
    std::string myPressProfile;
    std::mutex myPageMutex;
    std::vector<std::string> myPageCalls;
    bool myQuit = false;
    int myX = 0, myY = 0;
};

} // namespace orvane::test
