#pragma once

// What the toolkit's tests share: a pinned UI scale, a capture of the
// debugger output, recording stand-ins for the layers, widgets, tooltips and
// groups other areas build, an OpenGL context with a framebuffer object
// whose pixels a test reads back, and a thread that draws a master as the
// viewer thread does.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/Factories.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "markup/UIGroup.h"
#include "ui/UiStartup.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/Tooltip.h"

#include "support/DebugCapture.h"
#include "support/PngFile.h"

#include <GL/glew.h>

namespace orvane::test {

/// High-DPI mode on one fake display of a fixed DPI, so the UI scale is
/// DPI / 100 exactly; the X server's own display (0 mm under Xvfb) is not
/// asked. Back to scale 1 and the real displays afterwards.
class PinnedUIScale {
public:
    explicit PinnedUIScale(float dpi)
    {
        installUiArea();
        static displayParamsEntry entry;
        entry.density = dpi;
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true)}));
        getDisplayList().refresh(true);
        setDisplayNameRecognizer([](int, std::string& name, bool) -> const displayParamsEntry* {
            name = "Pinned";
            return &entry;
        });
        ui::setHighDPIMode(true);
    }
    ~PinnedUIScale()
    {
        ui::setHighDPIMode(false);
        setDisplayNameRecognizer({});
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    PinnedUIScale(const PinnedUIScale&) = delete;
    PinnedUIScale& operator=(const PinnedUIScale&) = delete;
};

/// A UI-objects layer that records the events offered to it and consumes
/// them when told.
class RecordingObjectsLayer : public qvlUIObjectsLayer {
public:
    using qvlUIObjectsLayer::qvlUIObjectsLayer;
    bool mouseMoved(const qvlViewPoint& p) override { return record("move", p); }
    bool mouseButton(bool pressed, const qvlViewPoint& p) override { return record(pressed ? "press" : "release", p); }
    bool rightMouseDown(bool, const qvlViewPoint& p) override { return record("right", p); }
    void draw() override { calls.push_back("draw " + name()); }
    void release() override { calls.push_back("release " + name()); }

    bool record(const std::string& what, const qvlViewPoint& p)
    {
        calls.push_back(what + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        return consume;
    }
    std::vector<std::string> calls;
    bool consume = false;
};

class RecordingAnnotation : public qvlAnnotationBase {
public:
    using qvlAnnotationBase::qvlAnnotationBase;
    void updateLabel(bool flag) override { labels.push_back(flag); }
    void press() override { ++presses; }
    std::vector<bool> labels;
    int presses = 0;
};

/// An annotations layer with one node per markup id whose createAnnotation
/// adds a recording annotation to the current node.
class RecordingAnnotationsLayer : public qvlAnnotationsLayer {
public:
    using qvlAnnotationsLayer::qvlAnnotationsLayer;
    std::shared_ptr<qvlAnnotationBase> createAnnotation(const std::string& kind, const qvlRect&) override
    {
        auto annotation = std::make_shared<RecordingAnnotation>(getLayerMaster(), kind);
        if (const auto node = mCurrentNode.lock()) {
            node->mItems.push_back(annotation);
            node->mSelected = annotation;
        }
        if (kind == "pen") mPending = annotation;
        return annotation;
    }
    std::shared_ptr<qvlAnnotationNode> findNode(const std::string& id) override
    {
        auto& node = nodes[id];
        if (!node) node = std::make_shared<qvlAnnotationNode>();
        return node;
    }
    bool handleMouseEvent(bool pressed, int x, int y) override
    {
        calls.push_back(std::string(pressed ? "press " : "release ") + std::to_string(x) + "," + std::to_string(y) +
                        (mEventsSilenced ? " silenced" : ""));
        return false;
    }
    bool processMouse(bool pressed, const qvlViewPoint& p) override
    {
        calls.push_back(std::string(pressed ? "press " : "release ") + std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
    }
    bool dragWithTool(const qvlViewPoint& p) override
    {
        calls.push_back("drag " + std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
    }
    std::map<std::string, std::shared_ptr<qvlAnnotationNode>> nodes;
    std::vector<std::string> calls;
};

/// A layer widget whose picture "loads" when told and that records where it
/// was drawn.
class RecordingWidget : public qvlLayerWidget {
public:
    using qvlLayerWidget::qvlLayerWidget;
    bool loadStateImages(const qvlRect& frame, const std::string& name, bool, int) override
    {
        loadedName = name;
        if (!loads) return false;
        setFrame(frame, false, false);
        saveFrame(false);
        return true;
    }
    bool containsPoint(int x, int y, bool) override
    {
        return mFrame.left + mDrawOffset[0] <= x && x < mFrame.right + mDrawOffset[0] &&
               mFrame.top + mDrawOffset[1] <= y && y < mFrame.bottom + mDrawOffset[1];
    }
    void draw() override { drawnAt.push_back({mPosition.x, mPosition.y, float(mOpacity)}); }
    static inline bool loads = true;
    std::string loadedName;
    std::vector<std::array<float, 3>> drawnAt; ///< x, y, opacity
};

class RecordingTooltip : public qvlTooltip {
public:
    using qvlTooltip::qvlTooltip;
    void draw() override { ++draws; }
    int draws = 0;
};

class RecordingGroup : public qvlUIGroup {
public:
    void beginDrag(int x, int y) override
    {
        calls.push_back("begin " + std::to_string(x) + "," + std::to_string(y));
        qvlUIGroup::beginDrag(x, y);
    }
    void dragTo(int x, int y) override { calls.push_back("to " + std::to_string(x) + "," + std::to_string(y)); }
    void endDrag() override
    {
        calls.push_back("end");
        qvlUIGroup::endDrag();
    }
    std::vector<std::string> calls;
};

/// Installs the recording layers, widgets and tooltips for one scope.
class RecordingFactories {
public:
    RecordingFactories()
    {
        ToolkitFactories f;
        f.uiObjectsLayer = [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<RecordingObjectsLayer>(m);
        };
        f.annotationsLayer = [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<RecordingAnnotationsLayer>(m);
        };
        f.layerWidget = [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<RecordingWidget>(m); };
        f.tooltip = [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<RecordingTooltip>(m); };
        f.dockTooltip = [this](const std::shared_ptr<qvlViewerInstance>&, int x, int y, const std::string& text,
                               const std::string& placement) {
            docked.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text + " " + placement);
            return true;
        };
        setToolkitFactories(std::move(f));
        RecordingWidget::loads = true;
    }
    ~RecordingFactories() { setToolkitFactories({}); }
    RecordingFactories(const RecordingFactories&) = delete;
    RecordingFactories& operator=(const RecordingFactories&) = delete;
    std::vector<std::string> docked;
};

/// A viewer instance and a master for a view of `width` x `height` whose
/// frame geometry is the identity (zoom 1, no offsets).
struct MasterFixture {
    explicit MasterFixture(int width = 200, int height = 100)
    {
        installUiArea();
        instance = makeSharedViewerInstance("test");
        view = std::make_shared<ShellView>();
        view->instance = instance;
        // Made as the viewer instance makes its masters, so frames of the
        // view find it.
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "test", 0));
        setView(width, height);
    }
    void setView(int width, int height)
    {
        const qvlRect rect{0, 0, double(height), double(width)};
        instance->viewport.rect = rect;
        instance->viewport.windowRect = rect;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
    }
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> master;
};

