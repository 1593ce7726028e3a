// The calibration report of the current display: what the display's profile
// records of its last calibration, and the white the run achieved.
#include <cstdlib>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/RunEngine.h"
#include "colour/Colorimetry.h"

namespace orvane {

std::string QVLCalibratorPrivate::calibrationReport()
{
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) return {};
    myLog.print("$$$$ calibrationReport() display index:%d\n", session->displayNumber);
    if (!session->engine) return {};

    // The record as the installed profile carries it; the run's measured
    // white lives in the session's history entry.
    const float measuredX = session->history.record.lastMeasuredWhiteX;
    const float measuredY = session->history.record.lastMeasuredWhiteY;
    ProfileStats stats;
    if (session->engine->DoCollectProfStats(&stats) != 0 || !stats.recordLoaded) return {};
    session->history.record = stats.record;
    session->history.monitor = session->modelName;
    myLog.print("$$$$ whiteAfterCalib=%f,%f,%f\n", double(stats.white[0]), double(stats.white[1]),
                double(stats.white[2]));
    myLog.print("$$$$ lastMeasuredWhite=%f,%f\n", double(measuredX), double(measuredY));

    calibrationRecord record = stats.record;
    char* text = nullptr;
    std::int32_t length = 0;
    if (writeCalibrationRecord(record, &text, &length) != 0 || !text) return {};
    qvlCalibrationReport report;
    report.text.assign(text);
    std::free(text);
    XYZ2xyY(stats.white[0], stats.white[1], stats.white[2], &report.achievedX, &report.achievedY, &report.whiteY);
    if (measuredX != 0) {
        report.achievedX = measuredX;
        report.achievedY = measuredY;
    }
    myLog.print("$$$$ mAchievedxy=%f,%f\n", double(report.achievedX), double(report.achievedY));
    myCalibrationReport = report;
    return myCalibrationReport.text;
}

} // namespace orvane
