#pragma once

// The container behind every markup-built panel, header, bar, pop-up menu
// and dialog: its own markup document with the box attributes, an ordered
// list of child UI objects laid out in a row (or left where their own
// expressions put them in a column), up to two scroll bars that scroll the
// children, a background, an alpha, and its answers to the view's mouse
// events, fading, dragging and named properties.
//
// Ownership: made by make_shared (the objects layer's createGroup, or a panel
// subclass) with its layer master. The group owns its children, its document
// and its scroll bars; the master, the layer and the owner given with the
// visibility callback are held weakly and locked for every use, so a group
// whose master or layer has gone does nothing. clear() lets go of everything
// for good.
//
// Threads: its view's UI thread's (LayerMaster.h), which draws it and delivers
// its mouse events; no lock is held around changes. The mutators check it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "shell/ViewportRect.h"
#include "ui/layers/UIThreadCheck.h"
#include "ui/layers/ViewPoint.h"
#include "ui/objects/Geometry.h"

namespace orvane {

class qvlLayerMaster;
class qvlUIObject;
class qvlUIObjectRect;
class qvlUIObjectsLayer;
class qvlUIScrollBar;
class qvlUIScrollBarOutRect;

class qvlUIGroup : public std::enable_shared_from_this<qvlUIGroup> {
public:
    /// Called with (owner, group) whenever setVisible changes the visibility.
    using VisibilityCallback =
        std::function<void(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlUIGroup>& group)>;
    enum Alignment { kAlignStart = 0, kAlignEnd = 1, kAlignCenter = 2, kAlignAbsolute = 3 };

    /// A group of the master's view; without a master it draws nothing.
    explicit qvlUIGroup(const std::shared_ptr<qvlLayerMaster>& master = nullptr);
    virtual ~qvlUIGroup();
    qvlUIGroup(const qvlUIGroup&) = delete;
    qvlUIGroup& operator=(const qvlUIGroup&) = delete;

    // -- markup, layout, drawing (subclasses override these in this order) ----
    /// Drops the document, the scroll bars and every child (each released),
    /// and the links to the layer and the master.
    virtual void clear();
    virtual void releaseDocument();
    /// Keeps and parses the markup, reads its box attributes and asks for a
    /// layout; false (attributes and alpha unchanged) when it does not parse.
    virtual bool loadMarkup(const std::string& text);
    /// Reads the box attributes and scroll bars while a load left them pending.
    virtual void readAttributes();
    virtual void requestLayout();
    /// Asks the master to redraw; nothing when the master has gone.
    virtual void setNeedsDisplay();
    /// Lays the children out in a row ("HBox") by the alignment; a column
    /// ("VBox") keeps its children where their own expressions put them.
    virtual void arrangeChildren();
    virtual void draw();
    /// Draws the visible children (the active ones only when asked) in
    /// their order within `parent`, the open one (a combo's list) last: it
    /// lies over its later siblings.
    void drawChildren(const qvlRect& parent, bool activeOnly);
    /// Stores the parent rectangle and recomputes the geometry; an unchanged
    /// rectangle and offsets do nothing unless forced.
    virtual void setGeometry(double top, double left, double bottom, double right, bool force);
    virtual void saveRect() { mSavedRect = getRect(); }
    /// Makes the object a child: before position `index` (-1: at the end),
    /// taken out of `layer`'s own list, with the group's alpha. A child
    /// already held stays where it is.
    virtual void addObject(const std::shared_ptr<qvlUIObject>& object, const std::shared_ptr<qvlUIObjectsLayer>& layer,
                           int index = -1);
    virtual void removeObject(const std::shared_ptr<qvlUIObject>& object);
    /// Shows (alpha 255) or hides (alpha 0) the group; true when something
    /// changed, and then the visibility callback runs.
    virtual bool setVisible(bool visible);
    /// The group's opacity 0 to 255, given to every child.
    virtual void setAlpha(float alpha);

    // -- mouse (view coordinates) ------------------------------------------------
    virtual bool mouseLeftButton(bool pressed, const qvlViewPoint& point);
    virtual bool mouseRightButton(bool flag, const qvlViewPoint& point);
    virtual bool mouseMoved(const qvlViewPoint& point);

