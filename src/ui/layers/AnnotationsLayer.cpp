#include "ui/layers/AnnotationsLayer.h"

#include <algorithm>
#include <cstdint>

#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "shell/PageChannel.h"

namespace orvane {

// --- annotations ----------------------------------------------------------------

void qvlAnnotationBase::release()
{
    mOwner.reset();
    qvlLayerWidget::release();
}

// --- nodes ------------------------------------------------------------------------

qvlAnnotationNode::qvlAnnotationNode(const std::shared_ptr<qvlLayerMaster>& master,
                                     const std::shared_ptr<qvlAnnotationsLayer>& layer)
    : mMaster(master), mLayer(layer)
{
}

qvlAnnotationNode::~qvlAnnotationNode()
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock();
    if (layer && layer->mPending && std::find(mItems.begin(), mItems.end(), layer->mPending) != mItems.end())
        layer->mPending.reset();
}

void qvlAnnotationNode::removeItem(const std::shared_ptr<qvlAnnotationBase>& annotation)
{
    const auto at = std::find(mItems.begin(), mItems.end(), annotation);
    if (at == mItems.end()) return;
    // Kept until the bookkeeping below is done: the node may hold the last reference.
    const std::shared_ptr<qvlAnnotationBase> removed = *at;
    mItems.erase(at);
    if (mSelected.lock() == removed) mSelected.reset();
    if (const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock(); layer && layer->mPending == removed)
        layer->mPending.reset();
}

void qvlAnnotationNode::setActive(bool active, bool readOnly)
{
    for (const std::shared_ptr<qvlAnnotationBase>& item : std::vector(mItems)) {
        if (!item) continue;
        if (active) {
            item->beginInteraction();
            item->activate();
        } else {
            item->deactivate();
        }
    }
    mReadOnly = readOnly;
    mSelected.reset();
}

void qvlAnnotationNode::setItemsActive(bool active)
{
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item) item->setActive(active);
}

void qvlAnnotationNode::reportSelectedValue()
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = mSelected.lock();
    if (!layer || !selected) return;
    const auto& slot = layer->clipboardCallback();
    const std::shared_ptr<void> target = slot.owner.lock();
    if (!slot.function || !target) return;
    const std::string text = selected->getValueText();
    if (!text.empty()) slot.function(target, text);
}

void qvlAnnotationNode::setEditing(bool editing)
{
    mEditing = editing;
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item) item->setEditing(editing);
}

// --- the layer ------------------------------------------------------------------

qvlAnnotationsLayer::~qvlAnnotationsLayer()
{
    mPixelInfo = {};
    mClipboard = {};
    mNoteTool = {};
    clearNodes();
}

std::shared_ptr<qvlAnnotationBase> qvlAnnotationsLayer::createAnnotation(const std::string&, const qvlRect&)
{
    return nullptr;
}

void qvlAnnotationsLayer::setSelected(const std::shared_ptr<qvlAnnotationBase>& annotation)
{
    if (const auto node = mCurrentNode.lock()) node->mSelected = annotation;
}

std::shared_ptr<qvlAnnotationBase> qvlAnnotationsLayer::getSelected()
{
    const auto node = mCurrentNode.lock();
    return node ? node->mSelected.lock() : nullptr;
}

std::shared_ptr<qvlAnnotationNode> qvlAnnotationsLayer::findNode(const std::string& id)
{
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes)
        if (node && (node->mNoteId == id || node->mMarkupId == id)) return node;
    return nullptr;
}

bool qvlAnnotationsLayer::isDraggingItem()
{
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes)
        if (node)
            for (const std::shared_ptr<qvlAnnotationBase>& item : node->mItems)
                if (item && item->isImageAnchored()) return true;
    return false;
}

bool qvlAnnotationsLayer::addNode(const std::string& id)
{
    if (!id.empty())
        if (const std::shared_ptr<qvlAnnotationNode> found = findNode(id)) {
            mCurrentNode = found;
            return true;
        }
    const std::shared_ptr<qvlAnnotationsLayer> self =
        std::static_pointer_cast<qvlAnnotationsLayer>(weak_from_this().lock());
    auto node = std::make_shared<qvlAnnotationNode>(getLayerMaster(), self);
    node->mMarkupId = !id.empty() ? id : !mNoteId.empty() ? mNoteId : nextMarkupId();
    node->mNoteId = mNoteId;
    node->mCreated = timestamp();
    mNodes.push_back(node);
    mCurrentNode = node;
    sendEvent(node, "created");
    return true;
}

