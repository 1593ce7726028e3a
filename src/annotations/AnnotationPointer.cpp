// The pointer on the annotations layer: presses, releases and moves with and
// without a drawing tool.

#include <cmath>

#include "annotations/AnnotationPencil.h"
#include "annotations/ImageAnnotationsLayer.h"
#include "foundation/TextConv.h"
#include "shell/PageChannel.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// Note id for which processMouse keeps one annotation per tool.
const std::string kTemporaryNote = "tempExclusive";
// A drawing smaller than this in both directions (view pixels) was a click.
constexpr double kSmallestDrawing = 10;
// Consecutive moves one way before the pen icon turns to face them.
constexpr int kMovesBeforeMirroring = 5;

bool isShapeTool(const std::string& tool) { return tool == "rect" || tool == "oval" || tool == "measure"; }
bool isPinTool(const std::string& tool) { return tool == "bitmap" || tool == "densitometer"; }

// Both sides must be short: 9 by 9 counts as a click, 40 by 3 is kept as a drawing. It reads
// mViewRect, so saveFrame has to run before it.
bool isTooSmall(const qvlAnnotationBase& annotation)
{
    return annotation.mViewRect.width() < kSmallestDrawing && annotation.mViewRect.height() < kSmallestDrawing;
}

} // namespace

void ImageAnnotationsLayer::notePointer(const qvlViewPoint& point)
{
    if (const std::shared_ptr<qvlAnnotationNode> node = mCurrentNode.lock()) node->setEditing(node->mEditing);
    mLastMousePosition = {point.x, point.y};
}

// With a tool chosen, this does not pick an annotation itself: presses and releases act on the one
// already selected, and count as handled even when there is none. Only the branch without a tool
// searches the nodes.
bool ImageAnnotationsLayer::processMouse(bool pressed, const qvlViewPoint& point)
{
    notePointer(point);
    mButtonDown = pressed;
    const std::shared_ptr<qvlAnnotationNode> node = mCurrentNode.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = getSelected();

    // The measuring note keeps one annotation per tool: a new drawing drops
    // the one before.
    if (pressed && node && node->mNoteId == kTemporaryNote)
        for (const std::shared_ptr<qvlAnnotationBase>& item : node->mItems)
            if (item && item != selected && item->typeName() == mCurrentTool) {
                // The loop variable refers into the list that removeItem changes, so a copy of the
                // pointer is passed. The break is needed for the same reason: the iteration cannot
                // go on over a changed list.
                const std::shared_ptr<qvlAnnotationBase> previous = item;
                node->removeItem(previous);
                break;
            }

    if (mCurrentTool.empty()) return pressOrReleaseWithoutTool(pressed, point);
    if (mCurrentTool == "pen") return penPressOrRelease(pressed);
    if (isShapeTool(mCurrentTool)) {
        if (!selected) return true;
        if (pressed) {
            debugPrint(stderr, mCurrentTool == "measure" ? ".....Start Moving" : ".....Start Moving\n");
            selected->startAt(truncToInt(point.projX), truncToInt(point.projY));
            selected->press();
            return true;
        }
        // The corners are ordered and the frame saved before the size test, which reads the view
        // frame. The local pointer keeps the annotation usable after removeItem, and the selection
        // is cleared last, so the report and the event still run with it set.
        selected->normaliseCorners();
        selected->saveFrame(false);
        selected->endInteraction();
        if (node && isTooSmall(*selected)) node->removeItem(selected);
        if (node && mCurrentTool == "measure") node->reportSelectedValue();
        sendEvent(node, "creationComplete");
        setSelected(nullptr);
        return true;
    }
    if (isPinTool(mCurrentTool)) {
        if (!selected) return true;
        if (pressed) {
            debugPrint(stderr, ".....Start Moving\n");
            selected->beginImageDrag(truncToInt(point.x), truncToInt(point.y));
            selected->press();
            return true;
        }
        // Only a pin whose image drag is under way is completed by a release; otherwise it stays
        // selected and waits for its press.
        if (selected->isImageAnchored()) {
            selected->unpress();
            selected->endInteraction();
            if (node && mCurrentTool == "densitometer") node->reportSelectedValue();
            sendEvent(node, "creationComplete");
            setSelected(nullptr);
        }
        return true;
    }
    return false;
}

