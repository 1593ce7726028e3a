/*
 * Holds one float in a file-local atomic, so threads exchange whole values; the setter stores them
 * unclamped.
 */
#include "viewer/SimulationFactor.h"

#include <atomic>

namespace orvane {

namespace {
std::atomic<float> theWhitePointSimulationFactor{0.5f};
} // namespace

float whitePointSimulationFactor() { return theWhitePointSimulationFactor.load(); }
void setWhitePointSimulationFactor(float factor) { theWhitePointSimulationFactor = factor; }

} // namespace orvane
