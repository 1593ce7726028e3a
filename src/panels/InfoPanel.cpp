/*
 * Builds the docked info panel with its source profile and print process combos, and runs the
 * actions its controls post. createInfoPanel registers the group types, creates header and panel
 * from markup, then fills the combos, which have to exist by then. Actions enter through
 * InfoPanelFeaturesPort::infoAction, which recovers the whole argument text, and go on to
 * handleInfoAction, which looks the name up in a table, prepares the argument and calls either
 * setSourceProfile or the shared InfoPanelProcesses object. Profile and process choices are kept
 * on the viewer's current proof image, so the panel can be rebuilt from there.
 */
#include "panels/InfoPanel.h"

#include <cstdio>

#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "panels/PanelRows.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "ui/lists/ComboBox.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// The panel's width in pixels, used for the header, for the box and for its offset from the right
// edge, so the three stay aligned.
constexpr int kPanelWidth = 450;
constexpr int kHeaderHeight = 78;
// Tops of the two combo rows. The Done button is placed from the lower one, at 132 + 44 = 176, and
// moves with it.
constexpr int kSourceRowY = 100;
constexpr int kProcessRowY = 132;

// Null both when the group has no object of that id and when the object is not a combo box, so
// callers test the result once.
std::shared_ptr<qvlUIObjectComboBox> comboOf(const qvlUIGroup& group, const std::string& id)
{
    return std::dynamic_pointer_cast<qvlUIObjectComboBox>(group.getObject(id));
}

std::string doneButton()
{
    // The left edge is 100 from the right and the width 80, which leaves a margin of 20.
    uiHighlightButtonParams b;
    b.id = "infoDoneButton";
    b.onClick = "commitFileInfo()";
    b.x = "100%-100";
    b.y = std::to_string(kProcessRowY + 44);
    b.width = 80;
    b.height = 23;
    b.labelText = translateString("DONE");
    b.labelFontSize = 13;
    b.labelColor = "white";
    b.color = "rgba(15%,15%,15%,100%)";
    b.overHighlight = "rgba(40%,40%,40%,100%)";
    b.clickHighlight = "rgba(0%,0%,90%,100%)";
    uiBuilder builder;
    return panelObject64("button", b.id, builder.writeHighlightButton(b));
}

// The router's names that take one argument, and how it is read.
enum class Argument { none, first, whole, base64 };

// One accepted action name and the form in which its argument reaches the handler.
struct InfoAction {
    const char* name;
    Argument argument;
};

// handleInfoAction refuses a name that has no row here, so a new action needs both a row and a
// branch there. With a row alone it would be reported as handled while doing nothing.
constexpr InfoAction kInfoActions[] = {
    {"applyFlexoCurve", Argument::none},
    {"cancelFlexoProcessEdit", Argument::none},
    {"commitFileInfo", Argument::none},
    {"toggleFlexoCurveLookLinear", Argument::none},
    {"toggleAutoApplyFlexoCurve", Argument::none},
    {"renameFlexoProcessStart", Argument::none},
    {"renameFlexoProcessDone", Argument::none},
    {"linearizeFlexoCurve", Argument::none},
    {"linearizeCurrentFlexoCurve", Argument::none},
    {"uploadFlexoProcess2Server", Argument::none},
    {"deleteCurrentFlexoProcess", Argument::none},
    {"editFlexoProcessValueDone", Argument::none},
    {"editFlexoProcessValueCancel", Argument::none},
    {"editFlexoProcessPercentageStart", Argument::first},
    {"sourceProfilesCombo.changedTo", Argument::first},
    // Channel keys are spot names and process names are the server's: either
    // may hold "," or ")".
    {"flexoResetChannelPressed", Argument::whole},
    {"flexoEditorChannelsSelectionChanged", Argument::whole},
    {"printProcessesCombo.changedTo", Argument::whole},
    {"duplicateFlexoProcess", Argument::base64},
    {"editFlexoProcess", Argument::base64},
    {"deleteFlexoProcess", Argument::base64},
};

} // namespace

