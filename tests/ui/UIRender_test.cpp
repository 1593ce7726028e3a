// The render base: the texture cache and its registry, texture requests,
// hit tests, properties, layout and the tooltip hover.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <thread>

#include "UITestSupport.h"
#include "foundation/TimerService.h"
#include "support/CommaLocale.h"
#include "ui/objects/UIObject.h"
#include "ui/renders/TextureRegistry.h"
#include "ui/renders/UIRender.h"

using namespace orvane;

namespace {

// Checks the render base class on a real off-screen GL context, reading pixels back from a
// framebuffer object. The Renders fixture supplies the context, a master with its view, and a
// counting hook on a GLEW function pointer, so that a test can tell a rebuilt texture from a
// reused one. Texture tests draw a CachedRender, then compare its texture id, the registry and the
// pixels. The hook, the toolkit switches, the factories and the timer clock outlive a single test,
// so whatever is changed has to be put back.
constexpr int kW = 120, kH = 80;

/// A render that caches a red rectangle.
class CachedRender : public qvlUIRender {
public:
    CachedRender(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIRender(master, owner)
    {
        mSupportsTextureCache = true;
        setRendersToTexture(true);
        setTextureDirty(true);
    }
    qvlRect getExtraRect() override { return extra; }
    void renderContent() override
    {
        // Counts real content draws, which stay flat while the cached texture is reused.
        ++contents;
        fillRect({extra.top + mTextureInset, extra.left + mTextureInset, extra.bottom - mTextureInset,
                  extra.right - mTextureInset},
                 1, 0, 0, 1);
    }
    // Top, left, bottom, right: 40 wide and 20 high. Since pixel() takes x first, pixel(40, 20)
    // lies inside, pixel(10, 20) is left of it and pixel(40, 5) is above it.
    qvlRect extra{10, 20, 30, 60};
    int contents = 0;
};

// glGenFramebuffersEXT is GLEW's pointer: counted on its way through.
int theFramebufferGens = 0;
PFNGLGENFRAMEBUFFERSEXTPROC theRealGenFramebuffers = nullptr;
void GLAPIENTRY countingGenFramebuffers(GLsizei n, GLuint* ids)
{
    // Counts calls, not the n names each call asks for.
    ++theFramebufferGens;
    theRealGenFramebuffers(n, ids);
}

struct Renders : testing::Test {
    Renders() : target(kW, kH), view(kW, kH) {}
    void SetUp() override
    {
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
        // Runs after the members are built, so the framebuffer that target made for itself is not
        // counted. The real pointer must be saved before the hook replaces it, or the hook would
        // call itself.
        theRealGenFramebuffers = __glewGenFramebuffersEXT;
        __glewGenFramebuffersEXT = countingGenFramebuffers;
        theFramebufferGens = 0;
    }
    void TearDown() override
    {
        // Still null if no test has got past the context check in SetUp; GoogleTest calls TearDown
        // even after a fatal failure there.
        if (theRealGenFramebuffers) __glewGenFramebuffersEXT = theRealGenFramebuffers;
        toolkitSwitches().reset();
    }
    std::shared_ptr<CachedRender> make() { return std::make_shared<CachedRender>(view.master, nullptr); }
    std::array<int, 4> red() const { return {255, 0, 0, 255}; }

    // Declared before view and therefore destroyed after it, so the GL context still exists while
    // the master and its instance go away.
    test::GLTarget target;
    test::MasterFixture view;
};

} // namespace

TEST_F(Renders, aCachedRenderBuildsItsTextureOnceAndKeepsIt)
{
    auto render = make();
    render->draw();
    const unsigned texture = render->textureId();
    EXPECT_NE(texture, qvlUIRender::kNoId);
    EXPECT_FALSE(render->isTextureDirty());
    EXPECT_TRUE(textureRegistry().contains(texture));
    EXPECT_EQ(theFramebufferGens, 1);
    EXPECT_EQ(target.pixel(40, 20), red()) << "the cached content is drawn in its place";
    EXPECT_EQ(target.pixel(10, 20)[0], 0);
    EXPECT_EQ(target.pixel(40, 5)[0], 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    view.master->flushDisplayRequest();
    EXPECT_TRUE(view.master->needsDisplay()) << "a rebuilt texture asks for one more frame";

    // Wiping the first frame makes the red pixel below proof of the second draw; with contents
    // still 1, it can only have come from the texture.
    target.clear();
    render->draw();
    EXPECT_EQ(render->textureId(), texture) << "frame 2 keeps the texture";
    EXPECT_EQ(theFramebufferGens, 1);
    EXPECT_EQ(render->contents, 1) << "and draws no content";
    EXPECT_EQ(target.pixel(40, 20), red());

    render->setTextureDirty(true);
    render->draw();
    // Holds only if the new texture has a different id from the old one: a reused id would still
    // be registered.
    EXPECT_FALSE(textureRegistry().contains(texture)) << "a rebuild deletes the old texture through the registry";
    EXPECT_TRUE(textureRegistry().contains(render->textureId()));
}

TEST_F(Renders, renderingToTheTexturePutsTheFramebufferAndViewportBack)
{
    auto render = make();
    // Viewport, projection scale and depth test all get values that differ from those clear() or a
    // new context leaves, so resetting to defaults instead of restoring would be caught.
    glViewport(3, 4, 50, 60);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 2, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    ASSERT_TRUE(render->renderToTexture());
    GLint bound = 0, viewport[4] = {};
    GLfloat projection[16] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(GLuint(bound), target.framebuffer()) << "an off-screen pass keeps drawing where it drew";
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 50, 60}));
    EXPECT_FLOAT_EQ(projection[0], 2);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(view.instance->viewport.hidden);
    EXPECT_EQ(view.instance->viewport.rect, (qvlRect{0, 0, double(kH), double(kW)})) << "the record is put back";
    glDisable(GL_DEPTH_TEST);
}

