// The navigator and the animation box.

#include "ui/lists/Navigator.h"

#include <mutex>

#include "markup/AttributeValues.h"
#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/PrintFlag.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "ui/widgets/TitleBar.h"

namespace orvane {

namespace {

// A null element matches nothing, so callers may pass a node unchecked. The comparison is exact,
// case included: "titlebar" is not "titleBar".
bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

// Guards theFactory for both the replacement in setNavigationFactory and the copy in
// makeNavigation.
std::mutex theFactoryLock;
NavigationFactory theFactory;

std::shared_ptr<qvlUINavigation> makeNavigation(const std::shared_ptr<qvlLayerMaster>& master,
                                                const std::shared_ptr<qvlUIObject>& owner)
{
    // The factory is copied under the lock and called after its release. std::mutex is not
    // recursive, so a factory that itself called setNavigationFactory would otherwise lock a mutex
    // its own thread holds.
    NavigationFactory factory;
    {
        std::lock_guard lock(theFactoryLock);
        factory = theFactory;
    }
    if (factory) return factory(master, owner);
    return std::make_shared<qvlUINavigation>(master, owner);
}

// The view's information: left, bottom, width, height (fractions of the
// image), zoom, rotation; empty without a provider or when its owner went.
std::vector<double> visibleArea(const qvlLayerMaster& master)
{
    const auto& slot = master.visibleAreaProvider();
    // This local reference keeps the owner alive until the function has returned.
    const std::shared_ptr<void> owner = slot.owner.lock();
    if (!slot.function || !owner) return {};
    return slot.function(owner);
}

} // namespace

void setNavigationFactory(NavigationFactory factory)
{
    std::lock_guard lock(theFactoryLock);
    theFactory = std::move(factory);
}

qvlUIObjectNavigator::~qvlUIObjectNavigator()
{
    // The control is let go before the title bar; left to the language, members go in reverse
    // order of declaration, the title bar first.
    mNavigation.reset();
    mTitleBar.reset();
}

void qvlUIObjectNavigator::release()
{
    checkUIThread();
    // The control and the title bar give up their textures but stay attached, unlike the images in
    // qvlUIObjectAnimation::release.
    if (mNavigation) mNavigation->releaseTexture();
    if (mTitleBar) mTitleBar->releaseTexture();
    qvlUIObjectRect::release();
}

void qvlUIObjectNavigator::setDisplayed(int opacity)
{
    checkUIThread();
    qvlUIObjectRect::setDisplayed(opacity);
    if (mNavigation) mNavigation->setOpacity(opacity);
    if (mTitleBar) mTitleBar->setOpacity(opacity);
}

void qvlUIObjectNavigator::draw()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || isPrintRendering() || !isVisible()) return;
    const auto& slot = master->visibleAreaProvider();
    if (!slot.function || !slot.owner.lock()) return;

    std::vector<double> info = visibleArea(*master);
    // When the provider gives no zoom, this stays equal to the stored value, so a hidden navigator
    // stays hidden.
    double zoom = mZoomPercent;
    if (info.size() >= 5) {
        zoom = info[4] * 100;
        // The title bar's caption reads the owner's magnification.
        mMagnification = float(zoom);
    }
    // Compared as float because it is stored as float: a double such as 0.1 would never equal its
    // stored copy, and every draw would ask for the thumbnail again.
    if (info.size() >= 6 && float(info[5]) != mPreviewRotation) {
        // The thumbnail of the turned view is asked for again.
        for (const auto& image : mImages) {
            if (!image || !image->mPreview) continue;
            image->mLastSource.clear();
            if (!image->mDontUseTexture) image->mRetryPending = true;
        }
        mPreviewRotation = float(info[5]);
    }
    // A hidden navigator wakes only on a changed zoom. With the whole image in view at zoom 0.5,
    // one draw stores 50 and hides the box below; the next finds 50 again and stops here. At 0.8
    // the value becomes 80 and the box is activated, then tested afresh.
    if (!mActive) {
        if (zoom == mZoomPercent) return;
        setActive(true);
    }
    mZoomPercent = zoom;
    info = visibleArea(*master);
    if (info.size() < 4) return;
    // Both sides must be fully in view: width 1.0 with height 0.6 keeps the box shown. The margin
    // lets 0.9995 count as whole.
    if (info[2] >= 0.999 && info[3] >= 0.999) {
        setActive(false);
        return;
    }

    const std::shared_ptr<qvlUIImage> thumbnail = mImages.empty() ? nullptr : mImages.front();
    // Read once, before drawImage, so the rotation and the control's drawing below go by the same
    // answer even if the picture arrives in between.
    const bool ready = thumbnail && thumbnail->hasImage();
    const qvlRect bounds = getBounds(false);
    setPosition(qvlViewPoint(float(bounds.left), float(bounds.top), false, false, master), false);
    // OpenGL updates the depth buffer only while the depth test is enabled, so the test is on for
    // the clear quad and off again before the frame.
    glEnable(GL_DEPTH_TEST);
    clearArea();
    glDisable(GL_DEPTH_TEST);
    drawRoundedFrame(bounds, kDrawFill | kDrawBorder | kDrawShadow);
    if (mTitleBar) {
        mTitleBar->updateLayout(bounds, false);
        mTitleBar->draw();
    }
    if (!thumbnail) return;
    if (ready) thumbnail->setRotation(mImageRotation);
    thumbnail->updateLayout(bounds, false);
    thumbnail->updateLayout();
    thumbnail->drawImage();
    if (ready && mNavigation) mNavigation->drawInRect(thumbnail->mImageRect, truncToInt(mPreviewRotation));
}

