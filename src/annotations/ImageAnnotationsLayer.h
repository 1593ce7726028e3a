#pragma once

// The annotations layer every image view gets (through the toolkit's
// factory slot, installed by installAnnotations): the toolkit's layer with
// annotation creation, the pointer interaction and the drawing, and the
// viewer's annotations of one image (notes load into it and are written
// from it).
//
// Pointer work without a tool picks, moves and resizes annotations and
// presses their delete buttons; with a tool ("rect", "oval", "measure",
// "pen", "bitmap", "densitometer") it draws the annotation the layer master
// created when the tool started. The temporary note "tempExclusive" (the
// toolbar's measure) keeps at most one annotation per tool and shows no
// delete buttons.
//
// Ownership as the toolkit's layer: held by its master, owns its nodes.
// Threads: its view's UI thread's (LayerMaster.h): pointer events, drawing
// and, between frames, the note operations; no lock of its own.

#include <memory>
#include <optional>
#include <string>

#include "ui/layers/AnnotationsLayer.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class ImageAnnotationsLayer : public qvlAnnotationsLayer, public ViewerAnnotations {
public:
    explicit ImageAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master) : qvlAnnotationsLayer(master) {}

    /// A new annotation of the kind in the current node (a node is added
    /// when there is none or it belongs to another note), made the node's
    /// selection; none for an unknown kind or a picture that does not load.
    std::shared_ptr<qvlAnnotationBase> createAnnotation(const std::string& kind, const qvlRect& rect) override;
    bool processMouse(bool pressed, const qvlViewPoint& point) override;
    bool dragWithTool(const qvlViewPoint& point) override;
    bool handleMouseEvent(bool pressed, int x, int y) override;
    /// Hides the pending pen's icon and forgets it.
    void dropPending() override;
    /// Every node's annotations in order (a tool's new annotation once the
    /// pointer touched it), the pending pen once more on top.
    void draw() override;

    // -- the annotation markup
    /// Reads a `markup` element, or a root's `markup` children, into nodes;
    /// with a markup id the root `markup` takes that id and merges into the
    /// node of the id when there is one. Text that does not parse reads
    /// nothing; always true.
    bool loadMarkup(const std::string& text, const std::optional<std::string>& markupId);
    /// One `markup` element; false when the element is no `markup`.
    bool readMarkupElement(xmlNodePtr element, bool merge);
    /// Every `markup` element from `first` on among its siblings.
    bool readMarkupList(xmlNodePtr first, bool merge);
    /// One annotation in the current node for each `shape` from `first` on.
    bool createFromShapeElement(xmlNodePtr first);
    /// A pen from a `shape` of type "pen" and its `line` segments; false
    /// without an element or when no pen is made.
    bool createPenFromShapeElement(xmlNodePtr shape);

    // -- the viewer's annotations of the image
    void dropCurrentNode() override { mCurrentNode.reset(); }
    void clearNodes() override { qvlAnnotationsLayer::clearNodes(); }
    void setCurrentIdText(const std::string& id) override { mNoteId = id; }
    void loadMarkup(const std::string& markup) override { (void)loadMarkup(markup, std::nullopt); }
    void deselectAll() override { qvlAnnotationsLayer::deselectAll(); }
    bool deleteMarkup(const std::string& id) override { return qvlAnnotationsLayer::deleteMarkup(id); }
    void setEditedMarkup(const std::string& id, bool edited) override
    {
        qvlAnnotationsLayer::setEditedMarkup(id, edited);
    }
    std::optional<std::string> nodeMarkup(const std::string& id) override;

    /// Whether the last press left the button down.
    bool buttonDown() const { return mButtonDown; }

private:
    void notePointer(const qvlViewPoint& point);
    bool pressOrReleaseWithoutTool(bool pressed, const qvlViewPoint& point);
    bool penPressOrRelease(bool pressed);
    bool hover(const qvlViewPoint& point);
    void dragPen(const qvlViewPoint& point);

    bool mButtonDown = false;
};

/// Installs the factory that gives every image view this layer, over the
/// toolkit factories installed so far.
void installAnnotations();

} // namespace orvane
