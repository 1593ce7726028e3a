#pragma once

// How a proof image's print process reaches its rendering: which channels are
// spot channels, which curve key each channel follows, and the tone curves
// handed to the image document's renderer.
//
// Threads: the caller's (the actions on the view's UI thread, the viewer
// thread's set-up); the document takes its own lock in each of its calls.

#include <memory>
#include <string>
#include <vector>

#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"

namespace orvane {

class PrintProcess;
class qvlViewer;

/// The curve key of a channel name: "C", "M", "Y", "K" for "Cyan", "Magenta",
/// "Yellow", "Black", the name itself otherwise.
std::string curveKeyOfChannel(const std::string& name);
/// The channel name a key stands for in the spot test (the inverse).
std::string channelNameOfCurveKey(const std::string& key);

/// The tone curve of every used channel: its own curve; else, for a spot
/// channel, "Spots", and "All" when that is empty; else "All". Channels
/// without any curve get none (they stay as they are).
std::vector<qvlImg::TransferCurve> processTransferCurves(qvlImg& image, PrintProcess& process);

/// Names the process and its curves: it changes whenever a curve does.
std::string processFingerprint(const PrintProcess& process);

/// The document's proof image's process into its renderer: the curves, then
/// the document told (it drops its optimised tiles when the fingerprint
/// changed). Nothing without the proof image.
void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image);

/// The viewer's current image again, then a redraw.
void reapplyPrintProcess(qvlViewer& viewer);

} // namespace orvane
