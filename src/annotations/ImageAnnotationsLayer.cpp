/*
 * Turns a kind name into a live annotation and draws what the layer holds. createAnnotation looks
 * the name up in one table, and the entry's function makes and initialises the object from the
 * layer's colour and thickness. The result is then attached to the current node and selected. A
 * null from any of these steps means that nothing was attached. The pen is also kept in mPending,
 * which draw paints last and dropPending clears.
 */
#include "annotations/ImageAnnotationsLayer.h"

#include <array>

#include "annotations/AnnotationMeasure.h"
#include "annotations/AnnotationPencil.h"
#include "annotations/AnnotationPins.h"
#include "annotations/AnnotationShapes.h"
#include "annotations/notes/Notes.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "ui/layers/Factories.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

using Annotation = std::shared_ptr<qvlAnnotationBase>;
using Master = std::shared_ptr<qvlLayerMaster>;
using Node = std::shared_ptr<qvlAnnotationNode>;

// The temporary measuring note of the toolbar's measure.
const std::string kTemporaryNote = "tempExclusive";

// Alpha is fixed at 1, so a new annotation's line colour starts opaque.
uiColor drawingColour(const qvlAnnotationsLayer& layer)
{
    return {layer.mDrawingColour.red, layer.mDrawingColour.green, layer.mDrawingColour.blue, 1.0f};
}

/// The master's assets folder with "/" separators, ending in "/".
std::string assetsFolder(const Master& master)
{
    // The folder is found by resolving one file in it and cutting after the last slash:
    // "/res/assets/pencil.tif" gives "/res/assets/". Without a slash the result is empty, because
    // npos + 1 wraps to 0.
    const std::string icon = myPath((master ? master->resourcesFolder() : std::string()) + "/assets/pencil.tif").fullPath();
    return icon.substr(0, icon.find_last_of('/') + 1);
}

/// The one-point rectangle at the centre of r, in single precision.
qvlRect centreOf(const qvlRect& r)
{
    // For top 10 and bottom 21 this gives 10 + 11 * 0.5 = 15.5.
    const float cy = float(r.top) + float(r.bottom - r.top) * 0.5f;
    const float cx = float(r.left) + float(r.right - r.left) * 0.5f;
    return {cy, cx, cy, cx};
}

template <class Shape>
Annotation makeShape(ImageAnnotationsLayer& layer, const Master& master, const Node& node, const qvlRect& r,
                     bool sameTool)
{
    auto shape = std::make_shared<Shape>(master, node);
    shape->mLineColour = drawingColour(layer);
    shape->mLineThickness = layer.mLineThickness;
    if (!shape->initWithRect(r.top, r.left, r.bottom, r.right)) return nullptr;
    shape->mShowPointerCross = sameTool;
    return shape;
}

// The rectangle and the tool flag are ignored: the pen has a fixed 46 x 46 box at the origin and
// is moved later.
Annotation makePen(ImageAnnotationsLayer& layer, const Master& master, const Node& node, const qvlRect&, bool)
{
    auto pen = std::make_shared<qvlAnnotationPencil>(master, node);
    if (!pen->initWithRect({0, 0, 46, 46}, assetsFolder(master) + "pencil.tif")) return nullptr;
    pen->mDrawOffset = {-8, -40}; // the pencil's tip on the pointer
    pen->mLineColour = drawingColour(layer);
    pen->mLineThickness = layer.mLineThickness;
    pen->setDisplayed(255);
    pen->mLiftTime = 0;
    // The node receives the same pen in createAnnotation, so resetting mPending later does not
    // destroy it.
    layer.mPending = pen;
    return pen;
}

// Only the centre of r counts, so a pin does not depend on the size of the given rectangle.
template <class Pin>
Annotation makePin(ImageAnnotationsLayer& layer, const Master& master, const Node& node, const qvlRect& r,
                   const char* stem, std::array<float, 2> offset)
{
    auto pin = std::make_shared<Pin>(master, node);
    if (!pin->initWithRect(centreOf(r), assetsFolder(master) + stem, "na", 0)) return nullptr;
    pin->mDrawOffset = offset;
    pin->mLineColour = drawingColour(layer);
    return pin;
}

