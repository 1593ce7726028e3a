/*
 * Lists the media sets of two folders, loads the chosen one into the shared session and shows its
 * patches as a strip and on the proof. A choice enters through chooseMediaSet, which first handles
 * the command rows and otherwise reads the file, adds the image's spots, converts the colours,
 * rebuilds the strip and refills the list. During a run, markStripPatch moves the strip's cursor
 * and showCurrentPatch draws the patch at the session's step. The session's patch lists run in
 * parallel, so an index means the same patch in each, and in the strip as well.
 */
#include "calibration/ui/measure/MeasMediaSets.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "calibration/ui/measure/MeasMarkup.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "ui/layers/LayerMaster.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "devices/drivers/Instrument.h"
#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"
#include "foundation/ApplicationServices.h"
#include "foundation/FolderListing.h"
#include "foundation/Folders.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "platform/NativeWindow.h"
#include "spectral/CIEFile.h"
#include "ui/lists/ColorPickers.h"
#include "ui/renders/BoxRenders.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

std::string tr(const char* key) { return translateString(key); }

const myLogger& setsLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

// Only the last extension goes: "sets/a.b.cie" becomes "a.b".
std::string stem(const std::string& path) { return fs::path(path).stem().string(); }

// The set files of one folder in the listing's order; none for a folder
// that cannot be listed.
std::vector<std::string> setFiles(const std::string& folder)
{
    std::vector<std::string> paths;
    const std::vector<std::string> extensions{"cie", "CIE"};
    for (const FolderEntry& entry : listFolder(folder, &extensions, false)) {
        const auto name = entry.find("filename");
        if (name == entry.end()) continue;
        const std::string extension = fs::path(name->second).extension().string();
        // Just these two spellings count, so a file ending in ".Cie" is left out.
        if (extension != ".cie" && extension != ".CIE") continue;
        paths.push_back((fs::path(folder) / name->second).string());
    }
    return paths;
}

std::shared_ptr<qvlUIObjectColorStrip> stripOf(const qvlMeasPanel& panel)
{
    // Null both when the panel has no strip and when the object of that id is of another kind.
    return std::dynamic_pointer_cast<qvlUIObjectColorStrip>(panel.getObject("mediaSetStrip"));
}

void selectCurrentSet(qvlMeasPanel& panel, bool notify)
{
    // Rows are found by their value, which for a set is its full path, so the session's path must
    // be spelled as the listing spells it.
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel.getObject("mediaSetsCombo")))
        combo->selectItemById(theMeasSession().mediaSetPath, notify);
}

bool loadSetPatches(const std::string& path)
{
    CIEData table;
    // A file without patches is no set either.
    if (CollectTheData(path, table) != 0 || table.patchCount <= 0 || !table.patches) return false;
    measSession& session = theMeasSession();
    const std::size_t count = std::size_t(std::max(table.patchCount, 0));
    session.targetLab.clear();
    session.deviceValues.clear();
    session.displayRGB.clear();
    session.patchNames.clear();
    session.targetLab.reserve(count + 1);
    session.deviceValues.reserve(count + 1);
    session.displayRGB.reserve(count + 1);
    session.patchNames.reserve(count + 1);
    session.measuredXYZList.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const CIEPatch& patch = table.patches[i];
        session.deviceValues.push_back({patch.device[0], patch.device[1], patch.device[2], patch.device[3]});
        // Black is a placeholder until chooseMediaSet converts the device values. The four lists
        // get one entry per patch, which keeps their indices equal.
        session.displayRGB.push_back({0, 0, 0});
        session.targetLab.push_back({patch.Lab[0], patch.Lab[1], patch.Lab[2]});
        session.patchNames.emplace_back();
    }
    return true;
}

void setCertifyEnabled(qvlMeasPanel& panel, bool loaded)
{
    const auto certify = panel.findButtonById("certifyButton");
    if (!certify) return;
    const measSettings& settings = theMeasSettings();
    // The order of the tests matters: connect() is reached only when a set, a sensor name and an
    // instrument are present, so switching the button off with loaded false never contacts the
    // device.
    const bool ready = loaded && !theMeasSession().deviceValues.empty() && !settings.currentSensorName.empty() &&
                       settings.currentInstrument && settings.currentInstrument->connect() &&
                       !sensorNeedsCalibration();
    certify->setEnabled(ready);
}

} // namespace

std::string shippedMediaSetsFolder() { return viewerResourcesFolder() + "/Verification/"; }

std::string userMediaSetsFolder() { return getProgramDataPath("OV/Verification", false); }

