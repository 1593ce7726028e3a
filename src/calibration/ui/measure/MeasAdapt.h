#pragma once

// Spot colour adaptation: the expected Lab a spot channel carries in its
// name, choosing the spot to adapt, the best-match search that tries Lab
// values on the spot one at a time (measured with the panel's instrument or
// simulated from the rendered colour), the adapted-Lab file of each proof
// server and the upload of the adapted colour to the server's colour
// library (add, create the library, apply to the channel).
//
// Threads: the view's UI thread (LayerMaster.h). The search runs as a chain of deferred
// "updateSpotColor(n)" actions; the upload's later steps come from the
// page's viewer_colorLibUpdatedReturn.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

class qvlImg;
class qvlMeasPanel;
class qvlViewer;
struct adaptSearchRecord;

using LabTriple = std::array<float, 3>;

/// The Lab a spot name stands for: its last three numbers (before any
/// "_++_", "^" read as a blank) with L in (0, 128], devices then -1; else
/// the reference table's entry of that name. False when it carries none.
bool expectedLabFromName(const std::string& name, LabTriple& lab, std::array<float, 4>& devices);

/// The spot selector's choice: the proof shows that spot channel alone and
/// its expected Lab becomes the reference ("SHOW PROOF": every channel).
void chooseSpot(qvlMeasPanel& panel, const std::string& choice);
/// "SHOW PROOF" without a panel: every channel, no spot chosen, no patch
/// over the proof. Leaving the panel does this too.
void showWholeProof(qvlViewer& viewer);

// ---- the search ----

/// Prepares the record for the spot channel `index` of the image; -1
/// leaves it as made.
void startAdaptSearch(adaptSearchRecord& search, qvlViewer& viewer, int index, qvlImg* image);
/// False while the step cannot be evaluated yet (no new measurement, the
/// rendered colour not read back); true otherwise.
bool evaluateAdaptStep(adaptSearchRecord& search, qvlImg& image, qvlViewer& viewer);
/// One step of the adaptation of spot channel `index`: starts the search,
/// or evaluates the pending trial and makes the next one.
void updateSpotColor(qvlViewer& viewer, int index, std::function<void(float, float, float)> showValues);
/// Gives the spot the trial Lab: its spectrum into the image's trial spot
/// definitions, the renderer and the channel colours refreshed.
void updateColorAndRefresh(adaptSearchRecord& search, const LabTriple& lab, qvlImg& image, qvlViewer& viewer);
/// The search's trial counts and progress, one phase a call (tests).
struct adaptPhaseStep {
    int progress;
    bool closed;
    LabTriple trial;
};
adaptPhaseStep advanceAdaptPhase(adaptSearchRecord& search);

// ---- the adapted-Lab file ----

/// "name#L,a,b#stamp", each value cut to two decimals.
std::string adaptedLabLine(const std::string& spotName, const LabTriple& lab, const std::string& stamp);
/// The file's lines with the spot's line replaced or appended; lines
/// shorter than 10 characters are dropped.
std::vector<std::string> replaceAdaptedLabLine(const std::vector<std::string>& lines, const std::string& spotName,
                                               const std::string& line);
/// "OV Lab/AdaptedLABs.<server>_(adapted).txt" under the program data
/// folder for a reference of the form [http[s]://]server/...; empty when it
/// names no server.
std::string adaptedLabFilePath(const std::string& reference);
/// Stores the line and starts the upload of the colour.
void storeAdaptedLab(qvlViewer& viewer, const std::string& spotName, const LabTriple& lab, const std::string& reference);

// ---- the colour library ----

/// The step of the upload that is due.
void addAdaptedColorToLibrary(qvlViewer& viewer);
/// The channel's new name and display colour (0 to 255) in the image.
void updateChannelNameAndColor(qvlImg& image, int index, const std::string& name, const LabTriple& rgb);
/// "applyChannelNameChanges()": the image's channel names and colours shown anew.
void applyChannelNameChanges(qvlViewer& viewer);

/// Puts chooseSpot and updateSpotColor into the panel's seams (start-up).
void installAdaptParts();

} // namespace orvane
