#pragma once

namespace orvane {

/// The toolkit's part of the program's start-up: the shell's UI scale hooks,
/// the viewer services' layer-master maker and the toolkit services of the
/// main loop's idle pass. Main thread, before the first viewer; tests that
/// use these through the shell call it too.
void installUiArea();

} // namespace orvane
