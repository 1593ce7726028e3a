#include <mutex>

#include "documents/ImageDocument.h"

namespace orvane {

namespace {

// Function statics: the viewer installs its applier while statics start.
std::mutex& applierMutex()
{
    static std::mutex mutex;
    return mutex;
}

OtherWhitePointApplier& installedApplier()
{
    static OtherWhitePointApplier applier;
    return applier;
}

} // namespace

void setOtherWhitePointApplier(OtherWhitePointApplier applier)
{
    std::lock_guard lock(applierMutex());
    installedApplier() = std::move(applier);
}

void qvlImg::setSimulateOtherWhitePoint(bool flag)
{
    simulateOtherWhitePoint = flag;
    OtherWhitePointApplier applier;
    {
        std::lock_guard lock(applierMutex());
        applier = installedApplier();
    }
    // The applier may switch the flag off again (no profile for the other white).
    if (applier) applier(*this);
}

} // namespace orvane
