/*
 * Builds and runs the colour, paper and white-point library widgets from one class, whose kind
 * flags choose the group id, the buttons and the Lab value being edited. widgetMarkup writes the
 * whole interface as text and stores the ids of its lists and combos; buildUI turns that text into
 * rootGroup, fills the lists and sets the starting state. Later calls find their controls by id in
 * rootGroup and do nothing when one is absent. Company and library choices are kept in members, so
 * they outlast a rebuild. Measuring a colour is a loop: the patch is painted, a read-back point is
 * queued, and a later frame's reading updates the patch and its text.
 */
#include "widgets/libraries/ColorLibraryWidgets.h"

#include <cstdlib>

#include "colour/DisplayList.h"
#include "documents/ColorReadout.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "ui/objects/UIScale.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/WidgetWindow.h"
#include "widgets/libraries/LabEditWindow.h"

namespace orvane {

namespace {

// The suffixes keep a colour library and a paper library of the same name apart.
constexpr const char* kColorSuffix = "__colorLib";
constexpr const char* kPaperSuffix = "__paperLib";

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first, as the subtraction would wrap around for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Under the colour list: the patch that shows a colour as the display
// shows it, its read-out line beside it and the button that reads it back.
void writePatchControls(uiBuilder& builder)
{
    // The patch starts 122 above the bottom and is 90 high, which leaves 32 below it, the same
    // strip the wheel leaves free. queuePatchReadback samples 20 across and 40 down, so the patch
    // must stay larger than that.
    builder.addClickableRect(true, "colorPatch", "15", "100%-122", "90", "90", "rgba(0%,0%,0%,100%)", "", false, 0);
    // Starts as a blank; showMeasuredPatchColor later finds this box by its id and writes the
    // reading into its "LabText".
    builder.addLabel(true, "Lab", "115", "100%-118", "400", "20", " ", 0, 12, "white", "rgba(0%,0%,0%,0%)", "left",
                     false);
    builder.addTextButton(true, "measurePatch", "measureColor()", false, true, "115", "100%-90", 100, 23,
                          translateString("MEASURE"), 0, 13, "white", false);
}

} // namespace

// Removes one suffix at most: "Spot__paperLib" gives "Spot", and a name without a suffix comes
// back unchanged.
std::string stripLibrarySuffix(const std::string& name)
{
    // A bare suffix is a name of its own.
    for (const char* suffix : {kColorSuffix, kPaperSuffix})
        if (name.size() > std::char_traits<char>::length(suffix) && endsWith(name, suffix))
            return name.substr(0, name.size() - std::char_traits<char>::length(suffix));
    return name;
}

// Writes a packed red-green-blue value as whole percentages: 0x80FF00 becomes
// "swatchTag:rgb(50%,100%,0%)".
std::string swatchTagOfColor(std::uint32_t rgb)
{
    // The mask keeps one byte, so bits above the red byte have no effect. The fraction is cut, not
    // rounded: 128 and 129 both give 50, so neighbouring colours can share a tag.
    auto percent = [](std::uint32_t byte) { return std::to_string(int(double(byte & 0xFF) / 2.55)); };
    return "swatchTag:rgb(" + percent(rgb >> 16) + "%," + percent(rgb >> 8) + "%," + percent(rgb) + "%)";
}

colorsListWidget::colorsListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance)
    : floatingWidget(std::move(viewerInstance))
{
    logger.setName("colorsListWidget");
    minWidth = 350;
    minHeight = 300;
}

colorsListWidget::~colorsListWidget()
{
    if (labEditWindow) {
        labEditWindow->hide();
        // The shared entry pointer is cleared only if it still points at this widget's window;
        // another widget's window keeps its place.
        if (labEntryWindow() == labEditWindow.get()) labEntryWindow() = nullptr;
    }
}

void colorsListWidget::close()
{
    openLabEditWindow(false);
    floatingWidget::close();
}

