// The viewer's side panels, their header, the thumbnail search and its
// commands, over the panel and command logic of SidePanels and
// ViewerCommands: what those decide, the viewer does to its groups, its
// images, the page and the panels' own parts.

#include <cstdio>

#include "documents/ImageDocument.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "markup/Panel.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "platform/NativeWindow.h"
#include "session/AsyncCalls.h"
#include "session/RolePermissions.h"
#include "session/SessionState.h"
#include "session/ViewerParameters.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"
#include "viewer/PanelHeader.h"
#include "viewer/Viewer.h"
#include "viewer/detail/ViewerHosts.h"

namespace orvane {

// ---- the panels' host --------------------------------------------------------

std::shared_ptr<qvlUIGroup> ViewerHosts::group(const std::string& id) { return myViewer.findUIGroup(id); }

bool ViewerHosts::groupExists(const std::string& id) { return bool(group(id)); }

// A missing group and an empty property both give "", so a caller that must tell them apart asks
// groupExists first.
std::string ViewerHosts::groupProperty(const std::string& id, const std::string& property)
{
    const std::shared_ptr<qvlUIGroup> found = group(id);
    return found ? found->getProperty(property) : std::string();
}

// A missing group reads as 0, the same as a panel that hideActivePopup has faded out.
float ViewerHosts::groupAlpha(const std::string& id)
{
    const std::shared_ptr<qvlUIGroup> found = group(id);
    return found ? found->getAlpha() : 0.0f;
}

void ViewerHosts::setGroupAttribute(const std::string& id, const std::string& name, const std::string& value)
{
    myViewer.setGroupAttribute(id, name, value);
}

namespace {
// An object of a group, or of its header when the group is a side panel
// whose header (tabs, lock button) is a group of its own.
std::shared_ptr<qvlUIObject> groupObject(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    if (!group) return nullptr;
    // The group's own object wins; the header is searched only when the group has none with that
    // id.
    if (std::shared_ptr<qvlUIObject> object = group->getObject(id)) return object;
    const auto panel = std::dynamic_pointer_cast<qvlPanel>(group);
    const std::shared_ptr<qvlUIGroup> header = panel ? panel->getHeader() : nullptr;
    return header ? header->getObject(id) : nullptr;
}
} // namespace

// Goes through groupObject, so a tab or lock button is found under its panel's id even though it
// lives in the header group.
std::string ViewerHosts::objectProperty(const std::string& id, const std::string& object, const std::string& property)
{
    const std::shared_ptr<qvlUIObject> found = groupObject(group(id), object);
    return found ? found->getProperty(property) : std::string();
}

void ViewerHosts::setObjectProperty(const std::string& id, const std::string& object, const std::string& property,
                                    const std::string& value)
{
    if (const std::shared_ptr<qvlUIObject> found = groupObject(group(id), object)) found->setProperty(property, value);
}

// Shows or hides just the picture with the id "image" inside the object; the object and its other
// renders stay as they are. Nothing happens if the object is no rectangle or has no such picture.
void ViewerHosts::setObjectImageVisible(const std::string& id, const std::string& object, bool shown)
{
    const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(groupObject(group(id), object));
    if (!rect) return;
    if (const std::shared_ptr<qvlUIRender> image = rect->findRenderById("image")) image->setVisible(shown);
}

void ViewerHosts::setObjectAttribute(const std::string& object, const std::string& name, const std::string& value)
{
    myViewer.setObjectAttribute(object, name, value);
}

void ViewerHosts::removeGroup(const std::string& id) { myViewer.removeGroup(id); }
void ViewerHosts::buildPanel(const std::string& name) { myViewer.panels().buildPanel(name); }
bool ViewerHosts::hasPanel(const std::string& name) { return myViewer.panels().hasPanel(name); }
void ViewerHosts::refreshChannelsPanel() { myViewer.panels().refreshChannelsPanel(); }
void ViewerHosts::updateSimulatedChannelsWarning() { myViewer.panels().updateSimulatedChannelsWarning(); }
bool ViewerHosts::hasUILayer() { return bool(myViewer.getUILayer()); }

// Walks from the panel to its "searchImages" box and from there to the "search" field. False means
// one of the three is missing and the text was not placed anywhere.
bool ViewerHosts::setSearchFieldText(const std::string& panel, const std::string& text)
{
    const std::shared_ptr<qvlUIGroup> found = group(panel);
    const auto box = found ? std::dynamic_pointer_cast<qvlUIObjectRect>(found->getObject("searchImages")) : nullptr;
    const std::shared_ptr<qvlUITextField> field = box ? box->getObjectById("search") : nullptr;
    if (!field) return false;
    field->setText(text);
    return true;
}

namespace {
// The header's drop-down of a panel group, if it has one.
std::shared_ptr<qvlUIObjectListView> filterDropdown(const std::shared_ptr<qvlUIGroup>& panel)
{
    if (!panel) return nullptr;
    const std::shared_ptr<qvlUIObject> object = panel->getObject("filterDropdown");
    if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(object)) return list;
    // An object64 wraps the drop-down in its own box.
    const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(object);
    if (!rect) return nullptr;
    // Looks at direct children only and takes the first list found; a drop-down nested deeper
    // would not be seen.
    for (const std::shared_ptr<qvlUIObject>& child : rect->mChildObjects)
        if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(child)) return list;
    return nullptr;
}
} // namespace

