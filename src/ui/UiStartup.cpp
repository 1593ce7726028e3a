#include "ui/UiStartup.h"

#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/InputField.h"

namespace orvane {

void installUiArea()
{
    ui::installUiScaleHooks();
    installLayerMasterFactory();
    installToolkitServices();
}

} // namespace orvane