void colorsListWidget::setSize(int width, int height)
{
    // The real view height wins over the requested one when the window has it; before that, the
    // height passed in is the best figure there is.
    fitWheelToWindow(window && window->viewHeight > 0 ? window->viewHeight : double(height));
    floatingWidget::setSize(width, height);
}

void colorsListWidget::fitWheelToWindow(double viewHeight)
{
    // A view without height has no room for the wheel: it stays where it was.
    if (!(viewHeight > 0)) return;
    // Keeps a strip of 32 scaled units free below the wheel. If the scale leaves 32 as it is, a
    // view 640 high puts the wheel's bottom at 100 - 5 = 95 percent. writeWheel uses the same
    // formula, so the two must change together.
    if (const auto wheel = findWhitePointWheel(rootGroup))
        placeObjectPercent(*wheel, 0, 0, 100.0 - double(ui::uiScaleInt(32)) * 100.0 / viewHeight, 100);
}

// Gives null without a UI, for an id not set yet, or when the object is not a combo, so callers
// test the result.
std::shared_ptr<qvlUIObjectComboBox> colorsListWidget::findCombo(const std::string& id) const
{
    return rootGroup && !id.empty() ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(rootGroup->getObject(id)) : nullptr;
}

std::shared_ptr<qvlUIObjectListView> colorsListWidget::findList(const std::string& id) const
{
    return rootGroup && !id.empty() ? std::dynamic_pointer_cast<qvlUIObjectListView>(rootGroup->getObject(id)) : nullptr;
}

const std::string& colorsListWidget::widgetGroupId() const
{
    // Static strings, because the function returns a reference that must outlive the call.
    static const std::string colours = "colorsWidget", papers = "papersWidget", whitePoint = "whitePointWidget";
    return isWhitePointKind ? whitePoint : isPapersKind ? papers : colours;
}

// Strips before adding, so a name that already has a suffix does not collect a second one. In a
// colour widget, "Spot__paperLib" and "Spot" both give "Spot__colorLib".
std::string colorsListWidget::libraryKey(const std::string& name) const
{
    return stripLibrarySuffix(name) + (isPaper ? kPaperSuffix : kColorSuffix);
}

companyEntry colorsListWidget::companyAt(std::size_t index) const
{
    // An index past the end yields a default entry, not an error.
    return index < companies.size() ? companies[index] : companyEntry{};
}

// Fills two parallel lists, where labels[i] belongs to ids[i]. An administrator in admin mode sees
// every company, anyone else just the selected one. With companies 3 and 8, 8 selected, no admin
// mode and a "7B" server, the ids are "0" and "8".
void colorsListWidget::companyItems(std::vector<std::string>& labels, std::vector<std::string>& ids) const
{
    labels.clear();
    ids.clear();
    // Both names of the first entry stand for id 0. Without admin mode and below build "7B" it is
    // left out, so the lists stay empty if the selected company is unknown.
    const bool fromShared = serverBuildAtLeast("7B");
    if (fromShared || serverAdminMode) {
        labels.push_back(translateString(fromShared ? "Shared" : "Unspecified Company"));
        ids.push_back("0");
    }
    for (const companyEntry& company : companies) {
        if (!serverAdminMode && company.id != selectedCompanyId) continue;
        labels.push_back(company.name);
        ids.push_back(std::to_string(company.id));
        if (!serverAdminMode) break;
    }
}

