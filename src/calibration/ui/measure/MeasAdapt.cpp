/*
 * Searches for the Lab definition that brings a spot channel closest to the target Lab in its
 * name, then stores the result in a text file and sends it to the colour library. updateSpotColor
 * drives the search: each call does one step and queues itself again, so everything between calls
 * lives in theMeasSettings().adaptSearch. A step scores the last trial, picks the next and has it
 * rendered or measured. Phases 0 to 2 sweep L, a and b coarsely, 3 to 5 finely, 6 finishes and 7
 * abandons the search. The upload is a second small state machine with its own flags.
 */
#include "calibration/ui/measure/MeasAdapt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "calibration/ui/measure/MeasBuilder.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "colour/Colorimetry.h"
#include "documents/ColorReadout.h"
#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"
#include "documents/SpotTrial.h"
#include "foundation/ApplicationServices.h"
#include "foundation/ColourLibraries.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/StaticInit.h"
#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "session/WebServiceCall.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/Spectrum.h"
#include "spectral/SpotSynthesis.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"

namespace orvane {

adaptSearchRecord::adaptSearchRecord(bool instrumentMode) : useInstrument(instrumentMode) {}
// Defined here because destroying the record's unique_ptr needs the complete qvlColorReadout type.
adaptSearchRecord::~adaptSearchRecord() = default;

namespace {

const myLogger& adaptLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

std::string tr(const char* text) { return translateString(text); }

// Null when the image has no view; callers have to check the result.
QVLImage* tiledImage(qvlImg& image) { return image.imageView ? image.imageView->getImage() : nullptr; }

// Removes regular files only and ignores an empty path. The error_code overloads keep a failure
// from throwing, so a file that cannot be removed simply stays.
void removeReadableFile(const std::string& path)
{
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
}

// "a/b/c.txt" gives "a/b". A path without a slash comes back unchanged.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

void invalidateProofTiles(qvlViewer& viewer)
{
    if (viewer.currentProofImage) viewer.invalidateRenderedTiles(viewer.currentProofImage->imageLocation);
}

// Gives the user the panel's controls back. Every way a search ends, the refused start included,
// has to come through here.
void restoreControls(qvlViewer& viewer)
{
    if (const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(viewer)) {
        panel->setAdaptControls(true, false);
        panel->setMeasureControls(true, false);
    }
}

std::string decimalText(float value) { return floatToString(value, -1); }
std::string cutText(float value) { return floatToString(value, 2); }

} // namespace

// ---- the expected Lab and the spot selector ------------------------------------------------

bool expectedLabFromName(const std::string& name, LabTriple& lab, std::array<float, 4>& devices)
{
    // Device values the name does not give stay at -1. On failure lab and devices are left as the
    // caller set them.
    float l[3] = {0, 0, 0};
    float d[4] = {-1, -1, -1, -1};
    if (!parseSeparatedValues(name, l, nullptr, d)) return false;
    lab = {l[0], l[1], l[2]};
    devices = {d[0], d[1], d[2], d[3]};
    return true;
}

// Shows one spot alone on the proof, or the whole proof again, and sets the panel's reference Lab
// to match. The choice is remembered even when no image is selected.
void chooseSpot(qvlMeasPanel& panel, const std::string& choice)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (!viewer) return;
    measSettings& settings = theMeasSettings();
    settings.currentSpotName = choice;
    panel.setAdaptControls(true, false);
    viewer->setColorPatch({-1, -1, -1, -1, -1, -1, -1, ""});

