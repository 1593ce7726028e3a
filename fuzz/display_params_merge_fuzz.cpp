// The page sends display-parameter updates that are merged into the
// adjustment file; the input is the update, then (after a NUL) the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "calibration/run/DisplayParams.h"
#include "CloseStderr.h"
#include "FuzzInputFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const void* split = std::memchr(data, '\0', size);
    const std::size_t cut = split ? std::size_t(static_cast<const std::uint8_t*>(split) - data) : size;
    const std::string update(text, cut);
    const std::string& path = orvane::fuzz::inputFilePath("displayParams.xml");
    const std::size_t rest = cut < size ? size - cut - 1 : 0;
    if (!orvane::fuzz::writeInputFile(path, data + size - rest, rest)) return -1;
    orvane::updateDisplayParamsXml(path, update, (size & 1) != 0, true);
    return 0;
}
