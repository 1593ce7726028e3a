/*
 * Builds the displays widget's controls and carries out their actions. buildUI copies the saved
 * settings into members, writes the markup and makes one display current through selectDisplay;
 * the table and EIZO code then work on that index and name. Clicks and selections arrive in
 * handleAction, which updates the members and often sends the schedule to the monitor at once. On
 * the closing action saveSettings writes the members back and may start a self-calibration on a
 * displayCallThread, waiting for it through a shared DisplayTaskState. The ports and the program
 * starter are process-wide and share one mutex.
 */
#include "widgets/displays/EizoWidget.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "calibration/run/DisplayParams.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Processes.h"
#include "foundation/StopSignal.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadedTask.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/WidgetWindow.h"
#include "widgets/WidgetsManager.h"
#include "widgets/displays/DisplayControls.h"

namespace orvane {

namespace {

// Guards the installed ports and the installed program starter alike.
std::mutex thePortsMutex;
// The object is allocated once and not destroyed, so it stays usable while other statics are torn
// down at exit. Callers must hold thePortsMutex.
DisplaysWidgetPorts& installedPorts()
{
    static auto* ports = new DisplaysWidgetPorts;
    return *ports;
}

// Keeps order and count, so each translated label still stands at the index of its untranslated
// data text.
std::vector<std::string> translated(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(translateString(text));
    return out;
}

// Callers pass labels and data in the same order and of equal length. The positions and the width
// are strings because they may be expressions such as "100%-100"; listHeight is the height of the
// combo with its list.
void writeCombo(uiBuilder& builder, const std::string& id, const std::vector<std::string>& labels,
                const std::vector<std::string>& data, const std::string& action, const std::string& x,
                const std::string& y, const std::string& width, int listHeight)
{
    uiComboBoxParams combo;
    combo.id = id;
    combo.x = x;
    combo.y = y;
    combo.width = width;
    combo.height = writerInt(listHeight);
    combo.labelBoxHeight = 22;
    combo.itemHeight = 22;
    combo.color = "rgba(20%,20%,20%,100%)";
    combo.comboColor = "rgba(25%,25%,25%,100%)";
    combo.borderColor = "rgba(60%,60%,60%,100%)";
    combo.labelColor = "white";
    combo.textColor = "white";
    combo.itemColor = "rgba(22%,22%,22%,100%)";
    combo.itemColorAlt = "rgba(26%,26%,26%,100%)";
    combo.labels = labels;
    combo.data = data;
    combo.changedSelectionAction = action;
    builder.addComboBox(combo);
}

// Translates the caption itself, unlike writeButton and writeLabel, which expect finished text.
// Passing translated text here would translate it twice.
void writeToggle(uiBuilder& builder, const std::string& id, const std::string& caption, const std::string& action,
                 int x, int y)
{
    uiToggleButtonParams toggle;
    toggle.id = id;
    toggle.onClick = action;
    toggle.x = writerInt(x);
    toggle.y = writerInt(y);
    toggle.hasLabel = true;
    toggle.labelId = id + "Label";
    toggle.labelText = translateString(caption);
    toggle.labelX = 40;
    toggle.labelFontSize = 13;
    toggle.labelColor = "white";
    builder.addToggleButton(toggle);
}

void writeButton(uiBuilder& builder, const std::string& id, const std::string& caption, const std::string& action,
                 const std::string& x, const std::string& y, int width)
{
    builder.addTextButton(true, id, action, false, true, x, y, width, 23, caption, 0, 13, "white", false);
}

// Takes text that is already translated. The ids given here are the ones showValidationResults
// uses to show and fill the labels.
void writeLabel(uiBuilder& builder, const std::string& id, const std::string& text, int x, int y, int width,
                const std::string& colour, const std::string& align)
{
    builder.addLabel(true, id, writerInt(x), writerInt(y), writerInt(width), "16", text, 0, 12, colour,
                     "rgba(0%,0%,0%,0%)", align, false);
}

// Kept alive to the end of the process like the ports, and to be used only under thePortsMutex.
ProgramStarter& installedStarter()
{
    static auto* starter = new ProgramStarter;
    return *starter;
}

} // namespace

void setDisplaysWidgetPorts(DisplaysWidgetPorts ports)
{
    std::lock_guard lock(thePortsMutex);
    installedPorts() = std::move(ports);
}

// Returns a copy, so callers invoke the ports after the lock is gone and a port may call back into
// these functions without deadlock.
DisplaysWidgetPorts displaysWidgetPorts()
{
    std::lock_guard lock(thePortsMutex);
    return installedPorts();
}

// Splits a combo text at its last blank into name and display number. The number counts from 1 and
// the index from 0: "CG2700X 2" becomes "CG2700X" with index 1. Text without a blank is all name,
// with index 0.
DisplayChoice parseDisplayChoice(const std::string& text)
{
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string::npos) return {text, 0};
    DisplayChoice choice{text.substr(0, blank), 0};
    const std::string number = text.substr(blank + 1);
    // A last word that is no display number keeps display 0: -1 would reach
    // the monitor enumeration, the display context and the profile path.
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    if (!number.empty() && end && *end == '\0' && value >= 1 && value <= 1000) choice.index = int(value) - 1;
    return choice;
}

