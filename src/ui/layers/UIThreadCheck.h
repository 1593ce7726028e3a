#pragma once

// The UI-thread check an object of a view carries: a copy of its master's
// owner record (LayerMaster.h uiOwner), taken when the object is made, so
// the check still works once the master has gone, and the thread that made
// the master when that was not the main loop's: a master no thread has taken
// is that builder's as well as the main loop's (the viewer thread makes its
// images' masters in a frame and builds their layers there, before a pass of
// its loop takes them). An object made without a master checks nothing.
// Calling it reports a call from any other thread (foundation/ThreadOwner.h),
// with the caller's place.
//
// Threads: the record is set while the object is made (or given its
// master) on the thread that makes it; calls may come from any thread.

#include <memory>
#include "foundation/CallPlace.h"
#include <thread>

#include "foundation/ThreadOwner.h"

namespace orvane {

class qvlLayerMaster;

class qvlUIThreadCheck {
public:
    qvlUIThreadCheck() = default;
    explicit qvlUIThreadCheck(const std::shared_ptr<qvlLayerMaster>& master) { follow(master); }
    /// The master's own: its record and the thread that built it.
    qvlUIThreadCheck(std::shared_ptr<const ThreadOwner> owner, std::thread::id builder)
        : myOwner(std::move(owner)), myBuilder(builder)
    {
    }

    /// Checks against `master`'s UI thread from now on; none keeps the
    /// record it has (an object let go of its master stays its thread's).
    void follow(const std::shared_ptr<qvlLayerMaster>& master);
    void operator()(orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        if (myOwner && !calledOnOwner())
            ThreadOwner::reportWrongThread(myOwner->what(), where, myOwner->thread());
    }
    bool calledOnOwner() const
    {
        if (!myOwner || myOwner->calledOnOwner()) return true;
        return myBuilder != std::thread::id() && myBuilder == std::this_thread::get_id() &&
               myOwner->thread() == std::thread::id();
    }
    const std::shared_ptr<const ThreadOwner>& owner() const { return myOwner; }

private:
    std::shared_ptr<const ThreadOwner> myOwner;
    std::thread::id myBuilder;
};

} // namespace orvane
