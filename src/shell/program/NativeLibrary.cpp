// The client's shared native library: every area library is linked into it
// whole, so the exported functions of all areas are here. The executable only
// calls in.

#include <cstdio>
#include <cstdlib>

#include "foundation/Export.h"
#include "shell/ClientMain.h"
#include "shell/program/Startup.h"

ORVANE_EXPORT int orvaneRunClient(int argc, char** argv)
{
    orvane::installClientAreas();
    const int code = orvane::runClient(argc, argv);
    orvane::releaseClientAreas();
    if (!orvane::noThreadLeftAtTheEnd()) {
        // A thread of ours still runs (named above), maybe in a call that
        // sees no cancel: exit's static destructors would run under it.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
