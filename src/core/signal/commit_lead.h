#pragma once

#include <chrono>
#include <optional>

#include "core/signal/signal_sink.h"

namespace vantorel {

// How long before the refresh a step is meant for its picture goes to a screen that says when
// it shows pictures. A compositor starts composing a refresh some time before it (GNOME's more
// on a busy machine), and a picture handed over after that waits for the next refresh. The lead
// starts short and grows each time the screen showed a light a refresh after the one it was
// meant for: the screen's own account is the teacher. It stays below a whole refresh, so a
// light never shows in the refresh before its due time.
class CommitLead {
 public:
  using TimePoint = SignalSink::SteadyClock::time_point;
  static constexpr std::chrono::milliseconds kInitial{3};
  // Kept short of a whole refresh, for the screen's own jitter.
  static constexpr std::chrono::milliseconds kMargin{2};

  // The refresh a light due at `due` is meant for, the first at or after it as the screen's
  // last light tells; none where the screen tells no refreshes, or they are too fast to aim at.
  static std::optional<TimePoint> IntendedRefresh(TimePoint due, const ShownLight& last);

  // When to hand over a light due at `due`: the lead before its refresh, never after `due`.
  TimePoint CommitAt(TimePoint due, const ShownLight& last) const;

  // Takes the screen's account of a light meant for `intended`; whether it showed in it.
  bool Learn(TimePoint intended, const ShownLight& shown);

  std::chrono::nanoseconds Ahead() const { return m_ahead; }

 private:
  std::chrono::nanoseconds m_ahead{kInitial};
};

}  // namespace vantorel
