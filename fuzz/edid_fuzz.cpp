#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "colour/DisplayDevices.h"
#include "colour/Edid.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::logLevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1; // an EDID with all its extension blocks is far smaller

    // The base block as the decoder gets it: the first 128 bytes, zero-padded.
    std::uint8_t block[128] = {};
    if (size > 0) std::memcpy(block, data, size < sizeof block ? size : sizeof block);
    char name[128];
    std::int32_t vendorProduct = 0, serial = 0;
    orvane::decodeEDID(block, name, &vendorProduct, &serial);

    // The whole bytes as a monitor reports them, through the identity reader.
    using orvane::platform::FakeDisplayBackend;
    static auto backend = std::make_shared<FakeDisplayBackend>();
    static bool installed = (orvane::platform::setDisplayBackend(backend), true);
    (void)installed;
    auto head = FakeDisplayBackend::head(1, 0, 0, 640, 480, true);
    if (size > 0) head.outputs.front().edid.assign(data, data + size);
    backend->setHeads({head});
    std::int32_t ddcci = 0;
    orvane::getDisplayDeviceNames(0, name, &serial, &ddcci);
    return 0;
}
