/*
 * Drives the editing of a print process: its curves, its name and its place in the server's list.
 * The current proof image holds the working copy, the spline editor dialog holds the points of the
 * selected channel, and applyCurveToImages, the dialog's callback, writes edited points into the
 * process. ServerPrefs keeps the stored versions, which cancelling copies back and uploading
 * overwrites. previousProcessName and newProcess tell a cancel what to return to. Much of the
 * curve logic needs the dialog to be open, because the parent of a spot channel is found through
 * its channel list.
 */
#include "channels/curves/PrintProcessEditor.h"

#include <algorithm>

#include "channels/PrintProcessRendering.h"
#include "channels/curves/FlexoValueEditWindow.h"
#include "channels/curves/SplineEditorDialog.h"
#include "channels/curves/SplineEditorMarkup.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "platform/NativeWindow.h"
#include "session/PrintProcess.h"
#include "session/RolePermissions.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Together with inputs this splits a curve into two vectors of equal length, so index i names the
// same point in both.
std::vector<float> outputs(const std::vector<CurvePoint>& points)
{
    std::vector<float> v;
    for (const CurvePoint& p : points) v.push_back(p.y);
    return v;
}

std::vector<float> inputs(const std::vector<CurvePoint>& points)
{
    std::vector<float> v;
    for (const CurvePoint& p : points) v.push_back(p.x);
    return v;
}

// Replaces both vectors at once, which keeps their lengths equal. Hover and grab indexes are left
// to the caller, which has to drop those past the new end.
void loadCurve(qvlSplineEditorDialog& dialog, const std::vector<CurvePoint>& points)
{
    dialog.mValues = outputs(points);
    dialog.mPercents = inputs(points);
}

bool canEditSourceProfile(qvlViewer& viewer)
{
    const RolePermissions* role = viewer.getRolePermissions();
    // Without a role the answer is no, so the process combo stays disabled.
    return role && role->CanEditSourceProfile;
}

std::string defaultProcessName(qvlViewer& viewer)
{
    const ViewerParameters* proof = viewer.proofParameters();
    return proof ? proof->defaultPrintProcess : std::string();
}

/// Selects the row of that id; a name the combo does not hold selects
/// nothing (the list would take its first row and post it).
void selectById(qvlUIObjectComboBox& combo, const std::string& id)
{
    if (combo.indexOfItem(id) >= 0) combo.selectItemById(id, false);
}

// Null when the box or the field inside it is absent or of another type, so callers test the
// result.
std::shared_ptr<qvlUITextField> renameField(qvlSplineEditorDialog& dialog)
{
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(dialog.getObject("renameEditBox"));
    return box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("renameEdit")) : nullptr;
}

void setMaskVisible(qvlSplineEditorDialog& dialog, bool shown)
{
    if (const auto mask = dialog.getObject("mask")) mask->setVisible(shown);
}

} // namespace

// ---------------------------------------------------------------------------
// Storing curves

bool storeChannelCurve(qvlViewer& viewer, ProofImage& image, const std::string& key,
                       const std::vector<float>& percents, const std::vector<float>& values)
{
    // Any curve of two points or more: a server curve of another length is
    // stored as it is edited.
    if (percents.size() != values.size() || values.size() < 2) return false;
    PrintProcess& process = image.printProcess;
    // A process with an empty description takes no curve, and applyCurveToImages then stops before
    // it reaches the other images.
    if (process.getDescription(false).empty()) return false;
    std::vector<CurvePoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) points.push_back({percents[i], values[i]});
    const std::string text = curvePointsToText(points);
    process.curves[key] = text;
    // "All" is its own parent, so the comparison below would find it equal to itself and clear it.
    if (key == "All") return true;
    // An empty text means that the channel inherits. If "C" receives exactly the text of "All",
    // its own entry is cleared and it follows later changes to "All". The comparison is between
    // texts, so both sides have to come from the same formatting.
    if (process.curves[parentCurveKey(viewer, key)] == text) process.curves[key].clear();
    return true;
}

bool applyCurveToImages(qvlViewer& viewer, const std::string& key, const std::vector<float>& percents,
                        const std::vector<float>& values)
{
    ProofImage* current = viewer.currentProofImage;
    if (!current) return false;
    if (!storeChannelCurve(viewer, *current, key, percents, values)) return false;
    const std::string name = current->printProcess.getDescription(false);
    for (const std::shared_ptr<qvlImg>& image : viewer.imagesSnapshot()) {
        if (!image) continue;
        ProofImage* other = findProofImageById(viewer.proofParameters(), image->proofImageId);
        // The current proof image was written above, and an image without a proof image has no
        // process to write to.
        if (!other || other == current) continue;
        // Other images that use a process of the same name get the same curve, which keeps their
        // copies in step. A refusal by one of them does not change the result.
        if (other->printProcess.getDescription(false) == name)
            (void)storeChannelCurve(viewer, *other, key, percents, values);
    }
    return true;
}

