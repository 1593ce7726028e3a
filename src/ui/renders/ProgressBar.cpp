/*
 * Draws a progress bar as layers from back to front: panel, dark track, filled part, then the
 * optional percentage and label. parseAttributes reads the settings and lays out the box, whose
 * height limits the bar's thickness. drawBar works everything else out again on each draw, so a
 * changed value or range shows at the next one. One drawing box serves the three rectangles, while
 * each text has its own field, kept between draws and rebuilt when its generated markup changes.
 */
#include "ui/detail/Release.h"
#include "ui/renders/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// "rgba(r%,g%,b%,a%)" with each component x 100 cut to a whole number.
std::string percentColour(const uiColor& c)
{
    // Whole numbers keep any decimal separator out of the markup: 0.255 becomes 25.
    const auto p = [](float v) { return std::to_string(truncToInt(double(v) * 100)); };
    return "rgba(" + p(c.red) + "%," + p(c.green) + "%," + p(c.blue) + "%," + p(c.alpha) + "%)";
}

} // namespace

std::shared_ptr<qvlUIProgressBar> makeUIProgressBar(const std::shared_ptr<qvlLayerMaster>& master,
                                                    const std::shared_ptr<qvlUIObject>& owner)
{
    return std::make_shared<qvlUIProgressBar>(master, owner);
}

qvlUIProgressBar::qvlUIProgressBar(const std::shared_ptr<qvlLayerMaster>& master,
                                   const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIRender(master, owner)
{
}

qvlUIProgressBar::~qvlUIProgressBar() { qvlUIProgressBar::releaseTexture(); }

void qvlUIProgressBar::releaseTexture()
{
    detail::releaseRender(mPercentField);
    detail::releaseRender(mLabelField);
    detail::releaseItem(mSurface);
    qvlUIRender::releaseTexture();
}

void qvlUIProgressBar::parseAttributes(xmlNodePtr element)
{
    // Without a master the call leaves the members as they are.
    if (!element || !getLayerMaster()) return;
    mId = readTextAttribute(element, "id", "");
    mShowPercentage = readBoolAttribute(element, "showPercentage", false);
    mBackground = readColorAttribute(element, "background", {1, 1, 1, 1});
    mBarColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    mTextColor = readColorAttribute(element, "textColor", {1, 1, 1, 1});
    mRange = readIntAttribute(element, "range", 100, 1);
    mFontSize = readScaledIntAttribute(element, "fontSize", 12, 1);
    // A fractional value is accepted but cut: 49.9 counts as 49.
    mValue = truncToInt(readFloatAttribute(element, "value", 0, 1));
    setVisible(readBoolAttribute(element, "visible", true));
    mLabel = readTextAttribute(element, "label", "");
    mLabelAlign = readTextAttribute(element, "labelAlign", "");
    mLabelFontSize = readScaledIntAttribute(element, "labelFontSize", 12, 1);
    mLabelHeight = readScaledIntAttribute(element, "labelHeight", 0, 1);
    mPercentOutside = readBoolAttribute(element, "percentOutside", true);
    mPercentFieldWidth = readIntAttribute(element, "percentFieldWidth", 58, 1);
    mGeometry.readXmlAttributes(element);
    // The layout has to come before the thickness, which uses the laid-out height both as its
    // default and as its limit: in a box 30 high, a barThickness of 40 becomes 30.
    qvlUIRender::updateLayout(getLayoutRect(), false);
    const float height = float(mGeometry.absoluteRect.height());
    mBarThickness = readScaledFloatAttribute(element, "barThickness", height, height);
    if (mBarThickness > height) mBarThickness = height;
    mMargin = 4;
    if (mRange == 0) mRange = 1;
}

std::string qvlUIProgressBar::percentText() const { return mPercentField ? mPercentField->getText() : std::string(); }

void qvlUIProgressBar::drawText(std::shared_ptr<qvlUITextField>& field, std::string& config, const qvlRect& rect,
                                int height, int fontSize, const std::string& align, bool noSpacing,
                                const std::string& text)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // The markup both configures the field and serves as the key that tells whether it is still
    // right. The alignment is free text from the element, so it is escaped before it goes between
    // the quotes.
    const std::string markup = "<textField x='4' y='0' height='" + std::to_string(height) + "' fontSize='" +
                               std::to_string(fontSize) + "' align='" + escapeAttribute(align) + "' color='" +
                               percentColour(mTextColor) + "'/>";
    if (!field || markup != config) {
        if (field) field->releaseTexture();
        field = std::make_shared<qvlUITextField>(master, getOwner());
        const myXmlDoc document(markup);
        field->parseAttributes(document.document ? xmlDocGetRootElement(document.document) : nullptr);
        // Spacing is not in the key. That works because each of the two fields is drawn with the
        // same noSpacing value every time.
        if (noSpacing) field->mSpacing = 0;
        config = markup;
    }
    // Opacity, text and place are applied on every draw, so a changing percentage does not rebuild
    // the field.
    field->setOpacity(mOpacity);
    field->setText(text);
    field->updateLayout(rect, false);
    field->draw();
}

