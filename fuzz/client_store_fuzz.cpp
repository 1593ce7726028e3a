// The client store files and the page's store calls, fed with outside bytes:
// a stored file's text and the arguments of a bridge call.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzInputFile.h"
#include "shell/Bridge.h"
#include "shell/ClientStore.h"
#include "shell/CredentialProtection.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every file the store touches lands in a private folder.
    orvane::fuzz::useRunDataRoot("client-store");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;   // we fuzz parsing, not file sizes
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\n');
    const std::string file = bytes.substr(0, cut);
    const std::string argument = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);

    using namespace orvane;
    for (const char* name : {"startup.txt", "startup_creds.txt", "last_position.txt"}) {
        std::ofstream(getClientFolderFile(name), std::ios::binary | std::ios::trunc) << file;
    }
    (void)readStoredList("startup.txt");
    (void)loadCredentialForIP(argument);
    int left = 0, top = 0, width = 0, height = 0;
    (void)loadWindowPosition(left, top, width, height);
    (void)unprotectSecret(argument);
    (void)normalizeStoredKey(argument);

    MyV8Handler handler;
    for (const char* name : {"loadURLs", "saveURL", "deleteURL", "loadCredentialForIP", "viewer_checkCompatibility"})
        (void)handler.Execute({name, {JsValue::fromString(argument)}}, nullptr);
    (void)handler.Execute({"saveCredentialForIP",
                           {JsValue::fromString(file), JsValue::fromString(argument), JsValue::fromString(argument)}},
                          nullptr);
    return 0;
}
