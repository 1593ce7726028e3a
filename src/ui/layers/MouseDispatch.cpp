// The layer master's mouse dispatch and annotation hooks.

#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"

namespace orvane {

namespace {

// Values of the `type` argument. A type that is none of these three is handled as a left release,
// since `pressed` is then false.
constexpr int kLeftPress = 0;
constexpr int kMove = 2;
constexpr int kRightPress = 4;

// Kinds for which startAnnotation creates an item at once; for another kind only the tool, the
// note's node and the colour are set.
bool isAnnotationKind(const std::string& kind)
{
    for (const char* known : {"pen", "bitmap", "densitometer", "oval", "rect", "measure"})
        if (kind == known) return true;
    return false;
}

} // namespace

bool qvlLayerMaster::handleMouseEvent(int type, int x, int y)
{
    // Local copies keep both layers alive through the call, even if a handler makes the master
    // drop them.
    const std::shared_ptr<qvlAnnotationsLayer> annotations = mAnnotationsLayer;
    const std::shared_ptr<qvlUIObjectsLayer> objects = mUIObjectsLayer;

    // Only presses are refused outside: a drag goes on beyond the view.
    if (type == kLeftPress || type == kRightPress) {
        const qvlRect& view = getViewportRect()->rect;
        // Right and bottom are exclusive: with left 0 and right 100, x = 99 is accepted and x =
        // 100 refused.
        if (!(view.left <= x && x < view.right && view.top <= y && y < view.bottom)) return false;
    }
    // lock() gives null where shared_from_this would throw, so a master not held by a shared_ptr
    // just refuses the event.
    const std::shared_ptr<qvlLayerMaster> self = weak_from_this().lock();
    if (!self) return false;
    const qvlViewPoint point(float(x), float(y), false, false, self);
    mLastMousePoint = point;

    const bool pressed = type == kLeftPress;
    if (objects) {
        bool consumed = false;
        if (type == kMove)
            consumed = objects->mouseMoved(point);
        else if (type == kRightPress)
            consumed = objects->rightMouseDown(true, point);
        else
            consumed = objects->mouseButton(pressed, point);
        // UI objects are asked first; what they consume never reaches the annotations.
        if (consumed) return true;
    }
    if (!annotations) return false;
    // Converted in a copy: the annotations work in image coordinates, while mLastMousePoint stays
    // in view coordinates.
    qvlViewPoint image = point;
    image.toImageCoordinates();
    return type == kMove ? annotations->dragWithTool(image) : annotations->processMouse(pressed, image);
}

void qvlLayerMaster::startAnnotation(const std::string& markupId, const std::string& kind, const uiColor& colour)
{
    checkUIThread();
    // Has to come before the assignments below, because it clears the current tool and the
    // selection.
    finishCurrentAnnotation();
    const std::shared_ptr<qvlAnnotationsLayer> layer = mAnnotationsLayer;
    if (!layer) return;
    // The note first: the tool's annotation goes into a node of that note.
    layer->mNoteId = markupId;
    layer->mCurrentTool = kind;
    layer->setSelected(nullptr);
    layer->mCurrentNode = layer->findNode(markupId);
    layer->mDrawingColour = colour;

    if (isAnnotationKind(kind)) {
        layer->createAnnotation(kind, qvlRect{});
        if (kind == "pen") {
            if (layer->mPending) layer->mPending->updateLabel(true);
        } else if (kind == "bitmap" || kind == "measure") {
            if (const auto selected = layer->getSelected()) selected->press();
        }
    }
    // Lets finishCurrentAnnotation recognise the item and discard it if it was never moved.
    if (const auto selected = layer->getSelected()) selected->mInCreation = true;
}

void qvlLayerMaster::finishCurrentAnnotation()
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationsLayer> layer = mAnnotationsLayer;
    if (!layer) return;
    if (const auto selected = layer->getSelected(); selected && selected->mInCreation) {
        selected->mInCreation = false;
        // Started but never dragged out: discarded.
        const std::shared_ptr<qvlAnnotationNode> node = layer->mCurrentNode.lock();
        // Reads mCurrentTool, so it must run before the tool is cleared below.
        if (!layer->mCurrentTool.empty() && !selected->mMoved && node) node->removeItem(selected);
    }
    if (!layer->mCurrentTool.empty()) {
        layer->mCurrentTool.clear();
        // Ending the tool is no event for the page: the closing release
        // (the last drawing's end) is only logged.
        const bool silenced = layer->mEventsSilenced;
        layer->mEventsSilenced = true;
        layer->dropPending();
        layer->handleMouseEvent(false, 0, 0);
        layer->mEventsSilenced = silenced;
    }
    layer->mCurrentTool.clear();
    layer->setSelected(nullptr);
}

void qvlLayerMaster::deleteSelectedAnnotation(bool doIt)
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationsLayer> layer = mAnnotationsLayer;
    if (!doIt || !layer) return;
    const auto selected = layer->getSelected();
    // The node is held weakly; once it has gone nothing is deleted, and tool and selection stay as
    // they are.
    const std::shared_ptr<qvlAnnotationNode> node = layer->mCurrentNode.lock();
    if (!selected || !node) return;
    node->removeItem(selected);
    layer->mCurrentTool.clear();
    layer->setSelected(nullptr);
}

} // namespace orvane
