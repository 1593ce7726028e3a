// The colour-library widgets' editor overlays and their name checks, the Lab
// editor window's opening, the file pickers, the library's addition to a
// company and the colour-file and substrate upload chains.

#include <algorithm>
#include <functional>

#include "foundation/ApplicationServices.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "session/Uploads.h"
#include "session/WebServiceCall.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "widgets/WidgetWindow.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/libraries/LabEditWindow.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {

namespace {

// Windows let go wait here until an action or the next opening, so none is
// destroyed inside its own FLTK callback.
std::vector<std::shared_ptr<LabEditWindow>>& closedLabWindows()
{
    // The vector is created with new and never deleted, so no static destructor tears windows down
    // at program exit. openLabEditWindow adds entries and dropClosedLabWindows empties it.
    static auto* windows = new std::vector<std::shared_ptr<LabEditWindow>>;
    return *windows;
}

// Geometry and scripts of one name editor, filled by position, so a new or moved member shifts the
// values in both brace lists below. The integer X and Y members are distances subtracted from 50%,
// so a larger number lies further left or up. buttonX and cancelX are complete position
// expressions instead.
struct EditorLayout {
    const char* id;
    int boxHalfWidth, boxWidth;
    int labelX, labelY, labelWidth;
    const char* label;
    int fieldX, fieldY, fieldWidth;
    const char* changed;
    const char* buttonId;
    const char* buttonX;
    const char* buttonLabel;
    const char* buttonAction;
    const char* cancelX;
    const char* cancelAction;
};

// The label is translated here, so callers pass the untranslated text. The button runs from 30 to
// 52 below the centre, just inside the editor box, whose lower edge is at 55.
uiHighlightButtonParams barButton(const std::string& id, const std::string& x, const std::string& label,
                                  const std::string& action)
{
    uiHighlightButtonParams b;
    b.id = id;
    b.onClick = action;
    b.x = x;
    b.y = "50%+30";
    b.width = 80;
    b.height = 22;
    b.labelText = translateString(label);
    b.labelFontSize = 12;
    b.labelColor = "white";
    b.color = "rgba(15%,15%,15%,100%)";
    b.overHighlight = "rgba(40%,40%,40%,100%)";
    b.clickHighlight = "rgba(0%,0%,90%,100%)";
    return b;
}

// Writes a full-size shade holding a centred box, a label, the name field and two buttons. The
// children's markup must be appended between beginObject64 and endObject64, because objectBody()
// is the text of the object then open.
void writeEditor(uiBuilder& builder, const EditorLayout& e)
{
    uiObjectParams o;
    o.type = "rect";
    o.id = e.id;
    o.x = "0";
    o.y = "0";
    o.width = "100%";
    o.height = "100%";
    o.color = "rgba(30%,30%,30%,80%)";
    o.align = "absolute";
    o.enabled = true;
    // Written hidden; the show methods turn it visible later, so the markup is built once and the
    // editor's objects can be found by id before it is first shown.
    o.visible = false;
    builder.beginObject64(o);
    std::string& body = builder.objectBody();
    body += builder.beginObjectXml(o, true);
    body += builder.writeClickableRect(true, "renameBox2", "50%-" + writerInt(e.boxHalfWidth), "50%-55",
                                       writerInt(e.boxWidth), "110", "rgba(10%,10%,10%,100%)", "");
    uiTextFieldParams label;
    label.id = "nameLabel";
    label.x = "50%-" + writerInt(e.labelX);
    label.y = "50%-" + writerInt(e.labelY);
    label.width = writerInt(e.labelWidth);
    label.height = "30";
    label.backgroundColor = "rgba(0, 0, 0, 0)";
    label.align = "center";
    label.color = "grey";
    label.fontSize = 12;
    label.weight = "normal";
    label.text = translateString(e.label);
    body += builder.writeTextField(label);
    uiTextFieldParams field;
    // Both editors use this same id, so a lookup has to find the editor's box first and then
    // search inside it, as editorField does.
    field.id = "nameEdit";
    field.x = "50%-" + writerInt(e.fieldX);
    field.y = "50%-" + writerInt(e.fieldY);
    field.width = writerInt(e.fieldWidth);
    field.height = "20";
    field.align = "left";
    field.color = "black";
    field.backgroundColor = "white";
    field.fontSize = 12;
    field.weight = "normal";
    field.text = "";
    field.editable = true;
    field.changedCallback = e.changed;
    body += builder.writeTextField(field);
    body += builder.writeHighlightButton(barButton(e.buttonId, e.buttonX, e.buttonLabel, e.buttonAction));
    body += builder.writeHighlightButton(barButton("", e.cancelX, "CANCEL", e.cancelAction));
    body += uiBuilder::endObjectXml();
    builder.endObject64();
}

// Gives null for a missing group, an unknown id or an object that is not a rectangle; editorField
// passes that null on, so callers need a single test at the end.
std::shared_ptr<qvlUIObjectRect> editorBox(const std::shared_ptr<qvlUIGroup>& group, const char* id)
{
    return group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(id)) : nullptr;
}

