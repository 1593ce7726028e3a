// The notes panel's list: thread order, stacking, drawing with its
// background and scroll bar, selection, scrolling and centring on a note.

#include <algorithm>

#include "annotations/notes/Notes.h"
#include "foundation/TextConv.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

qvlNotesListPanel::qvlNotesListPanel(const std::shared_ptr<qvlLayerMaster>& master) : qvlPanel(master) {}

qvlNotesListPanel::~qvlNotesListPanel() = default;

// The image is found again by id on every call instead of being held as a pointer, so test the
// result before use. It is null once the viewer is gone.
ProofImage* qvlNotesListPanel::image() const
{
    const std::shared_ptr<qvlViewer> v = viewer.lock();
    return v ? findProofImageById(v->proofParameters(), imageId) : nullptr;
}

std::shared_ptr<qvlAnnotationsLayer> qvlNotesListPanel::annotations() const
{
    const std::shared_ptr<qvlViewer> v = viewer.lock();
    return v ? std::dynamic_pointer_cast<qvlAnnotationsLayer>(v->layout().currentImageAnnotations()) : nullptr;
}

// Returns a new list of shared pointers in display order. Callers can therefore remove children
// while looping over the result. Children of other kinds are left out.
std::vector<std::shared_ptr<qvlNoteItem>> qvlNotesListPanel::items() const
{
    std::vector<std::shared_ptr<qvlNoteItem>> out;
    for (const std::shared_ptr<qvlUIObject>& child : mChildren)
        if (auto item = std::dynamic_pointer_cast<qvlNoteItem>(child)) out.push_back(std::move(item));
    return out;
}

// An item whose note can no longer be found is skipped even if its id matches, so a returned item
// had a note at the time of the call.
std::shared_ptr<qvlNoteItem> qvlNotesListPanel::findItemByNoteId(int id) const
{
    for (const std::shared_ptr<qvlNoteItem>& item : items())
        if (item->noteId == id && item->note()) return item;
    return nullptr;
}

std::vector<std::shared_ptr<qvlNoteItem>> qvlNotesListPanel::findReplyItems(int id) const
{
    std::vector<std::shared_ptr<qvlNoteItem>> out;
    for (const std::shared_ptr<qvlNoteItem>& item : items())
        if (const qvlProofNote* n = item->note(); n && n->ParentNoteID == id) out.push_back(item);
    return out;
}

std::shared_ptr<qvlNoteItem> qvlNotesListPanel::getSelectedItem() const
{
    return selectedNoteId == -1 ? nullptr : findItemByNoteId(selectedNoteId);
}

// Keeps every thread together: an opening note goes to the front, a reply goes after its parent
// and the replies already there. Opening notes thus end up in the reverse of the order they were
// added. Objects already present are ignored, and objects that are not notes go straight to the
// base class.
void qvlNotesListPanel::addObject(const std::shared_ptr<qvlUIObject>& object,
                                  const std::shared_ptr<qvlUIObjectsLayer>& layer, int index)
{
    if (!object || std::find(mChildren.begin(), mChildren.end(), object) != mChildren.end()) return;
    const auto item = std::dynamic_pointer_cast<qvlNoteItem>(object);
    if (!item) {
        qvlUIGroup::addObject(object, layer, index);
        return;
    }
    // The panel and image id are filled in before note() is asked for below, as that answer
    // decides where the item goes.
    item->panel = std::static_pointer_cast<qvlNotesListPanel>(shared_from_this());
    item->proofImageId = imageId;
    item->setDoneVisible(false);
    const qvlProofNote* note = item->note();
    if (note && note->ParentNoteID != -1) {
        const int parent = note->ParentNoteID;
        const auto at = std::find_if(mChildren.begin(), mChildren.end(), [&](const std::shared_ptr<qvlUIObject>& c) {
            const auto i = std::dynamic_pointer_cast<qvlNoteItem>(c);
            return i && i->noteId == parent && i->note();
        });
        // A reply whose parent is not in the list is dropped, so parents have to be added before
        // their replies.
        if (at == mChildren.end()) return;
        std::size_t k = std::size_t(at - mChildren.begin()) + 1;
        // Steps over the parent's existing replies. With children A, A1, B and a new reply to A,
        // the search starts at 1, passes A1 and stops at B, so the reply goes in at 2. If the run
        // reaches the end, -1 is passed instead of an index.
        for (; k < mChildren.size(); ++k) {
            const auto i = std::dynamic_pointer_cast<qvlNoteItem>(mChildren[k]);
            const qvlProofNote* n = i ? i->note() : nullptr;
            if (!n || n->ParentNoteID != parent) break;
        }
        qvlUIGroup::addObject(object, layer, k < mChildren.size() ? int(k) : -1);
        return;
    }
    qvlUIGroup::addObject(object, layer, 0);
}

