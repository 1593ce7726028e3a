#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "markup/AttributeValues.h"
#include "ui/layers/Layer.h"
#include "ui/layers/ViewPoint.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

/// One annotation of an image: a layer widget with a type name ("rect",
/// "oval", "measure", "bitmap", "densitometer", "pen"). The annotations area
/// builds the shapes.
class qvlAnnotationBase : public qvlLayerWidget {
public:
    qvlAnnotationBase(const std::shared_ptr<qvlLayerMaster>& master, std::string typeName)
        : qvlLayerWidget(master), mTypeName(std::move(typeName))
    {
    }
    const std::string& typeName() const { return mTypeName; }
    /// Redraws the annotation's label; the pen starts drawing on true.
    virtual void updateLabel(bool) {}

protected:
    std::string mTypeName;
};

/// The annotations of one markup id, with the selected one.
class qvlAnnotationNode {
public:
    virtual ~qvlAnnotationNode() = default;
    /// Removes the annotation; a removed selection is cleared.
    virtual void removeItem(const std::shared_ptr<qvlAnnotationBase>& annotation);

    std::vector<std::shared_ptr<qvlAnnotationBase>> mItems;
    std::weak_ptr<qvlAnnotationBase> mSelected;
};

/// The annotations layer of an image view, named "annotations": the current
/// tool and node, the drawing colour and the interaction state machine the
/// master drives. The annotations area fills in the machine; the base holds
/// the state the master reads and writes and consumes no event.
class qvlAnnotationsLayer : public qvlLayer {
public:
    explicit qvlAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master) : qvlLayer(master)
    {
        mName = "annotations";
    }

    /// A new annotation of the kind in the current node, made its selection.
    virtual std::shared_ptr<qvlAnnotationBase> createAnnotation(const std::string& kind, const qvlRect& rect);
    virtual void setSelected(const std::shared_ptr<qvlAnnotationBase>& annotation);
    virtual std::shared_ptr<qvlAnnotationBase> getSelected();
    virtual std::shared_ptr<qvlAnnotationNode> findNode(const std::string& markupId);
    /// Drops the annotation being drawn.
    virtual void dropPending() { mPending.reset(); }
    /// Window-pixel event in the master's types.
    virtual bool handleMouseEvent(int /*type*/, int /*x*/, int /*y*/) { return false; }
    /// A press (or release) in image coordinates.
    virtual bool processMouse(bool /*pressed*/, const qvlViewPoint&) { return false; }
    /// A move in image coordinates with the current tool.
    virtual bool dragWithTool(const qvlViewPoint&) { return false; }

    /// The current node holds annotations (the image is veiled while it does).
    virtual bool hasCurrentNodeItems() const;
    /// No annotation of the layer is selected afterwards.
    virtual void deselectAll();

    // Callback slots the image's drawing binding fills; an empty owner
    // clears the slot. Owners are held weakly.
    template <class F>
    struct Slot {
        std::weak_ptr<void> owner;
        F function;
    };
    /// (view, x, y) -> the pixel-information markup at that view point.
    using PixelInfoFunction = std::function<std::string(const std::shared_ptr<void>& owner, int x, int y)>;
    using ClipboardFunction = std::function<void(const std::shared_ptr<void>& owner)>;
    /// (image, state text of the note and measure tools).
    using NoteToolFunction = std::function<void(const std::shared_ptr<void>& owner, const std::string& state)>;
    void setPixelInfoCallback(const std::shared_ptr<void>& owner, PixelInfoFunction function);
    void setClipboardCallback(const std::shared_ptr<void>& owner, ClipboardFunction function);
    void setNoteToolCallback(const std::shared_ptr<void>& owner, NoteToolFunction function);
    const Slot<PixelInfoFunction>& pixelInfoCallback() const { return mPixelInfo; }
    const Slot<ClipboardFunction>& clipboardCallback() const { return mClipboard; }
    const Slot<NoteToolFunction>& noteToolCallback() const { return mNoteTool; }

    std::string mCurrentTool;
    std::weak_ptr<qvlAnnotationNode> mCurrentNode;
    uiColor mDrawingColour{};
    std::shared_ptr<qvlAnnotationBase> mPending;
    /// Tells the page about annotation events; detached while the master
    /// ends a tool without one.
    std::function<void(const std::string& event)> mPageEventCallback;

private:
    Slot<PixelInfoFunction> mPixelInfo;
    Slot<ClipboardFunction> mClipboard;
    Slot<NoteToolFunction> mNoteTool;
};

} // namespace orvane
