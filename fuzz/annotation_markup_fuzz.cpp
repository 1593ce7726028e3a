// A note's annotation markup as the proof server hands it over: any text is
// read into an annotations layer; what was read is written, read into a
// second layer and written again, and both writings must be the same (the
// same shapes, attributes and kept children, the same ids and stamps).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "annotations/ImageAnnotationsLayer.h"
#include "foundation/XmlDoc.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"

using namespace orvane;

namespace {

struct View {
    View()
    {
        const qvlRect rect{0, 0, 600, 800};
        instance->viewport.rect = instance->viewport.windowRect = rect;
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "fuzz", 0));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
#ifdef ORVANE_VIEWER_RESOURCES
        // The pins' and the pen's pictures: without them those shapes are not made.
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
#endif
    }
    std::shared_ptr<qvlViewerInstance> instance = makeSharedViewerInstance("fuzz");
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
};

/// Every node of the layer written, in node order, inside one root.
std::string writeAll(ImageAnnotationsLayer& layer)
{
    std::string all = "<root>";
    for (const std::shared_ptr<qvlAnnotationNode>& node : layer.mNodes)
        all += layer.nodeMarkup(node->mMarkupId).value_or("");
    return all + "</root>";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // libxml2 and unknown colours complain on standard error.
    orvane::fuzz::closeTargetStderr(argc, argv);
    // The layer masters and annotation layers as the program's start makes them.
    installUiArea();
    installAnnotations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    static View* const view = new View;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // With a markup id the text merges into the node of that id (its
    // modification stamp, which no reader takes, is the time of the merge).
    auto merged = std::make_shared<ImageAnnotationsLayer>(view->master);
    (void)merged->loadMarkup(text, std::nullopt);
    if (!merged->loadMarkup(text, std::string("1"))) __builtin_trap();
    (void)writeAll(*merged);

    auto first = std::make_shared<ImageAnnotationsLayer>(view->master);
    if (!first->loadMarkup(text, std::nullopt)) __builtin_trap();
    const std::string written = writeAll(*first);
    // The text a save sends and the element the node builds agree.
    for (const std::shared_ptr<qvlAnnotationNode>& node : first->mNodes) {
        xmlNodePtr element = node->toMarkup();
        std::string dumped;
        if (xmlBufferPtr buffer = xmlBufferCreate()) {
            xmlNodeDump(buffer, nullptr, element, 0, 0);
            dumped.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), std::size_t(xmlBufferLength(buffer)));
            xmlBufferFree(buffer);
        }
        xmlFreeNode(element);
        if (dumped != node->markupText()) __builtin_trap();
    }

    auto second = std::make_shared<ImageAnnotationsLayer>(view->master);
    (void)second->loadMarkup(written, std::nullopt);
    if (second->mNodes.size() != first->mNodes.size()) __builtin_trap();
    // Text that libxml2 only recovered (bytes that are no UTF-8 kept in a
    // text node) is not written back to the byte: the comparison is of what
    // we read and write.
    if (!myXmlDoc(written).isRecovered() && writeAll(*second) != written) __builtin_trap();
    for (const std::shared_ptr<qvlAnnotationNode>& node : second->mNodes)
        for (const std::shared_ptr<qvlAnnotationBase>& item : node->mItems) item->saveFrame(false);
    return 0;
}
