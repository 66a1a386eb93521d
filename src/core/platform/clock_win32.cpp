/*
 * RealClock on Windows reads the precise system time as a FILETIME, and converts it to local time
 * through the system's own conversion.
 */
#include "core/platform/clock.h"

#include "core/platform/win32_text.h"

namespace vantorel::platform {
namespace {

FileTime FromFileTime(const FILETIME& time) {
  // The two 32-bit halves are joined into one 64-bit tick count.
  return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class RealClock final : public Clock {
 public:
  FileTime UtcNow() const override {
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    return FromFileTime(now);
  }

  FileTime LocalNow() const override {
    FILETIME now;
    FILETIME local;
    ::GetSystemTimePreciseAsFileTime(&now);
    // If the local conversion fails, UTC is returned unchanged.
    if (!::FileTimeToLocalFileTime(&now, &local)) return FromFileTime(now);
    return FromFileTime(local);
  }
};

}  // namespace

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}

}  // namespace vantorel::platform
