#pragma once

#include <functional>

namespace orvane::detail {

/// Runs fn(firstRow, endRow) over `rows` rows split into at most `workers`
/// bands, one call per band, on the threads of a process-wide pool (started
/// as jobs need them, ended by endRowWorkers, tiles/RowWorkerPool.h) and
/// the caller, and returns when every band is done. Bands are fixed by the
/// row count and the worker count alone. One caller at a time.
void runRowBands(int rows, int workers, const std::function<void(int, int)>& fn);

/// Runs fn(piece) once for each piece in [0, count) on the same pool and
/// the caller, and returns when every piece is done. The pieces go in
/// increasing order to whichever of the caller and up to `workers` - 1 pool
/// threads comes free first, so a thread the system holds back leaves the
/// pieces it has not taken to the others. For work whose result does not
/// depend on which thread runs a piece. One caller at a time.
void runPieces(int count, int workers, const std::function<void(int)>& fn);

} // namespace orvane::detail
