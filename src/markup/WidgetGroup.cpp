// The pop-up menu group of the objects layer, written with the markup writer.

#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"

namespace orvane {

// Turns menu entries into the markup of a pop-up group and makes that the layer's current group.
// The group is written first, the rows follow, and the text is read only after finish(). The
// parameters arrive by value, so the fixed look is set on a copy.
std::string writeContextMenu(contextMenuParams params)
{
    constexpr int kRowHeight = 26;
    uiBuilder builder;
    // One row per entry and the strip's frame round them.
    params.box.height = writerInt(kRowHeight * (long long)params.items.size() + 3);
    params.box.visible = true;
    params.box.mouseEventsOnInvisible = true;
    params.returnTrueIfContainsMouseOnMoveEvent = true;
    params.omitStrip = false;
    params.strip.width = "100%";
    params.strip.height = "100%";
    params.strip.color = getThemeColor(3);
    params.strip.borderColor = "black";
    params.strip.shadow = true;
    params.strip.shadowSize = 12;
    params.strip.cornerSize = 0;
    params.needsAutomaticHorizontalAlignment = true;
    builder.writeGroup(params);
    // addMenuEntry moves y on by reference: three entries sit at 1, 27 and 53 in a box 81 high.
    int y = 1;
    for (std::size_t i = 0; i < params.items.size(); ++i)
        builder.addMenuEntry(params.items[i], y, i + 1 < params.items.size());
    builder.finish();
    return builder.documentText();
}

bool qvlUIObjectsLayer::createWidgetGroup(contextMenuParams params)
{
    checkUIThread();
    // Written before the old group is removed, so an exception here leaves that group in place.
    const std::string markup = writeContextMenu(std::move(params));
    removeCurrentGroup();
    mCurrentGroup = CreateGroup(markup, true, nullptr, nullptr);
    return true;
}

} // namespace orvane
