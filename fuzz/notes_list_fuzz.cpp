// A fresh notes list from the page, read into a session of two images.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/ViewerParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    orvane::ViewerParameters session;
    for (int id : {1, 2}) {
        auto image = std::make_unique<orvane::ProofImage>();
        image->proofImageID = id;
        session.images.push_back(std::move(image));
    }
    (void)orvane::parseImageNotes(session, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