// Walks the report line by line and remembers the latest Red, Green and Blue. A MeasuredY or Delta
// line is judged by the colour set before it, so the order of the lines matters.
ValidationFigures readValidationFigures(const std::vector<std::string>& lines)
{
    ValidationFigures figures;
    int red = 0, green = 0, blue = 0;
    double sum = 0;
    int count = 0;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon);
        // A line without a colon serves as both key and value. The key must match exactly, while
        // blanks before a number do no harm because atoi and atof skip them.
        const std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
        if (key == "Red")
            red = std::atoi(value.c_str());
        else if (key == "Green")
            green = std::atoi(value.c_str());
        else if (key == "Blue")
            blue = std::atoi(value.c_str());
        else if (key == "MeasuredY") {
            // Only the patch with all three channels at 255 supplies the white luminance; a later
            // such patch replaces an earlier one.
            if (red == 255 && green == 255 && blue == 255) figures.whiteLuminance = float(std::atof(value.c_str()));
        } else if (key == "Delta") {
            const bool black = red == 0 && green == 0 && blue == 0;
            const bool primary = (red == 255 && green == 0 && blue == 0) || (red == 0 && green == 255 && blue == 0) ||
                                 (red == 0 && green == 0 && blue == 255);
            // Black and the pure primaries stay out of both the average and the maximum, while
            // white and the other patches count. Deltas of 0.4 and 0.8 on two greys give an
            // average of 0.6 and a maximum of 0.8.
            if (black || primary) continue;
            const float delta = float(std::atof(value.c_str()));
            sum += delta;
            ++count;
            if (delta > figures.maximum) figures.maximum = delta;
        }
    }
    // With no counted patch the average is 0, which avoids a division by zero.
    figures.average = count ? float(sum / count) : 0.0f;
    return figures;
}

// Gives 24 texts in which the index equals the hour: "Midnight" is 0, "Noon" 12, "3PM" 15.
// scheduleFromTexts parses these texts and settings store them, so a new wording must be changed
// there as well. The list is built on first use and the reference stays valid.
const std::vector<std::string>& scheduleTimeTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out{"Midnight"};
        for (int h = 1; h <= 11; ++h) out.push_back(std::to_string(h) + "AM");
        out.push_back("Noon");
        for (int h = 1; h <= 11; ++h) out.push_back(std::to_string(h) + "PM");
        return out;
    }();
    return texts;
}

// The names must be spelled as in kWeekdays, since scheduleFromTexts compares them. "Daily" is the
// one entry that is not a weekday.
const std::vector<std::string>& scheduleDayTexts()
{
    static const std::vector<std::string> texts = {"Daily",    "Monday", "Tuesday",  "Wednesday",
                                                   "Thursday", "Friday", "Saturday", "Sunday"};
    return texts;
}

// ---- the widget ------------------------------------------------------------

