#pragma once

// The monitor plug-ins compiled into the program, by bundle Name, and the
// host callback that binds a monitor bundle to them.

#include <span>

#include "plugins/framework/UUPluginData.h"

namespace orvane {

struct MonitorPluginEntry {
    const char* name;
    /// Null for a name that is accepted but has no plug-in here: its
    /// set-up fails and the bundle drops out.
    UUPluginImplementation_CreateObject_Proc create;
};

/// Every monitor bundle Name the program accepts.
std::span<const MonitorPluginEntry> monitorPluginEntries();

/// The host callback of monitor plug-ins. Message 0 binds a proxy of type
/// MNTR whose Name is in the table (its main caller, the monitor main
/// procedure and the Name's create procedure); 1 answers 2, 2 answers 0, 3
/// and 4 do nothing, 5 plays the request's sound, 6 passes its two values to
/// the sound object; others give 7001. 0 for a null block.
int acceptMonitorPlugin(UUPluginData* data, int hostMessage);

} // namespace orvane
