/*
 * Wires the viewer's parts into hooks held elsewhere: three installers run, then the desktop
 * window maker is handed over as a factory.
 */
#include "viewer/ViewerStartup.h"

#include "documents/LayoutViewDesktop.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerDesktopWindow.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane {

void installViewerArea()
{
    installViewerFactory();
    installViewerLaunch();
    installWhitePointSimulation();
    setDesktopWindowFactory(makeViewerDesktopWindow);
}

} // namespace orvane
