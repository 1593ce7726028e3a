#pragma once

// The annotations layer of an image view with its nodes and annotations, as
// the layer master, the image's drawing and the viewer see them: one node
// per note markup (a markup id, the note it belongs to, its annotations in
// creation order and the selected one), the current node, the tool and the
// colour of new annotations, and the events the layer reports to the page.
// The annotations area builds the annotation classes, creation, drawing and
// pointer work on these bases; a bare layer holds nodes but creates nothing
// and consumes no event.
//
// Ownership: the master holds its layer, the layer its nodes, a node its
// annotations. Back references (node to layer and master, annotation to
// node) and callback targets are weak. Threads: its view's UI thread's
// (LayerMaster.h): pointer events, drawing and, between frames, the note
// operations; no lock of its own.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "markup/AttributeValues.h"
#include "ui/layers/Layer.h"
#include "ui/layers/ViewPoint.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

class qvlAnnotationNode;
class qvlAnnotationsLayer;

/// What one annotation writes as its `shape` element: the attributes in
/// their order and a pen's `line` segments (x1, y1, x2, y2). The element and
/// the node's markup text are both made from it.
struct qvlShapeRecord {
    std::vector<std::pair<const char*, std::string>> attributes;
    std::vector<std::array<std::string, 4>> lines;
    /// Appends `<shape .../>` (or with its lines) as libxml2 dumps it.
    void appendText(std::string& out) const;
    /// A new element (the caller owns it).
    xmlNodePtr toElement() const;
};

/// One annotation of an image: a layer widget with a kind name ("rect",
/// "oval", "measure", "bitmap", "densitometer", "pen"). The operations below
/// are the family's slots beyond the layer item's; each does nothing here.
/// The item's mVisible flag is the annotation's editing flag: the delete
/// button shows and takes presses only while it is set.
class qvlAnnotationBase : public qvlLayerWidget {
public:
    qvlAnnotationBase(const std::shared_ptr<qvlLayerMaster>& master, std::string typeName)
        : qvlLayerWidget(master), mTypeName(std::move(typeName))
    {
        mVisible = false;
    }
    qvlAnnotationBase(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner,
                      std::string typeName)
        : qvlAnnotationBase(master, std::move(typeName))
    {
        mOwner = owner;
    }
    /// Forgets the owner, then the widget's release.
    void release() override;
    /// A new `shape` element of shapeRecord; the caller owns it.
    xmlNodePtr toShapeElement() override { return shapeRecord().toElement(); }
    /// The kind as `type` and the colour as "rgb(R%,G%,B%)" (each component
    /// times 100, cut to an integer); the classes add their geometry.
    virtual qvlShapeRecord shapeRecord();

    const std::string& typeName() const { return mTypeName; }
    void setTypeName(std::string name)
    {
        checkUIThread();
        mTypeName = std::move(name);
    }
    std::shared_ptr<qvlAnnotationNode> owner() const { return mOwner.lock(); }
    bool isEditing() const { return mVisible; }
    void setEditing(bool editing)
    {
        checkUIThread();
        mVisible = editing;
    }

    /// Redraws the annotation's label; for the pen, shows or hides its icon.
    virtual void updateLabel(bool) {}
    /// Puts the label where it belongs; for the pen, completes its drawing
    /// once the pen has been lifted long enough.
    virtual void placeLabel() {}
    /// The last pointer position while drawing (display coordinates).
    virtual void trackPointer(int, int) {}
    virtual void beginInteraction() {}
    virtual void endInteraction() {}
    /// The node was activated or deactivated.
    virtual void activate() {}
    virtual void deactivate() {}
    /// Picks the handle under the pointer (display coordinates), if any.
    virtual void grabHandle(int, int) {}
    /// What the annotation measures or reads, as plain text; empty for most.
    virtual std::string getValueText() { return {}; }
    /// Writes depth only, around the annotation: nothing drawn after it at
    /// a greater depth covers it.
    virtual void drawDepthMask() {}
    virtual void drawLinkLine() {}

    /// Multiplies the alpha of the outline (rectangle, oval, pen) and of a pin's picture.
    float mOutlineOpacity = 1.0f;
    /// Drawn in white (hovered or pressed).
    bool mHighlighted = false;

protected:
    std::string mTypeName;
    std::weak_ptr<qvlAnnotationNode> mOwner;
};

