#pragma once

// The 3D material view's services for the areas below it, installed once by
// the program's start-up: the navigator's frame control and the image
// documents' 3D object views.

namespace orvane {

/// Installs the view's factories (the navigator's frame, the object views).
void installView3D();

} // namespace orvane
