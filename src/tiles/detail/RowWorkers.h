#pragma once

#include <functional>

namespace orvane::detail {

/// Runs fn(firstRow, endRow) over `rows` rows split into at most `workers`
/// bands, one per thread of a fixed process-wide pool (the caller takes the
/// first band), and returns when every band is done. Bands are fixed by the
/// row count and the worker count alone. One caller at a time.
void runRowBands(int rows, int workers, const std::function<void(int, int)>& fn);

} // namespace orvane::detail
