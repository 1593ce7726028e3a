#include "widgets/InfoWidget.h"

#include "foundation/ApplicationServices.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "widgets/WidgetWindow.h"

namespace orvane {

infoWidget::infoWidget(std::shared_ptr<qvlViewerInstance> viewerInstance) : floatingWidget(std::move(viewerInstance))
{
    logger.setName("infoWidget");
    startAsyncChain = false;
    windowMode = 1;
    minWidth = 200;
    minHeight = 200;
}

infoWidget::~infoWidget() = default;

std::string infoWidgetMarkup()
{
    uiBuilder builder;
    uiGroupParams group = widgetGroup("infoWidget", "rgba(100%,100%,100%,100%)");
    group.box.shadow = true;
    builder.writeGroup(group);
    builder.addLabel(true, "infoText", "0", "50%", "200", "24", translateString("Initializing..."), 0, 22, "black",
                     "rgba(100%,100%,100%,100%)", "center", false);
    builder.finish();
    return builder.documentText();
}

void infoWidget::buildUI()
{
    // Widget markup writes its title bars and text fields without textures.
    ForceNoTextureScope widgetMarkup;
    releaseUI();
    const std::string markup = infoWidgetMarkup();
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUIRoot();
    if (!layer) return;
    if (const std::shared_ptr<qvlUIGroup> old = layer->getGroup("infoWidget")) layer->removeGroup(old);
    rootGroup = layer->CreateGroup(markup, true, nullptr, {});
    // Nothing else shows the strip: it has no data to wait for.
    showWindow(true);
}

bool infoWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    uiActions lists;
    if (lists.performAction(name, arguments)) return true;
    if (name == "setInfo") return true;
    return floatingWidget::handleAction(name, arguments);
}

void infoWidget::applyWindowRect(int x, int y)
{
    if (!window) return;
    posX = x;
    posY = y;
    window->setDisplayRect(x, y);
}

} // namespace orvane
