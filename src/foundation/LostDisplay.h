#pragma once

// The end of the process once its connection to the X server breaks (the
// server ended, as at a desktop session's end, or its socket went). Xlib
// then calls the process's I/O error handler from whichever thread made the
// call that failed, several threads maybe at once, and the process may not
// go on from there: Xlib's own handler and FLTK's end it with exit(), which
// saves nothing and runs the static destructors while our threads still
// run. The handlers of ours (where platform opens its connections, and
// where FLTK opens its display) call endForLostDisplay instead: it runs the
// saves kept for the end (EndSaves.h: viewer.cfg and the layout, from what
// the viewer last published), says so in one line on standard error and
// ends the process with _exit, within a second whatever a save does.
//
// Threads: any thread, and several at once: the first saves and ends the
// process, the others wait for that end. It makes no window-system call.

#include <chrono>

namespace orvane {

/// The exit code of an end for a lost connection.
inline constexpr int kLostDisplayExitCode = 1;
/// How long the saves may take before the process ends without them.
inline constexpr std::chrono::milliseconds kLostDisplaySaveBound{900};

/// What the window system's I/O error handlers call. Never returns.
[[noreturn]] void endForLostDisplay() noexcept;

} // namespace orvane
