// The calibration status of each display: fillupCalibrationStatus and the
// status dialog's refresh, rebuild, closing and EIZO self-calibration labels.

#include "calibration/ui/CalibrationUI.h"

#include <cmath>
#include <cstring>

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/DialogFrame.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "foundation/Timers.h"
#include "markup/AttributeValues.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& viewerLog()
{
    static const myLogger channel = detail::namedLogger("qvlViewer");
    return channel;
}

// View booth and luminance target texts of a target, joined by "/".
std::string targetTextOf(const ViewerParameters& p) { return p.getViewBooth() + "/" + p.getLuminanceTargetText(); }

// A missing group, box or field, or one of another type, ends as null, which setField ignores, so
// callers need no checks of their own.
std::shared_ptr<qvlUITextField> fieldOf(const std::shared_ptr<qvlUIGroup>& group, const std::string& box,
                                        const std::string& id)
{
    const auto rect = group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(box)) : nullptr;
    return rect ? std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id)) : nullptr;
}

// An empty colour leaves the field's present colour alone.
void setField(const std::shared_ptr<qvlUITextField>& field, const std::string& text, const std::string& colour)
{
    if (!field) return;
    field->setText(text);
    if (!colour.empty()) {
        const uiColor c = parseColor(colour);
        field->setTextColor(c.red, c.green, c.blue, c.alpha);
    }
    field->setTextureDirty(true);
}

} // namespace

CalibrationUI::CalibrationUI(qvlViewer& viewer) : myViewer(viewer) {}

CalibrationUI::~CalibrationUI()
{
    // A timer record may only go on the thread whose timers hold it; off it
    // the record is left (its tick sees the viewer weakly and finds nothing).
    if (myPulseTimer && std::this_thread::get_id() != myPulseThread) (void)myPulseTimer.release();
}

std::string CalibrationUI::centre() const { return dialogCentre(myViewer.config.displays.size()); }

// Matches the index recorded in the display's own entry, not its position in the list; an unknown
// index gives an empty name.
std::string CalibrationUI::displayNameOf(std::int32_t index) const
{
    for (const DisplayInfo& display : getDisplayList().displays())
        if (display.index == index) return display.name;
    return {};
}

// An index outside the calibrator's list falls back to its first name, so "unknown" appears only
// when the list is empty.
std::string CalibrationUI::calibratorNameOf(std::int32_t index) const
{
    const std::vector<std::string> names = uiCalibrator()->displayNames();
    if (names.empty()) return "unknown";
    return index >= 0 && index < std::int32_t(names.size()) ? names[std::size_t(index)] : names.front();
}

std::shared_ptr<qvlUIGroup> CalibrationUI::group(const std::string& id) const { return myViewer.findUIGroup(id); }

void CalibrationUI::hideGroup(const std::string& id)
{
    if (const std::shared_ptr<qvlUIGroup> found = group(id)) {
        found->mVisibleState = false;
        found->setVisibleFlag(false);
    }
}

void CalibrationUI::registerTypes(const std::vector<std::string>& names)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = myViewer.getUILayer();
    if (!layer) return;
    registerDialogTypes(*layer, names);
}

// ---- the status ----------------------------------------------------------------

void CalibrationUI::getEizoSelfCalibrationState(std::int32_t index, bool& isEizoSelf, bool& selfEnabled,
                                                bool& ignoreOption)
{
    // The three flags are written only as far as the checks get, so the caller must set their
    // defaults first. Here the index is a position in the display list, and one outside it changes
    // nothing.
    const std::vector<DisplayInfo> displays = getDisplayList().displays();
    if (index < 0 || index >= std::int32_t(displays.size())) return;
    if (uiCalibrator()->displayModelPattern(displays[std::size_t(index)].name) != "Eizo *") return;
    isEizoSelf = true;
    selfEnabled = myViewer.config.eizoSelfCalibration.eizoSelfEnabled;
    // Read only while self-calibration is enabled; otherwise the caller's default stands.
    if (selfEnabled) ignoreOption = myViewer.config.eizoSelfCalibration.ignoreSelfCalibrationOption;
}

std::optional<calibrationStatusEntry> CalibrationUI::findCalibrationStatus(std::int32_t index) const
{
    return myStatus.find(index);
}

