// Panels, dialogs and server widgets arrive as object markup: every kind of
// box must build from any text (cut-off elements, nested objects, base64
// sources, absurd lengths), lay its pictures out, answer its properties and
// take mouse events, without OpenGL.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "FuzzInputFile.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/ScrollBar.h"
#include "ui/widgets/TitleBar.h"

using namespace orvane;

namespace {

std::shared_ptr<qvlLayerMaster> theMaster;
std::shared_ptr<int> theProviderOwner = std::make_shared<int>(0);

std::shared_ptr<qvlUIObjectRect> makeKind(std::uint8_t kind)
{
    switch (kind % 6) {
    case 0: return std::make_shared<qvlUIObjectRect>(theMaster, nullptr);
    case 1: return std::make_shared<qvlUIObjectButton>(theMaster, nullptr);
    case 2: return std::make_shared<qvlUIObjectCheckBox>(theMaster, nullptr);
    case 3: return std::make_shared<qvlUIObjectRadioControl>(theMaster, nullptr);
    case 4: return std::make_shared<qvlUIObjectScroller>(theMaster, nullptr);
    default: return std::make_shared<qvlUIObjectTitleBar>(theMaster, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Unknown colours are reported on standard error.
    orvane::fuzz::closeTargetStderr(argc, argv);
    // Sources of "http" images name cache folders: they go to a root of our own.
    const std::string root = orvane::fuzz::useRunDataRoot("object-markup");
    theMaster = makeSharedLayerMaster(nullptr, nullptr);
    theMaster->setResourcesFolder(std::string(root) + "/resources");
    theMaster->createUIObjectsLayer(0);
    theMaster->setImageFetchProvider(theProviderOwner, [](const std::shared_ptr<void>&, const std::string& path,
                                                          const std::string& folder, int) { return folder + path; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 14)) return -1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::shared_ptr<qvlUIObjectRect> object = makeKind(data[0]);
    object->mId = "fuzzed";
    if (!object->loadFromMarkup(text)) __builtin_trap(); // a failed parse still answers true
    object->loadFromMarkup(text); // built again: renders are reused
    object->layoutRenders();
    object->layoutRenders();
    (void)object->getProperty("value");
    object->setProperty("value", "0.5");
    object->setProperty("selected", "1");
    (void)object->getInfoText();
    for (const float x : {5.0f, 50.0f, 150.0f})
        for (const bool down : {true, false}) {
            const qvlViewPoint point(x, 10, false, false, theMaster);
            object->mouseMoved(point);
            object->mouseLeftButton(down, point);
        }
    object->release();
    return 0;
}
