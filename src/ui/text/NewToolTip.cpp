/*
 * Styles a text as a small bold box and decides, once per text, whether it is needed. setText
 * marks the fit check as pending; the next updateLayout or showNear that finds a non-empty text
 * runs measureFit and clears the mark. A text that fits is replaced by an empty one, which
 * updateTooltipHover ignores, so hovering cannot bring it up. One that does not fit appears at
 * once through showNear, or after a rest on the rectangle that updateLayout stored.
 */
#include "ui/text/NewToolTip.h"

#include <algorithm>

#include "markup/MarkupWriter.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/Fonts.h"

namespace orvane {

namespace {

// Room the tip leaves beside the text, in logical pixels.
constexpr int kFitMargin = 24;
constexpr int kTipHeight = 35;

} // namespace

qvlNewToolTip::qvlNewToolTip(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
    : qvlUITextField(master, owner)
{
}

qvlNewToolTip::~qvlNewToolTip() { qvlUIRender::releaseTexture(); }

void qvlNewToolTip::releaseTexture() { qvlUIRender::releaseTexture(); }

void qvlNewToolTip::setText(const std::string& text)
{
    checkUIThread();
    // The tip's look, whatever markup said.
    mId.clear();
    mColor = {0, 0, 0, 1};
    mOpacity = 254;
    mSpacing = 20;
    mCornerSize = 0;
    mMultiline = true;
    // Adding 0.49 before the cut rounds to the nearest size, halves going down: scale 1.25 gives
    // 12.99, so 12.
    mFontSize = int(ui::uiScale() * 10.0f + 0.49f);
    mWeight = "bold";
    mAlign = "center";
    mCenterVertically = true;
    mOpaque = false;
    mBackgroundColor = {1, 1, 0.6f, 1};
    mBackgroundMargin = 0;
    mBorderColor = {0.3f, 0.3f, 0.3f, 254.0f / 255.0f};
    mBorderSize = 1;
    mShadowSize = 2;
    mNative = true;
    mFitPending = true;
    qvlUITextField::setText(text);
    setVisible(false);
}

// At scale 1, a 20-byte text advancing 150 pixels measures 170; a rectangle 200 wide leaves 176,
// so it fits. A measure of exactly 176 would not.
bool qvlNewToolTip::measureFit(const qvlRect& rect, bool& fits, float& textWidth)
{
    fits = false;
    textWidth = 0;
    const qvlFont* font = getCachedFont(mFontSize, mWeight == "bold", false);
    if (!font) return false;
    const std::string text = getText();
    // Bytes plus pixels, the measure tips have always been sized by.
    textWidth = measureTextWidthUtf8(font, text.c_str(), false) + float(text.size());
    // The rectangle and the font are device pixels at every UI scale, and so
    // is the margin here: dividing the width by the scale showed tips for
    // texts that fit.
    fits = float(rect.right - rect.left) - float(ui::uiScaleInt(kFitMargin)) > textWidth;
    return true;
}

bool qvlNewToolTip::updateLayout(const qvlRect& rect, bool force)
{
    if (mFitPending && !getText().empty()) {
        bool fits = false;
        float width = 0;
        // The base setText is named outright: this class's override would hide the tip and set
        // mFitPending again. Without a font measureFit returns false, and the text is emptied too.
        if (!measureFit(rect, fits, width) || fits) qvlUITextField::setText("");
        mFitPending = false;
    }
    mLayoutRect = rect;
    qvlRect grown = rect;
    grown.bottom += 10;
    return qvlUITextField::updateLayout(grown, force);
}

bool qvlNewToolTip::showNear(const qvlRect& anchor, bool below)
{
    checkUIThread();
    mAnchorRect = anchor;
    qvlRect rect = anchor;
    if (mFitPending && !getText().empty()) {
        bool fits = false;
        float width = 0;
        if (!measureFit(anchor, fits, width)) {
            qvlUITextField::setText("");
            mFitPending = false;
            return false;
        }
        if (fits) {
            qvlUITextField::setText("");
            setVisible(false);
        } else {
            setVisible(true);
            // The measured width sets the overhang, capped at 100: a width of 40 gives 70, so the
            // box reaches 46 past the anchor's left and 23 past its right.
            const int o = std::min(truncToInt(double(width) + 30.0), 100);
            rect.top = below ? anchor.bottom : anchor.top - kTipHeight;
            rect.bottom = rect.top + kTipHeight;
            rect.left = anchor.left - double((2 * o) / 3);
            rect.right = anchor.right + double(o / 3);
            mTipRect = rect;
        }
        mFitPending = false;
    }
    return qvlUITextField::updateLayout(rect, false);
}

void qvlNewToolTip::updateTooltipHover(const qvlViewPoint& point)
{
    if (getText().empty()) return;
    qvlViewPoint view = point;
    view.toViewCoordinates();
    const qvlRect& r = mLayoutRect;
    const bool inside = r.left <= view.x && view.x < r.right && r.top <= view.y && view.y < r.bottom;
    const std::uint32_t now = toolkitMilliseconds();
    if (!inside)
        mHoverStart = 0;
    else if (mHoverStart == 0)
        mHoverStart = now; // a clock reading of 0 stays "not hovering" for one more move
    if (mHoverStart == 0) return;
    // Signed, because a showing moves mHoverStart ahead of the clock: pointer in at 5000, shown at
    // 5201, start moved to 6201, so the next showing needs a move after 6401. Leaving the
    // rectangle starts the count afresh.
    const std::int32_t rested = std::int32_t(now - mHoverStart);
    if (rested > kHoverDelayMs && rested < kHoverWindowMs) {
        setVisible(true);
        mHoverStart = now + std::uint32_t(kHoverWindowMs); // not again within the next second
    }
}

void qvlNewToolTip::renderContent()
{
    // The render holds its master weakly; this pointer keeps it alive through both drawing steps.
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    makeUIObjectRect(master)->fillRoundedRect(getExtraRect(), mBackgroundColor, 0);
    qvlUITextField::renderContent();
}

} // namespace orvane
