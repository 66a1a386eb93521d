/*
 * Polls one descriptor for input, retrying an interrupted wait with the time still left.
 */
#include "core/platform/descriptor_wait.h"

#include <poll.h>

#include <cerrno>

namespace vantorel::platform {

bool WaitReadableUntil(int descriptor, std::chrono::steady_clock::time_point deadline) {
  pollfd entry{descriptor, POLLIN, 0};
  for (;;) {
    // Rounded up, so 0.3 ms left waits 1 ms instead of 0; a passed deadline still polls once
    // without waiting.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int count = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (count > 0) return true;
    if (count == 0 || errno != EINTR) return false;
  }
}

}  // namespace vantorel::platform
