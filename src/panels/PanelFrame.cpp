/*
 * Fits a side panel and its header into the view area, and carries the viewer's lock setting over
 * to the panel's group. Both functions skip the header when the panel has none, so it must be
 * attached first.
 */
#include "panels/PanelFrame.h"

#include "markup/Panel.h"
#include "viewer/Viewer.h"

namespace orvane {

void arrangeSidePanel(qvlPanel& panel)
{
    if (!panel.getLayerMaster()) return;
    panel.mArranged = true;
    const qvlRect view = panel.getParentRect();
    panel.setGeometry(view.top, view.left, view.bottom, view.right, true);
    if (panel.header) {
        // The qualified call takes the base group's rectangle, passing by any override in
        // qvlPanel.
        const qvlRect own = panel.qvlUIGroup::getRect();
        panel.header->setGeometry(own.top, own.left, own.bottom, own.right, true);
    }
    panel.mNeedsLayout = false;
    panel.setNeedsDisplay();
}

void applyPanelsLock(qvlViewer& viewer, qvlPanel& panel, const std::string& id)
{
    const bool locked = viewer.config.panelLocked;
    panel.setAlpha(255);
    viewer.setGroupAttribute(id, "fadeEffect", locked ? "false" : "true");
    viewer.setGroupAttribute(id, "opacity", locked ? "255" : "0");
    if (panel.header)
        panel.header->setObjectProperty("panelsLockButton", "selected", locked ? "true" : "false");
}

} // namespace orvane
