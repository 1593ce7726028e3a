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
class myMutex {
public:
    explicit myMutex(std::string name = {});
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
    myLogger& logger() { return myLog; }

private:
    pthread_mutex_t myMutexHandle;
    std::string myName;
    std::atomic<bool> myHeld{false};
    std::atomic<std::thread::id> myHolder{};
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
