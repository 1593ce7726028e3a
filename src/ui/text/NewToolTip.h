#pragma once

// The full text of a label that does not fit its place, in a small
// light-yellow box beside it. A list gives it the text of a row it cut and
// the row's rectangle; the tip decides by itself whether it is needed: a text
// that fits is emptied and never shows; otherwise the tip shows after the
// pointer has rested on the row for a moment, or at once beside an anchor.
//
// Ownership: made by make_shared for a master and added to its owner as a
// render. The thread that draws the owner's view.

#include <memory>
#include <string>

#include "ui/text/TextField.h"

namespace orvane {

class qvlNewToolTip : public qvlUITextField {
public:
    /// Hovering shows the tip between these two times after the pointer came.
    static constexpr int kHoverDelayMs = 200;
    static constexpr int kHoverWindowMs = 1000;

    qvlNewToolTip(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlNewToolTip() override;

    /// The texture only: a tip has no editor or background box of its own.
    void releaseTexture() override;
    /// Empties a text that fits `rect` (once per text), then lays out in
    /// `rect` with 10 pixels more below.
    bool updateLayout(const qvlRect& rect, bool force) override;
    /// The tip's fill, then its text.
    void renderContent() override;
    /// Shows the tip once the pointer has rested on the laid-out rectangle.
    void updateTooltipHover(const qvlViewPoint& point) override;
    /// The tip's own style, the text, hidden until placed or hovered.
    void setText(const std::string& text) override;
    /// Shows the tip beside the anchor (below it or above), or drops a text
    /// that fits it; the laid-out result, false without a font.
    virtual bool showNear(const qvlRect& anchor, bool below);

    /// The width check: the text's advance plus its byte count against the
    /// rectangle's width less 24 pixels (times the UI scale), both in device
    /// pixels. False without a font.
    bool measureFit(const qvlRect& rect, bool& fits, float& textWidth);

    bool mFitPending = false;
    qvlRect mLayoutRect;
    qvlRect mAnchorRect;
    qvlRect mTipRect;
};

} // namespace orvane
