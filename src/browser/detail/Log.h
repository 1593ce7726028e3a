#pragma once

#include "foundation/Logger.h"

namespace orvane {

/// The browser layer's channel.
const LogChannel& browserLog();

} // namespace orvane