void qvlUIProgressBar::drawBar()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!isVisible() || !master) return;
    if (!mSurface) mSurface = makeUIObjectRect(master);
    mSurface->setLayer(master->getUIObjectsLayer());
    mSurface->setDisplayed(mOpacity);
    const float o = float(mOpacity) / 255.0f;
    constexpr int kFillAndBorder = kDrawFill | kDrawBorder | kDrawShadow;
    const auto box = [&](const qvlRect& rect, uiColor fill, uiColor border) {
        mSurface->drawRoundedRect(rect, fill, border, 0, 0, 0, kFillAndBorder);
    };

    const qvlRect& r = mGeometry.absoluteRect;
    uiColor panel = mBackground, frame = mFrameColor;
    panel.alpha *= o;
    frame.alpha *= o;
    box(r, panel, frame);

    // The label's strip is taken off the top even when the label is empty.
    const double top = r.top + mLabelHeight;
    const double height = r.bottom - top;
    // An inside percentage takes its width from the bar, an outside one lies beyond the box. For a
    // box from 0 to 200 and a field width of 58, the text spans 142 to 200 or 200 to 258.
    const int reserved = mShowPercentage && !mPercentOutside ? mPercentFieldWidth : 0;
    const double right = r.right - reserved;

    // The bar is centred below the label: between 20 and 60, a thickness of 10 gives 35 to 45.
    mBarRect.top = top + (height - mBarThickness) / 2;
    mBarRect.bottom = mBarRect.top + mBarThickness;
    mBarRect.left = r.left + mMargin;
    mBarRect.right = right - mMargin;
    box(mBarRect, {mBarColor.red * 0.25f, mBarColor.green * 0.25f, mBarColor.blue * 0.25f, o}, {0, 0, 0, o});

    // The range is checked again because its owner can set it after parsing. Clamping shows 150 of
    // 100 as full and a negative value as empty.
    const double f = std::clamp(double(mValue) / double(mRange != 0 ? mRange : 1), 0.0, 1.0);
    // The width read here is still the full track's: from 4 to 196 at a quarter, the right edge
    // becomes 4 + 48 = 52.
    mBarRect.right = mBarRect.left + mBarRect.width() * f;
    uiColor fill = mBarColor;
    fill.alpha *= o;
    box(mBarRect, fill, {0, 0, 0, o});

    if (mShowPercentage) {
        const int size = truncToInt(std::min(double(mFontSize), height));
        // The share is cut, so 2 of 3 reads "66%", and 100% appears only when the bar is full.
        drawText(mPercentField, mPercentConfig, {top, right, r.bottom, right + mPercentFieldWidth}, size, size,
                 "center", true, std::to_string(truncToInt(f * 100)) + "%");
    }
    if (!mLabel.empty())
        drawText(mLabelField, mLabelConfig, {r.top, r.left, r.top + mLabelHeight, r.right}, mLabelFontSize,
                 mLabelFontSize, mLabelAlign, false, mLabel);
}

} // namespace orvane