// Stacks the visible items from top to bottom and works out how far the list can scroll. A first
// item of height 80 starts at 2, and the next one at 2 + 80 + 12 = 94. Hidden items get their
// parent rectangle but take no space.
void qvlNotesListPanel::arrangeChildren()
{
    mArranged = true;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!viewer.lock() || !master) return;
    if (const qvlViewportRect* viewport = getViewportRect()) {
        const qvlRect r = viewport->rect;
        setGeometry(r.top, r.left, r.bottom, r.right, false);
    }
    const qvlRect content = getRect();
    const int allowance = mVerticalScrollBar && mVerticalScrollBar->isVisible() ? 16 : 0;
    double y = 2;
    for (const std::shared_ptr<qvlNoteItem>& item : items()) {
        qvlRect parent = content;
        parent.left += allowance;
        item->mGeometry.parentRect = parent;
        if (!item->isVisible()) continue;
        // The running position is in scaled units, while the geometry expression holds unscaled
        // ones, so it is converted back before being stored.
        const std::string expression = std::to_string(ui::uiUnscaleInt(truncToInt(y)));
        if (item->mGeometry.yExpr != expression) item->mGeometry.yExpr = expression;
        item->mGeometry.update(false);
        // An item being edited is not measured again here, so a rearrange leaves its height alone
        // while the user types.
        if (needsRearrange && !item->editing) {
            item->textLineCount = item->getTextLineCount();
            item->fitHeight();
        }
        const qvlRect bounds = item->getLayoutBounds();
        y = double(truncToInt(y + (bounds.bottom - bounds.top) + 12));
    }
    // The extent is what the stack plus its margin exceeds the panel height by, never below 0.
    // draw() multiplies it by the scroll bar's value.
    scrollExtent = std::max(0, truncToInt(y) + scrollMargin - truncToInt(content.bottom - content.top));
    mNeedsLayout = false;
    needsRearrange = false;
    // A one-time request in which 0 means none. It is handled after stacking, when the positions
    // are known, and cleared even if the note was not found.
    if (scrollToNoteId != 0) {
        if (const std::shared_ptr<qvlNoteItem> item = findItemByNoteId(scrollToNoteId)) scrollItemIntoView(item);
        scrollToNoteId = 0;
    }
    setNeedsDisplay();
}

void qvlNotesListPanel::setScrollBarEnabled(bool enabled)
{
    if (mVerticalScrollBar) mVerticalScrollBar->setEnabled(enabled);
}