std::string parentCurveKey(qvlViewer& viewer, const std::string& key)
{
    // "Spots" inherits from "All", and "All" names itself, so the chain of parents ends there.
    if (key == "All" || key == "Spots") return "All";
    const auto dialog = std::dynamic_pointer_cast<qvlSplineEditorDialog>(viewer.findUIGroup("splineEditor"));
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    // Without the open editor or a selected image the channel cannot be tested for being a spot
    // channel, and "All" is returned even for one. Callers that need "Spots" have to run while the
    // dialog exists.
    if (!dialog || !image) return "All";
    const int position = dialog->channelListIndex(key);
    if (position == -1) return "All";
    // The spot test works on channel names, so a key such as "C" is turned back into "Cyan" first.
    return isImageSpotChannel(*image, position, channelNameOfCurveKey(key)) ? "Spots" : "All";
}

std::string cleanProcessName(const std::string& typed)
{
    const std::size_t first = typed.find_first_not_of(' ');
    // A name of nothing but spaces counts as empty, which the rename refuses.
    if (first == std::string::npos) return {};
    // Inner spaces stay: for "  a b " first is 2 and the last other character is at 4, so the
    // length is 3 and the result is "a b".
    std::string name = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    // Replacement keeps the length, so "A/B:C" becomes "A_B_C". The backquote is in the set too,
    // and editorTitle puts backquotes round the name.
    for (char& c : name)
        if (std::string_view("/\\:%`;,'").find(c) != std::string_view::npos) c = '_';
    return name;
}

// ---------------------------------------------------------------------------
// The editor

PrintProcessEditor::PrintProcessEditor(const std::shared_ptr<qvlViewer>& viewer,
                                       const std::shared_ptr<InfoPanelFeature>& infoPanel)
    : myViewer(viewer), myInfoPanel(infoPanel)
{
}

std::shared_ptr<qvlInfoPanel> PrintProcessEditor::infoPanel() const
{
    const auto panel = myInfoPanel.lock();
    return panel ? panel->getInfoPanel() : nullptr;
}

std::string PrintProcessEditor::editorTitle(const std::string& process, const std::string& key)
{
    return "Process: `" + process + "`, Channel: `" + key + "`";
}

std::shared_ptr<qvlSplineEditorDialog> PrintProcessEditor::getSplineEditorDialog()
{
    const auto v = viewer();
    return v ? std::dynamic_pointer_cast<qvlSplineEditorDialog>(v->findUIGroup("splineEditor")) : nullptr;
}

bool PrintProcessEditor::isSplineEditorOpen()
{
    const auto v = viewer();
    // Tests for the group alone, without the cast to the dialog type that getSplineEditorDialog
    // makes.
    return v && v->findUIGroup("splineEditor");
}

void PrintProcessEditor::closeSplineEditor()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    // Does nothing when no editor is open, so callers need not check, and the panel's button is
    // then left as it is.
    if (!v || !v->findUIGroup("splineEditor")) return;
    v->removeGroup("splineEditor");
    // The combo was disabled when the editor opened; it is enabled again only for a role that may
    // edit source profiles.
    if (const auto panel = infoPanel())
        if (const auto combo = panel->printProcessesCombo()) combo->setEnabled(canEditSourceProfile(*v));
    // The panel's own button comes back with the editor gone.
    if (const auto feature = myInfoPanel.lock()) feature->showInfoDoneButton(true);
}

void PrintProcessEditor::buildSplineEditorMarkup(const std::vector<std::string>& channelLabels,
                                                 const std::string& title, const std::string& x, const std::string& y,
                                                 int width, int height, bool rgb)
{
    const auto v = viewer();
    if (!v) return;
    // A value popup still open belongs to the dialog's present points, so it is dropped before
    // anything is built.
    editFlexoProcessValueCancel();
    // An existing group is kept together with its mIsRGB, which is why openSplineEditorDialog
    // closes the old editor first.
    if (v->findUIGroup("splineEditor")) return;
    // Registered before the markup is turned into a group, so that createSplineEditorGroup can
    // make it and the casts to the dialog type succeed.
    if (const auto layer = v->getUILayer()) layer->registerGroupType("splineEditor", createSplineEditorGroup);
    (void)v->createGroupFromMarkup(splineEditorMarkup(channelLabels, title, x, y, width, height), true);
    if (const auto dialog = getSplineEditorDialog()) dialog->mIsRGB = rgb;
}

std::shared_ptr<qvlSplineEditorDialog> PrintProcessEditor::openSplineEditorDialog()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v || !v->getUILayer()) return nullptr;
    // Removing an earlier editor makes sure that its points and its mNameBeforeRename do not carry
    // over into the new one.
    closeSplineEditor();
    const std::vector<std::string> labels = splineEditorChannelLabels(*v);
    const std::shared_ptr<qvlImg> image = v->getSelected();
    buildSplineEditorMarkup(labels, "no info", "0%+50", "100%-420", 650, 350, image && image->isRGBChannelSet());
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return nullptr;
    dialog->setProperty("priority", "7");
    dialog->mAllowMouseEventsOutsideContainer = true;
    dialog->mDraggable = true;
    setMaskVisible(*dialog, false);
    // The process must not be switched under an open editor, so the combo is locked here until
    // closeSplineEditor releases it.
    if (const auto panel = infoPanel())
        if (const auto combo = panel->printProcessesCombo()) combo->setEnabled(false);
    return dialog;
}

