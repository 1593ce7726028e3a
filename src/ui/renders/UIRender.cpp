/*
 * Draws a render's content either directly or through a cached texture, and gives renders shared
 * services for markup attributes, tooltips, asset lookup, picture widgets and action texts. draw()
 * refreshes a dirty cache through renderToTexture(), which runs the same renderContent() into an
 * off-screen framebuffer, then paints the texture as one quad. Both paths place content relative
 * to the record from getViewportRect(), so the off-screen pass can redirect drawing by swapping
 * that record's rectangle for a while. Master and owner are held weakly. releaseTexture() drops
 * both, after which the render draws nothing.
 */
#include "ui/renders/UIRender.h"

#include <locale>
#include <sstream>

#include "foundation/Mutex.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "shell/PageChannel.h"
#include "ui/detail/GL.h"
#include "ui/layers/Clock.h"
#include "ui/layers/Factories.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/Viewport.h"
#include "markup/UIGroup.h"
#include "ui/objects/UIObject.h"
#include "ui/renders/TextureRegistry.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

constexpr std::int32_t kTooltipDelayMs = 300;
constexpr std::uint32_t kTooltipRepeatMs = 10000;

// Exact match: "TRUE", "yes" or an empty text count as false.
bool isTrueText(const std::string& value) { return value == "true" || value == "1"; }

// Created on first use and never deleted, so the mutex still exists for code that runs while
// static objects are destroyed at exit.
myMutex& attributeFormatLock()
{
    static auto* lock = new myMutex;
    return *lock;
}

// Moves every side inwards; {0, 0, 100, 200} by 10 gives {10, 10, 90, 190}. Nothing is clamped: a
// rectangle narrower than twice `by` comes out with a negative width, which renderToTexture treats
// as nothing to draw.
qvlRect inset(const qvlRect& rect, int by)
{
    return {rect.top + by, rect.left + by, rect.bottom - by, rect.right - by};
}

/// The GL state renderToTexture changes and puts back: the framebuffer
/// binding (an off-screen pass may be drawing into one), the 2-D texture
/// binding, the viewport, both matrices and the enables it switches.
class SavedRenderState {
public:
    SavedRenderState()
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &myFramebuffer);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &myTexture);
        // The colour-buffer group covers the draw buffer, the clear colour and the blend function,
        // all of which the pass may alter.
        glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    // Undoes the constructor's pushes one for one. The matrix mode itself is not saved, so it is
    // left at GL_MODELVIEW.
    ~SavedRenderState()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // The draw buffer belongs to the bound framebuffer: put it back into
        // the one it was saved from, not into whatever is bound after the
        // pass (an off-screen pass's colour attachment is no window buffer).
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(myFramebuffer));
        glPopAttrib();
        glBindTexture(GL_TEXTURE_2D, GLuint(myTexture));
    }
    // A copy would pop the attribute and matrix stacks a second time.
    SavedRenderState(const SavedRenderState&) = delete;
    SavedRenderState& operator=(const SavedRenderState&) = delete;

private:
    GLint myFramebuffer = 0;
    GLint myTexture = 0;
};

} // namespace

qvlUIRender::qvlUIRender(const std::shared_ptr<qvlLayerMaster>& master,
                         const std::shared_ptr<qvlUIObject>& owner)
    : checkUIThread(master), mMaster(master), mOwner(owner)
{
}

// Within a destructor no override of a derived class is reached, so a subclass holding resources
// of its own must release them in its own destructor.
qvlUIRender::~qvlUIRender() { qvlUIRender::releaseTexture(); }

// Can be called repeatedly: the first run resets mMaster, so a later one, the destructor's
// included, returns at the lock() test. The texture id and the pending request are dropped under
// the master's texture lock.
void qvlUIRender::releaseTexture()
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return;
    master->textureLock().lock(false, {});
    if (mTextureId != kNoId) textureRegistry().release(mTextureId);
    mTextureId = kNoId;
    master->removeTextureRequest(this, false); // the lock is held already
    master->textureLock().unlock({});
    mMaster.reset();
    mOwner.reset();
}

