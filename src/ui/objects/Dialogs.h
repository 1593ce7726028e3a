#pragma once

// Small boxes the panels share: the dialog (a framed box dragged by its title
// bar that places the objects attached to it), the spacer (an invisible box
// a group's row may stretch), the sticker (a box the user drags about), and
// the colour-mark image of a colour.
//
// Ownership: made by make_shared (the objects layer's kinds "dialog",
// "spacer", "sticker") with the master; the dialog owns its title bar. The
// drawing thread's.

#include <memory>
#include <string>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUITitleBar;

class qvlUIObjectDialog : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectDialog() override;

    void release() override;
    void setDisplayed(int opacity) override;
    /// The frame and the title bar; its contents are objects of the group.
    void draw() override;
    /// A dialog posts no click actions.
    bool mouseClicked(const qvlViewPoint&, bool) override { return false; }
    /// False unless the title bar took it: a press on the body goes on below.
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    bool createChild(xmlNodePtr element) override;
    virtual bool createTitleBarChild(xmlNodePtr element);

    std::shared_ptr<qvlUITitleBar> mTitleBar;
};

class qvlUIObjectSpacer : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    void draw() override {}
    /// Always without the scroll bars.
    qvlRect getBounds(bool) override { return qvlUIObjectRect::getBounds(false); }
    bool parseAttributes(xmlNodePtr element) override;
    bool isDynamic() const override { return mDynamic; }

    bool mDynamic = false;
};

class qvlUIObjectSticker : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    /// The item's own: the renders keep their opacity.
    void setDisplayed(int opacity) override { mOpacity = opacity; }
    /// A draggable sticker follows the pointer; releases answer false.
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// "color" is ignored.
    void setProperty(const std::string& name, const std::string& value) override;
};

/// "/assets/toolbar/colorMark<Name>.png" for the mark whose colour the text
/// reads as (a mark name in any case, or its rgb or rgba form); "Alpha" for
/// any other colour.
std::string colorMarkImagePath(const std::string& colour);

} // namespace orvane
