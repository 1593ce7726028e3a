#pragma once

#include "foundation/Logger.h"

namespace orvane {

/// The "UIText" channel of text fields, fonts and editing.
inline const myLogger& uiTextLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"UIText", {}, true, {}, 0});
    return *log;
}

} // namespace orvane
