#pragma once

// The UI-thread check an object of a view carries: a copy of its master's
// owner record (LayerMaster.h uiOwner), taken when the object is made, so
// the check still works once the master has gone. An object made without a
// master checks nothing. Calling it reports a call from any thread but the
// view's UI thread (foundation/ThreadOwner.h), with the caller's place.
//
// Threads: the record is set while the object is made (or given its
// master) on the thread that makes it; calls may come from any thread.

#include <memory>
#include <source_location>

#include "foundation/ThreadOwner.h"

namespace orvane {

class qvlLayerMaster;

class qvlUIThreadCheck {
public:
    qvlUIThreadCheck() = default;
    explicit qvlUIThreadCheck(const std::shared_ptr<qvlLayerMaster>& master) { follow(master); }

    /// Checks against `master`'s UI thread from now on; none keeps the
    /// record it has (an object let go of its master stays its thread's).
    void follow(const std::shared_ptr<qvlLayerMaster>& master);
    void operator()(std::source_location where = std::source_location::current()) const
    {
        if (myOwner) myOwner->check(where);
    }
    const std::shared_ptr<const ThreadOwner>& owner() const { return myOwner; }

private:
    std::shared_ptr<const ThreadOwner> myOwner;
};

} // namespace orvane