// The close's wait for the self-calibration, and the task it waits for.
struct DisplayTaskState {
    // Held by both threads whenever they read or set the flags. The task's look at waiterLeft and
    // its release of the widget thus form one step, and the close cannot leave in between.
    std::mutex lock;
    // The task has let go of the widget.
    bool released = true;
    // The close stopped waiting (a stop signal): the task's hold of the
    // widget may be the last.
    bool waiterLeft = false;
};

// Runs one self-calibration off the main thread and deletes itself at the end of run. It must
// therefore be created with new, and its creator may not touch it once start has succeeded.
class displayCallThread : public ovThreadedTask {
public:
    displayCallThread(std::shared_ptr<eizoWidget> widget, std::shared_ptr<DisplayTaskState> state)
        : myWidget(std::move(widget)), myState(std::move(state))
    {
        setName("displayCallThread");
    }
    int run() override
    {
        if (!cancelled && myWidget) myWidget->runSelfCalibration();
        // Moved out of the member so that deleting the task later cannot drop a widget reference
        // on this thread.
        std::shared_ptr<eizoWidget> widget = std::move(myWidget);
        {
            std::lock_guard hold(myState->lock);
            // The close still holds the widget while it waits: this is
            // never its last reference.
            if (!myState->waiterLeft) widget.reset();
        }
        // The widget's windows are the main loop's: its last hold goes there,
        // or, past the browser's shutdown, stays to the process's end.
        if (widget) letGoOnMainThread([widget = std::move(widget)] {});
        {
            std::lock_guard hold(myState->lock);
            // Set last, after the widget has been let go, because the waiting close goes on as
            // soon as it sees it. The inner block gives the lock back before the task, with its
            // share of the state, is deleted.
            myState->released = true;
        }
        delete this;
        return 0;
    }
    bool cancelled = false;

private:
    std::shared_ptr<eizoWidget> myWidget;
    std::shared_ptr<DisplayTaskState> myState;
};

// The shared state is made here and lives as long as the widget or a task holds it, so a task that
// outlasts the wait can still set its flag.
eizoWidget::eizoWidget(std::shared_ptr<qvlViewerInstance> viewerInstance)
    : floatingWidget(std::move(viewerInstance)), taskState(std::make_shared<DisplayTaskState>())
{
    logger.setName("eizoWidget");
    selfLog.setName("Eizo Self");
    minWidth = 350;
    minHeight = 350;
}

eizoWidget::~eizoWidget()
{
}