void PrintProcessEditor::openCurveEditor(bool startRename)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = openSplineEditorDialog();
    if (!dialog) return;
    dialog->mCallback = &applyCurveToImages;
    dialog->mViewer = v;
    dialog->setAutoApply(true);
    if (ProofImage* image = v->currentProofImage) {
        // Starts from the stored curves, replacing unsaved ones in the image's process. This has
        // to follow the opening of the dialog, because parentCurveKey needs its channel list to
        // find "Spots" as a parent.
        reloadProcessCurves(image->printProcess, "*");
        std::vector<CurvePoint> all = image->printProcess.getChannelCurve("All");
        // A process without any "All" curve still gets points to edit.
        if (all.empty()) all = defaultCurvePoints();
        loadCurve(*dialog, all);
        // The reference curve starts equal to "All". Selecting another channel leaves it alone;
        // linearizeFlexoCurve and a reload of "All" set it again.
        dialog->mRefValues = dialog->mValues;
        dialog->mRefPercents = dialog->mPercents;
        if (const std::shared_ptr<qvlImg> document = v->getSelected()) dialog->mIsRGB = document->isRGBChannelSet();
        dialog->setTitle(editorTitle(image->printProcess.getDescription(false), "All"));
    }
    dialog->selectChannelItem("All");
    // "All" is selected at this point and has no parent to return to, so its reset button is off.
    if (const auto reset = dialog->getObject("linearizeCurrentCurve")) reset->setEnabled(false);
    if (startRename) {
        renameFlexoProcessStart();
    } else {
        dialog->mBoxOpen = false;
        if (const auto box = dialog->getObject("valueEditBox")) box->setVisible(false);
    }
    v->updateDockedGroups();
}

void PrintProcessEditor::applyFlexoCurve(bool force)
{
    const myLogger log(myLoggerSettings{"DEBUG", {}, true, {}, 0});
    log.print("applyFlexoCurve\n");
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    if (const auto dialog = getSplineEditorDialog()) dialog->applyChanges(force);
}

// There are three ways back: a new process is removed and the previous one selected, a renamed
// process gets its old name and stored curves, and any other is overwritten with its stored
// version. The dialog is closed last, because the branches read its state and the curve reload
// needs its channel list.
void PrintProcessEditor::cancelFlexoProcessEdit()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    editFlexoProcessValueCancel();
    ProofImage* image = v->currentProofImage;
    if (!image) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    // Kept before the branches run, since each of them may change the process's name or contents.
    const std::string name = image->printProcess.getDescription(false);
    ServerPrefs* prefs = v->getServerPrefs();
    if (newProcess) {
        // Repeated until the name is no longer found, so several entries of that name all go.
        if (prefs)
            while (prefs->printProcesses.find(name)) prefs->printProcesses.remove(name);
        // The name may be "_ProjectDefault_", which selectImageProcess resolves to the default's
        // name and flag, so an image on the default returns to being on the default.
        setImagePrintProcess(previousProcessName, true);
        selectPrintProcessesComboItem(previousProcessName);
        fillPrintProcessesCombo();
    } else if (dialog && !dialog->mNameBeforeRename.empty() && dialog->mNameBeforeRename != name) {
        renameProcess(name, dialog->mNameBeforeRename);
        // The reload leaves the keys the stored process lacks: edits kept by the rename go too.
        if (const PrintProcess* stored = prefs ? prefs->findPrintProcess(dialog->mNameBeforeRename) : nullptr) {
            // renameProcess has just given the stored entry its old name back, so the lookup by
            // mNameBeforeRename finds it.
            image->printProcess.curves = stored->curves;
            image->printProcess.opacities = stored->opacities;
        }
        // The rename rendered the image before the stored curves were copied over, so it is
        // rendered once more unless the dialog marks the image as untouched.
        if (!dialog->mImageUntouched) reapplyPrintProcess(*v);
    } else if (const PrintProcess* stored = prefs ? prefs->findPrintProcess(name) : nullptr) {
        image->printProcess.copyFrom(*stored);
        if (dialog && !dialog->mImageUntouched) reapplyPrintProcess(*v);
    }
    // Cleared so that a later cancel restores curves and does not remove the process from the
    // list.
    newProcess = false;
    closeSplineEditor();
    v->updateDockedGroups();
}

void PrintProcessEditor::toggleFlexoCurveLookLinear()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    if (const auto dialog = getSplineEditorDialog()) dialog->mRealCurve = !dialog->mRealCurve;
    v->requestRedraw();
}

void PrintProcessEditor::toggleAutoApplyFlexoCurve()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    if (const auto dialog = getSplineEditorDialog()) dialog->setAutoApply(!dialog->mAutoApply);
}

