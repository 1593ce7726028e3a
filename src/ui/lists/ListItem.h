#pragma once

// One row of a list view or of a combo box's drop-down list: a box with up
// to five renders of its own (an image, usually the colour-mark image, an
// icon, a colour swatch, a label and an info text), the data a panel hangs
// on it (a free data text, a colour tag, its position), its selection and
// hover state and the flags of the list's two-level tree of branch rows.
// The separation is a row that draws only its background and a thin rule.
//
// Ownership: made by make_shared (the tag factory, the list's readers) with
// the master; the renders are the row's; the list is held weakly, so a row
// never keeps its list alive. The drawing thread's.

#include <memory>
#include <string>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUIColorSwatch;
class qvlUIImage;
class qvlUITextField;
class qvlUIObjectListView;

class qvlUIObjectListItem : public qvlUIObjectRect {
public:
    /// Rows whose data is this never show hover or selection colours and are
    /// never selected.
    static constexpr const char* kInertData = "[]";

    qvlUIObjectListItem(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIObjectListItem() override;

    // -- box operations
    /// Releases the five renders and drops the list, then the box's release.
    void release() override;
    void setScrollX(float pixels) override;
    void setScrollY(float pixels) override;
    /// Inside a live list: the list's scroll offsets, negated.
    float getScrollX() const override;
    float getScrollY() const override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    /// Hands the row to its list's hold handler.
    bool holdDragged(const qvlViewPoint& point) override;
    /// Selects the row (without posting) on a right press inside it.
    bool mouseRightButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// Hidden while its branch is closed.
    bool isVisible() const override;
    /// Selected: (0, 0, 0.5); the inert data "[]" keeps the plain fill.
    void getStateColors(uiColor& fill, uiColor& border) override;
    /// Only the row's own five renders, in their order.
    void drawContents() override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    bool createImageChild(xmlNodePtr element) override;
    /// The first field is the label, the second the info text, any further
    /// one changes the label.
    bool createTextFieldChild(xmlNodePtr element) override;
    bool consumesClick() const override { return false; }
    /// A redraw, then holdDragged at the press x and the row's middle.
    bool postHoldAction(float x, float y) override;

    // -- the row's own operations
    virtual bool createIconChild(xmlNodePtr element);
    virtual bool createColorSwatchChild(xmlNodePtr element);
    /// Also tells the colour swatch.
    virtual void setSelected(bool selected);
    virtual void setData(const std::string& data)
    {
        checkUIThread();
        mData = data;
    }
    virtual std::string getData() const { return mData; }
    virtual bool isSeparation() const { return false; }
    virtual bool isAutoSeparation() const { return false; }
    virtual std::string getColorTag() const { return mColorTag; }
    /// No tag, or no label text.
    virtual bool isUntaggedOrBlank() const;
    virtual void setColorTag(const std::string& tag)
    {
        checkUIThread();
        mColorTag = tag;
    }
    virtual void setIndex(int index)
    {
        checkUIThread();
        mIndex = index;
    }
    /// An absolutely placed icon drawn without a texture of its own.
    virtual void setIcon(const std::string& source, int width, int height, const std::string& x,
                         const std::string& y);
    virtual bool hasIcon() const { return bool(mIcon); }
    /// Gives the row the colour mark of `colour` (a mark name in any case or
    /// an rgb() text): the mark's name as its tag and the mark's image, under
    /// `resourcesFolder`, as its image. A colour no mark has gives "Alpha".
    virtual void colorMarkImagePath(const std::string& resourcesFolder, const std::string& colour);

    /// The label's text; "" without a label.
    std::string getText() const;
    std::shared_ptr<qvlUIObjectListView> getList() const { return mList.lock(); }
    void setList(const std::shared_ptr<qvlUIObjectListView>& list)
    {
        checkUIThread();
        mList = list;
    }

    std::shared_ptr<qvlUIImage> mImage;
    std::shared_ptr<qvlUIImage> mIcon;
    std::shared_ptr<qvlUIColorSwatch> mColorSwatch;
    std::shared_ptr<qvlUITextField> mTextField;
    std::shared_ptr<qvlUITextField> mInfoField;
    bool mShowInfo = false;
    std::string mData;
    int mItemsHeight = 24;
    bool mSelected = false;
    int mIndex = 0;
    std::string mColorTag;
    bool mHovered = false;
    bool mBranch = false;
    bool mHiddenByBranch = false;
    bool mBranchCollapsed = false;
    bool mHasParentBranch = false;
    std::string mParentBranch;

    /// The markup values of a row whose box and renders are built when it
    /// is first drawn (qvlUIObjectListView::setRows); none once built.
    struct DeferredStyle {
        std::string width, color, textColor;
        int height = 20;
        int fontSize = 12;
    };
    struct Deferred {
        std::string label, tag;
        std::shared_ptr<const DeferredStyle> style;
    };
    std::unique_ptr<Deferred> mDeferred;

protected:
    /// Arms the hold timer for this row at the stored press point.
    void startHoldTimer();
    /// The row's list has a hold handler.
    bool listHasHoldHandler() const;
    void storePress(const qvlViewPoint& event);
    /// Selects the row in its list (no posting) unless it is selected already.
    void selectInList();

    std::weak_ptr<qvlUIObjectListView> mList;
};

class qvlUIObjectListItemSeparation : public qvlUIObjectListItem {
public:
    using qvlUIObjectListItem::qvlUIObjectListItem;

    bool mouseClicked(const qvlViewPoint&, bool) override { return false; }
    /// Whether the event lies in the row; no hover, nothing else.
    bool mouseMoved(const qvlViewPoint& event) override;
    /// The background and a rule across the middle.
    void drawContents() override;
    bool createChild(xmlNodePtr element) override { return qvlUIObjectRect::createChild(element); }
    bool isSeparation() const override { return true; }
    bool isAutoSeparation() const override { return mAutoSeparation; }
    std::string getColorTag() const override { return {}; }

    /// Made by the list between colour groups.
    bool mAutoSeparation = false;
};

} // namespace orvane
