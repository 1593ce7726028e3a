#pragma once

// The process-wide pool of row workers behind the renderers' and readers'
// row bands (tiles/detail/RowWorkers.h), as the program's end sees it.

#include "foundation/ProcessEnds.h"

namespace orvane {

/// Stops the pool and joins its threads, once a job in progress has
/// finished; waits for that until the deadline at most, then leaves the
/// threads running (the census names each "row worker"). The pool's next
/// job starts its threads again. Any thread.
void endRowWorkers(EndDeadline deadline);

} // namespace orvane
