#pragma once

// The viewer's print-process operations: the process of the current proof
// image (its own copy, edited in place) against the server preferences'
// stored processes; opening, loading, resetting, storing and rendering the
// curve editor's curves; choosing, creating, renaming, deleting and saving
// processes; the point value popup. The information panel's router calls
// them (InfoPanelProcesses); the editor's dialog and the panel's combo are
// the viewer's groups.
//
// Ownership: one per viewer, holding the viewer and its information panel
// weakly. Threads: its view's UI thread's (LayerMaster.h).

#include <memory>
#include <string>
#include <vector>

#include "panels/InfoPanel.h"

namespace orvane {

class PrintProcess;
class ProofImage;
class qvlSplineEditorDialog;
class qvlViewer;

/// One curve into one proof image's process: any curve of two points or
/// more is written; a key other than "All" whose text equals its parent's is
/// emptied (it follows its parent). False for a process without a name.
bool storeChannelCurve(qvlViewer& viewer, ProofImage& image, const std::string& key,
                       const std::vector<float>& percents, const std::vector<float>& values);
/// The curve into the current proof image's process and into every other
/// image of the layout whose process has the same name. False without a
/// current proof image or when that store fails.
bool applyCurveToImages(qvlViewer& viewer, const std::string& key, const std::vector<float>& percents,
                        const std::vector<float>& values);
/// "Spots" for a spot channel of the current image, "All" otherwise (also
/// for "All", "Spots" and without the editor or the image).
std::string parentCurveKey(qvlViewer& viewer, const std::string& key);
/// A name the user typed, by the naming rules: trimmed of spaces, each of
/// / \ : % ` ; , ' as "_".
std::string cleanProcessName(const std::string& typed);

class PrintProcessEditor : public InfoPanelProcesses, public std::enable_shared_from_this<PrintProcessEditor> {
public:
    PrintProcessEditor(const std::shared_ptr<qvlViewer>& viewer, const std::shared_ptr<InfoPanelFeature>& infoPanel);

    // -- the panel's combo
    void fillPrintProcessesCombo() override;
    void selectPrintProcessesComboItem(const std::string& name);
    void printProcessesComboChanged(const std::string& value) override;
    void buildProcessesContextMenu(const std::shared_ptr<qvlUIObjectListView>& combo, bool open, int x,
                                   int y) override;

    // -- the editor
    std::shared_ptr<qvlSplineEditorDialog> getSplineEditorDialog();
    bool isSplineEditorOpen();
    std::shared_ptr<qvlSplineEditorDialog> openSplineEditorDialog();
    void buildSplineEditorMarkup(const std::vector<std::string>& channelLabels, const std::string& title,
                                 const std::string& x, const std::string& y, int width, int height, bool rgb);
    void closeSplineEditor() override;
    void openCurveEditor(bool startRename);
    void applyFlexoCurve(bool force) override;
    void cancelFlexoProcessEdit() override;
    void toggleFlexoCurveLookLinear() override;
    void toggleAutoApplyFlexoCurve() override;

    // -- curves
    void reloadProcessCurves(PrintProcess& target, const std::string& key);
    void resetChannelToParentCurve(const std::string& key);
    void flexoResetChannelPressed(const std::string& key) override;
    void splineEditorResetHelper(const std::string& key) override;
    void linearizeCurrentFlexoCurve() override;
    void linearizeFlexoCurve() override;
    void refreshChannelCurveMarks();
    void flexoEditorChannelsSelectionChanged(const std::string& key, bool reload) override;

    // -- processes
    void setImagePrintProcess(const std::string& name, bool apply) override;
    void editFlexoProcess(const std::string& name) override;
    void newFlexoProcess(PrintProcess& base);
    void newFlexoProcessFromCurrent() override;
    void deleteFlexoProcess(const std::string& name) override;
    void deleteCurrentFlexoProcess() override;
    void renameFlexoProcessStart() override;
    void renameFlexoProcessDone() override;
    /// The image's process and its stored entry under the new name; the
    /// image's copy takes the stored curves again unless `keepCurves`.
    void renameProcess(const std::string& oldName, const std::string& newName, bool keepCurves = false);
    void uploadFlexoProcess2Server() override;

    // -- the value popup
    void editFlexoProcessPercentageStart(int point) override;
    void editFlexoProcessValueDone() override;
    void editFlexoProcessValueCancel() override;

    /// Set while the editor edits a process made by "New Process..." or a duplicate.
    bool newProcess = false;
    /// The combo's choice before its last change ("_ProjectDefault_" for the default).
    std::string previousProcessName;

private:
    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }
    std::shared_ptr<qvlInfoPanel> infoPanel() const;
    /// The title "Process: `name`, Channel: `key`".
    static std::string editorTitle(const std::string& process, const std::string& key);
    void selectImageProcess(const std::string& name, bool apply, bool reloadCurves);

    std::weak_ptr<qvlViewer> myViewer;
    std::weak_ptr<InfoPanelFeature> myInfoPanel;
};

} // namespace orvane
