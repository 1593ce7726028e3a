/*
 * Builds the "meas" panel and its header for a viewer, and answers the actions their controls
 * send. Actions arrive by name through MeasPanelPart, go to measPanelOnAction, and are looked up
 * in a table whose handlers work on the panel found under "meas" and often call out through the
 * seams. What has to outlive a rebuild sits in the shared session and settings objects, so
 * buildMeasPanel can remove the group, create it again and restore the sensor, spot and mode from
 * there. The header is created after the panel because it is linked to it. The feature part holds
 * its viewer weakly, and its viewer operations do nothing once the viewer is gone.
 */
#include "calibration/ui/measure/MeasBuilder.h"

#include <filesystem>

#include "calibration/ui/measure/MeasAdapt.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {

namespace {

using Args = std::vector<std::string>;

std::string tr(const char* key) { return translateString(key); }

// Exact match only: "True", "1" and an empty text all count as false.
bool isTrue(const std::string& text) { return text == "true"; }

// Gives null for a missing master, a master without a viewer, or a viewer of another type, so
// callers need just one test.
std::shared_ptr<qvlViewer> viewerBehind(const std::shared_ptr<qvlLayerMaster>& master)
{
    return master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
}

// A path the opener takes as one word.
void openInDesktop(const std::string& path)
{
    // The path goes between double quotes in the command, so a quote inside it would end the
    // argument early. Such a path is dropped silently, like an empty one.
    if (path.empty() || path.find('"') != std::string::npos) return;
    (void)measPanelSeams().shellCommand("dos openurl \"" + path + "\"");
}

} // namespace

// ---- factories and look-up ---------------------------------------------------------

std::shared_ptr<qvlUIGroup> makeMeasPanelGroup(const std::shared_ptr<qvlLayerMaster>& master)
{
    if (!viewerBehind(master)) return nullptr;
    return std::make_shared<qvlMeasPanel>(master);
}

std::shared_ptr<qvlUIGroup> makeMeasHeaderGroup(const std::shared_ptr<qvlLayerMaster>& master)
{
    const std::shared_ptr<qvlViewer> viewer = viewerBehind(master);
    if (!viewer) return nullptr;
    auto header = std::make_shared<qvlMeasHeader>(master);
    // Links the header to the panel if one is already registered. buildMeasPanel sets the link
    // again with the panel it has just made.
    header->panel = findMeasPanel(*viewer);
    return header;
}

std::shared_ptr<qvlMeasPanel> findMeasPanel(qvlViewer& viewer)
{
    // The layer is tested before the group look-up; a viewer without a UI layer has no panel to
    // find.
    if (!viewer.getUILayer()) return nullptr;
    return std::dynamic_pointer_cast<qvlMeasPanel>(viewer.findUIGroup("meas"));
}

void releaseMeasPanelSensor(qvlViewer& viewer)
{
    // Choosing the "None" entry is how the instrument is let go. Without a panel there is nothing
    // to do.
    if (const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(viewer)) panel->chooseSensor(tr("None"), false);
}

// ---- the builder -------------------------------------------------------------------------