bool ViewerHosts::hasFilterDropdown(const std::string& panel) { return bool(filterDropdown(group(panel))); }

void ViewerHosts::updateFilterDropdownList(const std::string& panel)
{
    if (const auto list = filterDropdown(group(panel))) list->updateList();
}

// Brings the drop-down in line with a filter given by its data id. Without the panel or its
// drop-down nothing happens.
void ViewerHosts::selectFilterByData(const std::string& panel, const std::string& data)
{
    const auto list = filterDropdown(group(panel));
    if (!list) return;
    // An id that is not in the list leaves both the selection and the label untouched.
    if (list->indexOfItem(data) < 0) return;
    list->selectItemById(data, false);
    // The label shows the chosen entry.
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(list))
        if (const auto row = list->getSelectedItem()) combo->setLabelText(row->getText());
}

void ViewerHosts::refreshThumbnails() { myViewer.panels().updateThumbnails(); }

// No value means no current image, which keeps that case apart from an image whose name is empty.
std::optional<std::string> ViewerHosts::currentImageName()
{
    if (!myViewer.currentProofImage) return std::nullopt;
    return myViewer.currentProofImage->name;
}

void ViewerHosts::prepareForPage() { myViewer.prepareForPage(); }
std::string ViewerHosts::securityTicket() { return getCurrentSecurityTicket(); }
// The qualified name is needed: inside the class the plain name finds this member, which takes the
// same arguments, and the call would recurse without end.
void ViewerHosts::requestShowProofList(bool flag, const std::string& ticket) { orvane::requestShowProofList(flag, ticket); }

// False tells the caller that there was no proof to hold the list, which is then dropped.
bool ViewerHosts::setSignoffStatus(const std::vector<std::string>& list)
{
    ViewerParameters* proof = myViewer.proofParameters();
    if (!proof) return false;
    proof->setSignoffStatus(list);
    return true;
}

void ViewerHosts::updateThumbnailStatusBadges() { myViewer.panels().updateThumbnailStatusBadges(); }
float ViewerHosts::uiScale() { return orvane::ui::uiScale(); }
void ViewerHosts::requestRedraw() { myViewer.requestRedraw(); }
void ViewerHosts::clearTextInputActive() { ovInputManager::instance().active = false; }

// Without a role the answer is no, the same rule buildPanelHeader follows for the header's inputs.
bool ViewerHosts::canEditSourceProfile()
{
    const RolePermissions* role = myViewer.getRolePermissions();
    return role && role->CanEditSourceProfile;
}