    const std::shared_ptr<qvlImg> image = viewer->getSelected();
    QVLImage* tiled = image ? tiledImage(*image) : nullptr;
    if (!tiled) return;
    // Compared with the translated label, so the caller must pass the text as displayed, not the
    // English key.
    if (choice == tr("SHOW PROOF")) {
        showWholeProof(*viewer);
        panel.referenceLab = {100.0f, 0.0f, 0.0f};
        adaptLog().print("measurement panel: the whole proof shown\n");
        return;
    }
    // Tiles already rendered show the earlier selection, so they are invalidated before the solid
    // channel changes.
    invalidateProofTiles(*viewer);
    for (std::size_t i = 0; i < image->channelNames.size(); ++i) {
        const std::string& name = image->channelNames[i];
        if (!isImageSpotChannel(*image, int(i), name) || name != choice) continue;
        settings.selectedSpotIndex = int(i);
        tiled->solidChannel = int(i);
        LabTriple lab{};
        std::array<float, 4> devices{};
        // A matching spot without Lab values in its name is still shown alone, but the panel keeps
        // its earlier reference Lab.
        if (!expectedLabFromName(name, lab, devices)) continue;
        panel.referenceLab = lab;
        showPatchOnProof(panel, lab, devices, name);
        adaptLog().print("measurement panel: spot %s shown alone, expected Lab %.2f %.2f %.2f\n", name.c_str(),
                         double(lab[0]), double(lab[1]), double(lab[2]));
        return;
    }
}

void showWholeProof(qvlViewer& viewer)
{
    // The patch a run ends on (the set's first) or a chosen spot's would
    // otherwise cover the proof in every other panel and the next proof.
    viewer.setColorPatch({-1, -1, -1, -1, -1, -1, -1, ""});
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    QVLImage* tiled = image ? tiledImage(*image) : nullptr;
    if (!tiled) return;
    invalidateProofTiles(viewer);
    // -1 stands for no single spot, both in the settings and in the tiled image.
    theMeasSettings().selectedSpotIndex = -1;
    tiled->solidChannel = -1;
}

// ---- the search ------------------------------------------------------------------------------

void startAdaptSearch(adaptSearchRecord& search, qvlViewer& viewer, int index, qvlImg* image)
{
    // Fills a fresh record for one channel. With no channel or no image it returns at once and the
    // record keeps its initial values.
    if (index == -1 || !image) return;
    search.colourReadout = std::make_unique<qvlColorReadout>();
    // The display index is unsigned here, so a negative selection is raised to 0 first; -1 would
    // otherwise turn into a huge index.
    search.colourReadout->prepareColorReadout(std::uint32_t(std::max(viewer.selectedDisplayIndex, 0)));
    search.imageName = image->sourceProfilePath;
    search.viewValue = image->renderingIntent;
    search.spotIndex = index;
    QVLImage* tiled = tiledImage(*image);
    if (tiled && tiled->provider)
        if (const std::string* path = tiled->provider->getSpotDefinitionsPath()) search.imageProviderPath = *path;
    std::string tag;
    // Two entries of the paper spectrum, copied as raw bits and printed in hex, make the file name
    // depend on the paper. At most 16 digits and the terminator are written, which fits the 24
    // bytes. Without a renderer the tag stays empty.
    if (TileRenderer* renderer = tiled ? tiled->getRenderer() : nullptr) {
        std::uint32_t first = 0, second = 0;
        std::memcpy(&first, &renderer->paperSpectrum[14], sizeof first);
        std::memcpy(&second, &renderer->paperSpectrum[22], sizeof second);
        char text[24];
        std::snprintf(text, sizeof text, "%x%x", first, second);
        tag = text;
    }
    if (std::size_t(index) < image->channelNames.size()) {
        search.channelName = image->channelNames[std::size_t(index)];
        search.spotFileName = spacesToCarets(search.channelName);
        // The channel name comes from the proof: one file-name component,
        // and nothing is removed without the provider's folder.
        if (!search.imageProviderPath.empty()) {
            search.spectralTiffPath = folderOf(search.imageProviderPath) + "/" +
                                      safeFileNameComponent(search.spotFileName) + "_" + tag + "_spectral.tif";
            // A file left under this name by an earlier search must not be there when the first
            // trial is rendered.
            removeReadableFile(search.spectralTiffPath);
        }
    }
    search.stepPending = false;
    search.phase = 0;
    // 100 is a starting value meant to be beaten by the first trial. The -4 is not tried itself:
    // advanceAdaptPhase adds a step before it builds a trial, so the sweep starts at -3.5.
    search.bestDeltaE = 100.0f;
    search.offsetL = -4.0f;
}

