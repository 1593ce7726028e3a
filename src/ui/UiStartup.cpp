#include "ui/UiStartup.h"

#include "ui/MemoryAlert.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/InputField.h"

namespace orvane {

void installUiArea()
{
    ui::installUiScaleHooks();
    installLayerMasterFactory();
    installToolkitServices();
    installMemoryAlert();
}

} // namespace orvane