int ViewerHosts::imageCount()
{
    return getProofImageCount(myViewer.proofParameters());
}

bool ViewerHosts::fxMode() { return myViewer.fxMode; }
// Only stores the flag. The selected image is told separately through setImageFXState, so a change
// of mode needs both calls.
void ViewerHosts::setFXMode(bool on) { myViewer.fxMode = on; }
bool ViewerHosts::barsHidden() { return myViewer.barsHidden; }
void ViewerHosts::resetMeasurementDisplay() { myViewer.panels().resetMeasurementDisplay(); }

// The height the thumbnails bar takes up, its scroll bar included, in whole pixels; 0 when there
// is no bar.
float ViewerHosts::thumbnailsBarHeight()
{
    const std::shared_ptr<qvlUIGroup> bar = group("thumbnails");
    if (!bar) return 0.0f;
    // The bar's height is cut to a whole number before the scroll bar is added, and the sum is cut
    // again: 120.7 becomes 120, a shown scroll bar of 12.5 makes 132.5, and the result is 132.
    // Adding first would give 133.
    double height = double(truncToInt(bar->getRect().height()));
    // The bar's own scroll bar lies below its rectangle.
    if (const auto& scroll = bar->mHorizontalScrollBar)
        if (scroll->mVisibleRatio != 1 || scroll->mSticky) height += scroll->mGeometry.absoluteRect.height();
    return float(truncToInt(height));
}

bool ViewerHosts::splineEditorDocked() { return myViewer.panels().splineEditorDocked(); }

// Lays the open spline editor exactly over the selected image. With no editor or no selected image
// rectangle it stays where it is.
void ViewerHosts::placeSplineEditor()
{
    const std::shared_ptr<qvlUIGroup> editor = group("splineEditor");
    // The edges are handed on in the order top, left, bottom, right, the same order setDockInsets
    // uses; swapping two of them would still compile.
    const std::optional<qvlRect> rect = myViewer.layout().selectedImageRect();
    if (editor && rect) editor->setGeometry(rect->top, rect->left, rect->bottom, rect->right, false);
}

void ViewerHosts::setDockInsets(float top, float left, float bottom, float right)
{
    myViewer.layout().setDockInsets(top, left, bottom, right);
}

// Resets the panel's side first and then the selected image's object view. An image without an
// object view, or no selection, leaves only the panel reset.
void ViewerHosts::resetMaterial()
{
    myViewer.panels().resetMaterial();
    if (const std::shared_ptr<qvlImg> image = myViewer.getSelected())
        if (const std::shared_ptr<ObjectDocumentView> view = image->getObjectView()) view->resetMaterial();
}

void ViewerHosts::setImageFXState(bool on)
{
    if (const std::shared_ptr<qvlImg> image = myViewer.getSelected()) image->setFXState(on);
}

void ViewerHosts::updateCompareButtons() { myViewer.updateCompareButtons(); }

// ---- the commands' host ------------------------------------------------------

