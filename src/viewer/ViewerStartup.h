#pragma once

namespace orvane {

/// The viewer's part of the program's start-up: the viewer services' viewer
/// maker and launch functions, the documents' other-white-point applier and
/// the layouts' desktop window (the viewer's image window).
/// Main thread, before the first viewer; tests that start viewers through
/// the shell call it too.
void installViewerArea();

} // namespace orvane