    // -- dragging and positioning ------------------------------------------------
    virtual void beginDrag(int x, int y);
    virtual void dragTo(int x, int y);
    virtual void endDrag() { mDragging = false; }
    virtual bool isDragging() const { return mDragging; }
    virtual bool wasDragged() const { return mMoved; }
    virtual void dragMoved() {}
    /// The point becomes the top-left corner of the parent rectangle, keeping
    /// the group's size; with `notify` the master redraws.
    virtual void setRect(const qvlViewPoint& point, bool notify);
    virtual void moveTo(int x, int y, bool notify);
    virtual void setReturnTrueIfContainsMouseOnMoveEvent(bool on)
    {
        checkUIThread();
        mReturnTrueIfContainsMouseOnMoveEvent = on;
    }

    virtual bool updateScrollBars();
    /// The layout-assigned rectangle while it has a width, else the computed one.
    virtual qvlRect getRect() const;
    /// The view's rectangle, refreshed from the UI-objects layer.
    virtual qvlRect getParentRect();
    /// The group's rectangle in view coordinates (a header's parent geometry).
    virtual qvlRect getRectInView() const { return getRect(); }
    /// The parent rectangle's width that the geometry's percentages refer to.
    virtual void setParentWidth(int width);
    /// Places the docked children, mDockingExtent view units apart; true when
    /// that moved something (the caller draws again). A plain group docks nothing.
    virtual bool dockGroups() { return false; }
    /// The docking step of the side panels' layout: the group's docking.
    virtual bool adjustDockedGroups() { return dockGroups(); }
    virtual void setOffsetX(int pixels)
    {
        checkUIThread();
        mOffsetX = pixels;
    }
    virtual void setOffsetY(int pixels)
    {
        checkUIThread();
        mOffsetY = pixels;
    }
    /// "priority", "x", "y", "width", "height", "fadeEffect", "opacity".
    virtual void setProperty(const std::string& name, const std::string& value);
    /// "x", "y", "width", "height", "opacity" as whole numbers; "" for others.
    virtual std::string getProperty(const std::string& name);
    /// Shows a hidden fading group when the point nears its docked edge and
    /// hides a shown one when the point leaves it; true when it did either.
    virtual bool updateFadeVisibility(const qvlViewPoint& point);
    virtual void setVisibleFlag(bool visible)
    {
        checkUIThread();
        mVisible = visible;
    }
    virtual bool isVisible() const { return mVisible; }
    /// Groups drawn while the images layout runs its second pass.
    virtual bool drawsInSecondPass() const { return false; }
    virtual void setCaptureObject(const std::string& id)
    {
        checkUIThread();
        mCaptureObjectId = id;
    }
    /// Closes the open object first when `id` differs and `closePrevious` is set.
    virtual void setOpenObject(const std::string& id, bool closePrevious);
    virtual bool dragCapturedScrollBar(const qvlViewPoint& point);
    virtual void releaseCapturedScrollBar(const qvlViewPoint& point);
    /// Closes the list of the remembered child; the id stays while no child has it.
    virtual void closeOpenObject();
    /// Lowers the view's own window, or closes the native text-input windows.
    virtual void dismissInputs();

    /// The id of the object holding the group's focus; empty clears it.
    void setFocusedObject(const std::string& id)
    {
        checkUIThread();
        mFocusedObject = id;
    }

    // -- lookup and helpers ------------------------------------------------------
    /// The first child with the id; empty when none.
    std::shared_ptr<qvlUIObject> getObject(const std::string& id) const;
    std::shared_ptr<qvlUIObject> findObject(const std::string& id) const { return getObject(id); }
    std::string getObjectProperty(const std::string& id, const std::string& name) const;
    void setObjectProperty(const std::string& id, const std::string& name, const std::string& value);
    void setVisibilityCallback(const std::shared_ptr<void>& owner, VisibilityCallback callback);
    /// The master's viewport record while the master lives, else the group's own.
    qvlViewportRect* getViewportRect();
    /// A "scrollBar" element: makes or updates the horizontal or vertical bar.
    void readScrollBar(xmlNodePtr element);
    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return mMaster.lock(); }
    std::shared_ptr<qvlUIObjectsLayer> getLayer() const { return mLayer.lock(); }
    void setLayer(const std::shared_ptr<qvlUIObjectsLayer>& layer)
    {
        checkUIThread();
        mLayer = layer;
    }
    /// What "?#" reports for the group's objects: its id.
    const std::string& getName() const { return mId; }
    const qvlRect& getSavedRect() const { return mSavedRect; }
    float getAlpha() const { return mAlpha; }
    const std::vector<std::shared_ptr<qvlUIObject>>& children() const { return mChildren; }

