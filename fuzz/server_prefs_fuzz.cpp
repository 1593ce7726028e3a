// The server's preference document: read, and patched as an update.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SessionFuzz.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"

// Every input is parsed into fresh preferences and then sent as an update, whether or not the
// parse succeeded; no result is checked.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietSession();
    // The second value holds < and &, which XML text must escape.
    orvane::callS_getServerPrefs({"colorSortMap", "revisionLabel"}, {"a:1|b:2", "x<&y"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvane::ServerPrefs prefs;
    (void)orvane::parseServerPrefs(prefs, text);
    (void)prefs.colorSortMapText();
    (void)orvane::sendServerPrefsUpdate(text);
    return 0;
}