std::shared_ptr<qvlUITextField> editorField(const std::shared_ptr<qvlUIObjectRect>& box)
{
    return box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("nameEdit")) : nullptr;
}

void setEditorButtonEnabled(const std::shared_ptr<qvlUIGroup>& group, const char* editor, const char* button,
                            bool enabled)
{
    // If the editor has not been built, or has no such button, nothing happens, so the name checks
    // can call this without testing first.
    const auto box = editorBox(group, editor);
    if (const auto child = box ? box->getChildObjectById(button) : nullptr) {
        child->setEnabled(enabled);
    }
}

void startFieldEditing(const std::shared_ptr<qvlUITextField>& field)
{
    try {
        field->startEditing(0);
    } catch (const std::bad_weak_ptr&) {
        // A field built outside a group has no editor.
    }
}

constexpr uiColor kBlack{0, 0, 0, 1};
constexpr uiColor kRed{1, 0, 0, 1};

} // namespace

void colorsListWidget::writeNewLibraryEditor(uiBuilder& builder)
{
    // The box spans 150 either side of the centre. With 80-wide buttons, CANCEL covers -30 to 50
    // and CREATE 60 to 140, which leaves gaps of 10. "50%+-30" is a negative offset added to the
    // centre.
    writeEditor(builder, {"addNewLibrary", 150, 300, 127, 47, 260, "New Library Name", 130, 16, 260,
                          "Library_Name_Edited()", "CreateButton", "50%+60", "CREATE", "createEmptyColorLib()",
                          "50%+-30", "cancelCreateEmptyColorLib()"});
}

void colorsListWidget::writeLabOverlay(uiBuilder& builder)
{
    // Only an empty, hidden shade is written here. The Lab values are typed in the separate
    // LabEditWindow that openLabEditWindow builds, so this object has no fields or buttons.
    uiObjectParams o;
    o.type = "rect";
    o.id = "addNewLabColor";
    assignText(o.x, "0");
    assignText(o.y, "0");
    o.width = "100%";
    o.height = "100%";
    o.color = "rgba(30%,30%,30%,80%)";
    o.align = "absolute";
    o.enabled = true;
    o.visible = false;
    builder.beginObject64(o);
    builder.objectBody() += builder.beginObjectXml(o, true) + uiBuilder::endObjectXml();
    builder.endObject64();
}

void colorsListWidget::writeProfileNameEditor(uiBuilder& builder)
{
    // The wider box reaches 300 either side of the centre, so CANCEL covers 120 to 200 and UPLOAD
    // 210 to 290. The button id must match the one used in setUploadProfileButtonEnabled and
    // validateProfileName.
    writeEditor(builder, {"updateProfile", 300, 600, 277, 45, 560, "Profile Name", 280, 10, 560,
                          "Profile_Name_Edited()", "uploadProfileButton", "50%+210", "UPLOAD", "uploadProfile2Server()",
                          "50%+120", "cancelUploadProfile()"});
}

void colorsListWidget::setCreateButtonEnabled(bool enabled)
{
    setEditorButtonEnabled(rootGroup, "addNewLibrary", "CreateButton", enabled);
}

void colorsListWidget::setUploadProfileButtonEnabled(bool enabled)
{
    setEditorButtonEnabled(rootGroup, "updateProfile", "uploadProfileButton", enabled);
}

