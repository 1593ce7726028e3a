#pragma once

#include <X11/Xlib.h>
#include <GL/glx.h>

#include "platform/NativeWindow.h"

namespace orvane::platform::detail {

/// The best framebuffer configuration of the format on the display's default
/// screen (null for none or GLFormat::none). The list glXChooseFBConfig gives
/// is already ordered best first.
GLXFBConfig chooseGlxConfig(Display* display, GLFormat format);
/// The configuration with that GLX_FBCONFIG_ID; null when none.
GLXFBConfig glxConfigById(Display* display, int id);
int glxConfigId(Display* display, GLXFBConfig config);

} // namespace orvane::platform::detail