// make is a plain function pointer, so an entry may be a lambda only if it captures nothing. The
// pins use one to bind their picture and offset.
struct Kind {
    const char* name;
    Annotation (*make)(ImageAnnotationsLayer&, const Master&, const Node&, const qvlRect&, bool sameTool);
};
// Every kind a tool or the markup names, in one place. The pins' offsets put
// the picture's tip on the marked point.
const Kind kKinds[] = {
    {"rect", makeShape<qvlAnnotationRectangle>},
    {"oval", makeShape<qvlAnnotationOval>},
    {"measure", makeShape<qvlAnnotationMeasure>},
    {"pen", makePen},
    {"bitmap",
     [](ImageAnnotationsLayer& l, const Master& m, const Node& n, const qvlRect& r, bool) {
         return makePin<qvlAnnotationBitmap>(l, m, n, r, "pin", {-13, -28});
     }},
    {"densitometer",
     [](ImageAnnotationsLayer& l, const Master& m, const Node& n, const qvlRect& r, bool) {
         return makePin<qvlAnnotationDensito>(l, m, n, r, "densitometer", {-16, -16});
     }},
};

} // namespace

std::shared_ptr<qvlAnnotationBase> ImageAnnotationsLayer::createAnnotation(const std::string& kind,
                                                                          const qvlRect& rect)
{
    Node node = mCurrentNode.lock();
    // A current node of another note must not receive the annotation. The weak pointer is locked
    // again after addNode to pick up the new node.
    if (!node || node->mNoteId != mNoteId) {
        addNode("");
        node = mCurrentNode.lock();
    }
    if (!node) return nullptr;
    const bool sameTool = kind == mCurrentTool;
    // This must come before entry->make, because the shape and pen makers copy the thickness from
    // the layer.
    mLineThickness = ui::uiScaleFloat(2.5f);

    const Kind* entry = nullptr;
    for (const Kind& k : kKinds)
        if (kind == k.name) entry = &k;
    if (!entry) return nullptr;
    const Master master = getLayerMaster();
    const Annotation annotation = entry->make(*this, master, node, rect, sameTool);
    if (!annotation) return nullptr;

    if (node->mNoteId == kTemporaryNote) {
        annotation->showDeleteButton(false);
        annotation->mBadgeNumber = 0;
    } else {
        annotation->showDeleteButton(true);
        annotation->mBadgeNumber = leadingInt(node->mMarkupId);
    }
    annotation->setTypeName(kind);
    // Locking the weak pointer gives null when no shared_ptr holds the layer, where
    // shared_from_this would throw.
    annotation->setLayer(weak_from_this().lock());
    node->mItems.push_back(annotation);
    if (master) master->setNeedsDisplay();
    setSelected(annotation);
    return annotation;
}

bool ImageAnnotationsLayer::handleMouseEvent(bool pressed, int x, int y)
{
    return processMouse(pressed, qvlViewPoint(float(x), float(y), true, true, getLayerMaster()));
}

void ImageAnnotationsLayer::dropPending()
{
    if (const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(mPending)) {
        pen->setIconVisible(false);
        pen->mLiftTime = 0;
    }
    mPending.reset();
}

void ImageAnnotationsLayer::draw()
{
    // Both loops run over copies, so an item that changes the lists while drawing cannot
    // invalidate the iteration.
    for (const Node& node : std::vector(mNodes)) {
        if (!node) continue;
        for (const Annotation& item : std::vector(node->mItems))
            // A tool's new annotation shows once the pointer has touched it.
            if (item && !(item->mInCreation && !item->mMoved)) item->draw();
    }
    if (const Annotation pending = mPending) pending->draw();
}

void installAnnotations()
{
    // Starts from the installed set and replaces a single slot, so the other factories stay in
    // place.
    ToolkitFactories factories = toolkitFactories();
    factories.annotationsLayer = [](const std::shared_ptr<qvlLayerMaster>& master) -> std::shared_ptr<qvlAnnotationsLayer> {
        return std::make_shared<ImageAnnotationsLayer>(master);
    };
    setToolkitFactories(std::move(factories));
    installNotesFeature();
}

} // namespace orvane