namespace {

using Operation = void (*)(qvlViewer&, const std::vector<std::string>&);

// An index past the end gives "", so an operation called with too few arguments runs with empty
// text instead of reading outside the list. For example, magnificationFieldEdited with one
// argument gets "" as its second.
std::string arg(const std::vector<std::string>& args, std::size_t i) { return i < args.size() ? args[i] : std::string(); }

// The commands' plain operations that are the viewer's own; every other name
// belongs to the dialogs and panels.
struct ViewerOperation {
    // Compared with the operation's full text, upper and lower case included.
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture anything; the viewer and the
    // arguments reach them as parameters.
    Operation run;
};

// The names must match those the command and panel logic passes to perform. A misspelt entry gives
// no error here: its operation just falls through to the panels. Arguments reach an operation only
// where its lambda reads them, so setScale sets 1.0 whatever is passed.
const ViewerOperation kViewerOperations[] = {
    {"magnificationFieldEdited", [](qvlViewer& v, const auto& a) { v.magnificationFieldEdited(arg(a, 0), arg(a, 1)); }},
    {"toggleMeasureNote", [](qvlViewer& v, const auto&) { v.toggleMeasureNote(); }},
    {"measureUnitsChanged", [](qvlViewer& v, const auto& a) { v.measureUnitsChanged(arg(a, 0)); }},
    {"goToPage", [](qvlViewer& v, const auto& a) { v.goToPage(arg(a, 0)); }},
    {"scaleToFit", [](qvlViewer& v, const auto&) { v.scaleToFit(); }},
    {"scaleToLifeSize", [](qvlViewer& v, const auto&) { v.scaleToLifeSize(); }},
    {"setScale", [](qvlViewer& v, const auto&) { v.setScale(1.0f); }},
    {"setZoomSlider", [](qvlViewer& v, const auto&) { v.setZoomSlider(); }},
    {"zoomSliderMoved", [](qvlViewer& v, const auto&) { v.zoomSliderMoved(); }},
    {"applyTicWarning", [](qvlViewer& v, const auto&) { v.applyTicWarning(); }},
    {"compareFlashClicked", [](qvlViewer& v, const auto&) { v.compareFlashClicked(); }},
    {"compareDiffClicked", [](qvlViewer& v, const auto&) { v.compareDiffClicked(); }},
    {"compareSimilarClicked", [](qvlViewer& v, const auto&) { v.compareSimilarClicked(); }},
    {"goBack", [](qvlViewer& v, const auto&) { v.goBack(); }},
    {"setCompareDiffColor", [](qvlViewer& v, const auto& a) { v.setCompareDiffColor(arg(a, 0)); }},
    {"setCompareSimilarColor", [](qvlViewer& v, const auto& a) { v.setCompareSimilarColor(arg(a, 0)); }},
    {"showCompareDifferences", [](qvlViewer& v, const auto&) { v.showCompareDifferences(); }},
    {"showCompareSimilarities", [](qvlViewer& v, const auto&) { v.showCompareSimilarities(); }},
    {"toggleLock", [](qvlViewer& v, const auto&) { v.toggleLock(); }},
    {"toggleLinkImages", [](qvlViewer& v, const auto&) { v.toggleLinkImages(); }},
    {"layoutPanels", [](qvlViewer& v, const auto&) { v.layoutPanels(); }},
    {"setPanelsLock", [](qvlViewer& v, const auto&) { v.setPanelsLock(); }},
    {"setBoothBright", [](qvlViewer& v, const auto&) { v.setBoothBright(); }},
    {"setBoothDim", [](qvlViewer& v, const auto&) { v.setBoothDim(); }},
    {"setBoothProof", [](qvlViewer& v, const auto&) { v.setBoothProof(); }},
    {"toggleUV", [](qvlViewer& v, const auto&) { v.toggleUV(); }},
    {"setTopLevel", [](qvlViewer& v, const auto&) { v.setTopLevel(); }},
    {"setNormalLevel", [](qvlViewer& v, const auto&) { v.setNormalLevel(); }},
    {"refreshDisplayPlacement", [](qvlViewer& v, const auto&) { v.refreshDisplayPlacement(); }},
    {"enterCompareMode", [](qvlViewer& v, const auto&) { v.panels().enterCompareMode(); }},
    {"switchProofWhitePointAndCalibrate", [](qvlViewer& v, const auto&) { v.switchProofWhitePointAndCalibrate(); }},
};

} // namespace

// Searches the table from the top and stops at the first match, so an operation listed there never
// reaches the panels. Every other name is passed on with its arguments unchanged.
void ViewerHosts::perform(const std::string& operation, const std::vector<std::string>& args)
{
    for (const ViewerOperation& own : kViewerOperations)
        if (operation == own.name) {
            own.run(myViewer, args);
            return;
        }
    myViewer.panels().perform(operation, args);
}