// The editor's name field: an empty name keeps the button off and the field
// editing, a taken one turns red and keeps it off.
void colorsListWidget::checkEditorName(const char* editor, const char* button,
                                       const std::function<bool(const std::string&)>& taken)
{
    const auto field = editorField(editorBox(rootGroup, editor));
    if (!field) return;
    // The button is turned on first and the two refusals below turn it off again, so the result of
    // an earlier check cannot linger once the name becomes acceptable.
    setEditorButtonEnabled(rootGroup, editor, button, true);
    const std::string name = field->getText();
    if (name.empty()) {
        startFieldEditing(field);
        setEditorButtonEnabled(rootGroup, editor, button, false);
        return;
    }
    // Black is restored before the test, otherwise a name corrected after a clash would stay red.
    field->setTextColor(kBlack.red, kBlack.green, kBlack.blue, kBlack.alpha);
    if (taken(name)) {
        field->setTextColor(kRed.red, kRed.green, kRed.blue, kRed.alpha);
        setEditorButtonEnabled(rootGroup, editor, button, false);
    }
}

void colorsListWidget::validateNewLibraryName()
{
    // The combo's shown names compare exactly, then the shared libraries.
    checkEditorName("addNewLibrary", "CreateButton", [this](const std::string& name) {
        if (const auto combo = findCombo(librariesComboId))
            for (const auto& row : combo->mRows)
                if (row && row->getText() == name) return true;
        // This check is looser than the one above: it also strips the library suffix and tries the
        // libraryKey form of the name.
        return isSharedLibrary(name);
    });
}

void colorsListWidget::validateProfileName()
{
    // Only the first profile of that name counts, and only one the server has.
    checkEditorName("updateProfile", "uploadProfileButton", [this](const std::string& name) {
        // A match whose ProfileID is 0 is not on the server, so it does not count as taken and
        // UPLOAD stays on.
        for (const ProofProfile& profile : profiles)
            if (profile.Name == name) return profile.ProfileID != 0;
        return false;
    });
}

void colorsListWidget::showNewLibraryEditor(bool show)
{
    const auto box = editorBox(rootGroup, "addNewLibrary");
    if (!box) return;
    box->setVisible(show);
    if (show) {
        // CREATE starts off on each opening, whatever the field holds; validateNewLibraryName
        // turns it on once there is a usable name.
        setCreateButtonEnabled(false);
        if (const auto field = editorField(box)) startFieldEditing(field);
    }
    invalidateWindow();
}

void colorsListWidget::showProfileNameEditor(bool show)
{
    if (const auto box = editorBox(rootGroup, "updateProfile")) box->setVisible(show);
    invalidateWindow();
}

void colorsListWidget::startProfileNameEditor()
{
    showWhitePointEditState(false, false);
    std::string name = sourceProfileDescription;
    // "Matte.icc" becomes "Matte", while "Matte.ICC" is kept because the comparison is
    // case-sensitive. The length test comes first so that size() - 4 cannot wrap around on a
    // shorter name.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".icc") == 0) name.resize(name.size() - 4);
    const auto field = editorField(editorBox(rootGroup, "updateProfile"));
    if (field) field->setText(name);
    showProfileNameEditor(true);
    // Must follow setText, since the check reads the field: it sets the UPLOAD button and the text
    // colour for the suggested name before the user types anything.
    validateProfileName();
    // The name is there to be typed over.
    if (field) startFieldEditing(field);
}

void colorsListWidget::showSelectPaperFromProfile(bool show)
{
    if (const auto button = rootGroup ? rootGroup->getObject("selectPaperFromProfile") : nullptr)
        button->setVisible(show);
}

void colorsListWidget::selectPaperFromProfile()
{
    showSelectPaperFromProfile(true);
    // With false this only closes: the window is hidden and moved to the holding list, and no new
    // one is opened.
    openLabEditWindow(false);
    showProfileChoice(true);
}

std::vector<std::string> colorsListWidget::listRowTexts()
{
    std::vector<std::string> texts;
    if (const auto list = findList(colorsListId))
        for (const auto& row : list->mRows)
            if (row) texts.push_back(row->getText());
    return texts;
}

// Clearing may destroy the held windows, so this must not be called from inside a callback of one
// of them.
void colorsListWidget::dropClosedLabWindows() { closedLabWindows().clear(); }

