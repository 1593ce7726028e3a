#pragma once

// The two small text files a display session keeps in its history folder:
// one history entry per calibrated monitor ("<monitor>.txt", written at the
// end of every calibration) and the validation result file
// ("validation[_<targets>].txt", written at the end of every validation and
// read back for the host's result rows). Both are plain values here; the
// session's slots wrap the writers and readers with its folder and targets.

#include <array>
#include <cstdint>
#include <string>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/CalibratorRecords.h"

namespace orvane {

/// A session's record of its last calibration, as its history file holds it.
struct historyRecord {
    calibrationRecord record{};   ///< read from the new profile; its text follows the six lines
    double date = 0;              ///< YYYYMMDDhhmmss; 0 when unknown
    std::string profile;          ///< left empty by the session
    std::string monitor;          ///< the model name; also names the file
    bool ucm = false;
};

inline constexpr std::uint32_t kValidationResultLimit = 200;

/// A session's results of its last validation.
struct validationResultSet {
    std::uint32_t count = 0;      ///< at most kValidationResultLimit
    std::array<qvlResultEntry, kValidationResultLimit> entries{};
    double averageDeltaE = 0;
    double maximumDeltaE = 0;
    double runDate = 0;           ///< local time, YYYYMMDDhhmmss
    std::string monitor;
    double profileDate = 0;       ///< the system profile's creation, 0 when unknown
    std::array<float, 3> blackPoint{};
};

/// The history file name of a monitor: its name and ".txt", with every
/// character outside 32-126 and every "/" or "\" as "?", so the file stays
/// one name inside the history folder.
std::string historyFileName(const std::string& monitor);

/// The history file's text as the session saves it: six "KEY: value" lines,
/// then the calibration record's text (the record's dateTime is set to 0 so
/// the record writer stamps the current time into it). Line ends are "\n";
/// the text saver stores them as CR LF.
std::string historyEntryText(historyRecord& record);

/// Reads a history file: the record is reset, then the six values are read
/// (bare CR, LF or CR LF line ends; at most 255 characters a value). The
/// calibration record lines are not read back. 0, or the load's code.
std::int16_t readHistoryFile(const std::string& path, historyRecord& record);

/// The profile name (MakeProfileString) of the run's targets for a display
/// name: the base of a calibration's profile and of the validation file's
/// name, and the validation file's "PROFILE: " line.
std::string profileNameOfTargets(const qvlCalibrationParams& params, const std::string& displayName);

/// "validation.txt" without targets, else "validation_<targets>.txt", one
/// file name of the history folder.
std::string validationResultsFileName(const qvlCalibrationParams* params, const std::string& monitor);

/// The validation result file's text; `profileText` fills its "PROFILE: " line.
std::string validationResultsText(const validationResultSet& results, const std::string& profileText);

/// Reads a validation result file into `results`: fields whose key is
/// missing keep their values, the count comes from "NUM: " (0 to 200).
/// False, with the set unchanged, when the file cannot be read.
bool readValidationResultsFile(const std::string& path, validationResultSet& results);

} // namespace orvane
