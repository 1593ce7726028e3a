/*
 * Registers the engine's start and read functions as the viewing booths' measurement, by wrapping
 * the measuring path in two lambdas.
 */
#include "calibration/engine/EngineStartup.h"

#include "calibration/engine/MeasuringPath.h"
#include "devices/booths/BoothRun.h"

namespace orvane {

void installCalibrationEngineArea()
{
    BoothMeasurement measurement;
    measurement.start = [] { return startNextMeasurement(); };
    measurement.read = [](float xyz[3], SpectrumRecord* record) {
        bool measured = false;
        const std::int16_t code = measureColor(xyz, &measured, record);
        // Instrument codes pass through unchanged; only code 0 without a reading becomes
        // readFailed.
        if (code != 0) return code;
        return measured ? std::int16_t(0) : measureCode::readFailed;
    };
    setEngineBoothMeasurement(std::move(measurement));
}

} // namespace orvane
