/*
 * Keeps one process-wide notification factory behind a mutex, so one thread may install it while
 * another takes a copy.
 */
#include "documents/LayoutOverlays.h"

#include <mutex>

namespace orvane {

namespace {

std::mutex theMutex;
NotificationFactory theFactory;

} // namespace

void setNotificationFactory(NotificationFactory factory)
{
    std::lock_guard lock(theMutex);
    theFactory = std::move(factory);
}

NotificationFactory notificationFactory()
{
    std::lock_guard lock(theMutex);
    return theFactory;
}

} // namespace orvane