void qvlNotesListPanel::draw()
{
    if (mAlpha == 0) return;
    const std::shared_ptr<qvlViewer> v = viewer.lock();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!v || !master) return;
    // The flag is cleared before the lock check, so one added sign-off leads to one check and not
    // to one per frame.
    if (ProofImage* current = image(); current && current->signoffAdded) {
        current->signoffAdded = false;
        current->checkLocked();
    }
    if (mNeedsLayout) {
        arrangeChildren();
        mNeedsLayout = false;
    }
    visibleRect = getRect();
    saveRect(); // the items clip to it
    if (mBackgroundVisible) {
        if (dockGroups()) {
            draw();
            return;
        }
        if (background) {
            const float alpha = v->config.panelLocked ? 1.0f : mAlpha / 255.0f * (float(mColor.alpha));
            const uiColor fill{mColor.red, mColor.green, mColor.blue, alpha};
            background->drawRoundedRect(visibleRect, fill, fill, 0.75f * alpha, 10, float(mShadowSize), 7);
        }
    }
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(truncToInt(mAlpha));
        mVerticalScrollBar->updateLayout(visibleRect, false);
        mVerticalScrollBar->draw();
        // The bar's value is a fraction of the extent: with an extent of 600 and a value of 0.25
        // the children move up by 150. They are touched only when the whole-number offset changes.
        const float fraction = std::clamp(mVerticalScrollBar->mValue, 0.0f, 1.0f);
        const int offset = truncToInt(double(scrollExtent) * double(fraction));
        if (offset != scrollOffset) {
            scrollOffset = offset;
            for (const std::shared_ptr<qvlUIObject>& child : mChildren) child->setOffsetY(float(-offset));
        }
    }
    // Goes by index and holds its own pointer to the child, so a child list that changes during
    // drawing does not leave a dangling iterator.
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (child && child->isVisible()) child->draw();
    }
    // Drawn last so that items scrolled beneath the header are covered by it.
    if (header) header->draw();
}

namespace {
// Left and top edges count as inside, right and bottom edges do not, so a point on the border of
// two adjoining rectangles belongs to one of them.
bool inRect(const qvlRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }
} // namespace

bool qvlNotesListPanel::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    // The header is asked first, then the items. Only a release that neither of them took, and
    // that falls inside the panel, clears the selection.
    if (header && header->mouseLeftButton(pressed, point)) return true;
    if (qvlUIGroup::mouseLeftButton(pressed, point)) return true;
    if (!pressed && inRect(getRect(), point.x, point.y)) {
        dropSelectedAnnotation();
        clearSelection();
        return true;
    }
    return false;
}

bool qvlNotesListPanel::mouseMoved(const qvlViewPoint& point)
{
    // Both calls are made before the results are combined; joined directly with ||, the group
    // would miss moves the header had handled.
    const bool byHeader = header && header->mouseMoved(point);
    const bool byGroup = qvlUIGroup::mouseMoved(point);
    return byHeader || byGroup || inRect(getRect(), point.x, point.y);
}

bool qvlNotesListPanel::adjustDockedGroups()
{
    if (selectedNoteId != -1 && getSelectedItem()) return false;
    return qvlUIGroup::adjustDockedGroups();
}

void qvlNotesListPanel::scrollItemIntoView(const std::shared_ptr<qvlNoteItem>& item)
{
    if (!item) return;
    const qvlRect b = item->getBodyBounds();
    const double centre = (b.left + b.right) / 2;
    const qvlRect& v = visibleRect;
    // Nothing moves when the item's centre lies within the panel's width and both its top and
    // bottom are already visible.
    if (v.left <= centre && centre < v.right && v.top <= b.top && b.top < v.bottom && v.top <= b.bottom &&
        b.bottom < v.bottom)
        return;
    const double visibleHeight = v.bottom - v.top;
    double bottom = b.bottom;
    // An item nearly as tall as the panel or taller is represented by its upper part, so that its
    // beginning comes into view and not its middle.
    if (b.bottom - b.top > visibleHeight - 50) bottom = b.top + visibleHeight - 100;
    const std::vector<std::shared_ptr<qvlNoteItem>> all = items();
    if (all.empty() || !mVerticalScrollBar) return;
    const double firstTop = all.front()->getBodyBounds().top;
    const double lastBottom = all.back()->getBodyBounds().bottom;
    const qvlRect bar = mVerticalScrollBar->mGeometry.absoluteRect;
    const double half = (bar.bottom - bar.top) / 2;
    // With a bar 400 high, a list from 0 to 1000 and an item from 600 to 700, the position is 650
    // - 200 - 50 = 400. The span is 1000 - 400 = 600, so the bar's value becomes about 0.67. The
    // two limits keep the window within the list's ends.
    double position = std::max((b.top + bottom) / 2 - half - 50, firstTop);
    if (lastBottom < position + 2 * half) position = lastBottom - 2 * half;
    const double span = (lastBottom - firstTop) - 2 * half;
    // Nothing to scroll over: the value would divide by nothing.
    if (!(span > 0)) return;
    mVerticalScrollBar->mValue = float(std::clamp((position - firstTop) / span, 0.0, 1.0));
    setNeedsDisplay();
}

