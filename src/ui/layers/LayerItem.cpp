/*
 * Implements what drawn items share: placement, dragging, release and the base frame drawing. The
 * ways of moving an item end in setPosition, which shifts the frame and copies it into the saved
 * frame. draw and showTooltip place the delete button and the badge from that saved frame, going
 * to view coordinates to add pixel offsets and back to image coordinates for the final position.
 * beginDrag or beginImageDrag has to come before dragTo, since they choose how the pointer
 * position is read.
 */
#include "ui/layers/LayerItem.h"

#include <algorithm>

#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "ui/detail/GL.h"
#include "ui/layers/Clock.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/Tooltip.h"

namespace orvane {

namespace {

// How long the delete button stays after the pointer left the item.
constexpr std::uint32_t kDeleteButtonLingerMs = 400;

} // namespace

// The width grows by digit count, so 57 gives 23 and 123 gives 30. Everything from 10000 up shares
// the last width, 44.
int badgeBoxWidth(int number)
{
    if (number < 10) return 16;
    if (number < 100) return 23;
    if (number < 1000) return 30;
    if (number < 10000) return 37;
    return 44;
}

qvlLayerItem::qvlLayerItem(const std::shared_ptr<qvlLayerMaster>& master)
    : mPosition(0, 0, true, true, master), checkUIThread(master), mMaster(master)
{
}

// Derived parts are already destroyed here, so virtual dispatch could not reach their overrides. A
// derived class that holds more must let go of it in its own destructor.
qvlLayerItem::~qvlLayerItem() { qvlLayerItem::release(); }

void qvlLayerItem::release()
{
    checkUIThread();
    if (mDeleteButton) {
        // The member is emptied before the button is released, so code that comes back to this
        // item meanwhile finds no button, while the local pointer keeps the object alive until its
        // release returns. The children and the tooltip are handled the same way.
        std::shared_ptr<qvlLayerWidget> button;
        button.swap(mDeleteButton);
        button->release();
    }
    std::vector<std::shared_ptr<qvlLayerItem>> children;
    children.swap(mChildren);
    for (const std::shared_ptr<qvlLayerItem>& child : children)
        if (child) child->release();
    if (mTooltip) {
        std::shared_ptr<qvlTooltip> tooltip;
        tooltip.swap(mTooltip);
        tooltip->release();
    }
    // After this the item no longer reaches a master or a layer. A second release finds everything
    // empty, so the destructor can run it again after an explicit call.
    mLayer.reset();
    mMaster.reset();
}

void qvlLayerItem::showDeleteButton(bool show)
{
    checkUIThread();
    if (show)
        createDeleteButton();
    else
        mDeleteButton.reset();
}

bool qvlLayerItem::createDeleteButton()
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    // The old button goes first, so a failure further down leaves the item with no button rather
    // than a stale one.
    mDeleteButton.reset();
    std::shared_ptr<qvlLayerWidget> button = makeLayerWidget(master);
    if (!button) return false;
    const std::string path = myPath(master->resourcesFolder() + "/assets/delete.tif").fullPath();
    if (!button->loadStateImages({0, 0, 50, 50}, path, false, 0)) return false;
    button->setDisplayed(150);
    button->mDrawOffset = {-25, -25}; // the 50 x 50 button centred on its position
    // Zero means no linger is running; draw starts it when the pointer is over the item.
    mDeleteButtonTime = 0;
    mDeleteButton = std::move(button);
    return true;
}

xmlNodePtr qvlLayerItem::toShapeElement() { return xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("shape")); }

// The size is read before the edges are overwritten and passes through int, so a fractional width
// or height is lost on the first move. With redraw false, asking for a new frame is left to the
// caller.
void qvlLayerItem::setPosition(const qvlViewPoint& point, bool redraw)
{
    checkUIThread();
    mPosition = point;
    const int width = truncToInt(mFrame.right - mFrame.left);
    const int height = truncToInt(mFrame.bottom - mFrame.top);
    mFrame.left = point.projX;
    mFrame.top = point.projY;
    mFrame.right = mFrame.left + width;
    mFrame.bottom = mFrame.top + height;
    saveFrame();
    if (redraw) setNeedsDisplay();
}

void qvlLayerItem::moveTo(int x, int y, bool redraw)
{
    setPosition(qvlViewPoint(float(x), float(y), true, true, getLayerMaster()), redraw);
}

// Without move, the saved frame keeps its old edges until the next saveFrame. With move, the call
// goes on through setPosition, which updates it and asks for a redraw.
void qvlLayerItem::setOffset(int width, int height, bool move)
{
    checkUIThread();
    mFrame.right = mFrame.left + width;
    mFrame.bottom = mFrame.top + height;
    if (move) moveTo(truncToInt(mFrame.left), truncToInt(mFrame.top), true);
}

