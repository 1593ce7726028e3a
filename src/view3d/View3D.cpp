/*
 * Runs the two installers in turn, the navigation frame's first.
 */
#include "view3d/View3D.h"

#include "view3d/Navigation.h"
#include "view3d/ObjectView.h"

namespace orvane {

void installView3D()
{
    view3d::installNavigationFrame();
    installObjectViews();
}

} // namespace orvane