/// The annotations of one note markup, with the selected one.
class qvlAnnotationNode : public std::enable_shared_from_this<qvlAnnotationNode> {
public:
    qvlAnnotationNode() = default;
    qvlAnnotationNode(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationsLayer>& layer);
    /// Forgets the layer's pending annotation when it is one of the node's.
    virtual ~qvlAnnotationNode();
    qvlAnnotationNode(const qvlAnnotationNode&) = delete;
    qvlAnnotationNode& operator=(const qvlAnnotationNode&) = delete;

    /// Removes the first occurrence; a removed selection or pending
    /// annotation is forgotten. An annotation not in the node is ignored.
    virtual void removeItem(const std::shared_ptr<qvlAnnotationBase>& annotation);
    /// Each annotation begins its interaction and activates, or deactivates;
    /// then the read-only flag is taken and the selection forgotten.
    virtual void setActive(bool active, bool readOnly);
    /// Shows or hides every annotation (hidden ones are neither drawn nor hit).
    virtual void setItemsActive(bool active);
    /// The selected annotation's value text to the layer's value callback.
    virtual void reportSelectedValue();
    /// The editing flag, given to every annotation too.
    void setEditing(bool editing);
    /// A new `markup` element (the caller owns it): the stored element's
    /// attributes and kept children, then `id`, `created` and `modified`,
    /// then one `shape` per annotation in order.
    virtual xmlNodePtr toMarkup();
    /// toMarkup as text, without building the shapes' elements.
    std::string markupText();
    /// Keeps a deep copy of the element without its direct `shape` children.
    virtual void setStoredElement(xmlNodePtr element);
    xmlNodePtr storedElement() const { return mStoredElement.get(); }

    std::shared_ptr<qvlAnnotationsLayer> layer() const { return mLayer.lock(); }
    std::shared_ptr<qvlLayerMaster> master() const { return mMaster.lock(); }

    std::weak_ptr<qvlLayerMaster> mMaster;
    std::weak_ptr<qvlAnnotationsLayer> mLayer;
    std::vector<std::shared_ptr<qvlAnnotationBase>> mItems;
    std::weak_ptr<qvlAnnotationBase> mSelected;
    std::string mMarkupId;
    std::string mNoteId;
    std::string mCreated;
    std::string mModified;
    bool mEditing = false;
    bool mReadOnly = false;

protected:
    /// Reports a call off the view's UI thread (a node made without a
    /// master: none).
    qvlUIThreadCheck checkUIThread;

private:
    struct FreeNode {
        void operator()(xmlNodePtr node) const { xmlFreeNode(node); }
    };
    std::unique_ptr<xmlNode, FreeNode> mStoredElement;
};

/// The annotation markup's colour text of a colour: "rgb(R%,G%,B%)".
std::string annotationColorText(const uiColor& colour);
/// Sets the attribute of the element (replacing one of that name).
void setMarkupAttribute(xmlNodePtr element, const char* name, const std::string& value);

