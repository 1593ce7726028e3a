#include "viewer/ViewerStartup.h"

#include "viewer/Viewer.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane {

void installViewerArea()
{
    installViewerFactory();
    installViewerLaunch();
    installWhitePointSimulation();
}

} // namespace orvane
