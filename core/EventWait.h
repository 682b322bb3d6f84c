#pragma once

#include <functional>

// Handles the events of this thread until `done` gives true or `timeoutMs` milliseconds have
// passed; true when done. Between events it blocks in the event dispatcher, woken by a timer at
// the deadline, rather than sleeping between passes: an embedded web engine feeds its own
// message pump through the dispatcher, and sleeps between passes would hold that pump back.
bool WaitForEvents(const std::function<bool()>& done, int timeoutMs);

// Handles the events of this thread for `ms` milliseconds, in the same way.
void HandleEventsFor(int ms);