// ---------------------------------------------------------------------------
// Curves

void PrintProcessEditor::reloadProcessCurves(PrintProcess& target, const std::string& key)
{
    const auto v = viewer();
    ServerPrefs* prefs = v ? v->getServerPrefs() : nullptr;
    // Matched by name, so the target has to carry the wanted name already; selectImageProcess sets
    // the name before it reloads.
    PrintProcess* stored = prefs ? prefs->findPrintProcess(target.getDescription(false)) : nullptr;
    // A process that is not in the stored list keeps the curves it has.
    if (!stored) return;
    // Looks for a curve in turn under the stored key, the stored parent, for a spot channel the
    // target's "All", and last the default curve. The full curve is written out, even where it was
    // inherited.
    const auto reloadKey = [&](const std::string& k) {
        std::vector<CurvePoint> curve = stored->getChannelCurve(k);
        const std::string parent = parentCurveKey(*v, k);
        if (curve.empty()) curve = stored->getChannelCurve(parent);
        if (curve.empty() && parent == "Spots") curve = target.getChannelCurve("All");
        if (curve.empty()) curve = defaultCurvePoints();
        target.curves[k] = curvePointsToText(curve);
    };
    // A single key keeps its written-out curve even if it equals the parent's; only the "*" pass
    // below clears such copies.
    if (key != "*") {
        reloadKey(key);
        return;
    }
    for (const std::string& k : stored->getChannelNames()) reloadKey(k);
    // A separate pass, because a parent's text has to be in place before it can be compared. If
    // the stored "C" is empty, the first pass fills it from "All"; here both texts match and "C"
    // is cleared again, so it goes on inheriting.
    for (const std::string& k : target.getChannelNames()) {
        if (k == "All") continue;
        if (target.curves[k] == target.curves[parentCurveKey(*v, k)]) target.curves[k].clear();
    }
}

void PrintProcessEditor::resetChannelToParentCurve(const std::string& key)
{
    const auto v = viewer();
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    ProofImage* image = v ? v->currentProofImage : nullptr;
    if (!dialog || !image) return;
    // With no parent to fall back on, resetting "All" means taking its stored curve again. The
    // reload also renews the reference curve.
    if (key == "All") {
        flexoEditorChannelsSelectionChanged("All", true);
    } else {
        PrintProcess& process = image->printProcess;
        // Emptying the text is the actual reset; the lookups below only find the points that the
        // dialog should show instead.
        process.curves[key].clear();
        const std::string parent = parentCurveKey(*v, key);
        std::vector<CurvePoint> curve = process.getChannelCurve(parent);
        // "Spots" may itself be inheriting, so the search goes one level further up.
        if (curve.empty() && parent == "Spots") curve = process.getChannelCurve("All");
        // If another channel is shown, the dialog's points belong to that one and have to stay.
        if (dialog->mChannelName == key) loadCurve(*dialog, curve);
    }
    refreshChannelCurveMarks();
    // Without auto-apply the process has already changed, but no curve is applied from here.
    if (dialog->mAutoApply) applyFlexoCurve(true);
    dialog->markModified();
}

void PrintProcessEditor::flexoResetChannelPressed(const std::string& key)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return;
    resetChannelToParentCurve(key);
    dialog->setChannelResetEnabled(key, false);
}

void PrintProcessEditor::splineEditorResetHelper(const std::string& key)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return;
    dialog->selectChannelItem(key);
    // With reload false the edits held in the process are kept, and under auto-apply the points
    // shown so far are applied before the switch.
    flexoEditorChannelsSelectionChanged(key, false);
}

void PrintProcessEditor::linearizeCurrentFlexoCurve()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    const auto list = dialog ? dialog->channelList() : nullptr;
    if (!list) return;
    // The row's data is the curve key, not the label shown in the list.
    if (const auto item = list->getSelectedItem()) flexoResetChannelPressed(item->getData());
}

void PrintProcessEditor::linearizeFlexoCurve()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    ProofImage* image = v->currentProofImage;
    if (!dialog || !image) return;
    const std::vector<CurvePoint> points = defaultCurvePoints();
    PrintProcess& process = image->printProcess;
    // Emptying each text makes the channels inherit the default curve that "All" receives next.
    // The keys themselves stay in the map.
    for (auto& [key, text] : process.curves) text.clear();
    process.curves["All"] = curvePointsToText(points);
    // Right for whichever channel is selected, since they all follow "All" now.
    loadCurve(*dialog, points);
    dialog->mRefValues = dialog->mValues;
    dialog->mRefPercents = dialog->mPercents;
    dialog->markModified();
    refreshChannelCurveMarks();
    if (dialog->mAutoApply) applyFlexoCurve(true);
}

