#pragma once

// What every side panel built on qvlPanel takes alike: its place in the view
// (the view area as its rectangle, the header in the group's own) and the
// panels-locked setting.
//
// Threads: its view's UI thread's (LayerMaster.h).

#include <string>

namespace orvane {

class qvlPanel;
class qvlViewer;

/// A side panel's arrangement: the view area as its rectangle, the header
/// placed in the group's own; nothing without a layer master.
void arrangeSidePanel(qvlPanel& panel);
/// The panels-locked state: an unlocked panel waits at its edge (opacity 0,
/// fading in), a locked one stays; the header's lock button shows it.
void applyPanelsLock(qvlViewer& viewer, qvlPanel& panel, const std::string& id);

} // namespace orvane