void ViewerHosts::reportMissingArguments() { qvlViewer::reportMissingArguments(); }
void ViewerHosts::resetMeasureButton() { myViewer.resetMeasureButton(); }
bool ViewerHosts::isSplineEditorOpen() { return myViewer.isSplineEditorOpen(); }
bool ViewerHosts::annotationEditing() { return myViewer.annotationEditing; }

// No value stands for no current image, so no id has to be reserved for that case.
std::optional<int> ViewerHosts::currentProofImageId()
{
    if (!myViewer.currentProofImage) return std::nullopt;
    return myViewer.currentProofImage->proofImageID;
}

int ViewerHosts::imageRotation() { return myViewer.getImageRotation(); }
void ViewerHosts::setImageRotation(int degrees) { myViewer.setImageRotation(degrees); }
bool ViewerHosts::gamutWarning() { return myViewer.gamutWarning; }

void ViewerHosts::setGamutWarning(bool on)
{
    // The flag must be set before applyGamutWarning, which takes no argument and has only the
    // viewer's state to work from.
    myViewer.gamutWarning = on;
    myViewer.applyGamutWarning();
}

bool ViewerHosts::ticWarning() { return myViewer.ticWarning; }
// Unlike setGamutWarning this only stores the flag; applying it is an operation of its own,
// "applyTicWarning" in the table above.
void ViewerHosts::setTicWarning(bool on) { myViewer.ticWarning = on; }
bool ViewerHosts::highDPIMode() { return ui::highDPIMode(); }
void ViewerHosts::setHighDPIMode(bool on) { ui::setHighDPIMode(on); }
// The viewer takes the mode as a number and compares it with 0 again before it hands it to the
// side panels.
void ViewerHosts::setShowPanel(bool fx, bool openPanel) { myViewer.setShowPanel(fx ? 1 : 0, openPanel); }
std::optional<qvlRect> ViewerHosts::currentImageRect() { return myViewer.layout().selectedImageRect(); }

// The menu is built for the selected image; without a selection a null image is passed, which the
// builder accepts.
void ViewerHosts::buildImageContextMenu(int x, int y)
{
    myViewer.buildImageContextMenu(myViewer.getSelected(), x, y);
}

void ViewerHosts::deleteSomeCachedFilesAtStartup() { myViewer.deleteSomeCachedFilesAtStartup(); }
// An empty string means that no proof is loaded; otherwise this is the id in decimal, the form
// requestCompleteProof takes.
std::string ViewerHosts::proofId()
{
    const ViewerParameters* proof = myViewer.proofParameters();
    return proof ? std::to_string(proof->proofID) : "";
}

// Asks only while a proof is loaded. The id arrives as text and goes through atoi, so "42" becomes
// 42 and text without a leading number becomes 0.
void ViewerHosts::requestCompleteProof(const std::string& id, const std::string& returnAction)
{
    if (myViewer.proofParameters()) callS_APIGetCompleteProofXMLString(std::atoi(id.c_str()), returnAction);
}

// The page's answer is dropped; callers cannot learn here whether the call reached it.
void ViewerHosts::callJavaScript(const std::string& call) { (void)callJavaScriptV6(call.c_str()); }

// The proof is passed on still in base64 and the owning instance does the work. Without an owner
// the update is dropped, as in the two reload methods below.
void ViewerHosts::applyUpdatedProof(const std::string& base64)
{
    if (myViewer.owner) myViewer.owner->buildThumbnails(base64);
}

void ViewerHosts::reloadViewerParameters(const std::string& base64)
{
    if (myViewer.owner) myViewer.owner->reloadViewerParameters(base64);
}

void ViewerHosts::reloadImageNotes(const std::string& notes)
{
    if (myViewer.owner) myViewer.owner->reloadImageNotes(notes);
}

void ViewerHosts::reselectSensorPlugin()
{
    // The services are optional callbacks, so each is tested before it is called, and the
    // calibrator must report that it exists before it is asked to choose its sensor plugin again.
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.exists && calibrator.exists() && calibrator.reselectSensorPlugin) calibrator.reselectSensorPlugin();
}