// May run again on a live widget, as onServerPrefsData does after its reply. The configuration is
// loaded first because the markup and the selection that follows use its values.
void eizoWidget::buildUI()
{
    config.load(false, false);
    const eizoSelfCalibrationSettings& self = config.eizoSelfCalibration;
    // These members are working copies. Changes made in the widget reach the configuration only
    // through saveSettings.
    selfCalibrationEnabled = self.eizoSelfEnabled;
    illuminant = self.eizoSelfIlluminant;
    luminanceTarget = self.eizoSelfLuminance;
    scheduleDay = self.eizoSelfScheduleDay;
    scheduleTime = self.eizoSelfScheduleTime;

    ForceNoTextureScope widgetMarkup;
    // The old controls go before new markup is written, so a rebuild does not work on stale
    // objects.
    releaseUI();
    uiBuilder builder;
    uiGroupParams group = widgetGroup("eizoWidget", "rgba(30%,30%,30%,100%)");
    builder.writeGroup(group);
    if (params) setTitle(params->title);

    writeToggle(builder, "selfCalibrationToggle", "Self Calibration Options", "toggleSelfCalibration()", 50, 40);
    writeToggle(builder, "startCalibrationToggle", "Start a self calibration on close",
                "toggleStartCalibrationOnClose()", 50, 190);
    writeButton(builder, "validate", translateString("VALIDATE DISPLAY"), "validate()", "50", "230", 200);
    writeToggle(builder, "OMIToggle", "Observer Metamerism Intent", "toggleOMI()", 350, 40);
    writeButton(builder, "reloadCurrentProfile", translateString("RESET OMI"), "reloadCurrentProfile()", "350", "80",
                200);
    writeButton(builder, "editWhitePoint", translateString("EDIT WHITE POINT"), "editWhitePoint()", "350", "120", 200);
    writeLabel(builder, "greyAverageLabel", translateString("Grey Balance Delta Average:"), 50, 270, 200, "white",
               "right");
    writeLabel(builder, "greyAverageResult", "0.0", 260, 270, 50, "white", "center");
    writeLabel(builder, "greyAverageText", translateString("(Passed)"), 310, 270, 70, "green", "center");
    writeLabel(builder, "lumiDeltaLabel", translateString("White Point Luminance Delta:"), 50, 290, 200, "white",
               "right");
    writeLabel(builder, "lumAverageResult", "0.0", 260, 290, 50, "white", "center");
    writeLabel(builder, "lumiAverageText", translateString("(Failed)"), 310, 290, 70, "red", "center");
    builder.addSimpleImageButton(true, "findValidationReport", "toolbar/but_report.png",
                                 "toolbar/but_report_selected.png", "toolbar/but_report_disabled.png",
                                 "showValidationDetails()", "", translateString("Find Report"), false, "50%-17", "320",
                                 34, 34, true);
    // The field's text comes back through luminanceTargetChanged, where handleAction decodes it
    // from base64.
    builder.addInputBox(true, "luminanceTarget", false, 5, "50", "100", 50, 22, false, std::to_string(luminanceTarget),
                        "", "luminanceTargetChanged(?*)", "luminanceTargetChanged(?*)", 4, 12, "black",
                        "rgba(80%,80%,80%,100%)", "left");
    // Bottom-up, so an open list lies over the combos below it.
    writeCombo(builder, "timeCombo", translated(scheduleTimeTexts()), scheduleTimeTexts(), "changedTimeSelection",
               "50", "160", "200", 100);
    writeCombo(builder, "dayOfWeekCombo", translated(scheduleDayTexts()), scheduleDayTexts(),
               "changedDayOfWeekSelection", "50", "130", "200", 100);
    const DisplaysWidgetPorts ports = displaysWidgetPorts();
    const std::vector<std::string> illuminants = ports.illuminants ? ports.illuminants() : std::vector<std::string>{};
    // These texts are not translated: label and data are the same, and whiteOf compares the chosen
    // text exactly.
    writeCombo(builder, "illuminantsCombo", illuminants, illuminants, "changedIlluminantSelection", "50", "70", "200",
               300);
    const std::vector<std::string> displays = ports.displays ? ports.displays() : std::vector<std::string>{};
    writeCombo(builder, "displaysCombo", displays, displays, "changedDisplaySelection", "50", "10", "100%-100", 300);
    builder.addSimpleImageButton(true, "identifyDisplay", "toolbar/small_but_info.png",
                                 "toolbar/small_but_info_down.png", "toolbar/small_but_info_down.png",
                                 "identifyDisplay()", "stopIdentifyDisplay()", "Identify Display", false, "100%-40",
                                 "10", 22, 22, true);
    builder.addClickableRect(true, "", "0", "100%-28", "100%", "28", "rgba(15%,15%,15%,100%)", "", false, 0);
    addWhitePointWheel(builder);
    writeButton(builder, "applyWP", translateString("APPLY"), "applyWP()", "100%-280", "100%-25", 130);
    writeButton(builder, "cancelWP", translateString("CANCEL"), "cancelWP()", "100%-120", "100%-25", 80);
    // The button exists only when the widget was opened with a label for it. Its action is
    // closeWidget, on which handleAction saves the settings first.
    if (params && !params->closeLabel.empty())
        writeButton(builder, "doneConfiguration", params->closeLabel, "closeWidget(" + params->kind + ")", "50%-40",
                    "100%-25", 80);
    builder.finish();

    const std::shared_ptr<qvlUIObjectsLayer> layer = getUIRoot();
    if (!layer) return;
    // A group of this name left in the layer is removed first; otherwise the rebuilt controls
    // would stand beside the old ones.
    if (const std::shared_ptr<qvlUIGroup> old = layer->getGroup("eizoWidget")) layer->removeGroup(old);
    rootGroup = layer->CreateGroup(builder.documentText(), true, nullptr, {});

    // These calls look controls up in rootGroup, so they must come after the group is created.
    showValidationResults(false);
    reselectDisplay();
    showWhitePointEditor(false);
}