void buildMeasPanel(qvlViewer& viewer)
{
    // Leaves before anything is removed, so a panel already on screen stays when there is no
    // current proof.
    if (!viewer.currentProofImage) return;
    measSession& session = theMeasSession();
    measSettings& settings = theMeasSettings();
    const ProofImage& proof = *viewer.currentProofImage;
    if (const ProofProfile* profile = findProfile(viewer.proofParameters(), proof.srcProfID))
        session.sourceProfileName = profile->Name;
    // One factor is applied to X, Y and Z alike: 1.02 gives {1.02, 1.02, 1.02}.
    const float factor = viewer.config.lastCorrelationFactor;
    settings.xyzCorrection = {factor, factor, factor};

    // The old group must go first, since the new one is looked up under the same name, "meas".
    viewer.removeGroup("meas");
    const std::shared_ptr<qvlUIObjectsLayer> layer = viewer.getUILayer();
    if (!layer) return;
    // Both types are registered before any markup is turned into groups, so that their factories
    // are known by then.
    layer->registerGroupType("measHeader", makeMeasHeaderGroup);
    layer->registerGroupType("measPanel", makeMeasPanelGroup);

    session.stripX = "20";
    session.stripY = "385";
    session.stripWidth = 410;
    session.stripHeight = 205;

    measPanelPieces pieces;
    pieces.certificationMode = settings.certificationMode;
    pieces.backgroundColor = getThemeColor(1);
    pieces.sensor = buildSensorSection("20", "165", "meas");
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    // Without a selected image the spot section is still built, with no entries.
    pieces.spot = buildSpotSection("100%-220", "165", image ? imageSpotEntries(*image) : std::vector<measSpotEntry>{},
                                   "meas");
    pieces.certify = buildCertifySection("20", "325", "meas");
    const auto panel = std::dynamic_pointer_cast<qvlMeasPanel>(viewer.createGroupFromMarkup(measPanelDocument(pieces), true));
    // The newest panel replaces the one kept before (its destructor runs now).
    session.panelGroup = panel;
    // At this point the session holds null too, because the assignment above also runs when the
    // creation or the cast fails.
    if (!panel) return;

    const std::string headerMarkup =
        "<root>" + viewer.buildPanelHeader("measHeader", 450, 78, proof.name, "meas") + "</root>";
    const std::shared_ptr<qvlUIGroup> header = viewer.createGroupFromMarkup(headerMarkup, true);
    panel->header = header;
    // The links run both ways, panel to header and header to panel. The header may be null or of
    // another type, so the cast is tested.
    if (const auto measHeader = std::dynamic_pointer_cast<qvlMeasHeader>(header)) measHeader->panel = panel;
    if (header) header->mAllowMouseEventsOutsideContainer = true;
    viewer.clearFilterDropdown(header);
    panel->requestLayout();

    const bool locked = viewer.config.panelLocked;
    // A locked panel does not fade and starts at opacity 255; an unlocked one fades and starts at
    // 0. The header's lock button is set from the same flag, so the three must change together.
    viewer.setGroupAttribute("meas", "fadeEffect", locked ? "false" : "true");
    viewer.setGroupAttribute("meas", "opacity", locked ? "255" : "0");
    panel->setAlpha(255);
    if (header) header->setObjectProperty("panelsLockButton", "selected", locked ? "true" : "false");
    panel->createBackground();

    // A copy of the seams. Each function in it may be empty, so it is tested before it is called.
    const MeasPanelSeams seams = measPanelSeams();
    if (panel->getObject("mediaSetsCombo") && seams.fillMediaSetsList) seams.fillMediaSetsList(*panel, "", true);
    const std::string none = tr("None");
    panel->setEmptyChoicePrompt("mediaSetsCombo", none, tr("Select Certification Set..."));
    panel->setEmptyChoicePrompt("spotColorsCombo", none, tr("Select Spot To Adjust..."));
    panel->setEmptyChoicePrompt("sensorsCombo", none, tr("Select Instrument..."));

    viewer.layoutPanels();

    // Restoring starts here, after the layout and once the controls exist. The stored sensor,
    // media set and spot are chosen through the same calls the user's actions use, but with true
    // as the sensor's second argument where those pass false.
    panel->chooseSensor(settings.currentSensorName, true);
    if (settings.certificationMode && seams.chooseMediaSet) seams.chooseMediaSet(*panel, session.mediaSetPath);
    if (seams.chooseSpot) seams.chooseSpot(*panel, settings.currentSpotName);
    panel->setPointerCallback(true);
    panel->setCertificationMode(settings.certificationMode);
    // settings is a reference, so these two lines read the names as the calls above left them. An
    // empty name selects nothing in its combo.
    if (!settings.currentSensorName.empty()) panel->selectComboText("sensorsCombo", settings.currentSensorName);
    if (!settings.currentSpotName.empty()) panel->selectComboText("spotColorsCombo", settings.currentSpotName);
}

// ---- actions -------------------------------------------------------------------------------

namespace {

// Ends a search by marking its shared record; the record itself is kept. Nothing happens if the
// panel has lost its viewer or no search was ever made.
void stopSearch(qvlMeasPanel& panel)
{
    measSettings& settings = theMeasSettings();
    if (!panel.viewer() || !settings.adaptSearch) return;
    settings.adaptSearch->stepPending = false;
    settings.adaptSearch->phase = 7;
    settings.adaptSearch->bestDeltaE = 100.0f;
}

// Starts the search for the selected spot, used by both the adapt and the measure action. What
// differs between them is set in the settings beforehand, so the flags must be written before this
// call.
void startAdaptation(qvlMeasPanel& panel)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    const MeasPanelSeams seams = measPanelSeams();
    if (!viewer || !seams.updateSpotColor) return;
    // The callback can outlive the panel, for example after a rebuild. The weak pointer keeps it
    // from holding the panel alive, and values that arrive too late are dropped.
    std::weak_ptr<qvlUIGroup> weak = panel.weak_from_this();
    seams.updateSpotColor(*viewer, theMeasSettings().selectedSpotIndex,
                          [weak](float L, float a, float b) {
                              if (const auto p = std::dynamic_pointer_cast<qvlMeasPanel>(weak.lock()))
                                  p->showValues(L, a, b);
                          },
                          panel);
}