TEST_F(Renders, aTextureTooLargeSwitchesTheCacheOff)
{
    test::DebugCapture log;
    auto render = make();
    // 20000 wide and 20 high, the two numbers expected in the log. The test needs a GL
    // implementation that refuses a texture this wide.
    render->extra = {0, 0, 20, 20000};
    render->draw();
    EXPECT_TRUE(log.has("***vvv*** ERROR2 = ")) << log.text();
    EXPECT_TRUE(log.has(" :20000 20\n"));
    EXPECT_FALSE(render->rendersToTexture());
    EXPECT_EQ(render->textureId(), qvlUIRender::kNoId);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the refused allocation leaves no error behind";
    render->draw();
    // The count covers both draws, so only one of them may reach renderContent().
    EXPECT_EQ(render->contents, 1) << "drawn directly from then on";

    auto empty = make();
    // 35 wide but only half a pixel high.
    empty->extra = {5, 5, 5.5, 40};
    EXPECT_TRUE(empty->renderToTexture()) << "less than a pixel: nothing to cache, no failure";
    EXPECT_EQ(empty->textureId(), qvlUIRender::kNoId);
}

TEST_F(Renders, releasedTexturesLeaveTheRegistry)
{
    auto render = make();
    render->draw();
    const unsigned texture = render->textureId();
    render->releaseTexture();
    EXPECT_FALSE(textureRegistry().contains(texture));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(render->getLayerMaster(), nullptr) << "detached";
    // A second release must be harmless, although the render has already lost its master.
    render->releaseTexture();
    target.clear();
    render->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "a detached render draws nothing";

    // A release on a thread without the group's context waits for a frame:
    // the view's UI thread between its frames, which owns the master then.
    auto other = make();
    other->draw();
    const unsigned later = other->textureId();
    // The GL context is current only on the test's thread, so this thread cannot delete the
    // texture itself. The join makes sure the release is over before the registry is examined.
    std::thread([&] {
        view.master->takeUIThread();
        other->releaseTexture();
        view.master->giveUIThreadBack();
    }).join();
    EXPECT_EQ(textureRegistry().waiting(), 1u);
    EXPECT_TRUE(glIsTexture(later));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The frame reaches the master through the view, which works because the fixture registered it
    // with addImageView(). Drawn on the thread that holds the context, it deletes the waiting
    // texture.
    qvlLayerMaster::renderLayersForView(view.view, false, 0, 0, kW, kH, false, 0, 0, 0, 0, 1, 72, identity);
    EXPECT_EQ(textureRegistry().waiting(), 0u);
    EXPECT_FALSE(glIsTexture(later));
}

TEST_F(Renders, textureRequestsRenderOnlyWhileTheViewerIsSuspended)
{
    EXPECT_FALSE(view.master->processTextureRequests()) << "none asked for";
    auto render = make();
    auto gone = make();
    view.master->addTextureRequest(render.get());
    view.master->addTextureRequest(gone.get());
    view.master->removeTextureRequest(gone.get(), true);
    // The return value reports that requests were queued, not that anything was rendered: the
    // texture id is still kNoId afterwards.
    EXPECT_TRUE(view.master->processTextureRequests()) << "not suspended: dropped, but there were some";
    EXPECT_EQ(render->textureId(), qvlUIRender::kNoId);

    // With this switch on, requests are rendered, and only those with a dirty texture count
    // towards the result. TearDown resets it.
    toolkitSwitches().textTextureDeferral = true;
    view.master->addTextureRequest(render.get());
    view.master->addTextureRequest(nullptr);
    EXPECT_TRUE(view.master->processTextureRequests());
    EXPECT_NE(render->textureId(), qvlUIRender::kNoId);
    EXPECT_FALSE(render->isTextureDirty());
    view.master->addTextureRequest(render.get());
    EXPECT_FALSE(view.master->processTextureRequests()) << "a clean texture does not count";
}

