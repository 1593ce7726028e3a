// Display, plug-in and booth names reach the calibration dialogs from the
// displays, the calibrator and the server: whatever they hold, the dialogs'
// groups build on a layer, and the plug-in combo lists one row a name whose
// data is the name. No GL. (calibration_markup checks the documents
// themselves, many times faster.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CalibrationTexts.h"
#include "CloseStderr.h"
#include "MasterScene.h"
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
    const fuzz::CalibrationTexts t = fuzz::calibrationTexts(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string>& parts = t.names;

    const auto layer = scene.master->createUIObjectsLayer(0);
    registerDialogTypes(*layer, {"titledObject", "alertDialog", "calibrate", "calibrateStatus"});
    const auto dialog = layer->CreateGroup(calibrateDialogDocument(t.calibrate), true, nullptr, {});
    const auto monitorGroup = layer->CreateGroup(monitorStatusDocument(t.status), true, nullptr, {});
    if (!dialog || !monitorGroup) std::abort();
    // The plug-in names as the combo's rows: one row a name, its data the name.
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(dialog->getObject("displayPluginsCombo"))) {
        combo->setText(pluginListItems(parts));
        if (combo->mRows.size() != parts.size()) std::abort();
        for (std::size_t i = 0; i < parts.size(); ++i)
            // Control characters XML cannot hold are left out of the markup.
            if (combo->mRows[i]->getData() != unescapeXml(escapeAttribute(parts[i]))) std::abort();
        combo->updateList();
        combo->selectItemById(t.name(3), false);
    }
    layer->release();
    return 0;
}