void PrintProcessEditor::refreshChannelCurveMarks()
{
    const auto v = viewer();
    ProofImage* image = v ? v->currentProofImage : nullptr;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!image || !dialog) return;
    PrintProcess& process = image->printProcess;
    for (const std::string& key : process.getChannelNames()) {
        const std::string own = process.curves[key];
        const std::string parent = process.curves[parentCurveKey(*v, key)];
        // A mark means that the channel has a curve of its own to reset. "C" with a text different
        // from that of "All" is marked; "C" with an empty or equal text is not, and "All" is left
        // out because it has no parent.
        dialog->setChannelResetEnabled(key, key != "All" && !own.empty() && own != parent);
    }
}

void PrintProcessEditor::flexoEditorChannelsSelectionChanged(const std::string& key, bool reload)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    ProofImage* image = v->currentProofImage;
    if (!image) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return;
    // The points of the channel being left are applied before they and mChannelName are replaced
    // below. On a reload they are not applied, since the stored curve is meant to replace them.
    if (!reload && dialog->mAutoApply) applyFlexoCurve(false);
    if (reload) reloadProcessCurves(image->printProcess, key);

    PrintProcess& process = image->printProcess;
    const std::string title = editorTitle(process.getDescription(false), key);
    std::vector<CurvePoint> points = process.getChannelCurve(key);
    const std::string parent = parentCurveKey(*v, key);
    // Own curve, then "Spots" for a spot channel, then "All": the same order as
    // processTransferCurves, so the dialog shows the curve that the channel is rendered with.
    if (points.empty()) points = process.getChannelCurve(parent);
    if (points.empty() && parent == "Spots") points = process.getChannelCurve("All");
    if (points.empty()) points = defaultCurvePoints();
    loadCurve(*dialog, points);
    dialog->setTitle(title);
    dialog->mChannelName = key;
    // A curve of another length leaves no hover or grab index past its points.
    if (dialog->mHoverPoint >= int(points.size())) dialog->mHoverPoint = -1;
    if (dialog->mGrabbedPoint >= int(points.size())) dialog->mGrabbedPoint = -1;
    // Returning to "All" from another channel keeps the old reference, so it still shows the curve
    // from before the edits. Only an empty reference or a reload sets it.
    if (key == "All" && (dialog->mRefValues.empty() || reload)) {
        dialog->mRefValues = dialog->mValues;
        dialog->mRefPercents = dialog->mPercents;
    }
    refreshChannelCurveMarks();
    if (const auto reset = dialog->getObject("linearizeCurrentCurve")) reset->setEnabled(key != "All");
    v->requestRedraw();
}

// ---------------------------------------------------------------------------
// Processes

void PrintProcessEditor::setImagePrintProcess(const std::string& name, bool apply)
{
    // Takes the stored curves along with the name; renameProcess calls selectImageProcess directly
    // when edits have to survive.
    selectImageProcess(name, apply, true);
}

void PrintProcessEditor::selectImageProcess(const std::string& requested, bool apply, bool reloadCurves)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    ProofImage* image = v->currentProofImage;
    const std::shared_ptr<qvlImg> document = v->getSelected();
    if (!image || !document) return;
    std::string name = requested;
    bool isDefault = false;
    // The placeholder is replaced by the project's default name, and the flag records that the
    // default was meant. printProcessesComboChanged reads that flag when it remembers the process
    // for a cancel.
    if (name == "_ProjectDefault_") {
        name = defaultProcessName(*v);
        isDefault = true;
    }
    // The name comes first, because the reload on the next line finds the stored process by it.
    image->printProcess.setNameAndFlags(name, isDefault, ServerPrefs::isReservedProcessName(name));
    if (reloadCurves) reloadProcessCurves(image->printProcess, "*");
    image->updatePrintProcesses();
    document->applyProofImageSettings();
    document->restoreDisplaySettings();
    // With apply false the process is set on the image, but its tables are not handed to the
    // renderer from here.
    if (apply) {
        applyPrintProcessToImage(document);
        v->requestRedraw();
    }
}

void PrintProcessEditor::editFlexoProcess(const std::string& name)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    // A cancel then restores the stored curves and leaves the process in the list.
    newProcess = false;
    if (const auto panel = infoPanel())
        if (const auto combo = panel->printProcessesCombo()) selectById(*combo, name);
    openCurveEditor(false);
}

void PrintProcessEditor::newFlexoProcess(PrintProcess& base)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    // Tells cancelFlexoProcessEdit to remove the process again instead of restoring its curves.
    newProcess = true;
    const auto panel = infoPanel();
    const auto combo = panel ? panel->printProcessesCombo() : nullptr;
    ServerPrefs* prefs = v->getServerPrefs();
    if (combo && prefs) {
        const std::string name = prefs->printProcesses.makeUniqueName();
        if (!prefs->findPrintProcess(name)) {
            prefs->printProcesses.addCopy(base, name);
        } else {
            prefs->printProcesses.update(base);
            base.name = name;
        }
        // The new row has to exist before selectById can find it; a name without a row selects
        // nothing.
        fillPrintProcessesCombo();
        selectById(*combo, name);
        // base may be the current image's own process, which this call renames, so the list got
        // its entry beforehand.
        setImagePrintProcess(name, true);
    }
    // Opens with the rename box shown, so that the generated name can be replaced at once.
    openCurveEditor(true);
}

