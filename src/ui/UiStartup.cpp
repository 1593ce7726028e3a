#include "ui/UiStartup.h"

#include "foundation/MainThreadCalls.h"
#include "foundation/XmlDoc.h"
#include "shell/PageChannel.h"
#include "tiles/TIFFInput.h"
#include "ui/MemoryAlert.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/InputField.h"

namespace orvane {

void installUiArea()
{
    // The start-up's first step, so before any thread of ours: the outside
    // libraries whose process-wide set-up two threads must not race.
    initXmlLibrary();
    installTIFFHandlers();
    ui::installUiScaleHooks();
    installLayerMasterFactory();
    installToolkitServices();
    installMemoryAlert();
    // FLTK's work, asked for on a drawing thread, goes to the main loop.
    setMainThreadRunner([](std::function<void()> task) { return postToMainThread(std::move(task)); });
}

} // namespace orvane