// Scores the trial in progress. False means the reading is not there yet and the caller has to ask
// again; true means it was scored or there was nothing to score, as on the first call and after a
// phase closes.
bool evaluateAdaptStep(adaptSearchRecord& search, qvlImg& image, qvlViewer& viewer)
{
    if (search.phase == 7 || !search.stepPending) return true;
    const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(viewer);
    LabTriple measured{0, 0, 0};
    if (search.useInstrument) {
        // The flag was cleared when this trial was sent out, so a set flag means a reading taken
        // since then.
        if (search.waitingForMeasurement) {
            if (!panel || !panel->hasMeasurement) return false;
            search.waitingForMeasurement = false;
        }
        if (panel) measured = panel->measuredLab;
    } else {
        // The frame after the trial reads the rendered channel colours back.
        ChannelColor colours;
        if (!image.readBackChannelColour(search.spotIndex, colours)) return false;
        float rgb[3] = {0, 0, 0};
        const char* keys[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            // Channel values are texts scaled from 0..1 to 0..255, so "0.5" becomes 127.5. A
            // missing channel counts as 0.
            const auto entry = colours.find(keys[c]);
            rgb[c] = 255.0f * float(entry == colours.end() ? 0.0 : std::atof(entry->second.c_str()));
        }
        if (!search.colourReadout) search.colourReadout = std::make_unique<qvlColorReadout>();
        measured = search.colourReadout->displayRGBToLab(rgb[0], rgb[1], rgb[2]);
    }
    if (search.resultCallback) search.resultCallback(measured[0], measured[1], measured[2]);

    const LabTriple& t = search.targetLab;
    float d = 0;
    // The coarse phases judge only the axis they move, since the other two may still be far off.
    // The fine phases use the CIEDE2000 difference over all three.
    switch (search.phase) {
    case 0: d = std::fabs(measured[0] - t[0]); break;
    case 1: d = std::fabs(measured[1] - t[1]); break;
    case 2: d = std::fabs(measured[2] - t[2]); break;
    default: d = deltaE2000(measured[0], measured[1], measured[2], t[0], t[1], t[2]); break;
    }
    // Strictly better only, so of two equal trials the earlier one is kept. The offset goes to the
    // coarse or fine set of the current phase, and later phases build on it.
    if (search.bestDeltaE > d) {
        search.bestDeltaE = d;
        search.bestTrialLab = search.trialLab;
        switch (search.phase) {
        case 0: search.bestCoarseOffsets[0] = search.offsetL; break;
        case 1: search.bestCoarseOffsets[1] = search.offsetA; break;
        case 2: search.bestCoarseOffsets[2] = search.offsetB; break;
        case 3: search.bestFineOffsets[0] = search.offsetL; break;
        case 4: search.bestFineOffsets[1] = search.offsetA; break;
        case 5: search.bestFineOffsets[2] = search.offsetB; break;
        default: break;
        }
    } else if (d > 2 * search.bestDeltaE) {
        // Moving away fast: the coarse sweep ends at its next step.
        if (search.phase == 0) search.offsetL = 4.0f;
        // For example, with a best of 1.5 a reading of 3.2 is more than double, so offsetA becomes
        // 10. The next advance makes it 10.5, which is past the limit, and phase 1 closes. The
        // fine phases have no such shortcut.
        if (search.phase == 1) search.offsetA = 10.0f;
        if (search.phase == 2) search.offsetB = 10.0f;
    }
    search.stepPending = false;
    return true;
}

