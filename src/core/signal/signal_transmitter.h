#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/clock/clock_correction.h"
#include "core/signal/commit_lead.h"
#include "core/signal/signal_frame.h"
#include "core/signal/signal_sink.h"
#include "core/platform/clock.h"

namespace vantorel {

// What a frame tells the watch of its time: set by a server, or not (the plain local clock).
enum class TimeSource { kCalibrated, kNotCalibrated };

// How a frame ended: whole, or cut for a late step (the watch was not set).
enum class FrameEnd { kSent, kCut };

// Hears a transmission start, on the thread that starts it, and end, on its worker.
class SignalListener {
 public:
  virtual ~SignalListener() = default;
  virtual void TransmissionStarted() = 0;
  virtual void TransmissionEnded(FrameEnd end) = 0;
};

// When a frame starts and what it carries, for a clock reading (offsets included).
struct FramePlan {
  uint32_t firstDelayMs;  // from the reading to step 1, which falls on a second boundary
  // The same to 100 ns: the reading's fraction of a millisecond taken off, so the first step
  // is due on the boundary itself rather than up to 1 ms after it.
  std::chrono::nanoseconds firstDelay;
  platform::FileTime frameTime;  // the instant step 41 begins: the time the frame encodes
};
FramePlan PlanFrame(platform::FileTime reading);

// Sends one frame of the light signal per transmission: a worker shows the level of each of
// the 41 steps at its due time, 50 ms apart, counted from one fixed start.
class SignalTransmitter {
 public:
  using SteadyClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kStepPeriod{50};
  // How long before its due time a step's level goes to the view (SignalSink). On Windows the
  // toolkit hands a call to the window's thread on behind any input or timer message queued
  // there, by a timer of its own (10 ms at the least; seen 11 ms after posting under Wine):
  // the level sets out that much earlier.
#if defined(_WIN32)
  static constexpr std::chrono::milliseconds kShowLead{25};
#else
  static constexpr std::chrono::milliseconds kShowLead{5};
#endif
#if defined(_WIN32)
  // The last stretch before a due time, spun rather than slept: Windows' sleeps end on its
  // timer's millisecond tick at the finest. Elsewhere an absolute sleep wakes within tens of
  // microseconds, and a thread that spins on a busy machine uses up its share of the core and
  // is put behind the other programs right at its due time (a step 3 to 5 ms late with two to
  // four busy programs beside it): there it only sleeps.
  static constexpr std::chrono::milliseconds kSpin{2};
#else
  static constexpr std::chrono::milliseconds kSpin{0};
#endif
  // A step whose light went out later than this after its due time cuts its frame: the area
  // goes dark at once, and the frame, incomplete, is not taken by the watch. A watch reads each
  // step at its middle, 25 ms after its boundary, and a compositor shows what was drawn at its
  // next picture, up to 16.7 ms later at 60 Hz: a step drawn more than 8 ms late may be read as
  // the step before it.
  //
  static constexpr std::chrono::milliseconds kLateLimit{8};
  // Where the screen says when it showed each step, the light is judged by that, and nothing of
  // it is unknown: the bound is a quarter step, half the margin the watch has at the step's
  // middle, the other half left to the watch's own timing. A server that draws on the screen
  // itself holds each step to it. A compositor shows every step some refreshes after it is due,
  // and the watch, which times the steps from the frame's own edges, does not mind by how many,
  // as long as it is the same for all: a step whose light came more than the bound off the
  // frame's first one cuts the frame (a refresh missed or gained at 60 Hz is more), and so does
  // one later than any compositor's pipeline holds a picture (kLateLimit past two refreshes).
  static constexpr std::chrono::microseconds kShownDriftLimit{kStepPeriod / 4};
  // Before a frame, where there is time, the idle level is shown again at instants a whole
  // number of steps ahead of the first: the screen's account of them tells its refreshes and
  // teaches the lead (CommitLead), so that the frame's first light is aimed as its others are.
  // Far enough apart that each has its account before the next is due.
  static constexpr int kRehearsals = 3;
  static constexpr std::chrono::milliseconds kRehearsalSpacing{2 * kStepPeriod};

  explicit SignalTransmitter(const platform::Clock& clock = platform::SystemClock());
  // Ends a transmission in progress without notifying anyone: no thread or timer outlives it.
  ~SignalTransmitter();
  SignalTransmitter(const SignalTransmitter&) = delete;
  SignalTransmitter& operator=(const SignalTransmitter&) = delete;

