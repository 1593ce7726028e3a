/*
 * Builds a white box with one line of text as markup, has the master's UI-objects layer turn it
 * into an object, and hands the document a small adapter around it. Through that adapter the
 * document sets the step's text, passes in the cell to draw in and ends the overlay. The cell and
 * the status text live on the object under its lock, and drawing reads the cell from there, so it
 * has to be stored before the object draws.
 */
#include "documents/InitializingOverlay.h"

#include <algorithm>

#include "foundation/ApplicationServices.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

constexpr const char* kKind = "initializeObject";

// The document's side of the overlay: its step, its cell, its removal.
class LayerOverlay : public ImageStatusOverlay {
public:
    // Holds the object strongly and the layer weakly: the object outlasts its layer if need be,
    // and the overlay never keeps the layer alive.
    LayerOverlay(std::shared_ptr<initializeObject> object, std::weak_ptr<qvlUIObjectsLayer> layer)
        : myObject(std::move(object)), myLayer(std::move(layer))
    {
    }
    void setStatusText(const std::string& text) override
    {
        {
            myMutexLock hold(myObject->lock);
            myObject->statusText = text;
        }
        // Child 0 is the markup's only text field. Without it the text is still kept for
        // getStatusText. The lock is already released here and covers just the stored string.
        if (const auto field = myObject->getObjectAt(0)) field->setText(text);
        myObject->updateAppearance();
    }
    std::string getStatusText() override
    {
        myMutexLock hold(myObject->lock);
        return myObject->statusText;
    }
    void release() override
    {
        // A living layer must drop the object from its own list; once the layer is gone, the
        // object is released directly.
        if (const auto layer = myLayer.lock())
            layer->removeObject(myObject);
        else
            myObject->release();
    }
    void drawInCell(const qvlRect& cell) override
    {
        {
            // The hold ends before draw, which takes the same lock itself.
            myMutexLock hold(myObject->lock);
            myObject->cellRect = cell;
        }
        myObject->draw();
    }

    std::shared_ptr<initializeObject> myObject;
    std::weak_ptr<qvlUIObjectsLayer> myLayer;
};

} // namespace

initializeObject::initializeObject(const std::shared_ptr<qvlLayerMaster>& master,
                                   const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner), lock("initializeObject")
{
}

initializeObject::~initializeObject() = default;

void initializeObject::draw()
{
    myMutexLock hold(lock);
    setParentRect(cellRect, false);
    const double width = cellRect.right - cellRect.left;
    // A cell without width, such as the default before drawInCell, draws nothing.
    if (width == 0) return;
    if (const std::shared_ptr<qvlUITextField> field = getObjectAt(0)) {
        field->mGeometry.offsetFromParentX = 0;
        field->mGeometry.offsetFromParentY = 0;
        // A cell 350 wide gives 10 before scaling; one 700 wide gives 20, capped to 18.
        field->mFontSize = ui::uiScaleInt(std::min(int(width / 35), 18));
        field->updateLayout(getBounds(false), true);
    }
    mInArrangement = false;
    // The cell is already white: only the text goes over it.
    mNoFrame = true;
    qvlUIObjectRect::draw();
}

// GCC 12 at -O3 takes a string's assignment from a one-letter literal for an
// overlapping copy of impossible size: a known false warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string initializingOverlayMarkup(const std::string& id)
{
    // A named local, so it stays in force until the return expression has written the text field.
    ForceNoTextureScope noTexture;
    uiBuilder builder;
    uiObjectParams object;
    object.id = id;
    object.type = kKind;
    object.x = "0";
    object.y = "0";
    object.width = "100%";
    object.height = "100%";
    object.color = "rgba(100%,100%,100%,100%)";
    object.align = "absolute";
    uiTextFieldParams field;
    field.id = "infoText";
    field.x = "0%";
    field.y = "50%";
    field.width = "100%";
    field.height = "24";
    field.align = "center";
    field.color = "black";
    field.weight = "normal";
    // Only a starting size: draw replaces it from the cell's width.
    field.fontSize = 22;
    field.text = translateString("Initializing...");
    field.editable = false;
    field.number = false;
    field.maximumCount = 1000;
    return builder.beginObjectXml(object, true) + builder.writeTextField(field) + uiBuilder::endObjectXml();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::shared_ptr<ImageStatusOverlay> makeInitializingOverlay(const std::shared_ptr<qvlLayerMaster>& master,
                                                            const std::string& id)
{
    const std::string markup = initializingOverlayMarkup(id);
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return nullptr;
    // Registered before addObject, which gets just the kind's name. The factory receives the
    // master as an argument and captures nothing, so it holds no reference to it.
    layer->registerObjectType(kKind, [](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<initializeObject>(m, nullptr);
    });
    auto object =
        std::dynamic_pointer_cast<initializeObject>(layer->addObject(kKind, id, markup, nullptr, true));
    if (!object) return nullptr;
    return std::make_shared<LayerOverlay>(std::move(object), layer);
}

std::shared_ptr<initializeObject> initializingObjectOf(const ImageStatusOverlay& overlay)
{
    const auto* own = dynamic_cast<const LayerOverlay*>(&overlay);
    // The pointer form of the cast yields null for another kind of overlay instead of throwing.
    return own ? own->myObject : nullptr;
}

} // namespace orvane
