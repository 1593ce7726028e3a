#pragma once

#include <chrono>

namespace orvane {

/// Puts the toolkit's message box behind the pixel buffers' out-of-memory
/// alert (setMemoryAlertHandler); the process then ends as it did. The box
/// belongs to the main thread: whoever calls this is taken for it (the
/// start-up runs there). A failing main thread shows the box itself; any
/// other thread posts it there (postToMainThread) and waits until it is
/// closed. When the main thread has not taken the box up within `pickUp`
/// (its loop is stuck, or no poster is installed yet) the text goes to
/// standard error and the process ends without the box, and so it does at
/// once on a thread that holds a lock the main loop takes too (the frame
/// turn: foundation/HeldLocks.h). One box only: a second failure waits for
/// the first one's.
void installMemoryAlert(std::chrono::milliseconds pickUp = std::chrono::seconds(5));

} // namespace orvane