// Runs the full selectDisplay for the row on view, including its effects on the display's table
// and the monitor's schedule. An empty list leaves the current display as it is.
void eizoWidget::reselectDisplay()
{
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(control(rootGroup, "displaysCombo"));
    if (!combo) return;
    const qvlUIObjectListView::Row row = combo->getSelectedItem();
    // A fresh combo shows its first row without having selected it.
    const qvlUIObjectListView::Row shown = row ? row : combo->getItem(0);
    if (!shown) return;
    // A row without data is identified by its visible text.
    selectDisplay(shown->getData().empty() ? shown->getText() : shown->getData());
}

// Top and bottom of the wheel in percent of the height, leaving a scaled 28 above and 32 below. At
// a height of 400 and a scale of 1 that is 7 and 92. Before a window exists the requested height
// serves, and a height of 0 or less gives the full 0 to 100, avoiding a division by zero.
std::array<double, 2> eizoWidget::wheelFrame() const
{
    const int height = window ? int(window->viewHeight) : (params ? params->height : 0);
    if (height <= 0) return {0.0, 100.0};
    return {double(ui::uiScaleInt(28)) * 100.0 / height, 100.0 - double(ui::uiScaleInt(32)) * 100.0 / height};
}

void eizoWidget::addWhitePointWheel(uiBuilder& builder)
{
    const std::array<double, 2> frame = wheelFrame();
    const double box[4] = {frame[0], 0.0, frame[1], 100.0};
    wheelLabs.handOver(whitePointLab);
    writeWhitePointWheelMarkup(layerMaster, box[0], box[1], box[2], box[3], builder, 2.0f, 100.0f, true, true);
}

// Makes a display current: index and name first, then whether it is an EIZO, then the controls,
// the table and the schedule. The order matters because the later steps look up the display by the
// new name and index.
void eizoWidget::selectDisplay(const std::string& text)
{
    logger.print("displays widget: display '%s'\n", text.c_str());
    const DisplayChoice choice = parseDisplayChoice(text);
    displayIndex = choice.index;
    displayName = choice.name;

    // Cleared first, so a display that the database does not know counts as not EIZO.
    isEizoDisplay = false;
    if (const std::optional<displayParamsEntry> match = findQuickDDCParamsMatch(displayName, 0, 0)) {
        // The database names EIZO's products "ColorEdge *" under the brand
        // "EIZO": the brand counts as well as the older "Eizo *".
        std::string brand = match->brand;
        // The cast is needed because toupper is undefined for negative char values, which bytes
        // outside ASCII can be.
        for (char& c : brand) c = char(std::toupper(static_cast<unsigned char>(c)));
        isEizoDisplay = match->uiNamePattern == "Eizo *" || match->uiName == "Eizo *" || brand == "EIZO";
    }
    if (isEizoDisplay) {
        selectComboData(rootGroup, "illuminantsCombo", illuminant);
        selectComboData(rootGroup, "dayOfWeekCombo", scheduleDay);
        selectComboData(rootGroup, "timeCombo", scheduleTime);
        if (const auto field = fieldInBox(rootGroup, "luminanceTargetBox", "luminanceTarget"))
            field->setText(std::to_string(luminanceTarget));
    }
    // The settings open only for an EIZO display with self-calibration on, while the toggle itself
    // needs only the EIZO display.
    enableSelfCalibrationControls(selfCalibrationEnabled && isEizoDisplay, isEizoDisplay);
    const displayConfigEntry* entry = config.findDisplay(getLoggedInUsername(), displayName);
    omiEnabled = entry ? entry->correctionEnabled : false;
    // Not just a matter of the control: this also reloads the display's table, and applies the
    // correction if it is on.
    setOMIToggle(omiEnabled);
    if (isEizoDisplay && selfCalibrationEnabled) writeSelfCalibrationSchedule();
}

