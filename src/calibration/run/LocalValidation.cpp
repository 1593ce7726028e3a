#include "calibration/run/LocalValidation.h"

#include "calibration/run/DisplaySession.h"
#include "calibration/run/RunEngine.h"

namespace orvane {

std::int16_t computeLocalValidation(Display_Calibrator&, const std::vector<LabTarget>&, qvlResultRecord&) { return -1; }

std::int16_t qvlDisplaySession::computeLocalValidation(qvlResultRecord& statistics)
{
    if (!engine) return -1;
    return orvane::computeLocalValidation(*engine, customValidationTargets, statistics);
}

} // namespace orvane
