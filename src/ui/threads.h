// Threads that nobody waits for.
#pragma once

#include <functional>

namespace ui {

// Runs body on a thread of the system's at the given priority (one of the
// system's THREAD_PRIORITY_ values), which nobody joins: one stuck in a
// network's time-out ends with the process and holds nothing up. A body's
// exception stops at its thread. Not a detached std::thread: under load,
// its runtime now and then lost one before it ran (seen under Wine, one in
// a few dozen starts). Without a thread to spare, body never runs.
void StartDetached(std::function<void()> body, int priority);

}  // namespace ui
