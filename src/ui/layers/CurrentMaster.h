#pragma once

// The layer master of the view whose action is being dispatched. The
// viewer's action router sets it (with the current resources folder) before
// each dispatch; the list actions and panel handlers take their view's
// objects from it. Held weakly: a view that goes mid-action leaves it empty.
//
// Set and read on the thread that delivers queued actions; guarded anyway,
// since it is process-wide.

#include <memory>

namespace orvane {

class qvlLayerMaster;

void setCurrentLayerMaster(const std::shared_ptr<qvlLayerMaster>& master);
/// Empty when none was set or it has gone.
std::shared_ptr<qvlLayerMaster> currentLayerMaster();

} // namespace orvane
