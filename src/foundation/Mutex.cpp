#include "foundation/Mutex.h"

#include <cstdio>

namespace orvane {

myMutex::myMutex(std::string name) : myName(std::move(name))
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
    const bool wasHeld = myHeld.exchange(true);
    const int result = pthread_mutex_lock(&myMutexHandle);
    if (result == 0) myHolder.store(std::this_thread::get_id());
    if (report && wasHeld) {
        std::fputs(".", stderr);
        myLog.print("got lock... from %s\n", callerName.c_str());
    }
    return result;
}

void myMutex::unlock(const std::string&)
{
    myHeld = false;
    myHolder.store(std::thread::id());
    pthread_mutex_unlock(&myMutexHandle);
}

} // namespace orvane