// Moves the current offset one step and returns either the next trial or a closed phase. Stepping
// comes first and the end is excluded, so phase 0 tries -3.5 to 3.5 (15 trials), phases 1 and 2
// try -4.5 to 9.5 (29 each), and the fine phases try -1.25 to 1.25 (11 each). Steps of 0.5 and
// 0.25 are exact in a float, so the limits are hit without rounding.
adaptPhaseStep advanceAdaptPhase(adaptSearchRecord& s)
{
    const LabTriple& T = s.targetLab;
    const LabTriple& C = s.bestCoarseOffsets;
    const LabTriple& F = s.bestFineOffsets;
    adaptPhaseStep step{0, false, {0, 0, 0}};
    // Ends a phase without giving a trial. The best difference starts over, because the next phase
    // measures another axis or uses another formula and its scores cannot be compared with the old
    // ones.
    const auto close = [&](int next, float* offset, float start) {
        s.stepPending = false;
        s.bestDeltaE = 100.0f;
        s.phase = next;
        if (offset) *offset = start;
        step.closed = true;
    };
    switch (s.phase) {
    case 0:
        // Worked out before the step, from the offset of the previous trial. Each phase has its
        // own share of the bar: up to 25, 50, 75, 80, 90 and 100.
        step.progress = int(double(s.offsetL + 4) * 25 * 0.125 + 1);
        s.offsetL += 0.5f;
        if (s.offsetL >= 4) close(1, &s.offsetA, -5);
        else step.trial = {T[0] + s.offsetL, T[1], T[2]};
        break;
    case 1:
        step.progress = int(double(s.offsetA + 5) * 25 / 15 + 25);
        s.offsetA += 0.5f;
        if (s.offsetA >= 10) close(2, &s.offsetB, -5);
        else step.trial = {T[0] + C[0], T[1] + s.offsetA, T[2]};
        break;
    case 2:
        step.progress = int(double(s.offsetB + 5) * 25 / 15 + 50);
        s.offsetB += 0.5f;
        if (s.offsetB >= 10) close(3, &s.offsetL, -1.5f);
        else step.trial = {T[0] + C[0], T[1] + C[1], T[2] + s.offsetB};
        break;
    case 3:
        step.progress = int(double(s.offsetL + 1.5) * 5 / 3 + 75);
        s.offsetL += 0.25f;
        if (s.offsetL >= 1.5f) close(4, &s.offsetA, -1.5f);
        else step.trial = {T[0] + C[0] + s.offsetL, T[1] + C[1], T[2] + C[2]};
        break;
    case 4:
        step.progress = int(double(s.offsetA + 1.5) * 10 / 3 + 80);
        s.offsetA += 0.25f;
        // The refined L now joins the coarse one. With a target L of 60, a coarse offset of -1.5
        // and a fine one of 0.25, the trials for a hold L at 58.75.
        if (s.offsetA >= 1.5f) close(5, &s.offsetB, -1.5f);
        else step.trial = {T[0] + C[0] + F[0], T[1] + C[1] + s.offsetA, T[2] + C[2]};
        break;
    case 5:
        step.progress = int(double(s.offsetB + 1.5) * 10 / 3 + 90);
        s.offsetB += 0.25f;
        if (s.offsetB >= 1.5f) close(6, nullptr, 0);
        else step.trial = {T[0] + C[0] + F[0], T[1] + C[1] + F[1], T[2] + C[2] + s.offsetB};
        break;
    default: step.closed = true; break;
    }
    return step;
}

