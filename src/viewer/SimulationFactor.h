#pragma once

namespace orvane {

/// The blend factor of the viewer's other-white-point simulation: how far an
/// image moves from the current calibration's white towards the other one
/// (0 none, 1 all the way). One process-wide value, 0.5 until the monitor
/// plug-in's callback record sets it. Any thread.
float whitePointSimulationFactor();
void setWhitePointSimulationFactor(float factor);

} // namespace orvane
