// What a web link or a page hands the session side: a session command line
// (any page can start the client with one) and the entries of a page call.

#include <cstdint>
#include <string>

#include "session/ServerOperations.h"
#include "shell/Dispatcher.h"
#include "shell/SessionLaunch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;   // we fuzz parsing, not memory
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool debug : {false, true}) {
        const std::string url = orvane::buildSessionUrl(bytes, debug);
        (void)orvane::sessionUrlScript(url);
        (void)orvane::withoutTicketValues(url);
    }
    (void)orvane::withoutTicketValues(bytes);
    (void)orvane::userNameFromAnswer(bytes);
    (void)orvane::directWithTicketScript(1, 2, bytes);
    const orvane::ProcessMessage message{"viewer_openProof", {bytes, bytes}};
    (void)orvane::readNumericArgument(message, 0);
    return 0;
}
