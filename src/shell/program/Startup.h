#pragma once

namespace orvane {

/// The program's start-up: every area's services, exports, families and
/// factories, one function per area, called bottom to top in the order of
/// tools/areas.txt. Nothing installs itself from a static initialiser, so
/// nothing here depends on which objects a link happens to keep. Main
/// thread, before runClient; a test calls the functions of the areas it
/// uses instead. A feature area's function registers its part of every
/// viewer here (registerViewerFeature, viewer/ViewerFeatureRegistry.h), so
/// the parts' order is this order. Last, it sets the end steps of the
/// owners of process-wide threads (foundation/ProcessEnds.h), which the
/// program's end runs before it names any thread left.
void installClientAreas();
/// The program's end, after runClient: the viewing booth is disconnected
/// while everything its link goes through is still there.
void releaseClientAreas();

} // namespace orvane
