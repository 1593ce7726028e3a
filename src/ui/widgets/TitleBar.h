#pragma once

// Title bars of panels, dialogs and floating windows: a strip in a
// background colour, an optional caption (which can follow the owner's
// magnification), one optional button at the right end (hide, minimise or
// maximise, from the assets) and, when draggable, a handle that drags the
// owner. qvlUITitleBar is the render; qvlUIObjectTitleBar the markup object
// ("titleBar") whose only content is one such render.
//
// Ownership: the render sees its master and owner weakly and owns its strip,
// caption and button; the object owns its render. The drawing thread's.

#include <memory>
#include <string>

#include "markup/AttributeValues.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlLayerWidget;
class qvlUITextField;

class qvlUITitleBar : public qvlUIRender {
public:
    using qvlUIRender::qvlUIRender;
    ~qvlUITitleBar() override;

    /// Releases the strip, the caption and the buttons, then the render.
    void releaseTexture() override;
    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawTitleBar(); }
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    /// Hover on the hide button, and the owner's drag; never consumes.
    bool mouseMoved(const qvlViewPoint& point) override;
    bool mouseClicked(const qvlViewPoint& point, bool down) override;
    virtual void drawTitleBar();

    /// The 16 x 16 box of the button at the bar's right end.
    qvlRect buttonBox() const;
    /// The button shown (hide, else minimise, else maximise); none until drawn.
    const std::shared_ptr<qvlLayerWidget>& button() const;
    const std::shared_ptr<qvlUITextField>& caption() const { return mCaption; }

    int mMargin = 2;
    uiColor mBackground{1, 1, 1, 1};
    std::string mUpdateType = "static";
    bool mHide = false, mMinimize = false, mMaximize = false;
    bool mDraggable = true;
    std::string mMaximizeAction;
    std::shared_ptr<qvlLayerWidget> mHideButton, mMinimizeButton, mMaximizeButton;

private:
    std::shared_ptr<qvlUIObjectRect> mStrip;
    std::shared_ptr<qvlUITextField> mCaption;
};

std::shared_ptr<qvlUITitleBar> makeTitleBar(const std::shared_ptr<qvlLayerMaster>& master,
                                            const std::shared_ptr<qvlUIObject>& owner);

class qvlUIObjectTitleBar : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectTitleBar() override;

    void release() override;
    /// Only the title bar, laid out in the object's bounds.
    void draw() override;
    /// A press on the minimise button is taken and does nothing; else the
    /// title bar decides, unless the object ignores mouse events.
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;
    bool parseAttributes(xmlNodePtr element) override;
    /// "titleBar" makes the title bar; anything else goes to the box.
    bool createChild(xmlNodePtr element) override;

    std::shared_ptr<qvlUITitleBar> mTitleBar;
    bool mIgnoreMouseEvents = false;
};

} // namespace orvane