void colorsListWidget::openLabEditWindow(bool open)
{
    // An existing window is closed even when a new one is wanted, so a widget has at most one Lab
    // window at a time.
    if (labEditWindow) {
        labEditWindow->hide();
        // The shared pointer is cleared only if it names this window, so a window registered by
        // another widget stays registered. Left set, it would dangle once the held window is
        // destroyed.
        if (labEntryWindow() == labEditWindow.get()) labEntryWindow() = nullptr;
        closedLabWindows().push_back(std::move(labEditWindow));
        labEditWindow.reset();
    }
    if (!open) return;
    // This also releases a window closed a few lines above, so opening must not be started from
    // that window's own callback.
    dropClosedLabWindows();
    const float f = ui::uiScaleFloat(0.57f);
    // Both sizes are truncated, not rounded: a factor of 0.57 would give 290 by 153.
    const int width = truncToInt(510.0 * double(f)), height = truncToInt(270.0 * double(f));
    int widgetWidth = params ? params->width : 0, widgetHeight = params ? params->height : 0;
    // The live view size replaces the size from params, as the window may have been resized. With
    // neither available the size counts as 0 and the Lab window is centred on the widget's top
    // left corner.
    if (window && window->viewWidth > 0) {
        widgetWidth = int(window->viewWidth);
        widgetHeight = int(window->viewHeight);
    }
    // A 290-wide window in a 400-wide widget starts 55 to the right of posX. A window larger than
    // the widget gets a negative offset and overlaps it on both sides.
    const int x = posX + (widgetWidth - width) / 2, y = posY + (widgetHeight - height) / 2;
    labEditWindow = std::make_shared<LabEditWindow>(x, y, width, height);
    // The window opens with the Lab value last stored for this kind of widget; onColorLabValue
    // fills the same two members.
    const std::array<float, 3>& lab = isColorsKind ? colorLab : paperLab;
    // shared_from_this needs the widget to be owned by a shared_ptr already, so this method cannot
    // run from a constructor.
    const auto self = std::dynamic_pointer_cast<colorsListWidget>(shared_from_this());
    labEditWindow->build(self, isColorsKind, lab.data(), appendLabToName, listRowTexts(), "createLabColor()",
                         "cancelLabColor()", f);
    labEntryWindow() = labEditWindow.get();
}

void colorsListWidget::startAddColorAsLab()
{
    showAddColorState(false);
    openLabEditWindow(true);
}

void colorsListWidget::startAddPaperAsLab()
{
    showWhitePointEditState(false, false);
    openLabEditWindow(true);
}

std::vector<std::string> colorsListWidget::chooseColorFiles(bool singleFile)
{
    // The new choice replaces the queue, so files still waiting from an earlier choice are
    // dropped. uploadNextColorFile consumes the queue, while the caller gets its own copy of the
    // list.
    colorFileQueue = chooseFiles("Choose Color Library", "cxf,cie,xml", !singleFile);
    uploadedFileCount = 0;
    return colorFileQueue;
}

std::vector<std::string> papersListWidget::chooseSubstrateFiles(bool singleFile)
{
    substrateFileQueue = chooseFiles("Choose Substrate", "png,tif,tiff,jpeg,jpg", !singleFile);
    uploadedFileCount = 0;
    return substrateFileQueue;
}