// Returns false without recomputing when the parent rectangle is unchanged, unless forced. The
// rectangle is stored first because update() is not handed it.
bool qvlUIRender::updateLayout(const qvlRect& rect, bool force)
{
    checkUIThread();
    if (!force && rect == mGeometry.parentRect) return false;
    mGeometry.parentRect = rect;
    return mGeometry.update(false);
}

// With caching off, content is drawn straight away. Otherwise a dirty texture is rebuilt and then
// painted. If the rebuild fails there is no texture, so this frame shows nothing and the display
// requested for later takes the direct path.
void qvlUIRender::draw()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!isVisible() || !master) return;
    if (!mSupportsTextureCache || !rendersToTexture()) {
        renderContent();
        return;
    }
    if (mTextureDirty) {
        // The scissor box belongs to the window being drawn and would clip the off-screen pass;
        // the push keeps both the box and its enable.
        glPushAttrib(GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (renderToTexture())
            mTextureDirty = false;
        else
            setRendersToTexture(false); // drawn directly from now on
        glPopAttrib();
        master->setNeedsDisplayLater();
    }
    // Also reached for content smaller than one pixel, where the dirty flag was cleared without a
    // texture; the flag must be set again once the content has grown.
    if (mTextureId == kNoId) return;

    // Must be the same inset rectangle renderToTexture sized the texture from, or the picture
    // would be stretched.
    const qvlRect rect = inset(getExtraRect(), mTextureInset);
    const qvlViewportRect* record = getViewportRect();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mTextureId);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    // The colour counts as already multiplied by its alpha: a texel of 0.5 with alpha 0.5 over a
    // background of 0.2 gives 0.5 + 0.2 × 0.5 = 0.6. An opaque render simply replaces the
    // background.
    glBlendFunc(GL_ONE, mOpaque ? GL_ZERO : GL_ONE_MINUS_SRC_ALPHA);
    qvlViewPoint topLeft(float(rect.left), float(rect.top), false, false, master);
    qvlViewPoint bottomRight(float(rect.right), float(rect.bottom), false, false, master);
    const qvlRect& view = record->rect;
    for (qvlViewPoint* point : {&topLeft, &bottomRight}) {
        point->toViewCoordinates();
        point->toNormalized(view.top, view.left, view.bottom, view.right);
    }
    setGLViewportForRect(*record, view);
    glBegin(GL_QUADS);
    // Texture rows start at the bottom in OpenGL, so the top corners take v = 1.
    glTexCoord2f(0, 1);
    glVertex2f(topLeft.normX, topLeft.normY);
    glTexCoord2f(1, 1);
    glVertex2f(bottomRight.normX, topLeft.normY);
    glTexCoord2f(1, 0);
    glVertex2f(bottomRight.normX, bottomRight.normY);
    glTexCoord2f(0, 0);
    glVertex2f(topLeft.normX, bottomRight.normY);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Replaces the cached texture with a fresh drawing of the content. False means that the