  void SetView(SignalSink* view) {
    m_view = view;
  }
  void SetListener(SignalListener* listener) {
    m_listener = listener;
  }

  // With offsets the frame carries UTC + correction + shift; without, the plain local wall
  // clock. False, and nothing sent, while a transmission runs.
  bool StartTransmission(std::optional<ClockOffsets> offsets, TimeSource source);
  // Ends a transmission in progress and waits for its worker; the listener hears no end.
  void Stop();

  bool Busy() const {
    return m_busy;
  }
  // Whether the last frame was cut for a late step (kLateLimit) rather than sent whole.
  bool Cut() const {
    return m_cut;
  }
  int Step() const {
    return m_step;
  }
  // The level the view shows now: that of the current step, dark when idle.
  int CurrentLevel() const;
  SignalLevels Levels() const;
  platform::SystemTime FrameTime() const;
  // When step k (1..41) of the current or last frame is due.
  SteadyClock::time_point StepDue(int step) const;
  // The worker's own record: milliseconds from its start to the end of each frame.
  std::vector<double> ProbeMs() const;
  // When step k (1..41) of the last frame was shown: the view returned its level, or, where
  // the level did not change, the step's time had come. Step k's lateness is
  // StepTime(k) - StepDue(k).
  SteadyClock::time_point StepTime(int step) const;

 private:
  // start: the steady clock read together with the reading.
  void Worker(platform::FileTime reading, SteadyClock::time_point start, bool notCalibrated);
  enum class StepEnd { kNext, kFrameDone, kCut };
  StepEnd DoStep(bool notCalibrated, SteadyClock::time_point due, SteadyClock::time_point commit);
  // The idle level shown again ahead of the first step, as far as there is time.
  void Rehearse(SteadyClock::time_point firstDue);
  // A light shown where the screen said, and whether in the refresh it was aimed at (none:
  // it was not aimed at one).
  struct AimedLight {
    ShownLight shown;
    std::optional<bool> inIntendedRefresh;
  };
  // Shows a level at `commit` for a light due at `due`, and learns from the screen's account.
  AimedLight ShowAndLearn(SignalSink& view, int level, SteadyClock::time_point due,
                          SteadyClock::time_point commit);
  // Sleeps until `at`, or less when the transmission is stopped; false then.
  bool WaitForStep(SteadyClock::time_point at);
  void Ended(FrameEnd end) const;

  const platform::Clock& m_clock;
  std::atomic<SignalSink*> m_view{nullptr};
  std::atomic<SignalListener*> m_listener{nullptr};
  std::atomic<bool> m_busy{false};
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_cut{false};
  std::atomic<int> m_step{0};
  std::atomic<int64_t> m_firstDueNs{0};
  std::atomic<platform::FileTime> m_frameTime{0};

  mutable std::mutex m_mutex;  // guards the levels and the probe
  SignalLevels m_levels{};
  std::vector<double> m_probeMs;
  std::array<SteadyClock::time_point, kFrameSteps + 1> m_stepTimes{};
  // The worker's own: the last light the screen said it showed, and the frame's first one's
  // lateness, which the others are held to.
  ShownLight m_lastShown{};
  std::optional<std::chrono::nanoseconds> m_firstLate;
  std::vector<double> m_shownLateMs;  // this frame's, where the screen said
  std::vector<double> m_leftLateMs;   // this frame's, where the screen did not say
  int m_inRefresh = 0;                // of those, shown in the refresh they were meant for
  int m_aimed = 0;                    // and of those, how many were aimed at one
  // The worker's too, kept from frame to frame (one worker at a time, each joined before the
  // next starts): what this screen has taught.
  CommitLead m_lead;

  std::mutex m_wakeMutex;  // with m_wake: an abort cuts the wait for the next step short
  std::condition_variable m_wake;
  std::thread m_worker;
};

// Whether a step's light, due at `due` and shown as `shown`, is too late for the watch (see
// kLateLimit and kShownDriftLimit); firstLate: how late the frame's first light was that the screen
// said it showed.
bool LightTooLate(SignalSink::SteadyClock::time_point due, const ShownLight& shown,
                  std::optional<std::chrono::nanoseconds> firstLate);

// Returns at the due time, never before: it sleeps, and spins the last kSpin where sleeps are
// coarse.
void WaitUntilDue(SignalSink::SteadyClock::time_point due);

}  // namespace vantorel
