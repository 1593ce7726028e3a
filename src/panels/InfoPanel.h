#pragma once

// The information side panel ("infos"): the panel header, the rows "Source
// Profile:" and "Print Process:" and the done button, and the panel's action
// router, which takes the source-profile choice itself and hands the print
// process's actions (the curve editor's) to the part that owns the processes.
// That part lives above this area and installs itself (InfoPanelProcesses),
// so the panel never includes it.
//
// Ownership: one InfoPanelFeature per viewer, holding the viewer weakly; the
// group is the viewer's UI layer's. Threads: its view's UI thread's
// (LayerMaster.h), the router's and the panels'.

#include <memory>
#include <string>
#include <vector>

#include "markup/UIGroup.h"
#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class qvlViewer;
class qvlUIObjectComboBox;
class qvlUIObjectListView;

/// The group of the information panel.
class qvlInfoPanel : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    std::shared_ptr<qvlUIObjectComboBox> sourceProfilesCombo() const;
    std::shared_ptr<qvlUIObjectComboBox> printProcessesCombo() const;
};

/// The print-process operations behind the panel's actions and its process
/// combo. Every member does nothing until the owner installs its own.
class InfoPanelProcesses {
public:
    virtual ~InfoPanelProcesses() = default;

    // -- the combo
    virtual void fillPrintProcessesCombo() {}
    /// The combo's right-button menu (`open`), or its closing.
    virtual void buildProcessesContextMenu(const std::shared_ptr<qvlUIObjectListView>& /*combo*/, bool /*open*/,
                                           int /*x*/, int /*y*/)
    {
    }
    virtual void printProcessesComboChanged(const std::string& /*value*/) {}

    // -- the curve editor
    virtual void closeSplineEditor() {}
    virtual void applyFlexoCurve(bool /*force*/) {}
    virtual void cancelFlexoProcessEdit() {}
    virtual void toggleFlexoCurveLookLinear() {}
    virtual void toggleAutoApplyFlexoCurve() {}
    virtual void renameFlexoProcessStart() {}
    virtual void renameFlexoProcessDone() {}
    virtual void linearizeFlexoCurve() {}
    virtual void linearizeCurrentFlexoCurve() {}
    virtual void uploadFlexoProcess2Server() {}
    virtual void flexoResetChannelPressed(const std::string& /*key*/) {}
    virtual void splineEditorResetHelper(const std::string& /*key*/) {}
    virtual void flexoEditorChannelsSelectionChanged(const std::string& /*key*/, bool /*reload*/) {}
    virtual void editFlexoProcessPercentageStart(int /*point*/) {}
    virtual void editFlexoProcessValueDone() {}
    virtual void editFlexoProcessValueCancel() {}

    // -- processes by name
    virtual void setImagePrintProcess(const std::string& /*name*/, bool /*apply*/) {}
    virtual void editFlexoProcess(const std::string& /*name*/) {}
    /// A new process from the current proof image's.
    virtual void newFlexoProcessFromCurrent() {}
    virtual void deleteFlexoProcess(const std::string& /*name*/) {}
    virtual void deleteCurrentFlexoProcess() {}
};

/// The information panel of one viewer.
class InfoPanelFeature : public std::enable_shared_from_this<InfoPanelFeature> {
public:
    using Args = std::vector<std::string>;

    explicit InfoPanelFeature(const std::shared_ptr<qvlViewer>& viewer,
                              std::shared_ptr<InfoPanelProcesses> processes = nullptr);

    void setProcesses(std::shared_ptr<InfoPanelProcesses> processes) { myProcesses = std::move(processes); }
    InfoPanelProcesses& processes() { return *myProcesses; }

    /// The group "infos", empty when there is none.
    std::shared_ptr<qvlInfoPanel> getInfoPanel();
    /// Builds the header and the panel in place of earlier ones and fills its combos.
    void createInfoPanel();
    void showInfoDoneButton(bool show);
    /// The session's profiles into "sourceProfilesCombo", the current proof
    /// image's selected; disabled (showing its name) without "CanEditSourceProfile".
    void fillProfileCombos();
    /// The panel's actions; `whole` is the posted text between the first
    /// "(" and the last ")" (for names that may hold commas). False for
    /// another name and for a name without its argument ("missing arguments").
    bool handleInfoAction(const std::string& name, const Args& args, const std::string& whole);
    /// The current proof image's source profile becomes the server's profile
    /// of that id; the image's colour set-up starts again.
    void setSourceProfile(const std::string& idText);

private:
    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }
    std::weak_ptr<qvlViewer> myViewer;
    std::shared_ptr<InfoPanelProcesses> myProcesses;
};

/// The panel's part of the viewer's feature port: its actions.
class InfoPanelFeaturesPort : public ViewerFeaturesPort {
public:
    explicit InfoPanelFeaturesPort(std::shared_ptr<InfoPanelFeature> feature) : myFeature(std::move(feature)) {}
    bool infoAction(const std::string& name, const Args& args) override;

private:
    std::shared_ptr<InfoPanelFeature> myFeature;
};

/// The panel's part of the viewer's panels port: building "infos".
class InfoPanelPanelsPort : public ViewerPanelsPort {
public:
    explicit InfoPanelPanelsPort(std::shared_ptr<InfoPanelFeature> feature) : myFeature(std::move(feature)) {}
    void buildPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override { return name == "infos"; }

private:
    std::shared_ptr<InfoPanelFeature> myFeature;
};

/// The session's profiles into a source-profile combo, the current proof
/// image's selected; disabled (showing its name) without "CanEditSourceProfile".
void fillSourceProfileCombo(qvlViewer& viewer, qvlUIObjectComboBox& combo);

/// The panel's group document (header aside): rows and done button.
struct InfoPanelInputs {
    std::vector<std::string> profileNames, profileIds;
    std::vector<std::string> processLabels, processValues;
};
std::string infoPanelMarkup(const InfoPanelInputs& in);

} // namespace orvane