// A release finishes the selected annotation and returns whether there was one. A press first lets
// go of an annotation that is still selected, sending "moved" instead of "selected", and then
// searches for a new one under the pointer.
bool ImageAnnotationsLayer::pressOrReleaseWithoutTool(bool pressed, const qvlViewPoint& point)
{
    const std::shared_ptr<qvlAnnotationNode> node = mCurrentNode.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = getSelected();
    if (selected) {
        selected->cancelDrag();
        selected->endDrag();
        selected->unpress();
        if (!pressed) {
            selected->normaliseCorners();
            selected->endInteraction();
            if (node) node->reportSelectedValue();
            sendEvent(node, "selected");
        } else {
            sendEvent(node, "moved");
        }
        setSelected(nullptr);
    }
    if (!pressed) return bool(selected);

    const int x = truncToInt(point.x), y = truncToInt(point.y);
    // Nodes in creation order, the oldest annotation first: an older
    // annotation under a newer one takes the press. A delete button is
    // tried right after its annotation.
    for (const std::shared_ptr<qvlAnnotationNode>& each : std::vector(mNodes)) {
        if (!each) continue;
        // Both loops walk copies of the lists, so a call made inside them may change the originals
        // without invalidating the iteration, and the copied pointers keep the items alive
        // meanwhile.
        for (const std::shared_ptr<qvlAnnotationBase>& item : std::vector(each->mItems)) {
            if (!item || !item->mActive) continue;
            if (item->hitTest(point)) {
                mCurrentNode = each;
                setSelected(item);
                // The hover before the press left mHandleHover through grabHandle. It decides here
                // between resizing and moving, and dragWithTool later tells the two apart by
                // mDragging.
                if (item->mHandleHover)
                    item->beginDrag(x, y);
                else
                    item->beginImageDrag(x, y);
                item->press();
                item->beginInteraction();
                return true;
            }
            // Reached only when the annotation itself was not hit, so where the two overlap the
            // annotation takes the press. The button counts only in edit mode, and "deleted" is
            // sent while the item is still in its node.
            if (item->mDeleteButton && item->isEditing() && item->mDeleteButton->containsPoint(x, y, false)) {
                item->mDeleteButton->setDisplayed(255);
                item->updateAppearance();
                sendEvent(each, "deleted");
                each->removeItem(item);
                return true;
            }
        }
    }
    return false;
}

bool ImageAnnotationsLayer::penPressOrRelease(bool pressed)
{
    const std::shared_ptr<qvlAnnotationNode> node = mCurrentNode.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = getSelected();
    const auto pending = [this] { return std::dynamic_pointer_cast<qvlAnnotationPencil>(mPending); };
    if (pressed) {
        // Clearing the lift time stops the wait for completion, so pressing again soon after a
        // lift adds another stroke to the same drawing.
        if (const auto pen = pending(); pen && selected) {
            pen->mLiftTime = 0;
            pen->mPenDown = true;
            pen->beginStroke();
        }
        return true;
    }
    if (!selected) return true; // the pen stays down
    selected->normaliseCorners();
    selected->saveFrame(false);
    selected->endInteraction();
    if (node && isTooSmall(*selected)) node->removeItem(selected);
    // The selection is not cleared here, unlike for the other tools: checkCreationComplete
    // finishes the pen on a later move only while it is still selected.
    if (const auto pen = pending()) {
        // 0 means no lift: a clock reading of 0 counts as 1.
        const std::uint32_t now = toolkitMilliseconds();
        // Clock readings above the signed range turn negative, 3000000000 into -1294967296 for
        // example, but never into 0, so "lifted" stays distinguishable from "no lift".
        pen->mLiftTime = std::int32_t(now == 0 ? 1 : now);
        pen->mPenDown = false;
    }
    return true;
}