// One row of the action table. needsArgument promises the handler a[0] and no more; a handler that
// reads further arguments must check the size itself.
struct Action {
    const char* name;
    bool needsArgument;
    void (*run)(qvlViewer& viewer, qvlMeasPanel& panel, const Args& args);
};

// Searched from the top by exact name, and the first match ends the search. The lambdas capture
// nothing, which lets them convert to the plain function pointer in Action.
const Action kActions[] = {
    {"measTypeOption", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) { p.setCertificationMode(a[0] == tr("Certification")); }},
    {"labColorsCombo.changedTo", true,
     [](qvlViewer& v, qvlMeasPanel&, const Args& a) {
         // The patch starts with -1 in its numbers and is sent like that for "SHOW PROOF" or for
         // fewer than three values. Arguments "50", "10", "-20" set L 50, a 10, b -20 and leave
         // the other fields at -1.
         qvlImagesLayout::ColorPatch patch{-1, -1, -1, -1, -1, -1, -1, ""};
         if (a[0] != tr("SHOW PROOF") && a.size() >= 3) {
             patch.L = toFloat(a[0]);
             patch.a = toFloat(a[1]);
             patch.b = toFloat(a[2]);
         }
         v.setColorPatch(patch);
     }},
    {"mediaSetCombo.changedTo", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         const MeasPanelSeams seams = measPanelSeams();
         // Outside certification mode a change of media set is ignored here.
         if (theMeasSettings().certificationMode && seams.chooseMediaSet) seams.chooseMediaSet(p, a[0]);
     }},
    {"mediaSetToleranceCombo.changedTo", true,
     [](qvlViewer&, qvlMeasPanel&, const Args& a) { theMeasSession().tolerance = toFloat(a[0]); }},
    {"spotColorsCombo.changedTo", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         if (const auto choose = measPanelSeams().chooseSpot) choose(p, a[0]);
     }},
    {"sensorsCombo.changedTo", true, [](qvlViewer&, qvlMeasPanel& p, const Args& a) { p.chooseSensor(a[0], false); }},
    {"adaptColorMeasPanel", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         // The argument decides whether the adapted colour is also to be applied.
         // measureIntoMeasured is cleared because the measuring action below runs the same search
         // with it set.
         theMeasSettings().adaptedColorUpload.applyWanted = isTrue(a[0]);
         if (!p.viewer()) return;
         theMeasSettings().measureIntoMeasured = false;
         p.setAdaptControls(false, true);
         startAdaptation(p);
     }},
    {"cancelAdaptColorMeasPanel", false,
     [](qvlViewer&, qvlMeasPanel& p, const Args&) {
         p.setAdaptControls(true, false);
         theMeasSettings().adaptedColorUpload.applyWanted = false;
         stopSearch(p);
     }},
    {"measureAdaptColorMeasPanel", false,
     [](qvlViewer&, qvlMeasPanel& p, const Args&) {
         // Same search as the adaptation with the flags turned round: nothing is to be applied,
         // and the measure controls switch instead of the adapt controls.
         theMeasSettings().adaptedColorUpload.applyWanted = false;
         if (!p.viewer()) return;
         theMeasSettings().measureIntoMeasured = true;
         p.setMeasureControls(false, true);
         startAdaptation(p);
     }},
    {"measureColorMeasPanel", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         if (const auto measure = measPanelSeams().measureColor) measure(p, isTrue(a[0]));
     }},
    {"cancelMeasureColorMeasPanel", false,
     [](qvlViewer&, qvlMeasPanel& p, const Args&) {
         p.setMeasureControls(true, false);
         stopSearch(p);
     }},
    {"certifyMeasPanel", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         // Every sender passes all three.
         const auto step = measPanelSeams().certifyStep;
         // With fewer than three flags the step is not run at all, so no flag is ever assumed.
         if (step && a.size() >= 3) step(p, isTrue(a[0]), isTrue(a[1]), isTrue(a[2]));
     }},
    {"correlateMeasPanel", true,
     [](qvlViewer&, qvlMeasPanel& p, const Args& a) {
         const auto step = measPanelSeams().correlateStep;
         if (step && a.size() >= 2) step(p, isTrue(a[0]), isTrue(a[1]));
     }},
    {"cancelCertifyMeasPanel", false,
     [](qvlViewer&, qvlMeasPanel& p, const Args&) {
         p.endCertificationRun();
         theMeasSession().markEnded();
     }},
};

} // namespace

