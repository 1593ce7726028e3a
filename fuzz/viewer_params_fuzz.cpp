// The proof session the server sends: the first NUL splits the input into
// the viewer parameters and the local settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SessionFuzz.h"
#include "session/ViewerParmsReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string viewer = input.substr(0, split);
    const std::string local = split == std::string::npos ? std::string() : input.substr(split + 1);
    orvane::ViewerParameters params;
    (void)orvane::parseViewerParms(params, viewer, &local, split == std::string::npos ? nullptr : &local);
    for (const auto& image : params.images) {
        (void)image->getTotalSignoffStatus();
        for (const auto& note : image->notes) (void)note->getMarkupText();
    }
    return 0;
}