// framebuffer was refused and no texture is left; content without area counts as success.
bool qvlUIRender::renderToTexture()
{
    if (mFramebufferId != kNoId) {
        const GLuint framebuffer = mFramebufferId;
        glDeleteFramebuffersEXT(1, &framebuffer);
        mFramebufferId = kNoId;
    }
    if (mTextureId != kNoId) {
        textureRegistry().release(mTextureId);
        mTextureId = kNoId;
    }
    // An extra rectangle from 100 to 300 with an inset of 2 gives content from 102 to 298, a
    // texture 196 wide.
    const qvlRect content = inset(getExtraRect(), mTextureInset);
    const int width = truncToInt(content.right - content.left);
    const int height = truncToInt(content.bottom - content.top);
    if (width < 1 || height < 1) return true; // nothing to cache until it grows

    // Declared before the first binding changes, so its destructor puts the state back after the
    // framebuffer has been deleted at the end.
    const SavedRenderState saved;
    textureRegistry().deleteReleasedTextures();
    unsigned texture = textureRegistry().create();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Allocates storage with undefined contents, hence the clear before drawing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    mFramebufferId = framebuffer;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);

    bool result = true;
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        debugPrint(stderr, "***vvv*** ERROR2 = %d :%d %d\n", int(status), width, height);
        textureRegistry().release(texture);
        texture = kNoId;
        result = false;
        while (glGetError() != GL_NO_ERROR) {
        } // the refused allocation must not be blamed on the next call
    } else {
        // Transparent black, so parts the content leaves uncovered let the background through when
        // the texture is painted.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // The record may be the master's, shared with other renders, so its rectangle must be put
        // back after the pass. With the content as the view, positions are normalised against the
        // texture instead of the window.
        qvlViewportRect* record = getViewportRect();
        const qvlRect savedRect = record->rect;
        const int savedOpacity = mOpacity;
        record->rect = content;
        record->hidden = true;
        // Keeps the current opacity from being baked into the cached pixels.
        mOpacity = 255;
        renderContent();
        mOpacity = savedOpacity;
        record->hidden = false;
        record->rect = savedRect;
    }
    // Deletes the framebuffer but not the attached texture, which lives on as the cache.
    glDeleteFramebuffersEXT(1, &framebuffer);
    mFramebufferId = kNoId;
    mTextureId = texture;
    return result;
}

// Blending is off, so `alpha` is written to the target rather than mixed: 0.5 does not let the old
// colour shine through. Blending and depth testing stay off afterwards.
void qvlUIRender::fillRect(const qvlRect& rect, float red, float green, float blue, float alpha)
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    const qvlViewportRect* record = getViewportRect();
    const qvlRect& view = record->rect;
    qvlViewPoint topLeft(float(rect.left), float(rect.top), false, false, master);
    qvlViewPoint bottomRight(float(rect.right), float(rect.bottom), false, false, master);
    for (qvlViewPoint* point : {&topLeft, &bottomRight}) {
        point->toViewCoordinates();
        point->toNormalized(view.top, view.left, view.bottom, view.right);
    }
    setGLViewportForRect(*record, view);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor4f(red, green, blue, alpha);
    glBegin(GL_QUADS);
    glVertex2f(topLeft.normX, topLeft.normY);
    glVertex2f(bottomRight.normX, topLeft.normY);
    glVertex2f(bottomRight.normX, bottomRight.normY);
    glVertex2f(topLeft.normX, bottomRight.normY);
    glEnd();
}

// Writes the number with the stream's default six significant digits: 0.1 becomes "0.1", 1234567
// becomes "1.23457e+06". A null element is ignored.
void qvlUIRender::setAttributeValue(const std::string& name, float value, xmlNodePtr element)
{
    if (!element) return;
    std::string text;
    {
        myMutexLock lock(attributeFormatLock());
        std::ostringstream stream;
        stream.imbue(std::locale::classic()); // a comma-decimal user locale must not reach markup
        stream << value;
        text = stream.str();
    }
    xmlSetProp(element, reinterpret_cast<const xmlChar*>(name.c_str()), reinterpret_cast<const xmlChar*>(text.c_str()));
}

// libxml2 copies the value and replaces an existing attribute of that name; it expects UTF-8.
void qvlUIRender::setXmlAttribute(const std::string& name, const std::string& value, xmlNodePtr element)
{
    if (!element) return;
    xmlSetProp(element, reinterpret_cast<const xmlChar*>(name.c_str()), reinterpret_cast<const xmlChar*>(value.c_str()));
}

std::string qvlUIRender::getProperty(const std::string& name)
{
    if (name == "visible") return mVisible ? "true" : "false";
    if (name == "enabled") return mEnabled ? "true" : "false";
    return {};
}

