#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantorel::platform {

// An instant another program gave on one of the system's clocks (by its POSIX clock id), as
// an instant of the steady clock: both clocks read now, the difference carried over. Nothing
// for a clock the system does not have.
std::optional<std::chrono::steady_clock::time_point> FromSystemClock(uint32_t clockId,
                                                                     uint64_t seconds,
                                                                     uint32_t nanoseconds);

}  // namespace vantorel::platform
