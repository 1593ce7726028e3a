/*
 * Gives UI objects their shared behaviour: ownership, dragging, visual states, placement and text
 * properties. Drag calls go to the object's group when that is draggable, otherwise to the layer
 * item, and one helper makes that choice for all of them. Moving an object with a title bar, or a
 * draggable one, rewrites its fixed rectangle and then pushes it back inside the viewport. Group,
 * owner and master are looked up at each use, because any of them may have gone.
 */
#include "ui/objects/UIObject.h"

#include "ui/layers/LayerMaster.h"
#include "markup/UIGroup.h"

namespace orvane {

namespace {

// The match is exact: "True" or "yes" counts as false and so hides or disables the object.
bool isTrueText(const std::string& value) { return value == "true" || value == "1"; }

} // namespace

qvlUIObject::qvlUIObject(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
    : qvlLayerItem(master), mOwner(owner)
{
}

qvlUIObject::qvlUIObject() : qvlLayerItem(nullptr) {}

qvlUIObject::~qvlUIObject() { qvlUIObject::release(); }

// Drops the markup first, then releases the attached objects, the links to owner and group, and
// last the base item.
void qvlUIObject::release()
{
    checkUIThread();
    clearMarkup();
    std::vector<std::shared_ptr<qvlUIObject>> attached;
    // The list is emptied before the loop, so an attached object's release cannot disturb the
    // iteration, and a repeated call finds nothing to release twice.
    attached.swap(mAttachedObjects);
    for (const std::shared_ptr<qvlUIObject>& object : attached)
        if (object) object->release();
    mOwner.reset();
    mGroup.reset();
    qvlLayerItem::release();
}

void qvlUIObject::clearMarkup()
{
    checkUIThread();
    // A markup document is the object's own even when its parse set the
    // keep flag for the loaders.
    if (mMarkupDocument) mMarkupDocument->keepDocument = false;
    mMarkupDocument.reset();
}

// Empty when the group has gone or is not draggable; callers then treat the drag as the object's
// own.
std::shared_ptr<qvlUIGroup> qvlUIObject::draggableGroup() const
{
    const std::shared_ptr<qvlUIGroup> group = mGroup.lock();
    return group && group->mDraggable ? group : nullptr;
}

void qvlUIObject::setPosition(const qvlViewPoint& point, bool redraw)
{
    checkUIThread();
    qvlLayerItem::setPosition(point, redraw);
    if (!mHasTitleBar && !mDraggable) return;
    const qvlRect& bounds = mGeometry.absoluteRect;
    // Moves the corner to the point and keeps the size: the arguments are worked out from the
    // absolute rectangle before the call can change it.
    setFixedRect(point.y, point.x, point.y + bounds.height(), point.x + bounds.width());
    fitToViewport();
}

void qvlUIObject::beginImageDrag(int x, int y)
{
    checkUIThread();
    if (const auto group = draggableGroup())
        group->beginDrag(x, y);
    else
        qvlLayerItem::beginImageDrag(x, y);
}

void qvlUIObject::dragTo(int x, int y)
{
    checkUIThread();
    if (const auto group = draggableGroup())
        group->dragTo(x, y);
    else
        qvlLayerItem::dragTo(x, y);
}

void qvlUIObject::cancelDrag()
{
    checkUIThread();
    if (const auto group = draggableGroup()) {
        group->endDrag();
    } else {
        mImageDrag = false;
        mDragging = false;
    }
}

// Must choose between group and object just as the drag methods do, or a group drag would go
// unnoticed here.
bool qvlUIObject::isImageAnchored() const
{
    if (const auto group = draggableGroup()) return group->isDragging();
    return mImageDrag;
}

void qvlUIObject::enterOverState()
{
    checkUIThread();
    if (mVisualState == kOver) return;
    // A press under way keeps the released state it stored as the one to
    // come back to.
    if (mVisualState != kPressed) mSavedState = mVisualState;
    mVisualState = kOver;
    updateAppearance();
}

// Goes back to the state from before the pointer came over. After press and then enterOverState,
// that is the released state, not the pressed one.
void qvlUIObject::restoreState()
{
    checkUIThread();
    if (mSavedState == mVisualState) return;
    mVisualState = mSavedState;
    updateAppearance();
}

void qvlUIObject::press()
{
    checkUIThread();
    if (mVisualState == kPressed) return;
    mSavedState = kReleased;
    mVisualState = kPressed;
    updateAppearance();
}

void qvlUIObject::unpress()
{
    checkUIThread();
    if (mVisualState == kReleased) return;
    mSavedState = kReleased;
    mVisualState = kReleased;
    updateAppearance();
}

// The flag alone is not enough: the last mouse point is tested again, so an object that has moved
// from under the pointer answers false.
bool qvlUIObject::isMouseOver()
{
    if (!mMouseOver) return false;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    return master && containsEvent(master->lastMousePoint());
}

void qvlUIObject::setParentRect(const qvlRect& rect, bool force)
{
    checkUIThread();
    if (!force && rect == mGeometry.parentRect) return;
    mGeometry.setParentRect(rect);
}

// The fixed rectangle counts as set once its width is not 0; its height is not looked at.
qvlRect qvlUIObject::getBounds(bool)
{
    const qvlRect& fixed = mGeometry.fixedRect;
    return fixed.width() != 0 ? fixed : mGeometry.absoluteRect;
}

void qvlUIObject::setFixedRect(double top, double left, double bottom, double right)
{
    checkUIThread();
    mGeometry.setFixedRect({top, left, bottom, right}, false);
}

bool qvlUIObject::fitToViewport()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !mKeepInsideImage) return false;
    setParentRect(master->getViewportRect()->rect, false);
    const qvlRect parent = mGeometry.parentRect;
    // A viewport without a size gives nothing to fit into, so the object stays put.
    if (parent.width() == 0 || parent.height() == 0) return false;