// Returns text and creates no objects, but has side effects: it sets the list and combo ids that
// findList and findCombo look up, and hands the edited Lab array to the wheel.
std::string colorsListWidget::widgetMarkup()
{
    uiBuilder builder;
    uiGroupParams group = widgetGroup(widgetGroupId(), "rgba(40%,40%,40%,100%)");
    builder.writeGroup(group);

    if (isPapersKind) {
        uiRadioParams radio;
        radio.id = "libraryTypeRadio";
        radio.horizontal = true;
        radio.x = "15";
        radio.y = "10";
        radio.width = "50%-20";
        radio.height = 20;
        radio.color = "rgba(100%,100%,100%,100%)";
        radio.textColor = "rgba(30%,30%,30%,80%)";
        radio.onChanged = "paperOptionChanged(?*)";
        radio.labels = {translateString("White Points"), translateString("Substrates")};
        // The data stays untranslated while the labels follow the language. Both keep the same
        // order, which the selection index below relies on.
        radio.data = {"White Points", "Substrates"};
        radio.selection = isSubstrateMode() ? 1 : 0;
        radio.visible = serverBuildAtLeast("7D224");
        builder.addRadio(radio);
    }

    colorsListId = "colorLibrariesList";
    builder.addTextRect(listSearchRow("colorSearch", "40", "colorSearch(?*)"));
    // A rebuild keeps the substrate mode's layout.
    builder.addListView(
        listRowsView(colorsListId, "70", isSubstrateMode() ? "100%-400" : "100%-200", "colorsList.changedTo"));

    librariesComboId = "librariesCombo";
    uiComboBoxParams librariesCombo = listCombo(librariesComboId, "40", "changedLibrarySelection");
    librariesCombo.visible = !isSubstrateMode();
    builder.addComboBox(librariesCombo);
    uiComboBoxParams companiesCombo = listCombo("companiesCombo", "5", "changedCompanySelection");
    companyItems(companiesCombo.labels, companiesCombo.data);
    builder.addComboBox(companiesCombo);

    builder.addTextRect(listSearchRow("profileSearch", "7", "profileSearch(?*)"));
    profilesListId = "sourceProfilesList";
    builder.addListView(listRowsView(profilesListId, "40", "100%-140", "sourceProfilesList.changedTo"));

    writeNewLibraryEditor(builder);
    writeLabOverlay(builder);
    writeProfileNameEditor(builder);

    // The picture is 200 high, the amount by which the colour list above is made shorter in
    // substrate mode (400 against 200).
    if (isPapersKind) {
        builder.addSimpleImageButton(true, "substrateThumb", widgetDownloadPath(getPageHostURL() + "/icon.jpg"), "",
                                     "", "", "", "", false, "50%-100", "100%-270", 200, 200, false);
    }

    if (isColorsKind) writePatchControls(builder);

    writeBottomBar(builder);
    struct Buttons {
        const char* firstLabel;
        const char* firstAction;
        const char* firstId;
        const char* secondAction;
        const char* secondId;
    };
    // The white-point kind is tested first, then papers, and colours are what remains, as in
    // widgetGroupId. The first two share the cancel action, which drops the edited paper white.
    const Buttons buttons = isWhitePointKind ? Buttons{"SAVE PROFILE", "updateProfileWP()", "updateProfileWP",
                                                       "cancelWPAndBack()", "cancelWP"}
                            : isPapersKind   ? Buttons{"SAVE PAPER", "addWP2Library()", "addWPPaper",
                                                     "cancelWPAndBack()", "cancelWP"}
                                             : Buttons{"SAVE COLOR", "addColor2Library()", "addColor",
                                                     "cancelColorAndBack()", "cancelColor"};
    if (isColorsKind) writeColorWheel(builder);
    else writePaperWheel(builder);
    builder.addTextButton(true, buttons.firstId, buttons.firstAction, false, true, "100%-270", "100%-25", 130, 23,
                          translateString(buttons.firstLabel), 0, 13, "white", false);
    builder.addTextButton(true, buttons.secondId, buttons.secondAction, false, true, "100%-120", "100%-25", 80, 23,
                          translateString("CANCEL"), 0, 13, "white", false);

    const std::string closeLabel = params ? params->closeLabel : std::string();
    // Without a close label the widget has no close button, and the admin toggle and BACK are left
    // out with it.
    if (!closeLabel.empty()) {
        // The toggle needs both administrator roles; either one alone does not bring it up.
        if (getIsServerAdministrator() && getIsCompanyAdministrator())
            writeServerAdminToggle(builder, kind(), serverAdminMode, "0", 13);
        builder.addTextButton(true, "doneColors", "closeWidget(" + kind() + ")", false, true, "100%-120", "100%-25", 80,
                              23, closeLabel, 0, 13, "white", false);
        // The white-point widget opens on the profile choice, so it gets no button back from it.
        if (!isWhitePointKind)
            builder.addTextButton(true, "cancelProfilesEdit", "showSelectProfile(0)", false, true, "100%-150",
                                  "100%-25", 120, 23, translateString("BACK"), 0, 13, "white", false);
    }
    builder.finish();
    return builder.documentText();
}

