#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "core/platform/clock.h"

namespace vantorel {

// What a calibrated clock adds to UTC, in 100 ns units: the correction and the shift to the
// displayed zone.
struct ClockOffsets {
  int64_t correction = 0;
  int64_t zoneShift = 0;
};

// The shown time's offsets from UTC: the correction a run found, while there is one, and the
// shift to the displayed zone. The clock's tick, the signal's start, the run and the settings
// read and write it from their own threads; one lock keeps the pair whole, so a frame never
// carries one run's correction with another zone's shift.
class ClockCorrection {
 public:
  // None: the clock shows UTC plus the zone's shift, and counts as not calibrated.
  void SetCorrection(std::optional<int64_t> correction);
  // The displayed zone's bias in minutes (UTC = zone time + bias).
  void SetZoneBias(int32_t biasMinutes);

  // Both offsets while there is a correction; none otherwise.
  std::optional<ClockOffsets> Calibrated() const;
  // UTC with the correction (none counts as 0) and the shift added.
  platform::FileTime Apply(platform::FileTime utc) const;

 private:
  mutable std::mutex m_mutex;
  std::optional<int64_t> m_correction;
  int64_t m_zoneShift = 0;
};

}  // namespace vantorel
