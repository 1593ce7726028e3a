#include "calibration/run/ColorPatch.h"

#include <mutex>

namespace orvane {
namespace {

std::mutex gFactoryLock;
ColorPatchFactory& factory()
{
    static ColorPatchFactory installed;
    return installed;
}

} // namespace

void setColorPatchFactory(ColorPatchFactory maker)
{
    std::lock_guard hold(gFactoryLock);
    factory() = std::move(maker);
}

std::shared_ptr<qvlColorPatch> makeColorPatch(const ColorPatchRequest& request)
{
    ColorPatchFactory maker;
    {
        std::lock_guard hold(gFactoryLock);
        maker = factory();
    }
    return maker ? maker(request) : nullptr;
}

} // namespace orvane