// Rebuilds the interface from scratch; the order matters. The old UI goes first, the new group
// must exist before the lists are filled, and the selections are read last, when the combos have
// their items.
void colorsListWidget::buildUI()
{
    releaseUI();
    ForceNoTextureScope widgetMarkup;
    // The scope object above has the same name as the method and hides it, so the call needs
    // this->.
    const std::string markup = this->widgetMarkup();
    if (params) setTitle(params->title);
    if (const std::shared_ptr<qvlUIObjectsLayer> layer = getUIRoot()) {
        // A group left under the same id is removed first, so the layer does not end up with two.
        if (const std::shared_ptr<qvlUIGroup> old = layer->getGroup(widgetGroupId())) layer->removeGroup(old);
        rootGroup = layer->CreateGroup(markup, true, nullptr, {});
    }
    std::vector<std::string> labels, ids;
    companyItems(labels, ids);
    std::string shown;
    for (const std::string& label : labels) shown += (shown.empty() ? "" : ", ") + label;
    logger.print("%s companies combo: %s\n", widgetGroupId().c_str(), shown.c_str());
    // A new UI has no substrate chosen until its list fill chooses one.
    showSubstrateThumb(false);
    refreshLists();
    if (isColorsKind) showAddColorState(false);
    showWhitePointEditState(false, false);
    showProfileChoice(false);
    // Zero means no company has been chosen yet, so a rebuild keeps an earlier choice and does not
    // take over the combo's.
    if (selectedCompanyId == 0) readSelectedCompany();
    readSelectedLibrary();
}

// Takes the company from the combo only if an item is really selected and has data; otherwise the
// earlier choice stands. Data that is not a number reads as 0.
void colorsListWidget::readSelectedCompany()
{
    const auto combo = findCombo("companiesCombo");
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    if (item && item->mSelected && !item->getData().empty()) selectedCompanyId = std::atoi(item->getData().c_str());
}

void colorsListWidget::readSelectedLibrary()
{
    const auto combo = findCombo(librariesComboId);
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    if (item && item->mSelected && !item->getData().empty()) selectedLibraryName = item->getData();
}

// The new company and the reselect flag are both set before refresh, so the refresh already works
// with them.
void colorsListWidget::selectCompany(int companyId, int refreshKind)
{
    selectedCompanyId = companyId;
    reselectLibrary = true;
    refresh(refreshKind);
}

// Stores the name before looking for the combo, so the choice holds even with no UI built. If
// "Spot" is not in the combo and "Basics" is selected there, "Basics" becomes the library; with
// "[New Library...]" selected, "Spot" stays.
void colorsListWidget::selectLibrary(const std::string& name)
{
    selectedLibraryName = name;
    ForceNoTextureScope widgetMarkup;
    const auto combo = findCombo(librariesComboId);
    if (!combo) return;
    // A name the combo does not hold is not looked for: the list's own rule
    // would choose its first item and post it, "[New Library...]" too, which
    // opened the new-library editor. The library the fill chose stands.
    if (combo->indexOfItem(name) >= 0) {
        combo->selectItemById(name, false);
    } else if (const auto item = combo->getSelectedItem();
               item && item->mSelected && !item->getData().empty() && item->getData() != "[New Library...]") {
        selectedLibraryName = item->getData();
    }
    // rootGroup cannot be null here, since findCombo gives a combo only from an existing group.
    if (rootGroup->getObject(colorsListId)) populateList();
}

