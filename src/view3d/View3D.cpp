#include "view3d/View3D.h"

#include "view3d/Navigation.h"

namespace orvane {

void installView3D() { view3d::installNavigationFrame(); }

} // namespace orvane
