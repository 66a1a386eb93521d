/*
 * Holds a run's correction and the displayed zone's shift under one lock, and adds both to a UTC
 * file time when asked.
 */
#include "core/clock/clock_correction.h"

namespace vantorel {
namespace {
// 100 ns units in one minute: 60 s × 10,000,000.
constexpr double kUnitsPerMinute = 600'000'000.0;
}  // namespace

void ClockCorrection::SetCorrection(std::optional<int64_t> correction) {
  std::lock_guard lock(m_mutex);
  m_correction = correction;
}

void ClockCorrection::SetZoneBias(int32_t biasMinutes) {
  std::lock_guard lock(m_mutex);
  // The shift is the bias negated. For example, a bias of -60 (a zone one hour ahead of UTC) gives
  // +36,000,000,000 units, which is one hour.
  m_zoneShift = static_cast<int64_t>(-static_cast<double>(biasMinutes) * kUnitsPerMinute);
}

std::optional<ClockOffsets> ClockCorrection::Calibrated() const {
  std::lock_guard lock(m_mutex);
  // A shift alone does not count as calibrated.
  if (!m_correction) return std::nullopt;
  return ClockOffsets{*m_correction, m_zoneShift};
}

platform::FileTime ClockCorrection::Apply(platform::FileTime utc) const {
  std::lock_guard lock(m_mutex);
  // Unsigned arithmetic: a negative offset wraps as the platform's file time does.
  return utc + static_cast<uint64_t>(m_correction.value_or(0)) + static_cast<uint64_t>(m_zoneShift);
}

}  // namespace vantorel