void colorsListWidget::cancelColor()
{
    showAddColorState(false);
    // Lab 100, 0, 0 is plain white, so the next edit does not start from the dropped colour.
    colorLab = {100, 0, 0};
}

void colorsListWidget::cancelWhitePoint()
{
    showWhitePointEditState(false, false);
    paperLab = {100, 0, 0};
}

// Only the white-point widget returns to the profile choice; for papers the same call hides it.
void colorsListWidget::cancelWhitePointAndBack()
{
    cancelWhitePoint();
    showProfileChoice(isWhitePointKind);
}

void colorsListWidget::writeWheel(uiBuilder& builder, std::array<float, 3>& lab, int variant)
{
    // The wheel gets the address of the array itself, so lab must be a member that lives as long
    // as the wheel; a local copy would not do.
    wheelLabs.handOver(lab.data());
    // Before the window has a view, the height from the parameters stands in. With neither, the
    // wheel gets the full height until fitWheelToWindow places it again.
    const double view = window && window->viewHeight > 0 ? window->viewHeight : params ? params->height : 0;
    const double bottom = view > 0 ? 100.0 - 100.0 * ui::uiScaleInt(32) / view : 100.0;
    const double box[4] = {0, 0, bottom, 100};
    writeWhitePointWheelMarkup(layerMaster, box[0], box[1], box[2], box[3], builder, 2.0f, 100.0f, wheelOption,
                               variant == 1);
}

void colorsListWidget::writePaperWheel(uiBuilder& builder) { writeWheel(builder, paperLab, 1); }
void colorsListWidget::writeColorWheel(uiBuilder& builder) { writeWheel(builder, colorLab, 0); }

// The base constructor has already run with the colour kind, so the flags are switched here,
// before any markup is written.
papersListWidget::papersListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance)
    : colorsListWidget(std::move(viewerInstance))
{
    logger.setName("papersListWidget");
    isColorsKind = false;
    isPapersKind = true;
    isPaper = true;
    // The mere presence of the file turns substrate mode on; its content is not read here.
    substrateMode = fileExists(getProgramDataPath("SUBSTRATE.txt", true));
}

papersListWidget::~papersListWidget() = default;

// Runs after the papers constructor and takes back two of its choices, the papers kind and the
// substrate mode. isPaper stays true, so libraryKey still uses the paper suffix.
whitePointWidget::whitePointWidget(std::shared_ptr<qvlViewerInstance> viewerInstance)
    : papersListWidget(std::move(viewerInstance))
{
    logger.setName("whitePointWidget");
    isPapersKind = false;
    isWhitePointKind = true;
    isPaper = true;
    substrateMode = false;
}

whitePointWidget::~whitePointWidget() = default;

void whitePointWidget::buildUI()
{
    colorsListWidget::buildUI();
    openLabEditWindow(false);
    // The base buildUI ends with the profile choice hidden, so it has to be shown after that call.
    showProfileChoice(true);
}

