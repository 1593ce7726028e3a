#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvane {

/// The quit flag: set when the last window closes, when a launched session
/// gives up, or when the page asks to quit. Any thread.
bool isQuitRequested();
void setQuitRequested(bool value);

/// The per-pass callback of the main loop; a non-zero result ends the loop.
using MainLoopCallback = int (*)();
void setMainLoopCallback(MainLoopCallback callback);
MainLoopCallback mainLoopCallback();

/// The command line the program received (the arguments after the program
/// name, joined by blanks).
std::string firstCommandLine();
void setFirstCommandLine(std::string text);

/// The folder before the program path's last "\" or "/"; nullopt when there
/// is neither.
std::optional<std::string> applicationFolderFromProgramPath(const std::string& programPath);

/// Repeats: one unit of browser work, the quit test, the callback, then at
/// least 3 ms and until something is there for the thread
/// (platform::waitForMessages); until the quit flag is set or the callback
/// answers non-zero.
void runMainLoop(const std::function<void()>& workUnit);

/// Where the end-of-run trace takes the current session's ticket from (the
/// session settings install it).
void setSessionTicketSource(std::function<std::string()> source);

/// The ticket of the current session as the end-of-run trace shows it:
/// only its length, never its characters.
std::string maskedTicket(const std::string& ticket);

/// The whole client: the browser window, the loop, shut-down; the areas'
/// services are in place already (the program's installClientAreas).
/// Returns the exit code.
int runClient(int argc, char** argv);
/// SIGTERM and SIGINT: the first ends the main loop as the last window's
/// close does, wherever the loop is (a box that is up closes unanswered);
/// the second ends the process at once (foundation/StopSignal.h).
void installStopSignals();
/// The quit's steps once the main loop has ended, in their order: what the
/// user set saved (viewer.cfg and the layout, from what the viewer last
/// published) and a run's video table put back, before any wait; the
/// viewers and the runs ended (each proof closed, viewer.cfg and the layout
/// saved again, a run that ignores its cancel left behind); the browser
/// shut down, the session's services removed. Returns main's exit code. The
/// quit ends within 10 s of its start (the stop signal, else the loop's
/// end), the program's end after this included, up to noThreadLeftAtTheEnd:
/// a step still under way then has the threads of ours still running named
/// on standard error, and the process ends there with exit code 1.
int endClient(const std::function<void()>& shutDownBrowser);
/// The program's last step, once the areas' services are released too: the
/// task threads that ended are joined, and each thread of ours still running
/// (a fault) is named on standard error and left to the process's exit. It
/// waits for them within what is left of the quit's 10 s, then ends the
/// quit's watch. True when none runs.
bool noThreadLeftAtTheEnd();

} // namespace orvane