// A missing attribute and an empty one both give "".
std::string qvlUIRender::getXmlAttribute(const std::string& name, xmlNodePtr element)
{
    if (!element) return {};
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name.c_str()));
    if (!value) return {};
    std::string text = reinterpret_cast<const char*>(value);
    // xmlGetProp returns a copy that the caller must free.
    xmlFree(value);
    return text;
}

// Unknown names are ignored, and a value isTrueText does not accept switches the property off.
void qvlUIRender::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "visible")
        setVisible(isTrueText(value));
    else if (name == "enabled")
        setEnabled(isTrueText(value));
}

bool qvlUIRender::containsPoint(const qvlViewPoint& point)
{
    const qvlRect& r = mGeometry.absoluteRect;
    if (r.width() == 0 || r.height() == 0) return false;
    // toViewCoordinates changes the point in place, so a copy is converted.
    qvlViewPoint view = point;
    view.toViewCoordinates();
    // Right and bottom edges are excluded: for 10 to 20, 10 is inside and 20 is not, so adjoining
    // renders never both claim a point.
    return r.left <= view.x && view.x < r.right && r.top <= view.y && view.y < r.bottom;
}

// Called with pointer positions; mHoverStart holds when the stay inside began, 0 meaning outside.
// The point is compared unconverted, so it must already be in the coordinates of absoluteRect.
// Leaving resets the wait to the short delay.
void qvlUIRender::updateTooltipHover(const qvlViewPoint& point)
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master || mTooltipText.empty()) return;
    const qvlRect& r = mGeometry.absoluteRect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) {
        mHoverStart = 0;
        return;
    }
    if (mHoverStart == 0) {
        mHoverStart = toolkitMilliseconds();
        if (mHoverStart == 0) return; // the clock's zero is "not hovering"
    }
    // The signed difference lets the start lie in the future: shown at 5000, the start becomes
    // 15000; at 5016 the difference is -9984, and at 15301 it is 301, enough to show again.
    if (std::int32_t(toolkitMilliseconds() - mHoverStart) <= kTooltipDelayMs) return;
    const ToolkitFactories factories = toolkitFactories();
    if (const auto instance = master->getViewerInstance(); instance && factories.dockTooltip)
        factories.dockTooltip(instance, truncToInt(point.x), truncToInt(point.y), mTooltipText, mTooltipPosition);
    // Shown again only after another 10.3 s inside.
    mHoverStart = toolkitMilliseconds() + kTooltipRepeatMs;
}

// An empty text turns the tooltip off. A running hover is not restarted, so a new text inherits
// the time already waited.
void qvlUIRender::setTooltip(const std::string& text, const std::string& position)
{
    checkUIThread();
    mTooltipText = text;
    mTooltipPosition = position;
}

// A zero width alone marks the layout rectangle as unset, whatever its height. Without an owner
// the stored rectangle is returned as it is.
qvlRect qvlUIRender::getLayoutRect()
{
    if (mLayoutRect.right - mLayoutRect.left == 0)
        if (const std::shared_ptr<qvlUIObject> owner = mOwner.lock()) return owner->getBounds(false);
    return mLayoutRect;
}

// Returns a pointer to live data, not a copy: writes reach the master's record, or the render's
// own when there is no master or viewer instance.
qvlViewportRect* qvlUIRender::getViewportRect()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (master && master->getViewerInstance()) return master->getViewportRect();
    return &mOwnViewport;
}

bool qvlUIRender::resolveAssetPath(const std::string& name, std::string& path)
{
    return orvane::resolveAssetPath(mMaster.lock(), name, path);
}

// Tries the name as a path, then inside the assets folder, then that second path ignoring case, so
// "Icon.PNG" can find "icon.png". `path` is left untouched on failure.
bool resolveAssetPath(const std::shared_ptr<qvlLayerMaster>& master, const std::string& name, std::string& path)
{
    if (!master || name.empty()) return false;
    myPath chosen(name);
    if (!chosen.isFile()) chosen = myPath(master->resourcesFolder() + "/assets/" + name);
    if (!chosen.isFile()) {
        // Asset names were written for a file system that ignores case.
        const std::string found = findFileIgnoringCase(chosen.fullPath());
        if (found.empty() || !myPath(found).isFile()) return false;
        chosen = myPath(found);
    }
    path = chosen.fullPath();
    return true;
}

