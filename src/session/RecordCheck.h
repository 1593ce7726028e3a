#pragma once

// The owner check a piece of a viewer's record carries (the session record,
// its server preferences and their print processes): the owner record of
// the thread the whole record belongs to, shared, so that the check still
// works when the record outlives its viewer instance. A record made for an
// instance follows that instance's record owner (the main loop until the
// viewer thread takes the images layout's master, then that thread); a
// floating widget's copy of the preferences and the process-wide default
// preferences follow the main loop's. A part of the record follows the
// record it is part of.
//
// The check belongs to the place, not to the value: copying, moving or
// swapping what carries it leaves each side's owner where it was, so a
// value taken from a record of another thread checks against its new home.
//
// Threads: follow() on the thread that makes the record, before other
// threads see it (or again with the same owner); the check from any thread.

#include <memory>

#include "foundation/CallPlace.h"
#include "foundation/ThreadOwner.h"

namespace orvane {

class RecordCheck {
public:
    /// Checks nothing until it follows an owner: a scratch list or record
    /// built on the way to its place (a parsed list swapped in) is no
    /// thread's.
    RecordCheck() noexcept = default;
    RecordCheck(const RecordCheck&) noexcept {}
    RecordCheck& operator=(const RecordCheck&) noexcept { return *this; }

    /// Checks against `owner` from now on (none: nothing).
    void follow(std::shared_ptr<const ThreadOwner> owner) noexcept
    {
        if (myOwner != owner) myOwner = std::move(owner);
    }
    const std::shared_ptr<const ThreadOwner>& owner() const noexcept { return myOwner; }

    /// Reports a call from another thread than the owner, at `where`.
    void operator()(orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        if (myOwner) myOwner->check(where);
    }

private:
    std::shared_ptr<const ThreadOwner> myOwner;
};

/// The owner of records that no viewer instance owns and the main loop
/// uses: a floating widget's copy of the server's preferences, the
/// process-wide default preferences, a record made with no instance. Never
/// bound: the main loop's.
std::shared_ptr<const ThreadOwner> mainLoopRecordOwner();

} // namespace orvane