// No value when the calibrate dialog is closed, has no such combo box or the box has no label yet,
// so an unset combo is not taken for an empty plugin name.
std::optional<std::string> ViewerHosts::displayPluginComboText()
{
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    const auto combo =
        dialog ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(dialog->getObject("displayPluginsCombo")) : nullptr;
    if (!combo || !combo->getLabelObject()) return std::nullopt;
    return combo->getText(true);
}

// The name is stored and saved before the calibration status and button light are brought up to
// date, so both see the new plugin in the settings.
void ViewerHosts::storeLastDisplayPlugin(const std::string& name)
{
    myViewer.config.lastDisplayPlugin = name;
    myViewer.config.save(false, false);
    // Operations take their arguments as text, so the display index is converted. The call goes
    // straight to the panels, past the viewer's own table.
    myViewer.panels().perform("fillupCalibrationStatus", {std::to_string(myViewer.config.lastSelectedDisplayIndex)});
    myViewer.panels().updateCalibrateButtonLight();
}

// The locked pointer keeps the viewer alive until the start call returns; if the viewer is already
// being destroyed the lock fails and no calibration starts.
void ViewerHosts::startCalibrationThread(bool validation)
{
    // The run holds the viewer only while the viewer still lives.
    if (const std::shared_ptr<qvlViewer> self = myViewer.weakViewer().lock())
        self->panels().startCalibrationThread(validation);
}

// ---- the viewer's panel operations -------------------------------------------

std::string qvlViewer::currentPanelName() { return config.panelSelected; }

// This and the methods below hand the work to mySidePanels, which acts back on the viewer through
// ViewerHosts. They use it without a check, so it must exist before the first of them is called.
void qvlViewer::togglePanel(const std::string& name, bool force)
{
    mySidePanels->togglePanel(name, force);
}

void qvlViewer::updateDockedGroups()
{
    mySidePanels->updateDockedGroups();
}

void qvlViewer::layoutPanels()
{
    mySidePanels->layoutPanels();
}

void qvlViewer::showPanelFrame(const std::string& name) { mySidePanels->showPanelFrame(name); }
void qvlViewer::setPanelsLock() { mySidePanels->setPanelsLock(); }

void qvlViewer::setShowPanel(int fx, bool openPanel)
{
    mySidePanels->setShowPanel(fx != 0, openPanel);
}

void qvlViewer::removeAllPanels()
{
    mySidePanels->removeAllPanels();
}

void qvlViewer::clearImageSearchField() { mySidePanels->clearImageSearchField(); }
void qvlViewer::copyPasteImageName() { mySidePanels->copyPasteImageName(); }
void qvlViewer::setThumbSearchFilter(const std::string& base64Text) { mySidePanels->setThumbSearchFilter(base64Text); }
void qvlViewer::setThumbSignoffFilter(const std::string& filter) { mySidePanels->setThumbSignoffFilter(filter); }
void qvlViewer::setSearchFieldText(const std::string& text) { mySidePanels->setSearchFieldText(text); }
void qvlViewer::onSignoffCalculated(std::vector<std::string> list) { mySidePanels->onSignoffCalculated(list); }

// Hides the selected panel by making it fully transparent; the group itself stays, so groupExists
// still finds it while groupAlpha reports 0. A locked panel is left alone.
void qvlViewer::hideActivePopup()
{
    if (config.panelLocked) return;
    const std::shared_ptr<qvlUIGroup> panel = findUIGroup(config.panelSelected);
    // Only a panel with a fade effect counts as a popup here; a panel without one stays visible.
    if (!panel || !panel->mFadeEffect) return;
    panel->setAlpha(0);
    // Runs after the alpha change so that the layout is worked out with the panel already hidden.
    layoutPanels();
}