std::vector<mediaSetEntry> mediaSetEntries(const std::string& shippedFolder, const std::string& userFolder,
                                           const std::string& selectedName)
{
    std::vector<mediaSetEntry> entries;
    // For the command rows and "None", the value is the translated label itself. chooseMediaSet
    // recognises them by translating the same key, so a key changed here must be changed there
    // too.
    entries.push_back({tr("None"), tr("None"), ""});
    for (const std::string& path : setFiles(shippedFolder)) entries.push_back({stem(path), path, ""});
    bool userSet = false;
    for (const std::string& path : setFiles(userFolder)) {
        entries.push_back({stem(path), path, ""});
        // Compares names without folder or extension. A shipped set with the same name as a user's
        // set therefore also brings up the remove row; chooseMediaSet checks the real path before
        // deleting.
        userSet = userSet || stem(path) == selectedName;
    }
    entries.push_back({tr(""), "", "listItemSeparation"});
    entries.push_back({tr("Add Set..."), tr("Add Set..."), ""});
    // A set with more patches than a correlation takes offers one.
    if (theMeasSession().correlationCount > 0)
        entries.push_back({tr("Correlate Instrument..."), tr("Correlate Instrument..."), ""});
    if (userSet) entries.push_back({tr("Remove Set..."), tr("Remove Set..."), ""});
    return entries;
}

void fillMediaSetsList(qvlMeasPanel& panel, const std::string& selectedName, bool notify)
{
    // The name given here decides only whether the remove row appears. Which row is selected comes
    // from the session's path, set at the end.
    const std::vector<mediaSetEntry> entries =
        mediaSetEntries(shippedMediaSetsFolder(), userMediaSetsFolder(), selectedName);
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel.getObject("mediaSetsCombo"));
    // The panel may not have its selector yet; then there is nothing to fill.
    if (!combo) return;
    std::vector<std::string> labels, values, styles;
    for (const mediaSetEntry& entry : entries) {
        labels.push_back(entry.label);
        values.push_back(entry.value);
        styles.push_back(entry.style);
    }
    uiBuilder builder;
    // The rows' text at the selectors' size 12 (a size 0 writes nothing).
    combo->setText(builder.listItemCollection(labels, values, styles, "100%", 20, "rgb(35%,35%,35%)",
                                              "rgb(25%,25%,25%)", "white", 12));
    combo->selectItemById(theMeasSession().mediaSetPath, notify);
}

bool isFileDirectlyInside(const std::string& path, const std::string& folder)
{
    std::error_code failed;
    // The status is taken without following links, so a link is refused even when it points to a
    // regular file. An empty or missing path is refused as well.
    if (path.empty() || folder.empty() || !fs::is_regular_file(fs::symlink_status(path, failed))) return false;
    // Both paths are resolved before they are compared, so ".." and linked folders do not mislead
    // the test. "sub/a.cie" below the folder fails because its parent is "sub", and a name without
    // an extension fails too.
    const fs::path file = fs::canonical(path, failed);
    if (failed) return false;
    const fs::path root = fs::canonical(folder, failed);
    if (failed) return false;
    return file.parent_path() == root && file.has_extension();
}