void CalibrationUI::fillupCalibrationStatus(std::int32_t index)
{
    viewerLog().print("***fillupCalibrationStatus\n");
    // refreshCalibrateStatus maps negative indexes to 0 in the same way, so it finds the entry
    // stored here.
    if (index < 0) index = 0;
    // Works on a copy, so the table's lock is not held during the profile and calibrator calls
    // below. Fields that the chosen branch does not set, such as the white text or date of an
    // unmanaged display, keep their earlier values.
    calibrationStatusEntry e = myStatus.find(index).value_or(calibrationStatusEntry{});
    const ViewerParameters* proof = myViewer.proofParameters();

    e.displayIndex = index;
    const ServerPrefs* prefs = myViewer.getServerPrefs();
    e.intervalDays = prefs ? prefs->calibrationIntervalInDays : 7;
    // Starts from the failing state; a branch has to earn another colour. A missing profile
    // therefore stays red without setting anything but its message.
    e.color = "red";
    e.statusText = "Not Calibrated";
    e.selfCalibrated = false;
    std::string message;

    e.desiredProfilePath = myViewer.desiredProfileForDisplay(index);
    // The shared slots take only indexes 0 to 7; for a higher index the path is kept in the entry
    // alone.
    setDesiredProfilePath(index, e.desiredProfilePath);
    viewerLog().print("path of desired profile is:%s\n", e.desiredProfilePath.c_str());

    const bool native = isNativeDisplayPlugin();
    bool isEizoSelf = false, selfEnabled = false, ignoreOption = true;
    // With these defaults a display that is not self-calibrating, or has the feature disabled,
    // cannot enter the self-calibrated branch below.
    getEizoSelfCalibrationState(index, isEizoSelf, selfEnabled, ignoreOption);

    // The figures a branch below takes, when it takes any.
    struct Figures {
        std::string dateTimeUTC;
        std::int32_t whiteCode = 1;
        double targetLuminance = 0;
        double x = 0, y = 0, Y = 0;
        float averageDeltaE = 0, maximumDeltaE = 0;
        std::string booth;
    };
    // Stays empty for unmanaged and self-calibrated displays and for a missing profile; the block
    // that fills the target, date and white fields is then skipped.
    std::optional<Figures> figures;
    const auto fromCalibrator = [&] {
        Figures f;
        if (const std::optional<CalibratorReportFigures> report = uiCalibrator()->currentReport()) {
            f.dateTimeUTC = report->dateTimeUTC;
            f.targetLuminance = report->targetLuminance;
            f.x = report->whiteX;
            f.y = report->whiteY;
            f.Y = report->whiteLuminance;
        }
        // The proof's illuminant (4 D50, 6 D65) as the record's white code
        // (1 D50), so a Native display's target names the proof's white.
        f.whiteCode = !proof || proof->illuminantCode == 4 ? 1 : 3;
        // These two differences belong to the report page built last, and the report above to the
        // calibrator's current display; neither is looked up by index.
        const ReportFigures last = reportFigures();
        f.averageDeltaE = last.averageDeltaE;
        f.maximumDeltaE = last.maximumDeltaE;
        return f;
    };

    const std::vector<CalibratorDisplay> entries = uiCalibrator()->displayEntries();
    // Entries are matched by position. A display beyond the end of the list, or one without a
    // session, counts as managed and goes on to the other checks.
    const bool unmanaged = index < std::int32_t(entries.size()) && entries[std::size_t(index)].hasSession &&
                           !myViewer.config.isDisplayManaged(entries[std::size_t(index)].sessionName);
    // The order of the branches decides: unmanaged wins over everything, and self-calibrated and
    // Native displays are settled before the profile file is looked for, so they need none.
    if (unmanaged) {
        e.color = "grey";
        e.statusText = "Unmanaged";
    } else if (isEizoSelf && selfEnabled && !ignoreOption) {
        e.selfCalibrated = true;
        e.color = "green";
        e.statusText = "Calibrated";
    } else if (native) {
        e.color = "green";
        e.statusText = "Calibrated (Native)";
        figures = fromCalibrator();
    } else if (!fileExists(e.desiredProfilePath)) {
        // This message brings its own dash because the text so far is "Not Calibrated"; the failed
        // check below puts the dash in the status text instead.
        message = " - Profile for the proof target does not exist";
        logToFile("viewer.log", "------Profile for the proof target does not exist: %s \n", e.desiredProfilePath.c_str());
    } else {
        pQVLTag tag(getDisplayIDFromIndex(index));
        // Without a proof the target is 160, which asks for 128 to 192.
        const LuminanceRange range = luminanceRange(proof ? proof->getLuminanceTarget() : 160);
        std::string checkMessage;
        const bool ok = tag.checkCalibration(proof ? proof->getViewBoothIlluminant() : "dStandard: D50",
                                             float(e.intervalDays), range.minimum, range.maximum, 1.0f, 4.0f,
                                             checkMessage);
        if (ok) {
            e.color = "green";
            e.statusText = "Calibrated";
        } else {
            e.statusText = "Not Calibrated - ";
            // The first text that is not empty wins: the check's own message, then the tag's
            // status text, then a fixed one, so the dash is never left without a reason.
            message = !checkMessage.empty() ? checkMessage : !tag.statusText.empty() ? tag.statusText : "Unknown Error";
        }
        pQVLRecord record{};
        // Done whether or not the check passed, so a red entry still shows what was measured. A
        // tag that did not load or parse falls back to the calibrator's figures.
        if (tag.loaded && tag.parse(record) == 0) {
            Figures f;
            // strnlen stops at the array's size, so a text that fills the whole array without a
            // terminator is not read past its end.
            f.dateTimeUTC = std::string(record.dateTimeUTC, strnlen(record.dateTimeUTC, sizeof record.dateTimeUTC));
            f.whiteCode = record.whiteColTempCode;
            f.targetLuminance = record.whiteTargetY;
            // Turns XYZ into chromaticity. For X 96.4, Y 100 and Z 82.5 the sum is 278.9, giving x
            // 0.3456 and y 0.3586. A record of zeros leaves both at 0 instead of dividing by zero.
            const double sum = double(record.whiteAfterCalibX) + record.whiteAfterCalibY + record.whiteAfterCalibZ;
            if (sum > 0) {
                f.x = record.whiteAfterCalibX / sum;
                f.y = record.whiteAfterCalibY / sum;
            }
            f.Y = record.whiteAfterCalibY;
            f.averageDeltaE = record.averageDeltaE;
            f.maximumDeltaE = record.maximumDeltaE;
            f.booth = std::string(record.whiteTargetBooth, strnlen(record.whiteTargetBooth, sizeof record.whiteTargetBooth));
            figures = f;
        } else {
            figures = fromCalibrator();
        }
    }

    if (figures) {
        const Figures& f = *figures;
        // Back from the record's code to the illuminant numbers: 1 becomes 4, anything else 6. An
        // illuminant that fromCalibrator coded as 3 therefore ends as 6.
        e.whiteKind = f.whiteCode == 1 ? 4 : 6;
        // The fraction is dropped, so 159.9 is kept as 159; a target of -1 stays -1 and selects
        // the maximum luminance below.
        e.luminance = std::int32_t(f.targetLuminance);
        // A temporary set of parameters lets the calibrated target go through the same text
        // function as the proof's target, so the two texts have the same form.
        ViewerParameters calibrated;
        calibrated.viewBooth = f.booth;
        calibrated.illuminantCode = e.whiteKind;
        calibrated.lumValue = e.luminance;
        calibrated.useMaxLum = e.luminance == -1;
        e.calibratedTargetText = targetTextOf(calibrated);
        e.targetText = proof ? targetTextOf(*proof) : std::string();
        e.dateText = f.dateTimeUTC.empty() ? std::string() : friendlyTimeStamp(utcToLocalTimeString(f.dateTimeUTC));
        e.whiteX = float(f.x);
        e.whiteY = float(f.y);
        e.whiteLuminance = float(f.Y);
        e.whiteText = whiteTextOf(e.whiteX, e.whiteY, e.whiteLuminance);
        e.averageDeltaE = f.averageDeltaE;
        e.maximumDeltaE = f.maximumDeltaE;
    }
    e.statusText += message;
    // The copy was taken well before this point, so the hours are read again under the lock; using
    // the older value could undo a write made meanwhile. The rest of the stored entry is replaced
    // whole, so any other field that gets a writer elsewhere must be carried over here too.
    myStatus.update(index, [&e](calibrationStatusEntry& stored) {
        // The hours the light wrote stay the light's.
        e.daysLeft = stored.daysLeft;
        stored = e;
    });
}