// Shows the patch's reading if there is one; otherwise it queues a read-back and arranges to be
// asked again when a frame has delivered it.
void colorsListWidget::measurePatchColor()
{
    if (!window) return;
    qvlColorReadout& readout = window->readout;
    bool haveValue = false;
    std::array<float, 3> lab{};
    {
        // The value is copied and the lock released before anything is shown, because
        // showMeasuredPatchColor leads to queuePatchReadback, which takes the same lock.
        myMutexLock hold(readout.lock);
        if (!readout.labValues.empty()) {
            lab = readout.labValues.front();
            haveValue = true;
        }
    }
    if (haveValue) {
        // Cancels a waiting request, so a callback still set on the window does nothing when it
        // fires.
        patchReadingAsked = false;
        showMeasuredPatchColor(lab[0], lab[1], lab[2]);
        return;
    }
    queuePatchReadback();
    // Without a patch no reading can come, so no callback is left waiting.
    if (!rootGroup || !rootGroup->getObject("colorPatch")) return;
    // Nothing read yet: the frame that reads the point shows it.
    patchReadingAsked = true;
    // The window keeps the callback, so it holds the widget weakly: a closed widget is neither
    // kept alive nor touched.
    const std::weak_ptr<floatingWidget> self = weak_from_this();
    window->afterReadout = [self] {
        const auto widget = std::dynamic_pointer_cast<colorsListWidget>(self.lock());
        // The flag makes the callback act once per request, although it stays set on the window
        // for later frames.
        if (!widget || !widget->patchReadingAsked) return;
        widget->patchReadingAsked = false;
        // Posts the MEASURE button's own action, so the reading is handled outside the callback
        // and in the same way as a click.
        if (widget->layerMaster) widget->layerMaster->addDelayedAction("measureColor()");
    };
    invalidateWindow();
}

// Paints a Lab colour as the display would show it and returns the patch, or null if this widget
// has none; the caller uses that to decide on a read-back.
std::shared_ptr<qvlUIObjectRect> colorsListWidget::fillPatch(float L, float a, float b)
{
    const auto patch =
        rootGroup ? std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("colorPatch")) : nullptr;
    if (!patch) return nullptr;
    float red = 0, green = 0, blue = 0;
    // A display without its LUT yet shows the patch black.
    if (!computeDisplayColor(L, a, b, red, green, blue)) red = green = blue = 0;
    patch->setColors({red, green, blue, 1}, {0, 0, 0, 1});
    patch->setNeedsDisplay();
    return patch;
}

// Repaints the patch with the measured colour and writes the text. The text is taken before
// queuePatchReadback, which clears the read-out points.
void colorsListWidget::showMeasuredPatchColor(float L, float a, float b)
{
    if (!rootGroup || !window) return;
    const auto patch = fillPatch(L, a, b);
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("Lab")))
        if (const std::shared_ptr<qvlUITextField> text = box->getObjectById("LabText"))
            text->setText(window->readout.getListStringLocked(0));
    logger.print("%s patch read-out: %s\n", widgetGroupId().c_str(), window->readout.lastText.c_str());
    // The patch has just changed colour, so a new reading is queued; without a patch there is
    // nothing to sample.
    if (patch) queuePatchReadback();
    invalidateWindow();
}


// Replaces all read-out points with a single one inside the patch, so the first reading, which
// measurePatchColor takes, belongs to the patch.
void colorsListWidget::queuePatchReadback()
{
    if (!rootGroup || !window) return;
    const std::shared_ptr<qvlUIObject> patch = rootGroup->getObject("colorPatch");
    if (!patch) return;
    qvlColorReadout& readout = window->readout;
    readout.clearPoints();
    // Read 20 right of the patch's left edge and 40 below its top, counted
    // from the view's bottom as the read-back wants.
    const float x = float(patch->getX() + 20);
    // Turns a distance from the top into one from the bottom. With a view 600 high and the patch
    // at y 478, the point is at 600 - 518 = 82.
    const float y = float(window->viewHeight) - float(patch->getY() + 40);
    // Goes from monitor to display index to device. A negative result, meaning no device was
    // found, becomes 0 below, since the point takes an unsigned number.
    const std::int32_t device = findDisplayDeviceOfMonitor(getDisplayIndexFromID(window->getMonitorIndex()));
    readout.addPoint(x, y, std::uint32_t(std::max(device, 0)));
    myMutexLock hold(readout.lock);
    readout.showDeltaE = false;
}

} // namespace orvane