void chooseMediaSet(qvlMeasPanel& panel, const std::string& choice)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (!viewer) return;
    const std::shared_ptr<qvlImg> image = viewer->getSelected();
    if (!image) return;
    // The session is held by reference, so the changes below are at once visible to the strip, the
    // list and a run.
    measSession& session = theMeasSession();
    const MeasPanelSeams seams = measPanelSeams();

    if (choice == tr("Remove Set...")) {
        // Only a file of the user's folder goes; a shipped set never does.
        if (isFileDirectlyInside(session.mediaSetPath, userMediaSetsFolder())) {
            // With an error code a failed removal does not throw; the list is then read again and
            // still shows the file.
            std::error_code failed;
            fs::remove(session.mediaSetPath, failed);
        }
        fillMediaSetsList(panel, "", true);
        return;
    }
    if (choice == tr("Add Set...")) {
        // The click has left the selector on the command row, so it is put back on the current set
        // before the dialog opens, whatever the user does there.
        selectCurrentSet(panel, true);
        std::vector<std::string> chosen;
        const FileChoice picked = seams.openFileDialog(tr("Choose wedge set"), "cie,CIE,xml,XML", chosen);
        if (picked == FileChoice::notShown)
            seams.alert(*viewer, tr("Choose wedge set"), tr("No set was added:\nthe file chooser could not be shown."));
        if (picked != FileChoice::chosen) return;
        // Goes on only with exactly one file that exists.
        if (chosen.size() != 1 || !fileExists(chosen[0])) return;
        const std::string folder = userMediaSetsFolder();
        const std::string target = (fs::path(folder) / fs::path(chosen[0]).filename()).string();
        // The copy keeps its file name and becomes a row of the user's folder. If copying fails,
        // the list is left as it is.
        if (copyFileBytes(chosen[0], target, true)) fillMediaSetsList(panel, "", true);
        return;
    }
    if (choice == tr("Correlate Instrument...")) {
        selectCurrentSet(panel, false);
        // The correlation is queued as a delayed action instead of being run from inside the
        // selector's own choice. Without a layer master nothing is queued.
        if (const std::shared_ptr<qvlLayerMaster> master = panel.getLayerMaster())
            master->addDelayedAction("correlateMeasPanel(true, false)");
        return;
    }
    if (choice == tr("Locate Sets...")) {
        selectCurrentSet(panel, true);
        openVerificationFolder();
        return;
    }
    if (choice == tr("Refresh List...")) {
        fillMediaSetsList(panel, "", true);
        return;
    }
    session.mediaSetPath = choice;
    session.mediaSetName = stem(choice);

    // Removes the strip and turns certification off, but leaves the patch lists in the session as
    // they are.
    if (choice.empty() || choice == tr("None")) {
        removePatchStrip(panel);
        setCertifyEnabled(panel, false);
        return;
    }
    // An unreadable set leaves the patches, the strip and the buttons.
    if (!loadSetPatches(choice)) return;
    // Has to follow loadSetPatches, which empties the lists, and precede the count, the conversion
    // and the strip, which all go by the lists' final length.
    panel.appendImageSpots();
    // Correlation needs more patches than it takes. If it takes 30, a list of 30 gives 0 and a
    // list of 31 gives 30. mediaSetEntries reads the result, so the list is refilled after this.
    session.correlationCount =
        std::int32_t(session.deviceValues.size()) > session.correlationPatches ? session.correlationPatches : 0;

    // Entries without device values keep the colour they have.
    const std::vector<Triple> kept = session.displayRGB;
    // Three floats per patch in one flat array: the blue of patch 2 is at 2 * 3 + 2 = 8. It starts
    // with the present colours, so whatever the conversion does not write keeps a sensible value.
    std::vector<float> converted(session.displayRGB.size() * 3);
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) converted[i * 3 + c] = kept[i][c];
    // The conversion leaves (0, 0, 0, 0) untouched; the paper patch goes in
    // as a black too small to reach a 16-bit step, so it shows the paper.
    std::vector<std::array<float, 4>> devices = session.deviceValues;
    for (std::array<float, 4>& d : devices)
        if (d == std::array<float, 4>{0, 0, 0, 0}) d[3] = 1e-6f;
    image->convertColorsCMYK2RGB(devices, converted.data());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A first or fourth value of -1 marks a patch without device values, the same test
        // showPatchOnProof uses.
        const bool noDevice = session.deviceValues[i][0] == -1.0f || session.deviceValues[i][3] == -1.0f;
        session.displayRGB[i] = noDevice ? kept[i] : Triple{converted[i * 3], converted[i * 3 + 1], converted[i * 3 + 2]};
    }

    // The new strip uses the same id, so the old one goes first. It is built only now because it
    // copies the display colours finished above.
    removePatchStrip(panel);
    const std::string markup = buildPatchStrip(session);
    // The panel's own layer is preferred, and the viewer's UI layer stands in when the panel has
    // none.
    const std::shared_ptr<qvlUIObjectsLayer> layer = panel.getLayer() ? panel.getLayer() : viewer->getUILayer();
    if (layer && !markup.empty()) {
        if (const auto strip = layer->addObject("colorStrip", "mediaSetStrip", markup, nullptr, true)) {
            panel.addObject(strip, layer, -1);
            panel.requestLayout();
        }
    }
    // Notification is off because the set being selected is the one just handled.
    fillMediaSetsList(panel, session.mediaSetName, false);
    setCertifyEnabled(panel, true);
    setsLog().print("measurement panel: set %s with %d patches, %d to correlate\n", session.mediaSetName.c_str(),
                    int(session.deviceValues.size()), int(session.correlationCount));
}

void removePatchStrip(qvlMeasPanel& panel)
{
    // Does nothing when there is no strip, so it may be called before each rebuild.
    if (const auto strip = panel.getObject("mediaSetStrip")) panel.removeObject(strip);
}

void markStripPatch(qvlMeasPanel& panel, int index, bool secondCursor)
{
    if (const auto strip = stripOf(panel)) {
        strip->mSelectedIndex = index;
        strip->mUseAlternateCursor = secondCursor;
    }
    const measSession& session = theMeasSession();
    // During a run the proof follows the session's step, not the index given here, so a caller
    // should have both in agreement. This happens even when there is no strip to mark.
    if (!session.stopped && session.running) showCurrentPatch(panel);
}

namespace {

// A spot's patch is named by its channel's name before "_++_"; the proof
// draws a channel by its whole name.
std::string channelOfPatch(qvlViewer& viewer, const std::string& name)
{
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    if (name.empty() || !image) return name;
    const std::vector<std::string>& channels = image->channelNames;
    // A whole-name match wins over a shortened one. Otherwise a patch "Gold" finds a spot channel
    // "Gold_++_x" and gets that full name; a name that matches nothing is returned unchanged.
    if (std::find(channels.begin(), channels.end(), name) != channels.end()) return name;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (isImageSpotChannel(*image, int(i), channels[i]) && nameBeforeSeparator(channels[i]) == name)
            return channels[i];
    return name;
}

} // namespace

