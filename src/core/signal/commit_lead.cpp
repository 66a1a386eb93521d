#include "core/signal/commit_lead.h"

#include <algorithm>

namespace vantorel {

std::optional<CommitLead::TimePoint> CommitLead::IntendedRefresh(TimePoint due,
                                                                 const ShownLight& last) {
  if (last.refresh <= 2 * kInitial || last.at > due) return std::nullopt;
  const auto periods = (due - last.at + last.refresh - std::chrono::nanoseconds(1)) / last.refresh;
  return std::chrono::time_point_cast<TimePoint::duration>(last.at + periods * last.refresh);
}

CommitLead::TimePoint CommitLead::CommitAt(TimePoint due, const ShownLight& last) const {
  const auto refresh = IntendedRefresh(due, last);
  if (!refresh) return due;
  const auto ahead = std::min(m_ahead, last.refresh - kMargin);
  return std::min(due, std::chrono::time_point_cast<TimePoint::duration>(*refresh - ahead));
}

bool CommitLead::Learn(TimePoint intended, const ShownLight& shown) {
  if (shown.refresh <= std::chrono::nanoseconds::zero()) return false;
  const auto half = shown.refresh / 2;
  const auto off = shown.at - intended;
  if (off >= half) {
    // A refresh late: the compositor had started on the intended one. Twice the lead at once,
    // so that a few lights, not a frame's worth, find what this compositor needs.
    m_ahead = std::min<std::chrono::nanoseconds>(2 * m_ahead, shown.refresh - kMargin);
    return false;
  }
  if (off <= -half) {
    // A refresh early cannot come from the lead, which stays short of one; the screen's clock
    // moved. Back to a shorter lead rather than risk it.
    m_ahead = std::max<std::chrono::nanoseconds>(m_ahead / 2, kInitial);
    return false;
  }
  return true;
}

}  // namespace vantorel
