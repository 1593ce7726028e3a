#pragma once

// The base of everything a layer draws: UI objects and panels, layer widgets
// and buttons, tooltips and annotations. An item has a position bound to its
// master's view geometry, a frame (top, left, bottom, right in projected
// coordinates), dragging, a delete button shown while the pointer is over it,
// a numbered badge, children, and the drawing skeleton and primitives that
// derived classes use.
//
// Ownership: items live in shared_ptrs (their make_shared factories); they
// refer to their master and layer weakly, and every master access first locks
// it, so an expired master makes the access a no-op. Children and the delete
// button are owned.
//
// Threads: its view's UI thread's (LayerMaster.h); the mutators check it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "shell/ViewportRect.h"
#include "ui/layers/UIThreadCheck.h"
#include "ui/layers/ViewPoint.h"

namespace orvane {

class qvlLayer;
class qvlLayerMaster;
class qvlLayerWidget;
class qvlTooltip;

class qvlLayerItem : public std::enable_shared_from_this<qvlLayerItem> {
public:
    explicit qvlLayerItem(const std::shared_ptr<qvlLayerMaster>& master);
    /// Releases the item, then destroys its members.
    virtual ~qvlLayerItem();
    qvlLayerItem(const qvlLayerItem&) = delete;
    qvlLayerItem& operator=(const qvlLayerItem&) = delete;

    virtual bool isLayerItem() const { return true; }
    /// Drops the delete button, the children and the tooltip, then the links.
    virtual void release();
    virtual void showDeleteButton(bool show);
    /// The 50 x 50 "/assets/delete.tif" button of the master's resources.
    virtual bool createDeleteButton();
    /// A new shape element describing the item (the caller owns it).
    virtual xmlNodePtr toXmlNode() { return toShapeElement(); }
    virtual xmlNodePtr toShapeElement();
    virtual bool loadFromMarkup(const std::string&) { return true; }
    virtual void setActive(bool active)
    {
        checkUIThread();
        mActive = active;
    }
    virtual void setDisplayed(int opacity)
    {
        checkUIThread();
        mOpacity = opacity;
    }

    /// The frame moves to the point, keeping its size; the saved frame follows.
    virtual void setPosition(const qvlViewPoint& point, bool redraw);
    /// setPosition to an image-space point, projected.
    virtual void moveTo(int x, int y, bool redraw);
    virtual void resetOffset()
    {
        checkUIThread();
        mOffset = {0, 0};
    }
    /// right := left + width, bottom := top + height; `move` moves to (left, top).
    virtual void setOffset(int width, int height, bool move);
    virtual void setFrame(const qvlRect& rect, bool redraw, bool project);
    virtual void setFrameInsets(const qvlRect& insets)
    {
        checkUIThread();
        mFrameInsets = insets;
    }
    int getX() const { return truncToInt(mPosition.x); }
    int getY() const { return truncToInt(mPosition.y); }
    int getAbsoluteX() const { return truncToInt(double(mOffset[0]) + mPosition.x); }
    int getAbsoluteY() const { return truncToInt(double(mOffset[1]) + mPosition.y); }
    /// (saved frame right, saved frame top).
    virtual void getSize(float out[2]) const;
    virtual void moveToXY(int x, int y) { moveTo(x, y, false); }

