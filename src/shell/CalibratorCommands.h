#pragma once

// The desktop viewer's calibrator and booth commands: texts of the form
// name(argument, ...) that the viewer instance hands to the host command
// slot. Each runs through the facade; answers go to the exported callbacks,
// never back as text.
//
// Threads: any thread may run a command. The booth's commands are handed to
// the booth command runner (the booth's own thread, which the exports' area
// installs) and the handler returns at once: the booth's serial waits, a
// second or more for each lamp change, never hold the viewer's drawing. The
// others run on the caller's thread.

#include <functional>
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

/// Where the booth's commands run; empty: at once on the caller's thread.
/// The runner takes work and runs it later, in the order it came.
using BoothCommandRunner = std::function<void(std::function<void()> command)>;
void setBoothCommandRunner(BoothCommandRunner runner);

/// Runs the command: true when it ran (a booth command: when it was handed on) (or the calibrator's answer where a
/// command has one); false for an invalid or unknown command, or one with
/// fewer arguments than it takes. An invalid text writes its report to stderr.
bool calibratorCommandHandler(const char* command);

} // namespace orvane
