#include "foundation/StaticInit.h"

#include "foundation/Mutex.h"
#include "foundation/Timers.h"

namespace orvane::statics {

namespace {

// Built on first use and deliberately never destroyed; see the header.
template <class T, class... Args>
T& immortal(Args&&... args)
{
    static T* object = new T(std::forward<Args>(args)...);
    return *object;
}

struct LogFileLock : myMutex {
    LogFileLock() : myMutex("") {}
};

} // namespace

myMutex& logFileMutex()
{
    return immortal<LogFileLock>();
}

std::vector<std::string>& disabledLogFiles()
{
    return immortal<std::vector<std::string>>();
}

TimerRegistry& timerRegistry()
{
    return immortal<TimerRegistry>();
}

void initialise()
{
    logFileMutex();
    disabledLogFiles();
    timerRegistry();
}

} // namespace orvane::statics
