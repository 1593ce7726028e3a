// The role-permission document of a session.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SessionFuzz.h"
#include "session/RolePermissions.h"

// Each input is parsed into newly initialised rights; a refused document passes, an accepted one
// must leave spareRight unset.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    orvane::RolePermissions rights;
    // init(true) must leave spareRight false, or any accepted document would trap below.
    rights.init(true);
    const bool read = orvane::parseRolePermissions(rights, std::string(reinterpret_cast<const char*>(data), size));
    if (read && rights.spareRight) __builtin_trap();   // never set by a document
    return 0;
}