void PrintProcessEditor::newFlexoProcessFromCurrent()
{
    const auto v = viewer();
    if (v && v->currentProofImage) newFlexoProcess(v->currentProofImage->printProcess);
}

void PrintProcessEditor::deleteFlexoProcess(const std::string& name)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    if (ServerPrefs* prefs = v->getServerPrefs()) {
        while (prefs->printProcesses.find(name)) prefs->printProcesses.remove(name);
        // The shortened list is passed on straight away, so a deletion does not wait for the
        // editor's upload.
        callS_getServerPrefs({"defaultProcessesV6"}, {writePrintProcessesXml(prefs->printProcesses)});
    }
    // The current image moves to the project's default only if it was using the deleted process;
    // otherwise its process stays.
    if (ProofImage* image = v->currentProofImage)
        if (image->printProcess.getDescription(false) == name) setImagePrintProcess("_ProjectDefault_", true);
    // Filled after the switch, because the combo selects the row of the process the image has now.
    fillPrintProcessesCombo();
}

void PrintProcessEditor::deleteCurrentFlexoProcess()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v || !v->currentProofImage) return;
    deleteFlexoProcess(v->currentProofImage->printProcess.getDescription(false));
    // The process is gone from the list, so nothing is left for a cancel to remove.
    newProcess = false;
    closeSplineEditor();
    v->updateDockedGroups();
}

void PrintProcessEditor::renameFlexoProcessStart()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    ProofImage* image = v->currentProofImage;
    if (!dialog || !image) return;
    dialog->mBoxOpen = true;
    const std::string name = image->printProcess.getDescription(false);
    if (const auto field = renameField(*dialog)) field->setText(name);
    dialog->showRenameBox(true);
    // Only the first rename in an editor is recorded. After A to B and then B to C, a cancel still
    // goes back to A.
    if (dialog->mNameBeforeRename.empty()) dialog->mNameBeforeRename = name;
}

void PrintProcessEditor::renameFlexoProcessDone()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    ProofImage* image = v->currentProofImage;
    if (!dialog || !image) return;
    dialog->mBoxOpen = true;
    const std::string oldName = image->printProcess.getDescription(false);
    const std::shared_ptr<qvlUITextField> field = renameField(*dialog);
    // Without the text field there is no new name to read, so the box closes and the process keeps
    // its name.
    if (!field) {
        dialog->showRenameBox(false);
        return;
    }
    const std::string newName = cleanProcessName(field->getText());
    // An empty name changes nothing and leaves the rename box open.
    if (newName.empty()) return;
    const ServerPrefs* prefs = v->getServerPrefs();
    // A name already taken brings up the alert and also leaves the box open, so another can be
    // typed.
    if (prefs && !prefs->printProcesses.isNameFree(newName, oldName)) {
        v->layout().showAlertDialog(translateString("Process name already in use !"), "Orvane", 280, 140, -1, -1, "OK",
                                    "");
        return;
    }
    // The edits of every channel stay; the stored process keeps its curves until SAVE.
    renameProcess(oldName, newName, true);
    // Read again from the process, which has its new name by now; the channel shown does not
    // change.
    dialog->setTitle(editorTitle(image->printProcess.getDescription(false), dialog->mChannelName));
    dialog->markModified();
    dialog->showRenameBox(false);
}

// Renames the image's process and its stored entry together, so that later lookups by name still
// match. keepCurves skips the reload, which would replace unsaved edits with the stored curves.
// The name being replaced is taken from the process itself.
void PrintProcessEditor::renameProcess(const std::string& oldName, const std::string& newName, bool keepCurves)
{
    (void)oldName;
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    ProofImage* image = v->currentProofImage;
    if (!image) return;
    if (const auto dialog = getSplineEditorDialog()) dialog->mBoxOpen = true;
    PrintProcess& process = image->printProcess;
    if (process.name != newName) {
        // Saved before the name is overwritten, because the stored entry still has the old name
        // and is looked up by it below.
        process.previousName = process.name;
        process.name = newName;
    }
    if (ServerPrefs* prefs = v->getServerPrefs())
        if (PrintProcess* stored = prefs->findPrintProcess(process.previousName)) stored->name = newName;
    fillPrintProcessesCombo();
    // Comes after the stored entry has its new name, since a reload searches for that one.
    selectImageProcess(newName, true, !keepCurves);
}

void PrintProcessEditor::uploadFlexoProcess2Server()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    ProofImage* image = v->currentProofImage;
    if (!image) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    // Edits still held by the dialog are applied first, so that the stored process receives them.
    // A pending render makes this a forced apply.
    applyFlexoCurve(dialog ? dialog->mPendingRender : false);
    if (ServerPrefs* prefs = v->getServerPrefs()) {
        // The stored entry is updated before the list is written out, because the whole list is
        // passed on and not just this process.
        prefs->printProcesses.update(image->printProcess);
        callS_getServerPrefs({"defaultProcessesV6"}, {writePrintProcessesXml(prefs->printProcesses)});
    }
    newProcess = false;
    closeSplineEditor();
    image->updatePrintProcesses();
    // Comes after the editor has closed, because filling the combo while it is open would leave
    // the combo disabled.
    fillPrintProcessesCombo();
    v->updateDockedGroups();
}

