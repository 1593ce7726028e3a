#pragma once

namespace orvane {

/// The documents' part of the program's start-up: the download queue behind
/// the shell's deliveries and the tile engine's substrate downloader (a
/// fileDownloader of its own). Main thread, before the first viewer; tests
/// that fetch through the tile engine call it too.
void installDocumentsArea();

} // namespace orvane