void qvlNotesListPanel::centreOnNote(int id)
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = annotations();
    const std::shared_ptr<qvlViewer> v = viewer.lock();
    if (!layer || !v) return;
    const qvlRect bounds = layer->getMarkupBounds(std::to_string(id));
    // A left edge of -1 is taken as the sign that the note has no bounds to centre on.
    if (bounds.left == -1) return;
    const std::shared_ptr<ViewerImageView> view = v->layout().currentView();
    // A view without a scale shows nothing to centre.
    if (!view || !(view->scale() > 0)) return;
    view->centerOn((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
}

void qvlNotesListPanel::selectNote(int id, bool centre)
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = annotations();
    if (!layer) return;
    // Selecting works on whole threads. A reply hands over to its parent, which becomes the
    // selected item, and all the parent's replies are marked. Choosing an item that is already
    // selected clears the selection, and an item being edited is left alone.
    std::shared_ptr<qvlNoteItem> item = findItemByNoteId(id);
    if (!item || item->editing) return;
    dropSelectedAnnotation();
    if (item->selected) {
        clearSelection();
        return;
    }
    // Has to come before setSelected, because clearing resets the flags of all items and sets
    // selectedNoteId to -1.
    clearSelection();
    if (const qvlProofNote* note = item->note(); note && note->ParentNoteID != -1) {
        const int parent = note->ParentNoteID;
        item = findItemByNoteId(parent);
        if (!item) return;
        id = parent;
    }
    item->setSelected(true);
    for (const std::shared_ptr<qvlNoteItem>& reply : findReplyItems(id)) {
        reply->marked = true;
        reply->applyTint(reply->editing ? kEditingTint : kMarkedTint);
    }
    layer->activateMarkup(std::to_string(id), true, true);
    if (centre) centreOnNote(id);
}

void qvlNotesListPanel::clearSelection()
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = annotations();
    if (!layer) return;
    for (const std::shared_ptr<qvlNoteItem>& item : items()) {
        if (item->selected || item->marked) {
            // The edit is committed while the item still has its selected or marked state, and the
            // tint is chosen afterwards from whether it is still being edited. Items with unsaved
            // changes are committed even when they were not part of the selection.
            item->commitEdit();
            item->selected = false;
            item->marked = false;
            item->applyTint(item->editing ? kEditingTint : kPlainTint);
        } else if (item->dirty) {
            item->commitEdit();
        }
    }
    layer->deselectAll();
    commitAllNotes();
}

void qvlNotesListPanel::commitAllNotes()
{
    for (const std::shared_ptr<qvlNoteItem>& item : items()) item->commitEdit();
    // Committing also ends the selection on the panel's side, so getSelectedItem returns null
    // afterwards. The items' own flags are not touched here.
    selectedNoteId = -1;
}

void qvlNotesListPanel::dropSelectedAnnotation()
{
    // Only an annotation a tool began and nothing drew yet: one the user
    // clicked (which selects its note) stays in its note.
    const std::shared_ptr<qvlAnnotationsLayer> layer = annotations();
    const std::shared_ptr<qvlAnnotationBase> selected = layer ? layer->getSelected() : nullptr;
    const std::shared_ptr<qvlAnnotationNode> node = layer ? layer->mCurrentNode.lock() : nullptr;
    if (!selected || !node || !selected->mInCreation) return;
    // The annotation is taken out of its node first; the layer's tool and selection are then
    // cleared so that neither still refers to it.
    node->removeItem(selected);
    layer->mCurrentTool.clear();
    layer->setSelected(nullptr);
}

void qvlNotesListPanel::removeNoteItems(int id)
{
    const std::shared_ptr<qvlNoteItem> item = findItemByNoteId(id);
    if (!item) return;
    // Replies go before their parent, because they are found through its id. The lists are copies,
    // so removing children does not disturb the loop.
    for (const std::shared_ptr<qvlNoteItem>& reply : findReplyItems(id)) qvlUIGroup::removeObject(reply);
    qvlUIGroup::removeObject(item);
}

} // namespace orvane