// ---------------------------------------------------------------------------
// The combo

void PrintProcessEditor::fillPrintProcessesCombo()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    const auto panel = infoPanel();
    const auto combo = panel ? panel->printProcessesCombo() : nullptr;
    if (!v || !combo || !v->currentProofImage) return;
    const PrintProcess& process = v->currentProofImage->printProcess;
    std::string name = process.getDescription(false);
    // A process used as the default is listed under the project's current default name, which may
    // differ from the name the image carries.
    if (process.isDefault) {
        const std::string defaultName = defaultProcessName(*v);
        name = !defaultName.empty() ? defaultName : defaultName + " " + translateString("(Default)");
    }
    std::vector<std::string> labels, values, tags;
    buildPrintProcessItems(*v, labels, values, tags, true, !ServerPrefs::isReservedProcessName(name));
    uiActions().applyLocalSortOrder("printProcessesCombo", labels, tags);
    // Before the first layout the width is 0, and the list then gets "100%" instead of a pixel
    // width.
    const double width = combo->mGeometry.absoluteRect.width();
    uiBuilder builder;
    combo->setText(builder.listItemCollection(labels, values, tags,
                                              width > 0 ? std::to_string(truncToInt(width)) : std::string("100%"),
                                              ui::uiUnscaleInt(22), "dark grey", "dark grey", "white", 12));
    // The default process may not be in the server's list: its own row then.
    const std::string id = combo->indexOfItem(name) < 0 && process.isDefault ? std::string("_ProjectDefault_") : name;
    selectById(*combo, id);
    // An open editor keeps the combo locked even for a role that may edit, which matches what
    // openSplineEditorDialog sets.
    const bool enabled = canEditSourceProfile(*v) && !isSplineEditorOpen();
    combo->setEnabled(enabled);
    if (!enabled) combo->setDisabledText(name);
}

void PrintProcessEditor::selectPrintProcessesComboItem(const std::string& name)
{
    if (const auto panel = infoPanel())
        if (const auto combo = panel->printProcessesCombo()) selectById(*combo, name);
}

void PrintProcessEditor::printProcessesComboChanged(const std::string& value)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const auto panel = infoPanel();
    ProofImage* image = v->currentProofImage;
    std::string previous;
    // A default process is remembered as the default, which cancel restores.
    if (panel && panel->printProcessesCombo() && image)
        previous = image->printProcess.isDefault ? std::string("_ProjectDefault_")
                                                 : image->printProcess.getDescription(false);
    // Stored on each change, before the image switches, because a cancelled new process returns to
    // this name.
    previousProcessName = previous;
    const auto feature = myInfoPanel.lock();
    // This row and the next are commands and not process names, so the image keeps its process
    // when one is picked.
    if (value == "Edit Process...") {
        // The panel's done button stays hidden while editing; closeSplineEditor shows it again.
        if (feature) feature->showInfoDoneButton(false);
        // The process to edit is the one the image already has, since value holds only the
        // command's text.
        editFlexoProcess(previous);
    } else if (value == "New Process...") {
        if (feature) feature->showInfoDoneButton(false);
        if (image) newFlexoProcess(image->printProcess);
    } else {
        setImagePrintProcess(value, true);
        fillPrintProcessesCombo();
        if (const std::shared_ptr<qvlImg> document = v->getSelected()) document->restoreDisplaySettings();
    }
}

void PrintProcessEditor::buildProcessesContextMenu(const std::shared_ptr<qvlUIObjectListView>& combo, bool open,
                                                   int x, int y)
{
    const std::shared_ptr<qvlLayerMaster> master = combo ? combo->getLayerMaster() : nullptr;
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return;
    // An open menu is removed in either case, so a call with open false serves just to close it.
    layer->removeCurrentGroup();
    if (!open) return;
    const auto item = combo->getSelectedItem();
    if (!item) return;
    const std::string name = item->getData();
    // The name becomes an argument inside an action text, where a comma or parenthesis could be
    // taken as syntax. Base64 text contains neither.
    const std::string code = base64Encode(name);
    const bool reserved = ServerPrefs::isReservedProcessName(name);
    contextMenuParams menu;
    menu.id = "processesContextMenu";
    menu.box.x = std::to_string(ui::uiUnscaleInt(x));
    menu.box.y = std::to_string(ui::uiUnscaleInt(y));
    menu.box.width = "200";
    const auto entry = [](const char* label, const std::string& action) {
        return contextMenuItem("", translateString(label), action, true, true);
    };
    menu.items.push_back(entry("Duplicate Process", "duplicateFlexoProcess(" + code + ")"));
    // A reserved process can only be duplicated; editing and deleting are not offered for it.
    if (!reserved) {
        menu.items.push_back(entry("Edit Process", "editFlexoProcess(" + code + ")"));
        menu.items.push_back(entry("Delete Process", "deleteFlexoProcess(" + code + ")"));
    }
    (void)layer->createWidgetGroup(menu);
}

