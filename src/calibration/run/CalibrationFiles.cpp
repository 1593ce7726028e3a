#include "calibration/run/CalibrationFiles.h"

#include "calibration/run/DisplaySession.h"

namespace orvane {

std::int16_t qvlDisplaySession::writeHistoryEntry(historyRecord&, const std::string&, const std::string&) { return 0; }
std::int16_t qvlDisplaySession::readHistory(const std::string&, historyRecord& record)
{
    record = historyRecord{};
    return 0;
}
bool qvlDisplaySession::writeValidationResults(const validationResultSet&) { return false; }
bool qvlDisplaySession::readValidationResults(validationResultSet&) { return false; }
std::string qvlDisplaySession::validationResultsPath(const std::string&) const { return {}; }

} // namespace orvane