void qvlAnnotationsLayer::removeNode(const std::shared_ptr<qvlAnnotationNode>& node)
{
    if (!node) return;
    if (mCurrentNode.lock() == node) mCurrentNode.reset();
    std::erase(mNodes, node);
}

bool qvlAnnotationsLayer::deleteMarkup(const std::string& id)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node) return false;
    sendEvent(node, "deleted");
    removeNode(node);
    return true;
}

void qvlAnnotationsLayer::clearNodes()
{
    mCurrentNode.reset();
    // Taken out first: a node's destructor looks at the layer's pending pen.
    std::vector<std::shared_ptr<qvlAnnotationNode>> nodes;
    nodes.swap(mNodes);
    nodes.clear();
}

qvlRect qvlAnnotationsLayer::getMarkupBounds(const std::string& id)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node || node->mItems.empty() || !node->mItems.front()) return {-1.0, -1.0, -1.0, -1.0};
    const std::shared_ptr<qvlAnnotationBase>& first = node->mItems.front();
    first->saveFrame(false);
    return first->mImageRect;
}

bool qvlAnnotationsLayer::hasCurrentNodeItems() const
{
    const auto node = mCurrentNode.lock();
    return node && node->mReadOnly && !node->mItems.empty();
}

void qvlAnnotationsLayer::activateMarkup(const std::string& id, bool activate, bool readOnly)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (node == mCurrentNode.lock() && activate) return;
    for (const std::shared_ptr<qvlAnnotationNode>& each : std::vector(mNodes))
        if (each) each->setActive(false, false);
    mCurrentNode.reset();
    if (!node) return;
    if (activate) mCurrentNode = node;
    node->setActive(activate, readOnly);
}

void qvlAnnotationsLayer::setEditedMarkup(const std::string& id, bool edited)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    const std::shared_ptr<qvlAnnotationNode> current = mCurrentNode.lock();
    if (current && current != node) current->setEditing(false);
    if (!node) return;
    if (edited && !current) mCurrentNode = node;
    node->setEditing(edited);
    node->mReadOnly = !edited;
}

void qvlAnnotationsLayer::setMarkupVisible(const std::string& id, bool visible)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node) return;
    node->setItemsActive(visible);
    sendEvent(node, visible ? "shown" : "hidden");
}

void qvlAnnotationsLayer::deselectAll()
{
    for (const std::shared_ptr<qvlAnnotationNode>& node : std::vector(mNodes))
        if (node) node->setActive(false, false);
    mCurrentNode.reset();
}

std::string qvlAnnotationsLayer::nextMarkupId() const
{
    // Server text read as atoi reads it, saturating: one wider than int so
    // the largest id still has a successor.
    std::int64_t next = 1;
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes) {
        if (!node) continue;
        const std::int64_t value = leadingInt(node->mMarkupId);
        if (value >= next) next = value + 1;
    }
    return std::to_string(next);
}

std::string qvlAnnotationsLayer::timestamp() { return utcTimeStamp(); }

bool qvlAnnotationsLayer::sendEvent(const std::shared_ptr<qvlAnnotationNode>& node, const std::string& type)
{
    if (!node) return false;
    debugPrint(stderr, "notif:%s\n", type.c_str());
    if (mEventsSilenced || !mNoteTool.function) return false;
    const std::shared_ptr<void> target = mNoteTool.owner.lock();
    if (!target) return false;
    // A copy: the callback may set the slot again.
    const NoteToolFunction function = mNoteTool.function;
    function(target, node->mMarkupId, type);
    return true;
}

void qvlAnnotationsLayer::setPixelInfoCallback(const std::shared_ptr<void>& owner, PixelInfoFunction function)
{
    mPixelInfo = owner ? Slot<PixelInfoFunction>{owner, std::move(function)} : Slot<PixelInfoFunction>{};
}

void qvlAnnotationsLayer::setClipboardCallback(const std::shared_ptr<void>& owner, ClipboardFunction function)
{
    mClipboard = owner ? Slot<ClipboardFunction>{owner, std::move(function)} : Slot<ClipboardFunction>{};
}

void qvlAnnotationsLayer::setNoteToolCallback(const std::shared_ptr<void>& owner, NoteToolFunction function)
{
    mNoteTool = owner ? Slot<NoteToolFunction>{owner, std::move(function)} : Slot<NoteToolFunction>{};
}

} // namespace orvane