// Offers an action to the wheel, then to the lists, then to the names below, and last to the base
// class. An action that lacks its required argument returns false and changes nothing.
bool eizoWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    // Saving does not end the handling; closeWidget has no branch below, so it goes on to the base
    // class unless the wheel or the lists take it.
    if (name == "closeWidget") saveSettings();
    if (rootGroup)
        if (const auto wheel = findWhitePointWheel(rootGroup))
            if (wheel->handleWheelAction(name, arguments)) return true;
    uiActions lists;
    if (lists.performAction(name, arguments)) return true;

    // The pointer refers into arguments and is valid only during this call, which is why the
    // branches copy the text.
    const auto first = [&]() -> const std::string* {
        return missingActionArguments(arguments) ? nullptr : &arguments.front();
    };
    const std::string* argument = nullptr;
    if (name == "getAsyncDataReturn") {
        if (!(argument = first())) return false;
        onAsyncData(*argument);
    } else if (name == "getAsyncServerPrefsDataReturn") {
        if (!(argument = first())) return false;
        onServerPrefsData(*argument);
    } else if (name == "identifyDisplay") {
        if (layerMaster) layerMaster->drawIdImage(displayIndex, true);
    } else if (name == "stopIdentifyDisplay") {
        if (layerMaster) layerMaster->deleteOwnedObjects();
    } else if (name == "maximizeWidget") {
        toggleMaximize();
    } else if (name == "restoreWidget") {
        restore();
    } else if (name == "changedDisplaySelection") {
        if (!(argument = first())) return false;
        selectDisplay(*argument);
    } else if (name == "toggleSelfCalibration") {
        // The control is the source here: its state is read back and the member follows it.
        selfCalibrationEnabled = isToggleSelected(rootGroup, "selfCalibrationToggle");
        enableSelfCalibrationControls(selfCalibrationEnabled, true);
        // Needed for switching off as well, since the record carries the on or off state to the
        // monitor.
        writeSelfCalibrationSchedule();
    } else if (name == "toggleStartCalibrationOnClose") {
        startCalibrationOnClose = isToggleSelected(rootGroup, "startCalibrationToggle");
    } else if (name == "toggleOMI") {
        // Refused, the toggle goes back to the display's setting.
        if (refusedDuringRun("Observer Metamerism Intent"))
            setToggleSelected(rootGroup, "OMIToggle", omiEnabled);
        else
            toggleOMI();
    } else if (name == "reloadCurrentProfile") {
        if (!refusedDuringRun("RESET OMI")) reloadDisplayProfileLut(true);
    } else if (name == "changedIlluminantSelection") {
        if (!(argument = first())) return false;
        // The white is used by setSelfCalibrationTarget at the next run; the call below sends the
        // day, the hour and the on or off state.
        illuminant = *argument;
        writeSelfCalibrationSchedule();
    } else if (name == "luminanceTargetChanged") {
        if (!(argument = first())) return false;
        luminanceTarget = toInt(base64Decode(*argument));
        writeSelfCalibrationSchedule();
    } else if (name == "changedDayOfWeekSelection") {
        if (!(argument = first())) return false;
        scheduleDay = *argument;
        writeSelfCalibrationSchedule();
    } else if (name == "changedTimeSelection") {
        if (!(argument = first())) return false;
        scheduleTime = *argument;
        writeSelfCalibrationSchedule();
    } else if (name == "calibrateNow") {
        // Runs on the calling thread, so the widget does not respond until the call returns. A
        // message it left is then shown straight away.
        runSelfCalibration();
        showPendingMessage();
    } else if (name == "validate") {
        startValidationRun();
    } else if (name == "validationRunEnded") {
        finishValidationRun();
    } else if (name == "validationRunNotStarted") {
        validationRunNotStarted();
    } else if (name == "editWhitePoint") {
        showWhitePointEditor(true);
    } else if (name == "showValidationDetails") {
        openReport();
    } else if (name == "cancelWP") {
        // The editor is hidden first, then the white goes back to neutral, so the next opening
        // starts from 100, 0, 0.
        showWhitePointEditor(false);
        whitePointLab[0] = 100.0f;
        whitePointLab[1] = 0.0f;
        whitePointLab[2] = 0.0f;
    } else if (name == "applyWP") {
        // Refused, the editor stays open with the user's white.
        if (!refusedDuringRun("APPLY")) applyWhitePoint();
    } else {
        return floatingWidget::handleAction(name, arguments);
    }
    return true;
}

