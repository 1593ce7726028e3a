#pragma once

// The viewer's side panels and docked groups: which of the six panels is
// open, rebuilding it, the panel lock, and the geometry of the curve editor,
// the open panel and the thumbnails bar along the window's edges.
//
// The panels themselves are built by their own parts; the viewer reaches
// them, its groups and its images through a SidePanelsHost. The viewer object
// implements one; tests install a recording one.
//
// Threads: its view's UI thread's (LayerMaster.h).

#include <array>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace orvane {

class viewerConfig;

/// The six panel names, in layout order; each is its top-level group's id.
inline constexpr std::array<std::string_view, 6> kPanelNames{"infos", "channels", "notes", "signoffs", "fx", "meas"};
bool isPanelName(std::string_view name);

/// What the panels need of the viewer. Every member answers "nothing there".
class SidePanelsHost {
public:
    virtual ~SidePanelsHost() = default;

    // -- groups and objects
    virtual bool groupExists(const std::string& /*id*/) { return false; }
    /// "x", "y", "width", "height" or "opacity" of a top-level group; empty
    /// when the group does not exist.
    virtual std::string groupProperty(const std::string& /*id*/, const std::string& /*property*/) { return {}; }
    /// The group's alpha, 0 to 255; 0 when it does not exist.
    virtual float groupAlpha(const std::string& /*id*/) { return 0.0f; }
    virtual void setGroupAttribute(const std::string& /*group*/, const std::string& /*name*/,
                                   const std::string& /*value*/)
    {
    }
    /// A property of an object inside a group; empty without one.
    virtual std::string objectProperty(const std::string& /*group*/, const std::string& /*object*/,
                                       const std::string& /*property*/)
    {
        return {};
    }
    virtual void setObjectProperty(const std::string& /*group*/, const std::string& /*object*/,
                                   const std::string& /*property*/, const std::string& /*value*/)
    {
    }
    /// Shows or hides the render "image" of an object inside a group.
    virtual void setObjectImageVisible(const std::string& /*group*/, const std::string& /*object*/, bool /*shown*/) {}
    /// The viewer's setObjectAttribute: a free object or the toolbar's.
    virtual void setObjectAttribute(const std::string& /*object*/, const std::string& /*name*/,
                                    const std::string& /*value*/)
    {
    }
    virtual void removeGroup(const std::string& /*id*/) {}

    // -- the panels' own parts
    /// Builds the panel of one of the six names.
    virtual void buildPanel(const std::string& /*name*/) {}
    /// A part builds the panel of that name.
    virtual bool hasPanel(const std::string& /*name*/) { return false; }
    virtual void refreshChannelsPanel() {}
    virtual void updateSimulatedChannelsWarning() {}

    // -- the header's search field and filter drop-down
    /// The viewer has its UI objects layer.
    virtual bool hasUILayer() { return false; }
    /// Sets the text of the field "search" in the box "searchImages" of the
    /// panel; false without them.
    virtual bool setSearchFieldText(const std::string& /*panel*/, const std::string& /*text*/) { return false; }
    virtual bool hasFilterDropdown(const std::string& /*panel*/) { return false; }
    /// Rebuilds the drop-down's visible rows.
    virtual void updateFilterDropdownList(const std::string& /*panel*/) {}
    /// Selects the drop-down's entry whose data is the text.
    virtual void selectFilterByData(const std::string& /*panel*/, const std::string& /*data*/) {}
    virtual void refreshThumbnails() {}
    /// The current proof image's name, none without a current image.
    virtual std::optional<std::string> currentImageName() { return std::nullopt; }
    virtual void prepareForPage() {}
    virtual std::string securityTicket() { return {}; }
    virtual void requestShowProofList(bool /*flag*/, const std::string& /*ticket*/) {}
    /// Hands a sign-off calculation to the open proof's parameters; false without them.
    virtual bool setSignoffStatus(const std::vector<std::string>& /*list*/) { return false; }
    virtual void updateThumbnailStatusBadges() {}

    // -- the viewer
    virtual float uiScale() { return 1.0f; }
    virtual void requestRedraw() {}
    /// Clears the text-input manager's active flag.
    virtual void clearTextInputActive() {}
    virtual bool canEditSourceProfile() { return false; }
    virtual int imageCount() { return 0; }
    virtual bool fxMode() { return false; }
    virtual void setFXMode(bool /*on*/) {}
    virtual bool barsHidden() { return false; }
    /// The current image's measurement display: flush its tile caches and
    /// set the index to -1 when it is not -1.
    virtual void resetMeasurementDisplay() {}
    /// The thumbnails bar's height with its horizontal scroll bar when that
    /// is shown; 0 without the group.
    virtual float thumbnailsBarHeight() { return 0.0f; }
    virtual bool splineEditorDocked() { return false; }
    /// Hands the selected image's drawing rectangle to the docked editor.
    virtual void placeSplineEditor() {}
    virtual void setDockInsets(float /*top*/, float /*left*/, float /*bottom*/, float /*right*/) {}
    /// The current image's material view, when it has one.
    virtual void resetMaterial() {}
    virtual void setImageFXState(bool /*on*/) {}
    virtual void updateCompareButtons() {}
};

class SidePanels {
public:
    SidePanels(viewerConfig& config, SidePanelsHost& host) : myConfig(config), myHost(host) {}

    /// Opens the named panel, or with force rebuilds the open one; a name
    /// that no part builds opens "infos", so a stored name never leaves the
    /// viewer without a panel and its tabs.
    void togglePanel(const std::string& name, bool force);
    /// Moves the header's tab highlight to the named panel's tab.
    void showPanelFrame(const std::string& name);
    /// Takes the lock from the open panel's lock button.
    void setPanelsLock();
    void setShowPanel(bool fx, bool openPanel);
    void removeAllPanels();
    void updateDockedGroups();
    void layoutPanels();
    /// Refreshes the panel header's filter drop-down and selects the stored filter.
    void syncFilterDropdown(const std::string& panel);

    // -- thumbnail search and sign-off filter
    void clearImageSearchField();
    void copyPasteImageName();
    /// The field's text, base64.
    void setThumbSearchFilter(const std::string& base64Text);
    /// An entry's data; empty shows every thumbnail, "Projects List" opens the
    /// server's project list and keeps the filter.
    void setThumbSignoffFilter(const std::string& filter);
    void setSearchFieldText(const std::string& text);
    void onSignoffCalculated(const std::vector<std::string>& list);

    /// The open panel's name, empty when `panelSelected` names none.
    std::string selectedPanel();

private:
    int intProperty(const std::string& group, const std::string& property);

    viewerConfig& myConfig;
    SidePanelsHost& myHost;
};

} // namespace orvane
