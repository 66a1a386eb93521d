#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <mutex>
#include <string>
#include <thread>

#include "core/clock/clock_correction.h"
#include "core/platform/clock.h"
#include "core/platform/manual_reset_event.h"
#include "core/platform/precision_timer.h"
#include "core/platform/system_time.h"

namespace vantorel {

// What the clock face shows after a tick, or once the clock stops.
struct ClockFace {
  std::string time;  // "hh:mm:ss", or the placeholder
  // The time the hands show; none: they stand still.
  std::optional<platform::SystemTime> hands;
  // A date that differs from the one shown before, or the placeholder; none: unchanged.
  std::optional<std::string> date;
  // With a date: 0 Sunday .. 6 Saturday, none while the clock is stopped.
  std::optional<int> weekday;
  friend bool operator==(const ClockFace&, const ClockFace&) = default;
};

// Hears the clock's faces, on the tick thread or on the thread that stops the clock. Kept
// short: the next tick does not wait for it to return, but it does delay it.
class ClockListener {
 public:
  virtual ~ClockListener() = default;
  virtual void ClockShows(const ClockFace& face) = 0;
};

// The clock engine: ticks just after each second boundary of the corrected time and tells its
// listener what the face shows. The corrected time is UTC + the correction + the zone shift
// (ClockCorrection, owned by whoever sets them): the host's own zone and its daylight saving
// never enter.
class ClockEngine {
 public:
  static constexpr const char* kTimePlaceholder = "--:--:--";
  static constexpr const char* kDatePlaceholder = "----------";
  // What the face shows once the clock stops: the placeholders, the hands still.
  static ClockFace StoppedFace() { return {kTimePlaceholder, std::nullopt, kDatePlaceholder, {}}; }

  explicit ClockEngine(const ClockCorrection& offsets,
                       const platform::Clock& clock = platform::SystemClock());
  // Ends the tick thread and every timer.
  ~ClockEngine();
  ClockEngine(const ClockEngine&) = delete;
  ClockEngine& operator=(const ClockEngine&) = delete;

  void SetListener(ClockListener* listener) { m_listener = listener; }
  // The next tick tells the date again, changed or not: after a new correction.
  void ResendDate() { m_lastDate = 0; }
  platform::SystemTime CorrectedTime() const;
  platform::FileTime CorrectedNow() const;

  bool Start();
  // The face shows the placeholders once the tick thread has ended.
  void Stop();
  bool Running() const { return m_running; }
  // One tick: the time, with the date and weekday when the date changed. The tick thread's
  // work, public so it can be driven directly.
  void Tick();

 private:
  enum class ThreadState { kNone, kRunning, kExiting };

  void TickThread();
  void OnPeriod(platform::PrecisionTimer::TimerId self);
  void OnAlignment(platform::PrecisionTimer::TimerId self);
  // Time to the next second boundary of the corrected time, or zero when the time lies
  // within the alignment window after one.
  std::chrono::nanoseconds TimeToBoundary() const;
  std::chrono::nanoseconds SinceBoundary() const;
  void Show(const ClockFace& face) const;

  const ClockCorrection& m_offsets;
  const platform::Clock& m_clock;
  std::atomic<bool> m_running{false};
  std::atomic<ClockListener*> m_listener{nullptr};
  std::atomic<uint32_t> m_lastDate{0};  // yyyymmdd of the last date sent; 0 = none

  std::mutex m_controlMutex;  // one Start or Stop at a time, whichever thread calls
  std::mutex m_threadMutex;
  bool m_stopRequest = false;
  ThreadState m_threadState = ThreadState::kNone;
  std::thread m_thread;
  platform::ManualResetEvent m_threadEnded;
  platform::ManualResetEvent m_tickEvent;
  std::atomic<bool> m_timersEnabled{false};
  platform::PrecisionTimer m_timer;  // last: its thread ends before the rest goes
};

}  // namespace vantorel
