#pragma once

// The base of every user-interface object built from markup: its markup
// document, geometry, identity, place in the ownership tree (the group that
// holds it, the object that made it), a visual state machine (normal,
// released, pressed, over), the visible and enabled flags, properties by
// name, and the rule that a draggable group is dragged as a whole.
//
// Ownership: made by make_shared with its master and owner; the owner, the
// group and the master are held weakly and locked for every use, attached
// objects strongly. Threads: its view's UI thread's (LayerMaster.h).

#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "ui/layers/LayerItem.h"
#include "ui/objects/Geometry.h"

namespace orvane {

class qvlUIGroup;
class qvlUIRender;

class qvlUIObject : public qvlLayerItem {
public:
    enum VisualState { kNormal = 0, kReleased = 1, kPressed = 2, kOver = 3 };

    qvlUIObject(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    /// An object attached to nothing (the UI-objects layer's own).
    qvlUIObject();
    ~qvlUIObject() override;

    // -- overrides of the layer item
    /// Drops the markup, releases the attached objects and the links.
    void release() override;
    void setPosition(const qvlViewPoint& point, bool redraw) override;
    void beginImageDrag(int x, int y) override;
    void dragTo(int x, int y) override;
    void cancelDrag() override;
    bool isImageAnchored() const override;
    void enterOverState() override;
    void restoreState() override;
    void press() override;
    void unpress() override;
    /// The pointer was inside at the last move, and the master's last mouse
    /// point still lies inside.
    bool isMouseOver() override;
    bool isDown() override { return mVisualState == kPressed; }
    void clearHover() override { setMouseOver(false); }

    // -- the object's own operations
    virtual void clearMarkup();
    /// Stores the parent rectangle and recomputes; unchanged and not forced: nothing.
    virtual void setParentRect(const qvlRect& rect, bool force);
    virtual void buildChildren(xmlNodePtr) {}
    virtual void markDirty()
    {
        checkUIThread();
        mNeedsBuild = true;
    }
    virtual void renderLoaded(qvlUIRender*) {}
    virtual void setText(const std::string&) {}
    virtual void setScrollX(float) {}
    virtual void setScrollY(float) {}
    virtual float getScrollX() const { return 0; }
    virtual float getScrollY() const { return 0; }
    virtual void setOffsetX(float) {}
    virtual void setOffsetY(float) {}
    /// The fixed rectangle while it has a width, else the computed one.
    virtual qvlRect getBounds(bool whole = false);
    /// A fixed rectangle of zero width means none.
    virtual void setFixedRect(double top, double left, double bottom, double right);
    virtual void setInfoText(const std::string& text)
    {
        checkUIThread();
        mInfoText = text;
    }
    virtual std::string getInfoText() const { return mInfoText; }
    virtual std::string getValueText() const { return {}; }
    virtual bool mouseClicked(const qvlViewPoint&, bool /*down*/) { return false; }
    virtual void dismissList(const qvlViewPoint&) {}
    virtual bool holdDragged(const qvlViewPoint&) { return false; }
    virtual bool containsEvent(const qvlViewPoint&) { return false; }
    virtual void updateHoverEffects(const qvlViewPoint&) {}
    virtual void setMouseOver(bool over)
    {
        checkUIThread();
        mMouseOver = over;
    }
    virtual bool isPressed() const { return mPressed; }
    /// Keeps a dragged object inside the view; true when it moved.
    virtual bool fitToViewport();
    virtual bool mouseLeftButton(bool /*down*/, const qvlViewPoint&) { return false; }
    virtual bool mouseRightButton(bool /*down*/, const qvlViewPoint&) { return false; }
    virtual bool mouseMoved(const qvlViewPoint&) { return false; }
    virtual void setVisible(bool visible);
    /// "visible" and "enabled": "true" or "1" is true, anything else false.
    virtual void setProperty(const std::string& name, const std::string& value);
    /// "visible" and "enabled" as "true" or "false"; "" for other names.
    virtual std::string getProperty(const std::string& name);
    virtual std::shared_ptr<qvlUIRender> findRenderById(const std::string&) { return nullptr; }
    virtual bool isVisible() const { return mObjectVisible; }
    virtual void setEnabled(bool enabled)
    {
        checkUIThread();
        mEnabled = enabled;
    }
    virtual bool isEnabled() const { return mEnabled; }
    /// The group while it lives, else the owner's; empty with neither.
    virtual std::shared_ptr<qvlUIGroup> getParentObject();
    /// A spacer that takes the room left in a group's row.
    virtual bool isDynamic() const { return false; }
    /// Closes an open list (combo boxes and drop-downs have one).
    virtual void closeList() {}
    /// The first title render shows `title` as fixed text instead of what it
    /// tracks; false when the object has no title render.
    virtual bool showFixedTitle(const std::string&) { return false; }

    std::shared_ptr<qvlUIGroup> getGroup() const { return mGroup.lock(); }
    void setGroup(const std::shared_ptr<qvlUIGroup>& group)
    {
        checkUIThread();
        mGroup = group;
    }
    std::shared_ptr<qvlUIObject> getOwner() const { return mOwner.lock(); }
    void setOwner(const std::shared_ptr<qvlUIObject>& owner)
    {
        checkUIThread();
        mOwner = owner;
    }

    std::shared_ptr<myXmlDoc> mMarkupDocument;
    qvlUIGeometry mGeometry;
    uiColor mColor{};
    uiColor mBorderColor{};
    std::vector<std::shared_ptr<qvlUIObject>> mAttachedObjects;
    bool mNeedsBuild = true;
    bool mHasTitleBar = false;
    bool mDraggable = false;
    std::string mId;
    int mVisualState = kNormal;
    int mSavedState = kNormal;
    bool mPressed = false;
    bool mMouseOver = false;
    bool mKeepInsideImage = false;
    float mCornerSize = 0;
    bool mPositionCentered = false;
    std::string mOnHold;
    std::string mOnRelease;
    /// The element name the markup reader made the object from.
    std::string mKind;
    bool mInArrangement = true; ///< a group's row places the object
    /// In a group's absolute row the object moves the cursor on.
    bool mNeedsAutomaticHorizontalAlignment = false;
    bool mMaskOverPrevious = false;
    float mPreviewRotation = 0;
    /// The zoom in percent that a title bar's "magnification" caption shows.
    float mMagnification = 100;
    bool mObjectVisible = true;
    bool mClipped = false;
    bool mEnabled = true;
    std::string mInfoText;

protected:
    /// The group, when it lives and is draggable.
    std::shared_ptr<qvlUIGroup> draggableGroup() const;

    std::weak_ptr<qvlUIGroup> mGroup;
    std::weak_ptr<qvlUIObject> mOwner;
};

} // namespace orvane
