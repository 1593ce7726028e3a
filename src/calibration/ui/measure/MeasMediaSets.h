#pragma once

// The certification sets of the measurement panel: the shipped and the
// user's set files, the selector's list, what each choice does, the patches
// a set file gives and the strip that shows them; showing a patch on the
// proof and marking it in the strip.
//
// Threads: the view's UI thread (LayerMaster.h): the panel's deferred
// actions and its builder.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class qvlMeasPanel;
class qvlViewer;

/// One entry of the set selector: label, value (the id) and style.
struct mediaSetEntry {
    std::string label, value, style;
};

/// The resources folder's "Verification" and the user's "OV/Verification".
std::string shippedMediaSetsFolder();
std::string userMediaSetsFolder();

/// None, the .cie/.CIE files of both folders, a separator, Add Set... and,
/// when `selectedName` is a user set's name, Remove Set....
std::vector<mediaSetEntry> mediaSetEntries(const std::string& shippedFolder, const std::string& userFolder,
                                           const std::string& selectedName);

void fillMediaSetsList(qvlMeasPanel& panel, const std::string& selectedName, bool notify);
void chooseMediaSet(qvlMeasPanel& panel, const std::string& choice);
void removePatchStrip(qvlMeasPanel& panel);
void markStripPatch(qvlMeasPanel& panel, int index, bool secondCursor);
void showCurrentPatch(qvlMeasPanel& panel);
void showPatchOnProof(qvlMeasPanel& panel, const std::array<float, 3>& lab, const std::array<float, 4>& devices,
                      const std::string& name);
/// Where the run reads the patch it shows back: 100 pixels in from the
/// lower left corner of the layout's first cell (half the cell when it is
/// smaller), in the back buffer's pixels from the bottom left.
std::array<float, 2> patchReadoutPoint(qvlViewer& viewer);
/// The screen pixel (desktop, top-down) of that point while the viewer has
/// a window; the user is asked to place the sensor on the patch there.
std::optional<std::array<int, 2>> patchScreenSpot(qvlViewer& viewer);
/// The strip's swatches from `first` on drawn at `level` (0 to 255).
void setStripPatchesDisplayed(qvlMeasPanel& panel, int first, int level);

/// Whether `path` names a regular file directly inside `folder` (both
/// resolved); the only files "Remove Set..." deletes.
bool isFileDirectlyInside(const std::string& path, const std::string& folder);

/// Puts these parts into the panel's seams (start-up).
void installMediaSetParts();

} // namespace orvane