// Puts one trial Lab in place and asks for its result, which evaluateAdaptStep picks up on a later
// call. The order matters: the old spectral file goes and the new definition is written before the
// image is told and its tiles are invalidated, so the redraw works from the new values.
void updateColorAndRefresh(adaptSearchRecord& search, const LabTriple& lab, qvlImg& image, qvlViewer& viewer)
{
    if (search.phase == 7) return;
    char note[512];
    std::snprintf(note, sizeof note, "updateColorAndRefresh L=%f,A=%f,B=%f\n", double(lab[0]), double(lab[1]),
                  double(lab[2]));
    debugOutput(note);
    removeReadableFile(search.spectralTiffPath);
    // Remembered so that evaluateAdaptStep can keep this Lab if the trial turns out best.
    search.trialLab = lab;

    if (!search.imageProviderPath.empty() && !search.channelName.empty())
        (void)writeSpotTrialLab(search.imageProviderPath, search.channelName, search.viewValue, lab);
    image.spotDefinitionsChanged(true);

    invalidateProofTiles(viewer);
    search.stepPending = true;
    viewer.requestRedraw();

    if (search.useInstrument) {
        search.waitingForMeasurement = true;
        if (const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(viewer)) {
            // Cleared before the measurement is started; otherwise the previous trial's reading
            // would be scored as this one's.
            panel->hasMeasurement = false;
            if (const auto measure = measPanelSeams().measureColor) measure(*panel, false);
        }
    } else {
        search.waitingForMeasurement = false;
    }
}

// The first call sets the search up, and each later one, queued by its text, takes it one step on.
// showValues is used only by the first call, which moves it into the record; queued calls go on
// with the record's own callback and channel.
void updateSpotColor(qvlViewer& viewer, int index, std::function<void(float, float, float)> showValues)
{
    measSettings& settings = theMeasSettings();
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    const std::string again = "updateSpotColor(" + std::to_string(index) + ")";
    if (!settings.adaptSearch) {
        if (!image) return;
        auto search = std::make_unique<adaptSearchRecord>(settings.measureIntoMeasured);
        search->resultCallback = std::move(showValues);
        startAdaptSearch(*search, viewer, index, image.get());
        LabTriple target{};
        std::array<float, 4> devices{};
        // The record is still local here, so a name without Lab values drops it and no search is
        // left behind in the settings.
        if (!expectedLabFromName(search->spotFileName, target, devices)) {
            tellMeasUser(&viewer, "Invalid Target", "Select a channel that contains the expected LAB values in its name");
            restoreControls(viewer);
            return;
        }
        search->targetLab = target;
        settings.adaptSearch = std::move(search);
        image->showProgress();
        image->setProgressValue(0, true, true);
        if (viewer.layerMaster)
            viewer.layerMaster->addDelayedAction(again);
        else
            viewer.addDelayedAction(again);
        return;
    }

    adaptSearchRecord& search = *settings.adaptSearch;
    // No reading yet: queue the same action and leave the phase untouched.
    if (image && !evaluateAdaptStep(search, *image, viewer)) {
        if (search.phase != 7) viewer.addDelayedAction(again);
        return;
    }
    // Abandoned, or the image is gone: the search ends and nothing is stored or uploaded.
    if (search.phase == 7 || !image) {
        settings.adaptSearch.reset();
        if (image) image->hideProgress();
        restoreControls(viewer);
        return;
    }
    // All sweeps are done. The target plus both sets of offsets is put in place as the final
    // colour, without a further evaluation.
    if (search.phase == 6) {
        image->setProgressValue(100, true, true);
        const LabTriple& T = search.targetLab;
        const LabTriple& C = search.bestCoarseOffsets;
        const LabTriple& F = search.bestFineOffsets;
        const LabTriple best{T[0] + C[0] + F[0], T[1] + C[1] + F[1], T[2] + C[2] + F[2]};
        if (search.applyTrial)
            search.applyTrial(best);
        else
            updateColorAndRefresh(search, best, *image, viewer);
        image->hideProgress();
        // Copies, because the reset below destroys the record that search refers to. The kept Lab
        // is the trial with the lowest difference in the last sweep.
        const LabTriple kept = search.bestTrialLab;
        if (search.resultCallback) search.resultCallback(kept[0], kept[1], kept[2]);
        const std::string spot = search.spotFileName;
        settings.adaptSearch.reset();
        storeAdaptedLab(viewer, spot, kept, image->sourceProfileURL);
        restoreControls(viewer);
        return;
    }
    const adaptPhaseStep step = advanceAdaptPhase(search);
    image->setProgressValue(step.progress, true, true);
    // A closed step carries no trial, so it only queues the next call, which starts the following
    // phase.
    if (!step.closed) {
        if (search.applyTrial)
            search.applyTrial(step.trial);
        else
            updateColorAndRefresh(search, step.trial, *image, viewer);
    }
    viewer.addDelayedAction(again);
}