std::shared_ptr<qvlUIObjectComboBox> qvlInfoPanel::sourceProfilesCombo() const
{
    return comboOf(*this, "sourceProfilesCombo");
}

std::shared_ptr<qvlUIObjectComboBox> qvlInfoPanel::printProcessesCombo() const
{
    return comboOf(*this, "printProcessesCombo");
}

// With empty inputs this still yields both combos, only without entries; createInfoPanel relies on
// that and fills them afterwards.
std::string infoPanelMarkup(const InfoPanelInputs& in)
{
    const std::string box = "<root><VBox priority='1' x='100%-" + std::to_string(kPanelWidth) + "' y='0' width='" +
                            std::to_string(kPanelWidth) +
                            "' height='100%' cornerSize='0' clip='false' visible='true' shadow='on' shadowSize='8' "
                            "color='rgba(15%,15%,15%,90%)' fadeEffect='false'/></root>";
    // The box is a markup document of its own carried inside an attribute. Base64 keeps its quotes
    // and angle brackets from ending that attribute.
    std::string doc = "<root><groupBox id='infos' type='infoPanel' content='" + base64Encode(box) + "'/>";
    const LabeledComboMarkup source =
        labeledComboMarkup("sourceProfilesCombo", kSourceRowY, translateString("Source Profile:"),
                           "sourceProfileLabel", in.profileNames, in.profileIds, "sourceProfilesCombo.changedTo");
    const LabeledComboMarkup process =
        labeledComboMarkup("printProcessesCombo", kProcessRowY, translateString("Print Process:"),
                           "printProcessLabel", in.processLabels, in.processValues, "printProcessesCombo.changedTo");
    // Later objects draw over earlier ones: the upper combo's open list over the lower row.
    doc += process.label + process.combo + source.label + source.combo + doneButton();
    return doc + "</root>";
}

// A null `processes` is replaced by a default object, because handleInfoAction and createInfoPanel
// dereference myProcesses without a test.
InfoPanelFeature::InfoPanelFeature(const std::shared_ptr<qvlViewer>& viewer, std::shared_ptr<InfoPanelProcesses> processes)
    : myViewer(viewer), myProcesses(processes ? std::move(processes) : std::make_shared<InfoPanelProcesses>())
{
}

// Null when there is no viewer, when no "infos" group exists, or when that group was not created
// as a qvlInfoPanel.
std::shared_ptr<qvlInfoPanel> InfoPanelFeature::getInfoPanel()
{
    const auto v = viewer();
    return v ? std::dynamic_pointer_cast<qvlInfoPanel>(v->findUIGroup("infos")) : nullptr;
}

void InfoPanelFeature::createInfoPanel()
{
    const auto v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlUIObjectsLayer> layer = v->getUILayer();
    if (!layer) return;
    // The types are registered before any markup is read, since the panel's groupBox names
    // "infoPanel" and getInfoPanel depends on the class made for it.
    layer->registerGroupType("infoPanel",
                             [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<qvlInfoPanel>(m); });
    layer->registerGroupType("infoHeader",
                             [](const std::shared_ptr<qvlLayerMaster>& m) { return std::make_shared<qvlUIGroup>(m); });
    // Calling this again replaces the panel: the old group goes before one with the same id is
    // created.
    v->removeGroup("infos");
    const std::string title = v->currentProofImage ? v->currentProofImage->name : std::string();
    (void)v->createGroupFromMarkup("<root>" + v->buildPanelHeader("infoHeader", kPanelWidth, kHeaderHeight, title, "infos") +
                                       "</root>",
                                   true);
    // Without the panel group there are no combos to fill, so the rest, including the layout, is
    // skipped.
    if (!v->createGroupFromMarkup(infoPanelMarkup({}), true)) return;
    fillProfileCombos();
    myProcesses->fillPrintProcessesCombo();

    const RolePermissions* role = v->getRolePermissions();
    const std::shared_ptr<qvlInfoPanel> panel = getInfoPanel();
    const std::shared_ptr<qvlUIObjectComboBox> combo = panel ? panel->printProcessesCombo() : nullptr;
    // The process menu hangs on the same permission that enables the source profile combo; a
    // missing role counts as not permitted.
    if (combo && role && role->CanEditSourceProfile) {
        // The combo stores the callback, so it holds the feature weakly and does not prolong its
        // life. weak_from_this needs the feature to be owned by a shared_ptr; otherwise the lock
        // fails and the menu never opens.
        const std::weak_ptr<InfoPanelFeature> weak = weak_from_this();
        combo->setItemCallback([weak](const std::shared_ptr<qvlUIObjectListView>& list, bool hasValues, int x, int y) {
            // A right press opens the menu, any other press closes it.
            if (const auto self = weak.lock()) self->processes().buildProcessesContextMenu(list, hasValues, x, y);
        });
    }
    v->layoutPanels();
}

