#pragma once

// The box every control is made of ("HBox" or "VBox" in markup). It owns
// renders (text fields, images, rects, separation lines, a background such
// as a progress bar, two scroll bars) and child objects, each placing itself
// inside the box's content rectangle by its own geometry; it draws its frame,
// shadow and contents, and turns presses, releases and holds into the action
// strings of its markup, posted to the master's deferred-action queue.
//
// Ownership: made by make_shared (see makeUIObjectRect) with its master and
// owner, held weakly like every UI object; renders and children are owned
// and released with the box. The hold timer holds the box only weakly.
//
// Threads: the thread that draws the view and delivers its mouse events;
// the hold timer fires on that thread's message pump.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Mutex.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObject.h"

namespace orvane {

class qvlTimerTrigger;
class qvlUIImage;
class qvlUIScrollBarInRect;
class qvlUITextField;
class qvlUIRectRender;
class qvlUISeparationLine;
class qvlLayerWidget;

class qvlUIObjectRect : public qvlUIObject {
public:
    qvlUIObjectRect(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIObjectRect() override;

    // -- layer item and UI object operations
    /// Cancels the hold timer, releases every render and child, then the object.
    void release() override;
    /// The opacity, passed on to the text fields, images, separators, the
    /// background and the scroll bars (not to rects and children).
    void setDisplayed(int opacity) override;
    void draw() override;
    void setScrollX(float pixels) override;
    void setScrollY(float pixels) override;
    float getScrollX() const override { return float(mScrollX); }
    float getScrollY() const override { return float(mScrollY); }
    void setOffsetX(float pixels) override;
    void setOffsetY(float pixels) override;
    /// The fixed rectangle while it has a width (no scroll then), else the
    /// computed one moved by the scroll and offsets; without `whole` less
    /// the visible scroll bars.
    qvlRect getBounds(bool whole = false) override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool containsEvent(const qvlViewPoint& event) override;
    void updateHoverEffects(const qvlViewPoint& event) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// Background, scroll bars, text fields, images, separators, rects, in
    /// this order: the first render with the id.
    std::shared_ptr<qvlUIRender> findRenderById(const std::string& id) override;
    void setEnabled(bool enabled) override;

    // -- building from markup (UIObjectRectBuild.cpp)
    /// Parses the markup (libxml2's recovering parser) and builds the box
    /// from it: its "HBox"/"VBox" attributes, its renders (reused in order
    /// when it is built again) and nested objects. Always true: markup that
    /// does not parse leaves a box without renders and a line on the debug
    /// output.
    bool loadFromMarkup(const std::string& text) override;
    /// Builds the parsed document while a build is due.
    virtual void buildFromDocument();
    /// Reads the element's children: box elements into the box, others
    /// through createChild.
    void buildChildren(xmlNodePtr element) override;
    /// Offers the element to the creators in their order; false when none took it.
    virtual bool createChild(xmlNodePtr element);
    virtual bool createProgressBarChild(xmlNodePtr element);
    virtual bool createScrollBarChild(xmlNodePtr element);
    virtual bool createTextFieldChild(xmlNodePtr element);
    virtual bool createImageChild(xmlNodePtr element);
    virtual bool createRectChild(xmlNodePtr element);
    virtual bool createObjectChild(xmlNodePtr element);
    virtual bool createAnimatedImageChild(xmlNodePtr element);
    virtual bool createSeparationChild(xmlNodePtr element);
    /// The image's onClick, onRightClick, onHold (with its delay) and
    /// onRelease become the box's, each when not empty.
    void adoptImageActions(const qvlUIImage& image);

    // -- the box's own operations
    virtual bool isBoxObject() const { return true; }
    /// The frame (parts: kDrawFill, kDrawBorder, kDrawShadow) in the state's colours.
    virtual void drawRoundedFrame(const qvlRect& rect, int parts);
    /// Click, over or plain fill and the border; both disabled when the box is.
    virtual void getStateColors(uiColor& fill, uiColor& border);
    virtual void setColors(const uiColor& fill, const uiColor& border);
    virtual void updateScrollBars();
    /// The bounds with the scroll bars; x and y name the centre with
    /// "positionCentered".
    virtual qvlRect getContentRect();
    /// Lays every visible image out and loads its picture.
    virtual void layoutRenders();
    virtual void drawContents();
    virtual void drawBackground(const qvlRect& rect);
    virtual void drawImages();
    virtual void drawTextFields();
    virtual void drawSeparators();
    virtual void drawRects();
    virtual void drawChildObjects();
    /// Reads the "HBox" or "VBox" element's attributes; false (nothing read)
    /// for any other element.
    virtual bool parseAttributes(xmlNodePtr element);
    virtual void onChildrenBuilt() {}
    /// The picture of an asset in a new layer widget held in `holder`; true
    /// when the holder has one already.
    virtual bool addAssetChild(const std::string& name, std::shared_ptr<qvlLayerWidget>& holder);
    virtual bool updateAssetChild(const std::string& name, std::shared_ptr<qvlLayerWidget>& holder);
    /// Attaches the render to the box and lets it read the element.
    virtual void addRender(const std::shared_ptr<qvlUIRender>& render, xmlNodePtr element);
    virtual bool adoptsRenderActions() const { return true; }
    virtual void setHoldTriggerDelay(float seconds) { mHoldTriggerDelay = seconds; }
    /// Whether the font cache has (or now makes) the plain font of that size.
    virtual bool hasFont(const std::string& name, int size);
    /// onRightClick (right), onClick (press) or onRelease, expanded and
    /// posted behind "~setNeedsDisplay~"; false when nothing was posted.
    virtual bool postClickAction(bool right, bool press);
    virtual bool consumesClick() const { return !mIsStripBox; }
    /// The first "HBox"/"VBox" (or "textField") element under the markup
    /// root, repaired when it was cut off; null without a document.
    virtual xmlNodePtr findRootBox();
    virtual xmlNodePtr findRootTextField();
    /// Scissor box `rect` shrunk by spacing, or the test switched off.
    virtual void setScissor(bool on, const qvlRect& rect);
    /// onHold as it stands; false when it is empty.
    virtual bool postHoldAction(float x, float y);
    virtual std::shared_ptr<qvlUIObject> getChildObjectById(const std::string& id);
    virtual void setChildProperty(const std::string& id, const std::string& name, const std::string& value);
    virtual std::string getChildProperty(const std::string& id, const std::string& name);
    /// Disables or enables the text fields and images, not the box.
    virtual void setContentDisabled(bool disabled);
    virtual std::shared_ptr<qvlUIScrollBarInRect> getFirstScrollBar() { return mHorizontalScrollBar; }
    virtual std::shared_ptr<qvlUIScrollBarInRect> getSecondScrollBar() { return mVerticalScrollBar; }

    /// Gives the hold timer the delay of "holdTriggerDelay" when the box has
    /// an onHold; a box without one keeps the timer's own second. Building
    /// from markup calls it after the children.
    void configureHoldTimer();
    /// The text field with the id, or at the index; empty when none.
    std::shared_ptr<qvlUITextField> getObjectById(const std::string& id) const;
    std::shared_ptr<qvlUITextField> getObjectAt(int index) const;
    std::shared_ptr<qvlUIImage> getRenderById(const std::string& id) const;
    /// Separators only, visible or not.
    std::shared_ptr<qvlUISeparationLine> findSeparatorById(const std::string& id) const;
    /// The group's rectangle as scissor box; nothing without a group.
    void setClipping(bool on);
    /// Lighter for dark colours (all of red, green, blue below 0.2: times 1.5,
    /// capped at 1), darker for others (times 0.7); alpha kept.
    static uiColor disabledColor(const uiColor& colour);
    /// An existing file of that name, else the master's "/assets/" + name.
    bool resolveAssetPath(const std::string& name, std::string& path);
    /// In this order: the fill (kDrawFill) in `fill`, the shadow (kDrawShadow,
    /// only for a non-zero size) in grey 0.1 at `shadowAlpha`, and the border
    /// (kDrawBorder) in `border` at mBorderWidth. Rectangles in window pixels
    /// of the view.
    void drawRoundedRect(const qvlRect& box, const uiColor& fill, const uiColor& border, float shadowAlpha,
                         float radius, float shadowSize, int flags);

    /// The line width of borders, 1 unless the owner sets its own.
    int mBorderWidth = 1;
    std::string mMarkupText;
    std::shared_ptr<qvlUIRender> mBackground;
    std::shared_ptr<qvlUIScrollBarInRect> mHorizontalScrollBar;
    std::shared_ptr<qvlUIScrollBarInRect> mVerticalScrollBar;
    std::vector<std::shared_ptr<qvlUITextField>> mTextFields;
    std::vector<std::shared_ptr<qvlUIImage>> mImages;
    std::vector<std::shared_ptr<qvlUIRectRender>> mRects;
    std::vector<std::shared_ptr<qvlUIObject>> mChildObjects;
    std::vector<std::shared_ptr<qvlUISeparationLine>> mSeparators;
    bool mIsHBox = true;
    uiColor mOverHighlight{};
    uiColor mClickHighlight{};
    std::string mShadow;
    float mShadowAlpha = 0;
    float mShadowSize = 0;
    int mSpacing = 0;
    bool mFadeEffect = false;
    std::string mOnClick;
    std::string mOnRightClick;
    bool mDisableAfterClick = false;
    bool mIgnoreMouseEvent = false;
    int mScrollX = 0, mScrollY = 0;
    int mOffsetX = 0, mOffsetY = 0;
    int mReuseImages = 0, mReuseTextFields = 0, mReuseSeparators = 0, mReuseRects = 0;
    bool mIsStripBox = false;
    myMutex mLock; ///< for holders of the box; the box itself never takes it
    std::shared_ptr<qvlTimerTrigger> mHoldTimer;
    float mHoldTriggerDelay = 0.4f;
    float mPressX = 0, mPressY = 0;
    bool mNoFrame = false;

private:
    // A repaired copy findRootBox or findRootTextField handed out: it belongs
    // to no document, so the box frees it (next call, release).
    void keepRepaired(xmlNodePtr node, xmlNodePtr original);
    xmlNodePtr findRootChild(bool (*wanted)(xmlNodePtr));
    xmlNodePtr mRepairedNode = nullptr;
};

/// A box for the master without an owner: the drawing surface of renders
/// that draw rounded rectangles (swatches, lines, text backgrounds).
std::shared_ptr<qvlUIObjectRect> makeUIObjectRect(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