// Returns the markup of a new header and creates no group from it; that is left to the caller. The
// old header is already gone by then, so a caller that drops the result leaves the panel without
// one.
std::string qvlViewer::buildPanelHeader(const std::string& headerType, int width, int height,
                                        const std::string& titleText, const std::string& panelName)
{
    // Removed first so that the new header does not meet a group with the same id.
    removeGroup("panelHeader");
    PanelHeaderInputs in;
    in.headerType = headerType;
    in.width = width;
    in.height = height;
    in.titleText = titleText;
    in.panelName = panelName;
    in.searchText = config.thumbSearchText;
    in.fxMode = fxMode;
    const RolePermissions* role = getRolePermissions();
    in.canEditSourceProfile = role && role->CanEditSourceProfile;
    // Without a proof the signoff model keeps the default of PanelHeaderInputs.
    if (const ViewerParameters* proof = proofParameters()) in.signoffModel = proof->serverPrefs.signoffModel;
    return panelHeaderMarkup(in);
}

// Empties the drop-down's text only; the selected entry is not changed here. A null header, or one
// without a drop-down, is accepted and ignored.
void qvlViewer::clearFilterDropdown(const std::shared_ptr<qvlUIGroup>& header)
{
    if (const auto list = filterDropdown(header)) list->setText("");
}

// The editor counts as open as long as its group exists, whether or not it is visible.
bool qvlViewer::isSplineEditorOpen() { return bool(findUIGroup("splineEditor")); }

// ---- commands -------------------------------------------------------------------

bool qvlViewer::commandActions(const std::string& name, const std::vector<std::string>& args)
{
    // The command logic decides what a command means and calls back through ViewerHosts, where
    // perform runs the plain operations. The result is passed on unchanged.
    return myCommands->commandActions(name, args);
}

void qvlViewer::refreshProof() { myCommands->refreshProof(); }
void qvlViewer::refreshImageNotes(int imageId) { myCommands->refreshImageNotes(imageId); }

void qvlViewer::setTopLevel() { layout().setDesktopZOrder(true); }

void qvlViewer::setNormalLevel()
{
    // Without a desktop view there is no window order to change, and no redraw is requested
    // either.
    if (!layout().hasDesktopView()) return;
    requestRedraw();
    layout().setDesktopZOrder(false);
}

// Gets the desktop window out of the way of the page. The two flags are set by hand to match the
// window, and they must change together, or the viewer would count as maximized and minimized at
// once.
void qvlViewer::prepareForPage()
{
    layout().setDesktopWindowState(false);
    maximized = false;
    minimized = true;
}

// Must go to the panels directly. The viewer's table lists this same name and leads back to this
// method, so a call through ViewerHosts::perform would loop forever.
void qvlViewer::refreshDisplayPlacement() { panels().perform("refreshDisplayPlacement", {}); }

// Clears part of the proof's cache: the whole "Spots" folder and the manifests of the substrates
// folders 0 to 9. Other files in the cache folder are kept.
void qvlViewer::deleteSomeCachedFilesAtStartup()
{
    // Without a server address there is no cache folder of this proof.
    const ViewerParameters* proof = proofParameters();
    if (!proof || proof->tempFolder.empty()) return;
    std::string folder = proof->tempFolder;
    // Reading the last character is allowed because an empty folder has returned above. The slash
    // keeps the names inside the folder: "cache/p1" becomes "cache/p1/", and the tree deleted is
    // "cache/p1/Spots/" rather than "cache/p1Spots/".
    if (folder.back() != '/') folder += '/';
    const myLogger log(myLoggerSettings{"deleteSomeCachedFilesAtStartup", {}, true, "red", 1});
    log.printRed("delete cache start\n");
    deleteFolderTree(folder + "Spots/");
    for (int i = 0; i <= 9; ++i) {
        const myPath manifest(folder + "substrates/" + std::to_string(i) + "/manifest.xml");
        // Missing manifests are skipped, and the result of the removal is ignored, so one that
        // cannot be deleted does not stop the rest.
        if (manifest.isFile()) (void)std::remove(manifest.fullPath().c_str());
    }
    log.printRed("delete cache end\n");
}

void qvlViewer::reportMissingArguments() { debugPrint(stderr, "missing arguments\n"); }

} // namespace orvane
