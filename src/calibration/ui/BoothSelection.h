#pragma once

// Selecting the proof's viewing booth through the calibrator command
// handler, and sending the booth's environmental offset once it reports
// back. The texts come from the server and go into commands whose syntax has
// no escape, so a text holding a quote, a comma or a parenthesis is refused.
//
// Threads: the caller's; the state belongs to one viewer.

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

/// What the proof session says about the booth.
struct BoothRequest {
    std::string model;       ///< the proof's booth model
    std::string connection;  ///< the account's booth connection, "None" without one
    std::string whitePoint;  ///< the proof's white point name
    bool canConnect = false; ///< the role may connect a booth (and session parameters exist)
};

/// The viewer's booth members, by reference.
struct BoothState {
    std::string& modelSent;   ///< empty when none
    std::int32_t& offsetSent; ///< -1000 when none
    bool& ready;
    bool& pending;
};

using BoothCommandSink = std::function<void(const std::string& command)>;
using BoothLog = std::function<void(const std::string& line)>;

/// False for a text the command syntax cannot carry.
bool isCommandSafeBoothText(const std::string& text);

/// The selection commands for the request, sent through `send`.
void selectViewBooth(const BoothRequest& request, BoothState& state, const BoothCommandSink& send,
                     const BoothLog& log);

/// The booth's outcome. True when the failure alert is to be shown (not
/// ready, nothing pending); otherwise the offset (read from `offsetText`,
/// blanks around it ignored, 0 when empty) is sent when it differs from the
/// one last sent, and stored in `offset`.
bool viewBoothSelected(bool ready, const std::string& offsetText, BoothState& state, std::int32_t& offset,
                       const BoothCommandSink& send);

/// The alert's message for the booth connection.
std::string viewBoothFailureMessage(const std::string& connection);

/// "ViewBoothOffset.txt" of the program-data folder; empty when missing.
std::string readViewBoothOffsetFile();

} // namespace orvane