TEST_F(Renders, hitTestPropertiesAndLayout)
{
    auto owner = std::make_shared<qvlUIObject>(view.master, nullptr);
    owner->setFixedRect(0, 0, 40, 80);
    auto render = std::make_shared<qvlUIRender>(view.master, owner);
    EXPECT_EQ(render->getLayoutRect(), (qvlRect{0, 0, 40, 80})) << "no layout rectangle: the owner's bounds";
    render->mLayoutRect = {1, 2, 3, 4};
    EXPECT_EQ(render->getLayoutRect(), (qvlRect{1, 2, 3, 4}));

    EXPECT_TRUE(render->updateLayout({0, 0, 40, 80}, false));
    EXPECT_FALSE(render->updateLayout({0, 0, 40, 80}, false)) << "same rectangle: not recomputed";
    // Changing an expression does not trigger a new layout by itself; with the rectangle
    // unchanged, only the force flag makes updateLayout() recompute.
    render->mGeometry.widthExpr = "10";
    EXPECT_FALSE(render->updateLayout({0, 0, 40, 80}, false));
    EXPECT_TRUE(render->updateLayout({0, 0, 40, 80}, true));

    const auto inside = [&](float x, float y) { return render->containsPoint(qvlViewPoint(x, y, false, false, view.master)); };
    EXPECT_TRUE(inside(0, 0));
    // The bounds are now 10 wide, from the expression, and 40 high, from the parent. Left and top
    // edges belong to them, right and bottom do not.
    EXPECT_TRUE(inside(9.9f, 39.9f));
    EXPECT_FALSE(inside(10, 5)) << "the right edge is outside";
    EXPECT_FALSE(inside(5, 40)) << "the bottom edge too";
    render->mGeometry.heightExpr = "0";
    render->updateLayout({0, 0, 40, 80}, true);
    EXPECT_FALSE(inside(0, 0)) << "no height: nowhere";

    for (const char* value : {"TRUE", "yes", ""}) {
        render->setProperty("visible", "1");
        render->setProperty("visible", value);
        EXPECT_FALSE(render->isVisible()) << value;
    }
    render->setProperty("enabled", "true");
    EXPECT_EQ(render->getProperty("enabled"), "true");
    EXPECT_EQ(render->getProperty("color"), "");

    myXmlDoc doc("<root/>");
    xmlNodePtr e = xmlDocGetRootElement(doc.document);
    render->setAttributeValue("width", 1234567.0f, e);
    EXPECT_EQ(render->getXmlAttribute("width", e), "1.23457e+06") << "six significant digits";
    {
        // Under a locale with a decimal comma the number must still be written with a point, or
        // the XML would depend on the user's settings.
        test::CommaLocale comma;
        render->setAttributeValue("x", 1.5f, e);
    }
    EXPECT_EQ(render->getXmlAttribute("x", e), "1.5");
    EXPECT_EQ(render->getXmlAttribute("x", nullptr), "");
}

TEST_F(Renders, tooltipAfterThreeHundredMillisecondsAndAgainEveryTenPointThree)
{
    test::RecordingFactories factories;
    using Clock = platform::TimerService::Clock;
    // A second ahead: the toolkit's clock counts from its first reading, and
    // its zero means "not hovering".
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    std::chrono::milliseconds elapsed{0};
    // The clock reads start and elapsed by reference, so it must be removed before this function
    // returns; the last line does that.
    platform::TimerService::forThisThread().setClock([&] { return start + elapsed; });

    auto render = std::make_shared<qvlUIRender>(view.master, nullptr);
    // With no owner to supply bounds, the render gets its 80 by 40 hover area here.
    render->mGeometry.setParentRect({0, 0, 40, 80});
    render->setTooltip("Zoom in", "left");
    const qvlViewPoint over(10, 10, false, false, view.master);
    const auto at = [&](int ms, const qvlViewPoint& point) {
        elapsed = std::chrono::milliseconds(ms);
        render->updateTooltipHover(point);
    };
    at(0, over);
    at(300, over);
    EXPECT_TRUE(factories.docked.empty());
    // The wait must exceed 300 ms: 300 shows nothing, 301 does. The repeat is just as strict,
    // counted from that tooltip: 10601 is exactly 10300 ms later and stays silent, 10602 shows the
    // second.
    at(301, over);
    EXPECT_EQ(factories.docked, (std::vector<std::string>{"10,10 Zoom in left"}));
    at(10601, over);
    EXPECT_EQ(factories.docked.size(), 1u);
    at(10602, over);
    EXPECT_EQ(factories.docked.size(), 2u) << "again after another 10.3 s inside";
    // x = 90 is beyond the right edge at 80. Hovering restarts at 10800, so 11000 is only 200 ms
    // in, while 11101 is 301 ms in and shows the third.
    at(10700, qvlViewPoint(90, 10, false, false, view.master));
    at(10800, over);
    at(11000, over);
    EXPECT_EQ(factories.docked.size(), 2u) << "leaving starts the wait again";
    at(11101, over);
    EXPECT_EQ(factories.docked.size(), 3u);
    platform::TimerService::forThisThread().setClock({});
}