/// The annotations layer of an image view, named "annotations": its nodes by
/// markup id and note id, the current node, the tool and the colour of new
/// annotations, the pen being drawn and the callbacks of the image.
class qvlAnnotationsLayer : public qvlLayer {
public:
    explicit qvlAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master) : qvlLayer(master)
    {
        mName = "annotations";
    }
    /// Drops the callbacks, then every node.
    ~qvlAnnotationsLayer() override;

    // -- what the master and the image's drawing call
    /// A new annotation of the kind in the current node, made its selection;
    /// none here.
    virtual std::shared_ptr<qvlAnnotationBase> createAnnotation(const std::string& kind, const qvlRect& rect);
    /// The current node's selection (nothing without a current node).
    virtual void setSelected(const std::shared_ptr<qvlAnnotationBase>& annotation);
    virtual std::shared_ptr<qvlAnnotationBase> getSelected();
    /// The first node whose note id or markup id is the id (exactly).
    virtual std::shared_ptr<qvlAnnotationNode> findNode(const std::string& id);
    /// Drops the pen being drawn.
    virtual void dropPending()
    {
        checkUIThread();
        mPending.reset();
    }
    /// A press (pressed) or release at a position in display coordinates.
    virtual bool handleMouseEvent(bool /*pressed*/, int /*x*/, int /*y*/) { return false; }
    /// A press or release, the point in display and document coordinates.
    virtual bool processMouse(bool /*pressed*/, const qvlViewPoint&) { return false; }
    /// A move, with or without a button held.
    virtual bool dragWithTool(const qvlViewPoint&) { return false; }
    /// While any annotation is dragged along the image.
    bool isDraggingItem() override;
    void release() override
    {
        checkUIThread();
        clearNodes();
    }

    // -- nodes
    /// Makes the node of the id current, or adds a node (the id, else the
    /// layer's note id, else the next free number) and sends "created".
    virtual bool addNode(const std::string& id);
    virtual void removeNode(const std::shared_ptr<qvlAnnotationNode>& node);
    /// Sends "deleted" and removes the node; false when no node has the id.
    virtual bool deleteMarkup(const std::string& id);
    /// Forgets the current node and removes every node, without events.
    virtual void clearNodes();
    /// The node's first annotation's frame in display coordinates (top,
    /// left, bottom, right); four times -1 without such a node or annotation.
    virtual qvlRect getMarkupBounds(const std::string& id);
    /// A read-only current node with annotations: the image keeps what it
    /// draws over itself clear of them.
    virtual bool hasCurrentNodeItems() const;
    virtual void activateMarkup(const std::string& id, bool activate, bool readOnly);
    virtual void setEditedMarkup(const std::string& id, bool edited);
    /// Shows or hides the node's annotations and sends "shown" or "hidden".
    virtual void setMarkupVisible(const std::string& id, bool visible);
    /// Every node deactivated, none current.
    virtual void deselectAll();
    /// One more than the largest markup id read as a number (at least 1).
    std::string nextMarkupId() const;
    /// Now in UTC, "YYYY-MM-DDTHH:MM:SSZ".
    static std::string timestamp();
    /// Logs "notif:<type>" and hands the node's markup id and the type to the
    /// event callback; false when it was only logged.
    virtual bool sendEvent(const std::shared_ptr<qvlAnnotationNode>& node, const std::string& type);

    // Callback slots the image's drawing binding fills; an empty owner
    // clears the slot. Owners are held weakly.
    template <class F>
    struct Slot {
        std::weak_ptr<void> owner;
        F function;
    };
    /// (view, x, y in display pixels, wrap) -> the pixel read-out there,
    /// boxed as tooltip markup when wrap is set.
    using PixelInfoFunction = std::function<std::string(const std::shared_ptr<void>& owner, int x, int y, bool wrap)>;
    /// (view, value text of a measuring annotation).
    using ClipboardFunction = std::function<void(const std::shared_ptr<void>& owner, const std::string& text)>;
    /// (image, markup id, event type).
    using NoteToolFunction =
        std::function<void(const std::shared_ptr<void>& owner, const std::string& markupId, const std::string& type)>;
    void setPixelInfoCallback(const std::shared_ptr<void>& owner, PixelInfoFunction function);
    void setClipboardCallback(const std::shared_ptr<void>& owner, ClipboardFunction function);
    void setNoteToolCallback(const std::shared_ptr<void>& owner, NoteToolFunction function);
    const Slot<PixelInfoFunction>& pixelInfoCallback() const { return mPixelInfo; }
    const Slot<ClipboardFunction>& clipboardCallback() const { return mClipboard; }
    const Slot<NoteToolFunction>& noteToolCallback() const { return mNoteTool; }

    std::vector<std::shared_ptr<qvlAnnotationNode>> mNodes;
    std::string mCurrentTool;
    std::weak_ptr<qvlAnnotationNode> mCurrentNode;
    uiColor mDrawingColour{};
    float mLineThickness = 2.5f;
    std::shared_ptr<qvlAnnotationBase> mPending;
    /// The note that new nodes belong to; empty for none.
    std::string mNoteId;
    /// Set while the master ends a tool: the closing release reports nothing.
    bool mEventsSilenced = false;

private:
    Slot<PixelInfoFunction> mPixelInfo;
    Slot<ClipboardFunction> mClipboard;
    Slot<NoteToolFunction> mNoteTool;
};

} // namespace orvane