bool qvlUIRender::loadImageWidget(const std::string& path, std::shared_ptr<qvlLayerWidget>& widget)
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return false;
    // An existing widget is kept whatever `path` says; the caller must reset it to load another
    // picture.
    if (widget) return true;
    std::string resolved;
    if (!resolveAssetPath(path, resolved)) return false;
    widget = makeLayerWidget(master);
    if (!widget) return false;
    widget->setLayerMaster(master);
    widget->setLayer(master->getUIObjectsLayer());
    widget->setFrameInsets(getViewportRect()->rect);
    return widget->loadStateImages(qvlRect{}, resolved, false, 0);
}

// Unlike loadImageWidget, always replaces the caller's widget and takes `path` without looking in
// the assets folder.
bool qvlUIRender::createStateImageWidget(const std::string& path, const qvlRect& rect,
                                         std::shared_ptr<qvlLayerWidget>& widget, bool useStateImages)
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return false;
    widget = makeLayerWidget(master);
    if (!widget) return false;
    widget->setLayerMaster(master);
    widget->setFrameInsets(getViewportRect()->rect);
    // Only the size of the rectangle counts, in top, left, bottom, right order: {20, 30, 70, 150}
    // becomes {0, 0, 50, 120}. drawImageWidgetAt sets the position.
    return widget->loadStateImages({0, 0, rect.bottom - rect.top, rect.right - rect.left}, path, useStateImages, 0);
}

// No widget counts as success, as there is nothing to draw; false means the master is gone.
bool qvlUIRender::drawImageWidgetAt(const std::shared_ptr<qvlLayerWidget>& widget, int x, int y)
{
    if (!widget) return true;
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return false;
    widget->setLayer(master->getUIObjectsLayer());
    // Taken afresh at each draw, because renderToTexture swaps the record's rectangle during its
    // pass.
    widget->setFrameInsets(getViewportRect()->rect);
    widget->setPosition(qvlViewPoint(float(x), float(y), false, false, master), false);
    widget->setDisplayed(mOpacity);
    widget->draw();
    return true;
}

std::string qvlUIRender::expandRenderAction(const std::shared_ptr<qvlUIRender>& render, const std::string& action,
                                            const std::string& argument)
{
    return expandActionPlaceholders(render ? render->getOwner() : nullptr, action, argument);
}

// Names the outermost owner as "group,id"; the owners in between are skipped. If the object's
// owner is itself owned by "menu" in group "main", the result is "main,menu". An object without an
// owner gives "".
std::string ownerIdChain(const std::shared_ptr<qvlUIObject>& object)
{
    if (!object) return {};
    std::shared_ptr<qvlUIObject> outermost = object->getOwner();
    if (!outermost) return {};
    while (const std::shared_ptr<qvlUIObject> next = outermost->getOwner()) outermost = next;
    // A missing part becomes "null", so the text keeps both fields.
    const std::string id = outermost->mId.empty() ? "null" : outermost->mId;
    const std::shared_ptr<qvlUIGroup> group = outermost->getParentObject();
    const std::string name = group ? group->getName() : "null";
    return name + "," + id;
}

// Fills in the first "?#" and the first "?*"; further ones stay as they are. With the chain
// "main,menu" and the value "3", "open(?#,?*)" becomes "open(main,menu,3)". The value goes in
// last, so a "?#" inside it is not expanded.
std::string expandActionPlaceholders(const std::shared_ptr<qvlUIObject>& object, const std::string& action,
                                     const std::string& value)
{
    std::string result = action;
    if (const std::size_t at = result.find("?#"); at != std::string::npos) result.replace(at, 2, ownerIdChain(object));
    if (const std::size_t at = result.find("?*"); at != std::string::npos) result.replace(at, 2, value);
    return result;
}

} // namespace orvane
