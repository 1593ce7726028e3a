#pragma once

// What the user set, kept ready to be written at any end of the process. An
// owner of lasting settings (the viewer's record: viewer.cfg and the proof's
// layout) publishes, on its own thread and whenever they change, a save made
// of copies: it writes its files from what it captured, reaches nothing of
// its owner's, takes no lock but the files' own and makes no window-system
// call. So any thread may run it at any moment, whatever the owner's thread
// is doing: the quit before its first wait, the handler of a lost X
// connection, which ends the process right after.
//
// Each save runs once for each time it is published: a save the quit ran is
// not run again by a later end unless its owner published a newer one.
//
// Threads: every member may be called from any thread. Saves run one at a
// time, under the store's lock, which lives to the process's end; a save
// never publishes from inside its run.

#include <functional>

namespace orvane {

/// Writes one owner's files from the copies it holds.
using EndSave = std::function<void()>;

/// Replaces what `owner` published before (owners are told apart by address).
void publishEndSave(const void* owner, EndSave save);
/// The owner has saved its own way, or goes: its save is dropped unrun.
void withdrawEndSave(const void* owner);
/// Runs every save published since it last ran, in the order their owners
/// first published; a save that throws is said on standard error and the
/// next one runs. Returns how many ran.
int runEndSaves();

} // namespace orvane