void CalibrationUI::refreshCalibrateStatus(std::int32_t index)
{
    // The entry is refreshed even when the dialog is closed; only the steps after the check need
    // the dialog.
    fillupCalibrationStatus(index);
    const std::optional<calibrationStatusEntry> entry = myStatus.find(index < 0 ? 0 : index);
    if (!entry || !myViewer.layout().layerMaster() || !group("calibrateStatus")) return;
    fillCalibrateStatusFields(*entry);
    selectDisplayPluginForDisplay();
}

void CalibrationUI::showCalibrateStatus()
{
    if (!myViewer.layout().layerMaster()) return;
    // Rebuilds the dialog only if it is already there: the old group goes first, then a new one is
    // opened. The desktop buttons are removed in either case.
    if (group("calibrateStatus")) {
        myViewer.removeGroup("calibrateStatus");
        openMonitorStatusDialog();
    }
    myViewer.removeDesktopConfigButtons();
}

void CalibrationUI::removeCalibrateStatusDialog()
{
    viewerLog().print("REMOVE calibrateStatus\n");
    const std::shared_ptr<qvlUIObjectsLayer> layer = myViewer.getUILayer();
    if (!myViewer.layout().layerMaster() || !layer) return;
    if (const std::shared_ptr<qvlUIGroup> status = layer->getGroup("calibrateStatus")) {
        layer->removeGroup(status);
        viewerLog().print("Scheduled REMOVE calibrateStatus\n");
    }
    // Reached even when the dialog was not open, but not without a layer master and a UI layer, as
    // the return above comes first.
    myViewer.config.save(false, false);
}

