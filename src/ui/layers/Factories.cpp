#include "ui/layers/Factories.h"

#include <mutex>

#include "ui/layers/AnnotationsLayer.h"
#include "markup/UIObjectsLayer.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/Tooltip.h"

namespace orvane {

namespace {

std::mutex theFactoriesMutex;

ToolkitFactories& factories()
{
    static ToolkitFactories record;
    return record;
}

} // namespace

void setToolkitFactories(ToolkitFactories record)
{
    std::lock_guard lock(theFactoriesMutex);
    factories() = std::move(record);
}

ToolkitFactories toolkitFactories()
{
    std::lock_guard lock(theFactoriesMutex);
    return factories();
}

std::shared_ptr<qvlUIObjectsLayer> makeSharedUIObjectsLayer(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    if (record.uiObjectsLayer) return record.uiObjectsLayer(master);
    return std::make_shared<qvlUIObjectsLayer>(master);
}

std::shared_ptr<qvlAnnotationsLayer> makeSharedAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    if (record.annotationsLayer) return record.annotationsLayer(master);
    return std::make_shared<qvlAnnotationsLayer>(master);
}

std::shared_ptr<qvlTooltip> makeTooltip(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    return record.tooltip ? record.tooltip(master) : std::make_shared<qvlTooltip>(master);
}

// --- the annotations layer's base ------------------------------------------

void qvlAnnotationNode::removeItem(const std::shared_ptr<qvlAnnotationBase>& annotation)
{
    std::erase(mItems, annotation);
    if (mSelected.lock() == annotation) mSelected.reset();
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

std::shared_ptr<qvlAnnotationNode> qvlAnnotationsLayer::findNode(const std::string&) { return nullptr; }

bool qvlAnnotationsLayer::hasCurrentNodeItems() const
{
    const auto node = mCurrentNode.lock();
    return node && !node->mItems.empty();
}

void qvlAnnotationsLayer::deselectAll()
{
    if (const auto node = mCurrentNode.lock()) node->mSelected.reset();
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