// ---- the adapted-Lab file ------------------------------------------------------------------

std::string adaptedLabLine(const std::string& spotName, const LabTriple& lab, const std::string& stamp)
{
    // The text before the first '#' is the key by which replaceAdaptedLabLine finds the spot
    // again.
    return spotName + "#" + cutText(lab[0]) + "," + cutText(lab[1]) + "," + cutText(lab[2]) + "#" + stamp;
}

// Replaces the first line of this spot in place, or appends the new one if there is none. The rest
// keep their order, except that lines shorter than 10 characters are dropped.
std::vector<std::string> replaceAdaptedLabLine(const std::vector<std::string>& lines, const std::string& spotName,
                                               const std::string& line)
{
    std::vector<std::string> out;
    bool replaced = false;
    for (const std::string& existing : lines) {
        if (existing.size() < 10) continue;
        const std::size_t hash = existing.find('#');
        // The whole text before the '#' has to match, so a line for "Red2" is not taken for "Red".
        if (!replaced && hash != std::string::npos && existing.compare(0, hash, spotName) == 0 &&
            hash == spotName.size()) {
            out.push_back(line);
            replaced = true;
            continue;
        }
        out.push_back(existing);
    }
    if (!replaced) out.push_back(line);
    return out;
}

// Gives one file per server: "server/jobs/a" leads to "OV Lab/AdaptedLABs.server_(adapted).txt". A
// reference with no slash after the scheme is removed gives an empty path.
std::string adaptedLabFilePath(const std::string& given)
{
    std::string reference = given;
    if (reference.rfind("http://", 0) == 0)
        reference.erase(0, 7);
    else if (reference.rfind("https://", 0) == 0)
        reference.erase(0, 8);
    const std::size_t slash = reference.find('/');
    if (reference.empty() || slash == std::string::npos) return {};
    // The server part names the file: one component, whatever it holds.
    const std::string server = safeFileNameComponent(reference.substr(0, slash));
    return getProgramDataPath("OV Lab/AdaptedLABs." + server + "_(adapted).txt", true);
}

void storeAdaptedLab(qvlViewer& viewer, const std::string& spotName, const LabTriple& lab, const std::string& reference)
{
    // Without a path nothing is stored, and the upload is skipped too.
    const std::string path = adaptedLabFilePath(reference);
    if (path.empty()) return;
    std::vector<std::string> lines;
    (void)readLines(path, lines);
    const std::string line = adaptedLabLine(spotName, lab, utcTimeStamp());
    // The file is rewritten whole. A failure is only logged, and the upload still goes ahead.
    if (!writeLines(path, replaceAdaptedLabLine(lines, spotName, line)))
        adaptLog().print("adapted Lab not stored: %s\n", path.c_str());
    adaptLog().print("adapted Lab: %s\n", line.c_str());

    adaptedColorUploadState& upload = theMeasSettings().adaptedColorUpload;
    const std::size_t cut = spotName.find(kSpotSeparator);
    // Only the part before the separator is the colour's name; a name without one is taken whole.
    upload.colorName = cut == std::string::npos ? spotName : spotName.substr(0, cut);
    upload.nameSuffix = "(adapted)";
    const ViewerParameters* proof = viewer.proofParameters();
    upload.libraryFolder = proof ? proof->companyId : std::string();
    upload.adaptedLab = lab;
    // A new upload starts from its first step, whatever a failed one left.
    upload.createPending = false;
    upload.applyPending = false;
    upload.addColorPending = true;
    addAdaptedColorToLibrary(viewer);
}

