#pragma once

// The booth's own thread: work handed to it runs there, one at a time, in
// the order it came. The desktop viewer's booth commands run there, so the
// booth's serial waits (a second or more for each lamp change) never hold
// the viewer's drawing; the thread starts with the first work and ends at
// the booth's release (releaseCurrentViewBooth).
//
// Ownership: the queue owns its thread and the work not yet run.
//
// Threads: every function may be called from any thread; waitForBoothWork
// and finishBoothWork not from the booth's thread itself (they return at
// once there) nor while holding the booth (ViewBooth.h), which the work
// may need.

#include <functional>

namespace orvane {

/// Queues `work` behind the work queued before; on the booth's thread it
/// runs at once.
void queueBoothWork(std::function<void()> work);
/// Returns once every work queued before the call has run.
void waitForBoothWork();
/// Runs what is queued, then ends the thread (the next work starts a new one).
void finishBoothWork();
/// Whether the calling thread is the booth's.
bool onBoothThread();

} // namespace orvane
