#pragma once

#include <chrono>

namespace vantorel::platform {

// Waits until the descriptor has data to read (or an error pending) or the deadline passes:
// true when readable. Only where a window system hands the program a descriptor of its own.
bool WaitReadableUntil(int descriptor, std::chrono::steady_clock::time_point deadline);

}  // namespace vantorel::platform
