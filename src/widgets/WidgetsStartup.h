#pragma once

namespace orvane {

/// The floating widgets' services: the session's widget factory and message
/// box, and the main loop's pump of the widget windows. The program's
/// start-up calls it once, on the main thread; uninstallWidgets takes them back.
void installWidgets();
void uninstallWidgets();

} // namespace orvane
