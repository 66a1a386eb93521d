/*
 * Converts another clock's instant to the steady clock through the offset between the two clocks
 * read back to back.
 */
#include "core/platform/foreign_clock.h"

#include <ctime>

namespace vantorel::platform {

std::optional<std::chrono::steady_clock::time_point> FromSystemClock(uint32_t clockId,
                                                                     uint64_t seconds,
                                                                     uint32_t nanoseconds) {
  const auto given = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
  const auto id = static_cast<clockid_t>(clockId);
  if (id == CLOCK_MONOTONIC) {  // the steady clock's own
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(given));
  }
  timespec now{};
  // An id the system lacks makes clock_gettime fail.
  if (::clock_gettime(id, &now) != 0) return std::nullopt;
  const auto steadyNow = std::chrono::steady_clock::now();
  const auto other = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  // E.g. given 1000.5 s while the other clock now reads 1002.0 s, the instant was 1.5 s ago, so
  // the result is steadyNow minus 1.5 s.
  return steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(other - given);
}

}  // namespace vantorel::platform