    std::string mMarkupText;
    std::shared_ptr<myXmlDoc> mDocument;
    // The drawing thread reads pending attributes as it draws; a group's
    // markup may be loaded on another (a panel built by a deferred action).
    std::recursive_mutex mAttributesLock;
    qvlUIGeometry mGeometry;
    qvlViewportRect mFallbackViewport;
    qvlRect mSavedRect;
    bool mNeedsLayout = false;
    bool mAttributesPending = false;
    bool mHorizontal = false;
    int mAlignment = kAlignAbsolute;
    int mSpacing = 1;
    std::vector<std::shared_ptr<qvlUIObject>> mChildren;
    std::shared_ptr<qvlUIScrollBarOutRect> mHorizontalScrollBar;
    std::shared_ptr<qvlUIScrollBarOutRect> mVerticalScrollBar;
    bool mFadeEffect = false;
    bool mVisibleState = true;
    std::string mId;
    std::string mType;
    float mAlpha = 255;
    bool mVisible = false;
    bool mBackgroundVisible = false;
    bool mRenderChildrenOnly = false;
    bool mMouseEventsOnInvisible = false;
    uiColor mColor{};
    uiColor mBorderColor{};
    int mShadowSize = 3;
    bool mSetVisibleGuard = false;
    int mOverflowX = 0, mOverflowY = 0;
    bool mArranged = false;
    int mScrollX = 0, mScrollY = 0;
    bool mClip = false;
    int mPriority = 0;
    bool mDetectionRectExpanded = true;
    int mExtraContentLength = 0;
    int mDockingExtent = 0;
    qvlRect mHitRect; ///< replaces getRect for hit tests while it has a width
    bool mSlightlyTransparentBackground = true;
    int mOffsetX = 0, mOffsetY = 0;
    std::string mCaptureObjectId;
    std::string mOpenObjectId;
    std::string mFocusedObject;
    bool mReturnTrueIfContainsMouseOnMoveEvent = false;
    bool mAllowMouseEventsOutsideContainer = false;
    bool mDraggable = false; ///< objects of a draggable group drag the group
    bool mDragging = false;
    int mDragStartX = 0, mDragStartY = 0;
    int mDragStartLeft = 0, mDragStartTop = 0;
    bool mMoved = false;
    qvlViewPoint mPosition;

protected:
    /// (visible and backgroundVisible) or mouseEventsOnInvisible.
    bool takesMouseEvents() const;
    /// getRect, or the hit rectangle while it has a width.
    qvlRect hitRect() const;
    /// The bar of the child whose thumb is held: its first, else its second.
    std::shared_ptr<qvlUIScrollBar> capturedScrollBar(const std::shared_ptr<qvlUIObject>& child) const;
    bool scrollBarCounts(const std::shared_ptr<qvlUIScrollBarOutRect>& bar) const;
    /// Scrolls the children by the bar's position when it moved; true then.
    bool applyScroll(const std::shared_ptr<qvlUIScrollBarOutRect>& bar, int overflow, int& scroll, bool horizontal);

    /// Reports a call off the view's UI thread (a group made without a
    /// master: none).
    qvlUIThreadCheck checkUIThread;
    VisibilityCallback mVisibilityCallback;
    std::weak_ptr<void> mOwner;
    std::weak_ptr<qvlUIObjectsLayer> mLayer;
    std::weak_ptr<qvlLayerMaster> mMaster;
    // A bar holds its owner weakly: this plain object is the owner of both.
    std::shared_ptr<qvlUIObject> mScrollBarOwner;
    std::shared_ptr<qvlUIObjectRect> mBackgroundBox;
};

/// A group with a per-frame hook after its drawing, for dialogs that update
/// themselves every frame.
class qvlUIGroupDialog : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    ~qvlUIGroupDialog() override;

    void readAttributes() override { qvlUIGroup::readAttributes(); }
    void arrangeChildren() override { qvlUIGroup::arrangeChildren(); }
    /// The group's drawing, then afterDraw.
    void draw() override;
    virtual void afterDraw() {}

    /// For subclasses: released with the dialog.
    std::shared_ptr<void> mAttachment;
};

/// While set (on the drawing thread, for one frame), every dialog group that
/// draws itself shown appends its id, in drawing order. Null stops it.
void collectDrawnDialogs(std::vector<std::string>* ids);

/// The colour text of the theme for an index: 0 to 14 are the theme's, any
/// other index reads "black".
std::string getThemeColor(int index);

} // namespace orvane