void InfoPanelFeature::showInfoDoneButton(bool show)
{
    if (const auto panel = getInfoPanel())
        if (const auto button = panel->getObject("infoDoneButton")) button->setVisible(show);
}

void InfoPanelFeature::fillProfileCombos()
{
    const auto v = viewer();
    const auto panel = getInfoPanel();
    const auto combo = panel ? panel->sourceProfilesCombo() : nullptr;
    if (v && combo) fillSourceProfileCombo(*v, *combo);
}

// Rebuilds the list from the proof's profiles, then selects the current image's one. Without proof
// parameters the combo is left as it was.
void fillSourceProfileCombo(qvlViewer& viewer, qvlUIObjectComboBox& combo)
{
    const ViewerParameters* proof = viewer.proofParameters();
    if (!proof) return;
    // Filled in step, so a name and its id share an index; a null profile is left out of both.
    std::vector<std::string> names, ids;
    for (const auto& profile : proof->profiles) {
        if (!profile) continue;
        names.push_back(profile->Name);
        ids.push_back(std::to_string(profile->ProfileID));
    }
    uiBuilder builder;
    combo.setText(builder.listItemCollection(names, ids, {}, "100%", 22, "dark grey", "dark grey", "white", 12));
    // Stays empty when there is no current image or its profile id is not among the proof's
    // profiles.
    std::string shown;
    if (const ProofImage* image = viewer.currentProofImage) {
        combo.selectItemById(std::to_string(image->srcProfID), false);
        if (const ProofProfile* profile = findProfile(proof, image->srcProfID)) shown = profile->Name;
    }
    const RolePermissions* role = viewer.getRolePermissions();
    const bool editable = role && role->CanEditSourceProfile;
    combo.setEnabled(editable);
    if (!editable) combo.setDisabledText(shown);
}

// Stores the chosen profile on the current image and hands the selected document its profile
// addresses.
void InfoPanelFeature::setSourceProfile(const std::string& idText)
{
    const auto v = viewer();
    const ViewerParameters* proof = v ? v->proofParameters() : nullptr;
    if (!v || !v->currentProofImage || !proof) return;
    ProofImage& image = *v->currentProofImage;
    // Set before the document is looked up, so the choice is kept on the image even when nothing
    // is selected.
    image.srcProfID = toInt(idText);
    const std::shared_ptr<qvlImg> document = v->getSelected();
    if (!document) return;
    const std::string server = proof->serverURL;
    // Id 12 gives the server address followed by "/Profiles/12.icc"; zero or a negative id gives
    // an empty address.
    const std::string source = image.srcProfID > 0 ? server + "/Profiles/" + std::to_string(image.srcProfID) + ".icc"
                                                   : std::string();
    // The simulation profile is passed along unchanged, as both addresses go to the document in
    // one call.
    const std::string second =
        image.simProfID > 0 ? server + "/Profiles/" + std::to_string(image.simProfID) + ".icc" : std::string();
    document->setProfileURLs(source, &second, true);
}

