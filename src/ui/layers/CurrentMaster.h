#pragma once

// The layer master whose lists the calling thread's list actions act on.
// Each thread has its own: the viewer's actions run on the viewer thread
// (or on the main loop until that thread has started), a floating widget's
// on the main loop, and neither may act on the other's lists. The viewer's
// router makes its viewer's master current for its dispatch, the viewer thread
// the layout's for its loop (CurrentLayerMasterScope); a widget sets its own before its list
// work. The list actions and the list writers take their view's objects
// from it. Held weakly: a view that goes mid-action leaves it empty.
//
// Threads: every function sets or reads the calling thread's own; any thread.

#include <memory>

namespace orvane {

class qvlLayerMaster;

void setCurrentLayerMaster(const std::shared_ptr<qvlLayerMaster>& master);
/// The calling thread's; empty when none was set or it has gone.
std::shared_ptr<qvlLayerMaster> currentLayerMaster();

/// Makes `master` the calling thread's current master while it lives, then
/// puts back the one before (a dispatch may route another inside it).
class CurrentLayerMasterScope {
public:
    explicit CurrentLayerMasterScope(const std::shared_ptr<qvlLayerMaster>& master);
    ~CurrentLayerMasterScope();
    CurrentLayerMasterScope(const CurrentLayerMasterScope&) = delete;
    CurrentLayerMasterScope& operator=(const CurrentLayerMasterScope&) = delete;

private:
    std::weak_ptr<qvlLayerMaster> myEarlier;
};

} // namespace orvane
