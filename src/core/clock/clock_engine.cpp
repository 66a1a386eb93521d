#include "core/clock/clock_engine.h"

#include <cstdio>

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using platform::kFileTimeUnitsPerSecond;

constexpr auto kFirstPeriod = 100ms;
constexpr auto kSecond = 1000ms;
constexpr auto kTickWait = 200ms;
constexpr auto kStopWait = 400ms;
// A tick this soon after a boundary counts as on it; later ones re-align.
constexpr auto kAlignmentWindow = 15ms;

uint32_t DateKey(const platform::SystemTime& t) {
  return t.wYear * 10000u + t.wMonth * 100u + t.wDay;
}

}  // namespace

ClockEngine::ClockEngine(const ClockCorrection& offsets, const platform::Clock& clock)
    : m_offsets(offsets), m_clock(clock) {}

ClockEngine::~ClockEngine() {
  {
    std::lock_guard guard(m_threadMutex);
    m_stopRequest = true;
  }
  m_tickEvent.Set();
  if (m_thread.joinable()) m_thread.join();
}

platform::FileTime ClockEngine::CorrectedNow() const {
  return m_offsets.Apply(m_clock.UtcNow());
}

platform::SystemTime ClockEngine::CorrectedTime() const {
  return platform::FileTimeToSystemTime(CorrectedNow());
}

void ClockEngine::Show(const ClockFace& face) const {
  if (ClockListener* listener = m_listener.load()) listener->ClockShows(face);
}

void ClockEngine::Tick() {
  const platform::SystemTime t = CorrectedTime();
  ClockFace face;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
  face.time = text;
  face.hands = t;
  const uint32_t date = DateKey(t);
  if (m_lastDate.exchange(date) != date) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    face.date = text;
    face.weekday = t.wDayOfWeek;
  }
  Show(face);
}

bool ClockEngine::Start() {
  std::lock_guard control(m_controlMutex);
  m_running = true;
  std::unique_lock lock(m_threadMutex);
  if (m_threadState == ThreadState::kRunning) {
    // A thread that has not yet acted on a stop request simply goes on.
    m_stopRequest = false;
    return true;
  }
  if (m_threadState == ThreadState::kExiting) {
    // It has left its loop and only releases its timers: the wait is short.
    lock.unlock();
    m_thread.join();
    lock.lock();
  }
  m_stopRequest = false;
  m_threadEnded.Reset();
  m_tickEvent.Reset();  // here, not on the new thread: a Stop right after must not be lost
  try {
    m_thread = std::thread(&ClockEngine::TickThread, this);
  } catch (const std::system_error&) {
    m_threadState = ThreadState::kNone;
    return false;
  }
  m_threadState = ThreadState::kRunning;
  return true;
}

void ClockEngine::Stop() {
  std::lock_guard control(m_controlMutex);
  m_running = false;
  bool hadThread = false;
  {
    std::lock_guard guard(m_threadMutex);
    m_stopRequest = true;
    hadThread = m_threadState != ThreadState::kNone;
  }
  m_tickEvent.Set();  // wakes the thread now rather than at its next time-out
  // A tick thread held up on a busy machine ends by itself at its next turn, and a later Start
  // picks it up again.
  if (hadThread && m_threadEnded.Wait(kStopWait)) {
    m_thread.join();
    std::lock_guard guard(m_threadMutex);
    m_threadState = ThreadState::kNone;
  }
  Show(StoppedFace());
}

void ClockEngine::TickThread() {
  m_timersEnabled = true;
  m_timer.StartPeriodic(kFirstPeriod,
                        [this](platform::PrecisionTimer::TimerId id) { OnPeriod(id); });
  for (;;) {
    const bool signalled = m_tickEvent.Wait(kTickWait);
    std::unique_lock lock(m_threadMutex);
    if (m_stopRequest) {
      m_threadState = ThreadState::kExiting;
      break;
    }
    lock.unlock();
    if (signalled) {
      m_tickEvent.Reset();
      Tick();
    }
  }
  m_timersEnabled = false;
  m_timer.KillAll();
  m_threadEnded.Set();
}

std::chrono::nanoseconds ClockEngine::SinceBoundary() const {
  return std::chrono::nanoseconds(static_cast<int64_t>(CorrectedNow() % kFileTimeUnitsPerSecond) *
                                  100);
}

std::chrono::nanoseconds ClockEngine::TimeToBoundary() const {
  const std::chrono::nanoseconds since = SinceBoundary();
  if (since <= kAlignmentWindow) return std::chrono::nanoseconds::zero();
  // To the 100 ns, so the one-shot lands on the boundary, not up to a millisecond after it.
  return kSecond - since;
}

void ClockEngine::OnPeriod(platform::PrecisionTimer::TimerId self) {
  if (const auto wait = TimeToBoundary(); wait != wait.zero()) {
    m_timer.Kill(self);
    if (m_timersEnabled) {
      m_timer.StartOneShot(wait, [this](platform::PrecisionTimer::TimerId id) { OnAlignment(id); });
    }
  }
  m_tickEvent.Set();
}

void ClockEngine::OnAlignment(platform::PrecisionTimer::TimerId) {
  if (m_timersEnabled) {
    if (const auto wait = TimeToBoundary(); wait != wait.zero()) {
      m_timer.StartOneShot(wait, [this](platform::PrecisionTimer::TimerId id) { OnAlignment(id); });
    } else {
      m_timer.StartPeriodic(kSecond,
                            [this](platform::PrecisionTimer::TimerId id) { OnPeriod(id); });
    }
  }
  m_tickEvent.Set();
}

}  // namespace vantorel