void colorsListWidget::addLibraryToCompany()
{
    const auto combo = findCombo(librariesComboId);
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    // A missing item and an item not flagged as selected both count as no selection, and nothing
    // is sent.
    if (!item || !item->mSelected) return;
    webServiceCall call(viewerInstance, "S_APIAddColorLibraryToCompany", libraryUpdatedScript(),
                        "alert('S_APIAddColorLibrary has failed')", true);
    // The library goes out under its bare name with the company as a separate number, unlike the
    // calls that send libraryPathForServer(). This call also uses the administrator's ticket, not
    // the ordinary one.
    call.addParam("libraryName", item->getData(), true);
    call.addBoolParam("isPaper", isPaper);
    call.addIntParam("companyId", selectedCompanyId, true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

bool colorsListWidget::addUploadedProfile(const std::string& filePath, int profileId, const std::string& fingerprint)
{
    // A positive id already in the list is accepted without adding a second entry. An id of 0 or
    // less identifies nothing, so such a profile is added each time.
    if (profileId > 0 && std::any_of(profiles.begin(), profiles.end(),
                                     [&](const ProofProfile& p) { return p.ProfileID == profileId; }))
        return true;
    ProofProfile profile;
    profile.Name = myPath(filePath).baseName();
    profile.Fingerprint = fingerprint;
    profile.ProfileID = profileId;
    if (selectedCompanyId > 0) profile.companies.push_back(selectedCompanyId);
    profiles.push_back(std::move(profile));
    return true;
}

namespace {

template <class Widget>
Widget* uploadWidget(const std::shared_ptr<void>& owner)
{
    // The owner was a shared_ptr to floatingWidget before it became void, so the pointer must go
    // back to exactly that type first; a direct cast to Widget could yield a wrong address. The
    // dynamic_cast then gives null for another kind of widget.
    return dynamic_cast<Widget*>(static_cast<floatingWidget*>(owner.get()));
}

} // namespace

void colorsListWidget::uploadNextColorFile()
{
    // Each call starts one file, and onColorFileUploaded schedules the next. With files A, B and
    // C, the end of A and of B schedules another call, and the end of C refreshes the widget.
    if (colorFileQueue.empty()) {
        setUploadCancelEnabled(false);
        return;
    }
    // A copy, not a reference, because the erase below removes the string from the queue.
    const std::string path = colorFileQueue.front();
    colorFileQueue.erase(colorFileQueue.begin());
    uploadingColorFileName = myPath(path).baseName();
    // Counts files taken from the queue, so the file being uploaded is already included.
    ++uploadedFileCount;
    const std::shared_ptr<floatingWidget> self = shared_from_this();
    // A file that cannot start ends the run as an empty queue does.
    if (!startColorFileUpload(path, libraryPathForServer(), isPaper, &colorsListWidget::onColorFileUploaded,
                              &colorsListWidget::onColorFileUploadProgress, self)) {
        // The files still waiting are given up as well: if the second of three cannot start, the
        // third is not tried.
        colorFileQueue.clear();
        setUploadCancelEnabled(false);
    }
}

void colorsListWidget::onColorFileUploadProgress(const std::shared_ptr<void>& owner, int percent)
{
    if (auto* widget = uploadWidget<colorsListWidget>(owner)) widget->setUploadProgress(percent, widget->uploadingColorFileName);
}

void colorsListWidget::onColorFileUploaded(const std::shared_ptr<void>& owner, const std::string&)
{
    auto* widget = uploadWidget<colorsListWidget>(owner);
    if (!widget) return;
    if (widget->isUploadQueueEmpty()) {
        widget->setUploadCancelEnabled(false);
        // The lists are reloaded once, after the last file, not after each one.
        widget->refresh(0);
        return;
    }
    // The next file is started through a delayed action, so its upload does not begin inside the
    // callback of the one just finished.
    if (widget->layerMaster) widget->layerMaster->addDelayedAction("uploadNextColorFile()");
    widget->invalidateWindow();
}

void papersListWidget::uploadNextSubstrateFile()
{
    // The same chain as for colour files, on its own queue and file name. The company travels as a
    // number beside the file name here, not as a prefix of a library path.
    if (substrateFileQueue.empty()) {
        setUploadCancelEnabled(false);
        return;
    }
    const std::string path = substrateFileQueue.front();
    substrateFileQueue.erase(substrateFileQueue.begin());
    uploadingSubstrateFileName = myPath(path).baseName();
    ++uploadedFileCount;
    const std::shared_ptr<floatingWidget> self = shared_from_this();
    if (!startSubstrateFileUpload(path, uploadingSubstrateFileName, selectedCompanyId,
                                  &papersListWidget::onSubstrateFileUploaded,
                                  &papersListWidget::onSubstrateFileUploadProgress, self)) {
        // As with colour files, one file that cannot start drops the rest of the queue.
        substrateFileQueue.clear();
        setUploadCancelEnabled(false);
    }
}

void papersListWidget::onSubstrateFileUploadProgress(const std::shared_ptr<void>& owner, int percent)
{
    if (auto* widget = uploadWidget<papersListWidget>(owner))
        widget->setUploadProgress(percent, widget->uploadingSubstrateFileName);
}

void papersListWidget::onSubstrateFileUploaded(const std::shared_ptr<void>& owner, const std::string&)
{
    auto* widget = uploadWidget<papersListWidget>(owner);
    if (!widget) return;
    if (widget->isUploadQueueEmpty()) {
        widget->setUploadCancelEnabled(false);
        widget->refresh(0);
        return;
    }
    // The action text is what leads back to uploadNextSubstrateFile, so the two names must change
    // together.
    if (widget->layerMaster) widget->layerMaster->addDelayedAction("uploadNextSubstrateFile()");
    widget->invalidateWindow();
}

} // namespace orvane
