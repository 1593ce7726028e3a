#pragma once

// The 3D material view's services for the areas below it, installed once by
// the program's start-up: the navigator's frame control today.

namespace orvane {

/// Installs the view's factories (the navigator's frame).
void installView3D();

} // namespace orvane
