// The client's shared native library: every area library is linked into it
// whole, so the exported functions of all areas are here. The executable only
// calls in.

#include "annotations/ImageAnnotationsLayer.h"
#include "foundation/Export.h"
#include "shell/ClientMain.h"
#include "view3d/View3D.h"

ORVANE_EXPORT int orvaneRunClient(int argc, char** argv)
{
    // The areas above the viewer install their services before the client starts.
    orvane::installAnnotations();
    orvane::installView3D();
    return orvane::runClient(argc, argv);
}
