#include "tiles/TilesCaching.h"

#include <mutex>

namespace orvane {

namespace {

std::mutex theFactoryMutex;

TilesCachingFactory& factorySlot()
{
    static TilesCachingFactory factory;
    return factory;
}

} // namespace

void setTilesCachingFactory(TilesCachingFactory factory)
{
    std::lock_guard lock(theFactoryMutex);
    factorySlot() = std::move(factory);
}

std::shared_ptr<tilesCaching> makeTilesCaching(const tilesCachingSettings& settings)
{
    TilesCachingFactory factory;
    {
        std::lock_guard lock(theFactoryMutex);
        factory = factorySlot();
    }
    std::shared_ptr<tilesCaching> pass = factory ? factory(settings) : std::make_shared<tilesCaching>();
    if (pass) pass->settings = settings;
    return pass;
}

} // namespace orvane
