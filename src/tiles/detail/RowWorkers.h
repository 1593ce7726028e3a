#pragma once

#include <functional>

namespace orvane::detail {

/// Runs fn(firstRow, endRow) over `rows` rows split into at most `workers`
/// bands, one call per band, on the threads of a process-wide pool (started
/// as jobs need them, ended by endRowWorkers, tiles/RowWorkerPool.h) and
/// the caller, and returns when every band is done. Bands are fixed by the
/// row count and the worker count alone. One caller at a time.
void runRowBands(int rows, int workers, const std::function<void(int, int)>& fn);

/// Runs fn(firstRow, endRow) over `rows` rows in small runs that the caller
/// and up to `workers` - 1 pool threads take as they come free, so a thread
/// the system holds back leaves its share to the others. For work whose
/// result does not depend on which rows one call gets. One caller at a time.
void runRowChunks(int rows, int workers, const std::function<void(int, int)>& fn);

} // namespace orvane::detail
