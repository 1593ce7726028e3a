/*
 * Wraps a pthread mutex with a holder id, a held hint and, for a lock the main loop takes too,
 * entries in the holder's record of held locks.
 */
#include "foundation/Mutex.h"

#include <cstdio>

#include "foundation/HeldLocks.h"

namespace orvane {

myMutex::myMutex(std::string name, const char* takenByMainLoop) : myName(std::move(name)), myLoopLock(takenByMainLoop)
{
    pthread_mutex_init(&myMutexHandle, nullptr);
    myLog.setName(myName);
}

myMutex::~myMutex()
{
    pthread_mutex_destroy(&myMutexHandle);
}

int myMutex::lock(bool report, const std::string& callerName)
{
    // Swapped before blocking, so the old value says whether the lock was held as this call began.
    const bool wasHeld = myHeld.exchange(true);
    const int result = pthread_mutex_lock(&myMutexHandle);
    if (result == 0) {
        myHolder.store(std::this_thread::get_id());
        if (const char* what = myLoopLock.load(std::memory_order_relaxed)) noteLoopLockTaken(this, what);
    }
    if (report && wasHeld) {
        std::fputs(".", stderr);
        myLog.print("got lock... from %s\n", callerName.c_str());
    }
    return result;
}

void myMutex::unlock(const std::string&)
{
    myHeld = false;
    // Cleared while still locked: after the unlock this store could wipe the id of the next
    // holder.
    myHolder.store(std::thread::id());
    const bool noted = myLoopLock.load(std::memory_order_relaxed) != nullptr;
    pthread_mutex_unlock(&myMutexHandle);
    // After the unlock: what waits for the thread to hold none may take it.
    if (noted) noteLoopLockLetGo(this);
}

} // namespace orvane
