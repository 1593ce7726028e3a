#pragma once

// The viewer's colour measurement side panel (the group "meas") and its
// header: the instrument and spot selectors, the certification set and
// tolerance, the measured and adapted value boxes, the "Lab:" strip of the
// pointer read-out, and the operations that show, hide, enable and relabel
// its controls. The session and settings it works on live outside it
// (MeasState.h) and outlive it.
//
// Ownership: the UI-objects layer holds the panel while its group exists;
// measSession::panelGroup holds the newest panel until the next build or
// until the viewer lets its UI go. The header is a top-level group of the
// same layer; the panel holds it, the header holds the panel weakly.
// Threads: its view's UI thread's (LayerMaster.h): built and changed by
// actions, drawn, given the pointer and asked for the read-out there.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "markup/Panel.h"

namespace orvane {

class qvlImg;
class qvlMeasPanel;
class qvlUIObject;
class qvlUIObjectButton;
class qvlUITextField;
class qvlViewer;

class qvlMeasHeader : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    ~qvlMeasHeader() override;
    /// The panel headers' own: the rectangle in view coordinates is the
    /// header's geometry.
    void arrangeChildren() override;
    /// The panel's rectangle without its header; without a panel the
    /// header's own moved to the top edge.
    qvlRect getRectInView() const override;

    std::weak_ptr<qvlMeasPanel> panel;
};

class qvlMeasPanel : public qvlPanel {
public:
    explicit qvlMeasPanel(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlMeasPanel() override;

    void readAttributes() override;
    void arrangeChildren() override;
    void draw() override;
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;

    /// The viewer of the panel's layer master; empty without one.
    std::shared_ptr<qvlViewer> viewer() const;

    // -- lookup
    std::shared_ptr<qvlUIObjectButton> findButtonById(const std::string& id) const;
    /// A text field of one of the panel's boxes.
    std::shared_ptr<qvlUITextField> findFieldById(const std::string& id) const;

    // -- the value rows and the read-out strip
    /// Into the "measured" rows while measureIntoMeasured, else "adapted".
    void showValues(float L, float a, float b);
    /// The "lab" field: "Lab: " and the text.
    void setLabInfo(const std::string& text);
    /// Each channel's value into the panel's field of that name, when it has one.
    void showChannelValues(const std::vector<std::string>& names, const std::vector<std::string>& values);

    // -- the controls
    void setMeasureControls(bool enable, bool cancel);
    void setAdaptControls(bool enable, bool cancel);
    void setCertificationMode(bool on);
    void endCertificationRun();
    void endCorrelationRun();
    void chooseSensor(const std::string& name, bool keepConnection);
    void setEmptyChoicePrompt(const std::string& comboId, const std::string& emptyChoice, const std::string& prompt);
    /// Selects the selector's entry of that text; nothing for a text it does not list.
    void selectComboText(const std::string& comboId, const std::string& text);

    // -- the pointer read-out
    void setPointerCallback(bool install);
    static void onImagePointer(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlImg>& image, int x, int y);

    /// The current image's spot channels after the set's patches.
    void appendImageSpots();

    std::array<float, 3> measuredXYZ{0, 0, 0};
    std::array<float, 3> measuredLab{0, 0, 0};
    bool hasMeasurement = false;
    std::array<float, 3> referenceLab{100.0f, 0.0f, 0.0f};
    /// The units dockGroups adds when it places the docked children.
    int dockingExtent = 100;

private:
    std::weak_ptr<qvlViewer> myCallbackViewer;
};

/// The drawing and mouse handling the side panels share (the information
/// panel's are these): the background under the children, the header over
/// them, the header offered the pointer first, a press on the content of a
/// locked proof image refused with the "Image Locked" alert.
void drawSidePanel(qvlPanel& panel);
bool sidePanelMouseButton(qvlPanel& panel, bool pressed, const qvlViewPoint& point);
bool sidePanelMouseMoved(qvlPanel& panel, const qvlViewPoint& point);
/// The header's rectangle rule of the measurement and information panels.
qvlRect panelHeaderRectInView(const qvlUIGroup& header, const std::shared_ptr<qvlPanel>& panel);

/// Whether a media set, a spot is chosen.
bool mediaSetChosen();
bool spotChosen();

} // namespace orvane