/// A GL context of our own with a width x height RGBA8 framebuffer object
/// (and a depth buffer when asked) bound and cleared to `background` (and
/// depth 1); pixels are read back top row first. It is made current inside
/// the frame turn and stays current on the thread that made it; a thread
/// that draws with it beside another one's frames takes the turn for each
/// of its own (DrawingThread).
class GLTarget {
public:
    GLTarget(int width, int height, std::array<float, 4> background = {0, 0, 0.25f, 1}, bool withDepth = false)
        : myWidth(width), myHeight(height), myBackground(background)
    {
        const platform::GLFrameTurn turn;
        myContext = platform::OffscreenGLContext::create();
        if (!myContext || !myContext->makeCurrent()) return;
        glGenFramebuffersEXT(1, &myFramebuffer);
        glGenRenderbuffersEXT(1, &myColour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, myColour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, myFramebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, myColour);
        if (withDepth) {
            glGenRenderbuffersEXT(1, &myDepth);
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, myDepth);
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, myDepth);
        }
        myReady = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        clear();
    }
    ~GLTarget()
    {
        const platform::GLFrameTurn turn;
        if (myContext && myContext->makeCurrent()) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glDeleteFramebuffersEXT(1, &myFramebuffer);
            glDeleteRenderbuffersEXT(1, &myColour);
            if (myDepth != 0) glDeleteRenderbuffersEXT(1, &myDepth);
            myContext->release();
        }
    }
    /// The depth at (x, y), y counted from the top: 1 where nothing was drawn.
    float depth(int x, int y) const
    {
        glFinish();
        float value = 0;
        glReadPixels(x, myHeight - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
        return value;
    }
    GLTarget(const GLTarget&) = delete;
    GLTarget& operator=(const GLTarget&) = delete;

    bool ready() const { return myReady; }
    GLuint framebuffer() const { return myFramebuffer; }
    void clear()
    {
        glViewport(0, 0, myWidth, myHeight);
        glClearColor(myBackground[0], myBackground[1], myBackground[2], myBackground[3]);
        glClearDepth(1.0);
        glClear(myDepth != 0 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    /// RGBA of the pixel at (x, y), y counted from the top.
    std::array<int, 4> pixel(int x, int y) const
    {
        const std::vector<std::uint8_t> all = pixels();
        const std::size_t at = (std::size_t(y) * std::size_t(myWidth) + std::size_t(x)) * 4;
        return {all[at], all[at + 1], all[at + 2], all[at + 3]};
    }
    /// Every pixel, top row first, RGBA.
    std::vector<std::uint8_t> pixels() const
    {
        glFinish();
        std::vector<std::uint8_t> bottomUp(std::size_t(myWidth) * std::size_t(myHeight) * 4);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, myFramebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, myWidth, myHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(bound));
        std::vector<std::uint8_t> topDown(bottomUp.size());
        const std::size_t row = std::size_t(myWidth) * 4;
        for (int y = 0; y < myHeight; ++y)
            std::copy_n(bottomUp.data() + std::size_t(myHeight - 1 - y) * row, row, topDown.data() + std::size_t(y) * row);
        return topDown;
    }
    /// The colours as an RGB PNG, to look at what was drawn as a window
    /// would show it (a window drops the alpha that blending leaves).
    bool savePng(const std::filesystem::path& path) const
    {
        const std::vector<std::uint8_t> rgba = pixels();
        std::vector<std::uint8_t> rgb;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
        return writePng(path, myWidth, myHeight, 3, rgb);
    }
    /// The smallest rectangle (top, left, bottom, right; exclusive ends) of
    /// pixels that differ from the background; all 0 when none does.
    std::array<int, 4> inkBox() const
    {
        const std::vector<std::uint8_t> all = pixels();
        std::array<int, 4> box{myHeight, myWidth, 0, 0};
        const auto background = [&](int c) { return int(myBackground[std::size_t(c)] * 255.0f + 0.5f); };
        for (int y = 0; y < myHeight; ++y)
            for (int x = 0; x < myWidth; ++x) {
                const std::uint8_t* p = all.data() + (std::size_t(y) * std::size_t(myWidth) + std::size_t(x)) * 4;
                bool ink = false;
                for (int c = 0; c < 3; ++c) ink = ink || std::abs(int(p[c]) - background(c)) > 8;
                if (!ink) continue;
                box = {std::min(box[0], y), std::min(box[1], x), std::max(box[2], y + 1), std::max(box[3], x + 1)};
            }
        return box[2] == 0 ? std::array<int, 4>{0, 0, 0, 0} : box;
    }

private:
    int myWidth, myHeight;
    std::array<float, 4> myBackground;
    std::unique_ptr<platform::OffscreenGLContext> myContext;
    GLuint myFramebuffer = 0;
    GLuint myColour = 0;
    GLuint myDepth = 0;
    bool myReady = false;
};

/// A thread that does for one master what the viewer thread does for the
/// masters it draws: it takes the master's UI thread, then draws a frame into
/// a GL target of its own and runs the master's queued UI work, again and
/// again, until it stops and gives the UI thread back. While holdPass is set
/// it only draws. `frame` draws one frame (by default every layer).
class DrawingThread {
public:
    explicit DrawingThread(std::shared_ptr<qvlLayerMaster> master, int width = 800, int height = 600,
                           std::function<void()> frame = {})
        : myMaster(std::move(master)), myWidth(width), myHeight(height), myFrame(std::move(frame))
    {
    }
    ~DrawingThread() { stop(); }
    DrawingThread(const DrawingThread&) = delete;
    DrawingThread& operator=(const DrawingThread&) = delete;

    /// True once it has drawn and passed twice; false without a GL context.
    bool start()
    {
        myThread = std::thread([this] {
            GLTarget target(myWidth, myHeight);
            myReady = target.ready();
            myMaster->takeUIThread();
            myId = std::this_thread::get_id();
            while (!myDone) {
                if (myReady) {
                    // As the viewer thread's frames: one thread's frame at a time.
                    const platform::GLFrameTurn turn;
                    target.clear();
                    if (myFrame)
                        myFrame();
                    else
                        myMaster->drawLayers();
                }
                if (!holdPass) {
                    myMaster->runDelayedActions();
                    ++myPasses;
                }
                std::this_thread::yield();
            }
            myMaster->giveUIThreadBack();
        });
        waitPasses(2);
        return myReady;
    }
    void stop()
    {
        myDone = true;
        if (myThread.joinable()) myThread.join();
    }
    /// Returns once `count` more passes have run (none while holdPass is set).
    void waitPasses(int count = 2) const
    {
        const int seen = myPasses;
        while (myPasses < seen + count && !myDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    /// Hands `task` to the thread and returns once it has run there.
    void runThere(const std::function<void()>& task)
    {
        std::atomic<bool> ran = false;
        myMaster->runOnUIThread([&] {
            task();
            ran = true;
        });
        while (!ran && !myDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::thread::id id() const { return myId; }

    std::atomic<bool> holdPass = false;

private:
    std::shared_ptr<qvlLayerMaster> myMaster;
    int myWidth, myHeight;
    std::function<void()> myFrame;
    std::thread myThread;
    std::atomic<std::thread::id> myId{};
    std::atomic<bool> myReady = false, myDone = false;
    std::atomic<int> myPasses = 0;
};

/// Where a test's screenshots go: ORVANE_SCREENSHOTS when set, else the
/// test's temporary root.
inline std::filesystem::path screenshotPath(const std::string& name)
{
    const char* folder = std::getenv("ORVANE_SCREENSHOTS");
    std::filesystem::path dir = folder ? folder : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    return dir / name;
}

} // namespace orvane::test
