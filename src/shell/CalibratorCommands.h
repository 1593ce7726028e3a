#pragma once

// The desktop viewer's calibrator and booth commands: texts of the form
// name(argument, ...) that the viewer instance hands to the host command
// slot. Each runs through the facade; answers go to the exported callbacks,
// never back as text. No state: any thread may run a command.

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct CalibratorCommand {
    std::string name;
    std::vector<std::string> arguments; ///< trimmed, in order
};

/// The name before the first "(" and the arguments up to the last ")";
/// none for an empty text, one without "(" or ")", or a ")" only before the "(".
std::optional<CalibratorCommand> parseCalibratorCommand(const std::string& text);

/// The status checkMeasurementProcessStep hands on for a set-up reply:
/// "message:0" is "position sensor", another message "", "error:<text>" the
/// text, anything else "success".
std::string calibratorSetupStatus(const std::string& reply);

/// Runs the command: true when it ran (or the calibrator's answer where a
/// command has one); false for an invalid or unknown command, or one with
/// fewer arguments than it takes. An invalid text writes its report to stderr.
bool calibratorCommandHandler(const char* command);

} // namespace orvane