void qvlUIObjectNavigator::clearArea()
{
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const uiColor clear{0, 0, 0, 0};
    drawRoundedRect(getBounds(false), clear, clear, 0, 0, 0, kDrawFill);
    glDisable(GL_BLEND);
}

bool qvlUIObjectNavigator::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (down) {
        // With a control, a press inside always goes to it and mDraggable is not consulted; the
        // box itself is dragged only without one. The control gets the point before it becomes
        // active, so a drag starts from a known position.
        if (mNavigation) {
            mNavigation->toControlCoordinates(event);
            mNavigation->setActive(true);
            return true;
        }
        if (!mDraggable) return false;
        beginImageDrag(truncToInt(event.x), truncToInt(event.y));
        return true;
    }
    if (mNavigation) mNavigation->setActive(false);
    if (mDraggable) cancelDrag();
    return false;
}

bool qvlUIObjectNavigator::holdDragged(const qvlViewPoint& point)
{
    // A true answer implies that mNavigation is set, which is why it is used unchecked below. An
    // override of isDraggingView has to keep that implication.
    if (!isDraggingView()) return false;
    mNavigation->toControlCoordinates(point);
    return true;
}

bool qvlUIObjectNavigator::isDraggingView() const { return mNavigation && mNavigation->isDragActive(); }

bool qvlUIObjectNavigator::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (mTitleBar && mTitleBar->mouseLeftButton(down, event)) {
        mPressed = false;
        return true;
    }
    if (containsEvent(event)) {
        mPressed = down;
        return mouseClicked(event, down);
    }
    // A press outside stops at !down. A release goes on to mouseClicked for its effect alone, as
    // the answer to a release is false.
    mPressed = false;
    // A release outside still ends a drag that began inside.
    return !down && mouseClicked(event, down);
}

bool qvlUIObjectNavigator::mouseMoved(const qvlViewPoint& event)
{
    // The title bar sees the move first, even during a drag. After that a drag of the box wins
    // over a drag of the view, and the hover state changes only when neither is running.
    const bool taken = mTitleBar && mTitleBar->mouseMoved(event);
    if (isImageAnchored()) {
        dragTo(truncToInt(event.x), truncToInt(event.y));
        mMouseOver = false;
        return true;
    }
    if (isDraggingView()) return holdDragged(event) || taken;
    if (containsEvent(event)) {
        mMouseOver = true;
        enterOverState();
    } else {
        mMouseOver = false;
        restoreState();
    }
    return taken;
}

