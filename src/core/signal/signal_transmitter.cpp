#include "core/signal/signal_transmitter.h"

#include <algorithm>

#include "core/signal/signal_sink.h"
#include "core/platform/log.h"
#include "core/platform/thread_priority.h"
#include "core/platform/timer_resolution.h"

namespace vantorel {
namespace {

using platform::kFileTimeUnitsPerMs;
using platform::kFileTimeUnitsPerSecond;

constexpr int64_t kFrameLengthMs = 40 * SignalTransmitter::kStepPeriod.count();  // 2000
constexpr int64_t kMinimumFirstDelayMs = 100;

}  // namespace

// A step is never taken early: the platform's sleep does not end before its time.
using platform::SleepUntil;

void WaitUntilDue(SignalSink::SteadyClock::time_point due) {
  constexpr auto kSpin = SignalTransmitter::kSpin;
  if (due - SignalSink::SteadyClock::now() > kSpin) SleepUntil(due - kSpin);
  while (SignalSink::SteadyClock::now() < due) {
  }
}

bool LightTooLate(SignalSink::SteadyClock::time_point due, const ShownLight& shown,
                  std::optional<std::chrono::nanoseconds> firstLate) {
  constexpr auto kLimit = SignalTransmitter::kLateLimit;
  const auto late = shown.at - due;
  constexpr auto kDrift = SignalTransmitter::kShownDriftLimit;
  if (!shown.onScreen) return late > kLimit;
  if (shown.refresh == std::chrono::nanoseconds::zero()) return late > kDrift;
  if (late > 2 * shown.refresh + kLimit) return true;
  if (!firstLate) return false;
  const auto off = late - *firstLate;
  return off > kDrift || off < -kDrift;
}

FramePlan PlanFrame(platform::FileTime reading) {
  const auto ms = static_cast<int64_t>(reading % kFileTimeUnitsPerSecond / kFileTimeUnitsPerMs);
  int64_t lead = kFrameLengthMs / 1000 + 2;
  int64_t first = 2000 - ms - kFrameLengthMs % 1000;
  if (first < kMinimumFirstDelayMs) {
    first += 1000;
    lead += 1;
  }
  const auto belowMs = static_cast<int64_t>(reading % kFileTimeUnitsPerMs);
  return FramePlan{static_cast<uint32_t>(first),
                   std::chrono::milliseconds(first) - std::chrono::nanoseconds(belowMs * 100),
                   reading + static_cast<uint64_t>(lead) * kFileTimeUnitsPerSecond};
}

SignalTransmitter::SignalTransmitter(const platform::Clock& clock) : m_clock(clock) {}

SignalTransmitter::~SignalTransmitter() {
  Stop();
}

void SignalTransmitter::Stop() {
  {
    std::lock_guard guard(m_wakeMutex);
    m_abort = true;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  std::lock_guard guard(m_wakeMutex);
  m_abort = false;
  m_busy = false;
}

bool SignalTransmitter::StartTransmission(std::optional<ClockOffsets> offsets, TimeSource source) {
  if (m_busy.exchange(true)) return false;
  if (m_worker.joinable()) m_worker.join();  // the last one has ended; this only reaps it

  // The steady clock is read with the frame's clock: the worker's start and the message below
  // must not delay the first step.
  const SteadyClock::time_point readAt = SteadyClock::now();
  platform::FileTime reading = 0;
  if (offsets) {
    reading = m_clock.UtcNow() + static_cast<uint64_t>(offsets->correction) +
              static_cast<uint64_t>(offsets->zoneShift);
  } else {
    reading = m_clock.LocalNow();
  }
  // Started goes out before the worker exists, so it always comes before the end.
  if (SignalListener* listener = m_listener.load()) listener->TransmissionStarted();
  try {
    m_worker = std::thread(&SignalTransmitter::Worker, this, reading, readAt,
                           source == TimeSource::kNotCalibrated);
  } catch (const std::system_error&) {
    platform::Log("cannot start the signal worker");
    m_busy = false;
    Ended(FrameEnd::kSent);
    return false;
  }
  return true;
}

void SignalTransmitter::Worker(platform::FileTime reading, SteadyClock::time_point start,
                               bool notCalibrated) {
  const platform::FineTimerResolution fine;
  const platform::RaisedPriority raised;
  const FramePlan plan = PlanFrame(reading);
  const SteadyClock::time_point firstDue =
      start + std::chrono::duration_cast<SteadyClock::duration>(plan.firstDelay);
  m_frameTime = plan.frameTime;
  m_firstDueNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(firstDue.time_since_epoch()).count();
  m_step = 0;
  m_cut = false;
  m_lastShown = {};
  m_firstLate.reset();
  m_shownLateMs.clear();
  m_shownLateMs.reserve(kFrameSteps);
  m_leftLateMs.clear();
  m_leftLateMs.reserve(kFrameSteps);
  m_inRefresh = 0;
  m_aimed = 0;
  Rehearse(firstDue);

  // Each step sleeps until its own due time, counted from the first: one wake-up per step,
  // and a late one delays only its own step, never merges it with the next or shifts the
  // ones after it.
  StepEnd end = StepEnd::kNext;
  for (int step = 1; end == StepEnd::kNext && !m_abort; ++step) {
    const SteadyClock::time_point due = firstDue + kStepPeriod * (step - 1);
    const SteadyClock::time_point commit = m_lead.CommitAt(due, m_lastShown);
    if (!WaitForStep(commit - kShowLead)) break;
    end = DoStep(notCalibrated, due, commit);
  }

  if (!m_shownLateMs.empty()) {
    // What the screen said, once a frame: how far after its due time it showed the light, and
    // how many lights came in the refresh they were handed over for.
    std::sort(m_shownLateMs.begin(), m_shownLateMs.end());
    platform::Log(
        "signal: the screen showed %zu steps %.1f to %.1f ms after their due time "
        "(median %.1f; a refresh every %.2f ms); %d of %d in the refresh they were meant for, "
        "handed over %.1f ms ahead",
        m_shownLateMs.size(), m_shownLateMs.front(), m_shownLateMs.back(),
        m_shownLateMs[m_shownLateMs.size() / 2],
        std::chrono::duration<double, std::milli>(m_lastShown.refresh).count(), m_inRefresh,
        m_aimed, std::chrono::duration<double, std::milli>(m_lead.Ahead()).count());
  }
  if (m_shownLateMs.empty() && !m_leftLateMs.empty()) {
    // Where the screen says nothing of its own, what the program saw: when each step's
    // picture was handed over (an X server: drawn), once a frame.
    std::sort(m_leftLateMs.begin(), m_leftLateMs.end());
    platform::Log(
        "signal: %zu steps were handed to the screen %.1f to %.1f ms after their due "
        "time (median %.1f)",
        m_leftLateMs.size(), m_leftLateMs.front(), m_leftLateMs.back(),
        m_leftLateMs[m_leftLateMs.size() / 2]);
  }
  const bool completed = end == StepEnd::kFrameDone;
  if (completed) {
    const double took =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    platform::Log("signal: frame ended %.3f ms after its worker started", took);
    std::lock_guard guard(m_mutex);
    m_probeMs.push_back(took);
  }
  if (!m_abort) {
    // Busy until the listener has heard the end: a start in between is refused, so the end
    // of one frame is never heard after the start of the next.
    Ended(end == StepEnd::kCut ? FrameEnd::kCut : FrameEnd::kSent);
    m_busy = false;
  }
}

bool SignalTransmitter::WaitForStep(SteadyClock::time_point at) {
  std::unique_lock lock(m_wakeMutex);
  m_wake.wait_until(lock, at, [this] { return m_abort.load(); });
  return !m_abort;
}

void SignalTransmitter::Rehearse(SteadyClock::time_point firstDue) {
  SignalSink* view = m_view;
  if (view == nullptr) return;
  for (int ahead = kRehearsals; ahead >= 1; --ahead) {
    const SteadyClock::time_point due = firstDue - ahead * kRehearsalSpacing;
    const SteadyClock::time_point commit = m_lead.CommitAt(due, m_lastShown);
    if (commit - kShowLead < SteadyClock::now()) continue;  // too near to rehearse
    if (!WaitForStep(commit - kShowLead)) return;
    // Nothing to learn from a screen that tells no refreshes.
    if (ShowAndLearn(*view, 0, due, commit).shown.refresh <= std::chrono::nanoseconds::zero())
      return;
  }
}

SignalTransmitter::AimedLight SignalTransmitter::ShowAndLearn(SignalSink& view, int level,
                                                              SteadyClock::time_point due,
                                                              SteadyClock::time_point commit) {
  const auto intended = CommitLead::IntendedRefresh(due, m_lastShown);
  AimedLight aimed{view.ShowLevel(level, commit), std::nullopt};
  if (aimed.shown.refresh > std::chrono::nanoseconds::zero()) {
    if (intended) aimed.inIntendedRefresh = m_lead.Learn(*intended, aimed.shown);
    m_lastShown = aimed.shown;
  }
  return aimed;
}

SignalTransmitter::StepEnd SignalTransmitter::DoStep(bool notCalibrated,
                                                     SteadyClock::time_point due,
                                                     SteadyClock::time_point commit) {
  const int step = m_step + 1;
  SignalSink* view = m_view;
  if (step > kFrameSteps) {
    SleepUntil(due);
    m_step = 0;
    if (view != nullptr) view->RequestRepaint(CurrentLevel());
    return StepEnd::kFrameDone;
  }
  uint8_t before = 0;
  uint8_t now = 0;
  {
    std::lock_guard guard(m_mutex);
    if (step == 1) BuildFrame(TimeBlock(FrameTime(), notCalibrated), &m_levels);
    before = m_levels[static_cast<size_t>(step - 1)];
    now = m_levels[static_cast<size_t>(step)];
  }
  m_step = step;
  ShownLight shown;
  if (before != now && view != nullptr) {
    const AimedLight aimed = ShowAndLearn(*view, now, due, commit);
    shown = aimed.shown;
    if (aimed.inIntendedRefresh) {
      ++m_aimed;
      if (*aimed.inIntendedRefresh) ++m_inRefresh;
    }
  } else {
    SleepUntil(due);  // nothing to show: only the step's time to keep
    shown.at = SteadyClock::now();
  }
  {
    std::lock_guard guard(m_mutex);
    m_stepTimes[static_cast<size_t>(step)] = shown.at;
  }
  // Only a change of level can be misread; a step with none keeps the light it had.
  if (before == now) return StepEnd::kNext;
  const bool tooLate = LightTooLate(due, shown, m_firstLate);
  const double lateMs = std::chrono::duration<double, std::milli>(shown.at - due).count();
  if (shown.refresh > std::chrono::nanoseconds::zero()) {
    if (!m_firstLate) m_firstLate = shown.at - due;
    m_shownLateMs.push_back(lateMs);
  } else {
    m_leftLateMs.push_back(lateMs);
  }
  if (!tooLate) return StepEnd::kNext;

  platform::Log("signal: frame cut at step %d, its light %.1f ms late", step, lateMs);
  m_cut = true;
  m_step = 0;
  if (view != nullptr) view->ShowLevel(0, SteadyClock::now());
  return StepEnd::kCut;
}

void SignalTransmitter::Ended(FrameEnd end) const {
  if (SignalListener* listener = m_listener.load()) listener->TransmissionEnded(end);
}

int SignalTransmitter::CurrentLevel() const {
  std::lock_guard guard(m_mutex);
  return m_levels[static_cast<size_t>(m_step.load())];
}

SignalLevels SignalTransmitter::Levels() const {
  std::lock_guard guard(m_mutex);
  return m_levels;
}

platform::SystemTime SignalTransmitter::FrameTime() const {
  return platform::FileTimeToSystemTime(m_frameTime);
}

SignalTransmitter::SteadyClock::time_point SignalTransmitter::StepDue(int step) const {
  return SteadyClock::time_point(std::chrono::nanoseconds(m_firstDueNs.load())) +
         kStepPeriod * (step - 1);
}

SignalTransmitter::SteadyClock::time_point SignalTransmitter::StepTime(int step) const {
  std::lock_guard guard(m_mutex);
  return m_stepTimes[static_cast<size_t>(step)];
}

std::vector<double> SignalTransmitter::ProbeMs() const {
  std::lock_guard guard(m_mutex);
  return m_probeMs;
}

}  // namespace vantorel