// ---- the colour library --------------------------------------------------------------------

void addAdaptedColorToLibrary(qvlViewer& viewer)
{
    // Does one step per call: add the colour, create the library, then apply the name and colour
    // to the channel. Each step clears its own flag and sets the next one before its request goes
    // out, so an answer that leads back here finds the following step ready.
    adaptedColorUploadState& upload = theMeasSettings().adaptedColorUpload;
    const std::string library = upload.libraryFolder + "/ADAPTED__colorLib";
    if (upload.addColorPending) {
        upload.addColorPending = false;
        upload.createPending = true;
        upload.fullName = upload.colorName + std::string(kSpotSeparator) + upload.nameSuffix;
        const LabTriple& lab = upload.adaptedLab;
        // The definition has the form name[L,a,b], with the name already carrying the separator
        // and suffix.
        const std::string definition = upload.fullName + "[" + decimalText(lab[0]) + "," + decimalText(lab[1]) + "," +
                                       decimalText(lab[2]) + "]";
        webServiceCall call(currentViewerInstance(), "S_APIAddLabColorToLibrary", "window.viewer_colorLibUpdatedReturn()",
                            "alert('S_APIAddLabColorToLibrary has failed')", true);
        call.addParam("libraryPath", library, true);
        call.addParam("colorDef", definition, true);
        call.addTicketParam("securityTicket");
        call.execute();
        return;
    }
    if (upload.createPending) {
        upload.createPending = false;
        upload.applyPending = true;
        webServiceCall call(currentViewerInstance(), "S_CreateColorLibrary", "window.viewer_colorLibUpdatedReturn()",
                            "alert('S_CreateColorLibrary has failed')", true);
        call.addParam("libraryName", library, true);
        call.addBoolParam("isPaper", false);
        call.addTicketParam("securityTicket");
        call.execute();
        return;
    }
    if (!upload.applyPending) return;
    upload.applyPending = false;
    // Applying to the proof is a separate wish; without it the sequence ends here and the channel
    // keeps its name.
    if (!upload.applyWanted) return;
    float r = 0, g = 0, b = 0;
    const LabTriple& lab = upload.adaptedLab;
    (void)computeDisplayColor(lab[0], lab[1], lab[2], r, g, b);
    const int index = theMeasSettings().selectedSpotIndex;
    if (const std::shared_ptr<qvlImg> image = viewer.getSelected()) {
        const std::string name = caretsToSpaces(upload.fullName);
        // This function expects 0..255 and divides by 255 again, while the port below takes the
        // unscaled values: 0.5 goes in here as 127.5 and reaches the image as 0.5.
        updateChannelNameAndColor(*image, index, name, {r * 255, g * 255, b * 255});
        viewer.featuresPort->updateChannelNameAndColor(index, name, r, g, b);
    }
    viewer.addDelayedAction("applyChannelNameChanges()");
}

void updateChannelNameAndColor(qvlImg& image, int index, const std::string& name, const LabTriple& rgb)
{
    image.renameChannel(index, name, double(rgb[0]) / 255.0, double(rgb[1]) / 255.0, double(rgb[2]) / 255.0);
}

void applyChannelNameChanges(qvlViewer& viewer)
{
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    if (!image) return;
    // The renderer keeps the names it found the spots under.
    image->channelColoursChanged(true);
    viewer.refreshChannelsPanel();
    viewer.requestRedraw();
}

void installAdaptParts()
{
    // Starts from the seams already installed and replaces just two, so those set by other parts
    // survive.
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.chooseSpot = chooseSpot;
    // The seam also passes the panel, which is not needed because the search looks it up through
    // the viewer at each step.
    seams.updateSpotColor = [](qvlViewer& viewer, int index, std::function<void(float, float, float)> show,
                               qvlMeasPanel&) { updateSpotColor(viewer, index, std::move(show)); };
    setMeasPanelSeams(std::move(seams));
}

} // namespace orvane
