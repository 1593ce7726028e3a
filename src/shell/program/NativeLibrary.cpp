// The client's shared native library: every area library is linked into it
// whole, so the exported functions of all areas are here. The executable only
// calls in.

#include "foundation/Export.h"
#include "shell/ClientMain.h"
#include "shell/program/Startup.h"

ORVANE_EXPORT int orvaneRunClient(int argc, char** argv)
{
    orvane::installClientAreas();
    const int code = orvane::runClient(argc, argv);
    orvane::releaseClientAreas();
    (void)orvane::noThreadLeftAtTheEnd();
    return code;
}
