// Print-process XML as the server and the page send it (Base64 of the XML).
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Base64.h"
#include "session/PrintProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string xml(reinterpret_cast<const char*>(data), size);
    orvane::PrintProcessList list = orvane::parsePrintProcesses(orvane::base64Encode(xml), "Standard");
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const std::string& channel : list[i].getChannelNames()) (void)list.at(i).getChannelLut(channel);
    // What the writer makes of it reads back to the same processes.
    const std::string written = orvane::writePrintProcessesXml(list);
    orvane::PrintProcessList again = orvane::parsePrintProcesses(written, "Standard");
    if (again.size() != list.size()) __builtin_trap();
    return 0;
}