// Stores the working copies and, if asked, carries out a self-calibration before the close goes
// on. It returns once the task has let go of the widget or a stop is requested.
void eizoWidget::saveSettings()
{
    eizoSelfCalibrationSettings& self = config.eizoSelfCalibration;
    self.eizoSelfEnabled = selfCalibrationEnabled;
    self.eizoSelfIlluminant = illuminant;
    self.eizoSelfLuminance = luminanceTarget;
    self.eizoSelfScheduleDay = scheduleDay;
    self.eizoSelfScheduleTime = scheduleTime;
    config.save(false, false);
    if (!startCalibrationOnClose) return;

    // The task gets a reference of its own, which keeps the widget alive should the wait end
    // early.
    const auto self_ = std::dynamic_pointer_cast<eizoWidget>(shared_from_this());
    if (!self_) return;
    // This flag and the two below must be reset before the task starts, or the reset could wipe
    // out what a quick task has already set.
    setSelfCalibrationFinished(false);
    {
        std::lock_guard hold(taskState->lock);
        taskState->released = false;
        taskState->waiterLeft = false;
    }
    auto* task = new displayCallThread(self_, taskState);
    if (!task->start()) {
        // No thread: the call runs here, so the close still follows it.
        delete task;
        {
            std::lock_guard hold(taskState->lock);
            // With no task to report back, the flag is set here so that the loop below ends on its
            // first pass.
            taskState->released = true;
        }
        runSelfCalibration();
    }
    // Hidden before the wait, so the user does not face a window that cannot answer.
    showWindow(false);
    // The main loop waits here, its passes held: a stop signal ends the wait
    // (the monitor calibrates itself on; the task lets go of the widget on
    // the main loop), and the loop then ends.
    for (;;) {
        {
            std::lock_guard hold(taskState->lock);
            if (taskState->released) break;
            if (stopRequested()) {
                taskState->waiterLeft = true;
                logger.print("the close stops waiting for the self-calibration: the program is stopping\n");
                break;
            }
        }
        // The lock is free during the sleep, so the task can set its flag. Polling runs at 50 ms
        // while the calibration goes on and at 1 ms once only the release is outstanding.
        std::this_thread::sleep_for(std::chrono::milliseconds(isSelfCalibrationFinished() ? 1 : 50));
    }
    // The task could only leave its message; it is shown here, on the thread that waited.
    showPendingMessage();
}

// The text is not used; the reply only signals that the widget may go on, either to ask for the
// server preferences or to select the display again.
void eizoWidget::onAsyncData(const std::string&)
{
    if (requestKind != 0)
        requestServerPrefs();
    else
        reselectDisplay();
}