    qvlRect fixed = mGeometry.fixedRect;
    bool moved = false;
    const auto shift = [&moved](double& low, double& high, double by) {
        const double step = double(float(by)); // each shift in single precision
        low += step;
        high += step;
        moved = true;
    };
    // Each test sees the earlier shifts, so the right and bottom edges win for an object that is
    // too large: 0 to 150 in a viewport of 0 to 100 ends at -50 to 100.
    if (fixed.left < parent.left) shift(fixed.left, fixed.right, parent.left - fixed.left);
    if (fixed.right > parent.right) shift(fixed.left, fixed.right, parent.right - fixed.right);
    if (fixed.top < parent.top) shift(fixed.top, fixed.bottom, parent.top - fixed.top);
    if (fixed.bottom > parent.bottom) shift(fixed.top, fixed.bottom, parent.bottom - fixed.bottom);
    if (moved) mGeometry.setFixedRect(fixed, false);

    const qvlRect& at = mGeometry.absoluteRect;
    // Calls the base version on purpose; this class's setPosition would come back here. The
    // position is passed on even if nothing moved, but without a redraw.
    qvlLayerItem::setPosition(qvlViewPoint(float(at.left), float(at.top), false, false, master), moved);
    return moved;
}

void qvlUIObject::setVisible(bool visible)
{
    checkUIThread();
    if (visible == mObjectVisible) return;
    mObjectVisible = visible;
    if (visible) mClipped = false;
    // Showing or hiding changes what the group has to arrange, so it is asked for a new layout as
    // well as the redraw.
    if (const std::shared_ptr<qvlUIGroup> group = mGroup.lock()) group->requestLayout();
    setNeedsDisplay();
}

// Names other than these two are ignored without a sign.
void qvlUIObject::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "visible")
        setVisible(isTrueText(value));
    else if (name == "enabled")
        setEnabled(isTrueText(value));
}

std::string qvlUIObject::getProperty(const std::string& name)
{
    if (name == "visible") return isVisible() ? "true" : "false";
    if (name == "enabled") return isEnabled() ? "true" : "false";
    return {};
}

// The object's own group comes first; without one the search climbs from owner to owner until a
// group is found or the chain ends.
std::shared_ptr<qvlUIGroup> qvlUIObject::getParentObject()
{
    if (const std::shared_ptr<qvlUIGroup> group = mGroup.lock()) return group;
    if (const std::shared_ptr<qvlUIObject> owner = mOwner.lock()) return owner->getParentObject();
    return nullptr;
}

} // namespace orvane