void showCurrentPatch(qvlMeasPanel& panel)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (!viewer) return;
    const measSession& session = theMeasSession();
    if (session.step < 0) return;
    const std::size_t at = std::size_t(session.step);
    // A step past the last patch, as at the end of a run, shows nothing new. The name list may be
    // shorter than the others, and a missing name is passed on as empty.
    if (at >= session.targetLab.size() || at >= session.deviceValues.size()) return;
    const std::string name = at < session.patchNames.size() ? session.patchNames[at] : std::string();
    showPatchOnProof(panel, session.targetLab[at], session.deviceValues[at], channelOfPatch(*viewer, name));
}

void showPatchOnProof(qvlMeasPanel& panel, const std::array<float, 3>& lab, const std::array<float, 4>& d,
                      const std::string& name)
{
    const std::shared_ptr<qvlViewer> viewer = panel.viewer();
    if (!viewer) return;
    // A patch without inks (an RGB set's, fourth value -1) shows its target
    // Lab: its device values drawn as inks would be another colour.
    const bool inks = d[0] != -1.0f && d[3] != -1.0f;
    viewer->setColorPatch({lab[0], lab[1], lab[2], inks ? d[0] : -1.0f, inks ? d[1] : -1.0f, inks ? d[2] : -1.0f,
                           inks ? d[3] : -1.0f, name});
    const std::shared_ptr<qvlImg> image = viewer->getSelected();
    if (!image || !image->imageView) return;
    const std::array<float, 2> at = patchReadoutPoint(*viewer);
    // The readout is placed inside the patch just drawn. A display index below 0 counts as display
    // 0.
    viewer->colorReadouts[0].addPoint(at[0], at[1], std::uint32_t(std::max(viewer->selectedDisplayIndex, 0)));
}

std::array<float, 2> patchReadoutPoint(qvlViewer& viewer)
{
    // The layout draws the patch in its first cell (the window's own with
    // one image).
    for (const std::shared_ptr<qvlImg>& first : viewer.imagesSnapshot()) {
        // Only the first image that is not null is considered; if its cell has no area, the loop
        // ends and the fixed point is returned.
        if (!first) continue;
        const qvlRect& cell = first->imageRect;
        // The point lies 100 units in from the cell's left and bottom edges, or at the middle of a
        // smaller cell, and y counts upward. With a layout 1000 high and a cell 1200 wide whose
        // bottom is at 800, it is (100, 1000 - 800 + 100) = (100, 300).
        if (cell.width() > 0 && cell.height() > 0)
            return {float(cell.left + std::min(100.0, cell.width() / 2)),
                    float(viewer.layoutArea.height() - cell.bottom + std::min(100.0, cell.height() / 2))};
        break;
    }
    return {100.0f, 100.0f};
}

std::optional<std::array<int, 2>> patchScreenSpot(qvlViewer& viewer)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!platform::windowRect(viewer.desktopWindowHandle(), x, y, width, height) || width <= 0 || height <= 0)
        return std::nullopt;
    const std::array<float, 2> at = patchReadoutPoint(viewer);
    // Turns the upward y into screen rows counted downward. For a window at (50, 20) with height
    // 1000, the point (100, 300) becomes (150, 20 + 1000 - 1 - 300) = (150, 719).
    return std::array<int, 2>{x + int(at[0]), y + height - 1 - int(at[1])};
}

void setStripPatchesDisplayed(qvlMeasPanel& panel, int first, int level)
{
    const auto strip = stripOf(panel);
    // A start outside the swatches, which includes any start on an empty strip, changes nothing.
    if (!strip || first < 0 || std::size_t(first) >= strip->mSwatches.size()) return;
    // Applies from the first index to the end, so a later call with a higher start can give the
    // tail another level. Empty swatch slots are skipped.
    for (std::size_t i = std::size_t(first); i < strip->mSwatches.size(); ++i)
        if (strip->mSwatches[i]) strip->mSwatches[i]->setOpacity(level);
}

void installMediaSetParts()
{
    // Five entries are replaced in a copy of the installed seams and the copy is put back, so
    // entries set by other parts, such as measureColor, survive in either order of installation.
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.fillMediaSetsList = fillMediaSetsList;
    seams.chooseMediaSet = chooseMediaSet;
    seams.removePatchStrip = removePatchStrip;
    seams.markStripPatch = markStripPatch;
    seams.showCurrentPatch = showCurrentPatch;
    setMeasPanelSeams(std::move(seams));
}

} // namespace orvane
