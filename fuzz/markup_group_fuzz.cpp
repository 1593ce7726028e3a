// Group documents come from the server's widgets and from panels built with
// server texts, with markup nested in base64: any bytes must give a group or
// none, laid out, scrolled and offered mouse events without a fault. No GL.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "MasterScene.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"

using namespace orvane;

namespace {

// Has the variadic signature libxml2 wants for its generic error handler, and drops the message.
void quiet(void*, const char*, ...) {}

// Stands in for the toolkit's controls: takes its place and size from its
// box and takes every other event.
class FuzzObject : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    // Only the first element under the root is read; text and comment nodes before it are skipped.
    // The answer is true even for markup without a root or child, so the object then keeps its
    // defaults.
    bool loadFromMarkup(const std::string& markup) override
    {
        myXmlDoc doc(markup);
        const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
        for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            mGeometry.readXmlAttributes(child);
            mObjectVisible = readBoolAttribute(child, "visible", true);
            mMaskOverPrevious = readBoolAttribute(child, "maskOverPrevious", false);
            myDynamic = readBoolAttribute(child, "dynamic", false);
            break;
        }
        return true;
    }
    bool isDynamic() const override { return myDynamic; }
    // The three handlers share one counter and each tests a different bit of it, so taken and
    // refused events alternate in a repeatable pattern. If the third event is a move, 3 & 1 is set
    // and it is taken; a right click as the fourth is taken as well, by 4 & 4.
    bool mouseMoved(const qvlViewPoint&) override { return (++myEvents & 1) != 0; }
    bool mouseLeftButton(bool, const qvlViewPoint&) override { return (++myEvents & 2) != 0; }
    bool mouseRightButton(bool, const qvlViewPoint&) override { return (++myEvents & 4) != 0; }

private:
    bool myDynamic = false;
    unsigned myEvents = 0;
};

using Scene = fuzz::MasterScene;

// Used both to register the types and to name them in the synthesized document, so the two must
// agree. The i % 4 in synthesized() relies on there being four entries.
const char* const kKinds[] = {"fuzzWidget", "spacer", "sticker", "rect"};

// Wraps the input in a well-formed document, so that its bytes reach the layout even when they are
// no markup themselves. The text is split at NULs: part 0 becomes the group's content and each
// later part an object's. Base64 keeps quotes and angle brackets out of the attributes.
std::string synthesized(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::string document = "<root><groupBox id='g' type='strip' content='" + base64Encode(parts[0]) + "'/>";
    // The part's number chooses the attributes. Part 5 is a "spacer" (5 % 4 = 1) with id o2,
    // needsAlignment 0 because bit 4 is set, and no automatic horizontal alignment because bit 8
    // is not. Ids repeat from the fourth object on, so duplicates are covered too.
    for (std::size_t i = 1; i < parts.size(); ++i)
        document += std::string("<object64 type='") + kKinds[i % 4] + "' id='o" + std::to_string(i % 3) +
                    "' needsAlignment='" + ((i & 4) ? "0" : "1") + "' needsAutomaticHorizontalAlignment='" +
                    ((i & 8) ? "1" : "0") + "' content='" + base64Encode(parts[i]) + "'/>";
    return document + "</root>";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    // Duplicate ids and repairs are reported on standard error.
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // layout and events, not libxml2's limits
    // Built on the first input and reused; the layer is made anew for each input and released at
    // the end.
    static Scene scene;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto layer = scene.master->createUIObjectsLayer(0);
    // The types are registered before either document is loaded, since the objects in them are
    // created by type name.
    for (const char* kind : kKinds)
        layer->registerObjectType(kind, [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<FuzzObject>(m, nullptr);
        });

    // The input is tried first as a document of its own, then as the parts of a synthesized one,
    // both in the same layer.
    layer->CreateGroup(text, true, nullptr, {});
    layer->CreateGroup(synthesized(text), true, nullptr, {});
    for (const std::shared_ptr<qvlUIGroup>& group : layer->groups()) {
        group->arrangeChildren();
        group->updateScrollBars();
        // A group may lack either bar, hence the null test. Setting the value to one half puts the
        // content at a scrolled position before the drag and the second layout.
        for (qvlUIScrollBar* bar : {static_cast<qvlUIScrollBar*>(group->mHorizontalScrollBar.get()),
                                    static_cast<qvlUIScrollBar*>(group->mVerticalScrollBar.get())})
            if (bar) bar->mValue = 0.5f;
        for (const char* name : {"x", "y", "width", "height", "opacity"}) (void)group->getProperty(name);
        group->beginDrag(5, 5);
        group->dragTo(400, 300);
        group->endDrag();
        // The priority is up to twelve bytes of raw input, so it need not be a number. The
        // children are arranged again afterwards, to lay the group out with the drag and the new
        // properties applied.
        group->setProperty("priority", text.substr(0, 12));
        group->setProperty("fadeEffect", size & 1 ? "true" : "false");
        group->arrangeChildren();
    }
    // The points include the origin and one with a negative x. Each gets a move, a full left click
    // and a right press.
    for (const auto& [x, y] : {std::pair{10, 10}, {400, 300}, {799, 599}, {-5, 300}, {0, 0}}) {
        const qvlViewPoint point(float(x), float(y), false, false, scene.master);
        layer->mouseMoved(point);
        layer->mouseButton(true, point);
        layer->mouseButton(false, point);
        layer->rightMouseDown(true, point);
    }
    layer->release();
    return 0;
}