void qvlLayerItem::setFrame(const qvlRect& rect, bool redraw, bool project)
{
    checkUIThread();
    // Must come before setPosition, which takes the size to keep from the current frame.
    mFrame = rect;
    setPosition(qvlViewPoint(float(rect.left), float(rect.top), true, project, getLayerMaster()), redraw);
}

void qvlLayerItem::getSize(float out[2]) const
{
    out[0] = float(mSavedFrame.right);
    out[1] = float(mSavedFrame.top);
}

// The two drag modes exclude each other: each start function sets its own flag and clears the
// other.
void qvlLayerItem::beginDrag(int x, int y)
{
    checkUIThread();
    mDragAnchor = {x, y};
    mDragStart = {truncToInt(mHandlePoint[0]), truncToInt(mHandlePoint[1])};
    mDragging = true;
    mImageDrag = false;
}

void qvlLayerItem::beginImageDrag(int x, int y)
{
    checkUIThread();
    mDragAnchor = {x, y};
    mImageDrag = true;
    mDragging = false;
    // Done before x and y are read, because dragTo adds the pointer's travel to this start and
    // hands the sum to moveTo.
    mPosition.unproject();
    mDragStart = {truncToInt(mPosition.x), truncToInt(mPosition.y)};
}

void qvlLayerItem::dragTo(int x, int y)
{
    checkUIThread();
    // The target is worked out from the fixed start and anchor, not from the last step, so
    // rounding does not build up. A start of 100, an anchor of 40 and a pointer at 55 give 115.
    if (mImageDrag)
        moveTo(mDragStart[0] + x - mDragAnchor[0], mDragStart[1] + y - mDragAnchor[1], false);
    else
        moveTo(x, y, false);
    mMoved = true;
    repositionAfterDrag();
}

// The base version ignores its argument and copies the frame as it stands.
void qvlLayerItem::saveFrame(bool)
{
    checkUIThread();
    mSavedFrame = mFrame;
}

void qvlLayerItem::setChildrenActive(bool active)
{
    checkUIThread();
    for (const std::shared_ptr<qvlLayerItem>& child : mChildren) {
        if (!child) continue;
        child->setActive(active);
        if (!active) child->clearHover();
    }
}

void qvlLayerItem::setBlending(bool on)
{
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void qvlLayerItem::setPulse(bool on, int a, int b)
{
    checkUIThread();
    mPulse = on;
    mPulseValues = {float(a), float(b)};
}

void qvlLayerItem::updateAppearance() { setNeedsDisplay(); }

void qvlLayerItem::setNeedsDisplay()
{
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

bool qvlLayerItem::isFlipped() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    return master && master->flipped();
}

float qvlLayerItem::scaled(float v) const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    return master ? v * master->displayScale() : v;
}

// With a master the scaled width is raised to at least 1: a width of 1.5 at scale 2 gives 3, and
// 0.25 gives 1. Without a master, a width below 1 leaves the GL line and point sizes as they were.
void qvlLayerItem::setScaledLineWidth(float width)
{
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster())
        width = std::max(1.0f, width * master->displayScale());
    else if (width < 1)
        return;
    glLineWidth(width);
    glPointSize(width);
}

qvlViewportRect* qvlLayerItem::getViewportRect()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (master && master->getViewerInstance()) return master->getViewportRect();
    return &mOwnViewport;
}

