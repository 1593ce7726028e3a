/*
 * Keeps one side panel open at a time and fits the docked groups around it. The chosen panel, the
 * lock flags and the thumbnail filters live in myConfig, while groups, objects and redraws are
 * reached through myHost. togglePanel removes the old panel, builds the new one and ends in
 * updateDockedGroups, which sets the dock insets and then calls layoutPanels. The filter methods
 * store the new value first and refresh the thumbnails afterwards.
 */
#include "viewer/SidePanels.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/Base64.h"
#include "ui/objects/UIScale.h"
#include "viewer/ViewerConfig.h"

namespace orvane {

bool isPanelName(std::string_view name)
{
    return std::find(kPanelNames.begin(), kPanelNames.end(), name) != kPanelNames.end();
}

// Goes through atoi, so text without a leading number counts as 0, which the layout code treats as
// hidden or without height.
int SidePanels::intProperty(const std::string& group, const std::string& property)
{
    return std::atoi(myHost.groupProperty(group, property).c_str());
}

// Empty when the configured name is unknown or its group does not exist; callers take that as no
// open panel and skip their panel work.
std::string SidePanels::selectedPanel()
{
    const std::string& name = myConfig.panelSelected;
    return isPanelName(name) && myHost.groupExists(name) ? name : std::string();
}

// force rebuilds the panel even if it is already open, which callers need when its content or the
// mode has changed. A request for meas or fx that is not available now turns into infos before the
// comparison with the open panel.
void SidePanels::togglePanel(const std::string& requested, bool force)
{
    myHost.requestRedraw();
    myHost.clearTextInputActive();

    std::string name = requested;
    if ((name == "meas" && !myHost.canEditSourceProfile()) || (name == "fx" && !myHost.fxMode()))
        name = "infos";

    // A click on the open panel's own tab keeps it open.
    if (name == myConfig.panelSelected && !force) {
        if (myHost.groupExists("channels"))
            myHost.refreshChannelsPanel();
        return;
    }
    if (name != myConfig.panelSelected)
        myHost.resetMeasurementDisplay();

    // The fixed list covers the known panels; the configured name is removed as well, in case it
    // is not among them.
    removeAllPanels();
    if (!myConfig.panelSelected.empty())
        myHost.removeGroup(myConfig.panelSelected);

    // Checked after the removal, so an unknown or unavailable name still ends with infos being
    // built.
    if (!isPanelName(name) || !myHost.hasPanel(name))
        name = "infos";
    myHost.buildPanel(name);
    myConfig.panelSelected = name;
    // The rebuilt header shows the filter in force.
    syncFilterDropdown(name);
    myHost.updateSimulatedChannelsWarning();
    updateDockedGroups();
}

// Moves only the highlight; panelSelected stays until togglePanel runs. Hiding comes before
// showing, so pressing the tab of the open panel leaves its frame visible.
void SidePanels::showPanelFrame(const std::string& name)
{
    const std::string panel = selectedPanel();
    if (panel.empty())
        return;
    myHost.setObjectImageVisible(panel, myConfig.panelSelected + "Frame", false);
    myHost.setObjectImageVisible(panel, name + "Frame", true);
}

void SidePanels::setPanelsLock()
{
    const std::string panel = selectedPanel();
    if (panel.empty())
        return;
    // The button's state is the source here: it is read into the configuration, which then drives
    // the fading and the right inset.
    myConfig.panelLocked = myHost.objectProperty(panel, "panelsLockButton", "selected") == "true";
    // An unlocked panel fades out when the pointer leaves it.
    myHost.setGroupAttribute(panel, "fadeEffect", myConfig.panelLocked ? "false" : "true");
    myHost.setObjectProperty(panel, "panelsLockButton", "selected", myConfig.panelLocked ? "true" : "false");
    updateDockedGroups();
}

// The mode must be set before togglePanel, which turns a request for fx into infos while fxMode is
// off.
void SidePanels::setShowPanel(bool fx, bool openPanel)
{
    myHost.setFXMode(fx);
    if (openPanel) {
        togglePanel(fx ? "fx" : "infos", true);
        myHost.resetMaterial();
    } else {
        myHost.setObjectAttribute("fxtoggle", "selected", fx ? "true" : "false");
    }
    myHost.setObjectAttribute("fx", "visible", fx ? "true" : "false");
    myHost.setImageFXState(fx);
    myHost.updateCompareButtons();
}

void SidePanels::removeAllPanels()
{
    for (const char* id : {"infos", "channels", "notes", "signoffs", "meas", "fx"})
        myHost.removeGroup(id);
}

// The top and bottom bars take space only while the toolbar is locked and the bars are not hidden,
// but a docked spline editor counts regardless: a toolbar of 60 and an editor of 200 give a bottom
// inset of 260, or 200 with the toolbar unlocked. The thumbnail bar needs more than one image.
void SidePanels::updateDockedGroups()
{
    myHost.requestRedraw();
    int top = 0, bottom = 0, right = 0;
    if (myConfig.toolbarLocked && !myHost.barsHidden()) {
        if (myHost.groupExists("thumbnails") && myHost.imageCount() > 1 && myConfig.thumbnailsBarEnabled)
            top = int(myHost.thumbnailsBarHeight());
        bottom = intProperty("toolbar", "height");
    }
    if (myHost.groupExists("splineEditor") && myHost.splineEditorDocked())
        bottom += intProperty("splineEditor", "height");
    if (myConfig.panelLocked)
        right = ui::scaleIntBy(450, myHost.uiScale());
    myHost.setDockInsets(float(top), 0.0f, float(bottom), float(right));
    layoutPanels();
}

void SidePanels::layoutPanels()
{
    const float scale = myHost.uiScale();
    auto unscaled = [scale](int n) { return ui::unscaleIntBy(n, scale); };

    // Goes by the toolbar's opacity and not by its lock, so this value can differ from the inset
    // computed in updateDockedGroups.
    int bottom = myHost.groupProperty("toolbar", "opacity") == "0" ? 0 : intProperty("toolbar", "height");
    if (myHost.groupExists("splineEditor") && myHost.splineEditorDocked()) {
        bottom += intProperty("splineEditor", "height");
        // The bottom sum already includes the editor's own height, which puts its top edge
        // directly above the toolbar. Measured sizes pass through unscaled before they are written
        // as attributes.
        myHost.setGroupAttribute("splineEditor", "y", "100%-" + std::to_string(unscaled(bottom)));
        myHost.setGroupAttribute("splineEditor", "x", "0");
        myHost.setGroupAttribute("splineEditor", "width", "100%");
        myHost.placeSplineEditor();
    }

    // A width of 0 marks a panel as absent or hidden for the rest of the method.
    std::array<int, kPanelNames.size()> widths{};
    for (std::size_t i = 0; i < kPanelNames.size(); ++i) {
        const std::string id(kPanelNames[i]);
        if (myHost.groupExists(id) && myHost.groupAlpha(id) != 0.0f)
            widths[i] = intProperty(id, "width");
        // Notes and sign-offs go by their opacity text, so a nearly clear one counts as hidden.
        if ((id == "notes" || id == "signoffs") && myHost.groupProperty(id, "opacity") == "0")
            widths[i] = 0;
    }
    const bool thumbsShown =
        intProperty("thumbnails", "height") != 0 && myHost.groupProperty("thumbnails", "opacity") != "0";

    // Index 1 is read as the channels panel, so this depends on the order of kPanelNames.
    const int channelsWidth = widths[1];
    // At scale 1, a visible channels panel at y 78 and a bottom of 60 give "100%-138".
    const int offset = (channelsWidth != 0 ? unscaled(intProperty("channels", "y")) : 0) +
                       (bottom != 0 ? unscaled(bottom) : 0);
    const std::string panelHeight = "100%-" + std::to_string(offset);

    int panelWidth = 0;
    // Only the first visible panel in kPanelNames order is sized, and its width is what the
    // thumbnail bar leaves free.
    for (std::size_t i = 0; i < kPanelNames.size(); ++i) {
        if (widths[i] == 0)
            continue;
        const std::string id(kPanelNames[i]);
        // infos and channels keep the y they already have.
        if (id != "infos" && id != "channels")
            myHost.setGroupAttribute(id, "y", "0");
        myHost.setGroupAttribute(id, "height", panelHeight);
        panelWidth = widths[i];
        break;
    }
    if (thumbsShown)
        myHost.setGroupAttribute("thumbnails", "width",
                                 panelWidth == 0 ? "100%" : "100%-" + std::to_string(unscaled(panelWidth)));
}

void SidePanels::syncFilterDropdown(const std::string& panel)
{
    if (!myHost.groupExists(panel) || !myHost.hasFilterDropdown(panel))
        return;
    myHost.updateFilterDropdownList(panel);
    // Entries carry their data; the labels are translated.
    myHost.selectFilterByData(panel, myConfig.thumbSignoffFilter);
}

// The configuration follows only if the open panel's field took the text, and the thumbnails are
// not refreshed here.
void SidePanels::setSearchFieldText(const std::string& text)
{
    if (!myHost.hasUILayer())
        return;
    const std::string panel = selectedPanel();
    if (panel.empty() || !myHost.setSearchFieldText(panel, text))
        return;
    myConfig.setThumbSearchText(text);
}

void SidePanels::clearImageSearchField()
{
    setSearchFieldText("");
    // Repeated because setSearchFieldText returns early without a UI layer or an open panel, and
    // the filter has to change even then.
    myConfig.setThumbSearchText("");
    myHost.refreshThumbnails();
}

void SidePanels::copyPasteImageName()
{
    const std::optional<std::string> name = myHost.currentImageName();
    if (!name)
        return;
    setSearchFieldText(*name);
    myConfig.setThumbSearchText(*name);
    myHost.refreshThumbnails();
}

void SidePanels::setThumbSearchFilter(const std::string& base64Text)
{
    // The text arrives base64-encoded and is stored decoded.
    myConfig.setThumbSearchText(base64Decode(base64Text));
    myHost.refreshThumbnails();
}

void SidePanels::setThumbSignoffFilter(const std::string& filter)
{
    if (filter == "Projects List") {
        // Not a filter: the drop-down goes back to the one in force.
        const std::string panel = selectedPanel();
        if (!panel.empty() && myHost.hasFilterDropdown(panel))
            myHost.selectFilterByData(panel, myConfig.thumbSignoffFilter);
        myHost.prepareForPage();
        myHost.requestShowProofList(true, myHost.securityTicket());
        return;
    }
    myConfig.thumbSignoffFilter = filter;
    myHost.refreshThumbnails();
}

// Passes the new status to the host before the panel is rebuilt. The rebuild needs force, since
// togglePanel otherwise returns early for the panel already open.
void SidePanels::onSignoffCalculated(const std::vector<std::string>& list)
{
    myHost.setSignoffStatus(list);
    // An open sign-offs panel shows the summary just calculated.
    if (selectedPanel() == "signoffs")
        togglePanel("signoffs", true);
    if (myHost.groupExists("thumbnails")) {
        myHost.updateThumbnailStatusBadges();
        myHost.requestRedraw();
    }
}

} // namespace orvane
