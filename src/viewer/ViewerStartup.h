#pragma once

namespace orvane {

/// The viewer's part of the program's start-up: the viewer services' viewer
/// maker and launch functions, and the documents' other-white-point applier.
/// Main thread, before the first viewer; tests that start viewers through
/// the shell call it too.
void installViewerArea();

} // namespace orvane
