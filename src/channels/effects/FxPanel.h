#pragma once

// The effects side panel ("fx") of the FX/3D mode: the source profile, the
// viewing environment, the curvature, whether the mouse turns the object or
// the camera, the metallic effect mode and the spot inks' gloss and opacity,
// over the image's channel rows. Its controls write straight into the 3D
// object view of the selected image document; nothing goes to the server.
//
// Ownership: the viewer's UI layer holds the panel and its header (made by
// the factories buildFXHeaderMarkup registers); one EffectsPanelFeature per
// viewer holds the viewer weakly and locks it, then the selected document and
// its object view, for every operation (none of them: nothing happens).
// Threads: its view's UI thread's (LayerMaster.h): the router's actions and
// the panel's mouse handling.

#include <memory>
#include <string>
#include <vector>

#include "markup/Panel.h"

namespace orvane {

class ObjectDocumentView;
class ProofImage;
class qvlImg;
class qvlUIObjectComboBox;
class qvlViewer;

class qvlFXPanel : public qvlPanel {
public:
    explicit qvlFXPanel(const std::shared_ptr<qvlLayerMaster>& master) : qvlPanel(master) {}
    ~qvlFXPanel() override;

    void arrangeChildren() override;
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseRightButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;
    /// Kinds: 0 left press, 1 left release, 2 move, 4 right press. The
    /// header first; a locked image answers "Image Locked"; what the group
    /// leaves inside the panel is swallowed, but for a left press.
    bool handleMouseEvent(int kind, const qvlViewPoint& point);

    /// The channel whose effect is special (-1 none) enables the metallic controls.
    void setSpecialChannel(int index);
    void enableMetallicControls(bool on);

    int width = 450;
    std::weak_ptr<qvlImg> fxImage;
    ProofImage* proofImage = nullptr;
    int specialChannel = -1;
};

class qvlFXHeader : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    /// The panel's rectangle (its own while the panel is gone).
    qvlRect getRectInView() const override;
    std::weak_ptr<qvlFXPanel> panel;
};

/// Channel indices of `names` that `hidden` does not list; empty when none is hidden.
std::vector<int> visibleChannelIndices(const std::vector<std::string>& names, const std::vector<bool>& hidden);

/// One viewing environment: the folder's name and its full path.
struct FxEnvironment {
    std::string name;
    std::string path;
};
/// The folders of `installed` that hold "environment.tiff", then those of
/// `user` whose names are not listed yet, each root in listing order.
std::vector<FxEnvironment> findFxEnvironments(const std::string& installed, const std::string& user);
/// The list document of a combo: one escaped listItem per text and data.
std::string comboListItems(const std::vector<std::string>& texts, const std::vector<std::string>& data);

class EffectsPanelFeature {
public:
    using Args = std::vector<std::string>;
    explicit EffectsPanelFeature(const std::shared_ptr<qvlViewer>& viewer) : myViewer(viewer) {}

    /// The top-level group "fx", empty without one.
    std::shared_ptr<qvlFXPanel> getFXPanel();
    /// Builds the panel and its header in place of earlier ones.
    void buildFXHeaderMarkup();

    void refreshFxCurveSlider();
    void refreshFxSpotGlossSlider();
    void refreshFxSpotOpacitySlider();
    void listFXEnvironments();
    void selectFxEnvironment(const std::string& data);
    void onFxCurveSlider();
    void onFxSpotGlossSlider();
    void onFxSpotOpacitySlider();
    void selectFxViewControl(const std::string& text);
    void updateFxVisibleChannels();
    void setFxChannelColor(int index);

    /// The panel's actions, names compared whole; false for another name and
    /// for a name without its argument ("missing arguments").
    bool fxPanelActions(const std::string& name, const Args& args);

    /// The selected document's object view, none without one.
    std::shared_ptr<ObjectDocumentView> objectView();

private:
    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }
    float sliderValue(const std::string& id);
    void setSlider(const std::string& id, float value);
    std::weak_ptr<qvlViewer> myViewer;
};

} // namespace orvane
