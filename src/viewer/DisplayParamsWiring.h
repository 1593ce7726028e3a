#pragma once

namespace orvane {

/// Makes the calibration run's database the reader of the viewer's
/// display-parameter loading (done at program start).
void installDisplayParamsReader();

} // namespace orvane