// The callback's name ends in getAsyncServerPrefsDataReturn, the action that handleAction passes
// to onServerPrefsData.
void eizoWidget::requestServerPrefs()
{
    webServiceCall call(viewerInstance, "S_getServerPrefs", "window.displaysWidget_getAsyncServerPrefsDataReturn(res)",
                        "alert('Server data query has failed')", true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

// Cuts the xmlPrefs element, tags included, out of the reply, then builds, sizes and shows the
// widget in that order, so it appears only when complete. Without an opening tag the preferences
// are empty; without a closing tag everything from the opening tag on is kept.
void eizoWidget::onServerPrefsData(const std::string& text)
{
    std::string prefs;
    if (const std::size_t start = text.find("<xmlPrefs>"); start != std::string::npos) {
        prefs = text.substr(start);
        const std::string end = "</xmlPrefs>";
        if (const std::size_t stop = prefs.find(end); stop != std::string::npos) prefs.resize(stop + end.size());
    }
    takeServerPrefs(prefs);
    myLogger debug;
    debug.setName("DEBUG");
    debug.print("buildUI\n");
    buildUI();
    const int width = params ? params->width : 0, height = params ? params->height : 0;
    debug.print("resizeUI %d,%d\n", width, height);
    if (params && params->placeOnDisplay)
        centreOnDisplay();
    else
        setSize(width, height);
    debug.print("make visible\n");
    showWindow(true);
}

void eizoWidget::applyWhitePoint()
{
    const auto wheel = findWhitePointWheel(rootGroup);
    if (!wheel) return;
    // Copied before the editor is hidden, because hiding it calls setWhitePoint on the same wheel.
    const int r = wheel->rgbR, g = wheel->rgbG, b = wheel->rgbB;
    const float lab[3] = {wheel->labL, wheel->labA, wheel->labB};
    // Scales 0 to 255 down to a gain of 0 to 1: 255 gives 1, and 204 gives 1 - 51/255 = 0.8.
    const float gainR = 1.0f - float(255 - r) / 255.0f;
    const float gainG = 1.0f - float(255 - g) / 255.0f;
    const float gainB = 1.0f - float(255 - b) / 255.0f;
    applyWhitePointToVideoLut(gainR, gainG, gainB, true);
    showWhitePointEditor(false);
    displayConfigEntry entry;
    entry.userName = getLoggedInUsername();
    entry.displayName = displayName;
    // The entry keeps the unscaled channel values, while the table call above takes the 0 to 1
    // gains.
    entry.whiteGains[0] = float(r);
    entry.whiteGains[1] = float(g);
    entry.whiteGains[2] = float(b);
    for (int i = 0; i < 3; ++i) entry.whiteLab[i] = lab[i];
    // The new entry carries the present OMI state, so applying a white point does not alter that
    // setting.
    entry.correctionEnabled = omiEnabled;
    config.setDisplayEntry(entry);
}

void eizoWidget::buildContextMenu(int x, int y) { showContextMenu("eizoContextMenu", {}, x, y); }

void eizoWidget::closeContextMenu() { removeContextMenu(); }

// Writes what lies in the configuration, such as white points and OMI states changed since the
// last save. The members copied in buildUI are not stored here, only by saveSettings on the
// closeWidget action.
void eizoWidget::close()
{
    // A run still going leaves the proof as it found it.
    restoreProofAfterValidation();
    config.save(false, false);
    floatingWidget::close();
}

void eizoWidget::setSize(int width, int height)
{
    layoutWhitePointWheel();
    floatingWidget::setSize(width, height);
}

// Worked out on the first call and kept, so a later change of the program data path would not be
// noticed.
std::string validationReportFolder()
{
    static const std::string folder = normalizeFolderPath(getProgramDataPath() + "OV Report");
    return folder;
}

// Replaces the way openReport launches a program. An empty starter brings back startProgram.
void setProgramStarter(ProgramStarter starter)
{
    std::lock_guard lock(thePortsMutex);
    installedStarter() = std::move(starter);
}

void eizoWidget::openReport()
{
    // Copied under the lock and called outside it, since a starter that called setProgramStarter
    // would otherwise block on the mutex, which is not recursive.
    ProgramStarter starter;
    {
        std::lock_guard lock(thePortsMutex);
        starter = installedStarter();
    }
    // The folder is one argument: its name holds a blank.
    const std::vector<std::string> words = {"xdg-open", validationReportFolder()};
    if (starter)
        starter(words);
    else
        startProgram(words);
}

// Uses a widget without building its controls, just for its EIZO methods. Reading is not free of
// effects: the status call opens the monitor with a colour mode, so it may switch the monitor's
// mode. When out.read is false the other fields keep their initial values.
DisplaySelfCalibrationStatus readDisplaySelfCalibrationStatus(const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                                       int displayIndex, const std::string& displayName)
{
    const auto widget = std::make_shared<eizoWidget>(viewerInstance);
    widget->setDisplay(displayIndex, displayName);
    DisplaySelfCalibrationStatus out;
    out.read = widget->readSelfCalibrationStatus(out.status, out.schedule, out.lastRunOk, out.timeUnknown,
                                                 out.running);
    // The temporary widget is taken out of the manager, so that no entry there keeps it alive
    // after the return.
    widgetsManager::instance().removeWidget(widget);
    return out;
}

} // namespace orvane
