#include "ui/layers/PrintFlag.h"

#include "shell/ViewerPorts.h"

namespace orvane {

// The shell's drawing switch for annotations is the flag: the viewer's
// suspendViewerInteraction clears it with the other drawing switches.
bool isPrintRendering() { return toolkitSwitches().annotationDraw.load(); }
void setPrintRendering(bool on) { toolkitSwitches().annotationDraw = on; }

} // namespace orvane