bool qvlUIObjectNavigator::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    // Made here and not in a constructor, because shared_from_this needs an object already held by
    // a shared_ptr. Parsing again keeps the existing control.
    if (!mNavigation)
        if (const auto master = getLayerMaster())
            mNavigation = makeNavigation(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    mImageRotation = readFloatAttribute(element, "imageRotation", 1, 1);
    return true;
}

bool qvlUIObjectNavigator::createChild(xmlNodePtr element)
{
    return createTitleBarChild(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectNavigator::createTitleBarChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "titleBar")) return false;
    // A second "titleBar" element reuses the same title bar and is only added to it as another
    // description.
    if (!mTitleBar)
        mTitleBar = std::make_shared<qvlUITitleBar>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mTitleBar, element);
    return true;
}

bool qvlUIObjectNavigator::showFixedTitle(const std::string& title)
{
    checkUIThread();
    if (!mTitleBar || !mTitleBar->caption()) return false;
    mTitleBar->caption()->setText(title);
    return true;
}

void qvlUIObjectNavigator::setImageRotation(float degrees)
{
    checkUIThread();
    const xmlNodePtr box = findRootBox();
    if (!box) return;
    // Only the markup changes here; mImageRotation follows when parseAttributes next reads the
    // attribute. xmlSetProp copies the value, so the temporary string may go at once.
    xmlSetProp(box, BAD_CAST "imageRotation", BAD_CAST defaultStreamFormat(degrees).c_str());
    markDirty();
}

qvlUIObjectAnimation::~qvlUIObjectAnimation()
{
    mBaseImage.reset();
    mAnimatedImage.reset();
}

void qvlUIObjectAnimation::release()
{
    checkUIThread();
    if (mBaseImage) mBaseImage->releaseTexture();
    if (mAnimatedImage) mAnimatedImage->releaseTexture();
    // The images are dropped as well, so nothing is animated until createAnimatedImageChild fills
    // the fields again.
    mBaseImage.reset();
    mAnimatedImage.reset();
    mHasAnimation = false;
    qvlUIObjectRect::release();
}

void qvlUIObjectAnimation::draw()
{
    if (!isVisible()) return;
    if (mBaseImage && mBaseImage->isVisible()) {
        qvlRect r = getBounds(true);
        if (mGeometry.relativeRect.width() == 0 && mPositionCentered) {
            // Moves the box so that its top left corner becomes its centre: left 100 and right 140
            // become 80 and 120. Both sizes are taken first, since moving one edge alone changes
            // them.
            const double w = r.width(), h = r.height();
            r.left -= w / 2;
            r.right -= w / 2;
            r.top -= h / 2;
            r.bottom -= h / 2;
        }
        mBaseImage->updateLayout(r, false);
        mBaseImage->updateLayout();
        mBaseImage->drawImage();
    }
    // The base image above does not depend on these two conditions, so it stays on screen while
    // the animated one is switched off.
    if (mActive && mOpacity != 0) drawContents();
}

bool qvlUIObjectAnimation::createAnimatedImageChild(xmlNodePtr element)
{
    const bool taken = qvlUIObjectRect::createAnimatedImageChild(element);
    // The base class has had its turn by now, so the front image, if there is one, is taken as the
    // animated one.
    if (!mImages.empty()) {
        mAnimatedImage = mImages.front();
        mHasAnimation = true;
    }
    if (!named(element, "baseImage")) return taken;
    if (const auto master = getLayerMaster()) {
        if (!mBaseImage) mBaseImage = makeUIImage(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
        addRender(mBaseImage, element);
    }
    return false;
}

} // namespace orvane
