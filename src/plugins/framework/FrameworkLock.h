#pragma once

#include <mutex>

namespace orvane {

/// The one lock of the framework's process-wide state: the sound channels
/// and the colour worlds' transform cache.
std::mutex& frameworkStateMutex();

} // namespace orvane
