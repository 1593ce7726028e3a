#pragma once

// Connects the proof-session model (src/session) to the shell: the model's
// page scripts go out through the viewer's JavaScript call-out, and the
// shell's session slots are the model's own functions.

namespace orvane {

/// Installs the session model's implementations in the shell's slots and the
/// shell's call-out in the model's page script runner. Any thread.
void installSessionModel();
/// Empties what installSessionModel filled.
void uninstallSessionModel();

} // namespace orvane