// The cases are tried in order, and a move that none of them takes ends in hover, which clears the
// selection. The pen case asks for the pending pen, not for a selection.
bool ImageAnnotationsLayer::dragWithTool(const qvlViewPoint& point)
{
    notePointer(point);
    const std::shared_ptr<qvlAnnotationNode> node = mCurrentNode.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = getSelected();
    const int x = truncToInt(point.x), y = truncToInt(point.y);

    if (mCurrentTool.empty() && node && node->mEditing && selected) {
        if (selected->mDragging)
            selected->dragHandle(x, y); // pressed on a handle: resizing
        else
            selected->dragTo(x, y);
        return true;
    }
    if (isPinTool(mCurrentTool) && selected) {
        selected->dragTo(x, y);
        selected->setPosition(point, false);
        return true;
    }
    if (mCurrentTool == "pen" && mPending) {
        dragPen(point);
        return true;
    }
    if (isShapeTool(mCurrentTool) && selected) {
        // Corner 2 follows the pointer only between startAt and the release. It takes document
        // coordinates, while trackPointer takes display coordinates and runs before the press as
        // well.
        if (selected->isCreating()) {
            selected->setEndPoint(truncToInt(point.projX), truncToInt(point.projY));
            if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
        }
        selected->trackPointer(x, y);
        return true;
    }
    return hover(point);
}

void ImageAnnotationsLayer::dragPen(const qvlViewPoint& point)
{
    if (const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(mPending)) {
        if (pen->mPenDown)
            pen->lastStroke().push_back({point.projX, point.projY});
        else
            pen->checkCreationComplete();
    }
    // checkCreationComplete may have made the layer forget the pending pen, so it is looked up
    // again before the icon is moved.
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(mPending);
    if (!pen) return;
    // Measured against the pen's old position, so this must stay ahead of dragTo and setPosition
    // below. The sixth move in a row to one side turns the icon; a move of 0.6 pixels is cut to 0
    // and resets both counts.
    const int dx = truncToInt(double(point.x) - pen->mPosition.x);
    if (dx >= 1) {
        ++pen->mRightMoves;
        pen->mLeftMoves = 0;
        if (pen->mRightMoves > kMovesBeforeMirroring) pen->mMirrored = true;
    } else if (dx <= -1) {
        pen->mRightMoves = 0;
        ++pen->mLeftMoves;
        if (pen->mLeftMoves > kMovesBeforeMirroring) pen->mMirrored = false;
    } else {
        pen->mRightMoves = pen->mLeftMoves = 0;
    }
    pen->dragTo(truncToInt(point.x), truncToInt(point.y));
    pen->setPosition(point, false);
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

// Runs for moves without a drag and returns false throughout. Handles are searched only in the
// current node while it is being edited; the other nodes leave edit mode as their active items are
// visited.
bool ImageAnnotationsLayer::hover(const qvlViewPoint& point)
{
    setSelected(nullptr);
    const std::shared_ptr<qvlAnnotationNode> current = mCurrentNode.lock();
    const int x = truncToInt(point.x), y = truncToInt(point.y);
    if (current && current->mEditing)
        for (const std::shared_ptr<qvlAnnotationBase>& item : std::vector(current->mItems))
            if (item && item->mActive) item->grabHandle(x, y);
    for (const std::shared_ptr<qvlAnnotationNode>& node : std::vector(mNodes)) {
        if (!node) continue;
        for (const std::shared_ptr<qvlAnnotationBase>& item : std::vector(node->mItems)) {
            if (!item || !item->mActive) continue;
            if (node != current) node->setEditing(false);
            // Each active item is tested, so overlapping annotations all light up, although a
            // press takes only the first one hit.
            if (item->hitTest(point))
                item->enterOverState();
            else
                item->restoreState();
        }
    }
    return false;
}

} // namespace orvane