// ---------------------------------------------------------------------------
// The value popup

void PrintProcessEditor::editFlexoProcessPercentageStart(int point)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog || !v->currentProofImage || !v->getSelected()) return;
    // The smaller size is used, so an index below n is valid in both vectors.
    const std::size_t n = std::min(dialog->mValues.size(), dialog->mPercents.size());
    // No popup for an empty curve or a point it does not have.
    if (n == 0 || point < 0 || std::size_t(point) >= n) return;
    dialog->mBoxOpen = true;
    // An earlier popup has to go before mEditedPoint and mValueWindow are set for the new one.
    dialog->dropValueWindow();

    int ox = 0, oy = 0, ow = 0, oh = 0;
    (void)platform::windowRect(v->desktopWindowHandle(), ox, oy, ow, oh);
    const qvlRect r = dialog->getRect();
    const float s = ui::uiScaleFloat(1.0f);
    const int width = truncToInt(300.0 * s), height = truncToInt(200.0 * s);
    // Centres the popup on the dialog and adds the window's origin, as FLTK places windows on the
    // screen. With a dialog from 100 to 750, a width of 300 and the window at 10, x is 175 + 100 +
    // 10 = 285. Vertically it sits a further 20 below the centre.
    const int x = truncToInt((r.right - r.left - width) * 0.5 + r.left + ox);
    const int y = truncToInt((r.bottom - r.top - height) * 0.5 + r.top + 20 + oy);

    const std::size_t i = std::size_t(point);
    float value = dialog->mValues[i];
    float valueMaximum = 100;
    // RGB images read 0 to 255; the curve keeps percents.
    if (dialog->mIsRGB) {
        value = float(curveByte(value));
        valueMaximum = 255;
    }
    const float percent = dialog->mPercents[i];
    // The limits keep a point 0.1 away from its neighbours, so the percents stay in rising order.
    // With neighbours at 20 and 60 the range is 20.1 to 59.9; the first point may go down to 0.
    float lower = i == 0 ? 0.0f : truncateDecimals(dialog->mPercents[i - 1] + 0.1f, 1);
    // For the last point the index is held at n - 1 to stay inside the vector; its limits are
    // replaced on the next line.
    float upper = truncateDecimals(dialog->mPercents[std::min(i + 1, n - 1)] - 0.1f, 1);
    // The last point is fixed at 100 percent, which also covers a curve of a single point. With
    // equal limits the popup's message takes its "Can only be" form.
    if (i + 1 == n) lower = upper = 100;
    setMaskVisible(*dialog, true);
    // Remembered here because the done action carries no index.
    dialog->mEditedPoint = point;
    dialog->mValueWindow = std::make_unique<FlexoValueEditWindow>(x, y, width, height);
    // The value's range always starts at 0, and only its upper end depends on RGB. The two action
    // texts come back through the layer master and lead to the done and cancel methods below.
    dialog->mValueWindow->open(value, percent, 0, valueMaximum, lower, upper, "editFlexoProcessValueDone()",
                               "editFlexoProcessValueCancel()", dialog);
}

void PrintProcessEditor::editFlexoProcessValueDone()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return;
    dialog->mBoxOpen = false;
    if (!v->currentProofImage || !v->getSelected()) return;
    // What OK handed over with this action: the fields themselves are FLTK's thread's.
    if (dialog->mValueWindow && dialog->mValueWindow->answer().given) {
        // A reference into the popup's data, so it has to be used before dropValueWindow below.
        const FlexoValueEditWindow::Answer& answer = dialog->mValueWindow->answer();
        // A negative index becomes a huge unsigned one here. The tests before each write catch
        // that, and also a curve that has become shorter since the popup opened.
        const std::size_t i = std::size_t(dialog->mEditedPoint);
        float value = toFloat(answer.value);
        // Turns 0 to 255 back into the percents that the curve keeps: 255 gives 100 and 51 gives
        // 20.
        if (dialog->mIsRGB) value = float(double(value) / 2.55);
        if (dialog->mEditedPoint >= 0 && i < dialog->mValues.size()) dialog->mValues[i] = value;
        const float percent = toFloat(answer.percent);
        if (dialog->mEditedPoint >= 0 && i < dialog->mPercents.size()) dialog->mPercents[i] = percent;
    }
    dialog->dropValueWindow();
    setMaskVisible(*dialog, false);
    // Forced, so that the typed numbers reach the process even if auto-apply is off.
    applyFlexoCurve(true);
}

// Leaves the points as they were. It also serves as clean-up before an editor is built or
// cancelled, so it is called when no popup is open too.
void PrintProcessEditor::editFlexoProcessValueCancel()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlSplineEditorDialog> dialog = getSplineEditorDialog();
    if (!dialog) return;
    dialog->mBoxOpen = false;
    dialog->dropValueWindow();
    setMaskVisible(*dialog, false);
}

} // namespace orvane