void qvlLayerItem::drawSelectionFrame(float x0, float y0, float x1, float y1, float lineWidth, const uiColor& a,
                                      const uiColor& b)
{
    const qvlViewportRect* record = getViewportRect();
    const qvlRect& view = record->rect;
    const double w = view.width(), h = view.height();
    // Leaves before any GL state is touched, and keeps the divisions below from dividing by zero.
    if (w == 0 || h == 0) return;
    setGLViewportForRect(*record, view);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    // Smoothed lines carry their edge coverage in alpha, which has an effect only while blending
    // is on.
    setBlending(true);
    setScaledLineWidth(lineWidth);
    const auto nx = [w](double x) { return GLfloat(2.0 * x / w - 1.0); };
    // Maps y down in pixels to y up in -1 to 1: with h 200, y 50 gives 0.5. Adding 1 to y
    // therefore puts the shadow line lower.
    const auto ny = [h](double y) { return GLfloat(2.0 * (h - y) / h - 1.0); };
    glBegin(GL_LINES);
    glColor4f(a.red, a.green, a.blue, a.alpha);
    glVertex3f(nx(x0), ny(double(y0) + 1), -0.2f);
    glColor4f(b.red, b.green, b.blue, b.alpha);
    glVertex3f(nx(x1), ny(double(y1) + 1), -0.2f);
    glColor4f(mLineColour.red, mLineColour.green, mLineColour.blue, mLineColour.alpha);
    glVertex3f(nx(x0), ny(y0), -0.2f);
    glVertex3f(nx(x1), ny(y1), -0.2f);
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    setBlending(false);
    // Polygon mode is lasting GL state; left at GL_LINE, later filled shapes would come out as
    // outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void qvlLayerItem::showTooltip()
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlLayerItem> self = weak_from_this().lock();
    if (!self) return; // not owned by a shared_ptr: nothing to show it for
    // The tooltip is made and styled once and then reused, while its markup is parsed again on
    // each call so that it follows the current badge number.
    if (!mTooltip) {
        mTooltip = makeTooltip(master);
        if (!mTooltip) return;
        mTooltip->setOwner(self, qvlRect{}, true);
        mTooltip->setColours({0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1});
        mTooltip->mLineColour = {1, 1, 1, 1};
        mTooltip->setWrap(false);
    }
    const int width = badgeBoxWidth(mBadgeNumber);
    const std::string box = std::to_string(width);
    mTooltip->parseMarkup("<root boxWidth='" + box + "' boxHeight='16'><textField align='center' x='0' y='0' width='" +
                          box + "' text='" + std::to_string(mBadgeNumber) + "'/></root>");
    mTooltip->clearPlacement();

    // The frame is a public field and may have changed without setPosition, so the copy is renewed
    // before the corners are read.
    saveFrame();
    // The badge sits at the top-left corner; near the view's left or top
    // edge it moves to the right or bottom edge to stay in sight.
    qvlViewPoint corner(float(mSavedFrame.left), float(mSavedFrame.top), true, true, master);
    corner.toViewCoordinates();
    float x = corner.x, y = corner.y;
    float dy = -scaled(12);
    if (corner.x < 90) {
        qvlViewPoint right(float(mSavedFrame.right), float(mSavedFrame.top), true, true, master);
        right.toViewCoordinates();
        x = right.x;
    }
    if (corner.y < 90) {
        qvlViewPoint bottom(float(mSavedFrame.left), float(mSavedFrame.bottom), true, true, master);
        bottom.toViewCoordinates();
        y = bottom.y;
        dy = -scaled(4);
    }
    // At display scale 1, a corner at view point (300, 200) puts the tooltip at (292, 188). If the
    // corner's y is 50 and the bottom edge is at 120, its y becomes 116.
    qvlViewPoint place(x - scaled(8), y + dy, false, false, master);
    place.toImageCoordinates();
    mTooltip->setPosition(place, false);
    mTooltip->readBoxSize();
    mTooltip->draw();
}

void qvlLayerItem::draw()
{
    if (isFlipped()) return; // off-screen frames show no items, children neither
    if (mHandleHover || mDragging) drawHandles();

    const bool over = isMouseOver() || isDown();
    // A nonzero time keeps the button after the pointer has left. If it was last over at 1000, the
    // button stays through 1400; a frame at 1401 clears the time but still draws, and the next one
    // fails this test. The unsigned subtraction stays right when the clock wraps.
    if ((over || mDeleteButtonTime != 0) && mActive && mDeleteButton && mVisible) {
        const std::uint32_t now = toolkitMilliseconds();
        if (over)
            mDeleteButtonTime = now;
        else if (mDeleteButtonTime != 0 && now - mDeleteButtonTime > kDeleteButtonLingerMs)
            mDeleteButtonTime = 0; // still drawn this frame
        const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
        mDeleteButton->setLayerMaster(master);
        mDeleteButton->setLayer(getLayer());
        // The order is top, left, bottom, right, so the height comes before the width. It is set
        // ahead of setPosition because the base version keeps the size it finds in the frame.
        mDeleteButton->mFrame = {0, 0, double(mDeleteButton->getHeight()), double(mDeleteButton->getWidth())};
        // 40 view pixels right of and 5 above the item's anchor (its frame's
        // top-right corner unless it says otherwise).
        float anchor[2];
        getSize(anchor);
        qvlViewPoint place(anchor[0], anchor[1], true, true, master);
        place.toViewCoordinates();
        place.x += 40.0f;
        place.y -= 5.0f;
        place.toImageCoordinates();
        mDeleteButton->setPosition(place, false);
        const std::shared_ptr<qvlLayer> layer = getLayer();
        // Tested after the button has its new place. The button lies off the item's corner, so the
        // linger gives the pointer time to cross over, and resting on the button renews the time
        // and keeps it shown.
        if (layer && mDeleteButton->containsPoint(truncToInt(layer->mLastMousePosition[0]),
                                                  truncToInt(layer->mLastMousePosition[1]), false)) {
            mDeleteButton->setDisplayed(255);
            mDeleteButtonTime = now;
        } else {
            mDeleteButton->setDisplayed(150);
        }
        mDeleteButton->draw();
        // Lingering after the pointer left: its frames, up to the one after
        // its time that takes it away, come from here, as nothing else asks.
        if (!over) setNeedsDisplay();
    }
    // Children come last and so are drawn over this item's handles and delete button.
    for (const std::shared_ptr<qvlLayerItem>& child : mChildren)
        if (child) child->draw();
}

} // namespace orvane
