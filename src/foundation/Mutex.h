#pragma once

#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/Logger.h"

namespace orvane {

/// A plain (non-recursive) lock with a name. lock() can report a wait on the
/// mutex's own channel. Any thread; destroy it only when nobody holds or
/// waits for it.
///
/// A lock the main loop takes too (a widget's paint lock, a master's event
/// lock) says so with `takenByMainLoop`, its name in the reports: whoever
/// holds it is then on the holder's record of HeldLocks.h, and a question
/// to the main loop asked under it is reported.
class myMutex {
public:
    explicit myMutex(std::string name = {}, const char* takenByMainLoop = nullptr);
    ~myMutex();
    myMutex(const myMutex&) = delete;
    myMutex& operator=(const myMutex&) = delete;

    /// Returns the lock's result code. With report set and the mutex held
    /// when the call began, writes "." to standard error and names the caller
    /// on the channel once the lock is taken.
    int lock(bool report = false, const std::string& callerName = {});
    void unlock(const std::string& callerName = {});

    const std::string& name() const { return myName; }
    /// A diagnostic hint only: set when a lock call starts, cleared by unlock.
    bool isHeld() const { return myHeld.load(); }
    /// Whether the calling thread holds it (a lock that guards state in
    /// place of an owning thread, ThreadOwner::guardBy).
    bool heldByThisThread() const { return myHolder.load() == std::this_thread::get_id(); }
    /// As `takenByMainLoop` at the construction, for a lock made elsewhere:
    /// before another thread takes it (a literal).
    void markTakenByMainLoop(const char* what) { myLoopLock.store(what); }
    myLogger& logger() { return myLog; }

private:
    pthread_mutex_t myMutexHandle;
    std::string myName;
    std::atomic<bool> myHeld{false};
    std::atomic<std::thread::id> myHolder{};
    std::atomic<const char*> myLoopLock{nullptr};
    myLogger myLog;
};

/// Holds a myMutex for one scope (no report).
class myMutexLock {
public:
    explicit myMutexLock(myMutex& mutex) : myMutexRef(mutex) { myMutexRef.lock(); }
    ~myMutexLock() { myMutexRef.unlock(); }
    myMutexLock(const myMutexLock&) = delete;
    myMutexLock& operator=(const myMutexLock&) = delete;

private:
    myMutex& myMutexRef;
};

} // namespace orvane
