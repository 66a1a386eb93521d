/*
 * RealClock on POSIX builds FileTime values from std::chrono::system_clock, and builds local time
 * by adding the zone offset that localtime_r reports.
 */
#include "core/platform/clock.h"

#include <chrono>
#include <ctime>

namespace vantorel::platform {
namespace {

class RealClock final : public Clock {
 public:
  FileTime UtcNow() const override {
    // The count is in 100 ns ticks since 1970 and is added to the FileTime of the Unix epoch.
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
            std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpochFileTime + static_cast<FileTime>(since1970.count());
  }

  FileTime LocalNow() const override {
    const FileTime utc = UtcNow();
    const auto seconds =
        static_cast<std::time_t>((utc - kUnixEpochFileTime) / kFileTimeUnitsPerSecond);
    std::tm parts{};
    // If the conversion fails, UTC is returned unshifted.
    if (localtime_r(&seconds, &parts) == nullptr) return utc;
    // tm_gmtoff is seconds east of UTC, so an offset of 3600 adds one hour of FileTime units.
    return utc +
           static_cast<FileTime>(static_cast<int64_t>(parts.tm_gmtoff) * kFileTimeUnitsPerSecond);
  }
};

}  // namespace

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}

}  // namespace vantorel::platform