    virtual void beginDrag(int x, int y);
    virtual void dragHandle(int, int) {}
    virtual void endDrag() { mDragging = false; }
    /// A drag that follows the image: the item keeps its offset to the pointer.
    virtual void beginImageDrag(int x, int y);
    virtual void dragTo(int x, int y);
    virtual void cancelDrag() { mImageDrag = false; }
    virtual bool isImageAnchored() const { return mImageDrag; }
    virtual bool isDragging() const { return mDragging; }
    virtual bool isCreating() const { return false; }
    // The shape operations annotations fill in; a plain item has no shape.
    virtual void setStartPoint(int, int) {}
    virtual void startAt(int, int) {}
    virtual void setEndPoint(int, int) {}
    virtual void edgeDistance(int, int) {}
    virtual void normaliseCorners() {}
    virtual void drawHandles() {}
    virtual void saveFrame(bool useProjected = false);
    /// Two lines in window pixels of the view (y down): a shadow line from
    /// colour a to b one pixel lower, then the line in the item's line colour.
    virtual void drawSelectionFrame(float x0, float y0, float x1, float y1, float lineWidth, const uiColor& a,
                                    const uiColor& b);
    virtual void enterOverState() {}
    virtual void restoreState() {}
    virtual void press() {}
    virtual void unpress() {}
    virtual bool hitTest(const qvlViewPoint&) { return false; }
    virtual bool containsPoint(int, int, bool) { return false; }
    virtual bool isMouseOver() { return false; }
    virtual bool isDown() { return false; }
    /// Activates or deactivates the children; deactivating clears their hover.
    virtual void setChildrenActive(bool active);
    /// The UI object's mouse-over flag (nothing in a plain item).
    virtual void clearHover() {}
    virtual void repositionAfterDrag() {}
    virtual void setBlending(bool on);
    /// Shows the badge number in a tooltip at the item's top-left corner.
    virtual void showTooltip();
    virtual void draw();
    virtual void drawFrame() {}
    virtual void setPulse(bool on, int a, int b);
    virtual void refresh() { updateAppearance(); }
    virtual void updateAppearance();

    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return mMaster.lock(); }
    void setLayerMaster(const std::shared_ptr<qvlLayerMaster>& master)
    {
        checkUIThread();
        mMaster = master;
        checkUIThread.follow(master);
    }
    std::shared_ptr<qvlLayer> getLayer() const { return mLayer.lock(); }
    void setLayer(const std::shared_ptr<qvlLayer>& layer)
    {
        checkUIThread();
        mLayer = layer;
    }
    void setNeedsDisplay();
    bool isFlipped() const;
    /// v times the master's display scale (v without a master).
    float scaled(float v) const;
    void setScaledLineWidth(float width);
    /// The master's viewport record while the master and its viewer instance
    /// live; else the item's own.
    qvlViewportRect* getViewportRect();
    const qvlViewportRect& ownViewport() const { return mOwnViewport; }

    // -- drawing primitives: rectangles in window pixels of the view, y down,
    // into the master's viewport; blending is off again afterwards. An item
    // without a live master draws nothing and leaves GL alone.
    void fillRoundedRect(const qvlRect& box, const uiColor& colour, float radius);
    /// Widths below 1 draw nothing; pure black is drawn as (0.01, 0.01, 0.01).
    void drawRoundedBorder(const qvlRect& box, const uiColor& colour, float radius, int lineWidth);
    /// Half the size beyond the top and left, the whole size beyond the right
    /// and bottom, fading out; radius 0 is drawn as 2.
    void drawRoundedShadow(const qvlRect& box, const uiColor& colour, float radius, float shadowSize);

    // -- state (derived classes, the master and the annotation layer use it)
    bool mActive = true;
    qvlViewPoint mPosition;
    std::array<float, 2> mOffset{0, 0};
    qvlRect mFrame;
    qvlRect mFrameInsets;
    qvlRect mSavedFrame;
    bool mImageDrag = false;
    std::array<int, 2> mDragAnchor{0, 0};
    std::array<int, 2> mDragStart{0, 0};
    std::uint32_t mDeleteButtonTime = 0;
    std::array<float, 2> mDrawOffset{0, 0};
    uiColor mLineColour{1, 1, 1, 1};
    std::shared_ptr<qvlLayerWidget> mDeleteButton;
    bool mVisible = true;
    bool mPulse = false;
    std::array<float, 2> mPulseValues{0, 0};
    bool mInCreation = false;
    bool mMoved = false;
    bool mDragging = false;
    bool mHandleHover = false;
    std::array<float, 2> mHandlePoint{0, 0};
    int mOpacity = 255;
    int mBadgeNumber = 0;
    std::shared_ptr<qvlTooltip> mTooltip;
    std::vector<std::shared_ptr<qvlLayerItem>> mChildren;

protected:
    /// Reports a call off the view's UI thread (an item made without a
    /// master: none).
    qvlUIThreadCheck checkUIThread;
    std::weak_ptr<qvlLayerMaster> mMaster;
    std::weak_ptr<qvlLayer> mLayer;
    qvlViewportRect mOwnViewport;
};

/// The box width of a badge number: 16 pixels for one digit, 7 more for each
/// further digit up to five.
int badgeBoxWidth(int number);

} // namespace orvane
