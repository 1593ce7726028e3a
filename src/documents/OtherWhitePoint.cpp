#include <mutex>

#include "documents/ImageDocument.h"

namespace orvane {

namespace {

std::mutex theApplierMutex;
OtherWhitePointApplier theApplier;

} // namespace

void setOtherWhitePointApplier(OtherWhitePointApplier applier)
{
    std::lock_guard lock(theApplierMutex);
    theApplier = std::move(applier);
}

void qvlImg::setSimulateOtherWhitePoint(bool flag)
{
    simulateOtherWhitePoint = flag;
    OtherWhitePointApplier applier;
    {
        std::lock_guard lock(theApplierMutex);
        applier = theApplier;
    }
    // The applier may switch the flag off again (no profile for the other white).
    if (applier) applier(*this);
}

} // namespace orvane