// Returns whether the name is finished with here, not whether something ran: a table action that
// ran still gives false.
bool measPanelOnAction(qvlViewer& viewer, const std::string& name, const Args& args)
{
    // Handled ahead of the table because it needs just the report path, not a panel. It returns
    // true even when there is no report to open.
    if (name == "showCertificationDetails") {
        const std::string report = theMeasSession().reportPath;
        if (!report.empty()) {
            // The folder is opened first, then the report: for "/a/b/r.pdf" that is "/a/b", then
            // the file.
            openInDesktop(std::filesystem::path(report).parent_path().string());
            openInDesktop(report);
        }
        return true;
    }
    for (const Action& action : kActions) {
        if (name != action.name) continue;
        // Checked before the handler runs, since the handlers marked true read a[0] without a test
        // of their own.
        if (action.needsArgument && args.empty()) {
            qvlViewer::reportMissingArguments();
            return false;
        }
        // The actions come from the panel's own controls and its runs.
        const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(viewer);
        // An action that arrives when no panel exists is dropped quietly.
        if (panel) action.run(viewer, *panel, args);
        return false;
    }
    return false;
}

void openVerificationFolder()
{
    const std::string folder = getProgramDataPath("OV/Verification", false);
    // Creates the folder before opening it, so the file manager is not sent to one that was never
    // made.
    createFolderTree(folder.c_str(), false);
    openInDesktop(folder);
}

// ---- the viewer's part ---------------------------------------------------------------------

namespace {

// Implements both viewer ports in one object. Each operation locks the weak pointer first and
// keeps the viewer alive for the length of the call.
class MeasPanelPart : public ViewerFeaturesPort, public ViewerPanelsPort {
public:
    explicit MeasPanelPart(qvlViewer& viewer) : myViewer(viewer.weakViewer()) {}

    bool measPanelAction(const std::string& name, const Args& args) override
    {
        const std::shared_ptr<qvlViewer> viewer = myViewer.lock();
        return viewer && measPanelOnAction(*viewer, name, args);
    }
    void buildPanel(const std::string& name) override
    {
        if (name != "meas") return;
        if (const std::shared_ptr<qvlViewer> viewer = myViewer.lock()) buildMeasPanel(*viewer);
    }
    bool buildsPanel(const std::string& name) override { return name == "meas"; }
    void perform(const std::string& operation, const std::vector<std::string>&) override
    {
        const std::shared_ptr<qvlViewer> viewer = myViewer.lock();
        if (!viewer) return;
        // Operations with any other name are ignored.
        if (operation == "releaseMeasurementSensor") releaseMeasPanelSensor(*viewer);
        if (operation == "addAdaptedColorToLibrary") addAdaptedColorToLibrary(*viewer);
    }
    void resetMeasurementDisplay() override
    {
        if (const std::shared_ptr<qvlViewer> viewer = myViewer.lock()) showWholeProof(*viewer);
    }
    // The channels panel's rows the adaptation posts, until that panel answers them.
    bool channelsPanelAction(const std::string& name, const Args& args) override
    {
        const std::shared_ptr<qvlViewer> viewer = myViewer.lock();
        if (!viewer) return false;
        // The first argument is the channel index as text, "3" for channel 3. Without one the
        // action counts as not handled and false is returned.
        if (name == "updateSpotColor" && !args.empty()) {
            updateSpotColor(*viewer, toInt(args[0]), nullptr);
            return true;
        }
        if (name == "applyChannelNameChanges") {
            applyChannelNameChanges(*viewer);
            return true;
        }
        return false;
    }
    void releasePanels() override { releasePanelOf(myViewer.lock()); }

    static void releasePanelOf(const std::shared_ptr<qvlViewer>& viewer)
    {
        // The kept panel goes with the viewer's UI, not in the program's exit.
        measSession& session = theMeasSession();
        if (!session.panelGroup) return;
        const std::shared_ptr<qvlViewer> owner = session.panelGroup->viewer();
        // The session is shared between viewers, so the panel is dropped only if it belongs to
        // this viewer or its own viewer is already gone. Another viewer's panel stays.
        if (!owner || owner == viewer) session.panelGroup.reset();
    }

private:
    // Weak, so that the part does not keep its own viewer alive.
    std::weak_ptr<qvlViewer> myViewer;
};

} // namespace

ViewerFeaturePart makeMeasPanelPart(qvlViewer& viewer)
{
    auto part = std::make_shared<MeasPanelPart>(viewer);
    // The same object fills both slots, one for each port, and the two pointers share its
    // ownership.
    return ViewerFeaturePart{part, part};
}

void installMeasurementPanel()
{
    registerViewerFeature("measurementPanel", [](qvlViewer& viewer) { return makeMeasPanelPart(viewer); });
}

} // namespace orvane
