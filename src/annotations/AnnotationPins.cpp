/*
 * Draws pins as tinted state pictures on top of the common annotation drawing, and fills the
 * densitometer's label from the layer's pixel-info callback. Hovering and dragging refresh the
 * label and then activate the child widgets; restoring the state deactivates them again. Each draw
 * moves the first child to the pin's position, so the label follows the pin.
 */
#include "annotations/AnnotationPins.h"

#include "annotations/detail/AnnotationGL.h"
#include "foundation/TextConv.h"
#include "ui/layers/LayerMaster.h"
#include "ui/widgets/Tooltip.h"

namespace orvane {

using namespace annotations;

qvlAnnotationBitmap::qvlAnnotationBitmap(const std::shared_ptr<qvlLayerMaster>& master,
                                         const std::shared_ptr<qvlAnnotationNode>& owner, std::string typeName)
    : qvlAnnotationBase(master, owner, std::move(typeName))
{
    // A white picture shows the colour; light pictures a little above it.
    mBrightness = 1.15f;
}

bool qvlAnnotationBitmap::initWithRect(const qvlRect& frame, const std::string& stateImageBase, const std::string& name,
                                       int value)
{
    // When the pictures do not load, the name and value keep what they had.
    if (!loadStateImages(frame, stateImageBase, true, 0)) return false;
    mPinName = name;
    mValue = value;
    setDisplayed(255);
    return true;
}

void qvlAnnotationBitmap::draw()
{
    if (!mActive || !viewportOf(*this).valid) return;
    drawAnnotationBase(*this);
    placeLabel();
    const int alpha = mOpacity;
    // The widget draws with mOpacity, so the outline's opacity is put there for this one call, as
    // 0 to 255 (0.5 becomes 127), and the old value returns afterwards.
    mOpacity = truncToInt(double(mOutlineOpacity) * 255.0);
    qvlLayerWidget::draw();
    mOpacity = alpha;
    if (isFlipped()) showTooltip();
}

void qvlAnnotationBitmap::enterOverState()
{
    qvlLayerWidget::enterOverState();
    // The densitometer makes its label in updateLabel on first use, so this comes before the
    // children are activated.
    updateLabel(false);
    setChildrenActive(true);
}

void qvlAnnotationBitmap::restoreState()
{
    qvlLayerWidget::restoreState();
    setChildrenActive(false);
}

void qvlAnnotationBitmap::dragTo(int x, int y)
{
    qvlLayerItem::dragTo(x, y);
    updateLabel(false);
    setChildrenActive(true);
}

void qvlAnnotationBitmap::placeLabel()
{
    if (!mChildren.empty() && mChildren.front()) mChildren.front()->mPosition = mPosition;
}

void qvlAnnotationBitmap::drawDepthMask()
{
    saveFrame(false);
    drawDepthMaskFor(*this, mViewRect, 20, MaskShape::ellipse);
}

qvlShapeRecord qvlAnnotationBitmap::shapeRecord()
{
    qvlShapeRecord record = qvlAnnotationBase::shapeRecord();
    record.attributes.emplace_back("x", std::to_string(truncToInt(mPosition.projX)));
    record.attributes.emplace_back("y", std::to_string(truncToInt(mPosition.projY)));
    return record;
}

std::string qvlAnnotationDensito::readOut(bool wrap)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlAnnotationsLayer> layer = master ? master->getAnnotationsLayer() : nullptr;
    if (!layer) return {};
    const auto& slot = layer->pixelInfoCallback();
    // Holding the locked owner in a local keeps the view alive until the callback has returned.
    const std::shared_ptr<void> view = slot.owner.lock();
    if (!slot.function || !view) return {};
    return slot.function(view, truncToInt(mPosition.x), truncToInt(mPosition.y), wrap);
}

void qvlAnnotationDensito::updateLabel(bool)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlAnnotationsLayer> layer = master ? master->getAnnotationsLayer() : nullptr;
    // Leaving before labelOf means that no label is made, and an existing one keeps its last text,
    // once the view is gone.
    if (!layer || !layer->pixelInfoCallback().function || !layer->pixelInfoCallback().owner.lock()) return;
    const std::string text = readOut(true);
    if (const std::shared_ptr<qvlTooltip> label = labelOf(*this, {1, 1, 1, 1})) {
        label->parseMarkup(text);
        label->readBoxSize();
    }
}

std::string qvlAnnotationDensito::getValueText() { return readOut(false); }

} // namespace orvane
