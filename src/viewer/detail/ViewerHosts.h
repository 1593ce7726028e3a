/*
 * Declares a single adapter that implements two host interfaces on behalf of a viewer it refers to
 * but does not own. Panels and command handler call through the abstract bases, and the adapter's
 * one reference leads from there to the viewer. Nothing is stored besides that reference, so
 * whatever the answers depend on has to come from elsewhere.
 */
#pragma once

// The viewer as its side panels and its command handler see it. One object
// serves both: several of their members share names with the viewer's own
// flags (fxMode, barsHidden), so the viewer holds this adapter instead of
// deriving from the two host interfaces.

#include "viewer/SidePanels.h"
#include "viewer/ViewerCommands.h"

namespace orvane {

// A reference and a shared_ptr are all that is made of these two types here, so forward
// declarations are enough. Code that calls into them needs their full definitions.
class qvlViewer;
class qvlUIGroup;

// Every "override" ties a declaration to a base: changing a signature in either interface without
// changing it here stops the build instead of leaving a call unanswered.
class ViewerHosts : public SidePanelsHost, public ViewerCommandHost {
public:
    // Takes a reference, so there is no null case to handle, but the viewer must outlive the
    // adapter.
    explicit ViewerHosts(qvlViewer& viewer) : myViewer(viewer) {}

    // -- SidePanelsHost
    bool groupExists(const std::string& id) override;
    std::string groupProperty(const std::string& id, const std::string& property) override;
    float groupAlpha(const std::string& id) override;
    void setGroupAttribute(const std::string& group, const std::string& name, const std::string& value) override;
    // The order is group, object, property. All are strings, so swapped arguments compile without
    // a warning.
    std::string objectProperty(const std::string& group, const std::string& object,
                               const std::string& property) override;
    void setObjectProperty(const std::string& group, const std::string& object, const std::string& property,
                           const std::string& value) override;
    void setObjectImageVisible(const std::string& group, const std::string& object, bool shown) override;
    // Takes no group, unlike setObjectProperty, so the object's id alone has to identify it.
    void setObjectAttribute(const std::string& object, const std::string& name, const std::string& value) override;
    void removeGroup(const std::string& id) override;
    void buildPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override;
    void refreshChannelsPanel() override;
    void updateSimulatedChannelsWarning() override;
    bool hasUILayer() override;
    bool setSearchFieldText(const std::string& panel, const std::string& text) override;
    bool hasFilterDropdown(const std::string& panel) override;
    void updateFilterDropdownList(const std::string& panel) override;
    void selectFilterByData(const std::string& panel, const std::string& data) override;
    void refreshThumbnails() override;
    // An empty optional can be told apart from an image whose name is an empty string; callers
    // must test it before use.
    std::optional<std::string> currentImageName() override;
    void prepareForPage() override;
    std::string securityTicket() override;
    void requestShowProofList(bool flag, const std::string& ticket) override;
    bool setSignoffStatus(const std::vector<std::string>& list) override;
    void updateThumbnailStatusBadges() override;
    float uiScale() override;
    void requestRedraw() override;
    void clearTextInputActive() override;
    bool canEditSourceProfile() override;
    int imageCount() override;
    bool fxMode() override;
    void setFXMode(bool on) override;
    bool barsHidden() override;
    void resetMeasurementDisplay() override;
    float thumbnailsBarHeight() override;
    bool splineEditorDocked() override;
    void placeSplineEditor() override;
    // The insets run top, left, bottom, right. They share one type, so nothing but the order tells
    // them apart.
    void setDockInsets(float top, float left, float bottom, float right) override;
    void resetMaterial() override;
    void setImageFXState(bool on) override;
    void updateCompareButtons() override;

    // -- ViewerCommandHost
    void perform(const std::string& operation, const std::vector<std::string>& args) override;
    void reportMissingArguments() override;
    void resetMeasureButton() override;
    bool isSplineEditorOpen() override;
    bool annotationEditing() override;
    // Optional because any int could be an id; no value such as 0 or -1 has to be reserved for
    // "none".
    std::optional<int> currentProofImageId() override;
    int imageRotation() override;
    void setImageRotation(int degrees) override;
    bool gamutWarning() override;
    void setGamutWarning(bool on) override;
    bool ticWarning() override;
    void setTicWarning(bool on) override;
    bool highDPIMode() override;
    void setHighDPIMode(bool on) override;
    void setShowPanel(bool fx, bool openPanel) override;
    // With no rectangle to give, the result is empty rather than a zero-sized rectangle that a
    // caller might calculate with.
    std::optional<qvlRect> currentImageRect() override;
    void buildImageContextMenu(int x, int y) override;
    void deleteSomeCachedFilesAtStartup() override;
    std::string proofId() override;
    void requestCompleteProof(const std::string& proofId, const std::string& returnAction) override;
    void callJavaScript(const std::string& call) override;
    void applyUpdatedProof(const std::string& base64) override;
    void reloadViewerParameters(const std::string& base64) override;
    void reloadImageNotes(const std::string& notes) override;
    void reselectSensorPlugin() override;
    std::optional<std::string> displayPluginComboText() override;
    void storeLastDisplayPlugin(const std::string& name) override;
    void startCalibrationThread(bool validation) override;

private:
    std::shared_ptr<qvlUIGroup> group(const std::string& id);

    // A reference member can't be reseated and rules out copy assignment, so an adapter stays with
    // one viewer for life.
    qvlViewer& myViewer;
};

} // namespace orvane
