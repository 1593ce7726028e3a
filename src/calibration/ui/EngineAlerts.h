#pragma once

namespace orvane {

/// Lets the user see what the calibration engine alerts about (its
/// EngineAlert, raised where it showed a message box): in the running
/// viewer's alert, else in the page. The engine raises them on the
/// calibration thread, which must not wait: each is posted to the main
/// thread, which hands a viewer's to that viewer's UI thread.
/// installCalibrationUI calls it.
void installEngineAlerts();

} // namespace orvane
