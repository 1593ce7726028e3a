// Display, plug-in and booth names reach the calibration dialogs from the
// displays, the calibrator and the server: whatever they hold, the dialogs'
// documents must parse, build their groups, and keep every name one
// attribute value (a name never adds an action). No GL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "MasterScene.h"
#include "calibration/ui/CalibrateDialogMarkup.h"
#include "calibration/ui/DialogFrame.h"
#include "calibration/ui/MonitorStatusMarkup.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"

using namespace orvane;

namespace {

void quiet(void*, const char*, ...) {}

using Scene = fuzz::MasterScene;

std::vector<std::string> names(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0' || c == '\n')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The onClick attributes of the elements of a document and of its decoded
// pieces; a piece that does not parse ends the run.
std::size_t actionCount(const std::string& document)
{
    myXmlDoc doc(document);
    if (!doc.document) std::abort();
    std::size_t found = 0;
    std::vector<std::string> pieces;
    const auto walk = [&](auto& self, xmlNodePtr node) -> void {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("onClick"))) ++found;
            if (xmlChar* content = xmlGetProp(node, reinterpret_cast<const xmlChar*>("content"))) {
                pieces.push_back(base64Decode(reinterpret_cast<const char*>(content)));
                xmlFree(content);
            }
            self(self, node->children);
        }
    };
    walk(walk, xmlDocGetRootElement(doc.document));
    for (const std::string& piece : pieces)
        if (!piece.empty()) found += actionCount(piece);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1;
    static Scene scene;
    const std::vector<std::string> parts = names(std::string(reinterpret_cast<const char*>(data), size));
    const auto part = [&](std::size_t i) { return parts[i % parts.size()]; };

    CalibrateDialogTexts texts = calibrateDialogTexts(size & 1);
    texts.title += joinText({" ", part(0)});
    texts.boothText = part(1);
    texts.luminanceText = part(2);
    texts.centre = dialogCentre(size % 3);
    const std::string calibrate = calibrateDialogDocument(texts);
    // The names add no action to those the dialog writes with plain texts.
    static const std::size_t plainActions[2] = {actionCount(calibrateDialogDocument(calibrateDialogTexts(false))),
                                                actionCount(calibrateDialogDocument(calibrateDialogTexts(true)))};
    if (actionCount(calibrate) != plainActions[size & 1]) std::abort();

    MonitorStatusTexts status;
    status.centre = texts.centre;
    for (std::size_t i = 0; i < parts.size() && i < 8; ++i) {
        status.displayNames.push_back(parts[i]);
        status.displayIndexes.push_back(std::to_string(i));
    }
    const std::string monitor = monitorStatusDocument(status);
    static const std::size_t plainMonitorActions = actionCount(monitorStatusDocument({}));
    if (actionCount(monitor) != plainMonitorActions) std::abort();

    const auto layer = scene.master->createUIObjectsLayer(0);
    registerDialogTypes(*layer, {"titledObject", "alertDialog", "calibrate", "calibrateStatus"});
    const auto dialog = layer->CreateGroup(calibrate, true, nullptr, {});
    const auto monitorGroup = layer->CreateGroup(monitor, true, nullptr, {});
    if (!dialog || !monitorGroup) std::abort();
    // The plug-in names as the combo's rows: one row a name, its data the name.
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(dialog->getObject("displayPluginsCombo"))) {
        combo->setText(pluginListItems(parts));
        if (combo->mRows.size() != parts.size()) std::abort();
        for (std::size_t i = 0; i < parts.size(); ++i)
            // Control characters XML cannot hold are left out of the markup.
            if (combo->mRows[i]->getData() != unescapeXml(escapeAttribute(parts[i]))) std::abort();
        combo->updateList();
        combo->selectItemById(part(3), false);
    }
    layer->release();
    return 0;
}
