#pragma once

// Three small renders that draw a rounded, shadowed rectangle through a box
// of their own: a colour swatch that a click selects (posting its colour), a
// plain rectangle ("rect"), and a separation line ("listItemSeparation")
// that can be grabbed and dragged, posting the pointer position; panels use
// it as a resize handle.
//
// Ownership: made by make_shared with the master and the owner, held weakly;
// each owns its drawing box, made when it reads its markup. The drawing
// thread's.

#include <memory>
#include <optional>
#include <string>

#include "markup/AttributeValues.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlUIObjectRect;

/// What the three share: the drawing box and two colours.
class qvlUIBoxRender : public qvlUIRender {
public:
    using qvlUIRender::qvlUIRender;
    ~qvlUIBoxRender() override;

    /// Releases and drops the box, then the render's texture and links.
    void releaseTexture() override;

    std::shared_ptr<qvlUIObjectRect> mBox;
    uiColor mColor{};
    uiColor mBorderColor{};

protected:
    /// Makes the box when missing: the master's, with the render's opacity
    /// and the master's UI-objects layer.
    void makeBox();
    /// The id and both colours; the border defaults to the colour just read
    /// when no default is given.
    void readCommonAttributes(xmlNodePtr element, const std::optional<uiColor>& defaultBorder);
    /// Lays the geometry out in the layout rectangle.
    void layOut();
    /// The box's drawRoundedRect over `rect` with the colours' alphas times
    /// the opacity (and `factor`); nothing before the box exists.
    void drawThroughBox(const qvlRect& rect, uiColor fill, uiColor border, float radius, float shadowSize, int flags,
                        float factor = 1.0f);
};

/// A coloured patch; a press selects it (only its owner deselects it) and
/// posts onSelect with the colour as "R%,G%,B%".
class qvlUIColorSwatch : public qvlUIBoxRender {
public:
    using qvlUIBoxRender::qvlUIBoxRender;

    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawSwatch(); }
    qvlRect getExtraRect() override { return mGeometry.absoluteRect; }
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    bool mouseClicked(const qvlViewPoint& point, bool down) override;
    /// Red, green and blue times 100, cut to integers: "100%,50%,0%".
    std::string getInfoText() const override;

    virtual void drawSwatch();
    virtual void setSelected(bool selected) { mSelected = selected; }
    virtual bool isSelected() const { return mSelected; }

    float mCornerSize = 0;
    float mShadowSize = 0;
    bool mSelected = false;
    std::string mOnSelect;
};

/// A filled rectangle, bordered only with "hasBorder".
class qvlUIRectRender : public qvlUIBoxRender {
public:
    using qvlUIBoxRender::qvlUIBoxRender;

    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override;

    bool mHasBorder = false;
    float mShadowSize = 0;
};

/// A thin line; a grabbable one is taken by a press within 10 pixels of it,
/// shows a marker while the pointer is over it, and while dragged posts
/// onMoved with "(mousex)" or "(mousey)" replaced by the pointer's position
/// (horizontal lines only).
class qvlUISeparationLine : public qvlUIBoxRender {
public:
    using qvlUIBoxRender::qvlUIBoxRender;

    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override;
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;
    bool mouseClicked(const qvlViewPoint& point, bool down) override;
    /// The rectangle grown by 10 pixels on every side; false for an empty one.
    bool containsPoint(const qvlViewPoint& point) override;

    /// Wider than high (in its relative rectangle).
    bool isHorizontal() const;

    bool mHasBorder = false;
    bool mGrabbable = false;
    float mShadowSize = 0;
    std::string mOnMoved;
    bool mDragging = false;
    bool mHovering = false;
    float mMarkerX = 0, mMarkerY = 0;
    /// Not used by the line: the panel that handles its action keeps the
    /// handle this far below its group's top and above its bottom.
    int mLimitOffsetLow = 0, mLimitOffsetHigh = 0;

private:
    void placeMarker(const qvlViewPoint& point);
};

} // namespace orvane
