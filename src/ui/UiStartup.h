#pragma once

namespace orvane {

/// The toolkit's part of the program's start-up, its first step: libxml2's
/// and libtiff's process-wide set-up (initXmlLibrary, installTIFFHandlers),
/// the shell's UI scale hooks,
/// the viewer services' layer-master maker, the toolkit services of the
/// main loop's idle pass, the out-of-memory box (MemoryAlert.h) and the way
/// FLTK's work reaches the main loop (MainThreadCalls.h). Main
/// thread, before the first viewer; tests that use these through the shell
/// call it too.
void installUiArea();

} // namespace orvane
