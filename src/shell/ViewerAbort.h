#pragma once

// The viewer's abort flag: set by stopEverything, cleared by
// enableEverything and by a rebuild of the proof's thumbnails. Long runs
// (the viewer's calibration run) poll it in every wait. Any thread.

namespace orvane {

bool getViewerAbortFlag();
void setViewerAbortFlag(bool on);

} // namespace orvane