// Returns false for a name it does not handle or a missing argument, and true once an action was
// dispatched, even if that action found nothing to change.
bool InfoPanelFeature::handleInfoAction(const std::string& name, const Args& args, const std::string& whole)
{
    // The upload row is the upload helper's, which another part answers.
    if (name == "sourceProfilesCombo.changedTo" && !args.empty() && args.front() == "[Choose Profile...]") return false;
    const InfoAction* action = nullptr;
    for (const InfoAction& a : kInfoActions)
        if (name == a.name) action = &a;
    if (!action) return false;

    std::string argument;
    if (action->argument != Argument::none) {
        if (args.empty()) {
            qvlViewer::reportMissingArguments();
            return false;
        }
        // A spot named "Red, dark" arrives split in two, and the first piece alone would be "Red";
        // the whole text keeps it intact. Base64 contains no comma, so its first piece is
        // complete.
        argument = action->argument == Argument::whole ? whole : args.front();
    }
    // Decoding happens here once, so the branches below receive the plain process name.
    if (action->argument == Argument::base64) {
        if (const auto v = viewer()) v->closeContextMenu();
        argument = base64Decode(argument);
    }

    InfoPanelProcesses& p = *myProcesses;
    if (name == "applyFlexoCurve") p.applyFlexoCurve(true);
    else if (name == "cancelFlexoProcessEdit") p.cancelFlexoProcessEdit();
    else if (name == "commitFileInfo") {
        p.closeSplineEditor();
        if (const auto v = viewer()) v->updateDockedGroups();
    } else if (name == "toggleFlexoCurveLookLinear") p.toggleFlexoCurveLookLinear();
    else if (name == "toggleAutoApplyFlexoCurve") p.toggleAutoApplyFlexoCurve();
    else if (name == "renameFlexoProcessStart") p.renameFlexoProcessStart();
    else if (name == "renameFlexoProcessDone") p.renameFlexoProcessDone();
    else if (name == "linearizeFlexoCurve") p.linearizeFlexoCurve();
    else if (name == "linearizeCurrentFlexoCurve") p.linearizeCurrentFlexoCurve();
    else if (name == "uploadFlexoProcess2Server") p.uploadFlexoProcess2Server();
    else if (name == "deleteCurrentFlexoProcess") p.deleteCurrentFlexoProcess();
    else if (name == "editFlexoProcessValueDone") p.editFlexoProcessValueDone();
    else if (name == "editFlexoProcessValueCancel") p.editFlexoProcessValueCancel();
    else if (name == "editFlexoProcessPercentageStart") p.editFlexoProcessPercentageStart(toInt(argument));
    else if (name == "sourceProfilesCombo.changedTo") setSourceProfile(argument);
    else if (name == "flexoResetChannelPressed") {
        p.flexoResetChannelPressed(argument);
        p.splineEditorResetHelper(argument);
    } else if (name == "flexoEditorChannelsSelectionChanged") p.flexoEditorChannelsSelectionChanged(argument, false);
    else if (name == "printProcessesCombo.changedTo") p.printProcessesComboChanged(argument);
    else if (name == "duplicateFlexoProcess") {
        // newFlexoProcessFromCurrent takes no name, so the process to copy has to be made the
        // image's own first.
        p.setImagePrintProcess(argument, true);
        p.newFlexoProcessFromCurrent();
    } else if (name == "editFlexoProcess") {
        p.setImagePrintProcess(argument, true);
        p.editFlexoProcess(argument);
    } else if (name == "deleteFlexoProcess") p.deleteFlexoProcess(argument);
    return true;
}

bool InfoPanelFeaturesPort::infoAction(const std::string& name, const Args& args)
{
    // The posted text when the router is handing out this action, else the
    // split arguments joined again.
    const std::string& routed = routedActionText();
    std::string whole;
    // The routed text counts only if it belongs to this action; in a direct call it may be
    // another's. Joining "a" and "b" then gives "a,b".
    if (getActionName(routed) == name) {
        whole = wholeActionArgument(routed);
    } else {
        for (std::size_t i = 0; i < args.size(); ++i) whole += (i ? "," : "") + args[i];
    }
    return myFeature->handleInfoAction(name, args, whole);
}

// Names other than "infos" are ignored.
void InfoPanelPanelsPort::buildPanel(const std::string& name)
{
    if (name == "infos") myFeature->createInfoPanel();
}

} // namespace orvane