void CalibrationUI::fillSelfCalibrationLabels()
{
    const std::int32_t index = myViewer.config.lastSelectedDisplayIndex;
    const std::string name = getDisplayNameFromID(getDisplayIDFromIndex(index));
    // The read may set up and take down a temporary displays widget, so the dialog's group is
    // looked up only afterwards. The read takes place even if no dialog is there to show it.
    const SelfCalibrationState state = calibrationUIServices().selfCalibration->read(index, name);
    const std::shared_ptr<qvlUIGroup> status = group("calibrateStatus");
    if (!status || !status->getObject("CalibratelabelsBox")) return;
    // A running calibration outranks the result. An unknown time counts as good: ok false with
    // timeUnknown true still gives green.
    const std::string colour = state.running ? "orange" : (state.ok || state.timeUnknown) ? "green" : "red";
    setField(fieldOf(status, "CalibratelabelsBox", "selfLastCalibrated"), state.lastCalibration, colour);
    setField(fieldOf(status, "CalibratelabelsBox", "selfNextSchedule"), state.nextSchedule, "light grey");
    status->setNeedsDisplay();
}

// ---- what the status dialog shows --------------------------------------------

void CalibrationUI::fillCalibrateStatusFields(const calibrationStatusEntry& entry)
{
    const std::shared_ptr<qvlUIGroup> status = group("calibrateStatus");
    if (!status) return;
    // Only red and green have a colour of their own; others, such as the grey of an unmanaged
    // display, are shown in white.
    const std::string colour = entry.color == "red" ? "rgba(100%,0%,0%,100%)"
                               : entry.color == "green" ? "rgba(0%,100%,0%,100%)"
                                                        : "rgba(100%,100%,100%,100%)";
    setField(fieldOf(status, "CalibratelabelsBox", "status"), entry.statusText, colour);
    setField(fieldOf(status, "CalibratelabelsBox", "whitePoint"), entry.targetText, "");
    setField(fieldOf(status, "CalibratelabelsBox", "date"), entry.dateText, "");
    setField(fieldOf(status, "CalibratelabelsBox", "calibratedWhite"), entry.whiteText, "");
    setField(fieldOf(status, "CalibratelabelsBox", "averageDelta"), floatToString(entry.averageDeltaE, -1), "");
    status->setNeedsDisplay();
}

std::int32_t CalibrationUI::hoursLeftFor(std::int32_t displayIndex, std::int32_t intervalDays) const
{
    pQVLTag tag(getDisplayIDFromIndex(displayIndex));
    std::string stamp;
    // Never validated: already due.
    if (!tag.getText("lastValidationDateTimeUTC", stamp, 12) || stamp.empty()) return -1;
    // With an interval of 7 days and a validation 50 hours ago this is 168 - 50 = 118. An overdue
    // display gives a negative number, for which calibrateLightOf shows no count, just as for the
    // -1 above.
    return intervalDays * 24 - secondsSinceTimeStamp(stamp) / 3600;
}

} // namespace orvane
